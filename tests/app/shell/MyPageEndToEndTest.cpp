// The my page over the composition root against the local service's
// stand-ins: the name edited through the account server, a head photo picked
// from the photo folder, uploaded to the web stand-in and shown from it, and
// a switch to another saved account.
#include <gtest/gtest.h>

#include <mutex>

#include "app/hall/my/LRMyViewController.h"
#include "app/shell/LRShellEnvironments.h"
#include "app/shell/LRShellItemEnvironment.h"
#include "app/shell/LRShellMyEnvironment.h"
#include "app/widgets/LRButtonView.h"
#include "app/widgets/LRPictureSource.h"
#include "platform/ui/Label.h"
#include "tests/app/shell/CompositionFixture.h"

namespace {

// The model items' picture hosts on the web stand-in (the process's settings
// name the demo's).
class StandinItems : public LRShellItemEnvironment {
  public:
    // The body runs after the base class is built and sets only the two picture hosts; the rest of
    // hosts_ keeps the defaults of model::ItemHosts.
    StandinItems(services::web::LRWebClientManager& hub, platform::RunLoop& loop,
                 const std::string& base)
        : LRShellItemEnvironment(hub, loop) {
        hosts_.pictureHost = base;
        hosts_.uploadPictureHost = base;
    }
    // Returns a reference into this object, so it is good only while the object lives; the
    // fixture's items member keeps it alive during a test.
    const model::ItemHosts& hosts() override { return hosts_; }

  private:
    model::ItemHosts hosts_;
};

// Closes the picture's round trip: the upload handler keeps the posted bytes, and the picture
// handler serves those same bytes back under the name the client chose. Each test logs in first
// and then calls showPage, which builds the page over the environments that TearDown later
// detaches.
class MyPageEndToEnd : public shelltest::CompositionFixture {
  public:
    void tweakSettings() override {
        settings.set("/modelItems/pictureHost", web.base());
        settings.set("/modelItems/uploadPictureHost", web.base());
        // The uploaded photo is served back from where the client looks.
        web.respond("/FlashImageCropper/upload.php", [this](const ls::web::LoggedRequest& r) {
            // The test body reads these two strings as well, so both sides take uploadMutex.
            std::lock_guard<std::mutex> lock(uploadMutex);
            uploaded = r.body;
            uploadedName = r.value("name").value_or("");
            ls::web::Answer a;
            // The answer is the path of the stored picture: the name 10001_32000.png gives
            // /upload/uploadimg/10001_32000.png, which is the one path the handler below is
            // registered for.
            a.body = "/upload/uploadimg/" + uploadedName;
            return a;
        });
        web.respond("/upload/uploadimg/10001_32000.png", [this](const ls::web::LoggedRequest&) {
            std::lock_guard<std::mutex> lock(uploadMutex);
            ls::web::Answer a;
            // Until an upload has arrived the picture is a 404, so a download made too early
            // cannot pass for the uploaded photo.
            a.status = uploaded.empty() ? 404 : 200;
            a.body = uploaded;
            a.contentType = "image/png";
            return a;
        });
    }
    // Undoes showPage from the page down: the page goes before the environments it was given, and
    // those are detached before the base class's TearDown, since they were built on the
    // composition. The null checks cover a test that failed before showPage.
    void TearDown() override {
        if (page) page->view()->removeFromSuperview();
        page.reset();
        LRPictureSource::setShared(nullptr);
        if (myEnv) myEnv->detach();
        // Cleared only while it is still this fixture's own, so an environment set by someone else
        // stays.
        if (items && model::itemEnvironment() == items) model::setItemEnvironment(nullptr);
        if (baseEnv) baseEnv->detach();
        CompositionFixture::TearDown();
    }
    // The shared picture source and the item environment are process-wide and are put in place
    // before the page is made, so that the page's first pictures already go through them.
    void showPage() {
        pictures = std::make_shared<LRQueuePictureSource>(*utility, composition->pictures(),
                                                          hub().notificationCenter());
        LRPictureSource::setShared(pictures);
        items = std::make_shared<StandinItems>(hub(), app.loop(), web.base());
        model::setItemEnvironment(items);
        myEnv = std::make_shared<LRShellMyEnvironment>(*composition, std::weak_ptr<LRViewUitily>());
        baseEnv =
            std::make_shared<LRShellBaseEnvironment>(*composition, std::weak_ptr<LRViewUitily>());
        page = std::make_shared<LRMyViewController>(myEnv, baseEnv);
        app.showController(page);
        app.runUntilIdle();
    }

    std::mutex uploadMutex;
    std::string uploaded;
    std::string uploadedName;
    std::shared_ptr<LRPictureSource> pictures;
    std::shared_ptr<StandinItems> items;
    std::shared_ptr<LRShellMyEnvironment> myEnv;
    std::shared_ptr<LRShellBaseEnvironment> baseEnv;
    std::shared_ptr<LRMyViewController> page;
};

TEST_F(MyPageEndToEnd, EditTheNameThroughTheAccountServer) {
    logIn();
    showPage();
    auto field = page->nameField();
    ASSERT_TRUE(field);
    field->setText("新名字");
    page->textFieldShouldReturn(*field);
    // Checked before the loop runs again, while the server's answer is still outstanding.
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    ASSERT_TRUE(runUntil([&] { return page->nameLabel()->text() == "新名字"; }));
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
    EXPECT_EQ(hub().currentUserItem()->name(), "新名字");
    EXPECT_EQ(page->nameField()->text(), "新名字");
}

TEST_F(MyPageEndToEnd, AHeadPhotoFromThePhotoFolderIsUploadedAndShown) {
    logIn();
    // One picture in the photo library, as the album keeps it.
    auto photo = gfx::Image::create(120, 90);
    // 120 x 90 is not square, so the upload has to be cut to 90 x 90 before it is scaled to 80 x
    // 80.
    std::vector<uint8_t> png = photo->pngBytes();
    utility->savePhotosAlbum(std::string(png.begin(), png.end()));
    showPage();
    page->showImagePicker(ui::ImagePickerSourceType::PhotoLibrary);
    ASSERT_TRUE(page->photoPopoverController());
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(
        page->photoPopoverController()->contentViewController());
    ASSERT_TRUE(picker);
    picker->view();  // loads the library
    ASSERT_EQ(picker->photoPaths().size(), 1u);
    ASSERT_TRUE(picker->pickPhotoAtIndex(0));
    // The new number is also the second half of the uploaded name: user 10001 and 32000 make
    // 10001_32000.png.
    ASSERT_TRUE(runUntil([&] { return hub().currentUserItem()->phoneNum() == 32000; }));
    {
        // The lock ends with this block. Held over the wait below, it would block the picture
        // handler, which takes the same mutex, and the download could not be answered.
        std::lock_guard<std::mutex> lock(uploadMutex);
        EXPECT_EQ(uploadedName, "10001_32000.png");
        // The centred square, scaled to 80 x 80.
        auto sent = gfx::Image::fromPng(std::vector<uint8_t>(uploaded.begin(), uploaded.end()));
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->pixelWidth(), 80);
    }
    // Shown once the download of the new address arrives.
    ASSERT_TRUE(runUntil([&] {
        auto shown = page->photoImageView()->backgroundImageForState(ui::ControlStateNormal);
        // The width tells the uploaded copy, 80 pixels, from the picked photo, 120 pixels; the
        // image may still be null while the download runs.
        return shown && shown->pixelWidth() == 80;
    }));
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
}

TEST_F(MyPageEndToEnd, SwitchToAnotherSavedAccount) {
    logIn("alice");
    // Set before the login starts, because the account server answers with what was scripted last:
    // bob becomes user 10002.
    account->setLoginAnswer(1, 10002, 78, "", 0);
    ASSERT_EQ(bridge().loginWithUserName(std::string("bob"), std::string("pw-shell-2")),
              LROMGWebClientManager::kStarted);
    ASSERT_TRUE(runUntil([&] {
        auto u = hub().currentUserItem();
        // isLogin alone could still stand from alice's login; the ID shows that bob's has taken
        // over.
        return bridge().isLogin && u && u->ID.get() == 10002;
    }));
    app.advance(0.5);
    showPage();
    page->settingAction(LRMyViewController::kProfileTabTag + 2);
    auto accounts = utility->getAccountUserList();
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 2u);
    // The current account first: bob; alice's tile is the second.
    account->setLoginAnswer(1, 10001, 79, "", 0);
    page->switchUser(1);
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    ASSERT_TRUE(runUntil([&] {
        auto u = hub().currentUserItem();
        return bridge().isLogin && u && u->ID.get() == 10001 &&
               !page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag);
    }));
    ASSERT_TRUE(account->lastLogin());
    // The ID 10001 comes from the scripted answer whatever name was sent, so the name the server
    // received is what proves that alice's saved account was used.
    EXPECT_EQ(account->lastLogin()->name, "alice");
    page->switchUser(0);  // alice now stands first: she is logged in
    auto tip = page->view()->viewWithTag(LRBaseViewController::kTextTipTag);
    EXPECT_TRUE(tip);
}

}  // namespace
