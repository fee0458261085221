/*
 * Builds the application's object graph over a composition, and undoes its process-wide traces on
 * destruction. The constructor makes the services, the delegate and the router in that order, then
 * an environment for each group of screens, and registers the screens with them. Several
 * environments are also put in process-wide shared slots, which the destructor empties. At run
 * time launch() ties the shell to the application object, requestExit() records the wish to end
 * and tells the host, and terminate() does the ending after the host's loop.
 */
#include "app/shell/LRApplicationShell.h"

#include "app/hall/game/LRGameRegistration.h"
#include "app/hall/login/LRLoginRegistration.h"
#include "app/hall/my/LRMyRegistration.h"
#include "app/hall/rooms/LRHallRoomsRegistration.h"
#include "app/hall/screen/LRHallRegistration.h"
#include "app/hall/side/LRSidePagesRegistration.h"
#include "app/hall/web/LRWebPagesRegistration.h"
#include "app/room/richtext/TQPictureQueueEnvironment.h"
#include "app/room/screen/LRRoomScreenFactory.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRStubScreens.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRCompositionAppServices.h"
#include "app/shell/LRShellEnvironments.h"
#include "app/shell/LRShellGameEnvironment.h"
#include "app/shell/LRShellHallEnvironment.h"
#include "app/shell/LRShellLoginEnvironment.h"
#include "app/shell/LRShellMyEnvironment.h"
#include "app/shell/LRShellSideEnvironment.h"
#include "app/shell/LRShellWebPagesEnvironment.h"
#include "app/widgets/LRPictureSource.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Lifecycle.h"
#include "services/web/LRWebClientManager.h"

LRApplicationShell::LRApplicationShell(LRAppComposition& composition,
                                       LRApplicationShellOptions options)
    : composition_(composition), options_(std::move(options)) {
    // The order follows the dependencies: the delegate needs the services and the registry, and
    // the router's environment needs the delegate.
    services_ = std::make_shared<LRCompositionAppServices>(composition_);
    registry_ = options_.registry ? options_.registry : &LRScreenRegistry::shared();
    delegate_ = std::make_shared<LRAppDelegate>(services_, options_.delegate, *registry_);
    auto routerEnvironment = std::make_shared<LRShellRouterEnvironment>(composition_, delegate_);
    if (options_.registry) {
        router_ = LRViewUitily::create(routerEnvironment, *registry_, composition_.center());
    } else {
        // The default router is reached by reference; shared_from_this() joins its existing
        // ownership, so the environments below can hold it as a shared pointer.
        router_ = LRViewUitily::defaultUitily().shared_from_this();
        router_->setEnvironment(routerEnvironment);
    }
    if (options_.registerStubs) registerStubScreens(*registry_, router_);
    // The screens built so far replace their stubs.
    hallEnvironment_ = std::make_shared<LRShellHallEnvironment>(composition_, router_);
    registerHallScreen(*registry_, hallEnvironment_);
    registerHallRoomScreens(*registry_, hallEnvironment_);
    webPagesEnvironment_ =
        std::make_shared<LRShellWebPagesEnvironment>(composition_, router_, options_.webEngine);
    registerWebPageScreens(*registry_, webPagesEnvironment_);
    // The micro-blog sign-in sheet shows the service's page on the same
    // engine as the in-app web pages.
    std::weak_ptr<LRShellWebPagesEnvironment> pages = webPagesEnvironment_;
    // The composition keeps this callback, so it holds the environment weakly: once the
    // environment is gone the maker returns null instead of keeping it alive.
    composition_.setSheetWebViewMaker([pages]() -> std::shared_ptr<platform::WebView> {
        auto env = pages.lock();
        return env ? env->makeWebView({}) : nullptr;
    });
    // Made before the room, my and side screens are registered, since those registrations take it
    // as an argument.
    baseEnvironment_ = std::make_shared<LRShellBaseEnvironment>(composition_, router_);
    LRBaseEnvironment::setShared(baseEnvironment_);
    registerGameScreens(*registry_, std::make_shared<LRShellGameEnvironment>(webPagesEnvironment_));
    loginEnvironment_ = std::make_shared<LRShellLoginEnvironment>(composition_, router_);
    registerLoginScreens(*registry_, loginEnvironment_);
    pictureSource_ = std::make_shared<LRQueuePictureSource>(
        composition_.utility(), composition_.pictures(), composition_.hub().notificationCenter());
    LRPictureSource::setShared(pictureSource_);
    // The rich-text label's pictures to download (faces a peer sends, gift
    // pictures in chat lines) go to the same queue.
    textEnvironment_ = std::make_shared<TQPictureQueueEnvironment>(
        composition_.pictures(), composition_.hub().notificationCenter(), composition_.utility());
    TQTextStyleEnvironment::setShared(textEnvironment_);
    // Made and shared whatever the options say; with registerStubs false only the registration of
    // the room screen below is left out.
    roomEnvironment_ = std::make_shared<LRShellRoomEnvironment>(composition_, router_);
    LRRoomScreenEnvironment::setShared(roomEnvironment_);
    // The screens that are built replace their stubs.
    if (options_.registerStubs) registerRoomScreen(*registry_, roomEnvironment_, baseEnvironment_);
    tileEnvironment_ = std::make_shared<LRShellVideoTileEnvironment>(composition_);
    LRShowVideoViewEnvironment::setShared(tileEnvironment_);
    myEnvironment_ = std::make_shared<LRShellMyEnvironment>(composition_, router_);
    registerMyScreens(*registry_, myEnvironment_, baseEnvironment_);
    sideEnvironment_ = std::make_shared<LRShellSideEnvironment>(composition_, router_);
    registerSidePageScreens(*registry_, sideEnvironment_, baseEnvironment_);
}

LRApplicationShell::~LRApplicationShell() {
    // The window and its screens may live on in the application object: they
    // keep nothing of the composition's.
    baseEnvironment_->detach();
    hallEnvironment_->detach();
    webPagesEnvironment_->detach();
    myEnvironment_->detach();
    sideEnvironment_->detach();
    loginEnvironment_->detach();
    // A shared slot is emptied only if it still holds this shell's object, so an environment that
    // another shell has put there since stays in place. The same test guards the other slots.
    if (LRBaseEnvironment::shared() == baseEnvironment_) LRBaseEnvironment::setShared(nullptr);
    if (LRPictureSource::shared() == pictureSource_) LRPictureSource::setShared(nullptr);
    if (TQTextStyleEnvironment::shared() == textEnvironment_)
        TQTextStyleEnvironment::setShared(nullptr);
    // The composition outlives the shell, so the callback is taken back from it here.
    composition_.setSheetWebViewMaker({});
    roomEnvironment_->detach();
    if (LRRoomScreenEnvironment::shared() == roomEnvironment_)
        LRRoomScreenEnvironment::setShared(nullptr);
    tileEnvironment_->detach();
    if (LRShowVideoViewEnvironment::shared() == tileEnvironment_)
        LRShowVideoViewEnvironment::setShared(nullptr);
    // Null when launch() was never called; then there is nothing to undo in the application
    // object.
    if (app_) {
        // The handler captures this shell and must not remain in an application object that lives
        // longer.
        app_->setExitHandler({});
        if (app_->delegate() == delegate_) app_->setDelegate(nullptr);
    }
    // The process's router outlives the shell: it goes back to an
    // environment with nothing behind it.
    if (!options_.registry) router_->setEnvironment(nullptr);
}

// The application is remembered for the destructor. The handler is set before run(), so an exit
// asked for during the launch is already recorded.
bool LRApplicationShell::launch(ui::Application& app) {
    app_ = &app;
    app.setExitHandler([this](int status) { requestExit(status); });
    return app.run(delegate_);
}

// The first request wins: 3 followed by 0 leaves the status at 3. The flag is set before the
// callback runs, so a request made from inside it returns at once. Without a callback the status
// is only recorded.
void LRApplicationShell::requestExit(int status) {
    if (exitRequested_) return;
    exitRequested_ = true;
    exitStatus_ = status;
    RC_LOGI("LRApplicationShell: the application ends (status %d)", status);
    if (stop_) stop_(status);
}

// Later calls skip the steps and return the same status. The flag is set first, so a call from
// within the steps does not start them again. The life-cycle goes before the shutdown because the
// delegate's services work on the composition's managers.
int LRApplicationShell::terminate(ui::Lifecycle& lifecycle) {
    if (!terminated_) {
        terminated_ = true;
        // The delegate's termination steps, as the platform sends them.
        lifecycle.terminate();
        composition_.shutdown();
    }
    return exitStatus_;
}
