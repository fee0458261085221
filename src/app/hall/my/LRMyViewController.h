// The user's own page: a 628 x 630 panel the hall lays over itself, with a
// header (head photo, name, id, close button), a column of three tabs and
// the chosen tab's panel: the profile (name, sex, birthday, area, signature,
// each edited in place), the wallet (balance, recharge button, the recharge
// records paged from the account bridge) and the accounts (a tile per saved
// account to switch to, register, add account, log out).
//
// Its files, by concern:
//   LRMyViewController.cpp   state, the frame and header, the tabs, the
//                            profile table and its editors, the pickers,
//                            the head photo and its upload, the answers
//   LRMyWallet.cpp           the wallet panel, its records and paging
//   LRMyAccounts.cpp         the accounts panel, switching and log-out
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/hall/my/LRMyEnvironment.h"
#include "app/widgets/KF_ToolbarView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class LRButtonView;
class LRFontMarkupLabel;

namespace ui {
class DatePicker;
class Label;
class SegmentedControl;
}  // namespace ui

class LRMyViewController : public LRHallBaseViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::PickerViewDataSource,
                           public ui::PickerViewDelegate,
                           public ui::TextFieldDelegate,
                           public ui::ActionSheetDelegate,
                           public ui::ImagePickerControllerDelegate,
                           public ui::PopoverControllerDelegate,
                           public KF_ToolbarViewDelegate {
  public:
    // ---- tags
    static constexpr int kProfileTabTag = 1000;  // tab buttons 1000 to 1002
    static constexpr int kTabs = 3;
    static constexpr int kNameFieldTag = 1000;  // the profile rows' controls
    static constexpr int kSexControlTag = 1001;
    static constexpr int kBirthdayLabelTag = 1002;
    static constexpr int kAreaLabelTag = 1003;
    static constexpr int kMoodFieldTag = 1004;
    static constexpr int kProfilePanelTag = 90001;
    static constexpr int kAccountPanelTag = 90002;
    static constexpr int kWalletPanelTag = 90003;
    static constexpr int kSideColumnTag = 90004;
    static constexpr int kRecordsTitleTag = 90005;
    static constexpr int kAreaToolbarTag = 9090;
    static constexpr int kBirthdayToolbarTag = 9091;
    // ---- limits
    static constexpr int kNameLimit = 10;  // UTF-16 units
    static constexpr int kMoodLimit = 40;
    static constexpr int kFirstUploadedPhoto = 32000;
    // ---- profile change types of the account bridge
    static constexpr int32_t kChangeName = 2;
    static constexpr int32_t kChangeSex = 3;
    static constexpr int32_t kChangeBirthday = 5;
    static constexpr int32_t kChangeMood = 12;

    explicit LRMyViewController(std::shared_ptr<LRMyEnvironment> myEnv = nullptr,
                                std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRMyViewController() override;
    const char* className() const override { return "LRMyViewController"; }

    // ---- state (read by tests and the hall)
    int currentSettingsIndex() const { return currentSettingsIndex_; }
    int areaSelectedIndex() const { return areaSelectedIndex_; }
    int areaSelectedCityIndex() const { return areaSelectedCityIndex_; }
    bool isLast() const { return isLast_; }
    bool isGetPurchaseList() const { return isGetPurchaseList_; }
    const std::vector<nlohmann::json>& purseList() const { return purseList_; }
    const platform::Value::Array& adressMutList() const { return adressMutList_; }
    const std::shared_ptr<LRButtonView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& idLabel() const { return idLabel_; }
    const std::shared_ptr<ui::TableView>& userInfoTableView() const { return userInfoTableView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::PickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<ui::DatePicker>& datePickerView() const { return datePickerView_; }
    const std::shared_ptr<LRFontMarkupLabel>& balanceLabel() const { return balanceLabel_; }
    const ui::PopoverControllerPtr& photoPopoverController() const {
        return photoPopoverController_;
    }
    // The accounts panel's scroll view (null while the panel is not shown).
    std::shared_ptr<ui::ScrollView> accountScrollView() const;

    // ---- life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- the frame and the profile (LRMyViewController.cpp)
    void removeMyView();
    void updateHomeView();
    void settingAction(int tag);
    void setupUserInfoView();
    void removeUserInfoView();
    void hideKeyborad();
    void showPickView();
    void hidePickView();
    void showDataPickView();
    void hideDataPickView();
    void sexSwitchAction(ui::SegmentedControl& control);
    // Whether the change was sent; the tips of the refusals (moodChange: the
    // change was the signature's).
    bool changeUserInfoReslut(int32_t code, bool moodChange = false);
    void showPhotoAction();
    void showImagePicker(ui::ImagePickerSourceType source);

    // ---- the wallet (LRMyWallet.cpp)
    void setupPurchaseView();
    void removePurchaseView();
    void updateBalanceLabel();
    void rechargeAction(const std::shared_ptr<ui::View>& sender);
    // The balance markup for a balance.
    static std::string balanceMarkup(int64_t balance);
    // "订单号:%@" and "ID:%lld 已于%@ 充值 %d 元，共 %d J点" of a record.
    static std::string orderText(const nlohmann::json& record);
    static std::string detailText(const nlohmann::json& record);

    // ---- the accounts (LRMyAccounts.cpp)
    void setupAccountView();
    void removeAccountView();
    void updateAccountView();
    void switchUser(int tag);
    bool isCurrentUser(const platform::ValueDict& account) const;
    void registerAction();
    void addUserAction();
    void logOutUserAction();

    // ---- account bridge answers
    void OnChgUserPhoto(int32_t result) override;
    void OnChgUserInfo(bool saved, const std::string& reason, int32_t type) override;
    void OnUserInfo(int64_t userId) override;
    void OnGetPurchaseList(bool lastPage) override;
    void OnOMGUserBalance() override;
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;

    // ---- tables (the profile table and the records table)
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    bool shouldHighlightRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // ---- the area picker
    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int pickerViewNumberOfRowsInComponent(ui::PickerView& picker, int component) override;
    double pickerViewWidthForComponent(ui::PickerView& picker, int component) override;
    double pickerViewRowHeightForComponent(ui::PickerView& picker, int component) override;
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView& picker, int row,
                                                     int component) override;
    // The title in a label that shrinks a long name to the column's width.
    ui::ViewPtr pickerViewViewForRow(ui::PickerView& picker, int row, int component) override;
    void pickerViewDidSelectRow(ui::PickerView& picker, int row, int component) override;

    // ---- text fields
    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                                const std::string& replacement) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    // ---- photo sheet, picker and its popover, picker toolbars
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        ui::ImagePickerController& picker, const ui::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;
    void didFinashed(KF_ToolbarView& view) override;
    void didCanceled(KF_ToolbarView& view) override;

    // The name and mood fields of the profile table (null without a user).
    std::shared_ptr<ui::TextField> nameField() const { return nameField_; }
    std::shared_ptr<ui::TextField> moodField() const { return moodField_; }

  private:
    std::shared_ptr<LRMyViewController> self();
    static std::string text(const char* key, const char* defaultText);
    std::shared_ptr<LRCurrentUserItem> user() const;
    ui::ViewPtr panel(int tag) const;
    ui::ViewPtr addPanel(int tag);
    void setupHeader();
    void setupSideColumn();
    void selectTabImage(int tag);
    std::shared_ptr<KF_ToolbarView> makeToolbar(int tag);
    void slideUp(const std::shared_ptr<KF_ToolbarView>& bar);
    void removeToolbar(int tag);
    void moveView(double y);
    std::vector<std::string> citiesOf(int provinceIndex) const;
    std::string provinceNameOf(int provinceIndex) const;
    void dismissPhotoPopover();
    void donePickingArea();
    void donePickingBirthday();
    void showNoNetworkTip(double distance);
    std::shared_ptr<ui::TableViewCell> recordCell(ui::TableView& table,
                                                  const nlohmann::json& record);
    void updateRecordsTitle();
    void showRecordsFooter(bool shown);

    std::shared_ptr<LRMyEnvironment> my_;

    std::shared_ptr<LRFontMarkupLabel> balanceLabel_;
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<nlohmann::json> purseList_;
    bool isLast_ = false;
    bool isGetPurchaseList_ = false;
    int areaSelectedIndex_ = 0;
    int areaSelectedCityIndex_ = 0;
    int currentSettingsIndex_ = 0;
    std::shared_ptr<LRButtonView> photoImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> idLabel_;
    std::shared_ptr<ui::TableView> userInfoTableView_;
    std::shared_ptr<ui::PickerView> pickerView_;
    std::shared_ptr<ui::DatePicker> datePickerView_;
    platform::Value::Array adressMutList_;
    ui::PopoverControllerPtr photoPopoverController_;
    std::vector<std::shared_ptr<ui::Button>> tabButtons_;
    std::shared_ptr<ui::TextField> nameField_;
    std::shared_ptr<ui::TextField> moodField_;
    std::shared_ptr<ui::SegmentedControl> sexControl_;
};
