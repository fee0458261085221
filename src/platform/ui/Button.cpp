#include "platform/ui/Button.h"

namespace ui {

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    return std::make_shared<Button>(Rect{}, type);
}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
    if (type_ == ButtonType::RoundedRect) {
        setBackgroundColor(Color::whiteColor());
        setCornerRadius(8);
        setBorderWidth(1);
        setBorderColor(Color::lightGrayColor());
        titleColors_[ControlStateNormal] = Color::rgba(0.196, 0.310, 0.522);
    } else {
        titleColors_[ControlStateNormal] = Color::whiteColor();
    }
}

template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    // Highlighted while selected falls back to selected, then to normal.
    if ((state & ControlStateSelected) && (it = m.find(ControlStateSelected)) != m.end())
        return it->second;
    if ((state & ControlStateHighlighted) && (it = m.find(ControlStateHighlighted)) != m.end() &&
        !(state & ControlStateDisabled))
        return it->second;
    if ((it = m.find(ControlStateNormal)) != m.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::optional<std::string>& title, unsigned state) {
    if (title)
        titles_[state] = *title;
    else
        titles_.erase(state);
    refresh();
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refresh();
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    refresh();
}

void Button::setImage(ImagePtr image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(titles_, state);
}
std::optional<Color> Button::titleColorForState(unsigned state) const {
    return lookup(titleColors_, state);
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}
ImagePtr Button::imageForState(unsigned state) const {
    return lookup(images_, state).value_or(nullptr);
}

const std::shared_ptr<Label>& Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(type_ == ButtonType::Custom ? 18 : 15));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::Center);
        insertSubview(imageView_, 0);
        refresh();
    }
    return imageView_;
}

void Button::setTitleEdgeInsets(const EdgeInsets& i) {
    titleInsets_ = i;
    setNeedsLayout();
}
void Button::setImageEdgeInsets(const EdgeInsets& i) {
    imageInsets_ = i;
    setNeedsLayout();
}
void Button::setContentEdgeInsets(const EdgeInsets& i) {
    contentInsets_ = i;
    setNeedsLayout();
}
void Button::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    hAlign_ = a;
    setNeedsLayout();
}

void Button::stateDidChange() {
    refresh();
}

void Button::refresh() {
    unsigned s = state();
    auto title = titleForState(s);
    if (title && !titleLabel_) titleLabel();
    if (titleLabel_) {
        titleLabel_->setText(title.value_or(""));
        titleLabel_->setTextColor(titleColorForState(s).value_or(Color::whiteColor()));
    }
    ImagePtr image = imageForState(s);
    if (image && !imageView_) imageView();
    if (imageView_) imageView_->setImage(image);
    setNeedsLayout();
}

// How far an edge inset moves what it insets: UIKit places the title (and the
// picture) in the content rectangle less the insets, so with centred content
// a left inset of 10 moves it 5 points; with edge-aligned content the near
// inset moves it all the way.
Point Button::insetShift(const EdgeInsets& i) const {
    double dx = (i.left - i.right) / 2;
    if (hAlign_ == ContentHorizontalAlignment::Left) dx = i.left;
    if (hAlign_ == ContentHorizontalAlignment::Right) dx = -i.right;
    return {dx, (i.top - i.bottom) / 2};
}

void Button::layoutSubviews() {
    Rect content = bounds().inset(contentInsets_);
    Size imageSize = imageView_ && imageView_->image() ? imageView_->image()->size() : Size{};
    Size titleSize{};
    if (titleLabel_ && !titleLabel_->text().empty())
        titleSize = gfx::measureText(titleLabel_->text(), titleLabel_->font());
    // The title takes what the picture and its own insets leave of the width.
    titleSize.width = std::min(
        titleSize.width,
        std::max(0.0, content.width() - imageSize.width - titleInsets_.left - titleInsets_.right));
    double total = imageSize.width + titleSize.width;
    double x = content.midX() - total / 2;
    if (hAlign_ == ContentHorizontalAlignment::Left) x = content.minX();
    if (hAlign_ == ContentHorizontalAlignment::Right) x = content.maxX() - total;
    if (imageView_) {
        const Point d = insetShift(imageInsets_);
        imageView_->setFrame({x + d.x, content.midY() - imageSize.height / 2 + d.y, imageSize.width,
                              imageSize.height});
    }
    if (titleLabel_) {
        const Point d = insetShift(titleInsets_);
        titleLabel_->setFrame({x + imageSize.width + d.x,
                               content.midY() - titleSize.height / 2 + d.y, titleSize.width,
                               titleSize.height});
    }
}

Size Button::sizeThatFits(Size) const {
    Size s{contentInsets_.left + contentInsets_.right, contentInsets_.top + contentInsets_.bottom};
    Size t{};
    if (titleLabel_ && !titleLabel_->text().empty())
        t = gfx::measureText(titleLabel_->text(), titleLabel_->font());
    Size i = imageView_ && imageView_->image() ? imageView_->image()->size() : Size{};
    ImagePtr bg = backgroundImageForState(state());
    Size b = bg ? bg->size() : Size{};
    return {std::max(b.width, s.width + t.width + i.width),
            std::max(b.height, s.height + std::max(t.height, i.height))};
}

void Button::drawContent(gfx::Context& ctx) {
    if (ImagePtr bg = currentBackgroundImage()) ctx.drawImage(*bg, bounds());
}

void Button::describe(std::string& out) const {
    Control::describe(out);
    if (auto t = titleForState(state())) out += " title=\"" + *t + "\"";
    if (ImagePtr bg = currentBackgroundImage())
        out += " background=" + (bg->name().empty() ? std::string("?") : bg->name());
}

}  // namespace ui
