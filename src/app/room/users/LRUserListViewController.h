// The user search popover's content: the room's users whose nickname (any
// letter case) or decimal id contains the searched text, in the room's list
// order, one compact row each; a line says so when nobody matches. A tapped
// row hands its user to the room screen, which closes the popover.
//
// The search runs when the popover comes on screen and on every refresh;
// the results do not follow the room by themselves.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class LRCurrentRoomItem;
class LRUserItem;
class LRViewUitily;

// The screen that receives the chosen user (the room screen).
class LRUserListSelectionDelegate {
  public:
    virtual ~LRUserListSelectionDelegate() = default;
    virtual void searchListSelectedUserItem(const std::shared_ptr<LRUserItem>& user) = 0;
};

class LRUserListViewController : public LRBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
  public:
    static constexpr int kNoResultTag = 90001;
    static constexpr double kWidth = 320, kHeight = 300;
    static inline const ui::Rect kNoResultFrame{0, 100, 320, 25};
    static constexpr double kNoResultFontSize = 16;
    // Which list of the room is searched: 0, all its users.
    static constexpr int kAllUsers = 0;

    using RoomSource = std::function<std::shared_ptr<LRCurrentRoomItem>()>;

    // room gives the current room (null outside one); router the photo
    // addresses of the rows (may be null).
    LRUserListViewController(RoomSource room, const LRViewUitily* router,
                             std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRUserListViewController() override;
    const char* className() const override { return "LRUserListViewController"; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    int userListType() const { return userListType_; }
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text) { searchText_ = std::move(text); }
    void setRoomViewController(const std::shared_ptr<LRUserListSelectionDelegate>& screen) {
        roomViewController_ = screen;
    }
    bool isSearchState() const { return isSearchState_; }
    const std::vector<std::shared_ptr<LRUserItem>>& searchList() const { return searchList_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    // Searches again and reloads the table.
    void refresh();
    // The room manager's list notices, when a screen passes them on.
    void OnUserListRefresh() { refresh(); }
    void OnMicOrderList() { refresh(); }

    // Table.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    double heightForHeaderInSection(ui::TableView& table, int section) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  private:
    std::shared_ptr<LRUserItem> userAt(int row) const;

    RoomSource room_;
    const LRViewUitily* router_;
    int userListType_ = kAllUsers;
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<std::shared_ptr<LRUserItem>> searchList_;
    std::string searchText_;
    std::weak_ptr<LRUserListSelectionDelegate> roomViewController_;
    bool isSearchState_ = false;
};
