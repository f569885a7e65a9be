// One run of a program that exports, for the tests of where exports keep their intermediate
// files: makes the folder ready as an export does, prints its path and ends.
#include "export/ExportTemporaryFolder.h"
#include "platform/base/Error.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace quillorbit;

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    try {
        const QString folder = ExportTemporaryFolder::prepare(ExportTemporaryFolder::defaultPath());
        std::printf("%s\n", QFile::encodeName(folder).constData());
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.userMessage().toUtf8().constData());
        return 1;
    }
}
