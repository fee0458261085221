/*
 * Checks the artwork from the manifest file to the pictures the screens load. The manifest is read
 * into entries, each entry's picture is loaded through LRImageCategory, and its pixel size and
 * caps are compared with the entry. Other tests look for the names the screens use, load the
 * pictures of the chat face list, draw one entry twice to compare the bytes, and feed the parser
 * broken lines. The load tests need the source tree's manifest and the pictures to be in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/PropertyList.h"
#include "platform/gfx/CairoContext.h"
#include "tools/artwork/Manifest.h"

namespace {

// Reads the real manifest and records a failure if it is missing or has a bad line. A failed read
// still returns an empty list, so a caller that loops over the entries needs a size check of its
// own.
std::vector<artwork::Entry> manifest() {
    std::vector<std::string> errors;
    auto entries =
        artwork::readManifest(std::string(RC_SOURCE_DIR) + "/assets/manifest.tsv", &errors);
    EXPECT_TRUE(entries);
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return entries.value_or(std::vector<artwork::Entry>{});
}

}  // namespace

TEST(Artwork, EveryManifestNameLoadsWithItsSizeAndCaps) {
    auto entries = manifest();
    // Without this floor an empty manifest would let the loop pass with nothing checked.
    ASSERT_GT(entries.size(), 250u);
    for (const artwork::Entry& e : entries) {
        const char* type = e.format == artwork::Format::Jpeg ? "jpg" : "png";
        // Caps are passed for stretchable entries alone, but the cap checks below run for both
        // kinds, so a plain entry's caps must equal what a plain load gives.
        gfx::ImagePtr image =
            e.stretchable ? LRImageCategory::imageWithName(e.name, type, e.leftCap, e.topCap)
                          : LRImageCategory::imageWithName(e.name, type);
        ASSERT_TRUE(image) << e.name;
        EXPECT_EQ(image->pixelWidth(), e.width) << e.name;
        EXPECT_EQ(image->pixelHeight(), e.height) << e.name;
        EXPECT_EQ(image->leftCapWidth(), e.leftCap) << e.name;
        EXPECT_EQ(image->topCapHeight(), e.topCap) << e.name;
        // A stretchable picture has room for both caps and its band.
        EXPECT_GE(e.width, 2 * e.leftCap + 1) << e.name;
        EXPECT_GE(e.height, 2 * e.topCap + 1) << e.name;
    }
}

TEST(Artwork, RangesExpandAndNamesTheScreensUseArePresent) {
    auto entries = manifest();
    std::set<std::string> names;
    // insert() reports false for a name already in the set, so two entries or ranges that yield
    // the same file name fail here.
    for (const auto& e : entries) EXPECT_TRUE(names.insert(e.fileName()).second) << e.name;
    auto has = [&](const std::string& n) { return names.count(n + ".png") > 0; };
    for (const char* n :
         {"Icon_vip1", "Icon_vip127", "Purple_show_star1", "Purple_show_star9",
          "Icon_page_selected", "Icon_page_unselected", "BG_NavigationBar", "Icon_no_network_pic",
          "Btn_room_page_segment_un", "IM_first_tip4",
          // the screens of the room, the hall and the side pages
          "BG_room", "BG_hall", "BG_room_pop", "BG_Login_home", "Default_user_photo",
          "Default_gift", "Default_room_pic", "IM_default_chatFace", "Btn_home_back_selected",
          "Btn_room_userList_send_feedback_selected", "Icon_room_switch_selected3",
          "IM_hall_action3", "Icon_hall_setting_selected2", "IM_baout-arrow", "flower0", "flower4",
          "otherImage3", "egg_0", "egg_10", "up_1", "up_20", "down_20", "over_1", "over_9",
          "over_10", "chicken_9", "hammerImageView", "eggbginButton", "eggmaxButton", "payButtonOk",
          "Btn_more_log_out_user_selected", "icon", "icon_CallBoard"})
        EXPECT_TRUE(has(n)) << n;
    // These two are JPEG files, so they are looked up by full file name; has() would append .png.
    EXPECT_TRUE(names.count("eggback.jpg"));
    EXPECT_TRUE(names.count("eggback1.jpg"));
    // One past the end of each range: 127 and 9 are the last numbers present, which shows that
    // expansion stops there.
    EXPECT_FALSE(has("Icon_vip128"));
    EXPECT_FALSE(has("Purple_show_star10"));
}

TEST(Artwork, EveryChatFaceOfTheListHasItsPicture) {
    auto list = platform::readPropertyListFile(std::string(RC_SOURCE_DIR) +
                                               "/resources/LRChatFaceList.plist");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->isDict());
    EXPECT_EQ(list->dict()->size(), 20u);
    for (const auto& [name, code] : *list->dict()) {
        auto image = LRImageCategory::imageWithName(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->size(), (gfx::Size{50, 50})) << name;
    }
}

TEST(Artwork, DrawingIsDeterministic) {
    artwork::Entry e{
        "Test_icon", 40,    20,   artwork::Kind::Badge, gfx::Color::fromHex("#d04040"), 0,
        0,           false, "V12"};
    auto a = artwork::drawEntry(e), b = artwork::drawEntry(e);
    EXPECT_EQ(a->pngBytes(), b->pngBytes());
    // The badge is red throughout, lighter at the top.
    gfx::Color top = a->pixel(20, 2), bottom = a->pixel(20, 17);
    // The base colour's red is 0xd0 / 255, about 0.82, and its green 0x40 / 255, about 0.25, so
    // the bounds leave room for the lightening. The samples lie two rows in from either edge of
    // the 20.
    EXPECT_GT(top.r, 0.75);
    EXPECT_LT(top.g, 0.6);
    EXPECT_GT(top.r, bottom.r);
}

struct BadLine {
    const char* name;
    const char* line;
};

class ManifestErrors : public ::testing::TestWithParam<BadLine> {};

// The bad line stands between the header and a good one. That Good survives shows parsing goes on
// after an error, and the count of one shows that a bad line is reported once.
TEST_P(ManifestErrors, AreReportedAndSkipped) {
    std::vector<std::string> errors;
    std::string text = std::string("name\tsize\tkind\tcolour\tcaps\tlabel\n") + GetParam().line +
                       "\nGood\t4x4\ticon\t#ffffff\t-\t\n";
    auto entries = artwork::parseManifest(text, &errors);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Good");
    EXPECT_EQ(errors.size(), 1u);
}

// The capsTooBig case misses by one pixel: caps of 10 on both sides plus a one pixel band need 21,
// and the panel is 20 wide. The tooMany line has eight fields where the header names six.
INSTANTIATE_TEST_SUITE_P(Lines, ManifestErrors,
                         ::testing::Values(BadLine{"columns", "A\t4x4"},
                                           BadLine{"size", "A\t4by4\ticon\t#fff\t-"},
                                           BadLine{"kind", "A\t4x4\tblob\t#ffffff\t-"},
                                           BadLine{"capsTooBig", "A\t20x20\tpanel\t#ffffff\t10/0"},
                                           BadLine{"caps", "A\t20x20\tpanel\t#ffffff\tten"},
                                           BadLine{"pathName", "../A\t4x4\ticon\t#ffffff\t-"},
                                           BadLine{"range", "A{5-1}\t4x4\ticon\t#ffffff\t-"},
                                           BadLine{"dashFirst", "-A\t4x4\ticon\t#ffffff\t-"},
                                           BadLine{"tooMany", "A\t4x4\ticon\t#fff\t-\tl\tm\tx"}),
                         [](const auto& info) { return std::string(info.param.name); });
