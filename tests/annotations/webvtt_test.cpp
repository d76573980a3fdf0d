/*
 * Checks a WebVTT reader and writer at three levels: timestamps, the text of a cue, and whole
 * files. Times and texts are tested as round trips and against fixed values. Files are parsed into
 * a document of header, leading blocks, cues and the blocks after each cue, then serialized and
 * parsed again, or they are refused with an exact problem message. Cue text stays encoded in that
 * document, so EncodeCueText and DecodeCueText are tested apart from ParseWebVtt.
 */
#include "annotation_test_support.h"
#include "annotations/core/webvtt.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct TimeCase {
    const char* name;
    const char* text;
    qint64 ms; // -1: not a timestamp
};

class WebVttTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(WebVttTimeTest, Parses) {
    const auto& c = GetParam();
    const auto time = ParseWebVttTime(QString::fromLatin1(c.text));
    // The message after EXPECT_FALSE is evaluated only when the expectation fails, which is when
    // time holds a value, so *time is never read from an empty optional.
    if (c.ms < 0)
        EXPECT_FALSE(time.has_value()) << *time;
    else
        EXPECT_EQ(time, std::optional<qint64>(c.ms));
}

// The units add up to milliseconds: 01:02.003 is 1 * 60000 + 2 * 1000 + 3 = 62003. Hours may be
// left out or have one digit or many, but minutes and seconds need two digits below 60 and the
// fraction needs three. AtTheLimit is 256204778 * 3600000 + 48 * 60000 + 5477 = 922337203685477;
// one millisecond more is refused, and so is an hour count too large for 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Timestamps, WebVttTimeTest,
    ::testing::Values(TimeCase{"MinutesOnly", "01:02.003", 62003}, TimeCase{"Hours", "01:02:03.004", 3723004},
                      TimeCase{"ManyHourDigits", "123:00:00.000", 442800000},
                      TimeCase{"OneHourDigit", "1:00:00.500", 3600500},
                      TimeCase{"Largest", "59:59.999", 3599999},
                      TimeCase{"AtTheLimit", "256204778:48:05.477", 922337203685477},
                      TimeCase{"AboveTheLimit", "256204778:48:05.478", -1},
                      TimeCase{"HugeHours", "99999999999999999999:00:00.000", -1},
                      TimeCase{"SixtyMinutes", "00:60:00.000", -1}, TimeCase{"SixtySeconds", "00:60.000", -1},
                      TimeCase{"OneMinuteDigit", "0:01.000", -1}, TimeCase{"Comma", "00:01,000", -1},
                      TimeCase{"TwoMillisDigits", "00:01.00", -1},
                      TimeCase{"FourMillisDigits", "00:01.0000", -1}, TimeCase{"Negative", "-00:01.000", -1},
                      TimeCase{"Empty", "", -1}, TimeCase{"TrailingSpace", "00:01.000 ", -1}),
    CaseName());

TEST(WebVttTime, FormatsHoursMinutesSecondsMillis) {
    EXPECT_EQ(FormatWebVttTime(0), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(FormatWebVttTime(3723004), QStringLiteral("01:02:03.004"));
    EXPECT_EQ(FormatWebVttTime(442800000), QStringLiteral("123:00:00.000"));
    EXPECT_EQ(FormatWebVttTime(WebVttMaxMs), QStringLiteral("256204778:48:05.477"));
    // The samples sit where a carry could go wrong: 999 is the last millisecond before a second,
    // 3599999 the last before an hour, and 86400001 is just past a day, where the hours must reach
    // 24 and not wrap.
    for (const qint64 ms : {qint64(0), qint64(999), qint64(3599999), qint64(86400001), WebVttMaxMs})
        EXPECT_EQ(ParseWebVttTime(FormatWebVttTime(ms)), std::optional<qint64>(ms));
}

struct TextCase {
    const char* name;
    // A QString, because some rows hold characters outside Latin-1, which the fromLatin1 route of
    // TimeCase could not carry.
    QString text;
};

class CueTextTest : public ::testing::TestWithParam<TextCase> {};

// The payload has to survive as the body of a cue. A blank line would end the cue, "-->" would
// make ParseWebVtt refuse the file, "<" would open a tag that decoding drops, and a raw CR would
// be taken for part of a line end.
TEST_P(CueTextTest, DecodesToTheSameTextAndLeavesNoLineThatEndsACue) {
    const QString& text = GetParam().text;
    const QString payload = EncodeCueText(text);
    EXPECT_EQ(DecodeCueText(payload), text) << payload.toStdString();
    EXPECT_FALSE(payload.contains(QStringLiteral("-->")));
    EXPECT_FALSE(payload.contains(QLatin1Char('<')));
    EXPECT_FALSE(payload.contains(QLatin1Char('\r')));
    // An empty text is a cue with no lines, which is allowed.
    for (const QString& line : payload.isEmpty() ? QStringList() : payload.split(QLatin1Char('\n'))) {
        // For "a\n\nb" a plain copy would leave an empty second line, so the encoder must write
        // such breaks in another form.
        EXPECT_FALSE(line.isEmpty()) << payload.toStdString();
        // trimmed() strips tabs as well as spaces, so "a \n b\t\n\tc" fails here if whitespace
        // beside a break is written raw.
        EXPECT_EQ(line, line.trimmed()) << "a line that starts or ends in a space: " << payload.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CueTextTest,
    ::testing::Values(
        TextCase{"Plain", QStringLiteral("Hello")}, TextCase{"Arrow", QStringLiteral("a --> b")},
        TextCase{"ArrowAlone", QStringLiteral("-->")}, TextCase{"Markup", QStringLiteral("<b>x</b> & y > z")},
        TextCase{"References", QStringLiteral("&amp; &lt; &#10; &nbsp")},
        TextCase{"OneBreak", QStringLiteral("first\nsecond")},
        TextCase{"BlankLine", QStringLiteral("a\n\nb")}, TextCase{"OnlyBreaks", QStringLiteral("\n\n\n")},
        TextCase{"LeadingBreak", QStringLiteral("\nx")}, TextCase{"TrailingBreak", QStringLiteral("x\n")},
        TextCase{"CrLf", QStringLiteral("a\r\nb\rc")},
        TextCase{"Spaces", QStringLiteral("  two before, two after  ")},
        TextCase{"SpacesAroundBreaks", QStringLiteral("a \n b\t\n\tc")},
        TextCase{"OnlySpace", QStringLiteral(" ")}, TextCase{"Empty", QString()},
        TextCase{"Controls", QString::fromUtf16(u"nul\u0000bell\u0007del\u007F")},
        TextCase{"NonAscii", QString::fromUtf16(u"Zoë über Ærø, 日本語")},
        TextCase{"Astral", QString::fromUtf16(u"\U0001F600 \U0001D11E")},
        TextCase{"Signature", QStringLiteral("WEBVTT\nNOTE\nSTYLE")},
        TextCase{"TimingLookalike", QStringLiteral("00:01.000 --> 00:02.000")},
        TextCase{"Bom", QString::fromUtf16(u"\uFEFFstart")}),
    CaseName());

TEST(CueText, ForeignMarkupIsShownAsItsText) {
    EXPECT_EQ(DecodeCueText(u"<v Anna>Hi</v> <i>there</i>"), QStringLiteral("Hi there"));
    EXPECT_EQ(DecodeCueText(u"<c.yellow.bg_blue>x</c><00:00:01.500>y"), QStringLiteral("xy"));
    EXPECT_EQ(DecodeCueText(u"Tom &amp; Jerry &lt;3 &gt; &nbsp;&lrm;"),
              QString::fromUtf16(u"Tom & Jerry <3 > \u00A0\u200E"));
    // D800 is half of a surrogate pair and 1114112 is 0x110000, one past the last code point,
    // U+10FFFF. Neither is a character, so each becomes U+FFFD.
    EXPECT_EQ(DecodeCueText(u"&#x1F600;&#65;&#xD800;&#1114112;"),
              QString::fromUtf16(u"\U0001F600A\uFFFD\uFFFD"));
    // Unknown names and a lone & stay as written.
    EXPECT_EQ(DecodeCueText(u"&eacute; & &;"), QStringLiteral("&eacute; & &;"));
    // A tag that never closes swallows the rest of the text, while the space before it stays.
    EXPECT_EQ(DecodeCueText(u"unclosed <b"), QStringLiteral("unclosed "));
}

// A file as another program writes it: header text, STYLE, REGION, NOTE,
// identifiers, settings, markup, CR LF line ends and a BOM.
const char ForeignFile[] = "\xEF\xBB\xBFWEBVTT - made elsewhere\r\n"
                           "Kind: captions\r\n"
                           "\r\n"
                           "STYLE\r\n"
                           "::cue { color: yellow }\r\n"
                           "\r\n"
                           "REGION\r\n"
                           "id:top width:40%\r\n"
                           "\r\n"
                           "NOTE first cue next\r\n"
                           "\r\n"
                           "intro\r\n"
                           "00:00.500 --> 00:02.000 align:start line:0\r\n"
                           "<v Anna>Hello</v>\r\n"
                           "world\r\n"
                           "\r\n\r\n"
                           "NOTE\r\n"
                           "between cues\r\n"
                           "\r\n"
                           "00:00:03.000  -->  00:00:04.250\r\n"
                           "second\r\n";

TEST(WebVttFile, ForeignFileKeepsEveryBlockThroughARewrite) {
    QString problem;
    // The 10 is the largest number of cues accepted, not the number expected.
    const auto document = ParseWebVtt(QByteArray(ForeignFile), 10, &problem);
    ASSERT_TRUE(document) << problem.toStdString();
    // The BOM and the CRs are gone by now: the header starts at the signature and its lines are
    // joined by a bare LF.
    EXPECT_EQ(document->header, QStringLiteral("WEBVTT - made elsewhere\nKind: captions"));
    EXPECT_EQ(document->leadingBlocks, QStringList({QStringLiteral("STYLE\n::cue { color: yellow }"),
                                                    QStringLiteral("REGION\nid:top width:40%"),
                                                    QStringLiteral("NOTE first cue next")}));
    ASSERT_EQ(document->cues.size(), 2);
    // The text keeps its tags, since parsing does not decode it; a rewrite can then give back
    // markup that DecodeCueText would drop.
    EXPECT_EQ(document->cues[0],
              (WebVttCue{QStringLiteral("intro"), 500, 2000, QStringLiteral("align:start line:0"),
                         QStringLiteral("<v Anna>Hello</v>\nworld")}));
    EXPECT_EQ(document->cues[1], (WebVttCue{QString(), 3000, 4250, QString(), QStringLiteral("second")}));
    // One list for each cue, in cue order, empty where nothing follows. The note stands between
    // the cues, so it belongs to the first, and the writer can put it back in its place.
    EXPECT_EQ(document->blocksAfter, QList<QStringList>({{QStringLiteral("NOTE\nbetween cues")}, {}}));

    const QByteArray rewritten = SerializeWebVtt(*document);
    // The rewrite keeps the content but settles the form: LF line ends, no BOM, one blank line
    // between blocks, single spaces around the arrow, and hours written out, so 00:00.500 becomes
    // 00:00:00.500.
    EXPECT_EQ(
        rewritten,
        QByteArray("WEBVTT - made elsewhere\nKind: captions\n\n"
                   "STYLE\n::cue { color: yellow }\n\nREGION\nid:top width:40%\n\nNOTE first cue next\n\n"
                   "intro\n00:00:00.500 --> 00:00:02.000 align:start line:0\n<v Anna>Hello</v>\nworld\n\n"
                   "NOTE\nbetween cues\n\n"
                   "00:00:03.000 --> 00:00:04.250\nsecond\n"));
    EXPECT_EQ(ParseWebVtt(rewritten, 10, &problem), document);
}

struct DamageCase {
    const char* name;
    // A QByteArray carries its own length, so the Binary row can pass 10 bytes with a zero among
    // them; a plain char pointer would end at that zero.
    QByteArray bytes;
    const char* problem;
};

class DamagedWebVttTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedWebVttTest, IsRefusedWithItsReason) {
    const auto& c = GetParam();
    QString problem;
    // TooManyCues depends on this limit of 3: Good holds two cues and the row appends two more.
    EXPECT_FALSE(ParseWebVtt(c.bytes, 3, &problem));
    EXPECT_EQ(problem, QString::fromUtf8(c.problem));
}

// Rows below cut this text by byte count or append to it, so editing it shifts what they test. The
// first 30 bytes end in "00:02.00", one digit short of a valid time.
const QByteArray Good = "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:03.000 --> 00:04.000\nB\n";

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedWebVttTest,
    ::testing::Values(
        DamageCase{"Empty", "", "it does not begin with WEBVTT"},
        DamageCase{"Truncated", Good.left(4), "it does not begin with WEBVTT"},
        DamageCase{"TruncatedInATime", Good.left(30), "line 3: bad cue times"},
        DamageCase{"Subrip", "1\n00:00:01,000 --> 00:00:02,000\nA\n", "it does not begin with WEBVTT"},
        DamageCase{"SignatureRunOn", "WEBVTTX\n", "it does not begin with WEBVTT"},
        DamageCase{"Binary", QByteArray("WEBVTT\n\x00\x01\x02", 10), "it holds binary data"},
        DamageCase{"NotUtf8", "WEBVTT\n\n00:01.000 --> 00:02.000\ncaf\xE9\n", "it is not UTF-8 text"},
        DamageCase{"BadTime", "WEBVTT\n\n00:61.000 --> 00:62.000\nA\n", "line 3: bad cue times"},
        DamageCase{"NoEndTime", "WEBVTT\n\nid\n00:01.000 -->\nA\n", "line 4: bad cue times"},
        DamageCase{"JunkAfterTime", "WEBVTT\n\n00:01.000 --> 00:02.000x\nA\n", "line 3: bad cue times"},
        DamageCase{"Reversed", "WEBVTT\n\n00:02.000 --> 00:01.999\nA\n",
                   "line 3: the cue ends before it begins"},
        DamageCase{"ArrowInText", "WEBVTT\n\n00:01.000 --> 00:02.000\nA\nB --> C\n",
                   "line 5: a cue's text holds \"-->\""},
        DamageCase{"ArrowLate", "WEBVTT\n\nNOTE\nx\n00:01.000 --> 00:02.000\n",
                   "line 5: \"-->\" where no cue can begin"},
        DamageCase{"CueInHeader", "WEBVTT\n00:01.000 --> 00:02.000\nA\n",
                   "line 2: a cue without a blank line before it"},
        DamageCase{"TooManyCues", Good + "\n00:05.000 --> 00:06.000\nC\n\n00:07.000 --> 00:08.000\nD\n",
                   "more than 3 cues"},
        DamageCase{"EndlessBlock", "WEBVTT\n\nNOTE\n" + QByteArray(10001 * 2, '\n').replace("\n", "x\n"),
                   "line 10003: a block of more than 10000 lines"}),
    CaseName());

TEST(WebVttFile, AcceptsWhatPlayersAccept) {
    QString problem;
    // A tab may follow the signature as a space may, unlike the X of SignatureRunOn. The blank
    // line after the first times line ends that cue without text, so x is the identifier of the
    // second cue and not the text of the first.
    const auto document = ParseWebVtt("WEBVTT\tcomment\n\n\n\n00:01.000 --> 00:01.000\n\nx\n00:02.000 --> "
                                      "00:03.000 position:10%,line-left\n",
                                      3, &problem);
    ASSERT_TRUE(document) << problem.toStdString();
    ASSERT_EQ(document->cues.size(), 2);
    // A cue may end at the very moment it begins; the Reversed row shows that an end one
    // millisecond earlier is refused.
    EXPECT_EQ(document->cues[0], (WebVttCue{QString(), 1000, 1000, QString(), QString()}));
    EXPECT_EQ(document->cues[1], (WebVttCue{QStringLiteral("x"), 2000, 3000,
                                            QStringLiteral("position:10%,line-left"), QString()}));
}

} // namespace
} // namespace vistrel
