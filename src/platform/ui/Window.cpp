#include "platform/ui/Window.h"

#include "platform/gfx/CairoContext.h"

namespace ui {

Window::Window() : Window(Screen::bounds()) {}

Window::Window(const Rect& frame) : View(frame) {}

void Window::makeKeyAndVisible() {
    keyWindow_ = true;
    setHidden(false);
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

}  // namespace ui
