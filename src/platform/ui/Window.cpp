#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainLoop.h"

namespace ui {

// One finger's sequence: its hit view, the recognisers of its chain, and
// whether the view's touchesBegan is held back or was cancelled.
class Window::Sequence : public GestureArena {
  public:
    TouchPtr touch;
    ViewPtr view;
    std::vector<GestureRecognizerPtr> recognizers;
    Event event;
    bool viewBegan = false;
    bool viewCancelled = false;
    bool heldBegan = false;
    bool delivering = false;

    bool claim(GestureRecognizer& g) override {
        for (const auto& other : recognizers)
            if (other.get() != &g && other->isActive() && !g.canRunAlongside(*other)) return false;
        for (const auto& other : recognizers)
            if (other.get() != &g && other->state() == GestureRecognizerState::Possible &&
                !g.canRunAlongside(*other))
                other->forceFail();
        if (g.cancelsTouchesInView()) cancelView();
        return true;
    }

    void stateChanged(GestureRecognizer&) override {
        if (!delivering) flush();
    }

    void cancelView() {
        if (viewCancelled) return;
        viewCancelled = true;
        heldBegan = false;
        if (viewBegan && view) view->touchesCancelled({touch}, &event);
    }

    bool delaying() const {
        return std::any_of(recognizers.begin(), recognizers.end(), [](const auto& g) {
            return g->isEnabled() && g->delaysTouchesBegan() &&
                   g->state() == GestureRecognizerState::Possible;
        });
    }

    // Gives the view its held touchesBegan once nothing delays it.
    void flush() {
        if (!heldBegan || viewCancelled || delaying() || !view) return;
        heldBegan = false;
        viewBegan = true;
        view->touchesBegan({touch}, &event);
    }

    void eachRecognizer(const std::function<void(GestureRecognizer&)>& fn) {
        delivering = true;
        auto copy = recognizers;
        for (const auto& g : copy)
            if (g->wantsTouches()) fn(*g);
        delivering = false;
        flush();
    }

    void finish() {
        for (const auto& g : recognizers) g->endSequence();
    }
};

Window::Window() : Window(Screen::bounds()) {}

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() {
    if (sequence_) sequence_->finish();
}

void Window::makeKeyAndVisible() {
    keyWindow_ = true;
    setHidden(false);
}

bool Window::needsRender() const {
    return needsRender_ || Animator::hasLiveAnimations();
}

void Window::runPasses() {
    layoutIfNeeded();
    displayIfNeeded();
}

gfx::ImagePtr Window::renderImage() {
    runPasses();
    auto image = gfx::Image::create(int(bounds().width()), int(bounds().height()));
    {
        gfx::CairoContext ctx(image);
        ctx.setFillColor(Color::blackColor());
        ctx.fillRect(bounds());
        ctx.concat(transformToSuperview().inverted());
        render(ctx);
    }
    needsRender_ = false;
    return image;
}

bool Window::renderPng(const std::string& path) {
    return renderImage()->writePng(path);
}

ViewPtr Window::touchedView() const {
    return sequence_ ? sequence_->view : nullptr;
}

bool Window::touchedViewHasBegan() const {
    return sequence_ && sequence_->viewBegan && !sequence_->viewCancelled;
}

void Window::sendTouch(TouchPhase phase, Point location) {
    if (phase == TouchPhase::Began || !currentTouch_) {
        if (phase != TouchPhase::Began) return;
        currentTouch_ = std::make_shared<Touch>();
        currentTouch_->previousWindowLocation = location;
    } else {
        currentTouch_->previousWindowLocation = currentTouch_->windowLocation;
    }
    currentTouch_->phase = phase;
    currentTouch_->windowLocation = location;
    currentTouch_->timestamp = nowSeconds();
    Event e;
    e.touches = {currentTouch_};
    e.timestamp = currentTouch_->timestamp;
    TouchPtr keep = currentTouch_;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) currentTouch_.reset();
    sendEvent(e);
}

void Window::sendEvent(const Event& event) {
    if (event.touches.empty()) return;
    TouchPtr touch = event.touches.front();
    ViewPtr self = shared_from_this();
    if (touch->phase == TouchPhase::Began) {
        if (sequence_) {
            RC_LOGW("Window::sendEvent: a second finger is not tracked");
            return;
        }
        ViewPtr hit = hitTest(touch->windowLocation, &event);
        touch->view = hit;
        touch->window = std::static_pointer_cast<Window>(self);
        auto seq = std::make_unique<Sequence>();
        seq->touch = touch;
        seq->view = hit;
        seq->event = event;
        for (View* v = hit.get(); v; v = v->superview().get()) {
            for (const auto& g : v->gestureRecognizers()) {
                if (!g->isEnabled()) continue;
                auto d = g->delegate();
                if (d && !d->gestureRecognizer(*g, *touch)) continue;
                seq->recognizers.push_back(g);
            }
        }
        sequence_ = std::move(seq);
        Sequence& s = *sequence_;
        for (const auto& g : s.recognizers) g->beginSequence(&s);
        s.eachRecognizer([&](GestureRecognizer& g) { g.deliverBegan({touch}, &event); });
        if (!s.viewCancelled && s.view) {
            if (s.delaying()) {
                s.heldBegan = true;
            } else if (!s.viewBegan) {
                s.viewBegan = true;
                s.view->touchesBegan({touch}, &event);
            }
        }
        return;
    }
    if (!sequence_ || sequence_->touch != touch) return;
    Sequence& s = *sequence_;
    s.event = event;
    switch (touch->phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            s.eachRecognizer([&](GestureRecognizer& g) { g.deliverMoved({touch}, &event); });
            if (s.viewBegan && !s.viewCancelled && s.view) s.view->touchesMoved({touch}, &event);
            return;
        case TouchPhase::Ended:
            s.eachRecognizer([&](GestureRecognizer& g) { g.deliverEnded({touch}, &event); });
            // A touch that ends while its began is held: nothing delays it now.
            if (s.heldBegan && !s.viewCancelled && s.view) {
                s.heldBegan = false;
                s.viewBegan = true;
                s.view->touchesBegan({touch}, &event);
            }
            if (s.viewBegan && !s.viewCancelled && s.view) s.view->touchesEnded({touch}, &event);
            break;
        case TouchPhase::Cancelled:
            s.eachRecognizer([&](GestureRecognizer& g) { g.deliverCancelled({touch}, &event); });
            if (s.viewBegan && !s.viewCancelled && s.view)
                s.view->touchesCancelled({touch}, &event);
            break;
        case TouchPhase::Began:
            break;
    }
    std::unique_ptr<Sequence> done = std::move(sequence_);
    done->finish();
}

void Window::insertText(const std::string& text) {
    if (ViewPtr r = firstResponder()) r->insertText(text);
}

void Window::deleteBackward() {
    if (ViewPtr r = firstResponder()) r->deleteBackward();
}

}  // namespace ui
