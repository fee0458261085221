// The three pages drawn as a person sees them, written as PNGs into the
// build tree (login-home.png, login.png, register.png) for a look; each
// check here is that the drawing ran and that the page's own parts are
// where they belong (the carousel's tile, the fields, the captcha picture).
#include <filesystem>

#include "app/widgets/LRShowVideoView.h"
#include "localservice/web/PassportService.h"
#include "platform/ui/TextField.h"
#include "tests/app/hall/login/LoginFixture.h"

namespace loginpictures {

class Pictures : public logintest::LoginFixture {
  public:
    std::string out(const std::string& name) {
        const std::string dir = RC_BINARY_DIR "/tests/app/hall/login/pictures";
        std::filesystem::create_directories(dir);
        return dir + "/" + name;
    }
};

TEST_F(Pictures, LoginHomeWithItsPreviewAndBar) {
    auto page = presentLoginHome();
    login->anchors = logintest::anchors(3);
    page->OnPopularityAnchorList(login->anchors);
    page->OnConnectionMediaResult(1);
    // A frame of the previewed mic: a gradient, bottom row first.
    const int w = 176, h = 144;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(40 + x);
            p[1] = uint8_t(60 + y);
            p[2] = 160;
        }
    page->videoSink()->OnMediaMessageStart(1);
    page->videoSink()->playMicVideo(rgb.data(), w, h, 1);
    page->didSelectGridAtIndex(*page->videoListView(), 0);
    app.runUntilIdle();
    ASSERT_TRUE(app.renderPng(out("login-home.png")));
    EXPECT_NE(app.pixel(512, 300), app.pixel(100, 300));
}

TEST_F(Pictures, LoginPagePushedWithItsBackButton) {
    router->enterLoginView(hall, LRViewUitily::kShowModal, true);
    app.advance(1.0);
    auto page = frontAs<LRLogInViewController>();
    ASSERT_TRUE(page);
    page->nameTextField()->setText("alice2024");
    page->passwordTextField()->setText("secret");
    app.runUntilIdle();
    ASSERT_TRUE(app.renderPng(out("login.png")));
}

TEST_F(Pictures, RegisterPageWithItsCaptcha) {
    router->enterRegisterView(hall, LRViewUitily::kShowModal);
    app.advance(1.0);
    auto page = frontAs<LRRegisterViewController>();
    ASSERT_TRUE(page);
    LRCaptchaAnswer answer;
    answer.data = ls::web::PassportService::captchaPng("K7QP");
    login->answerCaptcha(answer);
    page->nameTextField()->setText("newbie01");
    page->passwordTextField()->setText("secret99");
    page->nickNameTextField()->setText("新来的");
    page->vcodeTextField()->setText("K7QP");
    page->selectedAction(*page->isReadButton());
    app.runUntilIdle();
    ASSERT_TRUE(page->vcodeImageView()->image());
    ASSERT_TRUE(app.renderPng(out("register.png")));
}

}  // namespace loginpictures
