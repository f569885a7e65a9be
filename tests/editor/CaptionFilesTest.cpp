#include "editor/CaptionDocument.h"
#include "editor/CaptionFiles.h"
#include "model/CaptionImportError.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// A list file of exactly the limit is encoded; one byte over it is refused with the limit named,
// as a file the editor would not read back.
TEST(CaptionFilesTest, TheListFileIsHeldToItsLimit) {
    const QList<CaptionSegment> captions = {{QUuid::createUuid(), 1, 2, "One"},
                                            {QUuid::createUuid(), 3, 4, "Two"}};
    const qint64 size = CaptionDocument::jsonBytes(captions).size();
    const CaptionFiles::Encoded files = CaptionFiles::encoded(captions, size);
    EXPECT_EQ(CaptionDocument::fromJsonBytes(files.json), captions);
    EXPECT_TRUE(files.srt.contains("One"));
    EXPECT_TRUE(files.vtt.startsWith("WEBVTT"));
    try {
        CaptionFiles::encoded(captions, size - 1);
        FAIL() << "no size error";
    } catch (const CaptionImportError& e) {
        EXPECT_EQ(e.caseName(), "tooManyCaptions");
        EXPECT_EQ(e.maxBytes(), quint64(size - 1));
    }
}

}  // namespace
}  // namespace quillorbit
