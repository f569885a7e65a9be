#pragma once

// What the tries of each test came to in one test run, so that the end of the run can name the
// tests that passed only when run again: a case that failed in its suite's process and passed
// alone, or a test CTest ran again (`--repeat until-pass`) after it failed.
//
// A test run is one CTest process: the records of a run are a folder of their own,
// <records>/<start of CTest in clock ticks since boot>-<its process id>, beside the other runs'
// folders in the folder the environment variable QO_TEST_TRIES names; qo_test_case, started by
// CTest, finds it from its parent process. The folder holds `started` (when the run began, in
// milliseconds since the epoch) and a file for each test whose first try did not pass (a try
// alone that passes at once leaves none), one line per event, tab-separated:
//   suite  <test>  <its first failure>    the test failed in its suite's process (or that
//                                          process ended while it ran)
//   start  <test>                          a try alone began
//   passed|skipped  <test>                 that try ended so
//   failed  <test>  <its first failure>
// A try that began and never ended was stopped by the test run (its timeout).
#include <optional>
#include <string>
#include <vector>

namespace quillorbit::testing {

class TestTries {
  public:
    // The environment variable naming the folder of the records of test runs.
    static constexpr const char* kFolderVariable = "QO_TEST_TRIES";

    // The folder of the run this process belongs to (its parent's), made when it is missing:
    // whoever makes it removes the folders of runs that have ended. Absent when the environment
    // names no folder of records.
    static std::optional<std::string> runFolder();

    // The records of `test` (a case, or a test that is not one), run by `executable`, in the run
    // this process belongs to.
    static std::optional<TestTries> forTest(const std::string& executable, const std::string& test);

    // Nothing is recorded for the test in this run yet.
    bool isFirst() const;
    void failedInSuite(const std::string& failure) const;
    void started() const;
    void passed(bool skipped) const;
    void failed(const std::string& failure) const;
    // Removes the records when they hold nothing but one try that passed.
    void forgetIfOnlyPassed() const;
    // A file in the run's folder for the results of a try alone.
    std::string scratchFile() const { return path_ + ".results"; }

    // The tests of the newest run in `records` begun at or after `sinceMs` (milliseconds since
    // the epoch) that passed only when run again, each with its first failure, by name.
    struct Retried {
        std::string test;
        std::string where;  // "in its suite's process" or "alone"
        std::string failure;
    };
    static std::vector<Retried> passedWhenRunAgain(const std::string& records, long long sinceMs);

    // The folder of the newest run in `records` begun at or after `sinceMs`; absent when none.
    static std::optional<std::string> newestRun(const std::string& records, long long sinceMs);

  private:
    TestTries(std::string path, std::string test);
    void append(const std::string& kind, const std::string& text) const;

    std::string path_;
    std::string test_;
};

}  // namespace quillorbit::testing
