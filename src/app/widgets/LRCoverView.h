// The cover laid over a screen to catch touches: a dimming layer behind a
// popup, or, made clear, the base of the load views and tips. A touch that
// begins on it goes no further (the views under it never see it); one that
// ends on it is reported to the delegate.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class LRCoverView;

class LRCoverViewDelegate {
  public:
    virtual ~LRCoverViewDelegate() = default;
    virtual void coverViewTap(LRCoverView& coverView) {}
};

class LRCoverView : public ui::View {
  public:
    static constexpr int kTag = 1005;

    LRCoverView() : LRCoverView(ui::Rect{}) {}
    // Black, alpha 0.8, tag 1005, no delegate.
    explicit LRCoverView(const ui::Rect& frame);
    ~LRCoverView() override;
    const char* className() const override { return "LRCoverView"; }

    std::shared_ptr<LRCoverViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<LRCoverViewDelegate>& d) { delegate_ = d; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;

  private:
    std::weak_ptr<LRCoverViewDelegate> delegate_;
};
