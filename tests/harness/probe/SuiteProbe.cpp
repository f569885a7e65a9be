// Four cases for the suite-run tests: each passes unless the environment variable named after
// its fault is set; the last is skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

bool asked(const char* fault) {
    return std::getenv(fault) != nullptr;
}

}  // namespace

TEST(ProbeSuite, A) {
    EXPECT_FALSE(asked("QO_PROBE_FAIL"));
}

TEST(ProbeSuite, B) {
    if (asked("QO_PROBE_CRASH")) {
        std::abort();
    }
    // Hangs, once it has written its process id to the file the variable names.
    if (const char* file = std::getenv("QO_PROBE_HANG")) {
        std::ofstream(file) << getpid() << std::endl;
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

TEST(ProbeSuite, C) {
    if (asked("QO_PROBE_LEAK")) {
        int* volatile lost = new int[16];
        lost[0] = 1;
        lost = nullptr;
    }
}

TEST(ProbeSuite, D) {
    GTEST_SKIP() << "the probe's skip reason";
}
