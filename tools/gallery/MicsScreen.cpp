/*
 * Builds a window with three mic tiles in a circular carousel and a status line below it. Ring
 * supplies the carousel with its cells and rewrites the status line when a cell is touched. Frames
 * take a separate path: playMicVideo hands them to the feed, which was given the tiles when the
 * screen was made.
 */
#include "tools/gallery/MicsScreen.h"

#include <string>

#include "app/widgets/DRNCircleView.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRMicVideoFeed.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/items/LRMicInfoItem.h"
#include "platform/ui/Label.h"

namespace gallery {

using gfx::Color;
using ui::Rect;

namespace {

class Ring : public DRNCircleViewDataSource, public DRNCircleViewDelegate {
  public:
    std::vector<std::shared_ptr<DRNCircleViewCell>> cells;
    // Weak, so the ring does not keep the label alive; a touch with no label left changes nothing.
    std::weak_ptr<ui::Label> status;

    std::optional<int> numberOfCellInCircleView(DRNCircleView&) override {
        return int(cells.size());
    }
    std::optional<ui::Point> centerOfCircleView(DRNCircleView&) override {
        return ui::Point{MicsScreen::kRingCentreX, MicsScreen::kRingCentreY};
    }
    std::optional<std::shared_ptr<DRNCircleViewCell>> circleView(DRNCircleView&,
                                                                 int index) override {
        // An index out of range gives an optional that holds a null cell, not an empty optional.
        if (index < 0 || size_t(index) >= cells.size()) return std::shared_ptr<DRNCircleViewCell>();
        return cells[size_t(index)];
    }
    void touchEndCircleViewCell(DRNCircleViewCell&, int index) override {
        if (auto s = status.lock()) s->setText("当前麦 Current mic: " + std::to_string(index + 1));
    }
};

}  // namespace

void MicsScreen::playMicVideo(const uint8_t* rgb, size_t length, int width, int height,
                              int index) const {
    feed->playMicVideo(rgb, length, width, height, index);
}

ui::Point MicsScreen::tileCentre(int mic) const {
    // Mics count from 1 and tiles from 0; the number is not checked, so callers must pass 1 to 3.
    const auto& tile = tiles[size_t(mic - 1)];
    // The middle of the tile's own bounds, (250, 205) at full size, is converted on each call, so
    // the answer follows a tile that has moved.
    return tile->convertPointToView({tile->bounds().width() / 2, tile->bounds().height() / 2},
                                    nullptr);
}

MicsScreen makeMicsScreen() {
    MicsScreen s;
    s.window = std::make_shared<ui::Window>();
    s.window->setBackgroundColor(Color::rgba(0.11, 0.12, 0.14));
    auto ring = std::make_shared<Ring>();
    for (int mic = 1; mic <= MicsScreen::kMics; ++mic) {
        auto item = std::make_shared<LRMicInfoItem>();
        item->initWithMicIndex(mic, true, LRMicInfoItem::kAudioOpen | LRMicInfoItem::kVideoOpen, 0,
                               0, 0);
        const Rect frame{0, 0, MicsScreen::kTileWidth, MicsScreen::kTileHeight};
        auto cell = std::make_shared<DRNCircleViewCell>(frame);
        auto tile = LRShowVideoView::initWithFrame(frame, item);
        cell->addSubview(tile);
        ring->cells.push_back(cell);
        s.tiles.push_back(tile);
    }
    s.feed = std::make_shared<LRMicVideoFeed>();
    s.feed->setTiles(s.tiles);
    s.ring = std::make_shared<DRNCircleView>(Rect{0, 0, 1024, 470});
    s.ring->setCircle_view_data_source(ring);
    s.ring->setCircle_view_delegate(ring);
    s.window->addSubview(s.ring);
    // Comes after the cells are filled and the data source is set, since the reload takes the
    // number of cells and the cells themselves from there.
    s.ring->reloadData();
    // As the room does after a reload: the current mic (2) in the middle.
    s.ring->setSelectedIndex(1);
    s.ring->updateCellPointWithSelectedIndex();

    s.status = std::make_shared<ui::Label>(Rect{0, 500, 1024, 30});
    s.status->setFont(LRFontCategory::maxBoldFont());
    s.status->setTextColor(Color::white(0.9));
    s.status->setTextAlignment(gfx::TextAlignment::Center);
    // Written by hand to match selected index 1, because the text otherwise changes only on a
    // touch.
    s.status->setText("当前麦 Current mic: 2");
    s.window->addSubview(s.status);
    auto hint = std::make_shared<ui::Label>(Rect{0, 540, 1024, 24});
    hint->setFont(LRFontCategory::middleFont());
    hint->setTextColor(Color::white(0.6));
    hint->setTextAlignment(gfx::TextAlignment::Center);
    hint->setText(
        "三个麦的视频，每秒 15 帧 · 点两侧的麦切换 · Tap a side tile to bring it to the middle");
    s.window->addSubview(hint);
    ring->status = s.status;
    // The screen owns the ring's data source and delegate through this pointer, so they last as
    // long as a copy of the screen does.
    s.keep = ring;
    return s;
}

}  // namespace gallery
