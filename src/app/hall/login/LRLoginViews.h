// The views the login home, login and register pages build alike: picture
// buttons with their "_selected" look, the input boxes of the forms and the
// fields in them, labels, and the row of the four outside-login buttons.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Types.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
class View;
}  // namespace ui

namespace login {

// A colour of three 0-255 components, fully opaque.
gfx::Color rgb(int r, int g, int b);

inline const gfx::Color kFormBackground = rgb(219, 222, 226);
inline const gfx::Color kFieldText = rgb(146, 146, 146);
constexpr double kFieldFontSize = 21;
inline const ui::Rect kFieldInBox{20, 15, 340, 30};
constexpr int kInputCaps = 20;
constexpr double kOutsideButtonSide = 62.5;

// A button with a background picture, its "_selected" picture when
// highlighted, sending action on touch-up inside.
std::shared_ptr<ui::Button> pictureButton(const ui::Rect& frame, const std::string& picture,
                                          std::function<void()> action);
// The stretchable input box ("BG_login_input", caps 20 and 20), taking touches.
std::shared_ptr<ui::ImageView> inputBox(const ui::Rect& frame);
// A form field: clear, system font 21, text colour 146, 146, 146.
std::shared_ptr<ui::TextField> inputField(const ui::Rect& frame);
std::shared_ptr<ui::Label> label(const ui::Rect& frame, const gfx::Font& font,
                                 const gfx::Color& colour, const std::string& text);
// The QQ, micro-blog, Twitter and Facebook buttons from left to right at
// those x positions and that y.
struct LROutsideActions {
    std::function<void()> qq, tolvi, twitter, facebook;
};
void addOutsideButtons(ui::View& into, const double (&x)[4], double y,
                       const LROutsideActions& actions);

}  // namespace login
