/*
 * Links pieces into a chain and hands layout state along it: a piece starts where its parent
 * ended, so the chain has to be laid out from first to last.
 */
#include "app/room/richtext/TQBaseStyle.h"

#include <utility>

void TQBaseStyle::setNextStyle(std::shared_ptr<TQBaseStyle> next) {
    // The old next piece may live on through another shared_ptr, so its back link is cleared
    // instead of being left pointing here.
    if (nextStyle_) nextStyle_->parentStyle_ = nullptr;
    nextStyle_ = std::move(next);
    if (nextStyle_) nextStyle_->parentStyle_ = this;
}

std::shared_ptr<TQBaseStyle> TQBaseStyle::takeNextStyle() {
    std::shared_ptr<TQBaseStyle> next = std::move(nextStyle_);
    nextStyle_.reset();
    if (next) next->parentStyle_ = nullptr;
    return next;
}

void TQBaseStyle::beginLayout() {
    startPoint = parentStyle_ ? parentStyle_->endPoint : gfx::Point{0, 0};
}

void TQBaseStyle::setFrameValue(const gfx::Rect&, TQTextStyleEnvironment&) {
    beginLayout();
}

void TQBaseStyle::resetLastLineHeight(const TQBaseStyle& p) {
    // The walk goes backwards and ends at the first piece whose line differs, so heights of
    // finished lines stay as they are.
    for (TQBaseStyle* s = this; s && s->lineTag == p.lineTag; s = s->parentStyle_)
        s->lastLineHeight = p.lastLineHeight;
}

std::string TQBaseStyle::describe() const {
    return "base line=" + std::to_string(lineTag);
}
