// The responder chain: a view passes what it does not handle to the next
// responder (its superview, then the window). Touch handlers default to
// passing the touches on.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Touch.h"

namespace ui {

// A key of the hardware keyboard, as the host reports it. Printable keys
// arrive as text (insertText); these are the others, and letters typed with
// Control (for select all, copy, cut and paste).
enum class Key {
    Other,
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Letter
};

enum KeyModifiers : unsigned {
    KeyModifierNone = 0,
    KeyModifierShift = 1 << 0,
    KeyModifierControl = 1 << 1,
    KeyModifierAlt = 1 << 2
};

struct KeyPress {
    Key key = Key::Other;
    unsigned modifiers = KeyModifierNone;
    char letter = 0;  // lower case, for Key::Letter
    bool shift() const { return modifiers & KeyModifierShift; }
    bool control() const { return modifiers & KeyModifierControl; }
};

class Responder {
  public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool isFirstResponder() const { return false; }

    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);

    // Text from the keyboard, sent to the first responder.
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
    // A key that is not text; true when handled (else the window tries the
    // next responder, and at the end turns Backspace into deleteBackward and
    // Return into a line break).
    virtual bool pressKey(const KeyPress& key) { return false; }
    // Input-method composition: text not yet committed, shown at the caret
    // (cursor is a byte offset into it); empty text ends the composition.
    virtual void setMarkedText(const std::string& text, size_t cursor) {}
    virtual void unmarkText() {}
    // Where the caret is, in the responder's own coordinates (the host puts
    // the input method's window under it).
    virtual std::optional<Rect> caretRect() const { return std::nullopt; }

    // Text inputs bring up the keyboard while they are the first responder;
    // an input view (and an accessory above it) replaces the system keys.
    virtual bool isTextInput() const { return false; }
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
};

}  // namespace ui
