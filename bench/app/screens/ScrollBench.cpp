// Scrolling the app's long lists in the 1024x768 window, one wheel notch
// (40 points) a frame, each frame what the SDL host does for it: the
// window's dirty regions redrawn into the kept frame (Window::renderDirty)
// and those pixels copied to a window-sized SDL surface. Frame times are
// each frame's CPU time on this thread (less sensitive to the shared
// machine's load than wall time), with wall time beside them.
//
//   ChatPage        1,000 public chat lines (names with badges, joining
//                   words, contents with chat faces, one in five wrapping)
//                   in a table of the room's chat page (745x200 at its place
//                   in the room), rows made by the room's public message
//                   cell as the room screen makes them; swept top to bottom
//   RoomList        10,000 rooms in the hall's search popover as the window
//                   shows it: the hall's search list screen itself
//                   (LRRoomListViewController, its background picture and
//                   rows made by the room-list cell, each with the default
//                   room picture, as the local service sends no room
//                   pictures) in the popover (290x344 of rows), over the
//                   hall's layers where the window has them (its two
//                   full-screen pictures, the live preview: a rounded video
//                   surface, a new 320x240 frame every fourth frame, as 15
//                   pictures a second under 60 frames; the preview's arrows
//                   and the column of actions on the right; the search's
//                   half-black cover over them); 1,500 frames from the
//                   top, the middle and near the end
//   PangoChatText   the reference: Pango laying out and drawing the plain
//                   text of the same rows at the same width for every frame,
//                   into the same frame over a fill of the table's rectangle,
//                   copied the same way (the least a frame of text can cost)
//   PangoRoomText   the same for the room list's rows (name, id, count)
//   BareFill        a full 1024x768 fill and copy: what a frame of nothing
//                   costs the window's path
//
// Counters: p50/p99/max frame ms (CPU), p99 wall ms, frames. Five runs in
// random order; the lines at the end give medians and the ratios to the
// references.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/hall/rooms/LRRoomListCell.h"
#include "app/hall/rooms/LRRoomListViewController.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/room/messages/LRPublicMessageCell.h"
#include "app/room/messages/LRShowPublicMessageView.h"
#include "app/room/richtext/TQTextStyleEnvironment.h"
#include "app/widgets/LRImageCategory.h"
#include "bench/support/RateReporter.h"
#include "model/items/ItemEnvironment.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRUserItem.h"
#include "model/messages/LRMessageItem.h"
#include "platform/gfx/CairoContext.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/VideoSurfaceView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kChatLines = 1000;
constexpr int kRooms = 10000;
constexpr double kNotch = 40;  // the host's wheel step
constexpr int kRoomFramesPerStart = 500;
const ui::Rect kChatTableFrame{165 + 15, 470 + 51, 745, 200};
const ui::Rect kRoomTableFrame{367, 197, 290, 374};
// The hall's pages sit below the window's 20-point status strip.
constexpr double kStatusStrip = 20;
constexpr double kChatTextWidth = 715;
constexpr double kChatFontSize = 15;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size())));
    return v[i];
}

// ---- the room's users and lines ----

constexpr int64_t kMe = 99;
const char* const kNames[] = {"Alice", "小明",   "快乐的小鸟", "Bob_2013",
                              "星星",  "夜猫子", "DJ阿杰"};
constexpr int kNameCount = 7;

class BenchRoom : public model::LRItemEnvironment {
  public:
    BenchRoom() {
        add(kMe, "我的昵称", 0, 0);
        for (int i = 0; i < kNameCount; ++i) add(1000 + i, kNames[i], i % 4, i * 20);
        users_[1]->setSeller(true);
        users_[2]->setPeerLevel(2);
    }
    std::optional<int64_t> currentUserID() override { return kMe; }
    std::shared_ptr<LRUserItem> currentUserItem() override { return userItemWithId(kMe); }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        for (auto& u : users_)
            if (u->ID.get() == id) return u;
        return nullptr;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto u = userItemWithId(id);
        return u ? u->name() : std::nullopt;
    }

  private:
    void add(int64_t id, const char* name, int power, int vip) {
        auto u = std::make_shared<LRUserItem>();
        u->setUserID(id, std::string(name), 1, power, 0, vip, 0);
        users_.push_back(u);
    }
    std::vector<std::shared_ptr<LRUserItem>> users_;
};

struct Line {
    std::shared_ptr<LRMessageItem> item;
    std::string plain;  // what Pango lays out for it
};

// The same lines on every run.
std::vector<Line> chatLines() {
    const std::vector<std::string> words = {
        "大家好",     "欢迎",     "今天",   "聊点什么", "哈哈",   "这首歌真好听",
        "主播加油",   "来了",     "晚上好", "hello",    "nice",   "666",
        "送你一朵花", "谢谢",     "在吗",   "我觉得",   "还不错", "明天见",
        "good night", "再来一首", "有人吗", "路过",     "/:)",    "/:D"};
    std::mt19937 random(54);
    std::vector<Line> out;
    for (int i = 0; i < kChatLines; ++i) {
        const int64_t from = 1000 + int64_t(random() % kNameCount);
        const bool toSomeone = random() % 3 == 0;
        const int64_t to = toSomeone ? 1000 + int64_t(random() % kNameCount) : 0;
        const int count = i % 5 == 0 ? 30 + int(random() % 20) : 2 + int(random() % 8);
        std::string content;
        for (int w = 0; w < count; ++w) content += words[random() % words.size()] + " ";
        auto m = std::make_shared<LRMessageItem>();
        m->isPublic.set(true);
        m->setMessageWithChatType(0, from, to, std::nullopt, std::nullopt, content);
        std::string plain = kNames[from - 1000];
        if (toSomeone) plain += std::string(" 对 ") + kNames[to - 1000];
        plain += " 说：" + content;
        out.push_back({m, plain});
    }
    return out;
}

// As the local service's long search answer has them: names of differing
// lengths, differing counts, one in seven locked.
std::vector<std::shared_ptr<LRRoomItem>> rooms() {
    std::vector<std::shared_ptr<LRRoomItem>> out;
    for (int i = 0; i < kRooms; ++i) {
        auto r = std::make_shared<LRRoomItem>();
        r->initWithRoomID(20000 + i,
                          std::string("房间 ") + kNames[i % kNameCount] + " " + std::to_string(i));
        r->curUser.set(i % 50);
        r->maxUser.set(100 + 100 * (i % 5));
        r->isLock.set(i % 7 == 0);
        out.push_back(r);
    }
    return out;
}

// ---- the tables' sources, as the screens' own ----

class ChatSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    explicit ChatSource(const std::vector<Line>& lines) : lines_(lines) {}
    int numberOfRowsInSection(ui::TableView&, int) override { return int(lines_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<LRPublicMessageCell>(
            table.dequeueReusableCellWithIdentifier(LRPublicMessageCell::kReuseIdentifier));
        if (!cell)
            cell = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                      LRPublicMessageCell::kReuseIdentifier);
        const auto& item = lines_[size_t(path.row)].item;
        const double height = item->contentHeight.get();
        cell->publicMessageView()->updateWithMessageItem(item);
        cell->publicMessageView()->setFrame({0, 0, kChatTableFrame.width(), height});
        cell->setFrame({0, 0, kChatTableFrame.width(), height});
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
        if (!measurer_)
            measurer_ = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                           LRPublicMessageCell::kReuseIdentifier);
        return measurer_->rowHeightForMessageItem(lines_[size_t(path.row)].item);
    }

  private:
    const std::vector<Line>& lines_;
    std::shared_ptr<LRPublicMessageCell> measurer_;
};

// ---- one frame's copy, as the host's present ----

class Copier {
  public:
    Copier() {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    ~Copier() { SDL_FreeSurface(target_); }
    void copy(const gfx::Image& frame, const std::vector<ui::Rect>& rects) {
        cairo_surface_t* s = frame.surface();
        cairo_surface_flush(s);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(s), 1024, 768, 32, cairo_image_surface_get_stride(s),
            SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        for (const ui::Rect& r : rects) {
            SDL_Rect box{int(r.x()), int(r.y()), int(r.width()), int(r.height())};
            SDL_Rect to = box;
            SDL_BlitSurface(source, &box, target_, &to);
        }
        SDL_FreeSurface(source);
    }

  private:
    SDL_Surface* target_ = nullptr;
};

struct Frames {
    std::vector<double> cpu, wall;
    void report(benchmark::State& state) const {
        state.counters["p50_ms"] = percentile(cpu, 0.5);
        state.counters["p99_ms"] = percentile(cpu, 0.99);
        state.counters["max_ms"] = percentile(cpu, 1.0);
        state.counters["p99_wall_ms"] = percentile(wall, 0.99);
        state.counters["frames"] = double(cpu.size());
    }
};

template <class Frame>
void timeFrame(Frames& f, Frame&& frame) {
    const double c0 = threadCpuMs();
    const auto w0 = std::chrono::steady_clock::now();
    frame();
    f.wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    f.cpu.push_back(threadCpuMs() - c0);
}

// The offsets a sweep shows: every notch from each start, for count frames.
std::vector<double> sweep(double contentHeight, double viewHeight,
                          const std::vector<double>& starts, int count) {
    std::vector<double> out;
    const double last = std::max(0.0, contentHeight - viewHeight);
    for (double s : starts)
        for (int i = 0; i < count; ++i) out.push_back(std::min(last, s + kNotch * i));
    return out;
}

struct Scoped {
    Scoped() {
        model::setItemEnvironment(std::make_shared<BenchRoom>());
        TQTextStyleEnvironment::setShared(std::make_shared<TQTextStyleEnvironment>());
    }
    ~Scoped() {
        TQTextStyleEnvironment::setShared(nullptr);
        model::setItemEnvironment(nullptr);
    }
};

// A table in a window, scrolled over the offsets, each frame rendered and
// copied.
void scrollTable(benchmark::State& state, const ui::Rect& tableFrame,
                 const std::shared_ptr<ui::TableViewDataSource>& source,
                 const std::shared_ptr<ui::TableViewDelegate>& delegate,
                 const std::function<std::vector<double>(double, double)>& offsets) {
    auto window = std::make_shared<ui::Window>();
    testkit::HeadlessApp app(window);
    auto root = std::make_shared<ui::View>(window->bounds());
    root->setBackgroundColor(gfx::Color::rgba(38 / 255.0, 38 / 255.0, 46 / 255.0));
    auto table = std::make_shared<ui::TableView>(tableFrame, ui::TableViewStyle::Plain);
    table->setClipsToBounds(true);
    table->setDataSource(source);
    table->setDelegate(delegate);
    root->addSubview(table);
    app.show(root);
    table->reloadData();
    auto frame = gfx::Image::create(1024, 768);
    Copier copier;
    window->renderDirty(frame);
    const std::vector<double> ys = offsets(table->contentSize().height, tableFrame.height());
    Frames f;
    for (auto _ : state) {
        table->setContentOffset({0, 0});
        window->renderDirty(frame);
        for (double y : ys)
            timeFrame(f, [&] {
                table->setContentOffset({0, y});
                copier.copy(*frame, window->renderDirty(frame));
            });
    }
    f.report(state);
}

void BM_ChatPage(benchmark::State& state) {
    Scoped scoped;
    const auto lines = chatLines();
    auto source = std::make_shared<ChatSource>(lines);
    scrollTable(state, kChatTableFrame, source, source,
                [](double h, double v) { return sweep(h, v, {0}, int(h / kNotch) + 1); });
}

// Two frames of the preview's stream, shown in turn.
std::vector<std::vector<uint8_t>> previewFrames() {
    std::vector<std::vector<uint8_t>> out(2, std::vector<uint8_t>(size_t(320) * 240 * 3));
    for (size_t f = 0; f < out.size(); ++f)
        for (size_t i = 0; i < out[f].size(); ++i) out[f][i] = uint8_t((i * (f + 3)) / 7);
    return out;
}

// What the popover half covers on the hall's right: the preview's arrows
// and the column of actions (buttons, their names, the cover at its foot),
// at the hall's places below the status strip.
void addHallSides(ui::View& root) {
    namespace L = hall::layout;
    for (const auto& [frame, name] :
         {std::pair{L::kPreviousButton, "Btn_left1"}, std::pair{L::kNextButton, "Btn_right1"}}) {
        auto arrow = std::make_shared<ui::Button>(frame.offset(0, kStatusStrip));
        arrow->setBackgroundImage(LRImageCategory::imageWithName(name), ui::ControlStateNormal);
        root.addSubview(arrow);
    }
    auto column = std::make_shared<ui::ScrollView>(L::kActionColumn.offset(0, kStatusStrip));
    column->setContentSize(L::kActionColumnContent);
    column->setBackgroundColor(gfx::Color::clear());
    const char* const names[] = {"我的房间", "活动", "充值", "应用推荐"};
    for (int i = 0; i < L::kActionButtons; ++i) {
        const double top = L::kActionRowHeight * i;
        auto action = std::make_shared<ui::Button>(
            ui::Rect{L::kActionButtonX, top, L::kActionButtonSide, L::kActionButtonSide});
        action->setBackgroundImage(
            LRImageCategory::imageWithName("IM_hall_action" + std::to_string(i)),
            ui::ControlStateNormal);
        action->setBackgroundColor(gfx::Color::clear());
        column->addSubview(action);
        auto name = std::make_shared<ui::Label>(ui::Rect{
            0, top + L::kActionLabelDrop, L::kActionColumn.width(), L::kActionLabelHeight});
        name->setBackgroundColor(gfx::Color::clear());
        name->setTextAlignment(gfx::TextAlignment::Center);
        name->setTextColor(gfx::Color::whiteColor());
        name->setFont(gfx::Font::boldSystemFont(L::kActionLabelSize));
        name->setText(names[i]);
        column->addSubview(name);
    }
    root.addSubview(column);
    auto cover =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_hall_action_cover"));
    cover->setFrame(L::kActionCover.offset(0, kStatusStrip));
    root.addSubview(cover);
}

void BM_RoomList(benchmark::State& state) {
    namespace L = hall::layout;
    Scoped scoped;
    auto all = std::make_shared<services::web::RoomItemList>(rooms());
    auto window = std::make_shared<ui::Window>();
    testkit::HeadlessApp app(window);
    auto root = std::make_shared<ui::View>(window->bounds());
    root->setBackgroundColor(gfx::Color::rgba(38 / 255.0, 38 / 255.0, 46 / 255.0));
    // The hall's two full-screen pictures.
    for (const char* name : {"BG_base_view", "BG_hall"}) {
        auto picture = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(name));
        picture->setFrame(window->bounds());
        root->addSubview(picture);
    }
    // The hall's preview tile at its place, rounded as the hall rounds it.
    auto preview = std::make_shared<ui::VideoSurfaceView>(L::kPreviewGrid.offset(0, kStatusStrip));
    preview->setCornerRadius(L::kPreviewCornerRadius);
    preview->setClipsToBounds(true);
    root->addSubview(preview);
    const auto frames = previewFrames();
    preview->showFrame(frames[0].data(), frames[0].size(), 320, 240);
    addHallSides(*root);
    auto field = std::make_shared<ui::View>(L::kSearchField.offset(0, kStatusStrip));
    root->addSubview(field);
    // The search's cover over the hall while the field is edited.
    const ui::Rect b = window->bounds();
    auto cover = std::make_shared<ui::View>(ui::Rect{0, L::kSearchCoverY, b.width(), b.height()});
    cover->setBackgroundColor(gfx::Color::blackColor());
    cover->setAlpha(L::kSearchCoverAlpha);
    root->addSubview(cover);
    app.show(root);
    // The search list in its popover, placed as the hall places it.
    auto list = LRRoomListViewController::initWithSearchString("room");
    list->view()->setFrame(L::kSearchListFrame);
    ui::ViewPtr table = list->tableView();
    ui::Rect f = table->frame();
    f.size.height = L::kSearchTableHeight;
    table->setFrame(f);
    auto popover = std::make_shared<ui::PopoverController>(list);
    popover->setPopoverContentSize(L::kSearchPopoverSize);
    popover->presentPopoverFromRect(field->bounds(), *field, ui::PopoverArrowDirectionUp, false);
    app.runUntilIdle();
    // The search's answer, as the room manager hands it over.
    list->OnSearchNameResult(all);
    app.runUntilIdle();
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(table);
    auto frame = gfx::Image::create(1024, 768);
    Copier copier;
    window->renderDirty(frame);
    const double h = scroll->contentSize().height, v = scroll->bounds().height();
    const std::vector<double> ys =
        sweep(h, v, {0, h / 2, h - v - kNotch * kRoomFramesPerStart}, kRoomFramesPerStart);
    Frames fr;
    for (auto _ : state) {
        scroll->setContentOffset({0, 0});
        window->renderDirty(frame);
        size_t n = 0;
        for (double y : ys)
            timeFrame(fr, [&] {
                if (n++ % 4 == 0) {
                    const auto& next = frames[(n / 4) % frames.size()];
                    preview->showFrame(next.data(), next.size(), 320, 240);
                }
                scroll->setContentOffset({0, y});
                copier.copy(*frame, window->renderDirty(frame));
            });
    }
    fr.report(state);
    popover->dismissPopoverAnimated(false);
}

// ---- the references ----

// Pango lays out and draws the rows that meet the rectangle at each offset.
void pangoRows(benchmark::State& state, const ui::Rect& rect, const std::vector<std::string>& texts,
               const std::vector<double>& heights, double width, const std::vector<double>& ys) {
    auto frame = gfx::Image::create(1024, 768);
    Copier copier;
    std::vector<double> tops(heights.size() + 1, 0);
    for (size_t i = 0; i < heights.size(); ++i) tops[i + 1] = tops[i] + heights[i];
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, kChatFontSize * PANGO_SCALE);
    Frames f;
    for (auto _ : state) {
        for (double y : ys)
            timeFrame(f, [&] {
                cairo_t* cr = cairo_create(frame->surface());
                cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 38 / 255.0, 38 / 255.0, 46 / 255.0);
                cairo_paint(cr);
                cairo_set_source_rgb(cr, 1, 1, 0);
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(layout, font);
                pango_layout_set_width(layout, int(width * PANGO_SCALE));
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                auto row = size_t(std::upper_bound(tops.begin(), tops.end(), y) - tops.begin());
                row = row > 0 ? row - 1 : 0;
                for (; row < texts.size() && tops[row] < y + rect.height(); ++row) {
                    pango_layout_set_text(layout, texts[row].c_str(), -1);
                    cairo_move_to(cr, rect.x() + 5, rect.y() + tops[row] - y + 3);
                    pango_cairo_show_layout(cr, layout);
                }
                g_object_unref(layout);
                cairo_destroy(cr);
                copier.copy(*frame, {rect});
            });
    }
    pango_font_description_free(font);
    f.report(state);
}

void BM_PangoChatText(benchmark::State& state) {
    Scoped scoped;
    const auto lines = chatLines();
    std::vector<std::string> texts;
    std::vector<double> heights;
    auto measurer = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                       LRPublicMessageCell::kReuseIdentifier);
    for (const auto& l : lines) {
        texts.push_back(l.plain);
        heights.push_back(measurer->rowHeightForMessageItem(l.item));
    }
    double total = 0;
    for (double h : heights) total += h;
    pangoRows(state, kChatTableFrame, texts, heights, kChatTextWidth,
              sweep(total, kChatTableFrame.height(), {0}, int(total / kNotch) + 1));
}

void BM_PangoRoomText(benchmark::State& state) {
    std::vector<std::string> texts;
    std::vector<double> heights(size_t(kRooms), LRRoomListCell::kRowHeight);
    for (int i = 0; i < kRooms; ++i)
        texts.push_back(std::string("房间 ") + kNames[i % kNameCount] + " " + std::to_string(i) +
                        "\n" + std::to_string(20000 + i) + "   0/0");
    const double total = LRRoomListCell::kRowHeight * kRooms;
    const double v = kRoomTableFrame.height();
    pangoRows(state, kRoomTableFrame, texts, heights, kRoomTableFrame.width() - 60,
              sweep(total, v, {0, total / 2, total - v - kNotch * kRoomFramesPerStart},
                    kRoomFramesPerStart));
}

void BM_BareFill(benchmark::State& state) {
    auto frame = gfx::Image::create(1024, 768);
    Copier copier;
    Frames f;
    const ui::Rect all{0, 0, 1024, 768};
    for (auto _ : state)
        for (int i = 0; i < 500; ++i)
            timeFrame(f, [&] {
                cairo_t* cr = cairo_create(frame->surface());
                cairo_set_source_rgb(cr, (i % 255) / 255.0, 0.2, 0.3);
                cairo_paint(cr);
                cairo_destroy(cr);
                copier.copy(*frame, {all});
            });
    f.report(state);
}

#define RC_SCROLL_CASE(fn) \
    BENCHMARK(fn)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)
RC_SCROLL_CASE(BM_ChatPage);
RC_SCROLL_CASE(BM_RoomList);
RC_SCROLL_CASE(BM_PangoChatText);
RC_SCROLL_CASE(BM_PangoRoomText);
RC_SCROLL_CASE(BM_BareFill);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::WithRatioDefaults args(argc, argv);
    if (!args.initialize()) return 2;
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto med = [&](const char* b, const char* c) { return reporter.value(b, c); };
    std::printf("\nmedians of %d runs (frame CPU ms; goal p99 <= 8 ms):\n",
                benchsupport::kRepetitions);
    const struct {
        const char* what;
        const char* bench;
        const char* reference;
    } rows[] = {{"chat page, 1,000 lines", "BM_ChatPage/iterations:1/real_time",
                 "BM_PangoChatText/iterations:1/real_time"},
                {"room list, 10,000 rows", "BM_RoomList/iterations:1/real_time",
                 "BM_PangoRoomText/iterations:1/real_time"}};
    const std::string fill = "BM_BareFill/iterations:1/real_time";
    for (const auto& r : rows) {
        const double p99 = med(r.bench, "p99_ms"), ref = med(r.reference, "p99_ms");
        std::printf(
            "%-24s p50 %.2f  p99 %.2f  max %.2f  p99 wall %.2f | Pango same text p99 %.2f "
            "(x%.2f) | bare fill+copy p99 %.2f (x%.2f) | %s\n",
            r.what, med(r.bench, "p50_ms"), p99, med(r.bench, "max_ms"),
            med(r.bench, "p99_wall_ms"), ref, ref > 0 ? p99 / ref : 0, med(fill.c_str(), "p99_ms"),
            p99 / std::max(1e-9, med(fill.c_str(), "p99_ms")), p99 <= 8 ? "met" : "not met");
    }
    benchmark::Shutdown();
    return 0;
}
