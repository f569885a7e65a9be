#pragma once

// How long the process of each suite ran in one test run, so that the end of the run can name
// the slowest suites beside their deadlines: the next suite to come near its deadline shows
// there before a busy machine stops it. Each suite's time is a line of `suite-times` in the
// run's folder of records (TestTries), tab-separated:
//   <milliseconds>  <deadline in seconds>  <executable>:<suite>
#include <string>
#include <vector>

namespace quillorbit::testing {

class SuiteTimes {
  public:
    struct Entry {
        std::string suite;  // "<executable>:<suite>", as the test that runs it is named
        long long milliseconds = 0;
        int deadlineSeconds = 0;
    };

    // Records the time of `suite` in the run this process belongs to; nothing when the
    // environment names no folder of records.
    static void record(const Entry& entry);

    // The suites of the newest run in `records` begun at or after `sinceMs` (milliseconds since
    // the epoch), the slowest first, and how many suites that run recorded.
    struct Slowest {
        std::vector<Entry> suites;
        size_t recorded = 0;
    };
    static Slowest slowest(const std::string& records, long long sinceMs, size_t count);

  private:
    static constexpr const char* kFile = "suite-times";
};

}  // namespace quillorbit::testing
