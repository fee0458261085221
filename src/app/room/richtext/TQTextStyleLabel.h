// The rich-text label of every room line, private line and gift caption. It
// holds one text, a list of attributions (coloured runs, pictures and
// touchable name boxes by character position) and optionally a control text
// that adds chat-face pictures; from them it builds a chain of pieces, lays
// them out in lines inside its own width, draws them, reports its content
// height and width, and turns a tap on a name box into the box's 64-bit tag.
// A label without attributions draws its text as one plain wrapped block.
//
// An owner rebuilds it as a whole, in this order:
//     label->startAddAttribution();
//     label->text = ...; label->control = ...; label->textParseType = 2; ...
//     label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 1, {20, 20});
//     label->setAttributionBoxText({3, 5}, font, white, clear, gray, userId);
//     label->endAddAttribution();   // parse, pieces, layout
//     rowHeight = label->contentHeight() + 16;
//     label->redraw();
// Positions count UTF-16 units of the text; a picture stands on one unit
// (the placeholder U+0002).
//
// Pictures to download are asked for once per URL while the request is on
// its way (again after kDownloadRetryMs without a notice, since a failed
// download announces nothing), with one observer per URL; the URL's notice
// makes the label redraw. A picture placed beyond the end of the text is
// dropped, and the text before it is still drawn.
//
// Thread: the main thread; the download notice may arrive on any thread and
// only posts the redraw to the main loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/room/richtext/TQAttribution.h"
#include "app/room/richtext/TQBaseStyle.h"
#include "app/room/richtext/TQTextStyleEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/View.h"

class TQImageStyle;

class TQTextStyleLabelDelegate {
  public:
    virtual ~TQTextStyleLabelDelegate() = default;
    // A name box was tapped: its tag (the user id in room lines).
    virtual void styleSelected(int64_t tag) {}
    // Sent after styleSelected for the same tap, with the box's link.
    virtual void styleSelectedWithUrlString(const std::optional<std::string>& url) {}
    // A touch ended on the label without selecting a box.
    virtual void textStyleLabelTap() {}
};

class TQTextStyleLabel : public ui::View {
  public:
    enum TextParseType : int { kParseDefault = 0, kParseHTML = 1, kParseControl = 2 };
    // A download that brought no notice in this time is asked for again.
    static constexpr int64_t kDownloadRetryMs = 30000;

    // The view's plain frame initialiser: every field nil or zero (controlType
    // 0: decimal run lengths; no font or colour), as the gift picker makes
    // its labels.
    explicit TQTextStyleLabel(const ui::Rect& frame = {});
    ~TQTextStyleLabel() override;
    // init and initWithText: the view, then initBase (and the text).
    static std::shared_ptr<TQTextStyleLabel> init();
    static std::shared_ptr<TQTextStyleLabel> initWithText(const std::string& text);
    // controlType 1, textColor black, font system 14; the rest nil or zero.
    void initBase();

    const char* className() const override { return "TQTextStyleLabel"; }

    // ---- Fields
    std::weak_ptr<TQTextStyleLabelDelegate> delegate;
    int textParseType = kParseDefault;
    // Lets the control parser turn a trailing "|http://..." into a box.
    bool shouldUrlConnection = false;
    std::optional<std::string> text;
    std::optional<std::string> control;
    // 1: run lengths of the control text are hexadecimal; else decimal.
    int controlType = 0;
    // The size of every chat-face picture the parser adds.
    gfx::Size imageSize;
    // The colour and font of text no attribution styles.
    std::optional<gfx::Color> textColor;
    std::optional<gfx::Font> font;
    bool isAutoAdjustHeight = false;
    bool isAutoAdjustWidht = false;
    // Lets the parser read the run section of the control text.
    bool isParseText = false;

    const TQStylePtr& rootStyle() const { return rootStyle_; }
    // nullopt until the first attribution is added.
    const std::optional<std::vector<TQAttributionPtr>>& attributionList() const {
        return attributionList_;
    }
    double contentHeight() const { return contentHeight_; }
    double contentWdith() const { return contentWdith_; }

    // ---- Building
    void startAddAttribution();
    void setAttributionText(std::optional<gfx::Font> font, std::optional<gfx::Color> textColor,
                            TQRange range);
    void setAttributionImage(std::optional<std::string> path, std::optional<std::string> imageType,
                             std::optional<std::string> imageDownPath,
                             std::optional<std::string> imageDefaultPath, uint32_t location,
                             gfx::Size imageSize);
    void setAttributionBoxText(TQRange range, std::optional<gfx::Font> font,
                               std::optional<gfx::Color> textColor,
                               std::optional<gfx::Color> backColor,
                               std::optional<gfx::Color> highLightColor, int64_t tag,
                               std::optional<std::string> hyperLink = std::nullopt);
    void addAttribute(const TQAttributionPtr& attribution);
    // parse, parseDefault, calculateFrame.
    void endAddAttribution();
    // setNeedsDisplay, posted to the main loop.
    void redraw();

    // ---- The steps of endAddAttribution
    void parse();
    void parseControl();
    void parseHTML() {}
    void parseDefault();
    void calculateFrame();

    // ---- Pictures
    // After a picture piece has drawn: asks for its download when its file
    // is missing and it has a URL.
    void shouldDownLoadImage(const TQImageStyle& piece);
    void downloadImage(const std::string& url);
    // The URL's notice: the request is done; redraw.
    void OnDownLoadImageSuc(const std::string& url);
    // URLs observed, and those asked for and not yet announced.
    size_t observedUrlCount() const { return downloads_.size(); }
    size_t pendingDownloadCount() const;

    // ---- View
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;
    void describe(std::string& out) const override;

    // One line per piece, in chain order (dumps and tests).
    std::string describeStyles() const;
    // The label's font and colour where they are unset.
    gfx::Font effectiveFont() const;

    const std::shared_ptr<TQTextStyleEnvironment>& environment() const { return env_; }
    void setEnvironment(std::shared_ptr<TQTextStyleEnvironment> env);

  private:
    struct Download {
        platform::NotificationCenter::ObserverId observer = 0;
        bool inFlight = false;
        int64_t askedAtMs = 0;
    };
    void dropChain();
    void observe(const std::string& url, Download& d);
    void forgetIdleDownloads();

    platform::ThreadChecker thread_;
    std::shared_ptr<TQTextStyleEnvironment> env_;
    std::optional<std::vector<TQAttributionPtr>> attributionList_;
    TQStylePtr rootStyle_;
    double contentHeight_ = 0;
    double contentWdith_ = 0;
    std::map<std::string, Download> downloads_;
    platform::NotificationCenter* center_ = nullptr;  // where the observers are
};
