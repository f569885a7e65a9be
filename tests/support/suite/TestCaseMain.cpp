// qo_test_case: how CTest runs a test executable's cases, a process per suite.
//
//   qo_test_case --suite <suite> <seconds> <filter> <executable>
//     runs the suite's cases (those `filter` names) in one process of the executable, which
//     writes each case's result beside it, and stops that process after `seconds` (the suite's
//     deadline). Passes unless it cannot run: a failed case is reported by its own test, and a
//     fault outside every case (a leak found as the process exits) makes each case run again
//     alone.
//   qo_test_case <executable> --gtest_filter=<case> [arguments]
//     reports one case: what its suite's process found when the case passed or was skipped;
//     otherwise (it failed there, or the process never finished it) it runs the case alone, in
//     a process of its own, and that run is the case's result.
//   qo_test_case --alone <executable> --gtest_filter=<case> [arguments]
//     runs the case alone, for the cases that never share a process.
//   qo_test_case --test <name> <command> [arguments]
//     runs the test <name>, which is not a GoogleTest case: a script, or an executable's cases
//     run together.
//   qo_test_case --passed-when-run-again <records> [<since, ms since the epoch>]
//     prints the tests of the newest test run that passed only when run again (TestTries).
//   qo_test_case --slowest-suites <count> <records> [<since, ms since the epoch>]
//     prints the `count` suites whose processes ran longest in the newest test run, each with
//     its deadline (SuiteTimes).
// The tries of cases and tests, and the time of each suite's process, are recorded for those
// lists when the environment names a folder for them. Anything else runs the executable as given
// (listing its tests, for one).
#include "support/suite/SuiteResults.h"
#include "support/suite/SuiteTimes.h"
#include "support/suite/TestTries.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using quillorbit::testing::SuiteResults;
using quillorbit::testing::SuiteTimes;
using quillorbit::testing::TestTries;

namespace {

constexpr std::string_view kFilter = "--gtest_filter=";

[[noreturn]] void runDirectly(char** argv) {
    execvp(argv[0], argv);
    std::fprintf(stderr, "qo_test_case: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

// Starts `argv` in a child process that dies with this one: CTest, when a test's time is up,
// stops only the process it started.
pid_t start(char** argv) {
    std::fflush(stdout);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        runDirectly(argv);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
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
            waitFor(child);
            return -1;
        }
    }
    return waitFor(child);
}

std::string describeStatus(int status) {
    if (WIFSIGNALED(status)) {
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "ended with exit status " + std::to_string(WEXITSTATUS(status));
}

int runSuite(const std::string& suite, int seconds, const std::string& filter, char* executable) {
    (void)TestTries::runFolder();  // the run's records are there from its first suite on
    const std::string path = SuiteResults::pathFor(executable, suite);
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    unlink(path.c_str());
    std::string filterOption = std::string(kFilter) + filter;
    std::string resultsOption = std::string(SuiteResults::kOption) + path;
    char* argv[] = {executable, filterOption.data(), resultsOption.data(), nullptr};
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = start(argv);
    if (child < 0) {
        std::printf("qo_test_case: cannot start the suite: %s\n", std::strerror(errno));
        return 0;  // each case then runs alone
    }
    const int status = waitWithin(child, seconds);
    const auto ran = std::chrono::steady_clock::now() - started;
    const std::string program = executable;
    SuiteTimes::record({program.substr(program.rfind('/') + 1) + ":" + suite,
                        std::chrono::duration_cast<std::chrono::milliseconds>(ran).count(),
                        seconds});
    const SuiteResults::Read results = SuiteResults::read(path);
    if (!results.ended) {
        SuiteResults::addStopped(
            path, status < 0 ? "was stopped at its deadline of " + std::to_string(seconds) + " s"
                             : describeStatus(status));
    }
    int passed = 0, failed = 0, skipped = 0, unfinished = 0;
    for (const auto& [name, outcome] : results.cases) {
        passed += outcome.status == "passed";
        failed += outcome.status == "failed";
        skipped += outcome.status == "skipped";
        unfinished += outcome.status == "start";
    }
    std::printf("suite %s: %d passed, %d skipped, %d failed, %d unfinished%s\n", suite.c_str(),
                passed, skipped, failed, unfinished,
                status < 0 ? " (stopped at its deadline)" : "");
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

// The case the arguments name (--gtest_filter=<suite>.<name>); empty when they name none.
std::string caseNamed(char** argv) {
    std::string name;
    for (char** arg = argv + 1; *arg != nullptr; ++arg) {
        if (std::string_view(*arg).substr(0, kFilter.size()) == kFilter) {
            name = std::string(*arg + kFilter.size());
        }
    }
    return name.find('.') == std::string::npos ? std::string() : name;
}

// The first failure of a try alone, by the results the case wrote (none for a test that is not
// a case) and its process's wait `status`; absent when it passed or was skipped.
std::optional<std::string> failureAlone(const std::optional<SuiteResults::Read>& results,
                                        const std::string& name, int status) {
    if (!results) {
        return status == 0 ? std::nullopt
                           : std::optional<std::string>("its process " + describeStatus(status));
    }
    const auto found = results->cases.find(name);
    const std::string ended = found == results->cases.end() ? "" : found->second.status;
    if (ended == "failed") {
        return found->second.reason;
    }
    if (ended == "start") {
        return "its process " + describeStatus(status) + " while it ran";
    }
    if (status != 0) {
        return "its process " + describeStatus(status) +
               (ended.empty() ? " before it ran" : " after the case ended");
    }
    if (ended.empty()) {
        return std::string("it did not run");
    }
    return std::nullopt;
}

// Runs the test `name`, a case (`isCase`: its executable writes its results) or any command,
// as its test's result: the try is recorded in `tries`, and this process ends as the test's did.
[[noreturn]] void runAlone(char** argv, const std::string& name,
                           const std::optional<TestTries>& tries, bool isCase = true) {
    std::fflush(stdout);
    if (!tries) {
        runDirectly(argv);
    }
    const std::string path = tries->scratchFile();
    std::string resultsOption = std::string(SuiteResults::kOption) + path;
    std::vector<char*> arguments;
    for (char** arg = argv; *arg != nullptr; ++arg) {
        arguments.push_back(*arg);
    }
    if (isCase) {
        arguments.push_back(resultsOption.data());
    }
    arguments.push_back(nullptr);
    const TestTries& record = *tries;
    record.started();
    const pid_t child = start(arguments.data());
    if (child < 0) {
        std::printf("qo_test_case: cannot run %s: %s\n", argv[0], std::strerror(errno));
        record.failed("its process could not be started");
        std::exit(127);
    }
    const int status = waitFor(child);
    std::optional<SuiteResults::Read> results;
    if (isCase) {
        results = SuiteResults::read(path);
        unlink(path.c_str());
    }
    if (const std::optional<std::string> failure = failureAlone(results, name, status)) {
        record.failed(*failure);
    } else {
        record.passed(results && results->cases.at(name).status == "skipped");
        record.forgetIfOnlyPassed();
    }
    std::fflush(stdout);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

int reportCase(char** argv) {
    const std::string name = caseNamed(argv);
    if (name.empty()) {
        runDirectly(argv);
    }
    const std::optional<TestTries> tries = TestTries::forTest(argv[0], name);
    const std::string path = SuiteResults::pathFor(argv[0], name.substr(0, name.find('.')));
    if (access(path.c_str(), F_OK) == 0 && !writtenSinceBuilt(path, argv[0])) {
        std::printf("%s: its suite's results are older than its executable; it runs alone:\n",
                    name.c_str());
        runAlone(argv, name, tries);
    }
    const SuiteResults::Read results = SuiteResults::read(path);
    const auto found = results.cases.find(name);
    const std::string status = found == results.cases.end() ? "" : found->second.status;
    // How the case's try in its suite's process failed, when it did.
    std::string failure;
    if (results.fault) {
        failure = "its suite's process failed after its last case";
        std::printf("%s: %s; it runs again alone:\n", name.c_str(), failure.c_str());
    } else if (status == "passed") {
        std::printf("[ RUN      ] %s\n[       OK ] %s (%s ms, in its suite's process)\n",
                    name.c_str(), name.c_str(), found->second.milliseconds.c_str());
        return 0;
    } else if (status == "skipped") {
        std::printf("[ RUN      ] %s\n%s\n[  SKIPPED ] %s (in its suite's process)\n", name.c_str(),
                    found->second.reason.c_str(), name.c_str());
        return 0;
    } else if (status == "failed") {
        failure = found->second.reason.empty() ? "it failed" : found->second.reason;
        std::printf("%s failed in its suite's process (%s); it runs again alone:\n", name.c_str(),
                    failure.c_str());
    } else if (status == "start") {
        failure = results.stopped.empty()
                      ? "did not finish in its suite's process"
                      : "did not finish: its suite's process " + results.stopped;
        std::printf("%s %s; it runs again alone:\n", name.c_str(), failure.c_str());
    } else if (results.found) {
        std::printf("%s is not among the results of its suite's process; it runs alone:\n",
                    name.c_str());
    }
    if (!failure.empty() && tries && tries->isFirst()) {
        tries->failedInSuite(failure);
    }
    runAlone(argv, name, tries);
}

// The tests of the newest run in `records` that passed only when run again; nothing when none.
int printPassedWhenRunAgain(const char* records, long long sinceMs) {
    const std::vector<TestTries::Retried> retried = TestTries::passedWhenRunAgain(records, sinceMs);
    if (!retried.empty()) {
        std::printf("\nPassed only when run again:\n");
    }
    for (const TestTries::Retried& test : retried) {
        std::printf("  %s\n    first failure (%s): %s\n", test.test.c_str(), test.where.c_str(),
                    test.failure.c_str());
    }
    return 0;
}

// The `count` slowest suites of the newest run in `records`, each with its time and deadline.
int printSlowestSuites(size_t count, const char* records, long long sinceMs) {
    const SuiteTimes::Slowest slowest = SuiteTimes::slowest(records, sinceMs, count);
    if (slowest.suites.empty()) {
        return 0;
    }
    std::printf("\nSlowest suites (of the %zu suites' processes), each with its deadline:\n",
                slowest.recorded);
    for (const SuiteTimes::Entry& entry : slowest.suites) {
        // A suite past a third of its deadline leaves a machine at half speed little room.
        const bool near = entry.milliseconds * 3 > entry.deadlineSeconds * 1000LL;
        std::printf("  %6.1f s of %d s  %s%s\n", double(entry.milliseconds) / 1000,
                    entry.deadlineSeconds, entry.suite.c_str(),
                    near ? "  (more than a third of its deadline)" : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (argc == 6 && mode == "--suite") {
        return runSuite(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    }
    if ((argc == 3 || argc == 4) && mode == "--passed-when-run-again") {
        return printPassedWhenRunAgain(argv[2], argc == 4 ? std::atoll(argv[3]) : 0);
    }
    if ((argc == 4 || argc == 5) && mode == "--slowest-suites") {
        return printSlowestSuites(size_t(std::max(0, std::atoi(argv[2]))), argv[3],
                                  argc == 5 ? std::atoll(argv[4]) : 0);
    }
    if (argc > 2 && mode == "--alone") {
        const std::string name = caseNamed(argv + 2);
        if (name.empty()) {
            runDirectly(argv + 2);
        }
        runAlone(argv + 2, name, TestTries::forTest(argv[2], name));
    }
    if (argc > 3 && mode == "--test") {
        runAlone(argv + 3, argv[2], TestTries::forTest(argv[3], argv[2]), false);
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: qo_test_case --suite <suite> <seconds> <filter> <executable>\n"
                     "       qo_test_case [--alone] <executable> --gtest_filter=<case> "
                     "[arguments]\n"
                     "       qo_test_case --test <name> <command> [arguments]\n"
                     "       qo_test_case --passed-when-run-again <records> [<since>]\n"
                     "       qo_test_case --slowest-suites <count> <records> [<since>]\n");
        return 2;
    }
    return reportCase(argv + 1);
}
