// A suite's cases run in one process of their executable, and each case's own test then reports
// it: what each case reports must be what it would have been alone, whatever the suite's process
// met first (a failure, a crash, a leak found as it exited, a hang). The tests that passed only
// when run again are listed at the end of the run.
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

// GoogleTest's mark of a skipped case. CTest takes a test whose output has it for a skipped
// test, so this file's failure messages never spell it out.
const QString kSkipMark = QStringLiteral("[  SKIPPED ]");

struct Outcome {
    bool passed = false;  // ended normally with status 0
    QString output;
};

// The environment of a qo_test_case run: the probe's `fault` ("NAME" or "NAME=value") and the
// folder of the records of tries.
QProcessEnvironment environmentFor(const QString& fault, const QString& records) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable :
         {"QO_PROBE_FAIL", "QO_PROBE_CRASH", "QO_PROBE_LEAK", "QO_PROBE_HANG"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    if (!fault.isEmpty()) {
        const qsizetype equals = fault.indexOf(QLatin1Char('='));
        environment.insert(fault.left(equals),
                           equals < 0 ? QStringLiteral("1") : fault.mid(equals + 1));
    }
    environment.insert(QStringLiteral("QO_TEST_TRIES"), records);
    return environment;
}

Outcome runTestCase(const QStringList& arguments, const QString& fault, const QString& records) {
    QProcess process;
    process.setProcessEnvironment(environmentFor(fault, records));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QO_TEST_CASE_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(120'000));
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromUtf8(process.readAll())};
}

// A run's output for a failure message, the skip mark spelled otherwise.
std::string shown(const Outcome& outcome) {
    QString output = outcome.output;
    return output.replace(kSkipMark, QStringLiteral("[ (skipped) ]")).toStdString();
}

// Whether process `pid` has ended (it may remain a zombie until its new parent reaps it).
bool hasEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

// The probe, seen through a link in a folder of each test's own: the results of its suite go
// beside the executable's path, so tests running at once never share them. Every qo_test_case
// this test starts belongs to one test run (this process), recorded in a folder of the test's
// own; newRun() starts recording another.
class SuiteRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QFile::link(QStringLiteral(QO_SUITE_PROBE), probe_));
    }

    Outcome runSuite(const QString& fault, int deadlineSeconds = 60) const {
        return run({QStringLiteral("--suite"), QStringLiteral("ProbeSuite"),
                    QString::number(deadlineSeconds), QStringLiteral("ProbeSuite.*"), probe_},
                   fault);
    }

    Outcome reportCase(const QString& name, const QString& fault) const {
        return run(caseArguments(name), fault);
    }

    // A case of a folder whose cases never share a process.
    Outcome runAlone(const QString& name, const QString& fault) const {
        return run(QStringList{QStringLiteral("--alone")} + caseArguments(name), fault);
    }

    // What the end of the test run prints.
    QString passedWhenRunAgain() const {
        const Outcome list = run({QStringLiteral("--passed-when-run-again"), records_}, {});
        EXPECT_TRUE(list.passed) << shown(list);
        return list.output;
    }

    // What the end of the test run prints of its `count` slowest suites.
    QString slowestSuites(int count) const {
        const Outcome list =
            run({QStringLiteral("--slowest-suites"), QString::number(count), records_}, {});
        EXPECT_TRUE(list.passed) << shown(list);
        return list.output;
    }

    void newRun() { records_ = folder_.filePath(QStringLiteral("tries-%1").arg(++runs_)); }

    Outcome run(const QStringList& arguments, const QString& fault) const {
        return runTestCase(arguments, fault, records_);
    }

    QStringList caseArguments(const QString& name) const {
        return {probe_, QStringLiteral("--gtest_filter=ProbeSuite.") + name};
    }

    // The file the suite's process wrote its results to.
    QString results() const { return probe_ + QStringLiteral(".results/ProbeSuite.txt"); }

    QTemporaryDir folder_;
    const QString probe_ = folder_.filePath(QStringLiteral("probe"));
    int runs_ = 0;
    QString records_ = folder_.filePath(QStringLiteral("tries"));
};

}  // namespace

TEST_F(SuiteRun, EachCaseReportsWhatItWouldAlone) {
    const struct {
        const char* fault;
        const char* failing;  // the case that fails alone
    } rows[] = {
        {"", ""},
        {"QO_PROBE_FAIL", "A"},
        {"QO_PROBE_CRASH", "B"},
        {"QO_PROBE_LEAK", "C"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        const QString fault = QString::fromLatin1(row.fault);
        const Outcome suite = runSuite(fault);
        // The suite's own test passes: each case's failure belongs to the case.
        EXPECT_TRUE(suite.passed) << shown(suite);
        for (const QString& name :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            SCOPED_TRACE(name.toStdString());
            const Outcome reported = reportCase(name, fault);
            EXPECT_EQ(reported.passed, name != QLatin1String(row.failing)) << shown(reported);
            if (fault.isEmpty()) {
                // Without a fault nothing runs twice: the result comes from the suite's process.
                EXPECT_TRUE(reported.output.contains(QStringLiteral("in its suite's process")))
                    << shown(reported);
            }
        }
        const Outcome skipped = reportCase(QStringLiteral("D"), fault);
        EXPECT_TRUE(skipped.passed) << shown(skipped);
        EXPECT_TRUE(skipped.output.contains(kSkipMark)) << shown(skipped);
        EXPECT_TRUE(skipped.output.contains(QStringLiteral("the probe's skip reason")))
            << shown(skipped);
    }
}

TEST_F(SuiteRun, ACaseFailedInItsSuiteRunsAgainAloneAndThatRunDecides) {
    // The suite's process saw A fail; alone, A passes: the case's result is the lone run.
    ASSERT_TRUE(runSuite(QStringLiteral("QO_PROBE_FAIL")).passed);
    const Outcome reported = reportCase(QStringLiteral("A"), QString());
    EXPECT_TRUE(reported.passed) << shown(reported);
    EXPECT_TRUE(reported.output.contains(QStringLiteral("failed in its suite's process")))
        << shown(reported);
}

TEST_F(SuiteRun, ResultsOlderThanTheExecutableAreNotReported) {
    // A suite run left from before the executable was built again: its cases run alone. Here A
    // passed in that run, yet fails alone now.
    ASSERT_TRUE(runSuite(QString()).passed);
    QFile file(results());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime built = QFileInfo(QStringLiteral(QO_SUITE_PROBE)).lastModified();
    ASSERT_TRUE(file.setFileTime(built.addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    const Outcome reported = reportCase(QStringLiteral("A"), QStringLiteral("QO_PROBE_FAIL"));
    EXPECT_FALSE(reported.passed) << shown(reported);
    EXPECT_TRUE(reported.output.contains(QStringLiteral("older than its executable")))
        << shown(reported);
}

TEST_F(SuiteRun, ATestThatPassedOnlyWhenRunAgainIsListedWithItsFirstFailure) {
    const char* const fail = "QO_PROBE_FAIL";
    const char* const failure =
        "tests/harness/probe/SuiteProbe.cpp:21: Failure: Value of: asked(\"QO_PROBE_FAIL\") "
        "Actual: true Expected: false";
    // How the case's test runs it: reporting from its suite's process, alone (a folder whose
    // cases never share a process), or as a test that is not a case.
    enum class Run { FromSuite, Alone, Command };
    const struct {
        const char* what;
        const char* name;
        Run run;
        const char* inSuite;             // the fault in the suite's process
        std::vector<const char*> tries;  // the fault at each try of the case's own test
        const char* where;               // where its first failure was; null when not listed
        const char* first;               // that failure
    } rows[] = {
        {"failed in its suite, passed alone",
         "A",
         Run::FromSuite,
         fail,
         {""},
         "in its suite's process",
         failure},
        {"failed in its suite and alone, passed when CTest ran it again",
         "A",
         Run::FromSuite,
         fail,
         {fail, ""},
         "in its suite's process",
         failure},
        {"crashed its suite's process, passed alone",
         "B",
         Run::FromSuite,
         "QO_PROBE_CRASH",
         {""},
         "in its suite's process",
         "did not finish: its suite's process was killed by signal 6"},
        {"its suite's process leaked, it passed alone",
         "A",
         Run::FromSuite,
         "QO_PROBE_LEAK",
         {""},
         "in its suite's process",
         "its suite's process failed after its last case"},
        {"failed alone, passed when CTest ran it again",
         "A",
         Run::Alone,
         "",
         {fail, ""},
         "alone",
         failure},
        {"crashed alone, passed when CTest ran it again",
         "B",
         Run::Alone,
         "",
         {"QO_PROBE_CRASH", ""},
         "alone",
         "its process was killed by signal 6"},
        {"a test that is not a case failed, passed when CTest ran it again",
         "A",
         Run::Command,
         "",
         {fail, ""},
         "alone",
         "its process ended with exit status 1"},
        {"failed at every try", "A", Run::FromSuite, fail, {fail, fail}, nullptr, nullptr},
        {"passed in its suite", "A", Run::FromSuite, "", {""}, nullptr, nullptr},
        {"passed alone", "A", Run::Alone, "", {""}, nullptr, nullptr},
        {"a test that is not a case passed", "A", Run::Command, "", {""}, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        newRun();
        const QString name = QString::fromLatin1(row.name);
        if (row.run == Run::FromSuite) {
            ASSERT_TRUE(runSuite(QString::fromLatin1(row.inSuite)).passed);
        }
        const QString command = QStringLiteral("probe-command");
        for (const char* fault : row.tries) {
            const QString tryFault = QString::fromLatin1(fault);
            const Outcome tried =
                row.run == Run::FromSuite ? reportCase(name, tryFault)
                : row.run == Run::Alone
                    ? runAlone(name, tryFault)
                    : run(QStringList{QStringLiteral("--test"), command} + caseArguments(name),
                          tryFault);
            EXPECT_EQ(tried.passed, *fault == '\0') << shown(tried);
        }
        const QString list = passedWhenRunAgain();
        if (row.where == nullptr) {
            EXPECT_TRUE(list.isEmpty()) << list.toStdString();
            continue;
        }
        const QString listed =
            row.run == Run::Command ? command : QStringLiteral("ProbeSuite.") + name;
        const QString named =
            QStringLiteral(
                "\nPassed only when run again:\n  %1\n"
                "    first failure (%2): %3")
                .arg(listed, QString::fromLatin1(row.where), QString::fromLatin1(row.first));
        EXPECT_TRUE(list.startsWith(named)) << list.toStdString();
        EXPECT_EQ(list.count(QStringLiteral("first failure")), 1) << list.toStdString();
    }
}

TEST_F(SuiteRun, AHungCaseEndsItsSuitesProcessAtTheDeadlineAndRunsAloneWhileTheOthersReport) {
    const QString hungPid = folder_.filePath(QStringLiteral("hung-pid"));
    const QString hang = QStringLiteral("QO_PROBE_HANG=") + hungPid;
    constexpr int kDeadline = 10;  // room for the probe to start and reach B on a busy machine
    QElapsedTimer timer;
    timer.start();
    const Outcome suite = runSuite(hang, kDeadline);
    const double seconds = double(timer.elapsed()) / 1000;
    EXPECT_TRUE(suite.passed) << shown(suite);
    EXPECT_TRUE(suite.output.contains(QStringLiteral("stopped at its deadline"))) << shown(suite);
    EXPECT_GE(seconds, kDeadline);
    EXPECT_LT(seconds, kDeadline + 30);

    // A ran before the hang; C and D, after it, never ran there and now run alone.
    const Outcome a = reportCase(QStringLiteral("A"), hang);
    EXPECT_TRUE(a.passed) << shown(a);
    EXPECT_TRUE(a.output.contains(QStringLiteral("in its suite's process"))) << shown(a);
    for (const QString& name : {QStringLiteral("C"), QStringLiteral("D")}) {
        const Outcome alone = reportCase(name, hang);
        EXPECT_TRUE(alone.passed) << shown(alone);
        EXPECT_TRUE(alone.output.contains(QStringLiteral("not among the results"))) << shown(alone);
    }

    // B, the case that hung, runs alone; CTest stops its test at its timeout, and the case's
    // process ends with it.
    ASSERT_TRUE(QFile::remove(hungPid));
    QProcess b;
    b.setProcessEnvironment(environmentFor(hang, records_));
    b.setProcessChannelMode(QProcess::MergedChannels);
    b.start(QStringLiteral(QO_TEST_CASE_PROGRAM), caseArguments(QStringLiteral("B")));
    QByteArray written;
    ASSERT_TRUE(quillorbit::testing::waitUntil(
        [&] {
            QFile file(hungPid);
            written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return written.endsWith('\n');
        },
        60s));
    b.kill();
    b.waitForFinished();
    EXPECT_TRUE(QString::fromUtf8(b.readAll())
                    .contains(QStringLiteral("ProbeSuite.B did not finish: its suite's process was "
                                             "stopped at its deadline of 10 s; it runs again "
                                             "alone")));
    const qint64 pid = written.trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(quillorbit::testing::waitUntil([&] { return hasEnded(pid); }, 30s));

    // Its next try passes: it is listed, with the hang as its first failure.
    const Outcome again = reportCase(QStringLiteral("B"), QString());
    EXPECT_TRUE(again.passed) << shown(again);
    EXPECT_TRUE(passedWhenRunAgain().contains(
        QStringLiteral("  ProbeSuite.B\n    first failure (in its suite's process): did not "
                       "finish: its suite's process was stopped at its deadline of 10 s\n")));
}

// The end of the run names the suites whose processes ran longest, the slowest first, each with
// its deadline and marked when it took more than a third of it.
TEST_F(SuiteRun, TheSlowestSuitesAreNamedWithTheirDeadlines) {
    // The probe under a second name, its suite held until its deadline: the slower of the two.
    const QString slowProbe = folder_.filePath(QStringLiteral("slow-probe"));
    ASSERT_TRUE(QFile::link(QStringLiteral(QO_SUITE_PROBE), slowProbe));
    constexpr int kDeadline = 6;
    ASSERT_TRUE(runSuite(QString(), 600).passed);
    const Outcome held =
        run({QStringLiteral("--suite"), QStringLiteral("ProbeSuite"), QString::number(kDeadline),
             QStringLiteral("ProbeSuite.*"), slowProbe},
            QStringLiteral("QO_PROBE_HANG=") + folder_.filePath(QStringLiteral("hung-pid")));
    ASSERT_TRUE(held.passed) << shown(held);

    const QString both = slowestSuites(5);
    const QRegularExpression listed(QStringLiteral(
        "^\\nSlowest suites \\(of the 2 suites' processes\\), each with its deadline:\\n"
        " +(\\d+\\.\\d) s of 6 s  slow-probe:ProbeSuite  \\(more than a third of its deadline\\)\\n"
        " +(\\d+\\.\\d) s of 600 s  probe:ProbeSuite\\n$"));
    const QRegularExpressionMatch match = listed.match(both);
    ASSERT_TRUE(match.hasMatch()) << both.toStdString();
    EXPECT_GE(match.captured(1).toDouble(), kDeadline);
    EXPECT_LE(match.captured(2).toDouble(), match.captured(1).toDouble());

    const QString one = slowestSuites(1);
    EXPECT_TRUE(one.contains(QStringLiteral("slow-probe:ProbeSuite"))) << one.toStdString();
    EXPECT_FALSE(one.contains(QStringLiteral(" probe:ProbeSuite"))) << one.toStdString();

    // A run that recorded no suite's process prints nothing.
    newRun();
    EXPECT_TRUE(slowestSuites(5).isEmpty());
}

TEST(SuiteRegistration, ASuitesProcessGetsTheDeadlineWhateverItsNumberOfCases) {
    // The registration script, run with CTest's commands recorded instead of made.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const int count : {1, 21}) {
        SCOPED_TRACE(count);
        QStringList cases;
        for (int i = 0; i < count; ++i) {
            cases << QStringLiteral("Big.Case%1").arg(i);
        }
        const QString script = folder.filePath(QStringLiteral("register.cmake"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            QStringLiteral("function(add_test)\n  message(\"add_test;${ARGN}\")\nendfunction()\n"
                           "function(set_tests_properties)\n  message(\"properties;${ARGN}\")\n"
                           "endfunction()\n"
                           "set(cases \"%1\")\nset(qo_suite_list_var cases)\n"
                           "set(qo_suite_executable exe)\nset(qo_suite_runner runner)\n"
                           "set(qo_suite_prefix exe)\nset(qo_suite_environment \"\")\n"
                           "set(qo_suite_workdir .)\nset(qo_suite_session FALSE)\n"
                           "set(qo_suite_serial_regex \"\")\nset(qo_suite_deadline 180)\n"
                           "include([==[%2/cmake/QuillOrbitSuites.cmake]==])\n")
                .arg(cases.join(QLatin1Char(';')), QStringLiteral(QO_SOURCE_DIR))
                .toUtf8());
        file.close();
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(QO_CMAKE_COMMAND), {QStringLiteral("-P"), script});
        ASSERT_TRUE(cmake.waitForFinished(60'000));
        const QString output = QString::fromUtf8(cmake.readAll());
        ASSERT_EQ(cmake.exitCode(), 0) << output.toStdString();
        // The runner's own deadline, and a timeout for its test that leaves it the time to stop.
        EXPECT_TRUE(
            output.contains(QStringLiteral("add_test;exe:Big;runner;--suite;Big;180;Big.*;exe\n")))
            << output.toStdString();
        const QRegularExpressionMatch timeout =
            QRegularExpression(QStringLiteral("properties;exe:Big;.*;TIMEOUT;(\\d+);"))
                .match(output);
        ASSERT_TRUE(timeout.hasMatch()) << output.toStdString();
        EXPECT_GT(timeout.captured(1).toInt(), 180);
        EXPECT_LE(timeout.captured(1).toInt(), 180 + 60);
    }
}
