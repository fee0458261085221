/*
 * Brings up the browser engine for one run loop and takes it down again. The frame export is
 * prepared once per process, and that first outcome, good or bad, is kept in a function-local
 * static, as are the sandbox probe and the refusing port. Each engine then builds a data manager,
 * an optional host filter, the web context, the sandbox choice and the cookie store, in that
 * order, because each step needs the one before. create() hands out an engine only when the export
 * and the pump both work, so its callers can count on a context and a cookie store.
 */
#include "platform/web/engine/WebEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/web/engine/EngineCookieStore.h"

namespace platform::web {

namespace {

constexpr const char* kBackendLibrary = "libWPEBackend-fdo-1.0.so.1";

// A loopback port bound and never listened on: every connection to it is
// refused at once. Pages that reach for a host they may not are sent there.
struct RefusingPort {
    // Stays -1, with port 0, when any step of the constructor fails; the engine's constructor
    // tests it.
    int fd = -1;
    uint16_t port = 0;
    RefusingPort() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // sin_port is still zero here, so the kernel picks a free port, and getsockname is the
        // only way to learn which one.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        // The port comes back in network byte order: the bytes 0x9C 0x40 become 40000.
        port = ntohs(a.sin_port);
    }
};

RefusingPort& refusingPort() {
    // The socket has to stay open: once closed, another program could bind the same port and
    // answer the connections meant to be refused.
    static RefusingPort port;  // kept for the process's life
    return port;
}

}  // namespace

bool WebEngine::initializeProcess() {
    // The lambda runs on the first call only. A failure is remembered too, so later calls return
    // false without trying again.
    static bool ok = [] {
        // Frames are read back from shared memory: the web process renders
        // with Mesa's software rasteriser, graphics card or not. Set before
        // the first web process is started, which inherits it.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // The loader must have its library before the shared-memory export is initialised, since
        // that call works on the loaded back end.
        if (!wpe_loader_init(kBackendLibrary)) {
            RC_LOGE("WebEngine: the view back end %s does not load", kBackendLibrary);
            return false;
        }
        if (!wpe_fdo_initialize_shm()) {
            RC_LOGE("WebEngine: the shared-memory export does not start");
            return false;
        }
        return true;
    }();
    return ok;
}

bool WebEngine::sandboxAvailable() {
    // The probe starts a child process and waits for it, so its answer is kept.
    static bool available = [] {
        // The engine does not start bubblewrap inside a Docker container
        // (it finds /.dockerenv there), whatever the container allows.
        if (g_file_test("/.dockerenv", G_FILE_TEST_EXISTS)) return false;
        // GLib allocates this path and argv borrows it, so it is freed only after the spawn.
        gchar* bwrap = g_find_program_in_path("bwrap");
        if (!bwrap) return false;
        // The sandbox needs new namespaces; a machine may refuse them.
        const gchar* argv[] = {bwrap,           "--ro-bind",         "/",    "/",
                               "--unshare-all", "--die-with-parent", "true", nullptr};
        gint status = -1;
        GError* error = nullptr;
        // Runs "true" with the root bound read-only and all namespaces unshared. The return value
        // only says that the child was started.
        const bool ran = g_spawn_sync(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, nullptr, nullptr, &status, &error);
        if (error) g_error_free(error);
        g_free(bwrap);
        // Both tests count: a bwrap that is denied its namespaces still starts, then exits with a
        // non-zero status.
        return ran && g_spawn_check_wait_status(status, nullptr);
    }();
    return available;
}

std::shared_ptr<WebEngine> WebEngine::create(RunLoop& loop, WebEngineOptions options) {
    if (!initializeProcess()) return nullptr;
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<WebEngine> engine(new WebEngine(loop, std::move(options)));
    // The constructor returns early in this case, leaving the context and cookie store null; the
    // destructor copes with both.
    if (!engine->pump_->isRunning()) return nullptr;
    return engine;
}

WebEngine::WebEngine(RunLoop& loop, WebEngineOptions options)
    : options_(std::move(options)), pump_(GlibPump::forLoop(loop)) {
    if (!pump_->isRunning()) return;
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    // An empty list means no filter at all. Otherwise listed hosts bypass the proxy and the rest
    // go to the refusing port: with {"a.test"}, a.test connects directly and b.test is refused.
    if (!options_.allowedHosts.empty()) {
        RefusingPort& refusing = refusingPort();
        // A null-terminated array of pointers borrowed from options_.allowedHosts, which must not
        // change before the settings are made.
        std::vector<const gchar*> ignore;
        for (const auto& host : options_.allowedHosts) ignore.push_back(host.c_str());
        ignore.push_back(nullptr);
        const std::string proxy = "http://127.0.0.1:" + std::to_string(refusing.port);
        WebKitNetworkProxySettings* settings =
            webkit_network_proxy_settings_new(proxy.c_str(), ignore.data());
        webkit_website_data_manager_set_network_proxy_settings(
            data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
        if (refusing.fd < 0) RC_LOGW("WebEngine: no refusing port; other hosts fail by name");
    }
    context_ = webkit_web_context_new_with_website_data_manager(data);
    // The context holds its own reference, so the data manager now lives as long as the context
    // does.
    g_object_unref(data);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Only Auto probes the machine. On and Off are taken as given, so On does not fall back to
    // running without a sandbox.
    switch (options_.sandbox) {
        case WebEngineOptions::Sandbox::On:
            sandboxed_ = true;
            break;
        case WebEngineOptions::Sandbox::Off:
            sandboxed_ = false;
            break;
        case WebEngineOptions::Sandbox::Auto:
            sandboxed_ = sandboxAvailable();
            if (!sandboxed_)
                RC_LOGW(
                    "WebEngine: no sandbox can be made here (a Docker container, no bubblewrap "
                    "or no user namespaces); the web process runs without one");
            break;
    }
    // Has to come before the first web process is started; the setting does not reach one already
    // running.
    webkit_web_context_set_sandbox_enabled(context_, sandboxed_);
    cookies_ = std::make_unique<EngineCookieStore>(
        webkit_web_context_get_website_data_manager(context_), *pump_);
}

WebEngine::~WebEngine() {
    // The cookie store was built on the context's data manager and the pump, so it goes first. The
    // pump is nudged last, while pump_ still holds it.
    cookies_.reset();
    if (context_) g_object_unref(context_);
    pump_->nudge();
}

}  // namespace platform::web
