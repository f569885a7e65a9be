// What the end of a recording tells its user, on texts alone.
#include "recording/RecordingStopReport.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quillorbit;

namespace {

TEST(RecordingStopReport, SaysWhichFilesKeepTheRecordingAndWhere) {
    const QString folder = "/data/Recordings/ABC";
    struct Case {
        bool media;
        std::optional<QString> notes;
        QString said;
    };
    // Notes directly in the media's folder are named by file name alone, because the sentence has
    // already given the folder; notes elsewhere need their full path. Without media no folder has
    // been named, so even notes inside it are given in full. With neither, the text is empty.
    const Case cases[] = {
        {true, folder + "/.recording_settings.json",
         "The recording’s media are kept in “/data/Recordings/ABC”, its speaker notes in "
         "“.recording_settings.json” there."},
        {true, "/elsewhere/speaker_notes.txt",
         "The recording’s media are kept in “/data/Recordings/ABC”, its speaker notes in "
         "“/elsewhere/speaker_notes.txt”."},
        {true, std::nullopt, "The recording’s media are kept in “/data/Recordings/ABC”."},
        {false, folder + "/speaker_notes.txt",
         "The speaker notes are kept in “/data/Recordings/ABC/speaker_notes.txt”."},
        {false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The folder is passed with a trailing slash, which must neither show in the text nor stop
        // the notes from being recognised as inside it.
        EXPECT_EQ(RecordingStopReport::keptText(folder + "/", c.media, c.notes), c.said);
    }
}

TEST(RecordingStopReport, OneLineClosesEverySentence) {
    // A full stop is added only where a sentence has no end mark: the first gains one, while
    // “Full.” and “Is it?” stay as they are. Outer spaces are trimmed, and the empty entry adds
    // neither a stop nor a space.
    const RecordingStopReport report{
        std::nullopt,
        {"2.3 s of system audio were left out", "The file “a.json” couldn’t be saved: Full.",
         "  Is it?  ", ""}};
    EXPECT_EQ(report.oneLine(),
              "2.3 s of system audio were left out. The file “a.json” "
              "couldn’t be saved: Full. Is it?");
}

}  // namespace
