// The web view on the browser engine: pages rendered by WPE WebKit in its web
// process, each frame exported in shared memory and drawn at the view's
// frame in the tree. Touches on the view go to the page as pointer events
// (and make the view the first responder, so typed text goes to the page as
// keys); wheel and key events can be sent too. The page is resized with the
// view's bounds.
//
// Every navigation (the app's loads, redirects, links, forms, new windows)
// asks the delegate first; new-window links open in this view. Loads report
// start, finish and failure once each; a load that a newer one replaces fails
// with WebError::kCancelled, one ended by stopLoading reports nothing, and a
// refused one reports nothing either.
//
// Thread: the loop thread of its engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/WebView.h"
#include "platform/ui/View.h"
#include "platform/web/engine/WebEngine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserScript WebKitUserScript;

namespace platform::web {

class EngineWebView final : public ui::View, public platform::WebView {
  public:
    // Null when the engine is null.
    static std::shared_ptr<EngineWebView> create(std::shared_ptr<WebEngine> engine,
                                                 const ui::Rect& frame);
    ~EngineWebView() override;

    // platform::WebView
    void loadRequest(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override;
    void reload() override;
    std::string currentURL() const override;
    void evaluateScript(const std::string& script, ScriptDone done) override;
    void setScriptBridge(const ScriptBridge& bridge) override;
    void answerScriptCall(const ScriptCall& call, const std::string& answer) override;
    CookieStore* cookieStore() override;
    std::shared_ptr<ui::View> view() override { return shared_from_this(); }

    // A page from text, with the address its links resolve against.
    void loadHTMLString(const std::string& html, const std::string& baseURL);

    // ui::View
    const char* className() const override { return "WebView"; }
    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;
    bool canBecomeFirstResponder() const override { return true; }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void describe(std::string& out) const override;

    // Input in the view's coordinates. Wheel deltas in pixels, positive
    // scrolls towards the end of the page. Keys by their X keysym.
    void scrollWheel(ui::Point at, double dx, double dy);
    // The window's mouse wheel (from the host) scrolls the page.
    bool mouseWheel(ui::Point at, ui::Point delta) override {
        scrollWheel(at, delta.x, delta.y);
        return true;
    }
    void sendKey(uint32_t keysym, bool pressed, uint32_t modifiers = 0);

    // The last frame the engine drew, its count, and the page's size.
    gfx::ImagePtr lastFrame() const { return frame_; }
    uint64_t framesReceived() const { return frames_; }
    ui::Size pageSize() const { return {double(pageWidth_), double(pageHeight_)}; }
    WebEngine& engine() const { return *engine_; }

  protected:
    void drawContent(gfx::Context& ctx) override;

  private:
    struct Exporter;
    EngineWebView(std::shared_ptr<WebEngine> engine, const ui::Rect& frame);
    void resizePage();
    void pointer(ui::Point at, bool motion, bool pressed);
    void frameArrived(gfx::ImagePtr frame);
    void clearBridge();

    // Engine signals.
    bool decidePolicy(void* decision, int type);
    void loadChanged(int event);
    bool loadFailed(const std::string& uri, void* error);
    void scriptMessage(void* result);
    // A link the page's person clicked, with its scheme as the page wrote
    // it; the engine's address of it has the scheme in lower case.
    void linkSchemeMessage(void* result);
    std::string asWritten(const std::string& url);

    std::shared_ptr<WebEngine> engine_;
    WebKitWebView* web_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    Exporter* exporter_ = nullptr;  // freed by the engine with the view back end
    gfx::ImagePtr frame_;
    uint64_t frames_ = 0;
    uint32_t pageWidth_ = 0, pageHeight_ = 0;
    bool buttonDown_ = false;
    ui::Point lastPointer_;

    // The load under way: started (didStart sent), failed (no finish), ended
    // by stopLoading (nothing more reported).
    bool loadStarted_ = false;
    bool loadFailed_ = false;
    bool loadStopped_ = false;
    std::optional<ScriptBridge> bridge_;
    WebKitUserScript* bridgeScript_ = nullptr;
    struct LinkScheme {
        std::string scheme;
        std::string resolved;
    };
    std::vector<LinkScheme> linkSchemes_;
};

}  // namespace platform::web
