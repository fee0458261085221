// Lets a scroll view be its own delegate: the scroll view holds delegates
// weakly, and an object cannot name itself weakly while it is being made, so
// it keeps one of these (pointing back at itself) and installs it instead.
//
// Thread: the main thread.
#pragma once

#include "platform/ui/ScrollView.h"

class ScrollDelegateForwarder : public ui::ScrollViewDelegate {
  public:
    explicit ScrollDelegateForwarder(ui::ScrollViewDelegate& target) : target_(target) {}

    void scrollViewDidScroll(ui::ScrollView& s) override { target_.scrollViewDidScroll(s); }
    void scrollViewWillBeginDragging(ui::ScrollView& s) override {
        target_.scrollViewWillBeginDragging(s);
    }
    void scrollViewWillEndDragging(ui::ScrollView& s, ui::Point velocity,
                                   ui::Point& targetContentOffset) override {
        target_.scrollViewWillEndDragging(s, velocity, targetContentOffset);
    }
    void scrollViewDidEndDragging(ui::ScrollView& s, bool decelerate) override {
        target_.scrollViewDidEndDragging(s, decelerate);
    }
    void scrollViewWillBeginDecelerating(ui::ScrollView& s) override {
        target_.scrollViewWillBeginDecelerating(s);
    }
    void scrollViewDidEndDecelerating(ui::ScrollView& s) override {
        target_.scrollViewDidEndDecelerating(s);
    }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& s) override {
        target_.scrollViewDidEndScrollingAnimation(s);
    }

  private:
    ui::ScrollViewDelegate& target_;
};
