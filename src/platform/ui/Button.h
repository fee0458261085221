// A custom button: per-state title, title colour, background picture and
// picture, with UIKit's fallback to the normal state. The title label and
// picture view are subviews, laid out side by side in the middle of the
// content rectangle (the bounds less contentEdgeInsets), each placed in that
// rectangle less its own insets, as UIKit does (centred content moves by half
// the difference of the left and right insets). The background picture (stretchable ones in slices)
// fills the bounds.
//
// Thread: the main thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { Custom = 0, RoundedRect = 1 };
enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2 };

class Button : public Control {
  public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    explicit Button(const Rect& frame = {}, ButtonType type = ButtonType::Custom);
    const char* className() const override { return "Button"; }

    ButtonType buttonType() const { return type_; }

    void setTitle(const std::optional<std::string>& title, unsigned state);
    void setTitleColor(std::optional<Color> color, unsigned state);
    void setBackgroundImage(ImagePtr image, unsigned state);
    void setImage(ImagePtr image, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<Color> titleColorForState(unsigned state) const;
    ImagePtr backgroundImageForState(unsigned state) const;
    ImagePtr imageForState(unsigned state) const;
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }

    // Created on first use.
    const std::shared_ptr<Label>& titleLabel();
    const std::shared_ptr<ImageView>& imageView();

    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& i);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& i);
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& i);
    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void describe(std::string& out) const override;

  protected:
    void stateDidChange() override;
    void drawContent(gfx::Context& ctx) override;

  private:
    template <typename T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    void refresh();
    Point insetShift(const EdgeInsets& i) const;

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, ImagePtr> backgrounds_;
    std::map<unsigned, ImagePtr> images_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    EdgeInsets contentInsets_;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
};

}  // namespace ui
