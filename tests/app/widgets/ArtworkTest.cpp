#include <gtest/gtest.h>

#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/CairoContext.h"
#include "tools/artwork/Manifest.h"

namespace {

std::vector<artwork::Entry> manifest() {
    std::vector<std::string> errors;
    auto entries =
        artwork::readManifest(std::string(RC_SOURCE_DIR) + "/assets/manifest.tsv", &errors);
    EXPECT_TRUE(entries);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return entries.value_or(std::vector<artwork::Entry>{});
}

}  // namespace

TEST(Artwork, EveryManifestNameLoadsWithItsSizeAndCaps) {
    auto entries = manifest();
    ASSERT_GT(entries.size(), 250u);
    for (const artwork::Entry& e : entries) {
        gfx::ImagePtr image =
            e.stretchable ? LRImageCategory::imageWithName(e.name, "png", e.leftCap, e.topCap)
                          : LRImageCategory::imageWithName(e.name);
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
    auto has = [&](const std::string& n) {
        for (const auto& e : entries)
            if (e.name == n) return true;
        return false;
    };
    for (const char* n : {"Icon_vip1", "Icon_vip127", "Purple_show_star1", "Purple_show_star9",
                          "Icon_page_selected", "Icon_page_unselected", "BG_NavigationBar",
                          "Icon_no_network_pic", "Btn_room_page_segment_un", "IM_first_tip4"})
        EXPECT_TRUE(has(n)) << n;
    EXPECT_FALSE(has("Icon_vip128"));
    EXPECT_FALSE(has("Purple_show_star10"));
}

TEST(Artwork, DrawingIsDeterministic) {
    artwork::Entry e{
        "Test_icon", 40,    20,   artwork::Kind::Badge, gfx::Color::fromHex("#d04040"), 0,
        0,           false, "V12"};
    auto a = artwork::drawEntry(e), b = artwork::drawEntry(e);
    EXPECT_EQ(a->pngBytes(), b->pngBytes());
    EXPECT_EQ(a->pixel(20, 1).hex().substr(0, 7), "#d04040");
}

struct BadLine {
    const char* name;
    const char* line;
};

class ManifestErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ManifestErrors, AreReportedAndSkipped) {
    std::vector<std::string> errors;
    std::string text = std::string("name\tsize\tkind\tcolour\tcaps\tlabel\n") + GetParam().line +
                       "\nGood\t4x4\ticon\t#ffffff\t-\t\n";
    auto entries = artwork::parseManifest(text, &errors);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Good");
    EXPECT_EQ(errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, ManifestErrors,
                         ::testing::Values(BadLine{"columns", "A\t4x4"},
                                           BadLine{"size", "A\t4by4\ticon\t#fff\t-"},
                                           BadLine{"kind", "A\t4x4\tblob\t#ffffff\t-"},
                                           BadLine{"capsTooBig", "A\t20x20\tpanel\t#ffffff\t10/0"},
                                           BadLine{"caps", "A\t20x20\tpanel\t#ffffff\tten"},
                                           BadLine{"pathName", "../A\t4x4\ticon\t#ffffff\t-"},
                                           BadLine{"range", "A{5-1}\t4x4\ticon\t#ffffff\t-"}),
                         [](const auto& info) { return std::string(info.param.name); });
