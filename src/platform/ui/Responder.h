// The responder chain: a view passes what it does not handle to the next
// responder (its superview, then the window). Touch handlers default to
// passing the touches on.
//
// Thread: the main thread.
#pragma once

#include <string>

#include "platform/ui/Touch.h"

namespace ui {

class Responder {
  public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool isFirstResponder() const { return false; }

    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);

    // Text from the keyboard, sent to the first responder.
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
};

}  // namespace ui
