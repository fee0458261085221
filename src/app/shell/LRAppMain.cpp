/*
 * Starts the program, runs it in one of two modes and takes it down again. roomclientMain reads
 * settings and arguments first, then builds the composition and the shell over it, connects the
 * application object to the machine's state, and launches. After launch the delegate's window goes
 * either to the headless test kit or to an SDL host, whose loop runs until an exit is asked for.
 * Both ways end in shell.terminate(), which gives the exit status, and then the loop is drained.
 * The order matters: the window is taken from the delegate only after launch, and the callbacks
 * refer to locals that must still exist.
 */
#include "app/shell/LRAppMain.h"

#include <unistd.h>

#include <any>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
// Defined only where the compiler knows __has_feature and the address sanitizer is on. The test is
// nested because a preprocessor without __has_feature could not parse both conditions on one line.
#define RC_LSAN 1
#endif
#endif

#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRAppDelegate.h"
#include "app/shell/LRApplicationShell.h"
#include "app/shell/LRHeadlessRun.h"
#include "app/shell/LRJourneyControl.h"
#include "app/shell/LRStopSignals.h"
#include "app/shell/ShellSettingKeys.h"
#include "model/device/NetworkStatus.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/gfx/FontWarmUp.h"
#include "platform/host_sdl/SdlHost.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/MachineStatus.h"
#include "platform/ui/UiSettingKeys.h"
#include "platform/ui/Window.h"

namespace {

// The reachability's network type as the status bar shows it: a link that
// needs no connection step is wireless where a wireless interface is up.
ui::StatusBarNetwork statusBarNetworkOf(int type) {
    // Type 2 is cellular and type 1 is the link without a connection step; another value, such as
    // 0, shows no network. The interfaces are looked at only for type 1.
    if (type == 2) return ui::StatusBarNetwork::Cellular;
    if (type != 1) return ui::StatusBarNetwork::None;
    return ui::wirelessLinkUp(ui::kNetDir) ? ui::StatusBarNetwork::Wireless
                                           : ui::StatusBarNetwork::Wired;
}

// The stream decides the exit status: help that was asked for goes to stdout and gives 0, a wrong
// command line goes to stderr and gives 2.
int usage(FILE* to) {
    std::fprintf(to,
                 "usage: roomclient [--config FILE] [--touch-keyboard] [--control | "
                 "--headless --out DIR [--no-tour] [--seconds N]]\n"
                 "  With a display: the application's window, typed on with the physical\n"
                 "  keyboard (--touch-keyboard: on-screen keys as on a touch screen, in the\n"
                 "  window or headless); Escape closes what is in front, Ctrl+Q or closing\n"
                 "  the window ends the application. --control answers requests on\n"
                 "  standard input, one line each on standard output (\"dump\": the view tree\n"
                 "  as JSON; \"road NAME\"; \"picture PATH\": the window drawn to a PNG;\n"
                 "  \"frames\": the window's frame times since the last asked).\n"
                 "  --headless: the same application without a window, one PNG per screen it\n"
                 "  shows in DIR and a contact sheet; the journey walks its steps against the\n"
                 "  service and ends the application through its exit path; --no-tour runs\n"
                 "  it for N seconds (default 3) instead.\n");
    return to == stdout ? 0 : 2;
}

struct Arguments {
    bool headless = false;
    bool tour = true;
    bool control = false;
    bool touchKeyboard = false;
    std::string out;
    int64_t seconds = 3;
};

// Fills the arguments from left to right and returns false at the first one it does not know. A
// repeated option overwrites the earlier value. On false the structure may be partly filled, so
// the caller must not use it.
bool parse(int argc, char** argv, Arguments* a) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--headless") == 0) {
            a->headless = true;
        } else if (std::strcmp(arg, "--control") == 0) {
            a->control = true;
        } else if (std::strcmp(arg, "--touch-keyboard") == 0) {
            a->touchKeyboard = true;
        } else if (std::strcmp(arg, "--no-tour") == 0) {
            a->tour = false;
        } else if (std::strcmp(arg, "--out") == 0 && i + 1 < argc) {
            // The next argument is taken as it stands, even when it begins with dashes. An --out
            // that comes last has no value, fails the bounds test and ends in the refusal below.
            a->out = argv[++i];
        } else if (std::strcmp(arg, "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long long n = std::strtoll(argv[++i], &end, 10);
            // Takes whole numbers from 1 to 86400. "5x" stops at the x and is refused; an empty
            // value gives 0 and is refused; a number too large for strtoll is clamped and fails
            // the upper limit.
            if (!end || *end != '\0' || n <= 0 || n > 86400) return false;
            a->seconds = n;
        } else {
            return false;
        }
    }
    // The two modes exclude each other, and headless needs a directory to write to. Without
    // --headless, the values of --out, --seconds and --no-tour are accepted but not used.
    if (a->headless && a->control) return false;
    return !a->headless || !a->out.empty();
}

}  // namespace

void installDesktopServices(ui::Application& app, platform::DesktopURLOpener::Launcher launcher) {
    app.setURLOpener(std::make_shared<platform::DesktopURLOpener>(std::move(launcher)));
    // No push service on this platform: a registration fails at once.
    app.setRegistrar(nullptr);
}

int roomclientMain(int argc, char** argv) {
    platform::keepLargeBlocksMapped();
    // The fonts are read while the settings, the managers and the screens
    // are made.
    gfx::FontWarmUp fonts;
    auto& settings = platform::Settings::instance();
    std::string error;
    // Settings come before the --help scan, so a configuration that fails to load returns 2 even
    // when help was asked for.
    if (!settings.loadFromArgs(argc, argv, &error)) {
        std::fprintf(stderr, "roomclient: %s\n", error.c_str());
        return 2;
    }
    // Looked for separately because parse() does not know --help and would turn it into a usage
    // error.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) return usage(stdout);
    Arguments args;
    if (!parse(argc, argv, &args)) return usage(stderr);

    // Before any thread starts: the signals of the entry point.
    const bool ignoreSignals = settings.getBool(shell::keys::kIgnoreProcessSignals,
                                                shell::keys::kIgnoreProcessSignalsDefault);
    if (ignoreSignals)
        IgnoreProcessSignals();
    else
        LRStopSignals::block();

    LRAppCompositionOptions options;
    options.showAlert = [](const std::string& title, const std::string& message,
                           const std::string& button) {
        // The router is looked up when an alert is shown, not here. The options can therefore be
        // made before the shell below gives that same router its environment.
        LRViewUitily::defaultUitily().showAlerTitle(title, nullptr, message, button, {});
    };
    LRAppComposition& composition = LRAppComposition::makeProcessComposition(std::move(options));
    LRApplicationShellOptions shellOptions;
    // The registry option stays null, so the shell works on the process's registry and router, the
    // router the alert callback uses.
    shellOptions.delegate = LRAppDelegateConfig::fromSettings(settings);
    LRApplicationShell shell(composition, shellOptions);

    ui::Application& app = ui::Application::shared();
    app.attach(composition.center());
    // The strip shows what the machine knows: the battery where the system
    // reports one, and the network as the reachability watch sees it.
    app.setBatterySource([] { return ui::readBattery(ui::kPowerSupplyDir); });
    // The first value is read directly; the observer below brings the later changes.
    app.setStatusBarNetwork(statusBarNetworkOf(composition.utility().examineNetWorkStatus()));
    platform::NotificationCenter::defaultCenter().addObserver(
        &app, model::kReachabilityChangedNotification, [&app](const platform::Notification& n) {
            // The pointer form of any_cast gives null instead of throwing, so a notification that
            // carries no int leaves the strip as it was.
            if (const int* type = std::any_cast<int>(&n.object))
                app.setStatusBarNetwork(statusBarNetworkOf(*type));
        });
    ui::AudioSession::shared().attach(composition.center());
    installDesktopServices(app);
    // Declared after the shell because its callback holds a reference to it: on an early return it
    // is destroyed first. It stays null when signals are ignored.
    std::unique_ptr<LRStopSignals> stops;
    if (!ignoreSignals)
        stops = std::make_unique<LRStopSignals>(composition.loop(),
                                                [&shell](int) { shell.requestExit(0); });
    shell.launch(app);
    // A desktop's physical keyboard types, headless as in the window, unless
    // on-screen keys are asked for.
    if (auto window = shell.delegate()->window())
        window->keyboard().setSystemKeysShown(
            args.touchKeyboard || settings.getBool(ui::settingkeys::kTouchKeyboard,
                                                   ui::settingkeys::kTouchKeyboardDefault));

    int status = 0;
    if (args.headless) {
        testkit::HeadlessApp live(shell.delegate()->window(), composition.loop(),
                                  composition.center());
        LRHeadlessOptions headless;
        headless.outDir = args.out;
        headless.tour = args.tour;
        // The option is in seconds and the run in milliseconds: the default 3 becomes 3000.
        headless.runMs = args.seconds * 1000;
        status = runHeadless(shell, live, headless);
        const int asked = shell.terminate(live.lifecycle());
        // A failure of the run outranks the status the application asked for. A run of 1 with an
        // asked status of 0 gives 1; a run of 0 with an asked status of 4 gives 4.
        if (status == 0) status = asked;
    } else {
#ifdef RC_LSAN
        // The display's libraries (Xlib's modules, D-Bus), loaded and unloaded
        // by SDL while the window is up, keep a few blocks for good; the
        // headless run and the tests check the application's own.
        __lsan::ScopedDisabler displayKeepsBlocks;
#endif
        ui::Lifecycle lifecycle(composition.center());
        host::SdlHost::Options hostOptions;
        hostOptions.title = "roomclient";
        host::SdlHost host(shell.delegate()->window(), composition.loop(), lifecycle, hostOptions);
        if (!host.open()) {
            std::fprintf(stderr,
                         "roomclient: no window could open (no display?); "
                         "try --headless --out DIR\n");
            // The launch has already happened, so its termination steps are still due. The status
            // they return is dropped in favour of 1.
            shell.terminate(lifecycle);
            return 1;
        }
        // Completes the exit path: requestExit() records the status and calls this, and the host
        // then leaves run().
        shell.onExitRequest([&host](int) { host.requestQuit(); });
        // Closing the window (or Ctrl+Q) ends the application as its own
        // exit does.
        host.setTerminationHook([&shell] { shell.requestExit(0); });
        // Declared outside the condition so that it lives through host.run(). Its callbacks refer
        // to the host, so it is released before the termination steps begin.
        std::unique_ptr<LRJourneyControl> control;
        if (args.control)
            control = std::make_unique<LRJourneyControl>(
                composition.loop(), STDIN_FILENO,
                journeyAnswers(
                    shell, [&host] { return host.x11Window(); },
                    [&host] {
                        // The line is copied before the restart, which begins a new measuring
                        // period; the other order would report an empty one.
                        const std::string line = host.frameTimes().line();
                        host.frameTimes().restart();
                        return line;
                    }));
        host.run();
        control.reset();
        status = shell.terminate(lifecycle);
    }
    // Runs after the composition's shutdown, to let work still queued on the loop finish before
    // the signal watcher goes and the application object is detached.
    composition.loop().runUntilIdle();
    stops.reset();
    app.detach();
    return status;
}
