// The message rows page: the room's public chat rows, one per kind of line
// (chat to everybody and to one user, the user's own line with typed faces,
// a wrapped line, gifts, a noble's arrival, a flower, broadcasts, fireworks,
// notices and a kind the public chat does not draw), and the private chat
// rows (a public and a whispered line, the user's own, gifts, fireworks, a
// prize award and a row with its time badge). Every item is made by the
// model's own initialisers from what the room server sends, in a room of
// users with and without badges.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/room/messages/LRPrivateChatCell.h"
#include "app/room/messages/LRPublicMessageCell.h"
#include "app/widgets/LRImageCategory.h"
#include "model/items/ItemEnvironment.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRUserItem.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tools/gallery/PageRegistry.h"

namespace {

using gfx::Color;
using gfx::Font;
using ui::Rect;

constexpr double kPageWidth = 1024, kPageHeight = 1250, kMargin = 12;
constexpr double kCaptionX = 12, kRowCaptionWidth = 250;
// The captions span x 12 to 262 and the table 268 to 1013, so 6 are left between the columns and
// 11 at the right edge of the 1024 page.
constexpr double kTableX = 268, kTableWidth = 745;
// Each of these users must be added in GalleryRoom's constructor, or looking it up gives null. Id
// 0 belongs to no user; lines pass it where they name nobody in particular.
constexpr int64_t kMe = 99, kAlice = 10001, kMing = 10002, kAnchor = 10003, kBob = 10004;
constexpr int64_t kRose = 7001;
// The divisor must stay a floating-point number: 38 / 255.0 is about 0.149, while the integer
// division 38 / 255 would give 0 and turn the background black.
const Color kRoomBackground = Color::rgba(38 / 255.0, 38 / 255.0, 46 / 255.0);

// The room the lines come from: its users as the room server lists them.
class GalleryRoom : public model::LRItemEnvironment {
  public:
    GalleryRoom() {
        add(kMe, "我的昵称", 0, 0)->setPeerLevel(1);
        auto alice = add(kAlice, "Alice", 1, 0);
        alice->setPeerLevel(2);
        alice->setSeller(true);
        add(kMing, "小明", 0, 5);
        add(kAnchor, "主播小美", 3, 130);
        add(kBob, "Bob", 0, 0);
    }
    std::optional<int64_t> currentUserID() override { return kMe; }
    std::shared_ptr<LRUserItem> currentUserItem() override { return userItemWithId(kMe); }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        // Searches the list in order and gives null for an unknown id, which nameWithID turns into
        // an empty optional.
        for (auto& u : users_)
            if (u->ID.get() == id) return u;
        return nullptr;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto u = userItemWithId(id);
        return u ? u->name() : std::nullopt;
    }

  private:
    std::shared_ptr<LRUserItem> add(int64_t id, const char* name, int power, int vip) {
        auto u = std::make_shared<LRUserItem>();
        u->setUserID(id, std::string(name), 1, power, 0, vip, 0);
        users_.push_back(u);
        return u;
    }
    std::vector<std::shared_ptr<LRUserItem>> users_;
};

// Gift pictures are downloaded into Documents; here the artwork's gift
// picture stands in for every downloaded one.
class GalleryPictures : public TQTextStyleEnvironment {
  public:
    std::optional<std::string> pathAtDocument(const std::string& name) override {
        // The suffix is itself 8 characters long, so the size test asks for at least one character
        // before it: "x_a_t.png" gets the bundled picture, while a bare "_a_t.png" goes on to the
        // base class like any other name.
        if (name.size() > 8 && name.ends_with("_a_t.png"))
            return LRImageCategory::bundlePath() + "/Default_gift.png";
        return TQTextStyleEnvironment::pathAtDocument(name);
    }
};

// Installs the room and the pictures as process-wide environments for as long as it lives. The
// destructor sets both to null instead of putting earlier values back, so two of these must not
// overlap.
struct ScopedRoom {
    ScopedRoom() {
        model::setItemEnvironment(std::make_shared<GalleryRoom>());
        TQTextStyleEnvironment::setShared(std::make_shared<GalleryPictures>());
    }
    ~ScopedRoom() {
        TQTextStyleEnvironment::setShared(nullptr);
        model::setItemEnvironment(nullptr);
    }
};

// ---- Lines, as the room manager makes them from the server's notices

std::shared_ptr<LRMessageItem> received(int kind, int64_t from, int64_t to,
                                        const std::string& content,
                                        model::OptionalText control = std::nullopt,
                                        bool isPublic = true) {
    auto m = std::make_shared<LRMessageItem>();
    // Kind 2 alone does not tell a whisper from an open line: privateLines makes both with that
    // kind, and only this flag differs.
    m->isPublic.set(isPublic);
    m->setMessageWithChatType(kind, from, to, std::nullopt, control, content);
    return m;
}

std::shared_ptr<LRMessageItem> typed(const std::string& content, int64_t to, int kind) {
    auto m = std::make_shared<LRMessageItem>();
    // Unlike received(), this passes neither a sender nor a control string. Faces stay in the
    // content as typed codes such as /wx.
    m->initWithContent(content, to, kind);
    m->controlString();
    return m;
}

std::shared_ptr<LRGiftMessagetItem> gift(int kind, int64_t from, int64_t to, int use, int recv,
                                         bool mine) {
    auto g = std::make_shared<LRGiftItem>();
    g->initWithDic(nlohmann::json{{"gift_id", kRose},
                                  {"gift_name", "玫瑰"},
                                  {"gift_unit", "朵"},
                                  {"gift_price", 10},
                                  {"div", 0.5},
                                  {"gift_image", "http://gift.invalid/"}});
    auto line = std::make_shared<LRGiftMessagetItem>();
    // setFromId is given neither the kind nor whose line it is, so both are set on the item here.
    line->chatType.set(kind);
    line->isMine.set(mine);
    line->setFromId(from, std::nullopt, to, std::nullopt, g, use, recv);
    return line;
}

std::shared_ptr<LRBaseMessageItem> flower(int64_t from, int64_t to, int index) {
    auto f = std::make_shared<LRFlowerMessageItem>();
    f->initWithFromID(from, to, index);
    return f;
}

std::shared_ptr<LRBaseMessageItem> fireworks(int64_t from, int count, int64_t gain) {
    auto f = std::make_shared<LRFireWorksMessageItem>();
    f->initWithUserID(from, std::nullopt, LRFireWorksMessageItem::kBigFireworks, count, gain);
    return f;
}

std::shared_ptr<LRBaseMessageItem> notice(int64_t manager, int64_t user, int type,
                                          model::OptionalText reason) {
    auto n = std::make_shared<LRPublicNoticeMessageItem>();
    n->initWithManagerID(manager, user, type, std::move(reason));
    return n;
}

struct Line {
    std::string caption;
    std::shared_ptr<LRBaseMessageItem> item;
    // Only PrivateRows reads this; the last private line turns it on to show the time badge.
    bool showTime = false;
};

std::vector<Line> publicLines() {
    // This one character marks where a face goes, and the control string names the picture with
    // its position counted in characters from 0. In the first line the three characters before the
    // face take positions 0 to 2, so the entry reads 3:face_smile.gif. Changing the text before a
    // face means changing that number too.
    const std::string face = "\x02";
    return {
        {"0 公聊 · 对所有人", received(0, kMing, 0, "大家好" + face, "ff:,B,0,0|3:face_smile.gif")},
        {"0 公聊 · 对某人 (徽章)", received(0, kAlice, kAnchor, "欢迎" + face + "今天唱得真好听👍🎉",
                                            "ff:,B,0,0|2:face_laugh.gif")},
        {"0 自己的话 (输入的表情)", typed("主播好/wx/cool 𠮷", kAlice, 0)},
        {"0 长句换行", received(0, kBob, kMing,
                                "这是一句很长很长的聊天内容，用来看看一行放不下的时候会怎样换行，"
                                "名字和徽章都还在原来的位置，后面的文字接着排到第二行。")},
        {"8 礼物 (居中)", gift(8, kBob, kAnchor, 9, 9, false)},
        {"1 礼物 (自己)", gift(1, kAlice, kMe, 3, 3, false)},
        {"5 贵族到来", received(5, kAlice, 0, "")},
        {"6 送花", flower(kBob, kAlice, 2)},
        {"7 系统广播", received(7, 0, 0, "今晚八点有活动，欢迎参加")},
        {"7 用户广播", received(7, kAnchor, 0, "我开播啦")},
        {"9 烟花", fireworks(kAlice, 2, 0)},
        {"10 公告 · 任命", notice(kAlice, kMing, 10, std::nullopt)},
        {"10 公告 · 踢出", notice(kAlice, kBob, 14, std::string("刷屏"))},
        {"10 公告 1004 (红)", notice(0, 0, 1004, std::string("您的发言含有不允许的词语"))},
        {"2 私聊 (公聊不画)", received(2, kAlice, kMe, "只在私聊里", std::nullopt, false)},
    };
}

std::vector<Line> privateLines() {
    const std::string face = "\x02";
    auto award = std::make_shared<LRMessageItem>();
    award->initWithContent(std::string("恭喜您在砸蛋中获得 100 J点"), 0, model::kChatPrizeAward);
    return {
        {"2 公开的一句", received(2, kAlice, kMe, face + "晚上好", "ff:,B,0,0|0:face_wink.gif")},
        {"2 悄悄话 (前缀的真实长度)",
         received(2, kMing, kMe, "你好" + face + "呀", "ff:,B,0,0|2:face_love.gif", false)},
        {"2 自己的悄悄话", typed("收到/ok 谢谢", kMing, 2)},
        {"1 收到礼物", gift(1, kAlice, kMe, 3, 3, false)},
        {"1 送出礼物", gift(1, kMe, kAlice, 1, 1, true)},
        {"9 烟花 (得 J点)", fireworks(kAlice, 1, 30)},
        {"11 砸蛋奖励", award},
        {"时间标签", received(2, kBob, kMe, "hi", std::nullopt, true), true},
    };
}

// ---- Tables

class PublicRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    std::vector<Line> lines;
    // One cell kept just for measuring: it never goes into the table, so asking for the height of
    // every row creates no further cells.
    std::shared_ptr<LRPublicMessageCell> measuring = LRPublicMessageCell::initWithStyle(
        ui::TableViewCellStyle::Default, LRPublicMessageCell::kReuseIdentifier);

    int numberOfRowsInSection(ui::TableView&, int) override { return int(lines.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& p) override {
        // The cast gives null both when the table has no cell to reuse and when the cell is of
        // another type; either way a new one is made below.
        auto cell = std::dynamic_pointer_cast<LRPublicMessageCell>(
            table.dequeueReusableCellWithIdentifier(LRPublicMessageCell::kReuseIdentifier));
        if (!cell)
            cell = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                      LRPublicMessageCell::kReuseIdentifier);
        // Done for reused and new cells alike, since a reused one was last filled for a different
        // row.
        cell->publicMessageView()->updateWithMessageItem(lines[size_t(p.row)].item);
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        return measuring->rowHeightForMessageItem(lines[size_t(p.row)].item);
    }
};

class PrivateRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    std::vector<Line> lines;

    int numberOfRowsInSection(ui::TableView&, int) override { return int(lines.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& p) override {
        auto cell = std::dynamic_pointer_cast<LRPrivateChatCell>(
            table.dequeueReusableCellWithIdentifier(LRPrivateChatCell::kReuseIdentifier));
        if (!cell)
            cell = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                    LRPrivateChatCell::kReuseIdentifier);
        // The table asks only for rows below numberOfRowsInSection, so the index is not checked
        // again. The lines must therefore not shrink without a reload.
        const Line& line = lines[size_t(p.row)];
        cell->updateWithMessageItem(line.item, line.showTime);
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        // rowHeight takes no item, so a cell has to be filled with the line before it can be
        // asked. A temporary cell is used for each question, which leaves the cells on show
        // untouched.
        auto cell = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                     LRPrivateChatCell::kReuseIdentifier);
        cell->updateWithMessageItem(lines[size_t(p.row)].item, false);
        return cell->rowHeight();
    }
};

void addRowLabel(ui::View& parent, const Rect& frame, const std::string& text, const Font& font,
                 const Color& color) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(std::nullopt);
    parent.addSubview(l);
}

// A table of rows with each row's caption beside it; returns the table's end.
// captionY: where a row's first line of text stands.
template <class Rows>
double addSection(testkit::HeadlessApp& app, const std::shared_ptr<Rows>& rows,
                  const std::string& title, double top, double captionY) {
    // Rows must be both the table's data source and its delegate, and must have a public lines
    // vector in row order, because the captions below are read from it by row number.
    ui::Window& window = *app.window();
    addRowLabel(window, {kCaptionX, top, 900, 24}, title, Font::boldSystemFont(18),
                Color::blackColor());
    // Makes room for the 24 high title and a gap of 6. With top at 8 the table starts at 38; if
    // its rows add up to 500, the function returns 538 and the caller's gap of 24 puts the next
    // title at 562.
    top += 30;
    auto table = std::make_shared<ui::TableView>(Rect{kTableX, top, kTableWidth, 10});
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setBackgroundColor(kRoomBackground);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->reloadData();
    // The height is known only after the reload has asked the delegate for every row, so the table
    // starts 10 high and is then stretched to its whole content. Without this the picture would
    // show only the rows that fit, as nothing scrolls it.
    const double height = table->contentSize().height;
    table->setFrame({kTableX, top, kTableWidth, height});
    app.show(table);
    for (int r = 0; r < int(rows->lines.size()); ++r) {
        // The row's rectangle is relative to the table, while the caption is a child of the
        // window, so top is added. For a table at 38 whose first row is 40 high, the second
        // caption stands at 38 + 40 + captionY.
        const Rect row = table->rectForRowAtIndexPath({0, r});
        addRowLabel(window, {kCaptionX, top + row.y() + captionY, kRowCaptionWidth, 20},
                    rows->lines[size_t(r)].caption, Font::systemFont(14), Color::darkGrayColor());
    }
    return top + height;
}

gfx::ImagePtr renderMessageRowsPage() {
    // Must come first: the lines are made and drawn while the room is installed, and as the first
    // local it is destroyed last, after the rows, the window and the app.
    ScopedRoom room;
    auto window = std::make_shared<ui::Window>(Rect{0, 0, kPageWidth, kPageHeight});
    window->setBackgroundColor(Color::white(0.95));
    testkit::HeadlessApp app(window);
    auto publicRows = std::make_shared<PublicRows>();
    publicRows->lines = publicLines();
    auto privateRows = std::make_shared<PrivateRows>();
    privateRows->lines = privateLines();
    double y = addSection(app, publicRows, "公聊的行 Public chat rows (chat kind, 745 wide)", 8,
                          LRPublicMessageCell::kViewY);
    y = addSection(app, privateRows, "私聊的行 Private chat rows", y + 24,
                   LRPrivateChatCell::kLabelY);
    // The starting height of 1250 is replaced by the real end of the rows plus the margin, so
    // adding or removing lines needs no new page height. An end at 1100 gives a page of 1112.
    window->setFrame({0, 0, kPageWidth, y + kMargin});
    app.runUntilIdle();
    return app.render();
}

}  // namespace

RC_GALLERY_PAGE("message-rows",
                "the room's public chat rows for every chat kind and the private chat rows",
                renderMessageRowsPage);
