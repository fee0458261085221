// The themes page, the hall's second page ("分类"): the service's room tree
// as side-by-side columns, one per theme in display order, each a header tile
// (picture, name, people online) over a table of the theme's rooms, its
// recommended rooms first, at most 50 rows. The columns scroll sideways. A
// tapped room is entered through the hall. The hall adds the page's view over
// its own and removes it when the user switches back.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/rooms/LRHallRoomsEnvironment.h"
#include "platform/ui/TableView.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRRoomItem;
class LRRoomThemeItem;

class LRRoomClassViewController : public LRHallBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public services::room::LRRoomWebClientDelegate {
  public:
    static constexpr double kColumnWidth = 290;
    static constexpr double kHeaderHeight = 95;
    static constexpr double kRowHeight = 55;
    static constexpr int kMaxRows = 50;
    static constexpr int kTableTag = 1000;  // + the column
    static constexpr double kSeparatorWidth = 2;
    // Below the status bar and a navigation bar's height.
    static inline const ui::Rect kViewFrame{0, 64, 1024, 704};
    static constexpr int kThemePictureSaveType = 1;

    explicit LRRoomClassViewController(std::shared_ptr<LRHallRoomsEnvironment> env = nullptr,
                                       std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRRoomClassViewController() override;
    const char* className() const override { return "LRRoomClassViewController"; }

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    // ---- the columns
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addRoomThemeView();
    // The theme of column i, or null.
    std::shared_ptr<LRRoomThemeItem> roomThemeItemWithIndex(int column) const;
    // The column of a theme id; 0 when no column shows it.
    int indexWithRoomThemeID(int64_t themeID) const;
    // The room of a row of a column: the recommended rooms, then the theme's
    // own (sorted) without the recommended ones; null beyond them.
    std::shared_ptr<LRRoomItem> currentRoomItem(int column, int row) const;
    // The table of a column, or null.
    std::shared_ptr<ui::TableView> tableOfColumn(int column) const;

    // ---- the tables
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    double heightForHeaderInSection(ui::TableView& table, int section) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

    // ---- the managers' answers
    void OnRefreshThemeList() override;
    void OnRoomListRefresh(int64_t themeID) override;
    void OnUpdateRoomDynamicInfoView(int64_t themeID) override;
    void OnApplicationWillEnterForeground() override {}
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnNeedInputRoomPassword() override { LRBaseViewController::OnNeedInputRoomPassword(); }
    void OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                const std::string& describe) override {
        LRBaseViewController::OnUserBeOperatedNotify(managerId, userId, opType, describe);
    }

  private:
    std::shared_ptr<LRRoomClassViewController> self();
    LRViewUitily& router() const { return roomsEnv_->router(); }
    int columnOf(const ui::TableView& table) const { return table.tag() - kTableTag; }
    void reloadColumnOfTheme(int64_t themeID);

    std::shared_ptr<LRHallRoomsEnvironment> roomsEnv_;
    std::shared_ptr<ui::ScrollView> scrollView_;
};
