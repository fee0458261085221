// The flower list: five cheer phrases in a small table shown in the room's
// popover view; choosing one sends a flower with that phrase's index to the
// chat target through the room manager and closes the popover, whatever the
// answer. The five-second rule between flowers is the manager's.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "platform/ui/TableView.h"

class LRRoomFlowerListViewController : public LRBaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
  public:
    static inline const ui::Rect kViewFrame{0, 0, 180, 230};
    static inline const ui::Rect kTableFrame{0, 0, 165, 186};
    static constexpr double kRowHeight = 45;
    static constexpr int kPhraseCount = 5;
    static constexpr int kDividerTag = 10000;
    static constexpr double kFontSize = 15;
    static constexpr const char* kCellIdentifier = "Cell";

    // null environments: the shared ones.
    explicit LRRoomFlowerListViewController(
        int64_t userID, std::shared_ptr<LRRoomScreenEnvironment> roomEnv = nullptr,
        std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRRoomFlowerListViewController() override;
    const char* className() const override { return "LRRoomFlowerListViewController"; }

    int64_t userID() const { return userID_; }
    void setUserID(int64_t id) { userID_ = id; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    // The phrase of row 0 to 4; "" for any other.
    static std::string phraseWithIndex(int row);
    // The divider colour (131, 111, 88).
    static gfx::Color dividerColor();

    void loadView() override;
    // The base screen's colour gives way to a clear view: the popover's skin
    // shows through.
    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  private:
    std::shared_ptr<LRRoomScreenEnvironment> roomEnv_;
    std::shared_ptr<ui::TableView> tableView_;
    int64_t userID_ = 0;
};
