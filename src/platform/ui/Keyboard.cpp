/*
 * Keeps a panel at the bottom of a window in step with the first responder: its own input view or
 * the drawn system keys, with any accessory view above. responderChanged works out the panel's
 * frame, then either hides it or has fill rebuild the contents and show slide them in. Both
 * transitions update the state first, then call the observers, post the "will" notifications,
 * start the slide and set a timer for the "did" ones. They share one timer, so a new transition
 * cancels the pending "did" notices of the one before.
 */
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/MainLoop.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The system keys: four rows in the light look of the emulated system, each
// key a rounded panel with its letter. A tap types into the first responder.
class KeysView : public View {
  public:
    static constexpr double kTopMargin = 10, kRowHeight = 75, kRowGap = 12, kKeyGap = 12;

    explicit KeysView(Window& window) : window_(window) {
        setBackgroundColor(Color::rgba(0.82, 0.84, 0.86));
    }
    const char* className() const override { return "KeyboardKeys"; }
    bool drawsContent() const override { return true; }

    void drawRect(gfx::Context& ctx, const Rect&) override {
        for (const Cap& c : caps()) {
            const bool special = c.kind != Kind::Letter && c.kind != Kind::Space;
            ctx.setFillColor(Color::rgba(0.53, 0.55, 0.58));  // the key's lower edge
            ctx.beginPath();
            // The same shape one point lower is painted first; the key's face then covers all but
            // a thin strip at the bottom.
            ctx.addRoundedRect(c.frame.offset(0, 1), 5);
            ctx.fillPath();
            // A return key that names an action (search, send, ...) is the
            // system's blue one.
            const bool action = c.kind == Kind::Return && returnKey_ != ReturnKeyType::Default;
            ctx.setFillColor(action    ? Color::rgba(0.13, 0.45, 0.93)
                             : special ? Color::rgba(0.68, 0.70, 0.74)
                                       : Color::whiteColor());
            ctx.beginPath();
            ctx.addRoundedRect(c.frame, 5);
            ctx.fillPath();
            const Font font = c.kind == Kind::Letter ? Font::systemFont(26) : Font::systemFont(18);
            ctx.setFillColor(action ? Color::whiteColor() : Color::blackColor());
            const double y = c.frame.midY() - font.lineHeight() / 2;
            ctx.drawText(label(c), font, {c.frame.x(), y, c.frame.width(), font.lineHeight() + 2},
                         TextAlignment::Center, LineBreakMode::Clip, 1);
        }
    }

    // The return key as the field taking the keys asks for it.
    void setReturnKeyType(ReturnKeyType type) {
        // Both responderChanged and fill set this, often to the same value, so an unchanged type
        // costs no redraw.
        if (type == returnKey_) return;
        returnKey_ = type;
        setNeedsDisplay();
    }

    // Keys act on release only; these empty overrides keep the base class's touch handling from
    // running.
    void touchesBegan(const TouchSet&, const Event*) override {}
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet& touches, const Event*) override {
        if (touches.empty()) return;
        // Only the first touch counts, and the key is the one under the finger when it lifts, so
        // sliding to another key types that one. A release in a gap does nothing.
        const Point p = touches[0]->locationInView(this);
        for (const Cap& c : caps()) {
            if (!c.frame.contains(p)) continue;
            press(c);
            return;
        }
    }

  private:
    enum class Kind { Letter, Delete, Return, Shift, Numbers, Space, Hide };
    struct Cap {
        Kind kind;
        char letter;
        Rect frame;
    };

    std::string label(const Cap& c) const {
        switch (c.kind) {
            case Kind::Letter: {
                char ch = c.letter;
                // Only a to z change, so comma and full stop look the same under shift. press
                // applies the same rule, which keeps the typed character equal to the drawn one.
                if (shift_ && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
                return std::string(1, ch);
            }
            case Kind::Delete:
                return "\u232B";
            case Kind::Return:
                return returnLabel();
            case Kind::Shift:
                return "\u21E7";
            case Kind::Numbers:
                return ".?123";
            case Kind::Space:
                return "";
            case Kind::Hide:
                return "\u2328";
        }
        return "";
    }

    // The return key's word, as the system's keyboard says it in the app's
    // language.
    std::string returnLabel() const {
        switch (returnKey_) {
            case ReturnKeyType::Default:
                return "return";
            case ReturnKeyType::Go:
                return "前往";
            case ReturnKeyType::Google:
                return "Google";
            case ReturnKeyType::Join:
                return "加入";
            case ReturnKeyType::Next:
                return "下一项";
            case ReturnKeyType::Route:
                return "路线";
            case ReturnKeyType::Search:
                return "搜索";
            case ReturnKeyType::Send:
                return "发送";
            case ReturnKeyType::Yahoo:
                return "Yahoo";
            case ReturnKeyType::Done:
                return "完成";
        }
        return "return";
    }

    // The keys for the current width: rows of unit keys, specials wider.
    std::vector<Cap> caps() const {
        const double w = bounds().width();
        // A full row is 11.6 units wide plus 11 gaps and a margin of 6 at each side. At width 768
        // that is (768 - 132 - 12) / 11.6, about 53.8 per key.
        const double unit = (w - 11 * kKeyGap - 2 * 6) / 11.6;
        std::vector<Cap> out;
        auto row = [&](int r, double x, const char* letters) {
            // Rows are 87 apart, so row 3 spans 271 to 346 whatever height the panel has.
            const double y = kTopMargin + r * (kRowHeight + kRowGap);
            for (const char* c = letters; *c; ++c) {
                out.push_back({Kind::Letter, *c, {x, y, unit, kRowHeight}});
                x += unit + kKeyGap;
            }
            // Both helpers return the x after the key and its gap, so calls chain from left to
            // right and must stay in that order.
            return x;
        };
        auto special = [&](int r, double x, double width, Kind k) {
            const double y = kTopMargin + r * (kRowHeight + kRowGap);
            out.push_back({k, 0, {x, y, width, kRowHeight}});
            return x + width + kKeyGap;
        };
        double x = row(0, 6, "qwertyuiop");
        // The last key of each row takes the width left up to the right margin: about 98 here at
        // width 768.
        special(0, x, w - 6 - x, Kind::Delete);
        x = row(1, 6 + unit * 0.5, "asdfghjkl");
        special(1, x, w - 6 - x, Kind::Return);
        x = special(2, 6, unit, Kind::Shift);
        x = row(2, x, "zxcvbnm,.");
        special(2, x, w - 6 - x, Kind::Shift);
        x = special(3, 6, unit * 1.5, Kind::Numbers);
        const double hide = unit * 1.2;
        const double space = w - 6 - x - 2 * (unit * 1.5 + kKeyGap) - hide;
        x = special(3, x, space, Kind::Space);
        x = special(3, x, unit * 1.5, Kind::Numbers);
        special(3, x, w - 6 - x, Kind::Hide);
        return out;
    }

    void press(const Cap& c) {
        // Typing or resigning can run code that drops this view; the extra reference keeps it
        // alive until the call ends.
        ViewPtr keep = shared_from_this();
        switch (c.kind) {
            case Kind::Letter: {
                char ch = c.letter;
                if (shift_ && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
                // Shift lasts for one character, including comma and full stop, while space leaves
                // it on. It is cleared before the text goes out, so code run by the insertion sees
                // it released.
                shift_ = false;
                setNeedsDisplay();
                window_.insertText(std::string(1, ch));
                break;
            }
            case Kind::Space:
                window_.insertText(" ");
                break;
            case Kind::Delete:
                window_.pressKey({Key::Backspace});
                break;
            case Kind::Return:
                window_.pressKey({Key::Return});
                break;
            case Kind::Shift:
                shift_ = !shift_;
                setNeedsDisplay();
                break;
            case Kind::Numbers:
                break;
            case Kind::Hide:
                // The panel is not hidden directly; giving up the responder role is what takes the
                // keys away.
                if (ViewPtr r = window_.firstResponder()) r->resignFirstResponder();
                break;
        }
    }

    Window& window_;
    bool shift_ = false;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
};

ReturnKeyType returnKeyOf(const ViewPtr& responder) {
    // A null responder makes both casts yield null and so gets the default key, as does any view
    // that is neither of these classes.
    if (auto* f = dynamic_cast<TextField*>(responder.get())) return f->returnKeyType();
    if (auto* t = dynamic_cast<TextView*>(responder.get())) return t->returnKeyType();
    return ReturnKeyType::Default;
}

platform::Value frameValue(const Rect& r) {
    return platform::Value(platform::Value::Array{platform::Value(r.x()), platform::Value(r.y()),
                                                  platform::Value(r.width()),
                                                  platform::Value(r.height())});
}

}  // namespace

std::optional<KeyboardNotice> keyboardNotice(const platform::Notification& n) {
    // The pointer form of any_cast gives null for another type instead of throwing, so any
    // notification may be passed in.
    if (const auto* k = std::any_cast<KeyboardNotice>(&n.object)) return *k;
    return std::nullopt;
}

Keyboard::Keyboard(Window& window)
    : window_(window), center_(&platform::NotificationCenter::defaultCenter()) {
    // The starting frame lies just below the window's bottom edge, out of sight.
    const Rect b = window_.bounds();
    frame_ = {0, b.height(), b.width(), systemHeight_};
}

Keyboard::~Keyboard() {
    // The timer's callback holds a plain this, so it must not fire after destruction.
    if (didTimer_) mainLoop().cancelTimer(didTimer_);
}

void Keyboard::setSystemHeight(double h) {
    systemHeight_ = std::max(0.0, h);
    // A hidden panel needs no update, since the next show reads the new height.
    if (visible_) responderChanged();
}

void Keyboard::setSystemKeysShown(bool shown) {
    if (shown == systemKeysShown_) return;
    systemKeysShown_ = shown;
    if (visible_) responderChanged();
}

void Keyboard::observe(const std::shared_ptr<void>& owner, Observer observer) {
    // A null owner would look expired and be dropped at the next tell, and calling an empty
    // function would throw.
    if (!owner || !observer) return;
    // There is no call to unregister: an entry lasts as long as its owner, and tell prunes the
    // dead ones.
    watchers_.push_back({owner, std::move(observer)});
}

void Keyboard::tell(const KeyboardNotice& notice, bool showing) {
    std::erase_if(watchers_, [](const Watcher& w) { return w.owner.expired(); });
    // An observer may register another or set off a nested tell, either of which changes
    // watchers_; looping over a copy keeps the iteration valid.
    std::vector<Watcher> copy = watchers_;
    // The owner is locked again for each call, because an earlier observer may have released it,
    // and it stays alive while its observer runs.
    for (const Watcher& w : copy)
        if (auto keep = w.owner.lock()) w.observer(notice, showing);
}

void Keyboard::post(const char* name, const KeyboardNotice& notice) {
    platform::ValueDict info{
        {kKeyboardFrameBeginUserInfoKey, frameValue(notice.frameBegin)},
        {kKeyboardFrameEndUserInfoKey, frameValue(notice.frameEnd)},
        {kKeyboardAnimationDurationUserInfoKey, platform::Value(notice.duration)},
        {kKeyboardAnimationCurveUserInfoKey, platform::Value(int(notice.curve))}};
    // The notice travels twice: as the typed object that keyboardNotice unpacks, and as plain
    // values under the user info keys.
    center_->post(name, std::any(notice), std::move(info));
}

void Keyboard::responderChanged() {
    ViewPtr r = window_.firstResponder();
    ViewPtr input = r ? r->inputView() : nullptr;
    ViewPtr accessory = r ? r->inputAccessoryView() : nullptr;
    // An accessory view alone does not raise the panel; the responder must take text or bring its
    // own input view.
    if (!r || !(r->isTextInput() || input)) {
        if (visible_) hide();
        return;
    }
    // A custom input view counts with its own height, otherwise the system keys if they are shown.
    // With system keys of 264 and an accessory of 44 the panel is 308 high; with the keys switched
    // off only the 44 remain.
    const double keys = input ? input->frame().height() : systemKeysShown_ ? systemHeight_ : 0;
    const double h = keys + (accessory ? accessory->frame().height() : 0);
    const Rect b = window_.bounds();
    const Rect end{0, b.height() - h, b.width(), h};
    // This must precede the early return below: moving between two fields with the same layout
    // changes neither frame nor views, yet the return key may need another label.
    if (!input && keys_) static_cast<KeysView&>(*keys_).setReturnKeyType(returnKeyOf(r));
    const bool sameViews = shownInput_.lock() == input && shownAccessory_.lock() == accessory;
    if (visible_ && sameViews && end == frame_) return;
    // fill comes first because it creates host_, which show uses without a null test.
    fill(r);
    show(end);
}

void Keyboard::fill(const ViewPtr& r) {
    if (!host_) {
        host_ = std::make_shared<View>();
        host_->setBackgroundColor(Color::clear());
    }
    // Removing a view changes the list of subviews, so the loop runs over a copy.
    for (const ViewPtr& v : std::vector<ViewPtr>(host_->subviews())) v->removeFromSuperview();
    ViewPtr input = r->inputView();
    ViewPtr accessory = r->inputAccessoryView();
    const double w = window_.bounds().width();
    const double accH = accessory ? accessory->frame().height() : 0;
    if (accessory) {
        accessory->setFrame({0, 0, w, accH});
        host_->addSubview(accessory);
    }
    if (!input && systemKeysShown_) {
        // The keys are built once and reused, so their shift state outlasts a change of field.
        if (!keys_) keys_ = std::make_shared<KeysView>(window_);
        // Needed although responderChanged sets it too, as the keys may not have existed at that
        // point.
        static_cast<KeysView&>(*keys_).setReturnKeyType(returnKeyOf(r));
        input = keys_;
        input->setFrame({0, accH, w, systemHeight_});
    } else if (input) {
        input->setFrame({0, accH, w, input->frame().height()});
    }
    if (input) host_->addSubview(input);
    // The responder's own view is recorded, null for the system keys, not the local input, which
    // may now be keys_. responderChanged compares against the same thing, so storing keys_ would
    // make every check look like a change.
    shownInput_ = r->inputView();
    shownAccessory_ = accessory;
}

void Keyboard::show(const Rect& end) {
    const Rect b = window_.bounds();
    KeyboardNotice n;
    // From hidden, the slide starts just below the window at the new height; otherwise it starts
    // from the current frame.
    n.frameBegin = visible_ ? frame_ : Rect{0, b.height(), b.width(), end.height()};
    n.frameEnd = end;
    n.duration = kAnimationDuration;
    if (didTimer_) mainLoop().cancelTimer(didTimer_);
    // The state is set before anyone is told, so an observer that leads back into responderChanged
    // finds the frame already current and does not start a second show.
    visible_ = true;
    frame_ = end;
    tell(n, true);
    post(kKeyboardWillShowNotification, n);
    post(kKeyboardWillChangeFrameNotification, n);
    if (end.height() <= 0) {
        // Nothing to show (a physical keyboard types): the notices alone.
        if (host_->superview()) host_->removeFromSuperview();
        host_->setFrame(end);
    } else if (host_->superview().get() != &window_) {
        window_.addSubview(host_);
        // Placed at the starting frame first, so that the animation has a distance to travel.
        host_->setFrame(n.frameBegin);
    } else {
        window_.bringSubviewToFront(host_.get());
    }
    // The animation holds the host itself, so it does not depend on this object staying alive.
    ViewPtr host = host_;
    Animator::animateWithDuration(kAnimationDuration, [host, end] { host->setFrame(end); });
    didTimer_ = mainLoop().addTimer(int64_t(kAnimationDuration * 1000), [this, n] {
        // Cleared before posting, so a handler that starts a new transition does not cancel a
        // timer that has already fired.
        didTimer_ = 0;
        post(kKeyboardDidShowNotification, n);
        post(kKeyboardDidChangeFrameNotification, n);
    });
}

void Keyboard::hide() {
    const Rect b = window_.bounds();
    KeyboardNotice n;
    n.frameBegin = frame_;
    // The panel keeps its height and moves down until its top meets the window's bottom edge.
    n.frameEnd = {0, b.height(), b.width(), frame_.height()};
    n.duration = kAnimationDuration;
    if (didTimer_) mainLoop().cancelTimer(didTimer_);
    visible_ = false;
    frame_ = n.frameEnd;
    shownInput_.reset();
    shownAccessory_.reset();
    tell(n, false);
    post(kKeyboardWillHideNotification, n);
    post(kKeyboardWillChangeFrameNotification, n);
    ViewPtr host = host_;
    const Rect end = n.frameEnd;
    if (host)
        Animator::animateWithDuration(kAnimationDuration, [host, end] { host->setFrame(end); });
    // The host leaves the window only when the slide is over; removing it at once would cut the
    // animation short.
    didTimer_ = mainLoop().addTimer(int64_t(kAnimationDuration * 1000), [this, n] {
        didTimer_ = 0;
        // Still hidden: the keys leave the window until they are needed.
        if (!visible_ && host_) host_->removeFromSuperview();
        post(kKeyboardDidHideNotification, n);
        post(kKeyboardDidChangeFrameNotification, n);
    });
}

}  // namespace ui
