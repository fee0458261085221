// Animations on the run loop's clock: spinners that turn, a basic rotation,
// a keyframe path of values, a group (scale and fade, autoreversed), the
// ticker's push from the top and a fade, each shown part way through.
#include <cmath>
#include <numbers>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/MainLoop.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Longer than both transitions started on a tick (0.5 and 0.6 seconds), so each one ends before
// the next tick adds another under the same key.
constexpr int64_t kTickerMs = 1500;
// The timer wraps its index with a literal 4, which must match the number of lines here.
const char* const kLines[] = {"小明 送给 主播 玫瑰 ×10", "欢迎 游客1024 进入房间",
                              "Lily 送给 小明 蛋糕 ×1", "主播 开始了第二首歌"};

// Owns what the timer works on. The timer holds it weakly, so releasing the pointer that the build
// function returns destroys the scene and stops the ticker.
struct Scene {
    std::shared_ptr<ui::Label> ticker, faded;
    platform::RunLoop::TimerId timer = 0;
    int line = 0;
    // The main loop outlives the page, so a repeating timer left in it would go on waking the loop
    // for a scene that is gone. Zero means that no timer was started.
    ~Scene() {
        if (timer) ui::mainLoop().cancelTimer(timer);
    }
};

std::shared_ptr<ui::View> tile(ui::Window& w, const Rect& frame, const Color& c) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(c);
    v->setCornerRadius(8);
    w.addSubview(v);
    return v;
}

std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w, "动画 Animations: spinners, basic, keyframe, group, push and fade");
    auto scene = std::make_shared<Scene>();

    gallery::pageCaption(w, {40, 80, 300, 20}, "Spinners (12 steps a second)");
    auto dark = tile(w, {40, 104, 260, 70}, Color::rgba(0.15, 0.15, 0.2));
    const ui::ActivityIndicatorViewStyle styles[] = {ui::ActivityIndicatorViewStyle::WhiteLarge,
                                                     ui::ActivityIndicatorViewStyle::White,
                                                     ui::ActivityIndicatorViewStyle::Gray};
    double x = 20;
    for (auto style : styles) {
        auto s = std::make_shared<ui::ActivityIndicatorView>(style);
        // Centres fall at 40, 120 and 200 in the 260-point tile, halfway down its height of 70.
        s->setCenter({x + 20, 35});
        s->startAnimating();
        dark->addSubview(s);
        x += 80;
    }

    gallery::pageCaption(w, {340, 80, 300, 20}, "Basic: transform.rotation, forever");
    auto spinning = tile(w, {380, 104, 70, 70}, Color::rgba(0.3, 0.6, 0.95));
    auto rotate = ui::BasicAnimation::animationWithKeyPath("transform.rotation");
    rotate->fromValue = {0};
    // A full turn ends at the angle it began with, so the endless repeat shows no jump; one turn
    // takes 2 seconds.
    rotate->toValue = {2 * std::numbers::pi};
    rotate->duration = 2;
    rotate->repeatCount = ui::LayerAnimation::kForever;
    spinning->addAnimation(rotate, "spin");

    gallery::pageCaption(w, {640, 80, 340, 20}, "Keyframe: position values, paced, forever");
    auto dot = tile(w, {660, 110, 24, 24}, Color::rgba(0.95, 0.45, 0.2));
    // Half of the 24-point side, in place of the tile's usual 8, turns the square into a circle.
    dot->setCornerRadius(12);
    auto path = ui::KeyframeAnimation::animationWithKeyPath("position");
    // Position means the centre of the view, so the path starts at (672, 122), the middle of the
    // dot's frame, and returns there to close the loop.
    path->values = {{672, 122}, {900, 122}, {900, 170}, {672, 170}, {672, 122}};
    // Paced keeps the speed constant along the path: 228 + 48 + 228 + 48 = 552 points in 3
    // seconds, or 184 a second. With equal time for each leg the short vertical sides would crawl.
    path->calculationMode = ui::CalculationMode::Paced;
    path->duration = 3;
    path->repeatCount = ui::LayerAnimation::kForever;
    dot->addAnimation(path, "path");

    gallery::pageCaption(w, {40, 210, 330, 20}, "Group: scale 1 → 1.4, opacity 1 → 0.3, reversed");
    auto pulsing = tile(w, {80, 250, 80, 80}, Color::rgba(0.45, 0.75, 0.35));
    auto scale = ui::BasicAnimation::animationWithKeyPath("transform.scale");
    scale->fromValue = {1};
    scale->toValue = {1.4};
    auto fade = ui::BasicAnimation::animationWithKeyPath("opacity");
    fade->fromValue = {1};
    fade->toValue = {0.3};
    auto group = ui::AnimationGroup::animation();
    group->animations = {scale, fade};
    group->duration = 0.8;
    // The way back takes as long as the way out, so one full pulse lasts 1.6 seconds.
    group->autoreverses = true;
    group->repeatCount = ui::LayerAnimation::kForever;
    group->timingFunction = ui::AnimationCurve::EaseInOut;
    // A group does not stretch its children to its own length, so each is given the full 0.8
    // seconds. This has to follow the assignment of the list it walks.
    for (auto& a : group->animations) a->duration = 0.8;
    pulsing->addAnimation(group, "pulse");

    gallery::pageCaption(w, {380, 210, 600, 20},
                         "Transitions: the ticker pushes from the top, the line fades");
    auto bar = tile(w, {380, 250, 400, 40}, Color::rgba(0.2, 0.17, 0.28));
    // The push slides the old and the new text through the bar; without clipping both would be
    // seen outside its edges.
    bar->setClipsToBounds(true);
    scene->ticker = std::make_shared<ui::Label>(Rect{10, 0, 380, 40});
    scene->ticker->setTextColor(Color::rgba(0.95, 0.95, 0.47));
    scene->ticker->setText(kLines[0]);
    bar->addSubview(scene->ticker);
    auto line = tile(w, {380, 300, 400, 30}, Color::whiteColor());
    scene->faded = std::make_shared<ui::Label>(Rect{10, 0, 380, 30});
    scene->faded->setText(kLines[1]);
    line->addSubview(scene->faded);
    // The main loop keeps the timer's closure. A strong pointer in it would keep the scene alive,
    // and its destructor, the place where the timer is cancelled, would never run.
    std::weak_ptr<Scene> weak = scene;
    std::weak_ptr<ui::View> weakBar = bar;
    scene->timer = ui::mainLoop().addRepeatingTimer(kTickerMs, [weak, weakBar] {
        auto s = weak.lock();
        auto b = weakBar.lock();
        if (!s || !b) return;
        s->line = (s->line + 1) % 4;
        auto push = ui::Transition::animation();
        push->type = ui::TransitionType::Push;
        push->subtype = ui::TransitionSubtype::FromTop;
        push->duration = 0.5;
        // The push goes on the bar, the container that clips, while the fade below goes on its
        // label directly.
        b->addAnimation(push, "transition");
        s->ticker->setText(kLines[s->line]);
        auto fadeIn = ui::Transition::animation();
        fadeIn->duration = 0.6;
        s->faded->addAnimation(fadeIn, "transition");
        s->faded->setText(kLines[(s->line + 1) % 4]);
    });
    return scene;
}

// At 1.75 seconds just one tick has fired, the next being due at 3. The fade, which is longer than
// the push, is then 0.25 / 0.6 or about 42 percent through.
void script(testkit::HeadlessApp& app) {
    // Part way: the first ticker push half done, the spinners a few steps on.
    app.advance(kTickerMs / 1000.0 + 0.25);
}

}  // namespace

RC_GALLERY_LIVE_PAGE("animations", "spinners, basic, keyframe, group, push and fade, part way",
                     build, script);
