/*
 * Converts a touch's stored window points to a view's coordinates, and supplies the default touch
 * handlers, which hand each event unchanged to the next responder.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace ui {

Point Touch::locationInView(const View* v) const {
    return v ? v->convertPointFromView(windowLocation, nullptr) : windowLocation;
}

Point Touch::previousLocationInView(const View* v) const {
    return v ? v->convertPointFromView(previousWindowLocation, nullptr) : previousWindowLocation;
}

// An override that does not call this stops the event here; at the end of the chain it is dropped.
void Responder::touchesBegan(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesCancelled(t, e);
}

}  // namespace ui
