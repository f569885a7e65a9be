#pragma once

#include <QString>

namespace quillorbit {

// The application's name and the places of its own folders.
class AppBrand {
  public:
    static QString productName() { return QStringLiteral("QuillOrbit"); }

    // The product folder in the user's data folder: $XDG_DATA_HOME/QuillOrbit, by default
    // ~/.local/share/QuillOrbit. Not created here.
    static QString applicationSupportRoot();

    // The path of the folder `name` inside the product folder. When nothing exists there, it
    // is created with every missing folder above it, each with mode 0700 (recordings, key
    // logs and microphone audio are private to the user); a failure to create it is ignored
    // and the path returned all the same. When something exists there, even a plain file,
    // nothing is done.
    static QString applicationSupportDirectory(const QString& name);
};

}  // namespace quillorbit
