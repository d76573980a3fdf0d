/*
 * Pins the wording built for a pointer position, on a hot spot or off it, and the fixed questions
 * and list headers. Each HitCase row goes through HotSpotHitTextsFor, and the header, title and
 * status it returns are compared as one value, so a change to one of them fails the row.
 */
#include "annotation_test_support.h"
#include "annotations/core/annotation_texts.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct HitCase {
    const char* name;
    qint32 x;
    qint32 y;
    // The hot spot's number, or -1 for none. Zero is a real number here: with an empty caption it
    // must give the title " Spot:0", leading space included, so a check for nonzero would fail
    // that row.
    qint32 underMouse;
    const char* mediaFileCaption;
    const char* header;
    const char* title;
    const char* status;
};

class HotSpotHitTextsTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HotSpotHitTextsTest, Texts) {
    const auto& c = GetParam();
    const HotSpotHitTexts expected{QString::fromLatin1(c.header), QString::fromLatin1(c.title),
                                   QString::fromLatin1(c.status)};
    EXPECT_EQ(HotSpotHitTextsFor(c.x, c.y, c.underMouse, QString::fromLatin1(c.mediaFileCaption)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, HotSpotHitTextsTest,
    ::testing::Values(HitCase{"NoHotSpot", 120, 48, -1, "", "120,48", "", ""},
                      HitCase{"NoHotSpotKeepsTheCaption", 120, 48, -1, "clip.avi", "120,48", "clip.avi", ""},
                      HitCase{"HotSpotTwo", 5, 6, 2, "clip.avi", "5,6", "clip.avi Spot:2", "Hot Spot: 2"},
                      HitCase{"HotSpotZeroEmptyCaption", 0, 0, 0, "", "0,0", " Spot:0", "Hot Spot: 0"},
                      HitCase{"NegativePoint", -3, -40, -1, "", "-3,-40", "", ""}),
    CaseName());

TEST(AnnotationTexts, QuestionsAndHeaders) {
    EXPECT_STREQ(DeleteHotShotQuestion, "Are you really sure you want to delete the hot shot?");
    EXPECT_STREQ(ClearHotSpotsQuestion, "Are you really sure you want to delete ALL the hot spots?");
    EXPECT_STREQ(ClearMovieCaptionsQuestion, "Are you really sure you want to delete all the captions?");
    EXPECT_STREQ(HotShotsHeader, " Hot Shots");
    EXPECT_STREQ(HotSpotsHeader, " Hot Spots");
    EXPECT_STREQ(MovieCaptionsHeader, " Movie Captions");
}

} // namespace
} // namespace vistrel
