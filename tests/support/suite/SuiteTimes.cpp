/*
 * Appends one line per suite process to a file in the current run's folder, and later reads the
 * newest run's file back to rank the suites by time. The folder comes from TestTries in both
 * directions, so these times sit beside the records of tries.
 */
#include "support/suite/SuiteTimes.h"

#include "support/suite/TestTries.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quillorbit::testing {

void SuiteTimes::record(const Entry& entry) {
    const std::optional<std::string> folder = TestTries::runFolder();
    if (!folder) {
        return;
    }
    const std::string line = std::to_string(entry.milliseconds) + "\t" +
                             std::to_string(entry.deadlineSeconds) + "\t" + entry.suite + "\n";
    // One write of a line opened for appending: suites ending at once never mix their lines.
    const int file =
        open((*folder + "/" + kFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file >= 0) {
        (void)!write(file, line.data(), line.size());
        close(file);
    }
}

SuiteTimes::Slowest SuiteTimes::slowest(const std::string& records, long long sinceMs,
                                        size_t count) {
    Slowest found;
    const std::optional<std::string> run = TestTries::newestRun(records, sinceMs);
    if (!run) {
        return found;
    }
    std::ifstream in(*run + "/" + kFile);
    for (std::string line; std::getline(in, line);) {
        std::stringstream fields(line);
        Entry entry;
        // `get` takes the tab, then `getline` takes the rest of the line, so a suite name may hold
        // spaces. A line that doesn't parse is passed over.
        if (fields >> entry.milliseconds >> entry.deadlineSeconds && fields.get() == '\t' &&
            std::getline(fields, entry.suite) && !entry.suite.empty()) {
            found.suites.push_back(entry);
        }
    }
    // Counted before the list is cut, so it covers the whole run and not just the suites returned.
    found.recorded = found.suites.size();
    std::stable_sort(found.suites.begin(), found.suites.end(), [](const Entry& a, const Entry& b) {
        return a.milliseconds > b.milliseconds;
    });
    // `min` keeps `resize` from padding the list with empty entries when fewer than `count` were
    // recorded.
    found.suites.resize(std::min(count, found.suites.size()));
    return found;
}

}  // namespace quillorbit::testing
