/*
 * Turns a text and its attributions into a linked chain of style pieces, then measures, draws and
 * hit-tests by walking that chain. A rebuild starts with startAddAttribution, collects
 * attributions in text order and ends with endAddAttribution, which may parse more of them, cuts
 * the text into pieces and computes the content size. Drawing a picture piece without its own file
 * requests a download, and the notice returns through the main loop as a redraw. With no chain,
 * measuring and drawing fall back to the plain text.
 */
#include "app/room/richtext/TQTextStyleLabel.h"

#include <utility>

#include "app/room/richtext/TQImageStyle.h"
#include "app/room/richtext/TQStringCategory.h"
#include "app/room/richtext/TQTextStyle.h"
#include "app/room/richtext/TQTextStyleParse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCodec.h"

namespace {

constexpr double kDefaultFontSize = 14;
// What a label made by the plain frame initialiser measures and draws in.
constexpr double kFallbackFontSize = 12;
constexpr int kHexControlType = 1;

bool isRun(const TQAttribution& a) {
    return a.attributionType == kTQAttributionText || a.attributionType == kTQAttributionBox;
}

}  // namespace

TQTextStyleLabel::TQTextStyleLabel(const ui::Rect& frame)
    : View(frame), env_(TQTextStyleEnvironment::shared()) {}

// Observers are registered with this label as their owner, so they are removed from the centre
// that holds them before the label goes away.
TQTextStyleLabel::~TQTextStyleLabel() {
    if (center_)
        for (auto& [url, d] : downloads_)
            if (d.observer) center_->removeObserver(d.observer);
    dropChain();
}

std::shared_ptr<TQTextStyleLabel> TQTextStyleLabel::init() {
    auto label = std::make_shared<TQTextStyleLabel>();
    label->initBase();
    return label;
}

std::shared_ptr<TQTextStyleLabel> TQTextStyleLabel::initWithText(const std::string& t) {
    auto label = init();
    label->text = t;
    return label;
}

// Leaves the text, the environment and the download records as they are; initWithText relies on
// setting its text after this.
void TQTextStyleLabel::initBase() {
    delegate.reset();
    textParseType = kParseDefault;
    shouldUrlConnection = false;
    control.reset();
    rootStyle_.reset();
    controlType = kHexControlType;
    imageSize = {0, 0};
    attributionList_.reset();
    textColor = gfx::Color::blackColor();
    font = gfx::Font::systemFont(kDefaultFontSize);
    contentHeight_ = 0;
    contentWdith_ = 0;
    isAutoAdjustHeight = false;
    isAutoAdjustWidht = false;
    isParseText = false;
}

void TQTextStyleLabel::setEnvironment(std::shared_ptr<TQTextStyleEnvironment> env) {
    env_ = env ? std::move(env) : TQTextStyleEnvironment::shared();
}

gfx::Font TQTextStyleLabel::effectiveFont() const {
    return font.value_or(gfx::Font::systemFont(kFallbackFontSize));
}

// ---- Building

void TQTextStyleLabel::dropChain() {
    // Unlinked one by one: a long chain would otherwise be freed recursively.
    TQStylePtr p = std::move(rootStyle_);
    rootStyle_.reset();
    while (p) p = p->takeNextStyle();
}

// Clears the list but keeps it engaged, so it is empty rather than nullopt afterwards. Text,
// control and the other fields stay until the owner sets them, while contentHeight and
// contentWdith keep the old layout until endAddAttribution.
void TQTextStyleLabel::startAddAttribution() {
    RC_CHECK_THREAD(thread_);
    if (attributionList_) attributionList_->clear();
    dropChain();
    forgetIdleDownloads();
}

void TQTextStyleLabel::setAttributionText(std::optional<gfx::Font> f, std::optional<gfx::Color> c,
                                          TQRange range) {
    addAttribute(std::make_shared<TQAttributionText>(f, c, range));
}

void TQTextStyleLabel::setAttributionImage(std::optional<std::string> path,
                                           std::optional<std::string> imageType,
                                           std::optional<std::string> imageDownPath,
                                           std::optional<std::string> imageDefaultPath,
                                           uint32_t location, gfx::Size size) {
    auto a =
        std::make_shared<TQAttributionImage>(std::move(path), std::move(imageType), location, size);
    a->imageDownPath = std::move(imageDownPath);
    a->defaultImagePath = std::move(imageDefaultPath);
    addAttribute(a);
}

void TQTextStyleLabel::setAttributionBoxText(TQRange range, std::optional<gfx::Font> f,
                                             std::optional<gfx::Color> c,
                                             std::optional<gfx::Color> backColor,
                                             std::optional<gfx::Color> highLightColor, int64_t tag,
                                             std::optional<std::string> hyperLink) {
    auto a = std::make_shared<TQAttributionBoxText>(range, f, c, backColor, highLightColor, tag);
    a->hyperLink = std::move(hyperLink);
    addAttribute(a);
}

// Keeps the list in the order parseDefault walks it. Runs and boxes are appended as they come, so
// the caller must add them by rising position; only pictures look for their place. Cutting edits
// the range of the stored attribution object itself, which anyone else holding that pointer will
// see.
void TQTextStyleLabel::addAttribute(const TQAttributionPtr& a) {
    if (!a) return;
    if (!attributionList_) attributionList_.emplace();
    auto& list = *attributionList_;
    if (a->attributionType != kTQAttributionImage || list.empty()) {
        list.push_back(a);
        return;
    }
    // A picture replaces the character at its position: a run that covers it
    // is cut around it.
    const uint64_t p = a->range.location;
    for (size_t i = 0; i < list.size(); ++i) {
        // A copy of the pointer, not a reference: the inserts below may move the vector's storage
        // and the erase may drop the list's own hold on the run.
        const TQAttributionPtr s = list[i];
        auto* run = isRun(*s) ? dynamic_cast<TQAttributionText*>(s.get()) : nullptr;
        if (run && s->range.location <= p && p < s->range.end()) {
            // A picture on the run's first unit goes in front of it. With run {3,5} and a picture
            // at 3, the run becomes {4,4}; a run of length 1 shrinks to nothing and is erased from
            // index i + 1, where the insert pushed it.
            if (p == s->range.location) {
                list.insert(list.begin() + i, a);
                s->range.location += 1;
                s->range.length -= 1;
                if (s->range.length == 0) list.erase(list.begin() + i + 1);
            } else {
                // The old end is saved before the length is cut. With run {3,5} and a picture at
                // 5, oldEnd is 8, the run becomes {3,2}, the picture follows it and the rest is
                // {6,2}. A picture on the run's last unit leaves no rest.
                const uint64_t oldEnd = s->range.end();
                s->range.length = uint32_t(p - s->range.location);
                list.insert(list.begin() + i + 1, a);
                if (oldEnd > p + 1) {
                    // The rest keeps the run's look but is no box.
                    auto rest = std::make_shared<TQAttributionText>(
                        run->font, run->textColor,
                        TQRange{uint32_t(p + 1), uint32_t(oldEnd - p - 1)});
                    list.insert(list.begin() + i + 2, rest);
                }
            }
            return;
        }
        // No run covers the position, so the picture goes before the first entry that starts
        // later. Another picture at the same position is passed over, which keeps equal positions
        // in the order they were added.
        if (p < s->range.location) {
            list.insert(list.begin() + i, a);
            return;
        }
        if (i + 1 == list.size()) {
            list.push_back(a);
            return;
        }
    }
}

// The order matters: parsing may add attributions, parseDefault cuts the text by the finished
// list, and calculateFrame measures the resulting chain.
void TQTextStyleLabel::endAddAttribution() {
    RC_CHECK_THREAD(thread_);
    parse();
    parseDefault();
    calculateFrame();
}

void TQTextStyleLabel::redraw() {
    // Held weakly, so a label released before the loop runs the task is skipped. A label not owned
    // by a shared_ptr yields an empty pointer and no redraw.
    std::weak_ptr<ui::View> weak = weak_from_this();
    env_->mainLoop().post([weak] {
        if (auto v = weak.lock()) v->setNeedsDisplay();
    });
}

void TQTextStyleLabel::parse() {
    if (textParseType == kParseControl) {
        if (control) parseControl();
    } else if (textParseType == kParseHTML) {
        parseHTML();
    }
}

void TQTextStyleLabel::parseControl() {
    TQTextStyleParse parser(*this);
    parser.setIsParseText(isParseText);
    parser.parse();
}

// Walks the attributions once, making a plain piece for every gap before, between and after them.
// For 10 units with a picture at 1 and a box {3,5}, the pieces are plain 0-1, the picture, plain
// 2-3, the box 3-8 and plain 8-10, ends excluded. The list must be sorted by position. An empty
// list, or one whose entries all fall away, leaves no chain, so the label draws as plain text.
void TQTextStyleLabel::parseDefault() {
    dropChain();
    if (!attributionList_ || attributionList_->empty()) return;
    const std::string empty;
    const std::string& t = text ? *text : empty;
    const uint64_t length = platform::utf16Length(t);
    const gfx::Font labelFont = effectiveFont();
    const gfx::Color labelColor = textColor.value_or(gfx::Color::blackColor());

    // Not owning: the chain holds the piece. It is null exactly while rootStyle_ is null, which
    // link relies on.
    TQBaseStyle* last = nullptr;
    auto link = [&](TQStylePtr piece) {
        if (!rootStyle_)
            rootStyle_ = piece;
        else
            last->setNextStyle(piece);
        last = piece.get();
    };
    auto plain = [&](uint64_t from, uint64_t to) {
        link(std::make_shared<TQTextStyle>(platform::utf16Substring(t, from, to - from), labelFont,
                                           labelColor));
    };
    const TQAttribution* previous = nullptr;  // the last attribution walked
    for (const TQAttributionPtr& j : *attributionList_) {
        TQRange& r = j->range;
        const bool picture = j->attributionType == kTQAttributionImage;
        // A picture exactly at the end is kept, since it can follow the last character. Dropped
        // ones skip the update of previous, so the next gap is still measured from the last
        // attribution kept.
        if (picture && r.location > length) {
            // No character stands there: a damaged control text must not
            // hide the rest of the line.
            RC_LOGD("TQTextStyleLabel: picture at %u beyond the text (%llu units) dropped",
                    r.location, static_cast<unsigned long long>(length));
            continue;
        }
        // A run needs at least one character, so one that starts at the end stops the walk; in a
        // sorted list nothing but pictures at or past the end could still follow.
        if (!picture && r.location >= length) break;
        // Clipped in the attribution itself, because the gap and tail checks read its end later.
        // In a text of 6 units, run {4,5} becomes {4,2}.
        if (!picture && r.end() > length) r.length = uint32_t(length - r.location);
        if (!previous) {
            if (r.location > 0) plain(0, r.location);
        } else if (previous->range.end() < r.location) {
            plain(previous->range.end(), r.location);
        }
        const std::string sub =
            picture ? std::string() : platform::utf16Substring(t, r.location, r.length);
        if (j->attributionType == kTQAttributionBox) {
            auto& box = static_cast<TQAttributionBoxText&>(*j);
            if (!sub.empty()) {
                auto piece = std::make_shared<TQBoxTextStyle>(
                    sub, box.font, box.textColor, box.backgroundColor, box.highLightColor, box.tag);
                piece->hyperLink = box.hyperLink;
                piece->setFont(labelFont, labelColor);
                link(piece);
            }
        } else if (picture) {
            if (auto* image = dynamic_cast<TQAttributionImage*>(j.get()))
                link(std::make_shared<TQImageStyle>(*image));
        } else if (j->attributionType == kTQAttributionText) {
            auto* run = dynamic_cast<TQAttributionText*>(j.get());
            if (!sub.empty()) {
                auto piece = std::make_shared<TQTextStyle>(sub, run ? run->font : std::nullopt,
                                                           run ? run->textColor : std::nullopt);
                piece->setFont(labelFont, labelColor);
                link(piece);
            }
        }
        // Set even when an empty run made no piece, so its position still splits the plain text
        // around it.
        previous = j.get();
    }
    if (previous && previous->range.end() < length) plain(previous->range.end(), length);
}

void TQTextStyleLabel::calculateFrame() {
    const ui::Rect f = frame();
    if (rootStyle_) {
        TQBaseStyle* last = nullptr;
        for (TQBaseStyle* p = rootStyle_.get(); p; p = p->nextStyle().get()) {
            // Pieces are laid out in chain order against the frame as it was on entry; the
            // automatic adjustments below do not lay them out again.
            p->setFrameValue(f, *env_);
            last = p;
        }
        // The height is where the last piece's final line starts plus that line's height: a line
        // starting at 40 with height 20 gives 60. The width is the one the last piece reports for
        // its last line.
        contentHeight_ = last->endPoint.y + last->lastLineHeight;
        contentWdith_ = last->lastLineWidht;
    } else if (text) {
        const gfx::Size size =
            richtext::sizeWithWidth(env_->measurer(), *text, f.width(), effectiveFont());
        contentHeight_ = size.height;
        contentWdith_ = size.width;
    } else {
        contentHeight_ = 0;
        contentWdith_ = 0;
    }
    // Height only grows: a frame 20 high with content of 60 becomes 60, while one already 80 high
    // stays. Width below is set to the content width in either direction.
    if (isAutoAdjustHeight && f.height() < contentHeight_)
        setFrame({f.x(), f.y(), f.width(), contentHeight_});
    if (isAutoAdjustWidht) {
        // Read again, so that the height just set above is not overwritten with the old one.
        const ui::Rect g = frame();
        setFrame({g.x(), g.y(), contentWdith_, g.height()});
    }
}

// ---- Drawing

void TQTextStyleLabel::drawRect(gfx::Context& ctx, const ui::Rect& rect) {
    RC_CHECK_THREAD(thread_);
    ctx.setFillColor(gfx::Color::white(1, 0));
    ctx.fillRect(bounds());
    if (!rootStyle_) {
        if (!text || text->empty()) return;
        ctx.setFillColor(textColor.value_or(gfx::Color::blackColor()));
        ctx.drawText(richtext::hidePlaceholders(*text), effectiveFont(), rect);
        return;
    }
    rootStyle_->startPoint = rect.origin;
    // A picture's notice may rebuild nothing here, but a delegate may: hold
    // the chain for the pass.
    const TQStylePtr root = rootStyle_;
    for (TQBaseStyle* p = root.get(); p; p = p->nextStyle().get()) {
        p->drawInRect(ctx, rect, *env_);
        // Checked after each picture draws, on every pass, so repeated draws reach downloadImage
        // often; its in-flight check keeps them from becoming repeated requests.
        if (p->styleType() == kTQStyleImage) shouldDownLoadImage(static_cast<TQImageStyle&>(*p));
    }
}

// ---- Pictures

void TQTextStyleLabel::shouldDownLoadImage(const TQImageStyle& piece) {
    if (!piece.imageDownPath || piece.imageDownPath->empty()) return;
    if (piece.hasOwnFile(*env_)) return;
    downloadImage(*piece.imageDownPath);
}

void TQTextStyleLabel::observe(const std::string& url, Download& d) {
    if (d.observer) return;
    // The centre is taken once and kept, so the observers are later removed from the one they were
    // added to, even if setEnvironment has changed the environment since.
    if (!center_) center_ = &env_->notifications();
    std::weak_ptr<ui::View> weak = weak_from_this();
    platform::RunLoop* loop = &env_->mainLoop();
    d.observer = center_->addObserver(this, url, [weak, loop, url](const platform::Notification&) {
        // Possibly on the download thread: only the main loop touches the label.
        loop->post([weak, url] {
            if (auto v = weak.lock()) static_cast<TQTextStyleLabel&>(*v).OnDownLoadImageSuc(url);
        });
    });
}

void TQTextStyleLabel::downloadImage(const std::string& url) {
    RC_CHECK_THREAD(thread_);
    Download& d = downloads_[url];
    // Observing comes before the request, so a notice sent as soon as the service is asked still
    // finds its observer. The reference into the map stays valid because std::map does not move
    // its entries.
    observe(url, d);
    const int64_t now = env_->mainLoop().clock().nowMs();
    // Asked at 1000 ms, a draw at 20000 returns here, while one at 31000 has waited the full 30000
    // and asks again. The time counts from the latest request.
    if (d.inFlight && now - d.askedAtMs < kDownloadRetryMs) return;
    d.inFlight = true;
    d.askedAtMs = now;
    env_->addDownImageWithImageUrl(url, TQTextStyleEnvironment::kSaveDocuments);
}

void TQTextStyleLabel::OnDownLoadImageSuc(const std::string& url) {
    RC_CHECK_THREAD(thread_);
    // The entry may already be gone, as a rebuild can forget it while a posted notice waits in the
    // loop; the redraw happens anyway.
    if (auto it = downloads_.find(url); it != downloads_.end()) it->second.inFlight = false;
    redraw();
}

size_t TQTextStyleLabel::pendingDownloadCount() const {
    size_t n = 0;
    for (auto& [url, d] : downloads_) n += d.inFlight ? 1 : 0;
    return n;
}

// Entries in flight keep their observer and request time, so rebuilding a row does not ask for the
// same URL again before the retry time is over.
void TQTextStyleLabel::forgetIdleDownloads() {
    // A rebuilt label keeps observing only what is still on its way.
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        if (it->second.inFlight) {
            ++it;
            continue;
        }
        if (center_ && it->second.observer) center_->removeObserver(it->second.observer);
        it = downloads_.erase(it);
    }
}

// ---- Touches

void TQTextStyleLabel::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
    if (!touches.empty()) {
        const gfx::Point p = touches.front()->locationInView(this);
        for (TQBaseStyle* s = rootStyle_.get(); s; s = s->nextStyle().get()) {
            // Marks the first box under the first touch. The mark is also how touchesEnded and
            // touchesCancelled find the box where the touch began, so at most one is set per
            // touch.
            if (s->styleType() == kTQStyleBox && s->isTouch(p)) {
                static_cast<TQBoxTextStyle&>(*s).shouldHighLight = true;
                redraw();
                break;
            }
        }
    }
    ui::View::touchesBegan(touches, event);
}

void TQTextStyleLabel::touchesCancelled(const ui::TouchSet&, const ui::Event*) {
    for (TQBaseStyle* s = rootStyle_.get(); s; s = s->nextStyle().get()) {
        if (s->styleType() != kTQStyleBox) continue;
        auto& box = static_cast<TQBoxTextStyle&>(*s);
        if (box.shouldHighLight) {
            box.shouldHighLight = false;
            redraw();
            break;
        }
    }
}

void TQTextStyleLabel::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
    // The delegate may rebuild or release the label.
    auto self = weak_from_this().lock();
    std::optional<std::pair<int64_t, std::optional<std::string>>> selected;
    if (!touches.empty()) {
        const gfx::Point p = touches.front()->locationInView(this);
        for (TQBaseStyle* s = rootStyle_.get(); s; s = s->nextStyle().get()) {
            if (s->styleType() != kTQStyleBox) continue;
            auto& box = static_cast<TQBoxTextStyle&>(*s);
            // Only the box marked at the start can be selected, and only if the touch also ends
            // inside it. Sliding off clears the mark and is then reported as textStyleLabelTap.
            if (!box.shouldHighLight) continue;
            box.shouldHighLight = false;
            // Tag and link are copied out, because a delegate that rebuilds the label in
            // styleSelected frees this piece before the second call needs its link.
            if (box.isTouch(p)) selected.emplace(box.tag, box.hyperLink);
            redraw();
            break;
        }
    }
    // Locked once, so the delegate stays alive through both calls even if its owner lets go of it
    // during the first.
    auto d = delegate.lock();
    if (selected) {
        if (d) {
            d->styleSelected(selected->first);
            d->styleSelectedWithUrlString(selected->second);
        }
        // The row under the label must not take the tap too.
        ui::View::touchesCancelled(touches, event);
        return;
    }
    if (d) d->textStyleLabelTap();
    ui::View::touchesEnded(touches, event);
}

// ---- Dumps

void TQTextStyleLabel::describe(std::string& out) const {
    size_t pieces = 0;
    for (TQBaseStyle* s = rootStyle_.get(); s; s = s->nextStyle().get()) ++pieces;
    out += " text=\"" + text.value_or("") + "\" pieces=" + std::to_string(pieces) +
           " content=" + gfx::formatNumber(contentWdith_) + "x" + gfx::formatNumber(contentHeight_);
}

std::string TQTextStyleLabel::describeStyles() const {
    std::string out;
    for (TQBaseStyle* s = rootStyle_.get(); s; s = s->nextStyle().get())
        out += s->describe() + "\n";
    return out;
}
