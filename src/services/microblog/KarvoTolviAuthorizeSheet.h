// The authorize sheet's view: a full-window modal layer that takes every
// touch around the sheet, the dark framed panel with the web view's page,
// the close button at its top left corner and the grey indicator centred on
// the page while it loads; the panel pops in with its bounce. It is the
// modal layer of KarvoTolviAuthorizeView: presentHook and removedHook go
// into the sheet's (or the client's) environment.
//
// The window stands in landscape already, so the panel takes its size from
// the orientation rule without the rotation, centred on the application
// frame of the landscape window.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "services/microblog/KarvoTolviAuthorizeLayout.h"
#include "services/microblog/KarvoTolviAuthorizeView.h"

namespace services::microblog {

inline constexpr const char* kCloseImageName = "KarvoTolvi.bundle/images/close.png";

// The panel: fills its rectangle with the dark veil and draws the 1-point
// frame around the page.
class KarvoTolviSheetPanel final : public ui::View {
  public:
    explicit KarvoTolviSheetPanel(const ui::Rect& frame);
    const char* className() const override { return "KarvoTolviAuthorizeView"; }
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;
};

struct KarvoTolviSheetOptions {
    std::weak_ptr<ui::Window> window;  // the key window
    bool pad = true;
    int32_t orientation = kOrientationLandscapeRight;  // the status bar's
    double statusBarHeight = 20;
    // Pictures by name; the close picture is drawn here when it gives none.
    std::function<gfx::ImagePtr(const std::string&)> imageNamed;
};

class KarvoTolviAuthorizeSheet : public std::enable_shared_from_this<KarvoTolviAuthorizeSheet> {
  public:
    explicit KarvoTolviAuthorizeSheet(KarvoTolviSheetOptions options)
        : options_(std::move(options)) {}

    // The hooks of the sheet's environment.
    std::function<void(const std::shared_ptr<KarvoTolviAuthorizeView>&)> presentHook();
    std::function<void(KarvoTolviAuthorizeView&)> removedHook();

    // The views on screen (null when none).
    const std::shared_ptr<ui::View>& modalBackgroundView() const { return modal_; }
    const std::shared_ptr<KarvoTolviSheetPanel>& panel() const { return panel_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return close_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return indicator_; }

    // The panel's frame in the landscape window (before the bounce's scale).
    ui::Rect panelFrame(const ui::Rect& windowBounds) const;
    // The close picture drawn by the sheet: a grey disc with a white cross.
    static gfx::ImagePtr drawnCloseImage();

  private:
    void present(const std::shared_ptr<KarvoTolviAuthorizeView>& flow);
    void removed();
    void bounce(size_t step);

    KarvoTolviSheetOptions options_;
    std::shared_ptr<ui::View> modal_;
    std::shared_ptr<KarvoTolviSheetPanel> panel_;
    std::shared_ptr<ui::Button> close_;
    std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace services::microblog
