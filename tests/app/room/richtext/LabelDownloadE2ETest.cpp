// A chat face the client lacks, fetched through the application's picture
// queue from the web stand-in on loopback: the label asks once, the queue
// stores the picture in the Documents folder and posts the URL's notice, the
// label redraws and then draws the downloaded picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/room/richtext/TQPictureQueueEnvironment.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "localservice/web/WebStandin.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/testkit/HeadlessApp.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/web/LRWebClientManager.h"
#include "tests/support/ScratchDir.h"

namespace download_test {

constexpr const char* kPath = "/rx/EmotionsImage/wave.gif";

// A 20 x 20 red picture, as PNG bytes.
ls::web::Answer redPicture() {
    auto picture = gfx::Image::create(20, 20);
    cairo_t* cr = cairo_create(picture->surface());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(picture->surface());
    auto bytes = picture->pngBytes();
    ls::web::Answer a;
    a.body.assign(bytes.begin(), bytes.end());
    // The bytes are PNG although the path ends in .gif, so the tests see red only if the picture
    // is decoded by its content and not by its name.
    a.contentType = "image/png";
    return a;
}

// Keeps the base class's queue and notification centre, and replaces the text widths, the
// pictures' host and the face list with fixed values. It holds a plain reference to the LRUitily,
// which must outlive it.
class QueueEnvironment : public TQPictureQueueEnvironment {
  public:
    QueueEnvironment(services::pictures::LRDownImageQueue& queue,
                     platform::NotificationCenter& center, LRUitily& utility, std::string host)
        : TQPictureQueueEnvironment(queue, center, utility),
          utility_(utility),
          host_(std::move(host)) {}
    // Fixed widths make the pixel positions computable: "hi" is 2 x 7 = 14 wide, so the 20-wide
    // picture covers x 14 to 34 and its centre is at 24.
    TQTextMeasurer& measurer() override { return fixed_; }
    // The queue is built on the same LRUitily, so the label looks for the picture in the folder
    // where the queue stores it.
    std::optional<std::string> pathAtDocument(const std::string& name) override {
        return utility_.PathAtDocument(name);
    }
    std::string emotionsHost() override { return host_; }
    const model::ChatFaceList& chatFaceList() override { return faces_; }

  private:
    LRUitily& utility_;
    std::string host_;
    TQFixedMeasurer fixed_;
    model::ChatFaceList faces_{{"face_smile", "/wx"}};
};

class LabelDownloadE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        // Started first, because base() is needed below both for the web hosts and for the label's
        // picture host.
        ASSERT_TRUE(standin.start());
        folders = std::make_unique<platform::AppFolders>(scratch.path() + "/home");
        ASSERT_TRUE(folders->create());
        defaults = std::make_unique<platform::UserDefaults>(scratch.file("defaults.json"));
        credentials = std::make_unique<platform::CredentialStore>(scratch.file("credentials.json"));
        LRUitily::Environment u;
        u.defaults = defaults.get();
        u.credentials = credentials.get();
        u.folders = folders.get();
        u.settings = &settings;
        u.clock = &app.clock();
        utility = std::make_unique<LRUitily>(u);
        services::web::LRWebClientConfig config;
        config.hosts = services::web::WebHosts::allOn(standin.base());
        hub = std::make_unique<services::web::LRWebClientManager>(
            app.loop(), config, nullptr, services::web::LRWebClientCollaborators{}, nullptr,
            &center);
        // Takes the hub and the utility by reference, so both must exist before it.
        queue = std::make_unique<services::pictures::LRDownImageQueue>(
            services::pictures::LRDownImageQueue::environmentOf(
                *hub, *utility, [](int64_t) {}, 5000));
        env = std::make_shared<QueueEnvironment>(*queue, center, *utility, standin.base());

        label = TQTextStyleLabel::initWithText("hi\x02");
        label->setEnvironment(env);
        label->setFrame({0, 0, 300, 20});
        label->imageSize = {20, 20};
        label->startAddAttribution();
        // The parse type and the control string are set before endAddAttribution, which builds the
        // pieces from them. The entry "2:wave.gif" puts the picture at index 2, where the \x02
        // stands after "hi".
        label->textParseType = TQTextStyleLabel::kParseControl;
        label->control = "ff:,B,0,0|2:wave.gif";
        label->endAddAttribution();
    }
    // Shown (and so drawn) only once the stand-in has its answer.
    void show() { app.show(label); }
    void TearDown() override {
        // Null when an ASSERT in SetUp gave up early; gtest still runs TearDown then.
        if (label) label->removeFromSuperview();
        label.reset();
        standin.release();
        // Users go before what they use: the label, the queue, the hub it was built on, then the
        // server. env still refers to the queue after this, which is why the label has to be gone
        // by now.
        queue.reset();
        hub.reset();
        standin.stop();
    }
    // Every download ended and its notice delivered.
    void settle() {
        // The order matters: a notice is posted when a download ends, so the loop is run only
        // after the queue has finished, or the notice could arrive too late to be delivered here.
        queue->queue().waitUntilAllOperationsAreFinished();
        app.runUntilIdle();
    }
    // The picture stands right after "hi" (14 wide).
    gfx::Color pictureCentre() { return app.pixel(14 + 10, 10); }

    testkit::HeadlessApp app;
    rctest::ScratchDir scratch;
    ls::web::WebStandin standin;
    platform::NotificationCenter center;
    platform::Settings settings;
    std::unique_ptr<platform::AppFolders> folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::CredentialStore> credentials;
    // Holds raw pointers to the settings, folders, defaults and credentials. They are declared
    // above it, so they are destroyed after it.
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::unique_ptr<services::pictures::LRDownImageQueue> queue;
    std::shared_ptr<QueueEnvironment> env;
    std::shared_ptr<TQTextStyleLabel> label;
};

TEST_F(LabelDownloadE2E, DownloadedOnceThenDrawnAfterItsNotice) {
    standin.script(kPath, redPicture());
    show();
    app.render();
    EXPECT_NE(pictureCentre().hex(), gfx::Color::redColor().hex());
    // The first answer may still be on its way here, so a second draw must not send a second
    // request.
    app.render();  // drawn again while on its way: asked for once
    settle();
    EXPECT_EQ(standin.requestCount(kPath), 1u);
    EXPECT_TRUE(utility->PathAtDocument("wave.gif").has_value());
    // Nothing in the test marked the label; this comes from the notice.
    EXPECT_TRUE(label->needsDisplay());
    app.render();
    EXPECT_EQ(pictureCentre().hex(), gfx::Color::redColor().hex());
    app.render();
    settle();
    EXPECT_EQ(standin.requestCount(kPath), 1u);
    EXPECT_EQ(label->pendingDownloadCount(), 0u);
}

TEST_F(LabelDownloadE2E, AFailedDownloadIsAskedForAgainOnlyAfterTheRetryTime) {
    ls::web::Answer missing;
    missing.status = 404;
    standin.script(kPath, missing);
    show();
    app.render();
    settle();
    EXPECT_EQ(standin.requestCount(kPath), 1u);
    // Forces a real draw within the retry time. Without it the render could skip the label, and
    // the unchanged count would prove nothing.
    label->setNeedsDisplay();
    app.render();
    settle();
    EXPECT_EQ(standin.requestCount(kPath), 1u);
    // The constant is in milliseconds and advance() takes seconds.
    app.advance(TQTextStyleLabel::kDownloadRetryMs / 1000.0);
    standin.script(kPath, redPicture());
    label->setNeedsDisplay();
    app.render();
    settle();
    EXPECT_EQ(standin.requestCount(kPath), 2u);
    // No setNeedsDisplay here: the notice of the successful download has to bring about this draw.
    app.render();
    EXPECT_EQ(pictureCentre().hex(), gfx::Color::redColor().hex());
}

}  // namespace download_test
