/*
 * Keeps a small log per test in a folder that belongs to one test run, and works out from those
 * logs which tests failed first and passed later. The processes started by one parent find the
 * same folder, because its name is made from the parent's id and start time. Each try appends a
 * start line and then its result, so a start without a result marks a try that was cut short. The
 * first process to create the folder also notes when the run began and removes the folders of runs
 * that have ended; readers choose the newest run by that noted time.
 */
#include "support/suite/TestTries.h"

#include "support/suite/SuiteResults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillorbit::testing {

namespace {

namespace fs = std::filesystem;

// When process `pid` started, in clock ticks since boot; absent when there is no such process.
std::optional<long long> startTicks(long long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) {
        return std::nullopt;
    }
    // The name, in parentheses, may hold spaces; the start time is the 20th field after it.
    std::stringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    // Leaves the 20th field in `field`. If the line is too short the stream fails, and the return
    // below gives nothing.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return fields ? std::optional<long long>(std::atoll(field.c_str())) : std::nullopt;
}

long long nowMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

// A run's folder is named "<start ticks>-<process id>" of its CTest process.
bool runHasEnded(const std::string& folderName) {
    const size_t dash = folderName.find('-');
    if (dash == std::string::npos) {
        return false;  // not a run's folder
    }
    const std::optional<long long> ticks = startTicks(std::atoll(folderName.c_str() + dash + 1));
    // The process id alone isn't enough, as the system reuses ids. For "5000-42", a process 42
    // that now has start ticks 9000 is another one, so that run has ended.
    return !ticks || std::to_string(*ticks) != folderName.substr(0, dash);
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// One try of a test, counted as failed until a line says it passed or was skipped.
struct Try {
    bool failed = true;
    std::string where;
    std::string failure;
};

// Rebuilds the tries from a test's lines, in the order written. `open` is true between a start
// line and its result, and a result with no open try is ignored. For example "suite", "start",
// "passed" gives two tries: a failed one in the suite's process and a passed one alone.
std::vector<Try> triesIn(const std::vector<std::string>& lines) {
    std::vector<Try> tries;
    bool open = false;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = fieldsOf(line);
        const std::string kind = fields.empty() ? "" : fields[0];
        const std::string text = fields.size() > 2 ? fields[2] : "";
        if (kind == "suite") {
            tries.push_back({true, "in its suite's process", text});
        } else if (kind == "start") {
            // The text for a try with no result is set in advance; a later failed line replaces
            // it, and a passed one clears `failed`.
            tries.push_back(
                {true, "alone", "did not finish: the test run stopped it (its timeout)"});
            open = true;
        } else if (open && (kind == "passed" || kind == "skipped")) {
            tries.back().failed = false;
            open = false;
        } else if (open && kind == "failed") {
            tries.back().failure = text;
            open = false;
        }
    }
    return tries;
}

}  // namespace

TestTries::TestTries(std::string path, std::string test)
    : path_(std::move(path)), test_(std::move(test)) {}

// Finds or creates the folder of the run that this process's parent stands for. It has to be
// called from a direct child of that parent, since another parent would give another folder.
std::optional<std::string> TestTries::runFolder() {
    const char* records = std::getenv(kFolderVariable);
    const long long parent = getppid();
    const std::optional<long long> ticks = startTicks(parent);
    if (records == nullptr || *records == '\0' || !ticks) {
        return std::nullopt;
    }
    const std::string name = std::to_string(*ticks) + "-" + std::to_string(parent);
    const std::string folder = std::string(records) + "/" + name;
    std::error_code ignored;
    fs::create_directories(records, ignored);
    // `mkdir` succeeds for just one of several processes that get here at once. That one writes
    // the start time and clears old runs; the others get EEXIST and use the folder as it is.
    if (mkdir(folder.c_str(), 0755) == 0) {
        const long long tickMs = *ticks * 1000 / sysconf(_SC_CLK_TCK);
        // Now minus the parent's age. With 100 ticks a second, start ticks 2000 are 20,000 ms
        // after boot; if the boot clock reads 50,000 ms, the run began 30,000 ms ago.
        const long long startedMs = nowMs(CLOCK_REALTIME) - (nowMs(CLOCK_BOOTTIME) - tickMs);
        std::ofstream(folder + "/started") << startedMs << "\n";
        for (const fs::directory_entry& entry : fs::directory_iterator(records, ignored)) {
            const std::string other = entry.path().filename().string();
            // Folders of runs still going are kept, so two runs can share one records folder.
            if (other != name && entry.is_directory(ignored) && runHasEnded(other)) {
                fs::remove_all(entry.path(), ignored);
            }
        }
    } else if (errno != EEXIST) {
        // Without a folder nothing is recorded, and callers get no value instead of an error.
        return std::nullopt;
    }
    return folder;
}

std::optional<TestTries> TestTries::forTest(const std::string& executable,
                                            const std::string& test) {
    const std::optional<std::string> folder = runFolder();
    if (!folder) {
        return std::nullopt;
    }
    std::string file = fs::path(executable).filename().string() + "." + test;
    // A '/' in a parameterised name would point into a subfolder: "core_tests" and
    // "P/Suite.Case/0" give "core_tests.P_Suite.Case_0.txt". The name as given is kept in each
    // line.
    std::replace(file.begin(), file.end(), '/', '_');
    return TestTries(*folder + "/" + file + ".txt", test);
}

void TestTries::append(const std::string& kind, const std::string& text) const {
    // `oneLine` keeps the text from adding fields or lines of its own, which `triesIn` would
    // misread.
    const std::string line = kind + "\t" + test_ + "\t" + SuiteResults::oneLine(text) + "\n";
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file >= 0) {
        (void)!write(file, line.data(), line.size());
        close(file);
    }
}

// True while the test has no log in this run, so it must be asked before anything is appended for
// the current try.
bool TestTries::isFirst() const {
    return access(path_.c_str(), F_OK) != 0;
}

void TestTries::failedInSuite(const std::string& failure) const {
    append("suite", failure);
}

void TestTries::started() const {
    append("start", "");
}

void TestTries::passed(bool skipped) const {
    append(skipped ? "skipped" : "passed", "");
}

void TestTries::failed(const std::string& failure) const {
    append("failed", failure);
}

void TestTries::forgetIfOnlyPassed() const {
    const std::vector<Try> tries = triesIn(linesOf(path_));
    // Drops the log of a test that passed at its first try. A log with an earlier failure has two
    // tries or more and stays for `passedWhenRunAgain`.
    if (tries.size() == 1 && !tries[0].failed) {
        unlink(path_.c_str());
    }
}

std::optional<std::string> TestTries::newestRun(const std::string& records, long long sinceMs) {
    // The start of a run is known to a clock tick; a second's leeway covers it.
    constexpr long long kLeewayMs = 1000;
    std::optional<std::string> newest;
    long long newestMs = 0;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(records, ignored)) {
        long long startedMs = -1;
        std::ifstream(entry.path() / "started") >> startedMs;
        // With `sinceMs` 10,000 a run noted as started at 9,000 still counts. `!newest` lets the
        // first match in whatever its time.
        if (startedMs >= sinceMs - kLeewayMs && (!newest || startedMs > newestMs)) {
            newest = entry.path().string();
            newestMs = startedMs;
        }
    }
    return newest;
}

std::vector<TestTries::Retried> TestTries::passedWhenRunAgain(const std::string& records,
                                                              long long sinceMs) {
    const std::optional<std::string> newest = newestRun(records, sinceMs);
    std::vector<Retried> retried;
    if (!newest) {
        return retried;
    }
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(*newest, ignored)) {
        // Tests' logs end in ".txt"; the run's start time and suite times are kept in the same
        // folder without an extension.
        if (entry.path().extension() != ".txt") {
            continue;
        }
        const std::vector<std::string> lines = linesOf(entry.path().string());
        const std::vector<Try> tries = triesIn(lines);
        const auto firstFailure =
            std::find_if(tries.begin(), tries.end(), [](const Try& t) { return t.failed; });
        // The last try decides: failed then passed is listed, while passed then failed is not.
        if (!tries.empty() && !tries.back().failed && firstFailure != tries.end()) {
            // The name comes from the first line's second field, because the file name has the
            // executable in front and '/' replaced. There is a first line, as `tries` is not
            // empty.
            retried.push_back(
                {fieldsOf(lines.front()).at(1), firstFailure->where, firstFailure->failure});
        }
    }
    // A directory is listed in no set order, so sorting keeps the output steady between calls.
    std::sort(retried.begin(), retried.end(),
              [](const Retried& a, const Retried& b) { return a.test < b.test; });
    return retried;
}

}  // namespace quillorbit::testing
