/*
 * Turns a page's build function into a headless picture and offers that same function, with an
 * optional script, to the page registry. For a picture the views are built into a new window,
 * settled and rendered once, then the script acts on them and the result is rendered again. The
 * two label helpers give pages a common title and caption.
 */
#include "tools/gallery/LivePage.h"

#include "app/widgets/LRFontCategory.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Application.h"

namespace gallery {

gfx::ImagePtr renderLivePage(const PageBuild& build, const PageScript& script) {
    auto window = std::make_shared<ui::Window>();
    testkit::HeadlessApp app(window);
    ui::Application::shared().setStatusBarHidden(false);  // the device shows the strip
    // Holds whatever the build returns until the last render, so objects that only the page owns
    // outlive the script.
    std::shared_ptr<void> keep = build(*window);
    app.runUntilIdle();
    app.render();  // the first picture, before the script's changes
    if (script) script(app);
    app.runUntilIdle();
    return app.render();
}

bool registerLivePage(const std::string& name, const std::string& about, PageBuild build,
                      PageScript script) {
    return registerPage(
        {name, about, [build, script] { return renderLivePage(build, script); }, build});
}

std::shared_ptr<ui::Label> pageTitle(ui::Window& window, const std::string& text) {
    window.setBackgroundColor(gfx::Color::white(0.93));
    auto l = std::make_shared<ui::Label>(ui::Rect{20, 28, 984, 30});
    l->setFont(LRFontCategory::maxBoldFont());
    l->setText(text);
    window.addSubview(l);
    return l;
}

std::shared_ptr<ui::Label> pageCaption(ui::Window& window, const ui::Rect& frame,
                                       const std::string& text) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(LRFontCategory::minBoldFont());
    l->setTextColor(gfx::Color::darkGrayColor());
    l->setText(text);
    window.addSubview(l);
    return l;
}

}  // namespace gallery
