// A suite's cases run in one process of their executable, and each case's own test then reports
// it: what each case reports must be what it would have been alone, whatever the suite's process
// met first (a failure, a crash, a leak found as it exited).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// GoogleTest's mark of a skipped case. CTest takes a test whose output has it for a skipped
// test, so this file's failure messages never spell it out.
const QString kSkipMark = QStringLiteral("[  SKIPPED ]");

struct Outcome {
    bool passed = false;  // ended normally with status 0
    QString output;
};

Outcome runTestCase(const QStringList& arguments, const QString& fault) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"QO_PROBE_FAIL", "QO_PROBE_CRASH", "QO_PROBE_LEAK"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    if (!fault.isEmpty()) {
        environment.insert(fault, QStringLiteral("1"));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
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

// The probe, seen through a link in a folder of each test's own: the results of its suite go
// beside the executable's path, so tests running at once never share them.
class SuiteRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QFile::link(QStringLiteral(QO_SUITE_PROBE), probe_));
    }

    Outcome runSuite(const QString& fault) const {
        return runTestCase({QStringLiteral("--suite"), QStringLiteral("ProbeSuite"),
                            QStringLiteral("60"), QStringLiteral("ProbeSuite.*"), probe_},
                           fault);
    }

    Outcome reportCase(const QString& name, const QString& fault) const {
        return runTestCase({probe_, QStringLiteral("--gtest_filter=ProbeSuite.") + name}, fault);
    }

    // The file the suite's process wrote its results to.
    QString results() const { return probe_ + QStringLiteral(".results/ProbeSuite.txt"); }

  private:
    QTemporaryDir folder_;
    const QString probe_ = folder_.filePath(QStringLiteral("probe"));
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
