// The control texts the message items write, read into a label's
// attributions: pictures always, runs only with isParseText.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/room/richtext/TQTextStyleParse.h"
#include "platform/foundation/Log.h"
#include "tests/app/room/richtext/RichTextFakes.h"

namespace parse_test {

// One character that marks a picture's place inside a text. It stays apart from the literals
// around it, since a hex escape takes in every hex digit that follows: \x02 with an a behind it
// would be read as the single character 0x2a.
constexpr const char* P = "\x02";

// n placeholder-free characters.
std::string chars(int n) {
    return std::string(size_t(n), 'x');
}

// Pictures as "image 3 face_smile.png 20x20", downloads with their URL.
std::vector<std::string> listOf(const TQTextStyleLabel& label) {
    std::vector<std::string> out;
    if (!label.attributionList()) return out;
    for (const auto& a : *label.attributionList()) {
        const std::string at = std::to_string(a->range.location);
        if (a->attributionType == kTQAttributionImage) {
            auto& i = static_cast<TQAttributionImage&>(*a);
            // A dash marks an absent path. The download and default parts appear only when set, so
            // a local face and a downloaded picture differ in their lines.
            std::string line =
                "image " + at + " " + i.imagePath.value_or("-") + " " + gfx::toString(i.imageSize);
            if (i.imageDownPath) line += " <" + *i.imageDownPath + ">";
            if (i.defaultImagePath) line += " default " + *i.defaultImagePath;
            out.push_back(line);
        } else {
            // Also used for a box, whose class must therefore derive from TQAttributionText; the
            // link is read through a second cast below.
            auto& t = static_cast<TQAttributionText&>(*a);
            std::string line = (a->attributionType == kTQAttributionBox ? "box " : "text ") + at +
                               "+" + std::to_string(a->range.length);
            // Font and colour may be absent and then print nothing, which is how an unknown font
            // name shows up in its case.
            if (t.font) line += " " + t.font->description();
            if (t.textColor) line += " " + t.textColor->hex();
            if (a->attributionType == kTQAttributionBox) {
                auto& b = static_cast<TQAttributionBoxText&>(*a);
                line += " link " + b.hyperLink.value_or("-");
            }
            out.push_back(line);
        }
    }
    return out;
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string control;
    bool parseText = false;
    std::vector<std::string> expected;
    // With 1 the control's lengths are read as hex, so "10" is 16; the case with 0 reads it as 10.
    // A case that sets fontSize has to write this one first.
    int controlType = 1;
    double fontSize = 14;  // the label's font
};

std::ostream& operator<<(std::ostream& o, const ParseCase& c) {
    return o << c.name;
}

// The controls name face_smile.gif, yet the label holds the .png and no download URL: that is how
// a face found locally looks. The size is the imageSize set in the test.
const std::string kFace = "image 3 face_smile.png 20x20 default IM_default_chatFace.png";

class ControlForms : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ControlForms, Attributions) {
    const ParseCase& c = GetParam();
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = TQTextStyleLabel::initWithText(c.text);
    label->setEnvironment(env);
    label->controlType = c.controlType;
    label->font = gfx::Font::systemFont(c.fontSize);
    label->imageSize = {20, 20};
    // Starts from an empty list. parse() does not depend on this call: PictureParts leaves it out
    // and still gets its pictures.
    label->startAddAttribution();
    label->textParseType = TQTextStyleLabel::kParseControl;
    label->control = c.control;
    label->isParseText = c.parseText;
    label->parse();
    EXPECT_EQ(listOf(*label), c.expected);
}

// Written as 0000FF in the control: the last pair there is red, while hex() puts red first and
// alpha last.
const std::string kDefaultRed = " #ff0000ff";
const std::string k14 = " WenQuanYi Micro Hei 14";

// Before the bar stand runs, each a length and then comma-separated fields: font name first, size
// mark second, colour fourth. Behind the bar stand pictures as position:name. Runs follow on from
// each other: 3, 4 and 5 give 0+3, 3+4 and 7+5. A zero length or an empty part puts the start back
// to 0, so the next run may overlap earlier ones. Picture positions count from the start of the
// text, whatever runs come before the bar: A is 10, where the second placeholder stands after 3 +
// 1 + 6 characters.
INSTANTIATE_TEST_SUITE_P(
    Forms, ControlForms,
    ::testing::Values(
        // An outgoing line with a face of the list at 3 and a picture the
        // list lacks at A.
        ParseCase{"OwnFacesLocalAndDownloaded",
                  chars(3) + P + chars(6) + P + "z",
                  "ff:,B,0,0|3:face_smile.gif;A:other.gif",
                  false,
                  {kFace,
                   "image 10 other.gif 20x20 <http://emotions.test/rx/EmotionsImage/"
                   "other.gif> default IM_default_chatFace.png"}},
        ParseCase{"NoBarNoPicture", chars(12), "ff:,B,0,0", false, {}},
        ParseCase{"EmptyControlNothing", chars(12), "", false, {}},
        ParseCase{"TrailingBarNothing", chars(12), "ff:,B,0,0|", false, {}},
        // Received public line (kind 0): sender 5 and receiver 4 long, then
        // the sender's control; pictures moved behind the head.
        ParseCase{"ReceivedPublicLine",
                  chars(3) + P + chars(20),
                  "3:,,,;5:,,,;3:,,,;3:,,,;4:,,,;3:,,,;ff:,B,0,0|3:face_smile.gif",
                  false,
                  {kFace}},
        ParseCase{"ReceivedPrivateLine",
                  chars(3) + P + chars(20),
                  "9:,,,;ff:,B,0,0|3:face_smile.gif",
                  false,
                  {kFace}},
        ParseCase{"LoudspeakerKinds4And5",
                  chars(3) + P + chars(20),
                  "3:,,,;c:,,,0000FF;3:,,,;3:,,,0000FF;1:,,,;ff:,B,0,0|3:face_smile.gif",
                  false,
                  {kFace}},
        ParseCase{"LoudspeakerKind6WithoutFaces", chars(20), "5:,,,;", false, {}},
        // The run section with isParseText: default font and colour, pure
        // red, and the rest.
        ParseCase{"RunsWhenParsingText",
                  chars(12),
                  "3:,,,;4:,,,0000FF;5:,,,",
                  true,
                  {"text 0+3" + k14 + " #000000ff", "text 3+4" + k14 + kDefaultRed,
                   "text 7+5" + k14 + " #000000ff"}},
        ParseCase{"RunsIgnoredWithoutParsingText", chars(12), "3:,,,;4:,,,0000FF;5:,,,", false, {}},
        // Without a mark the label's size (17.8 truncated); any mark is 14.
        ParseCase{"SizeMarkBOr0Is14",
                  chars(12),
                  "2:,B,,;2:,0,,;2:,,,",
                  true,
                  {"text 0+2" + k14 + " #000000ff", "text 2+2" + k14 + " #000000ff",
                   "text 4+2 WenQuanYi Micro Hei 17 #000000ff"},
                  1,
                  17.8},
        ParseCase{"UnknownFontNameGivesNoFont",
                  chars(12),
                  "2:NoSuchFontAnywhere,,,",
                  true,
                  {"text 0+2 #000000ff"}},
        // Cut at the text's end; one starting past it adds nothing and the
        // next starts at 0 again.
        ParseCase{"RunPastTheEndIsCut",
                  chars(5),
                  "3:,,,;9:,,,",
                  true,
                  {"text 0+3" + k14 + " #000000ff", "text 3+2" + k14 + " #000000ff"}},
        ParseCase{"RunsAtTheEndAreEmpty",
                  chars(5),
                  "5:,,,;1:,,,;2:,,,",
                  true,
                  {"text 0+5" + k14 + " #000000ff", "text 5+0" + k14 + " #000000ff",
                   "text 5+0" + k14 + " #000000ff"}},
        ParseCase{"ZeroLengthResetsTheStart",
                  chars(8),
                  "3:,,,;0:,,,;2:,,,",
                  true,
                  {"text 0+3" + k14 + " #000000ff", "text 0+2" + k14 + " #000000ff"}},
        ParseCase{"EmptyPartResetsTheStart",
                  chars(8),
                  "3:,,,;;2:,,,",
                  true,
                  {"text 0+3" + k14 + " #000000ff", "text 0+2" + k14 + " #000000ff"}},
        ParseCase{"DecimalLengthsWhenControlTypeIsNot1",
                  chars(12),
                  "10:,,,",
                  true,
                  {"text 0+10" + k14 + " #000000ff"},
                  0},
        ParseCase{
            "HexLengthsByDefault", chars(20), "10:,,,", true, {"text 0+16" + k14 + " #000000ff"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HexCase {
    const char* field;
    // Holds nullopt when the value does not fit in 32 bits; a bad digit is no failure and still
    // yields a number.
    std::optional<uint32_t> value;
};

void PrintTo(const HexCase& c, std::ostream* os) {
    *os << '"' << c.field << '"';
}

class HexFields : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexFields, ReadBounded) {
    EXPECT_EQ(TQTextStyleParse::hexValue(GetParam().field), GetParam().value) << GetParam().field;
}

// A character that is no hex digit counts as 0 but still shifts: 1z is 1 * 16 + 0 = 16. The limit
// is on the value, not on the number of digits, so 13 digits with leading zeros still give 31,
// while 100000000, one above FFFFFFFF, gives nothing.
INSTANTIATE_TEST_SUITE_P(Cases, HexFields,
                         ::testing::Values(HexCase{"1F", 31u}, HexCase{"1f", 31u}, HexCase{"", 0u},
                                           HexCase{"A", 10u}, HexCase{"zz", 0u}, HexCase{"1z", 16u},
                                           HexCase{"FFFFFFFF", 0xFFFFFFFFu},
                                           HexCase{"000000000001F", 31u},
                                           HexCase{"100000000", std::nullopt},
                                           HexCase{"FFFFFFFFFFFFFFFFFFFF1", std::nullopt}));

// Picture parts a peer may send: the position in either case, names that
// are no plain file name, positions beyond the text.
struct PictureCase {
    const char* name;
    std::string control;
    std::vector<std::string> expected;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureParts : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureParts, Attributions) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    // Forty characters without a placeholder: a picture's place comes from the control alone, and
    // 1F, which is 31, lies inside the text.
    auto label = TQTextStyleLabel::initWithText(chars(40));
    label->setEnvironment(env);
    label->imageSize = {16, 16};
    label->textParseType = TQTextStyleLabel::kParseControl;
    label->control = GetParam().control;
    // Has to exist before parse() to catch what it logs. Nothing reads it, so these cases do not
    // check whether a refused picture is logged.
    platform::LogCapture quiet;
    label->parse();
    EXPECT_EQ(listOf(*label), GetParam().expected);
}

const std::string kFace31 = "image 31 face_smile.png 16x16 default IM_default_chatFace.png";

// A name with a slash, a backslash or a control character, or with nothing before its extension,
// adds no picture. 100000003 is 2^32 + 3: cut to 32 bits it would land at 3, so it has to be
// refused rather than truncated. Only the URL is escaped, a space to %20 and a percent sign to
// %25, while the path keeps the raw name. Pictures come out in text order, 2 before 5, unlike
// runs, which stay in the order added.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureParts,
    ::testing::Values(
        PictureCase{"UpperCaseHex", "|1F:face_smile.gif", {kFace31}},
        PictureCase{"LowerCaseHex", "|1f:face_smile.gif", {kFace31}},
        PictureCase{"FaceNameWithoutExtension", "|1f:face_smile", {kFace31}},
        PictureCase{"NoNameAddsNothing", "|3:;4", {}},
        PictureCase{"PathOutOfTheFolderIsRefused", "|3:../x.gif;4:a/b.gif;5:a\\b.gif;6:.gif", {}},
        PictureCase{"ControlCharacterIsRefused", "|3:a\x01.gif", {}},
        PictureCase{"NameIsEscapedInTheUrl",
                    "|3:a b%.gif",
                    {"image 3 a b%.gif 16x16 <http://emotions.test/rx/EmotionsImage/a%20b%25.gif> "
                     "default IM_default_chatFace.png"}},
        PictureCase{"PositionBeyond32BitsIsRefused", "|100000003:face_smile.gif", {}},
        PictureCase{"LaterFieldsIgnored", "|1F:face_smile.gif:extra", {kFace31}},
        PictureCase{"PartsInTextOrderAmongEachOther",
                    "|5:face_cry.gif;2:face_smile.gif",
                    {"image 2 face_smile.png 16x16 default IM_default_chatFace.png",
                     "image 5 face_cry.png 16x16 default IM_default_chatFace.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlParse, ATrailingLinkBecomesABoxWhenAllowed) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = TQTextStyleLabel::initWithText("see|http://a.b/c");
    label->setEnvironment(env);
    label->shouldUrlConnection = true;
    label->isParseText = true;
    label->textParseType = TQTextStyleLabel::kParseControl;
    // Hex 10 is 16, the full length of the text with its bar and link: 3 + 1 + 12. The box then
    // covers just the 3 characters that are left.
    label->control = "10:,,,";
    label->parse();
    EXPECT_EQ(listOf(*label),
              (std::vector<std::string>{"box 0+3" + k14 + " #000000ff link http://a.b/c"}));
    // The bar and the link leave the visible text; the address lives on in the box's hyperLink.
    EXPECT_EQ(label->text, "see");
}

TEST(ControlParse, NothingWithoutAControlOrForOtherParseTypes) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = TQTextStyleLabel::initWithText(chars(10));
    label->setEnvironment(env);
    label->textParseType = TQTextStyleLabel::kParseControl;
    label->parse();
    EXPECT_FALSE(label->attributionList());
    // A picture needs no isParseText, so this control would add one under kParseControl; in the
    // loop only the parse type holds it back.
    label->control = "|3:face_smile.gif";
    for (int type : {int(TQTextStyleLabel::kParseDefault), int(TQTextStyleLabel::kParseHTML), 7}) {
        label->textParseType = type;
        label->parse();
        // Null, not merely empty: another parse type must not even start a list. The type is
        // printed because the loop hides which pass failed.
        EXPECT_FALSE(label->attributionList()) << type;
    }
}

}  // namespace parse_test
