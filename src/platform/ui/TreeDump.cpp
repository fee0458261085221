/*
 * Walks a view tree depth first and appends each view's line to one shared string, a parent before
 * its subviews and those in their stored order.
 */
#include "platform/ui/TreeDump.h"

#include "platform/gfx/Geometry.h"

namespace ui {

namespace {

void dumpOne(const View& v, int depth, std::string& out) {
    out.append(size_t(depth) * 2, ' ');
    out += v.className();
    if (v.tag() != 0) out += " tag=" + std::to_string(v.tag());
    out += " frame=" + gfx::toString(v.frame());
    // A bounds origin other than zero shifts the view's content, as scrolling does, and the frame
    // alone would not show it.
    if (v.bounds().origin.x != 0 || v.bounds().origin.y != 0)
        out += " origin=" + gfx::toString(v.bounds().origin);
    const AffineTransform& t = v.transform();
    if (!t.isIdentity()) {
        // A pure scale gets the short form, a and d only; with a rotation, skew or translation all
        // six numbers are written.
        if (t.b == 0 && t.c == 0 && t.tx == 0 && t.ty == 0)
            out += " scale=" + gfx::formatNumber(t.a) + "," + gfx::formatNumber(t.d);
        else
            out += " transform=" + gfx::formatNumber(t.a) + "," + gfx::formatNumber(t.b) + "," +
                   gfx::formatNumber(t.c) + "," + gfx::formatNumber(t.d) + "," +
                   gfx::formatNumber(t.tx) + "," + gfx::formatNumber(t.ty);
    }
    if (v.alpha() != 1) out += " alpha=" + gfx::formatNumber(v.alpha());
    if (v.isHidden()) out += " hidden";
    if (v.backgroundColor()) out += " bg=" + v.backgroundColor()->hex();
    if (v.clipsToBounds()) out += " clips";
    if (v.cornerRadius() > 0) out += " radius=" + gfx::formatNumber(v.cornerRadius());
    if (v.shadowOpacity() > 0) out += " shadow=" + gfx::formatNumber(v.shadowOpacity());
    // The view's class adds its own fields here, before the line is closed.
    v.describe(out);
    out += "\n";
    for (const ViewPtr& c : v.subviews()) dumpOne(*c, depth + 1, out);
}

}  // namespace

std::string dumpTree(const View& root) {
    std::string out;
    dumpOne(root, 0, out);
    return out;
}

}  // namespace ui
