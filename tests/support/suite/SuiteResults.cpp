/*
 * Turns GoogleTest's events into a results file, one tab-separated line per event, and reads such
 * a file back into a map of outcomes keyed by case name. A start event writes a line before the
 * case runs, part results keep the first failure in memory, and the end event writes the outcome
 * with that failure or the skip reason. The reader lets a case's later line replace its start
 * line, so a case still marked as started is one whose end was not written. Free text is cut or
 * joined to one line without tabs before it is written, since newline and tab are the separators.
 */
#include "support/suite/SuiteResults.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace quillorbit::testing {

namespace {

std::string fullName(const ::testing::TestInfo& test) {
    return std::string(test.test_suite_name()) + "." + test.name();
}

// The first line of the reason a case gave for skipping, tabs made spaces.
std::string skipReason(const ::testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped()) {
            std::string reason = part.message();
            // Without a newline `find` gives npos, and `substr` then keeps the whole message.
            reason = reason.substr(0, reason.find('\n'));
            for (char& c : reason) {
                c = c == '\t' ? ' ' : c;
            }
            return reason;
        }
    }
    return {};
}

// A failure as GoogleTest shows it, "<file>:<line>: Failure" and its message, on one line; the
// file named from the source tree's root.
std::string describeFailure(const ::testing::TestPartResult& part) {
    std::string_view file = part.file_name() != nullptr ? part.file_name() : "unknown file";
    constexpr std::string_view kSourceRoot = QO_SOURCE_DIR "/";
    // `substr` clamps its length, so a path shorter than the root compares unequal and stays as it
    // is.
    if (file.substr(0, kSourceRoot.size()) == kSourceRoot) {
        file.remove_prefix(kSourceRoot.size());
    }
    std::string text(file);
    // GoogleTest gives a negative line number when the place is unknown; the text then goes
    // straight from the file to ": Failure: ".
    if (part.line_number() >= 0) {
        text += ':';
        text += std::to_string(part.line_number());
    }
    return SuiteResults::oneLine(text + ": Failure: " + part.message());
}

}  // namespace

// Mode "w" empties an earlier file. If the open fails, `file_` is null and `line` writes nothing,
// while the tests run on.
SuiteResults::SuiteResults(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {}

SuiteResults::~SuiteResults() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void SuiteResults::line(const std::string& text) {
    if (file_ != nullptr) {
        std::fputs((text + "\n").c_str(), file_);
        // Hands the line to the system at once: text left in the stdio buffer would be lost if the
        // case then crashed or the process was killed.
        std::fflush(file_);
    }
}

void SuiteResults::OnTestStart(const ::testing::TestInfo& test) {
    firstFailure_.clear();
    line("start\t" + fullName(test));
}

void SuiteResults::OnTestPartResult(const ::testing::TestPartResult& part) {
    if (part.failed() && firstFailure_.empty()) {
        firstFailure_ = describeFailure(part);
    }
}

void SuiteResults::OnTestEnd(const ::testing::TestInfo& test) {
    const ::testing::TestResult& result = *test.result();
    // `Skipped()` is false once a part has failed, so a case that skips and also fails is written
    // as failed.
    const char* status = result.Skipped() ? "skipped" : result.Passed() ? "passed" : "failed";
    const std::string reason = result.Skipped()  ? skipReason(result)
                               : result.Passed() ? std::string()
                                                 : firstFailure_;
    line(std::string(status) + "\t" + fullName(test) + "\t" +
         std::to_string(result.elapsed_time()) + "\t" + reason);
}

void SuiteResults::OnTestProgramEnd(const ::testing::UnitTest&) {
    line("end");
}

std::string SuiteResults::pathFor(const std::string& executable, const std::string& suite) {
    std::string file = suite;
    for (char& c : file) {
        // A '/' would be taken for a folder: suite "Sizes/Grid" goes to
        // "<executable>.results/Sizes_Grid.txt".
        c = c == '/' ? '_' : c;  // a parameterised suite's prefix
    }
    return executable + ".results/" + file + ".txt";
}

void SuiteResults::addFault(const std::string& path, int status) {
    // The temporary stream closes at the end of the statement, so the line is in the file before
    // the caller goes on.
    std::ofstream(path, std::ios::app) << "fault\t" << status << "\n";
}

void SuiteResults::addStopped(const std::string& path, const std::string& what) {
    std::ofstream(path, std::ios::app) << "stopped\t" << oneLine(what) << "\n";
}

std::string SuiteResults::oneLine(const std::string& text) {
    std::string joined;
    std::stringstream lines(text);
    for (std::string part; std::getline(lines, part);) {
        for (char& c : part) {
            c = c == '\t' || c == '\r' ? ' ' : c;
        }
        // Blank lines are dropped here: "a\tb \n\n  c" becomes "a b c".
        const size_t first = part.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        part = part.substr(first, part.find_last_not_of(' ') - first + 1);
        joined += (joined.empty() ? "" : " ") + part;
    }
    return joined;
}

SuiteResults::Read SuiteResults::read(const std::string& path) {
    Read results;
    std::ifstream in(path);
    // Taken before the loop, because reading to the end of the file leaves the stream in a failed
    // state.
    results.found = bool(in);
    std::string text;
    while (std::getline(in, text)) {
        std::vector<std::string> fields;
        std::stringstream split(text);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() == 1 && fields[0] == "end") {
            results.ended = true;
        } else if (!fields.empty() && fields[0] == "fault") {
            // The fault and stopped lines are matched before the general branch, which would
            // otherwise take their second field for a case name.
            results.fault = true;
        } else if (fields.size() == 2 && fields[0] == "stopped") {
            results.stopped = fields[1];
        } else if (fields.size() >= 2) {
            Outcome& outcome = results.cases[fields[1]];
            outcome.status = fields[0];
            outcome.milliseconds = fields.size() > 2 ? fields[2] : "";
            // A passed case's line ends in a tab with nothing after it, which splits into three
            // fields, not four; hence the size check.
            outcome.reason = fields.size() > 3 ? fields[3] : "";
        }
    }
    return results;
}

}  // namespace quillorbit::testing
