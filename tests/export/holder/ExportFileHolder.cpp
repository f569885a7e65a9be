// An export's intermediate files held by a process of their own, for the tests of what killed
// exports leave: a staged movie and a staged final file in the destination folder (first
// argument) and an assembled sound in the temporary folder (second argument), each written and
// held as a running export holds it. Prints each file's path on a line, then "holding", and
// holds them until it is killed.
#include "export/TemporaryExportFile.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>
#include <array>
#include <cstdio>

using namespace quillorbit;

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList folders = QCoreApplication::arguments().mid(1);
    if (folders.size() != 2) {
        std::fputs("usage: export_file_holder <destination folder> <temporary folder>\n", stderr);
        return 2;
    }
    const QString& destination = folders[0];
    const QString& temporary = folders[1];
    std::array files{
        TemporaryExportFile(destination, QStringLiteral(".rendered-"), QStringLiteral("mp4")),
        TemporaryExportFile(destination, QStringLiteral(".quillorbit-export-"),
                            QStringLiteral("mov")),
        TemporaryExportFile(temporary, QStringLiteral("edited-audio-"), QStringLiteral("m4a")),
    };
    for (const TemporaryExportFile& f : files) {
        QFile out(f.path());
        if (!out.open(QIODevice::WriteOnly) || out.write("media") != 5) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.path()));
            return 1;
        }
        std::printf("%s\n", qPrintable(f.path()));
    }
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
