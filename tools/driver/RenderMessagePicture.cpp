/*
 * Lays chat rows out as rich-text labels in a headless window, writes the picture to a PNG and
 * then plays taps on it. Each row becomes a label inside its own view, stacked by the measured
 * height of the content, and gets a recorder as its delegate. The app has to settle before it is
 * drawn, and the taps run after the drawing. Results go to standard output as one line for the
 * picture, then one for each row and each tap.
 */
#include "tools/driver/RenderMessagePicture.h"

#include <cstdio>
#include <memory>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "platform/testkit/HeadlessApp.h"

namespace driver {
namespace {

// The public chat's look: the row's label at (5, 3), 715 wide, font 15,
// yellow text, white names, 20 x 20 faces; a row is the content + 16 high.
constexpr double kRowWidth = 730;
constexpr double kLabelX = 5, kLabelY = 3, kLabelWidth = 715;
constexpr double kRowExtra = 16;
constexpr double kFontSize = 15;
constexpr double kFaceSide = 20;
const gfx::Color kLineYellow = gfx::Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0);
const gfx::Color kRoomBackground = gfx::Color::rgba(38 / 255.0, 38 / 255.0, 46 / 255.0);

// Keeps what the label last reported, until writeMessageRows clears it before the next tap.
class TapRecorder : public TQTextStyleLabelDelegate {
  public:
    std::optional<int64_t> tag;
    std::optional<std::string> link;
    void styleSelected(int64_t t) override { tag = t; }
    void styleSelectedWithUrlString(const std::optional<std::string>& url) override { link = url; }
};

std::shared_ptr<TQTextStyleLabel> rowLabel(const MessageRow& row,
                                           const std::shared_ptr<TQTextStyleEnvironment>& env) {
    const gfx::Font font = gfx::Font::systemFont(kFontSize);
    auto label = TQTextStyleLabel::initWithText("");
    label->setEnvironment(env);
    // The height of 20 is only a start: the label adjusts its own height, and the row's view is
    // sized from contentHeight.
    label->setFrame({kLabelX, kLabelY, kLabelWidth, 20});
    label->isAutoAdjustHeight = true;
    label->imageSize = {kFaceSide, kFaceSide};
    label->font = font;
    // The runs, boxes and pictures below are added between this call and endAddAttribution.
    label->startAddAttribution();
    label->text = row.text;
    label->control = row.control.value_or("");
    label->textColor = kLineYellow;
    label->textParseType =
        row.control ? TQTextStyleLabel::kParseControl : TQTextStyleLabel::kParseDefault;
    // Runs and boxes in text order (the label keeps them in the order
    // added); pictures find their own place.
    for (size_t i = 0; i < row.parties.size(); ++i) {
        const MessageParty& p = row.parties[i];
        // The badges take the three positions before the name: with nameAt 10 they go to 7, 8 and
        // 9. Indexes are unsigned, so a name nearer the start than 3 gets no badges, as the
        // subtraction would wrap around.
        for (uint32_t slot = 0; slot < 3; ++slot)
            if (p.badges[slot] && p.nameAt >= 3)
                label->setAttributionImage(*p.badges[slot], "png", {}, {}, p.nameAt - 3 + slot,
                                           {kFaceSide, kFaceSide});
        label->setAttributionBoxText({p.nameAt, p.nameLength}, font, gfx::Color::whiteColor(),
                                     gfx::Color::clear(), gfx::Color::grayColor(), p.id);
        // Joint i belongs after party i. There may be fewer joints than parties, as when the last
        // name is followed directly by the content.
        if (i < row.joints.size())
            label->setAttributionText(font, gfx::Color::whiteColor(), {row.joints[i], 3});
    }
    for (const MessagePicture& p : row.pictures)
        label->setAttributionImage(p.file, {}, {}, {}, p.at, p.size);
    label->endAddAttribution();
    return label;
}

}  // namespace

// A peer level of 1 or more wins over any VIP level. Otherwise VIP 1 to 127 has its own icon and
// 128 to 136 become stars 1 to 9, so 130 gives "Purple_show_star3.png"; zero, negative and higher
// levels give none.
std::optional<std::string> levelBadge(int peerLevel, int vipLevel) {
    constexpr int kLastVip = 127, kLastStar = 136;
    if (peerLevel >= 1) return "Icon_peer" + std::to_string(peerLevel) + ".png";
    if (vipLevel >= 1 && vipLevel <= kLastVip)
        return "Icon_vip" + std::to_string(vipLevel) + ".png";
    if (vipLevel > kLastVip && vipLevel <= kLastStar)
        return "Purple_show_star" + std::to_string(vipLevel - kLastVip) + ".png";
    return std::nullopt;
}

int writeMessageRows(const std::vector<MessageRow>& rows, const std::string& path,
                     const std::vector<gfx::Point>& taps) {
    auto env = TQTextStyleEnvironment::shared();
    std::vector<std::shared_ptr<TQTextStyleLabel>> labels;
    std::vector<std::shared_ptr<TapRecorder>> recorders;
    std::vector<ui::ViewPtr> rowViews;
    double y = 0;
    for (const MessageRow& row : rows) {
        auto label = rowLabel(row, env);
        auto view = std::make_shared<ui::View>(
            ui::Rect{0, y, kRowWidth, label->contentHeight() + kRowExtra});
        view->addSubview(label);
        auto recorder = std::make_shared<TapRecorder>();
        label->delegate = recorder;
        // y is the top of the next row and, after the loop, the height of them all.
        y += view->frame().height();
        labels.push_back(label);
        recorders.push_back(recorder);
        rowViews.push_back(view);
    }
    // With no rows y is 0, and the maximum keeps the window at least 1 high.
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, kRowWidth, std::max(y, 1.0)});
    window->setBackgroundColor(kRoomBackground);
    for (auto& v : rowViews) window->addSubview(v);
    testkit::HeadlessApp app(window);
    app.runUntilIdle();
    // A failed write ends the call with 1 before anything is printed to standard output and before
    // any tap is played.
    if (!app.renderPng(path)) {
        std::fprintf(stderr, "driver util render-message: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("png %s %gx%g rows=%zu\n", path.c_str(), kRowWidth, y, rows.size());
    for (size_t i = 0; i < labels.size(); ++i)
        std::printf("row %zu y=%g height=%g content=%gx%g\n", i + 1, rowViews[i]->frame().y(),
                    rowViews[i]->frame().height(), labels[i]->contentWdith(),
                    labels[i]->contentHeight());
    for (const gfx::Point& p : taps) {
        // Cleared before each tap, so that a tap beside every name prints "no name" and not the
        // tag of the tap before.
        for (auto& r : recorders) r->tag.reset(), r->link.reset();
        app.tap(p);
        std::optional<int64_t> tag;
        // Taps are in window coordinates and any row may have answered, so all recorders are
        // asked; if several hold a tag, the last row's is printed.
        for (auto& r : recorders)
            if (r->tag) tag = r->tag;
        if (tag)
            std::printf("tap %g,%g name tag=%lld\n", p.x, p.y, static_cast<long long>(*tag));
        else
            std::printf("tap %g,%g no name\n", p.x, p.y);
    }
    return 0;
}

}  // namespace driver
