// Entry point of every test executable: a Qt application (offscreen platform; a widget
// application for the view tests) around GoogleTest. Session tests first take the display and sound
// server of the private test session from its environment file. CTest runs the cases of a suite
// in one process (support/suite).
#include "platform/imaging/InterFont.h"
#include "support/suite/SuiteResults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#ifdef QO_TEST_WIDGETS
#include <QApplication>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
#ifdef QO_TEST_SESSION_ENV
    // Listing the tests (CTest does so before the session starts) needs no session.
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    QFile env(QStringLiteral(QO_TEST_SESSION_ENV));
    if (!env.open(QIODevice::ReadOnly) && !listing) {
        std::fprintf(stderr, "test session is not running (%s missing)\n", QO_TEST_SESSION_ENV);
        return 1;
    }
    while (!env.atEnd()) {
        const QByteArray line = env.readLine().trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            setenv(line.left(eq).constData(), line.mid(eq + 1).constData(), 1);
        }
    }
#endif
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A suite run in one process (qo_test_case) asks for each case's result in a file.
    std::string resultsPath;
    const char* resultsOption = quillorbit::testing::SuiteResults::kOption;
    const size_t optionLength = std::strlen(resultsOption);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], resultsOption, optionLength) == 0) {
            resultsPath = argv[i] + optionLength;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            break;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!resultsPath.empty()) {
        ::testing::UnitTest::GetInstance()->listeners().Append(
            new quillorbit::testing::SuiteResults(resultsPath));
    }
#ifdef QO_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    quillorbit::InterFont::registerFonts();
    return RUN_ALL_TESTS();
}
