// Action sheets: the user list's report sheet (two reasons and a cancel
// button, which the iPad does not draw) and the hall's info sheet (four
// buttons and an empty cancel title), each from its button; a line names the
// last index chosen.
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Label.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Receives the choice from both sheets and writes it to the status line. The build function sets
// status before it creates either button, so the label is in place by the time a sheet can call
// back.
class Sheets : public ui::ActionSheetDelegate {
  public:
    std::shared_ptr<ui::Label> status;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& s, int index) override {
        status->setText("clickedButtonAtIndex " + std::to_string(index) + " (cancel index " +
                        std::to_string(s.cancelButtonIndex()) + ") \"" +
                        s.buttonTitleAtIndex(index) + "\"");
    }
};

std::shared_ptr<ui::Button> button(ui::Window& w, const std::string& title, const Rect& frame) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(title, ui::ControlStateNormal);
    b->setBackgroundColor(Color::rgba(0.2, 0.45, 0.85));
    b->setCornerRadius(6);
    w.addSubview(b);
    return b;
}

// The returned pointer is the strong reference that keeps the delegate alive, and the caller has
// to hold it as long as the page is shown. Once it is dropped, the weak pointers in the actions no
// longer lock and a tap opens nothing.
std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w, "操作表 ActionSheet: buttons numbered destructive, others, cancel last");
    auto sheets = std::make_shared<Sheets>();
    sheets->status = gallery::pageCaption(w, {20, 64, 900, 20}, "点按钮 (tap a button)");
    auto report = button(w, "举报 Report", {200, 300, 160, 44});
    report->setTag(1);
    std::weak_ptr<Sheets> weak = sheets;
    // The action is stored with the button, so a strong pointer to that same button would form a
    // cycle and keep it from being freed.
    std::weak_ptr<ui::Button> weakReport = report;
    report->addAction(
        [weak, weakReport](ui::Control&, const ui::Event*) {
            auto d = weak.lock();
            auto b = weakReport.lock();
            if (!d || !b) return;
            // There is no destructive title here, so by the numbering in the page title the two
            // reasons are 0 and 1 and cancel is 2.
            auto s = std::make_shared<ui::ActionSheet>(
                std::nullopt, d, std::string("取消"), std::nullopt,
                std::vector<std::string>{"举报TA散播色情等违规内容", "举报TA骚扰或伤害了我的权益"});
            // The rectangle is given in the button's own coordinates, hence bounds; frame would
            // count the button's offset in the window twice.
            s->showFromRect(b->bounds(), *b, true);
        },
        ui::ControlEventTouchUpInside);
    auto info = button(w, "信息 Info", {700, 120, 120, 44});
    std::weak_ptr<ui::Button> weakInfo = info;
    info->addAction(
        [weak, weakInfo](ui::Control&, const ui::Event*) {
            auto d = weak.lock();
            auto b = weakInfo.lock();
            if (!d || !b) return;
            // With a destructive title the numbering shifts: that button is 0, the four others are
            // 1 to 4 and cancel is 5.
            auto s = std::make_shared<ui::ActionSheet>(
                std::nullopt, d, std::string(""), std::string("退出登录"),
                std::vector<std::string>{"给Lumora评分", "访问官方网站", "意见反馈", "关于我们"});
            s->showFromRect(b->bounds(), *b, true);
        },
        ui::ControlEventTouchUpInside);
    return sheets;
}

void script(testkit::HeadlessApp& app) {
    // The middle of the report button, 200 + 160 / 2 and 300 + 44 / 2; a change to its frame has
    // to be carried over here.
    app.tap({280, 322});  // the report sheet stays up for the picture
}

}  // namespace

RC_GALLERY_LIVE_PAGE("actionsheet", "action sheets from their buttons, UIKit's numbering", build,
                     script);
