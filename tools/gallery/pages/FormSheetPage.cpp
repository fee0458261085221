// A form sheet over the hall: the feedback page in a navigation controller
// with its back ("返回", its title moved by UIKit's half-inset rule) and
// finish items centred in the 44-point bar; its text view takes the
// keyboard, and the sheet rides up over it, below the status bar.
#include "app/base/LRNavigationController.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Shared by the page, which puts it on the text view, and the script, which looks the view up by
// it.
constexpr int kTextViewTag = 7113;

class Feedback : public ui::ViewController {
  public:
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::rgba(0.96, 0.94, 0.9));
        auto box = std::make_shared<ui::View>(Rect{30, 25, 480, 203});
        box->setBackgroundColor(Color::whiteColor());
        box->setCornerRadius(10);
        box->setBorderWidth(1);
        box->setBorderColor(Color::rgba(0.85, 0.8, 0.75));
        view()->addSubview(box);
        // The text view is a sibling laid over the box, 5 points in from each edge (35 to 505
        // inside 30 to 510). It is added after the box so that it lies on top, and its clear
        // background lets the rounded white box show through.
        auto text = std::make_shared<ui::TextView>(Rect{35, 30, 470, 193});
        text->setTag(kTextViewTag);
        text->setFont(gfx::Font::systemFont(15));
        text->setBackgroundColor(Color::clear());
        text->setReturnKeyType(ui::ReturnKeyType::Done);
        view()->addSubview(text);
        // Right-aligned with its frame ending at 430 + 80 = 510, in line with the box's right
        // edge.
        auto count = std::make_shared<ui::Label>(Rect{430, 235, 80, 20});
        count->setTextAlignment(gfx::TextAlignment::Right);
        count->setText("50");
        view()->addSubview(count);
    }
};

class Host : public ui::ViewController {
  public:
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::rgba(0.2, 0.25, 0.35));
        for (int i = 0; i < 4; ++i) {
            // Tiles start at 40, 285, 530 and 775 and end at 1000, with gaps of 20. The literal
            // 40.0 makes the sum a double, as brace initialisation rejects narrowing from a
            // computed int.
            auto tileView = std::make_shared<ui::View>(Rect{40.0 + i * 245, 80, 225, 300});
            tileView->setBackgroundColor(Color::rgba(0.35, 0.42, 0.55));
            tileView->setCornerRadius(6);
            view()->addSubview(tileView);
        }
    }
};

// Keeps both controllers alive for as long as the caller holds the pointer that the build function
// returns. The host exists from the start; the sheet is filled in once its root page has been
// made.
struct Scene {
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<LRNavigationController> sheet;
};

std::shared_ptr<void> build(ui::Window& w) {
    auto scene = std::make_shared<Scene>();
    ui::setRootViewController(w, scene->host);
    gallery::pageTitle(w,
                       "表单 Form sheet: bar items centred, the sheet rides up over the keyboard");
    w.setBackgroundColor(Color::blackColor());
    auto page = std::make_shared<Feedback>();
    page->setTitle("意见反馈");
    scene->sheet = LRNavigationController::initWithRootViewController(page);
    scene->sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    // Presented without animation, so the sheet is already in place when the script starts typing.
    scene->host->presentViewController(scene->sheet, false);
    scene->sheet->setUpTitleView("意见反馈");
    // The actions of both bar items are empty: they are here for their looks and position, and
    // tapping them does nothing.
    scene->sheet->setUpLeftItem(
        std::string("返回"), std::nullopt, [] {}, 0);
    scene->sheet->setUpRightItem(std::string("完成"), std::nullopt, [] {});
    return scene;
}

void script(testkit::HeadlessApp& app) {
    // Focus has to come before the typing: the text goes to the first responder, and taking focus
    // is also what brings up the keyboard.
    if (auto text = app.find(kTextViewTag)) text->becomeFirstResponder();
    app.typeText("视频卡住了，声音也断断续续 (the video froze)");
    // Gives the keyboard and the sheet's ride upward time to finish before the picture is taken.
    app.advance(0.4);
}

}  // namespace

RC_GALLERY_LIVE_PAGE("formsheet", "a form sheet with bar items, ridden up over the keyboard", build,
                     script);
