// The rows in a table as the room screen uses them: public rows measured once
// through one off-screen row and the height kept in the item, and rows handed
// out again by the table showing their new line and nothing of the old one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/room/messages/LRPrivateChatCell.h"
#include "app/room/messages/LRPublicMessageCell.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/TableView.h"
#include "tests/app/room/messages/MessageRowsFixture.h"

namespace message_table_test {

using namespace rowtest;

TEST(PublicMessageCell, MadeAsTheRoomScreenMakesIt) {
    // The room goes first in the tests here: its constructor installs the shared text environment
    // and its destructor takes it away, so rows declared after it are destroyed while the
    // environment is still there.
    RowRoom room;
    auto cell = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                   LRPublicMessageCell::kReuseIdentifier);
    EXPECT_EQ(cell->reuseIdentifier(), "CellPublic");
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    const auto& view = cell->publicMessageView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame(), (ui::Rect{5, 3, 715, 20}));
    EXPECT_EQ(view->bodyFont.pointSize, 15);
    EXPECT_EQ(view->type, LRShowPublicMessageView::kNoTime);
    EXPECT_EQ(view->messageItem(), nullptr);
    EXPECT_EQ(view->contentHeight(), 0);
}

TEST(PublicMessageCell, ALineIsMeasuredOnceAndItsHeightKept) {
    RowRoom room;
    auto measuring = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                        LRPublicMessageCell::kReuseIdentifier);
    auto item = chatLine(0, kAlice, kBob, "hello there");
    // The environment's call count serves as a measure of layout work. The start value is read
    // after the row and the item exist, so only the measuring itself falls between the two
    // readings.
    const uint64_t before = room.text->fixed.calls();
    const double height = measuring->rowHeightForMessageItem(item);
    const uint64_t afterFirst = room.text->fixed.calls();
    EXPECT_GT(afterFirst, before);
    EXPECT_EQ(height, measuring->publicMessageView()->contentHeight() + 16);
    EXPECT_FLOAT_EQ(item->contentHeight.get(), static_cast<float>(height));
    // Asked again: the kept height, nothing laid out.
    EXPECT_EQ(measuring->rowHeightForMessageItem(item), height);
    // The unchanged call count is the proof that the second answer came from the item: equal
    // heights alone would also result from laying the line out twice.
    EXPECT_EQ(room.text->fixed.calls(), afterFirst);
    EXPECT_EQ(measuring->rowHeightForMessageItem(nullptr), 0);
}

// A public chat of many lines in a short table; scrolling hands rows out
// again, and every row on screen shows its own line.
class PublicChat : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    // The row number is the index into this list, read without a range check, so the list has to
    // be filled before the table is told to reload.
    std::vector<std::shared_ptr<LRBaseMessageItem>> lines;
    std::shared_ptr<LRPublicMessageCell> measuring = LRPublicMessageCell::initWithStyle(
        ui::TableViewCellStyle::Default, LRPublicMessageCell::kReuseIdentifier);

    int numberOfRowsInSection(ui::TableView&, int) override { return int(lines.size()); }
    // Takes a free row from the table or makes one, then fills it either way. Because the fill is
    // not limited to new rows, a row that comes back with an old line gets its new one here.
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& p) override {
        auto cell = std::dynamic_pointer_cast<LRPublicMessageCell>(
            table.dequeueReusableCellWithIdentifier(LRPublicMessageCell::kReuseIdentifier));
        // Null covers both an empty pool and a row of another class, as dynamic_pointer_cast turns
        // a failed cast into null.
        if (!cell)
            cell = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                      LRPublicMessageCell::kReuseIdentifier);
        cell->publicMessageView()->updateWithMessageItem(lines[size_t(p.row)]);
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        return measuring->rowHeightForMessageItem(lines[size_t(p.row)]);
    }
};

TEST(PublicMessageCell, ReusedRowsShowTheirOwnLine) {
    RowRoom room;
    testkit::HeadlessApp app;
    auto chat = std::make_shared<PublicChat>();
    // Four kinds take turns, fifteen of each: row 4 is a chat line, row 5 a flower, row 6 a
    // refused notice, row 7 a line to everybody. Neighbours differ in names, pictures and runs, so
    // a row handed on to another kind would show whatever its update failed to clear.
    for (int i = 0; i < 60; ++i) {
        switch (i % 4) {
            case 0:
                chat->lines.push_back(chatLine(0, kAlice, kBob, "line " + std::to_string(i)));
                break;
            case 1:
                chat->lines.push_back(flowerLine(kBob, kAlice, i));
                break;
            case 2:
                chat->lines.push_back(noticeLine(0, 0, 1004, "refused " + std::to_string(i)));
                break;
            default:
                chat->lines.push_back(chatLine(0, kMing, 0, "hey " + std::to_string(i)));
                break;
        }
    }
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 745, 300});
    table->setDataSource(chat);
    table->setDelegate(chat);
    app.show(table);
    table->reloadData();
    app.runUntilIdle();
    // The jumps of 700, 800 and 1100 points are each longer than the 300-point table, so the rows
    // on screen are replaced instead of shifted. The last jump goes back up, to cover the other
    // direction.
    for (double y : {0.0, 700.0, 1500.0, 400.0}) {
        table->setContentOffset({0, y}, false);
        app.runUntilIdle();
        for (const ui::IndexPath& p : table->indexPathsForVisibleRows()) {
            auto cell =
                std::dynamic_pointer_cast<LRPublicMessageCell>(table->cellForRowAtIndexPath(p));
            ASSERT_NE(cell, nullptr);
            const auto& item = chat->lines[size_t(p.row)];
            EXPECT_EQ(cell->publicMessageView()->messageItem(), item) << p.row;
            // The same line in a fresh view tells its label the same.
            auto fresh = LRShowPublicMessageView::initWithFrame(
                {5, 3, 715, 20}, item, LRShowPublicMessageView::lineTextColor(), 0);
            EXPECT_EQ(attributions(*cell->publicMessageView()->bodyLabel()),
                      attributions(*fresh->bodyLabel()))
                << p.row;
            EXPECT_EQ(shown(*cell->publicMessageView()->bodyLabel()), shown(*fresh->bodyLabel()));
        }
    }
    // Without a single reuse the comparisons above would pass on new rows and prove nothing about
    // clearing.
    EXPECT_GT(table->reuses(), 0);
    // Each line was measured once, when its height was first asked for.
    for (const auto& item : chat->lines) EXPECT_GT(item->contentHeight.get(), 0);
}

// Data source and delegate for private rows. Unlike PublicChat it passes a time flag with each
// line, measures with a new row at each ask, and records the rows that were selected.
class PrivateChat : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    std::vector<std::shared_ptr<LRBaseMessageItem>> lines;
    // Runs parallel to lines: cellForRowAtIndexPath reads both at the same index, so a line pushed
    // without its flag would read past the end.
    std::vector<bool> showTime;
    std::vector<int> selected;

    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        selected.push_back(p.row);
    }

    int numberOfRowsInSection(ui::TableView&, int) override { return int(lines.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& p) override {
        auto cell = std::dynamic_pointer_cast<LRPrivateChatCell>(
            table.dequeueReusableCellWithIdentifier(LRPrivateChatCell::kReuseIdentifier));
        if (!cell)
            cell = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                    LRPrivateChatCell::kReuseIdentifier);
        cell->updateWithMessageItem(lines[size_t(p.row)], showTime[size_t(p.row)]);
        return cell;
    }
    // Measures with a throwaway row, so each ask lays the line out again. The time flag is passed
    // as false for every row: the badge has no part in the height given to the table.
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        auto cell = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                     LRPrivateChatCell::kReuseIdentifier);
        cell->updateWithMessageItem(lines[size_t(p.row)], false);
        return cell->rowHeight();
    }
};

TEST(PrivateChatCell, ReusedRowsShowTheirOwnLineAndBadge) {
    RowRoom room;
    testkit::HeadlessApp app;
    auto chat = std::make_shared<PrivateChat>();
    // Rows divisible by 3 are the user's own gifts; of the others, even ones are public and odd
    // ones whispered. Rows divisible by 5 get a time badge. Row 10 is thus a public line with a
    // badge, row 15 a gift with one, row 7 a whisper without.
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0)
            chat->lines.push_back(giftLine(model::kChatGift, 0, kBob, i + 1, i, true));
        else
            chat->lines.push_back(
                chatLine(2, kAlice, kBob, "msg " + std::to_string(i), std::nullopt, i % 2 == 0));
        chat->showTime.push_back(i % 5 == 0);
    }
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 745, 300});
    table->setDataSource(chat);
    table->setDelegate(chat);
    app.show(table);
    table->reloadData();
    for (double y : {0.0, 500.0, 900.0, 200.0}) {
        table->setContentOffset({0, y}, false);
        app.runUntilIdle();
        for (const ui::IndexPath& p : table->indexPathsForVisibleRows()) {
            auto cell =
                std::dynamic_pointer_cast<LRPrivateChatCell>(table->cellForRowAtIndexPath(p));
            ASSERT_NE(cell, nullptr);
            const bool badge = cell->viewWithTag(LRPrivateChatCell::kTimeBadgeTag) != nullptr;
            EXPECT_EQ(badge, chat->showTime[size_t(p.row)]) << p.row;
            auto fresh = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                          LRPrivateChatCell::kReuseIdentifier);
            // The fresh row gets no badge even where the shown one has it. As text, attributions
            // and frame must still agree, this also checks that the badge doesn't move the label.
            fresh->updateWithMessageItem(chat->lines[size_t(p.row)], false);
            EXPECT_EQ(shown(*cell->styleLabel()), shown(*fresh->styleLabel())) << p.row;
            EXPECT_EQ(attributions(*cell->styleLabel()), attributions(*fresh->styleLabel()));
            EXPECT_EQ(cell->styleLabel()->frame(), fresh->styleLabel()->frame());
        }
    }
    EXPECT_GT(table->reuses(), 0);
}

// The label has no delegate: a tap on a line is the table's row tap.
TEST(PrivateChatCell, ATapOnTheLineSelectsTheRow) {
    RowRoom room;
    testkit::HeadlessApp app;
    auto chat = std::make_shared<PrivateChat>();
    for (int i = 0; i < 3; ++i) {
        chat->lines.push_back(chatLine(2, kAlice, kBob, "msg " + std::to_string(i)));
        chat->showTime.push_back(false);
    }
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 745, 300});
    table->setDataSource(chat);
    table->setDelegate(chat);
    app.show(table);
    table->reloadData();
    app.runUntilIdle();
    auto cell = std::dynamic_pointer_cast<LRPrivateChatCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    const ui::Rect f = cell->styleLabel()->frame();
    // The label's frame is in its superview's coordinates, so the conversion starts from the
    // superview; starting from the label would add the label's own offset twice. A null target
    // means the window, where taps are given.
    app.tap(cell->styleLabel()->superview()->convertPointToView(
        {f.x() + f.width() / 2, f.y() + f.height() / 2}, nullptr));
    // Row 1 is the middle of three, and the whole list is compared, so a neighbour's selection or
    // a double one fails too.
    EXPECT_EQ(chat->selected, std::vector<int>{1});
}

}  // namespace message_table_test
