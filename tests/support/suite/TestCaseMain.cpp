// qo_test_case: how CTest runs a test executable's cases, a process per suite.
//
//   qo_test_case --suite <suite> <seconds> <filter> <executable>
//     runs the suite's cases (those `filter` names) in one process of the executable, which
//     writes each case's result beside it. Passes unless it cannot run: a failed case is
//     reported by its own test, and a fault outside every case (a leak found as the process
//     exits) makes each case run again alone.
//   qo_test_case <executable> --gtest_filter=<case> [arguments]
//     reports one case: what its suite's process found when the case passed or was skipped;
//     otherwise (it failed there, or the process never finished it) it runs the case alone, in
//     a process of its own, and that run is the case's result.
// Anything else runs the executable as given (listing its tests, for one).
#include "support/suite/SuiteResults.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using quillorbit::testing::SuiteResults;

namespace {

constexpr std::string_view kFilter = "--gtest_filter=";

[[noreturn]] void runDirectly(char** argv) {
    execv(argv[0], argv);
    std::fprintf(stderr, "qo_test_case: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

// Waits for `child` for up to `seconds`; kills it when the time is up. Its wait status, or -1
// when it had to be killed.
int waitWithin(pid_t child, int seconds) {
    const int exited = int(syscall(SYS_pidfd_open, child, 0));
    if (exited >= 0) {
        pollfd watched{exited, POLLIN, 0};
        int ready;
        do {
            ready = poll(&watched, 1, seconds * 1000);
        } while (ready < 0 && errno == EINTR);
        close(exited);
        if (ready == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int runSuite(const std::string& suite, int seconds, const std::string& filter, char* executable) {
    const std::string path = SuiteResults::pathFor(executable, suite);
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    unlink(path.c_str());
    const std::string filterOption = std::string(kFilter) + filter;
    const std::string resultsOption = std::string(SuiteResults::kOption) + path;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        char* argv[] = {executable, const_cast<char*>(filterOption.c_str()),
                        const_cast<char*>(resultsOption.c_str()), nullptr};
        runDirectly(argv);
    }
    if (child < 0) {
        std::printf("qo_test_case: cannot start the suite: %s\n", std::strerror(errno));
        return 0;  // each case then runs alone
    }
    const int status = waitWithin(child, seconds);
    const SuiteResults::Read results = SuiteResults::read(path);
    int passed = 0, failed = 0, skipped = 0, unfinished = 0;
    for (const auto& [name, outcome] : results.cases) {
        passed += outcome.status == "passed";
        failed += outcome.status == "failed";
        skipped += outcome.status == "skipped";
        unfinished += outcome.status == "start";
    }
    std::printf("suite %s: %d passed, %d skipped, %d failed, %d unfinished%s\n", suite.c_str(),
                passed, skipped, failed, unfinished,
                status < 0 ? " (stopped after its time ran out)" : "");
    if (failed + unfinished > 0 || !results.ended) {
        std::printf("each case that did not pass here runs again alone, in its own test\n");
        return 0;
    }
    // Every case passed or was skipped, yet the process failed: the fault is outside them (a
    // leak found as it exited, say). Each case then runs alone, where the fault is its own.
    if (status != 0) {
        SuiteResults::addFault(path, status);
        std::printf(
            "the suite's process failed after its cases ended (status %d): each case runs "
            "again alone, in its own test\n",
            status);
    }
    return 0;
}

// Whether the results at `path` were written by the executable as it is now: results older than
// the executable are left from before it was built again (a case run with CTest told to skip
// fixtures, say), and report nothing about it.
bool writtenSinceBuilt(const std::string& path, const char* executable) {
    struct stat results {};
    struct stat program {};
    if (stat(path.c_str(), &results) != 0 || stat(executable, &program) != 0) {
        return false;
    }
    const timespec& written = results.st_mtim;
    const timespec& built = program.st_mtim;
    return written.tv_sec != built.tv_sec ? written.tv_sec > built.tv_sec
                                          : written.tv_nsec >= built.tv_nsec;
}

int reportCase(char** argv) {
    std::string name;
    for (char** arg = argv + 1; *arg != nullptr; ++arg) {
        if (std::string_view(*arg).substr(0, kFilter.size()) == kFilter) {
            name = std::string(*arg + kFilter.size());
        }
    }
    const size_t dot = name.find('.');
    if (name.empty() || dot == std::string::npos) {
        runDirectly(argv);
    }
    const std::string path = SuiteResults::pathFor(argv[0], name.substr(0, dot));
    if (access(path.c_str(), F_OK) == 0 && !writtenSinceBuilt(path, argv[0])) {
        std::printf("%s: its suite's results are older than its executable; it runs alone:\n",
                    name.c_str());
        std::fflush(stdout);
        runDirectly(argv);
    }
    const SuiteResults::Read results = SuiteResults::read(path);
    const auto found = results.cases.find(name);
    if (results.fault) {
        std::printf("%s: its suite's process failed after its last case; it runs again alone:\n",
                    name.c_str());
        std::fflush(stdout);
        runDirectly(argv);
    }
    if (found != results.cases.end() && found->second.status == "passed") {
        std::printf("[ RUN      ] %s\n[       OK ] %s (%s ms, in its suite's process)\n",
                    name.c_str(), name.c_str(), found->second.milliseconds.c_str());
        return 0;
    }
    if (found != results.cases.end() && found->second.status == "skipped") {
        std::printf("[ RUN      ] %s\n%s\n[  SKIPPED ] %s (in its suite's process)\n", name.c_str(),
                    found->second.reason.c_str(), name.c_str());
        return 0;
    }
    if (found != results.cases.end()) {
        std::printf("%s %s in its suite's process; it runs again alone:\n", name.c_str(),
                    found->second.status == "failed" ? "failed" : "did not finish");
    } else if (results.found) {
        std::printf("%s is not among the results of its suite's process; it runs alone:\n",
                    name.c_str());
    }
    std::fflush(stdout);
    runDirectly(argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string_view(argv[1]) == "--suite") {
        return runSuite(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: qo_test_case --suite <suite> <seconds> <filter> <executable>\n"
                     "       qo_test_case <executable> --gtest_filter=<case> [arguments]\n");
        return 2;
    }
    return reportCase(argv + 1);
}
