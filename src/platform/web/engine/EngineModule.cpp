// The engine module's entry: what the program's loader
// (platform/web/WebEngineModule) finds in the module.
#include "platform/web/WebEngineModule.h"
#include "platform/web/engine/EngineWebView.h"
#include "platform/web/engine/WebEngine.h"

namespace platform::web {

namespace {

// Holds the engine shared, so it lives at least as long as the maker, and hands the same one to
// each view it makes.
class EngineViewMaker final : public WebViewMaker {
  public:
    explicit EngineViewMaker(std::shared_ptr<WebEngine> engine) : engine_(std::move(engine)) {}
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override {
        return EngineWebView::create(engine_, frame);
    }

  private:
    std::shared_ptr<WebEngine> engine_;
};

// A null maker tells the loader that the engine did not start.
std::shared_ptr<WebViewMaker> startModuleEngine(RunLoop& loop, const WebEngineOptions& options) {
    auto engine = WebEngine::create(loop, options);
    if (!engine) return nullptr;
    return std::make_shared<EngineViewMaker>(std::move(engine));
}

constexpr EngineModuleEntry kEntry{kEngineModuleVersion, &startModuleEngine};

}  // namespace

}  // namespace platform::web

// C linkage keeps the exported name unmangled, so it matches kEngineModuleEntry; default
// visibility keeps it findable. The entry is static data and must not be freed.
extern "C" __attribute__((visibility("default"))) const platform::web::EngineModuleEntry*
rc_web_engine_module() {
    return &platform::web::kEntry;
}
