// The chat target list: the popover content from which a user in a room
// chooses to whom his next line goes: to everybody (the first row), or to
// one of the room's recent chat partners, among whom the users on the mics
// are counted from the first time they are seen there. The room screen makes
// it once, refreshes it before each opening and hears the choice through
// selectedTableRow (null: everybody).
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "platform/ui/TableView.h"

class LRCurrentRoomItem;
class LRUserItem;

class LRRoomChatUserListDelegate {
  public:
    virtual ~LRRoomChatUserListDelegate() = default;
    // The chosen user; null for everybody.
    virtual void selectedTableRow(const std::shared_ptr<LRUserItem>& user) = 0;
};

class LRRoomChatUserListViewController : public LRBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
  public:
    static inline const ui::Rect kViewFrame{0, 0, 180, 186};
    static inline const ui::Rect kTableFrame{0, 0, 165, 186};
    static constexpr double kRowHeight = 45;
    static constexpr double kRowFontSize = 16;
    static constexpr int kDividerTag = 10000;
    static constexpr const char* kReuseIdentifier = "Cell";
    static constexpr const char* kEverybodyKey = "LRNewMediaViewController5";
    static constexpr const char* kEverybody = "大家";

    // room: the current room item (null outside a room).
    using RoomSource = std::function<std::shared_ptr<LRCurrentRoomItem>()>;
    explicit LRRoomChatUserListViewController(RoomSource room,
                                              std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRRoomChatUserListViewController() override;
    const char* className() const override { return "LRRoomChatUserListViewController"; }

    void loadView() override;
    // The list lies on the popover's skin: no base colour under it.
    void viewDidLoad() override;

    // Not retained.
    void setDelegate(const std::shared_ptr<LRRoomChatUserListDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The users listed after the row for everybody.
    const std::vector<std::shared_ptr<LRUserItem>>& recentUserList() const {
        return recentUserList_;
    }

    // Rebuilds the list: the mics' real speakers join the room's recent
    // partners (once per user object), then the partners are listed in
    // order, each user object once.
    void updateRecentUserList();

    // ---- table (every reload refreshes the list first)
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  private:
    RoomSource room_;
    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<LRRoomChatUserListDelegate> delegate_;
    std::vector<std::shared_ptr<LRUserItem>> recentUserList_;
};
