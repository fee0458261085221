// The application put together over a composition root: the application
// delegate with its services, the screen router with its environment, the
// base screens' and the room screen's environments, the source of the image
// views' remote pictures and the rich-text label's download service (both
// over the composition's picture queue and stores), the micro-blog sheet's
// web views on the web pages' browser engine, the
// screen registry filled with the stub screens and the screens that are
// built (the room screen), and the exit path.
//
// The exit path: Application::exitProcess (the guest time-out alert's
// "退出", the forced-upgrade alert, a stop signal) only records the status and
// asks the host to stop its loop; the callback that asked returns first.
// After the loop, terminate() runs the delegate's termination steps through
// the life-cycle (the icon badge, the hub's statistics report, log-out,
// player and temporary files) and then the composition's shutdown (room,
// push, media, the kernels' threads, the user defaults), each bounded.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>

#include "app/shell/LRAppDelegate.h"

class LRAppComposition;
class LRCompositionAppServices;
class LRPictureSource;
class LRScreenRegistry;
class TQTextStyleEnvironment;
class LRShellBaseEnvironment;
class LRShellRoomEnvironment;
class LRShellVideoTileEnvironment;
class LRShellHallEnvironment;
class LRShellWebPagesEnvironment;
class LRShellMyEnvironment;
class LRShellSideEnvironment;
class LRShellLoginEnvironment;
class LRViewUitily;

namespace platform::web {
class WebViewMaker;
}

namespace ui {
class Application;
class Lifecycle;
}  // namespace ui

struct LRApplicationShellOptions {
    LRAppDelegateConfig delegate;
    // Null: the process's registry, router (LRViewUitily::defaultUitily())
    // and base-screen environment; else a registry of the caller's, with a
    // router of the shell's own on the composition's centre (tests).
    LRScreenRegistry* registry = nullptr;
    bool registerStubs = true;
    // The browser engine of the web pages and the micro-blog sheet; null:
    // the engine module, started on the first page.
    std::shared_ptr<platform::web::WebViewMaker> webEngine;
};

class LRApplicationShell {
  public:
    LRApplicationShell(LRAppComposition& composition, LRApplicationShellOptions options);
    ~LRApplicationShell();
    LRApplicationShell(const LRApplicationShell&) = delete;
    LRApplicationShell& operator=(const LRApplicationShell&) = delete;

    LRAppComposition& composition() const { return composition_; }
    const std::shared_ptr<LRAppDelegate>& delegate() const { return delegate_; }
    LRCompositionAppServices& services() const { return *services_; }
    LRViewUitily& router() const { return *router_; }
    LRScreenRegistry& registry() const { return *registry_; }

    // Runs the launch: the application keeps the delegate and sends it
    // didFinishLaunching. Installs the exit handler first.
    bool launch(ui::Application& app);
    // Called when the exit is asked for (after the status is recorded): the
    // host stops its loop.
    void onExitRequest(std::function<void(int status)> stop) { stop_ = std::move(stop); }
    void requestExit(int status);
    bool exitRequested() const { return exitRequested_; }
    int exitStatus() const { return exitStatus_; }
    // The end, once: the termination steps, then the shutdown. Returns the
    // status asked for (0 when the host ended by itself).
    int terminate(ui::Lifecycle& lifecycle);

  private:
    LRAppComposition& composition_;
    LRApplicationShellOptions options_;
    LRScreenRegistry* registry_ = nullptr;
    std::shared_ptr<LRViewUitily> router_;
    std::shared_ptr<LRCompositionAppServices> services_;
    std::shared_ptr<LRAppDelegate> delegate_;
    std::shared_ptr<LRShellBaseEnvironment> baseEnvironment_;
    std::shared_ptr<LRShellHallEnvironment> hallEnvironment_;
    std::shared_ptr<LRShellWebPagesEnvironment> webPagesEnvironment_;
    std::shared_ptr<LRShellLoginEnvironment> loginEnvironment_;
    std::shared_ptr<LRPictureSource> pictureSource_;
    std::shared_ptr<TQTextStyleEnvironment> textEnvironment_;
    std::shared_ptr<LRShellRoomEnvironment> roomEnvironment_;
    std::shared_ptr<LRShellVideoTileEnvironment> tileEnvironment_;
    std::shared_ptr<LRShellMyEnvironment> myEnvironment_;
    std::shared_ptr<LRShellSideEnvironment> sideEnvironment_;
    ui::Application* app_ = nullptr;
    std::function<void(int)> stop_;
    bool exitRequested_ = false;
    int exitStatus_ = 0;
    bool terminated_ = false;
};
