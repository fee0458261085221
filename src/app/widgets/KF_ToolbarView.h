// A white panel with a tool bar along its top edge: a cancel button on the
// left, a done button on the right. Screens put a picker under the bar and
// slide the panel in from the bottom; the delegate hears which button was
// tapped. The bar is added as a subview at the panel's first draw.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

class KF_ToolbarView;

class KF_ToolbarViewDelegate {
  public:
    virtual ~KF_ToolbarViewDelegate() = default;
    virtual void didFinashed(KF_ToolbarView& view) {}
    virtual void didCanceled(KF_ToolbarView& view) {}
};

class KF_ToolbarView : public ui::View {
  public:
    static constexpr double kBarHeight = 44;
    static constexpr double kShownTop = 220;
    static constexpr double kSlideSeconds = 0.3;

    // The panel takes the rectangle with x set to 0.
    explicit KF_ToolbarView(const ui::Rect& frame);
    ~KF_ToolbarView() override;
    const char* className() const override { return "KF_ToolbarView"; }

    const std::shared_ptr<ui::Toolbar>& myToolbar() const { return myToolbar_; }
    std::shared_ptr<KF_ToolbarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KF_ToolbarViewDelegate>& d) { delegate_ = d; }

    void cancelAction();
    void compelteAction();
    // Yes: slides the panel's top edge to y = 220; no: keeps the frame.
    void showToolbarView(bool show);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;

  private:
    std::shared_ptr<ui::Toolbar> myToolbar_;
    std::weak_ptr<KF_ToolbarViewDelegate> delegate_;
};
