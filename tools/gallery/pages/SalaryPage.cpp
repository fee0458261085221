// The room salary page in its popover, as the room's page of other apps
// opens it, with the web stand-in's pay-check answer: the stand-in's other
// services listen on a loopback port of their own, the page's query is asked
// of them over HTTP, and the answer's wage attributes reach the page as the
// manager hands them on. "salary" the page with its figures and claim button.
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRRoomSalaryViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"
#include "localservice/web/OtherWebServices.h"
#include "localservice/web/WebStandin.h"
#include "model/items/XmlElement.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/PopoverController.h"
#include "services/webservices/LROtherWebClientDelegate.h"
#include "tools/gallery/PageRegistry.h"

namespace {

using services::webservices::PayCheckRecord;

// Answers the salary page's query from a local web server and hands the result on through the main
// loop. The render function starts that server first, because the environment needs its base
// address, then puts the page into a navigation controller inside a popover over a plain backdrop.
// When the page asks for pay checks, the environment fetches and parses the XML and posts the
// record to the delegate. The loop has to run before the picture is taken, or the answer would
// still be queued.
class StandinSalaryEnvironment : public LRSidePagesEnvironment {
  public:
    explicit StandinSalaryEnvironment(std::string base) : base_(std::move(base)) {}
    void takeOtherDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) override {
        delegate_ = d;
    }
    // The request blocks until it is answered or fails. A failed request, an unreadable document
    // or one without a wage element leaves the record empty, and the delegate is told so with an
    // empty optional.
    void selectPayChecks(const std::string& userId, const std::string& roomId) override {
        std::optional<PayCheckRecord> record;
        httplib::Client client(base_);
        auto answer =
            client.Get("/chat/paychecks_v_3_xml.php?hall=1&hid=" + roomId + "&uid=" + userId);
        auto root = answer ? model::parseXmlDocument(answer->body) : nullptr;
        for (const auto& wage : root ? root->elementsNamed("wage") : model::XmlElementList{}) {
            PayCheckRecord r;
            // The page itself names the attributes it shows, so the record follows its rows; the
            // two flags below are not taken from that row list.
            for (int row = 0; row < LRRoomSalaryViewController::kRows; ++row) {
                const char* key = LRRoomSalaryViewController::answerKey(row);
                r[key] = wage->attributeText(key);
            }
            for (const char* key : {"is_wage", "is_receive"}) r[key] = wage->attributeText(key);
            // With several wage elements the last one wins.
            record = std::move(r);
        }
        std::weak_ptr<services::webservices::LROtherWebClientDelegate> d = delegate_;
        // Posted, not called directly, so the page gets its answer after this method has returned.
        // The weak pointer lets a page that has gone in the meantime miss the answer without harm.
        ui::mainLoop().post([d, record] {
            if (auto s = d.lock()) s->OnSelectPayCheck(record);
        });
    }

  private:
    std::string base_;
    // Weak, so the environment does not keep its delegate alive.
    std::weak_ptr<services::webservices::LROtherWebClientDelegate> delegate_;
};

// Stands behind the popover in place of the room, with its class name and a dark background.
class SalaryBackdrop : public LRBaseViewController {
  public:
    const char* className() const override { return "LRRoomViewController"; }
    void viewDidLoad() override {
        LRBaseViewController::viewDidLoad();
        view()->setBackgroundColor(gfx::Color::rgba(0.16, 0.09, 0.1, 1));
    }
};

gfx::ImagePtr renderSalary() {
    ls::web::WebStandin web;
    // Port 0 asks the system for a free one, so base() is read after the start. Without a server
    // there is no picture.
    if (!web.start(0)) return nullptr;
    ls::web::OtherServicesConfig config;
    config.pictureBase = web.base();
    ls::web::installOtherServices(web, config);
    testkit::HeadlessApp app;
    auto env = std::make_shared<StandinSalaryEnvironment>(web.base());
    auto base = std::make_shared<SalaryBackdrop>();
    base->setShouldShowBaseImageView(false);
    app.showController(base);
    app.runUntilIdle();
    // The stack starts without a root; the salary page is pushed into it below.
    auto nav = LRNavigationController::initWithRootViewController(nullptr);
    nav->setBackImageString(std::nullopt);
    auto popover = std::make_shared<ui::PopoverController>(nav);
    popover->setPopoverContentSize({320, 460});
    auto page = std::make_shared<LRRoomSalaryViewController>(env);
    // Both ids are set before the push, so they are in place when the page comes to build its
    // query.
    page->setRoomId("10001");
    page->setUserId("10001");
    page->setPopoverController(popover);
    DisableExtendedLayoutEdges(*page);
    nav->pushViewController(page, false);
    page->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
    popover->presentPopoverFromRect({275, 480, 50, 50}, *base->view(),
                                    ui::PopoverArrowDirectionLeft, false);
    app.runUntilIdle();
    app.advance(0.5);
    // A second run handles what was queued while the clock moved.
    app.runUntilIdle();
    auto picture = app.render();
    // The popover closes after the picture and before the server stops, so the page is off the
    // screen when its service ends.
    popover->dismissPopoverAnimated(false);
    app.runUntilIdle();
    web.stop();
    return picture;
}

}  // namespace

RC_GALLERY_PAGE("salary", "the room salary page with the stand-in's pay-check answer",
                renderSalary);
