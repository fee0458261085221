/*
 * Drives the my page through its tabs with fakes in place of the account bridge and the router,
 * then tests the button that shows downloaded pictures. A page test sets up the user and the
 * fakes, calls show(), acts on the page as a tap or a delegate call would, and reads the command
 * log and the views. Answers come only when the test calls the page's On... methods, so the state
 * between request and answer can be checked too. Data an answer refers to has to be in the user
 * object before that call. The button tests work alike: a fake source records downloads, and the
 * test announces the picture when it chooses.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/hall/my/LRFontMarkupLabel.h"
#include "app/hall/my/LRPurchaseListCell.h"
#include "app/widgets/KF_ToolbarView.h"
#include "app/widgets/LRButtonView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "tests/app/hall/my/MyPageFixture.h"

using namespace mytest;

namespace {

// ---- the profile --------------------------------------------------------------------------

struct LimitCase {
    // Becomes the last part of the test's name, so it has to be unique in its list and made of
    // letters and digits.
    const char* name;
    int fieldTag;
    // Where the typed text goes in. The range's length is 0, so this equals the number of
    // characters in front of it.
    size_t location;
    const char* replacement;
    bool accepted;
};

class EditLimits : public MyPageFixture, public ::testing::WithParamInterface<LimitCase> {};

// The field itself stays empty: the verdict follows from its tag, the location and the
// replacement, not from the text it holds.
TEST_P(EditLimits, NameTakesTenAndSignatureFortyDeletingAlways) {
    show();
    ui::TextField field;
    field.setTag(GetParam().fieldTag);
    EXPECT_EQ(page->textFieldShouldChangeCharactersInRange(field, {GetParam().location, 0},
                                                           GetParam().replacement),
              GetParam().accepted);
}

// Location 9 is the tenth character of a name and is let in, 10 would be the eleventh and is not.
// The signature turns at 39 and 40 in the same way. An empty replacement is a deletion and passes
// even at 45, beyond the limit; tag 77 belongs to neither field and has no limit.
INSTANTIATE_TEST_SUITE_P(Fields, EditLimits,
                         ::testing::Values(LimitCase{"NameNinth", 1000, 9, "a", true},
                                           LimitCase{"NameEleventh", 1000, 10, "a", false},
                                           LimitCase{"NameDeletes", 1000, 10, "", true},
                                           LimitCase{"MoodFortieth", 1004, 39, "好", true},
                                           LimitCase{"MoodFortyFirst", 1004, 40, "好", false},
                                           LimitCase{"MoodDeletes", 1004, 45, "", true},
                                           LimitCase{"OtherField", 77, 500, "x", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IllegalCase {
    const char* name;
    bool mood;
    // What the fake returns straight from the change command, so the refusal comes without any
    // later answer.
    int32_t code;
    const char* tip;
};

class ProfileAnswers : public MyPageFixture, public ::testing::WithParamInterface<IllegalCase> {};

// A refused change has three effects: a tip, the field back at the user's stored value, and no
// load view left behind. Without the last the page would wait for an answer that is not coming.
TEST_P(ProfileAnswers, TipsByFieldAndTheStoredValueBack) {
    show();
    myEnv->answer = GetParam().code;
    auto field = GetParam().mood ? page->moodField() : page->nameField();
    ASSERT_TRUE(field);
    field->setText("坏话");
    EXPECT_FALSE(page->textFieldShouldReturn(*field));
    EXPECT_NE(tipText().find(GetParam().tip), std::string::npos) << tipText();
    EXPECT_EQ(field->text(), GetParam().mood ? "今天很开心" : "小白");
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
}

// 1002 gives a tip that names the field at fault, while 1001 gives the same network tip for both
// fields.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProfileAnswers,
    ::testing::Values(IllegalCase{"NameBanned", false, 1002, "用户昵称中存在非法字符"},
                      IllegalCase{"MoodBanned", true, 1002, "用户签名中存在非法字符"},
                      IllegalCase{"NameOffline", false, 1001, "无法连接网络"},
                      IllegalCase{"MoodOffline", true, 1001, "无法连接网络"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MyPageFixture, ANameSentShowsTheLoadViewAndTheServersAnswerRebuildsTheProfile) {
    show();
    page->nameField()->setText("大白");
    page->textFieldShouldReturn(*page->nameField());
    EXPECT_EQ(myEnv->calls.back(), "change 2 大白");
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    // The user object gets the new name before the page is told, because the rebuilt label and
    // field take their text from it.
    myEnv->user->setName("大白");
    page->OnChgUserInfo(true, "用户信息保存成功！", 2);
    app.runUntilIdle();
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    EXPECT_EQ(page->nameLabel()->text(), "大白");
    EXPECT_EQ(page->nameField()->text(), "大白");
}

// The empty name is stopped in the page itself: the tip appears and the environment is not asked.
TEST_F(MyPageFixture, AnEmptyNameSendsNothing) {
    show();
    page->nameField()->setText("");
    EXPECT_FALSE(page->textFieldShouldReturn(*page->nameField()));
    EXPECT_EQ(myEnv->count("change"), 0u);
    EXPECT_NE(tipText().find("昵称不能为空"), std::string::npos);
}

// ---- the area picker ----------------------------------------------------------------------

TEST_F(MyPageFixture, AreaPickerOpensOnTheUsersProvinceAndCity) {
    show();
    page->showPickView();
    // 广东省 is at 1 in the fixture's areas and 深圳市 at 1 among its cities. The wheel is checked as
    // well as the index, since the two could drift apart.
    EXPECT_EQ(page->areaSelectedIndex(), 1);
    EXPECT_EQ(page->areaSelectedCityIndex(), 1);
    EXPECT_TRUE(page->view()->viewWithTag(LRMyViewController::kAreaToolbarTag));
    EXPECT_EQ(page->pickerView()->selectedRowInComponent(1), 1);
}

struct PickerCase {
    const char* name;
    const char* userProvince;
    int pickProvince;  // -1: keep the opening's
    // The log line of the area command, province and city parted by a bar.
    const char* sent;
};

class AreaPicker : public MyPageFixture, public ::testing::WithParamInterface<PickerCase> {};

// Goes from opening the picker to the tool bar's done call. Afterwards the bar has to be gone and
// the last command has to carry the chosen pair.
TEST_P(AreaPicker, DoneSendsTheChosenProvinceAndCity) {
    myEnv->user->province.set(GetParam().userProvince);
    show();
    page->showPickView();
    auto picker = page->pickerView();
    if (GetParam().pickProvince >= 0)
        page->pickerViewDidSelectRow(*picker, GetParam().pickProvince, 0);
    // A province without cities still has one (empty) city row.
    EXPECT_GE(page->pickerViewNumberOfRowsInComponent(*picker, 1), 1);
    // Fetched before the done call, which takes the bar off the page.
    auto bar = std::dynamic_pointer_cast<KF_ToolbarView>(
        page->view()->viewWithTag(LRMyViewController::kAreaToolbarTag));
    ASSERT_TRUE(bar);
    page->didFinashed(*bar);
    EXPECT_EQ(myEnv->calls.back(), GetParam().sent);
    EXPECT_FALSE(page->view()->viewWithTag(LRMyViewController::kAreaToolbarTag));
}

// 火星 is not in the areas, so the province falls to 0, and 深圳市 is not found there, so the city does
// too: 北京市 and 东城区. Picking province 0 by hand sends 东城区 as well, though the picker opened on city
// 1: a new province starts again at its first city. 空省 sends an empty city.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaPicker,
    ::testing::Values(PickerCase{"Known", "广东省", -1, "area 广东省|深圳市"},
                      PickerCase{"UnknownProvince", "火星", -1, "area 北京市|东城区"},
                      PickerCase{"EmptyCityList", "广东省", 2, "area 空省|"},
                      PickerCase{"OtherProvinceFirstCity", "广东省", 0, "area 北京市|东城区"}),
    [](const auto& info) { return std::string(info.param.name); });

// The single row stands for no city at all, so asking for its title has to give an empty text
// instead of reading the empty list.
TEST_F(MyPageFixture, EmptyCityListShowsOneEmptyRow) {
    show();
    page->showPickView();
    page->pickerViewDidSelectRow(*page->pickerView(), 2, 0);
    EXPECT_EQ(page->pickerViewNumberOfRowsInComponent(*page->pickerView(), 1), 1);
    EXPECT_EQ(page->pickerViewTitleForRow(*page->pickerView(), 0, 1), "");
}

// ---- the head photo ----------------------------------------------------------------------

TEST_F(MyPageFixture, NoCameraHere) {
    show();
    // The headless platform offers no camera, so the page answers with a tip and opens no popover.
    page->showImagePicker(ui::ImagePickerSourceType::Camera);
    EXPECT_EQ(tipText(), "您的设备不支持此功能！");
    EXPECT_FALSE(page->photoPopoverController());
}

TEST_F(MyPageFixture, APictureFromTheLibraryIsUploadedAndThePopoverGoes) {
    // The fake hands this folder to the page as the photo library. It holds one small picture, the
    // one picked at index 0 below.
    myEnv->library = home.scratch.file("library");
    std::filesystem::create_directories(myEnv->library);
    gfx::Image::create(60, 40)->writePng(myEnv->library + "/a.png");
    show();
    page->showImagePicker(ui::ImagePickerSourceType::PhotoLibrary);
    ASSERT_TRUE(page->photoPopoverController());
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(
        page->photoPopoverController()->contentViewController());
    ASSERT_TRUE(picker);
    // Called for its effect, not its result: it brings up the picker's view before a photo is
    // picked from it.
    picker->view();
    ASSERT_TRUE(picker->pickPhotoAtIndex(0));
    EXPECT_EQ(myEnv->count("upload"), 1u);
    // The popover goes at the pick, but the load view stays until the server's answer.
    EXPECT_FALSE(page->photoPopoverController());
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    // The answer 5 ends the wait with the tip that the picture is too large.
    page->OnChgUserPhoto(5);
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    EXPECT_EQ(tipText(), "图片过大，上传失败！");
}

// ---- tabs and the wallet ------------------------------------------------------------------

TEST_F(MyPageFixture, TheTabShownAgainDoesNothing) {
    show();
    // The tab after the profile is the wallet, and opening it sends the first request for records.
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    EXPECT_EQ(myEnv->count("records"), 1u);
    // Kept to compare the pointer later: the same object shows that the panel was not built a
    // second time.
    auto wallet = page->view()->viewWithTag(LRMyViewController::kWalletPanelTag);
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    EXPECT_EQ(myEnv->count("records"), 1u);
    EXPECT_EQ(page->view()->viewWithTag(LRMyViewController::kWalletPanelTag), wallet);
}

// One purchase as the server lists it. Use 1 to 9 for n, since the day is written as a 0 followed
// by n and 10 would give 010.
nlohmann::json record(int n) {
    return {{"p_order_id", "A" + std::to_string(n)},
            {"user_id", 20001},
            {"pay_time", "2026-01-0" + std::to_string(n)},
            {"point", 1250},
            {"money", 8820},
            {"month", "2026-01"}};
}

TEST_F(MyPageFixture, ThreeRecordsAreTheLastPageAndPullsSendNothingMore) {
    show();
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    // The records go into the user first and the page is told afterwards; its list then has all
    // three.
    myEnv->user->addPurchaseValueWithList(nlohmann::json::array({record(1), record(2), record(3)}));
    page->OnGetPurchaseList(true);
    app.runUntilIdle();
    EXPECT_TRUE(page->isLast());
    EXPECT_EQ(page->purseList().size(), 3u);
    auto table = page->tableView();
    // Scrolls by the full content height, past the last row. Setting the offset is no drag, so the
    // end of the drag is reported by hand on the next line.
    table->setContentOffset({0, table->contentSize().height}, false);
    page->scrollViewDidEndDragging(*table, false);
    // The one request is the one sent when the tab opened; the pull added none.
    EXPECT_EQ(myEnv->count("records"), 1u);
}

TEST_F(MyPageFixture, APullAsksTheNextPageWithTheSpinnerUntilTheAnswer) {
    show();
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    std::vector<nlohmann::json> ten;
    nlohmann::json list = nlohmann::json::array();
    // The remainder keeps n between 1 and 9, so the tenth record repeats the first.
    for (int i = 0; i < 10; ++i) list.push_back(record(i % 9 + 1));
    myEnv->user->addPurchaseValueWithList(list);
    page->OnGetPurchaseList(false);
    app.runUntilIdle();
    auto table = page->tableView();
    table->setContentOffset({0, table->contentSize().height}, false);
    page->scrollViewDidEndDragging(*table, false);
    // NO means not from the start, which is the request for a following page.
    EXPECT_EQ(myEnv->calls.back(), "records NO");
    // False while a request is out, true when a pull may send one. The spinner in the table's
    // footer lives through the same time, until the answer.
    EXPECT_FALSE(page->isGetPurchaseList());
    EXPECT_TRUE(table->tableFooterView());
    page->OnGetPurchaseList(true);
    EXPECT_FALSE(table->tableFooterView());
}

// A request refused at once gets no answer, so the page has to undo its waiting state itself. If
// it did not, the spinner would stay and later pulls would be ignored.
TEST_F(MyPageFixture, APullRefusedAtOnceLeavesNoSpinnerAndTheNextPullAsksAgain) {
    show();
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 10; ++i) list.push_back(record(i % 9 + 1));
    myEnv->user->addPurchaseValueWithList(list);
    page->OnGetPurchaseList(false);
    app.runUntilIdle();
    // Switched off only now, so that the first page arrived normally and just the pull fails.
    myEnv->network = false;
    auto table = page->tableView();
    table->setContentOffset({0, table->contentSize().height}, false);
    page->scrollViewDidEndDragging(*table, false);
    EXPECT_FALSE(table->tableFooterView());
    EXPECT_TRUE(page->isGetPurchaseList());
    myEnv->network = true;
    page->scrollViewDidEndDragging(*table, false);
    // Two, because the fake logs the refused pull as well as the one that went out.
    EXPECT_EQ(myEnv->count("records NO"), 2u);
}

TEST_F(MyPageFixture, NoRecordsTitleOnceAPageArrived) {
    show();
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    // The title is looked up once and read twice, so its text has to change in place, without a
    // new label. The user has no records when the page is told.
    auto wallet = page->view()->viewWithTag(LRMyViewController::kWalletPanelTag);
    auto title = std::dynamic_pointer_cast<ui::Label>(
        wallet->viewWithTag(LRMyViewController::kRecordsTitleTag));
    EXPECT_EQ(title->text(), "充值记录");
    page->OnGetPurchaseList(true);
    EXPECT_EQ(title->text(), "充值记录:无");
}

// The record has no month here, so neither text may depend on it. 1250 points read as 12 元, the
// part below a hundred dropped, while the money, 8820, is shown as it is.
TEST(MyPageTexts, RecordAndBalanceTexts) {
    nlohmann::json r = {{"p_order_id", "X9"},
                        {"user_id", 20001},
                        {"pay_time", "2026-01-02"},
                        {"point", 1250},
                        {"money", 8820}};
    EXPECT_EQ(LRMyViewController::orderText(r), "订单号:X9");
    EXPECT_EQ(LRMyViewController::detailText(r), "ID:20001 已于2026-01-02 充值 12 元，共 8820 J点");
    EXPECT_EQ(LRMyViewController::balanceMarkup(8820),
              "<font face=AmericanTypewriter size=20 color=red>8820</font> J点");
    // The size 17 and black given here are the defaults. The tag overrides them with 20 and red
    // for the number, and the rest, with its leading space, becomes a second run.
    auto runs = LRFontMarkupLabel::parse(LRMyViewController::balanceMarkup(8820),
                                         gfx::Font::systemFont(17), gfx::Color::blackColor());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "8820");
    EXPECT_EQ(runs[0].font.pointSize, 20);
    EXPECT_EQ(runs[0].color, gfx::Color::redColor());
    EXPECT_EQ(runs[1].text, " J点");
}

// ---- the accounts -------------------------------------------------------------------------

platform::ValueDict account(const std::string& udid, int64_t id, const std::string& name) {
    // The UDID is the name an account logs in with and can differ from the numeric UserID; the
    // current user's is alice in the test of switching.
    return platform::ValueDict{{"UDID", platform::Value(udid)},
                               {"Name", platform::Value(name)},
                               {"photoNum", platform::Value(int64_t(3))},
                               {"UserID", platform::Value(id)}};
}

TEST_F(MyPageFixture, OneAccountGivesAContentWidthOf229) {
    myEnv->accounts = {account("20001", 20001, "小白")};
    show();
    page->settingAction(LRMyViewController::kProfileTabTag + 2);
    auto scroll = page->accountScrollView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->contentSize().width, 229);
}

TEST_F(MyPageFixture, TheCurrentAccountSaysAlreadyLoggedInAndSendsNoLogin) {
    // The first account matches the fixture's user in both name and ID, so choosing it must only
    // give a tip. The second has to log in with its UDID and the saved password.
    myEnv->accounts = {account("alice", 20001, "小白"), account("20002", 20002, "bob")};
    show();
    page->settingAction(LRMyViewController::kProfileTabTag + 2);
    page->switchUser(0);
    EXPECT_EQ(tipText(), "已登录");
    EXPECT_EQ(myEnv->count("login"), 0u);
    page->switchUser(1);
    EXPECT_EQ(myEnv->calls.back(), "login 20002 pw");
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    // A successful answer takes the full load view away and leaves the room, the last command in
    // the log.
    page->OnLoginWithType(1, 20002, "");
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(myEnv->calls.back(), "LogOutRoom");
}

TEST_F(MyPageFixture, LogOutThenTheLoginPageWithoutBack) {
    show();
    page->logOutUserAction();
    // Compares the whole log, so it checks the order and also that showing the page sent no
    // command. NO means the login page gets no way back.
    EXPECT_EQ(myEnv->calls, (std::vector<std::string>{"logOutCurrentUser", "enterLoginView 1 NO"}));
}

// ---- the downloaded-image button ----------------------------------------------------------

class RecordingPictures : public LRPictureSource {
  public:
    // Answers for kinds 1 to 3 and one name only. Kind 0 has no stored picture whatever the name.
    std::optional<std::string> localPath(const std::string& name, int32_t type) const override {
        if (type >= 1 && type <= 3 && name == storedName) return storedPath;
        return std::nullopt;
    }
    // Only notes the address. No picture arrives until the test calls announce().
    void addDownImageWithImageUrl(const std::string& url, int32_t type) override {
        downloads.push_back(url);
    }
    platform::NotificationCenter& notifications() override { return center; }
    std::string storedName;
    std::string storedPath;
    std::vector<std::string> downloads;
    platform::NotificationCenter center;
};

// Sets up a button whose source already has 1.png on disk, so a test chooses between stored and
// downloaded by the address and the kind.
class ButtonViewTest : public MyPageFixture {
  public:
    void SetUp() override {
        MyPageFixture::SetUp();
        source = std::make_shared<RecordingPictures>();
        button = std::make_shared<LRButtonView>(ui::Rect{0, 0, 130, 130});
        button->setPictureSource(source);
        picture = gfx::Image::create(4, 4);
        source->storedName = "1.png";
        source->storedPath = home.scratch.file("1.png");
        picture->writePng(source->storedPath);
    }
    // Plays the end of a download: a notification named by the address, with the picture inside.
    // The parameter's type fixes what std::any holds, which matters because reading it back needs
    // exactly the same type.
    void announce(const std::string& url, gfx::ImagePtr image) {
        source->center.post(url, std::any(image));
        app.runUntilIdle();
    }
    std::shared_ptr<RecordingPictures> source;
    std::shared_ptr<LRButtonView> button;
    gfx::ImagePtr picture;
};

TEST_F(ButtonViewTest, AStoredPictureShowsAtOnceWithoutADownload) {
    // The last part of the address, 1.png, is the stored name, so the file is shown with no wait.
    button->setImageViewWithPath("http://pic.test/face/1.png", 1);
    EXPECT_TRUE(source->downloads.empty());
    EXPECT_TRUE(button->backgroundImageForState(ui::ControlStateNormal));
}

// The file is stored here too, but the source gives no path for kind 0, so the button has to fetch
// it.
TEST_F(ButtonViewTest, KindZeroAlwaysDownloads) {
    button->setImageViewWithPath("http://pic.test/face/1.png", 0);
    EXPECT_EQ(source->downloads, (std::vector<std::string>{"http://pic.test/face/1.png"}));
}

// The first address is still loading when the second is shown from disk. Its late arrival must not
// replace the newer picture, or a reused button would show the wrong face.
TEST_F(ButtonViewTest, KeepsTheLatestAddress) {
    button->setImageViewWithPath("http://pic.test/a/2.png", 2);
    button->setImageViewWithPath("http://pic.test/face/1.png", 1);  // stored
    auto shown = button->backgroundImageForState(ui::ControlStateNormal);
    announce("http://pic.test/a/2.png", gfx::Image::create(8, 8));
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal), shown);
    // A later download of a third address shows when it arrives.
    button->setImageViewWithPath("http://pic.test/a/3.png", 2);
    auto third = gfx::Image::create(9, 9);
    announce("http://pic.test/a/3.png", third);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal), third);
    EXPECT_EQ(button->willImage(), third);
}

// An empty address must not end the wait for the earlier one: the picture that then arrives is
// still shown.
TEST_F(ButtonViewTest, AnEmptyAddressLeavesTheButtonAsItWas) {
    button->setImageViewWithPath("http://pic.test/a/3.png", 2);
    button->setImageViewWithPath("", 2);
    EXPECT_EQ(button->observedUrl(), "http://pic.test/a/3.png");
    auto third = gfx::Image::create(9, 9);
    announce("http://pic.test/a/3.png", third);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal), third);
}

// The source would hand out a path for this name, so the recorded download shows that the button
// did not take it as a stored one.
TEST_F(ButtonViewTest, APathInTheAddressIsNoStoredName) {
    source->storedName = "..";
    button->setImageViewWithPath("http://pic.test/a/..", 1);
    EXPECT_EQ(source->downloads.size(), 1u);
}

// ---- a picture for a person ---------------------------------------------------------------

TEST_F(MyPageFixture, RendersEachTab) {
    myEnv->accounts = {account("alice", 20001, "小白"), account("20002", 20002, "bob")};
    myEnv->user->setBrithdayString("1995-6-18");
    // Replaces the fixture's three areas, so their positions no longer hold in this test.
    myEnv->areas = home.utility->getAdressConfigList();  // the built-in list
    // As the hall shows it: the 628 x 630 panel over a dark cover.
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, 1024, 768});
    cover->setBackgroundColor(gfx::Color::white(0, 1));
    app.show(cover);
    // Built without show(), because the page has to sit in the cover at its own frame. The two
    // appearance calls around addSubview are therefore made by hand, in the order a shown page
    // gets them.
    page = std::make_shared<LRMyViewController>(myEnv, baseEnv);
    page->view()->setFrame(ui::Rect{198, 69, 628, 630});
    page->viewWillAppear(false);
    cover->addSubview(page->view());
    page->viewDidAppear(false);
    // Without this variable the states are still drawn and checked, but no files are written.
    const char* out = std::getenv("RC_MY_PAGE_PNG_DIR");
    auto render = [&](const char* name) {
        app.runUntilIdle();
        EXPECT_TRUE(app.render());  // the picker's bar joins at the first draw
        if (out) app.renderPng(std::string(out) + "/" + name + ".png");
    };
    render("my-profile");
    page->showPickView();
    app.advance(1);
    render("my-area");
    page->hidePickView();
    // On a province with long names.
    myEnv->user->province.set("新疆维吾尔自治区");
    myEnv->user->city.set("克孜勒苏柯尔克孜自治州");
    page->showPickView();
    app.advance(1);
    render("my-area-long-names");
    page->hidePickView();
    page->settingAction(LRMyViewController::kProfileTabTag + 1);
    myEnv->user->addPurchaseValueWithList(nlohmann::json::array({record(1), record(2)}));
    page->OnGetPurchaseList(true);
    render("my-wallet");
    page->settingAction(LRMyViewController::kProfileTabTag + 2);
    render("my-accounts");
}

}  // namespace
