// The browser engine (WPE WebKit) of the app's web views: one web context
// (one web process and one network process, cookies kept in memory and
// shared by the views made on it), driven from the run loop through the GLib
// pump. Frames come back in shared memory (software rendering), so no display
// and no graphics card are needed.
//
// The web process runs in the engine's sandbox (bubblewrap) whenever the
// machine can give it one; inside a Docker container (where the engine
// refuses bubblewrap), without bubblewrap or without user namespaces it runs
// without, and says so in the log.
//
// Thread: the loop thread (made, used and destroyed there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/web/GlibPump.h"
#include "platform/web/WebEngineModule.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace platform::web {

class EngineCookieStore;

class WebEngine {
  public:
    // Null when the engine cannot start here (its back end does not load).
    static std::shared_ptr<WebEngine> create(RunLoop& loop, WebEngineOptions options = {});
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    // Once per process: the back end that exports frames in shared memory
    // and the web process's software rendering. False when it cannot load.
    static bool initializeProcess();
    // Whether the engine can sandbox its web process here (probed once).
    static bool sandboxAvailable();

    WebKitWebContext* context() const { return context_; }
    GlibPump& pump() const { return *pump_; }
    const std::shared_ptr<GlibPump>& sharedPump() const { return pump_; }
    EngineCookieStore& cookies() const { return *cookies_; }
    bool isSandboxed() const { return sandboxed_; }
    const WebEngineOptions& options() const { return options_; }

  private:
    WebEngine(RunLoop& loop, WebEngineOptions options);

    WebEngineOptions options_;
    std::shared_ptr<GlibPump> pump_;
    WebKitWebContext* context_ = nullptr;
    std::unique_ptr<EngineCookieStore> cookies_;
    bool sandboxed_ = false;
};

}  // namespace platform::web
