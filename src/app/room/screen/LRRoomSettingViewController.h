// The room settings popover: per mic, a switch for receiving its video and
// one for its audio, and for a user of power above 5 the hermit switch
// first. Each switch acts at once (the media manager's mic switches, the
// room manager's hermit state); the mic choices live in the current room's
// mic items. A new controller is made for each opening.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "platform/ui/TableView.h"

class LRMicInfoItem;
class LRRoomViewController;
namespace ui {
class Switch;
}

class LRRoomSettingViewController : public LRBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
  public:
    static inline const ui::Rect kViewFrame{0, 0, 320, 400};
    static inline const ui::Rect kTableFrame{0, 5, 320, 400};
    static inline const ui::Rect kSwitchFrame{0, 0, 94, 27};
    static constexpr double kRowHeight = 40;
    // The hermit switch needs a power above this.
    static constexpr int kHermitPower = 5;
    // Mics with a text of their own (1 to 3).
    static constexpr int kNamedMics = 3;
    static constexpr const char* kCellIdentifier = "CellIdentifier";

    // null environments: the shared ones.
    explicit LRRoomSettingViewController(std::shared_ptr<LRRoomScreenEnvironment> roomEnv = nullptr,
                                         std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRRoomSettingViewController() override;
    const char* className() const override { return "LRRoomSettingViewController"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    std::shared_ptr<LRRoomViewController> roomViewController() const {
        return roomViewController_.lock();
    }
    void setRoomViewController(const std::shared_ptr<LRRoomViewController>& room) {
        roomViewController_ = room;
    }

    // Whether the hermit section comes first.
    bool showsHermitSection() const;
    // The mics of the current room's list (count - 1; 0 outside a room).
    int micCount() const;
    // "n麦          视频" for mics 1 to 3, "" for others; the audio row's text.
    static std::string videoSwitchText(int micIndex);
    static std::string audioSwitchText(int micIndex);

    void loadView() override;
    void OnApplicationWillEnterForeground() override;
    void OnApplicationDidEnterBackground() override {}

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        return kRowHeight;
    }
    double heightForHeaderInSection(ui::TableView& table, int section) override { return 0; }
    double heightForFooterInSection(ui::TableView& table, int section) override { return 0; }

    void switchIsHermit(ui::Switch& sender);
    void switchIsVideo(ui::Switch& sender);
    void switchIsAudio(ui::Switch& sender);

  private:
    // Mic n (1 to count - 1) of the current room; null outside the list.
    std::shared_ptr<LRMicInfoItem> micItem(int micIndex) const;
    void addValueChanged(ui::Switch& s, void (LRRoomSettingViewController::*action)(ui::Switch&));

    std::shared_ptr<LRRoomScreenEnvironment> roomEnv_;
    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<LRRoomViewController> roomViewController_;
};
