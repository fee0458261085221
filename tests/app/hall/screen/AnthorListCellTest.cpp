// The strip's anchor tile: its layout at the hall's size and narrower, and
// its two states (the frame's picture and the name's colour), idempotent and
// leaving the picture and the name alone.
#include <gtest/gtest.h>

#include "app/widgets/LRAnthorListCell.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/Image.h"

namespace halltest {
namespace {

std::string frameName(const LRAnthorListCell& cell) {
    auto image = cell.bgImageView()->image();
    return image ? image->name() : "<none>";
}

TEST(AnthorListCell, LaysOutTheFramePictureAndNameAtTheHallsSize) {
    LRAnthorListCell cell({0, 0, 178, 150});
    // Frame and picture keep a fixed size and are centred across the tile: (178 - 164) / 2 = 7 and
    // (178 - 158) / 2 = 10.
    EXPECT_EQ(cell.bgImageView()->frame(), (ui::Rect{7, 0, 164, 125}));
    EXPECT_EQ(cell.imageView()->frame(), (ui::Rect{10, 2, 158, 115}));
    // The name takes the tile's full width and the height left below 120, here 150 - 120 = 30.
    EXPECT_EQ(cell.nameLabel()->frame(), (ui::Rect{0, 120, 178, 30}));
    EXPECT_EQ(cell.imageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    // Aspect fill can scale a picture past its view, so clipping has to keep it inside the frame.
    EXPECT_TRUE(cell.imageView()->clipsToBounds());
    EXPECT_EQ(cell.nameLabel()->textAlignment(), gfx::TextAlignment::Center);
    // Frame, picture, name, in that order.
    ASSERT_EQ(cell.subviews().size(), 3u);
    // The frame reaches down to 125 and the name starts at 120, so their order decides which
    // covers the other in those 5 points.
    EXPECT_EQ(cell.subviews()[0], cell.bgImageView());
    EXPECT_EQ(cell.subviews()[1], cell.imageView());
    EXPECT_EQ(cell.subviews()[2], cell.nameLabel());
    // A new tile: normal, without picture or text.
    EXPECT_FALSE(cell.isSelectedState());
    EXPECT_EQ(frameName(cell), "Default_anthor_list_cell");
    EXPECT_EQ(cell.nameLabel()->textColor(), LRAnthorListCell::normalNameColour());
    EXPECT_FALSE(cell.imageView()->image());
    EXPECT_EQ(cell.nameLabel()->text(), "");
}

TEST(AnthorListCell, ANarrowTileCentresWhatReachesOverItsEdges) {
    LRAnthorListCell cell({0, 0, 100, 140});
    // The same centring goes negative here: (100 - 164) / 2 = -32 and (100 - 158) / 2 = -29. The
    // sizes don't shrink.
    EXPECT_EQ(cell.bgImageView()->frame(), (ui::Rect{-32, 0, 164, 125}));
    EXPECT_EQ(cell.imageView()->frame(), (ui::Rect{-29, 2, 158, 115}));
    EXPECT_EQ(cell.nameLabel()->frame(), (ui::Rect{0, 120, 100, 20}));
}

TEST(AnthorListCell, TheStatesSwitchFrameAndColourOnly) {
    LRAnthorListCell cell({0, 0, 178, 150});
    auto picture = LRImageCategory::imageWithName("Default_anthor_list_cell");
    cell.imageView()->setImage(picture);
    cell.nameLabel()->setText("小白");
    // The second pass selects a tile that is already selected and must find the same result.
    for (int twice = 0; twice < 2; ++twice) {
        cell.setSelectedState(true);
        EXPECT_TRUE(cell.isSelectedState());
        EXPECT_EQ(frameName(cell), "BG_anthor_list_cell");
        EXPECT_EQ(cell.nameLabel()->textColor(), gfx::Color::rgba(26 / 255.0, 193 / 255.0, 1, 1));
    }
    cell.setSelectedState(false);
    EXPECT_EQ(frameName(cell), "Default_anthor_list_cell");
    // The numbers are written out here, and the first test compares with normalNameColour(), so
    // together they pin that constant.
    EXPECT_EQ(cell.nameLabel()->textColor(),
              gfx::Color::rgba(157 / 255.0, 117 / 255.0, 96 / 255.0, 1));
    EXPECT_EQ(cell.imageView()->image(), picture);
    EXPECT_EQ(cell.nameLabel()->text(), "小白");
}

}  // namespace
}  // namespace halltest
