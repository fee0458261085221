// The photo wall: the column choice and its tie rule, tile heights and the
// first layout, tiles only for the visible band, pull-to-refresh at -50,
// last-in-first-out reuse and the tap of a tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/PhotoFlowView.h"
#include "platform/foundation/Log.h"
#include "platform/testkit/HeadlessApp.h"

namespace {

using ui::Rect;

class Downloads : public LRPictureSource {
  public:
    std::vector<std::pair<std::string, int32_t>> asked;
    void addDownImageWithImageUrl(const std::string& url, int32_t type) override {
        asked.push_back({url, type});
    }
};

// Counts the calls. The pull cases expect the top inset of 30 only with this delegate, whose
// answer is true.
class Refresh : public PhotoFlowViewDelegate {
  public:
    int started = 0;
    bool refreshShouldStart() override {
        ++started;
        return true;
    }
};

// A delegate that does not take refreshes.
class NoRefresh : public PhotoFlowViewDelegate {};

// Picture i carries i in its url and title and 10 + i as its number, so a laid-out entry can be
// traced to its place in the input.
std::vector<PhotoFlowImage> pictures(const std::vector<double>& heights) {
    std::vector<PhotoFlowImage> out;
    for (size_t i = 0; i < heights.size(); ++i)
        out.push_back({heights[i], "http://h/photo/p" + std::to_string(i) + ".png",
                       "照片" + std::to_string(i), int32_t(10 + i)});
    return out;
}

// Puts a wall into the app with a recording download source and a tap target. The tap callback
// captures this, so a Wall must stay where it was built. A tile's tag is kTagBase plus its entry's
// index, which turns a tap back into a position in tapped.
struct Wall {
    testkit::HeadlessApp app;
    std::shared_ptr<Downloads> downloads = std::make_shared<Downloads>();
    std::shared_ptr<ui::ViewController> owner = std::make_shared<ui::ViewController>();
    std::vector<int> tapped;
    std::shared_ptr<PhotoFlowView> wall;
    explicit Wall(Rect frame = {0, 0, 320, 460}) {
        LRPictureSource::setShared(downloads);
        wall = std::make_shared<PhotoFlowView>(
            frame, owner, [this](ui::ViewController&, ui::GestureRecognizer& tap) {
                tapped.push_back(tap.view()->tag() - PhotoFlowView::kTagBase);
            });
        app.show(wall);
    }
    // The source is shared between tests; clearing it keeps this recorder out of the next one.
    ~Wall() { LRPictureSource::setShared(nullptr); }
    std::shared_ptr<QKWaterFlowCell> tile(int position) const {
        for (const auto& t : wall->onScreenCells())
            if (t->tag() == PhotoFlowView::kTagBase + position) return t;
        return nullptr;
    }
    // A pull to `depth` points (the content follows at half rate), released
    // without speed.
    void pull(double depth) {
        app.touchDown({160, 100});
        app.advance(0.2);
        // The content moves half as far as the finger, so a depth of 50 needs 100 points and gives
        // an offset of -50.
        app.touchMove({160, 100 + 2 * depth});
        app.advance(0.2);
        // Repeating the same point after a pause leaves the finger at rest, so the release adds no
        // motion of its own to the depth.
        app.touchMove({160, 100 + 2 * depth});
        app.touchUp({160, 100 + 2 * depth});
    }
};

}  // namespace

struct ColumnCase {
    double y1, y2, y3;
    int column;
};

class WallColumns : public ::testing::TestWithParam<ColumnCase> {};

// The smallest next free y wins, and among equals the lower index: 60, 50, 50 gives 1 and 50, 60,
// 50 gives 0.
TEST_P(WallColumns, ShortestColumnAndTiesToTheLowerOne) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(PhotoFlowView::columnFor(c.y1, c.y2, c.y3), c.column);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallColumns,
                         ::testing::Values(ColumnCase{4, 4, 4, 0}, ColumnCase{60, 50, 50, 1},
                                           ColumnCase{50, 60, 50, 0}, ColumnCase{50, 50, 40, 2},
                                           ColumnCase{10, 20, 30, 0}, ColumnCase{30, 20, 10, 2},
                                           ColumnCase{30, 10, 10, 1}, ColumnCase{20, 10, 20, 1}));

// Each tile is its picture plus 30 points of caption, and the column then moves on by 4 more.
// Starting at 4, the first three leave the columns at 138, 88 and 118, so the fourth goes to
// column 1 at y 88 and brings it to 88 + 50 + 4 = 142. Columns start 105 points apart.
TEST(PhotoFlowView, FourPicturesGoToTheShortestColumns) {
    Wall w;
    w.wall->setImages(pictures({100, 50, 80, 20}));
    const auto& e = w.wall->imageArray();
    ASSERT_EQ(e.size(), 4u);
    const double x[] = {5, 110, 215, 110}, y[] = {4, 4, 4, 88}, h[] = {130, 80, 110, 50};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i].x, x[i]) << i;
        EXPECT_EQ(e[i].y, y[i]) << i;
        EXPECT_EQ(e[i].height, h[i]) << i;
    }
    EXPECT_EQ(e[3].url, "http://h/photo/p3.png");
    EXPECT_EQ(e[3].number, 13);
    EXPECT_EQ(w.wall->columnY(0), 138);
    EXPECT_EQ(w.wall->columnY(1), 142);
    EXPECT_EQ(w.wall->columnY(2), 118);
    // Short content: one point taller than the wall.
    EXPECT_EQ(w.wall->contentSize(), (ui::Size{320, 461}));
}

TEST(PhotoFlowView, PictureOfHeightZeroStillGetsACaptionTile) {
    Wall w;
    w.wall->setImages(pictures({0}));
    ASSERT_EQ(w.wall->onScreenCells().size(), 1u);
    auto t = w.tile(0);
    // Only the caption's 30 points remain, so the title and icon rows begin at the top of the
    // tile.
    EXPECT_EQ(t->frame(), Rect(5, 4, 100, 30));
    EXPECT_EQ(t->imageView()->frame(), Rect(0, 0, 100, 0));
    EXPECT_EQ(t->titleLabel()->frame(), Rect(5, 0, 90, 15));
    EXPECT_EQ(t->badyIconImageView()->frame(), Rect(5, 15, 12.5, 12.5));
    EXPECT_EQ(t->subTitleLabe()->frame(), Rect(20, 15, 72.5, 13));
    EXPECT_EQ(t->subTitleLabe()->text(), "10");
    EXPECT_EQ(t->titleLabel()->text(), "照片0");
    EXPECT_EQ(t->badyIconImageView()->image()->name(), "Icon_he");
    EXPECT_EQ(t->strReuseIndentifier, "QKWaterFlowCell_Identifier");
    EXPECT_FALSE(t->indexPath.has_value());
    // Its picture is asked for in the temporary picture folder.
    ASSERT_EQ(w.downloads->asked.size(), 1u);
    EXPECT_EQ(w.downloads->asked[0], std::make_pair(std::string("http://h/photo/p0.png"), 2));
}

TEST(PhotoFlowView, FirstLayoutStopsMakingTilesOnceEveryColumnIsBelowTheWall) {
    Wall w({0, 0, 320, 300});
    // Thirty pictures of 70: tiles of 100 and a step of 104 per column.
    w.wall->setImages(pictures(std::vector<double>(30, 70)));
    // Every picture gets an entry with its place at once; only the making of tiles stops early.
    // The content height rests on all ten rows.
    EXPECT_EQ(w.wall->imageArray().size(), 30u);
    // Rows at 4, 108, 212, 316: the tiles stop when the third column's next
    // free y passes 300 too (two rows and two tiles of the third).
    EXPECT_EQ(w.wall->onScreenCells().size(), 8u);
    for (size_t i = 0; i < w.wall->onScreenCells().size(); ++i)
        EXPECT_EQ(w.wall->onScreenCells()[i]->tag(), 100 + int(i));
    EXPECT_EQ(w.wall->contentSize().height, 4 + 10 * 104);
}

TEST(PhotoFlowView, OnlyTilesMeetingTheVisibleBandExist) {
    Wall w({0, 0, 320, 300});
    w.wall->setImages(pictures(std::vector<double>(30, 70)));
    // Holding the first tile keeps it alive, so a later tile cannot take its address and the
    // pointer comparison below means something.
    auto first = w.tile(0);
    w.wall->setContentOffset({0, 420});
    // Rows start at 4 + 104 r: the band 420 ... 720 meets rows 4 to 6 (row 3
    // ends at 416, above it).
    std::vector<int> tags;
    for (const auto& t : w.wall->onScreenCells()) tags.push_back(t->tag() - 100);
    std::sort(tags.begin(), tags.end());
    // Equal heights fill the columns in turn, so row r holds entries 3r to 3r + 2, and rows 4 to 6
    // are 12 to 20. Row 7 starts at 732, past the band's end at 720.
    EXPECT_EQ(tags, (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(first->superview(), nullptr);
    // Back at the top: the first entry has a new tile with the same tag.
    w.wall->setContentOffset({0, 0});
    auto again = w.tile(0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->frame(), first->frame());
    EXPECT_EQ(again->imageView()->frame().height(), 70);
}

TEST(PhotoFlowView, NoImagesRemovesTheTilesAndKeepsTheContentSize) {
    Wall w;
    w.wall->setImages(pictures({100, 50, 80}));
    const ui::Size size = w.wall->contentSize();
    platform::LogCapture log;
    w.wall->setImages(std::nullopt);
    EXPECT_TRUE(w.wall->onScreenCells().empty());
    EXPECT_TRUE(w.wall->imageArray().empty());
    EXPECT_EQ(w.wall->contentSize(), size);
    EXPECT_TRUE(log.contains("init [self.onScreenCells count]: 0"));
    // The wall may hold subviews other than tiles, so the check goes by type rather than asking
    // for an empty list.
    for (const auto& v : w.wall->subviews())
        EXPECT_EQ(dynamic_cast<QKWaterFlowCell*>(v.get()), nullptr);
}

struct PullCase {
    const char* name;
    bool refreshOn;
    double depth;
    bool takes;  // the delegate implements the refresh
    std::string label;
    bool started, spinning;
    double inset;
};

class WallPull : public ::testing::TestWithParam<PullCase> {};

// Both delegates live through the test, so started can be read even where the other one is set and
// must stay 0.
TEST_P(WallPull, ReleaseAtFiftyStartsARefresh) {
    const PullCase& c = GetParam();
    Wall w;
    auto refresh = std::make_shared<Refresh>();
    auto none = std::make_shared<NoRefresh>();
    if (c.takes)
        w.wall->setFlowDelegate(refresh);
    else
        w.wall->setFlowDelegate(none);
    w.wall->setShouldShowRefreshView(c.refreshOn);
    w.wall->setImages(pictures({100, 50, 80}));
    w.pull(c.depth);
    EXPECT_EQ(w.wall->refreshLabel()->text(), c.label);
    EXPECT_EQ(refresh->started, c.started ? 1 : 0);
    EXPECT_EQ(w.wall->activityView()->isAnimating(), c.spinning);
    EXPECT_EQ(w.wall->contentInset().top, c.inset);
    // The inset is set at release, but the offset is read after a second, when the content has
    // settled at -30 and the refresh label's 30 points stay in view.
    w.app.advance(1);
    if (c.inset > 0) {
        EXPECT_EQ(w.wall->contentOffset().y, -c.inset);
    }
    w.wall->endRefresh();
    EXPECT_FALSE(w.wall->activityView()->isAnimating());
    EXPECT_EQ(w.wall->contentInset().top, 0);
    EXPECT_EQ(w.wall->refreshLabel()->text(), "向下拉动刷新");
}

// The threshold is inclusive: 49 falls short and 50 counts. With a delegate that does not
// implement the refresh the label and spinner still change, but the inset stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallPull,
    ::testing::Values(
        PullCase{"FortyNineStartsNothing", true, 49, true, "向下拉动刷新", false, false, 0},
        PullCase{"FiftyStartsARefresh", true, 50, true, "正在加载", true, true, 30},
        PullCase{"DeepPullStartsARefresh", true, 80, true, "正在加载", true, true, 30},
        PullCase{"DelegateWithoutRefreshKeepsTheInset", true, 60, false, "正在加载", false, true,
                 0},
        PullCase{"OffPullsShowNoText", false, 80, true, "", false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Finger moves of 100, 98 and 160 points give depths of 50, 49 and 80: the text goes back and
// forth while the finger is down, before any release.
TEST(PhotoFlowView, PullTextFollowsTheDepth) {
    Wall w;
    w.wall->setShouldShowRefreshView(true);
    w.wall->setImages(pictures({100}));
    EXPECT_EQ(w.wall->refreshLabel()->frame(), Rect(10, -30, 310, 30));
    w.app.touchDown({160, 100});
    w.app.advance(0.1);
    w.app.touchMove({160, 200});  // -50
    EXPECT_EQ(w.wall->contentOffset().y, -50);
    EXPECT_EQ(w.wall->refreshLabel()->text(), "释放立即刷新");
    w.app.touchMove({160, 198});  // -49
    EXPECT_EQ(w.wall->refreshLabel()->text(), "向下拉动刷新");
    w.app.touchMove({160, 260});
    EXPECT_EQ(w.wall->refreshLabel()->text(), "释放立即刷新");
    w.app.touchCancel();
}

// Of two cells with one identifier the later, b, comes back first; an emptied queue gives null, as
// does an identifier never queued.
TEST(PhotoFlowView, ReuseQueueIsLastInFirstOut) {
    Wall w;
    auto a = std::make_shared<QKWaterFlowCell>("QKWaterFlowCell_Identifier");
    auto b = std::make_shared<QKWaterFlowCell>("QKWaterFlowCell_Identifier");
    auto other = std::make_shared<QKWaterFlowCell>("");
    w.wall->addCellToReuseQueue(a);
    w.wall->addCellToReuseQueue(b);
    w.wall->addCellToReuseQueue(other);
    EXPECT_EQ(w.wall->dequeueReusableCellWithIdentifier(""), nullptr);
    EXPECT_EQ(w.wall->dequeueReusableCellWithIdentifier("QKWaterFlowCell_Identifier"), b);
    EXPECT_EQ(w.wall->dequeueReusableCellWithIdentifier("QKWaterFlowCell_Identifier"), a);
    EXPECT_EQ(w.wall->dequeueReusableCellWithIdentifier("QKWaterFlowCell_Identifier"), nullptr);
    EXPECT_EQ(w.wall->dequeueReusableCellWithIdentifier("unknown"), nullptr);
    EXPECT_EQ(w.wall->dicReuseCells().size(), 1u);
}

TEST(PhotoFlowView, TapOnATileGoesToTheTargetWithItsEntry) {
    Wall w;
    w.wall->setImages(pictures({100, 50, 80}));
    // The second tile starts at (110, 4), and the point is 50 across and 40 down in it, the middle
    // of 100 by 80.
    w.app.tap({110 + 50, 4 + 40});
    EXPECT_EQ(w.tapped, (std::vector<int>{1}));
    // A target that is gone hears nothing.
    w.owner.reset();
    w.app.tap({5 + 50, 4 + 40});
    EXPECT_EQ(w.tapped, (std::vector<int>{1}));
}

TEST(PhotoFlowView, MadeWithItsLook) {
    Wall w;
    EXPECT_EQ(w.wall->backgroundColor(), gfx::Color::white(252 / 255.0));
    EXPECT_EQ(w.wall->backgroundImageView()->frame(), Rect(0, 0, 320, 460));
    EXPECT_EQ(w.wall->refreshLabel()->text(), "向下拉动刷新");
    EXPECT_EQ(w.wall->refreshLabel()->font(), gfx::Font::systemFont(12));
    // Like the label at y -30, it sits above the content, out of sight until a pull or an inset
    // brings it down.
    EXPECT_EQ(w.wall->activityView()->frame(), Rect(80, -20, 15, 15));
    EXPECT_EQ(w.wall->activityView()->style(), ui::ActivityIndicatorViewStyle::Gray);
    EXPECT_FALSE(w.wall->shouldShowRefreshView());
    UIWebImageView tile;
    EXPECT_EQ(tile.frame(), Rect(0, 0, 100, 100));
    EXPECT_EQ(tile.style(), 1);
    EXPECT_EQ(tile.imageView()->frame(), Rect(0, 0, 100, 90));
    EXPECT_EQ(tile.shadowOffset(), (ui::Size{-3, 3}));
    EXPECT_EQ(tile.shadowOpacity(), 0.5);
    EXPECT_TRUE(tile.imageView()->isUserInteractionEnabled());
    EXPECT_EQ(tile.subTitleLabe()->textColor(),
              gfx::Color::rgba(254 / 255.0, 145 / 255.0, 16 / 255.0));
}
