// The browser engine as a module the program loads on the first web page:
// the engine's libraries (WPE WebKit with GStreamer, ICU, Mesa and about a
// hundred more) would otherwise be loaded and relocated at every start, and
// the first screens need none of them. The module holds the engine
// (platform/web/engine) and is built with the program; the program's own code
// it calls (views, drawing, the run loop, logging) is the program's, whose
// symbols are exported for it (one copy of every singleton).
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/app/WebView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Types.h"

namespace platform::web {

struct WebEngineOptions {
    // Hosts the pages may reach (exact names, as in the settings' web bases);
    // requests to any other host go to a proxy that refuses them. Empty:
    // every host.
    std::vector<std::string> allowedHosts;
    enum class Sandbox { Auto, On, Off } sandbox = Sandbox::Auto;
};

// A started engine: its web views share its web process and cookies.
class WebViewMaker {
  public:
    virtual ~WebViewMaker() = default;
    virtual std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) = 0;
};

// What the module exports under kEngineModuleEntry: its version and its
// engine maker (null when the engine cannot start here).
struct EngineModuleEntry {
    int version;
    std::shared_ptr<WebViewMaker> (*startEngine)(RunLoop& loop, const WebEngineOptions& options);
};
inline constexpr int kEngineModuleVersion = 1;
inline constexpr const char* kEngineModuleEntry = "rc_web_engine_module";
// The module's file name; it is looked for beside the program, then where
// the build put it.
inline constexpr const char* kEngineModuleFile = "libplatform_web_engine_module.so";

// Loads the module (once a process; never unloaded) and starts an engine on
// the loop. Null, with the reason in the log, when the module does not load
// or the engine does not start.
std::shared_ptr<WebViewMaker> startEngine(RunLoop& loop, const WebEngineOptions& options);

// Whether a shared object whose file name starts with fileName is loaded in
// this process ("libWPEWebKit", kEngineModuleFile): what start-up loads.
bool libraryLoaded(const std::string& fileName);

}  // namespace platform::web
