#pragma once

// The results of one suite's cases, run in one process of the test executable, as the
// executable writes them (`--qo-results=<file>`) and as each case's own CTest test reads them.
// One line per event, tab-separated, flushed as it happens, so that a process that dies mid-case
// still leaves what came before:
//   start  <case>
//   passed|skipped  <case>  <milliseconds>  <first line of the skip reason>
//   failed  <case>  <milliseconds>  <first failure: "<file>:<line>: Failure: <message>">
//   end
// and, added by qo_test_case after the process:
//   fault  <wait status>      the process failed after its last case
//   stopped  <what happened>  the process ended before its end ("was stopped at its 180 s
//                             deadline", "was killed by signal 6")
// <case> is the full GoogleTest name, "<suite>.<name>", as --gtest_filter takes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace quillorbit::testing {

class SuiteResults : public ::testing::EmptyTestEventListener {
  public:
    // The option that asks a test executable to write the results file.
    static constexpr const char* kOption = "--qo-results=";

    // The writer: records to `path`, from scratch.
    explicit SuiteResults(const std::string& path);
    ~SuiteResults() override;

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestPartResult(const ::testing::TestPartResult& part) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override;

    // Where the results of `suite` in `executable` go: a folder beside the executable.
    static std::string pathFor(const std::string& executable, const std::string& suite);

    // The reader.
    struct Outcome {
        std::string status;  // "passed", "failed", "skipped", or "start" when it never ended
        std::string milliseconds;
        std::string reason;  // why it was skipped, or its first failure
    };
    struct Read {
        bool found = false;   // the file exists
        bool ended = false;   // the process got to its end
        bool fault = false;   // and failed after its last case all the same
        std::string stopped;  // how the process ended before its end, when it did
        std::map<std::string, Outcome> cases;
    };
    static Read read(const std::string& path);
    // Adds the fault line to the file at `path`.
    static void addFault(const std::string& path, int status);
    // Adds the line saying how the process ended before its end.
    static void addStopped(const std::string& path, const std::string& what);

    // `text` on one line: its lines trimmed and joined by a space, tabs made spaces.
    static std::string oneLine(const std::string& text);

  private:
    void line(const std::string& text);
    std::FILE* file_ = nullptr;
    std::string firstFailure_;  // of the case running now
};

}  // namespace quillorbit::testing
