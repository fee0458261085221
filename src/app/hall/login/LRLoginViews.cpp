/*
 * Builds the plain views that the login pages place and wire themselves. The helpers set looks and
 * frames only, and apart from addOutsideButtons, which adds its four buttons to the given view,
 * they leave adding the result to the caller.
 */
#include "app/hall/login/LRLoginViews.h"

#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace login {

gfx::Color rgb(int r, int g, int b) {
    // The divisor must be a floating-point number: 146 / 255.0 is about 0.573, where integer
    // division would give 0.
    return gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1);
}

std::shared_ptr<ui::Button> pictureButton(const ui::Rect& frame, const std::string& picture,
                                          std::function<void()> action) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setBackgroundImage(LRImageCategory::imageWithName(picture), ui::ControlStateNormal);
    // A missing "_selected" picture is no error; the button then gets no highlighted picture of
    // its own.
    if (auto pressed = LRImageCategory::imageWithName(picture + "_selected"))
        b->setBackgroundImage(pressed, ui::ControlStateHighlighted);
    // An empty action adds no handler. Callers that need the sending button pass {} and add their
    // own.
    if (action)
        b->addAction([action = std::move(action)](ui::Control&, const ui::Event*) { action(); },
                     ui::ControlEventTouchUpInside);
    return b;
}

std::shared_ptr<ui::ImageView> inputBox(const ui::Rect& frame) {
    gfx::ImagePtr picture = LRImageCategory::imageWithName("BG_login_input");
    auto box = std::make_shared<ui::ImageView>(
        picture ? picture->stretchable(kInputCaps, kInputCaps) : nullptr);
    // The frame is set after construction, because the box is built from its picture, which may be
    // null.
    box->setFrame(frame);
    // Needed so that touches reach the text field placed inside the box.
    box->setUserInteractionEnabled(true);
    return box;
}

std::shared_ptr<ui::TextField> inputField(const ui::Rect& frame) {
    auto field = std::make_shared<ui::TextField>(frame);
    field->setBackgroundColor(gfx::Color::clear());
    field->setFont(gfx::Font::systemFont(kFieldFontSize));
    field->setTextColor(kFieldText);
    return field;
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const gfx::Font& font,
                                 const gfx::Color& colour, const std::string& text) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setBackgroundColor(gfx::Color::clear());
    l->setFont(font);
    l->setTextColor(colour);
    l->setText(text);
    return l;
}

void addOutsideButtons(ui::View& into, const double (&x)[4], double y,
                       const LROutsideActions& actions) {
    const char* pictures[] = {"Btn_loginhome_qq", "Btn_loginhome_tolvi", "Btn_loginhome_tt",
                              "Btn_loginhome_fb"};
    // Pictures, actions and x positions share one index, so their orders must match. Pointers
    // avoid copying the functions into the array; they stay valid because actions outlives this
    // call.
    const std::function<void()>* acts[] = {&actions.qq, &actions.tolvi, &actions.twitter,
                                           &actions.facebook};
    for (int i = 0; i < 4; ++i) {
        auto b =
            pictureButton({x[i], y, kOutsideButtonSide, kOutsideButtonSide}, pictures[i], *acts[i]);
        // Twitter and Facebook carry a white title colour.
        if (i >= 2) b->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
        into.addSubview(b);
    }
}

}  // namespace login
