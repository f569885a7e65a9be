#pragma once

namespace quillorbit {

// The program: one application per user data folder (a second start brings the first one's
// window forward and ends), the settings, the command bus, the keyboard shortcuts, the one
// recording controller, the main window with the home screen, and the tray.
class QuillOrbitApp {
  public:
    static int run(int argc, char** argv);
};

}  // namespace quillorbit
