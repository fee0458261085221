// Pieces: what a rich-text label builds from its attributions, a chain in
// text order. Each piece lays itself out after the one before it (its start
// point is where its parent ended), draws itself and, for name boxes, answers
// hit tests. Line numbers count the pieces' lines from 1; every piece ends on
// a line whose height it shares with the earlier pieces of that line.
//
// Each piece owns the next one; the back link does not own. Made for one
// build of a label. Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/Geometry.h"

class TQTextStyleEnvironment;

enum TQStyleType : int {
    kTQStyleBase = 0,
    kTQStyleText = 1,
    kTQStyleBox = 2,
    kTQStyleImage = 3,
};

class TQBaseStyle {
  public:
    TQBaseStyle() = default;
    virtual ~TQBaseStyle() = default;
    TQBaseStyle(const TQBaseStyle&) = delete;
    TQBaseStyle& operator=(const TQBaseStyle&) = delete;

    virtual int styleType() const { return kTQStyleBase; }

    // Lays the piece out after its parent in a layout of frame.width().
    virtual void setFrameValue(const gfx::Rect& frame, TQTextStyleEnvironment& env);
    virtual void drawInRect(gfx::Context& ctx, const gfx::Rect& rect, TQTextStyleEnvironment& env) {
    }
    virtual bool isTouch(gfx::Point p) const { return false; }
    // Gives p's line height to this piece and every earlier one while they
    // end on p's line.
    void resetLastLineHeight(const TQBaseStyle& p);

    // One line for dumps: kind, text, segments or frame, line numbers.
    virtual std::string describe() const;

    const gfx::Rect& frame() const { return frame_; }
    TQBaseStyle* parentStyle() const { return parentStyle_; }
    const std::shared_ptr<TQBaseStyle>& nextStyle() const { return nextStyle_; }
    // Links next after this piece (this becomes its parent).
    void setNextStyle(std::shared_ptr<TQBaseStyle> next);
    // Unlinks and returns the next piece (the label drops long chains
    // without deep recursion).
    std::shared_ptr<TQBaseStyle> takeNextStyle();

    gfx::Point startPoint;
    // Where the next piece starts: the end of this piece's last line, on that
    // line's top.
    gfx::Point endPoint;
    // Height of the line on which the piece ends.
    double lastLineHeight = 0;
    // The running line width: the full layout width once any line has
    // wrapped, otherwise the x at which the piece ends.
    double lastLineWidht = 0;
    // The line on which the piece ends; the first piece's line is 1.
    int lineTag = 0;

  protected:
    // The common start of every layout: the parent's end point, or (0, 0).
    void beginLayout();
    // The parent's values, or those of a line before the first piece.
    double parentLastLineHeight() const { return parentStyle_ ? parentStyle_->lastLineHeight : 0; }
    double parentLastLineWidht() const { return parentStyle_ ? parentStyle_->lastLineWidht : 0; }
    int parentLineTag() const { return parentStyle_ ? parentStyle_->lineTag : 1; }

    gfx::Rect frame_;

  private:
    TQBaseStyle* parentStyle_ = nullptr;
    std::shared_ptr<TQBaseStyle> nextStyle_;
};
using TQStylePtr = std::shared_ptr<TQBaseStyle>;
