/*
 * Shows an engine page inside a program view and passes events both ways. The engine draws into
 * shared memory buffers; the exporter copies a buffer into an image, which the next draw paints.
 * Touches, wheel and keys go the other way as WPE input events, while GLib signals drive the load,
 * policy and script methods, which ask or tell the delegate. The load flags keep a stopped or
 * failed load from being reported as finished. The script bridge belongs to one document: a new
 * load or a redirect takes it away. Requests and input from the program end with a nudge of the
 * pump.
 */
#include "platform/web/engine/EngineWebView.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/webkit.h>

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/web/BridgeScript.h"
#include "platform/web/FrameCopy.h"
#include "platform/web/engine/EngineCookieStore.h"

namespace platform::web {

namespace {

// These are X11 keysyms, the same numbering wpe_unicode_to_key_code returns, so insertText can use
// either as a key code.
constexpr uint32_t kKeyReturn = 0xff0d;
constexpr uint32_t kKeyBackSpace = 0xff08;
constexpr uint32_t kPointerButtonPrimary = 1;

uint32_t eventTime() {
    return static_cast<uint32_t>(steadyClock().nowMs());
}

std::string text(const char* s) {
    return s ? s : "";
}

// The next code point of UTF-8 text; a broken sequence gives U+FFFD.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow; a stray continuation byte (0x80 to
    // 0xbf) gives -1.
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    // i is already past the lead byte, so even a broken or cut-off sequence moves the caller
    // forward by at least one byte. The negative case must be tested first, before extra is added
    // to an unsigned index.
    if (extra < 0 || i + extra > s.size()) return 0xfffd;
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for one, two or three
    // continuation bytes. The bytes 0xc3 0xa9 give 3 here, then 3 << 6 | 0x29 = 0xe9.
    uint32_t cp = c & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so the next call reads it as the
        // start of a new character.
        if ((byte(i) & 0xc0) != 0x80) return 0xfffd;
        cp = (cp << 6) | (byte(i++) & 0x3f);
    }
    return cp;
}

WebNavigationType navigationType(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return WebNavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return WebNavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return WebNavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return WebNavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return WebNavigationType::FormResubmitted;
        default:
            return WebNavigationType::Other;
    }
}

// Error codes are only unique within their GLib domain, so the domain is compared before the code.
// A cancelled load can come from the network domain or from GIO, and both give kCancelled.
WebError webError(const std::string& uri, const GError* error) {
    WebError e;
    e.url = uri;
    e.description = text(error->message);
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED:
                e.code = WebError::kCancelled;
                break;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
                e.code = WebError::kUnsupportedURL;
                break;
            case WEBKIT_NETWORK_ERROR_TRANSPORT:
                e.code = WebError::kCannotConnect;
                break;
            default:
                e.code = WebError::kUnknown;
        }
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT) {
        e.code = WebError::kTimedOut;
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        e.code = WebError::kCancelled;
    } else if (error->domain == G_TLS_ERROR) {
        e.code = WebError::kServerCertificateUntrusted;
    } else {
        e.code = WebError::kUnknown;
    }
    return e;
}

// Undefined and null become the empty string rather than the words JavaScript would print for
// them. The converted string belongs to the caller, hence the g_free after copying.
std::string jsText(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return {};
    gchar* s = jsc_value_to_string(value);
    std::string out = text(s);
    g_free(s);
    return out;
}

}  // namespace

// The frame exporter's side of the view: the engine frees it (with the view
// back end) when the engine's view goes, which may be after ours.
struct EngineWebView::Exporter {
    // Set to null by the view's destructor; frames that still come afterwards are given back to
    // the engine but delivered to nobody.
    EngineWebView* owner = nullptr;
    wpe_view_backend_exportable_fdo* exportable = nullptr;

    // The pixels are copied because the buffer goes back to the engine before the frame is handed
    // on, and the engine may then draw into it again.
    static void exportShm(void* data, wpe_fdo_shm_exported_buffer* buffer) {
        auto* self = static_cast<Exporter*>(data);
        gfx::ImagePtr frame;
        if (wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer)) {
            // Reads of the pixels must stay between begin and end access: libwayland uses the pair
            // to survive a client that shrinks the memory under the reader.
            wl_shm_buffer_begin_access(shm);
            const int width = wl_shm_buffer_get_width(shm);
            const int height = wl_shm_buffer_get_height(shm);
            const int stride = wl_shm_buffer_get_stride(shm);
            // Negative sizes are raised to 0 before the cast, since -1 as a size_t would be a huge
            // length. copyFrame gets the length along with the sizes it has to agree with.
            const size_t length =
                static_cast<size_t>(std::max(stride, 0)) * static_cast<size_t>(std::max(height, 0));
            frame = copyFrame(static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)), length,
                              width, height, stride, wl_shm_buffer_get_format(shm));
            wl_shm_buffer_end_access(shm);
        }
        // Both calls are made even when no frame could be copied: the release returns the buffer,
        // and the completion lets the engine go on to its next frame.
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(self->exportable,
                                                                             buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(self->exportable);
        if (self->owner && frame) self->owner->frameArrived(std::move(frame));
    }
    static void exportBufferResource(void* data, wl_resource* buffer) {
        // Only shared memory is offered; give anything else straight back.
        auto* self = static_cast<Exporter*>(data);
        wpe_view_backend_exportable_fdo_dispatch_release_buffer(self->exportable, buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(self->exportable);
    }
    // The engine calls this as the release function of the view back end, so it is the one place
    // that deletes the exporter; the view itself must not.
    static void destroy(void* data) {
        auto* self = static_cast<Exporter*>(data);
        wpe_view_backend_exportable_fdo_destroy(self->exportable);
        delete self;
    }

    static const wpe_view_backend_exportable_fdo_client client;
};

// The slots go by position: buffer resources first, shared memory third. The null slots are not
// handled.
const wpe_view_backend_exportable_fdo_client EngineWebView::Exporter::client = {
    &Exporter::exportBufferResource, nullptr, &Exporter::exportShm, nullptr, nullptr};

std::shared_ptr<EngineWebView> EngineWebView::create(std::shared_ptr<WebEngine> engine,
                                                     const ui::Rect& frame) {
    if (!engine) return nullptr;
    // The view has to be owned by a shared_ptr from the start, because the signal handlers call
    // shared_from_this.
    return std::shared_ptr<EngineWebView>(new EngineWebView(std::move(engine), frame));
}

EngineWebView::EngineWebView(std::shared_ptr<WebEngine> engine, const ui::Rect& frame)
    : ui::View(frame), engine_(std::move(engine)) {
    setBackgroundColor(gfx::Color::whiteColor());
    // The page size is whole pixels and at least 1 by 1: a width of 320.4 gives 320, and an empty
    // frame gives 1.
    pageWidth_ = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(frame.size.width)));
    pageHeight_ = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(frame.size.height)));
    exporter_ = new Exporter;
    exporter_->owner = this;
    exporter_->exportable = wpe_view_backend_exportable_fdo_create(&Exporter::client, exporter_,
                                                                   pageWidth_, pageHeight_);
    wpe_view_backend* backend =
        wpe_view_backend_exportable_fdo_get_view_backend(exporter_->exportable);
    // From here the back end carries the exporter and its release function, so their lifetime
    // follows the engine's view and not this object.
    WebKitWebViewBackend* viewBackend =
        webkit_web_view_backend_new(backend, &Exporter::destroy, exporter_);
    // The message handlers and the link script are in place before the web view exists, so the
    // first document already has them.
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_, kBridgeHandler);
    webkit_user_content_manager_register_script_message_handler(content_, kLinkSchemeHandler);
    // Runs in frames as well as the top document, and at document start, before the page's own
    // scripts.
    WebKitUserScript* links =
        webkit_user_script_new(kLinkSchemeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, links);
    webkit_user_script_unref(links);
    web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", viewBackend, "web-context",
                                        engine_->context(), "user-content-manager", content_,
                                        nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_);
    webkit_settings_set_default_charset(settings, "utf-8");
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The page is told it is visible, focused and in a window once, here; nothing below withdraws
    // these states.
    wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
                                                     wpe_view_activity_state_focused |
                                                     wpe_view_activity_state_in_window);

    // The handlers get a plain pointer to this view, which holds no reference; the destructor
    // therefore has to disconnect them.
    g_signal_connect(web_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                         return static_cast<EngineWebView*>(self)->decidePolicy(decision, type);
                     }),
                     this);
    g_signal_connect(web_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         static_cast<EngineWebView*>(self)->loadChanged(event);
                     }),
                     this);
    g_signal_connect(web_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                    gpointer self) -> gboolean {
                         return static_cast<EngineWebView*>(self)->loadFailed(text(uri), error);
                     }),
                     this);
    // The part after the double colon is the signal's detail: it limits the handler to messages
    // posted under that name, so link and bridge messages never mix.
    const std::string linkSignal = std::string("script-message-received::") + kLinkSchemeHandler;
    g_signal_connect(
        content_, linkSignal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
            static_cast<EngineWebView*>(self)->linkSchemeMessage(result);
        }),
        this);
    const std::string signal = std::string("script-message-received::") + kBridgeHandler;
    g_signal_connect(
        content_, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
            static_cast<EngineWebView*>(self)->scriptMessage(result);
        }),
        this);
    engine_->pump().nudge();
}

EngineWebView::~EngineWebView() {
    // The exporter can outlive this view, so it must forget its owner before anything else is torn
    // down.
    exporter_->owner = nullptr;
    // Disconnected before the load is stopped: stopping can raise a load failure, and the handler
    // would call shared_from_this on an object already being destroyed.
    g_signal_handlers_disconnect_by_data(web_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    webkit_web_view_stop_loading(web_);
    if (bridgeScript_) webkit_user_script_unref(bridgeScript_);
    g_object_unref(web_);
    g_object_unref(content_);
    engine_->pump().nudge();
}

void EngineWebView::loadRequest(const std::string& url) {
    webkit_web_view_load_uri(web_, url.c_str());
    engine_->pump().nudge();
}

void EngineWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    // An empty base address is passed as null, which is how WebKit is told that there is none.
    webkit_web_view_load_html(web_, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    engine_->pump().nudge();
}

void EngineWebView::stopLoading() {
    // Set before the engine is told to stop, so that a failure raised by the stop already finds
    // the flag and is not reported. Without a started load there is nothing to suppress.
    if (loadStarted_) loadStopped_ = true;
    webkit_web_view_stop_loading(web_);
    engine_->pump().nudge();
}

bool EngineWebView::isLoading() const {
    return webkit_web_view_is_loading(web_);
}

void EngineWebView::reload() {
    webkit_web_view_reload(web_);
    engine_->pump().nudge();
}

std::string EngineWebView::currentURL() const {
    return text(webkit_web_view_get_uri(web_));
}

CookieStore* EngineWebView::cookieStore() {
    return &engine_->cookies();
}

void EngineWebView::evaluateScript(const std::string& script, ScriptDone done) {
    struct Pending {
        ScriptDone done;
    };
    // The completion travels in its own record and does not need this view when the answer comes.
    // It gets no value when the script failed, and an empty string when the script ran but gave
    // undefined or null.
    webkit_web_view_run_javascript(
        web_, script.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> p(static_cast<Pending*>(data));
            GError* error = nullptr;
            WebKitJavascriptResult* js =
                webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::optional<std::string> answer;
            if (js) {
                answer = jsText(webkit_javascript_result_get_js_value(js));
                webkit_javascript_result_unref(js);
            } else if (error) {
                RC_LOGI("EngineWebView: the script did not run: %s", error->message);
            }
            if (error) g_error_free(error);
            if (p->done) p->done(std::move(answer));
        },
        new Pending{std::move(done)});
    engine_->pump().nudge();
}

// Replaces the previous bridge. The script is injected at document start and only in the top
// frame, so a document already running does not get it. Since the start of a load clears the
// bridge and then calls webViewDidStartLoad, that call is where a delegate can set one for the new
// document.
void EngineWebView::setScriptBridge(const ScriptBridge& bridge) {
    clearBridge();
    bridge_ = bridge;
    bridgeScript_ =
        webkit_user_script_new(bridgeScript(bridge).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, bridgeScript_);
    engine_->pump().nudge();
}

void EngineWebView::clearBridge() {
    // The manager holds its own reference to the script, so it is removed there first and then
    // released here. Calling this with no bridge set does nothing.
    if (bridgeScript_) {
        webkit_user_content_manager_remove_script(content_, bridgeScript_);
        webkit_user_script_unref(bridgeScript_);
        bridgeScript_ = nullptr;
    }
    // A page that was not given the bridge cannot reach the delegate by
    // posting to the handler itself.
    bridge_.reset();
}

// Returns true when the decision was settled here and false to leave it to the engine's default
// handling. The delegate is asked about plain navigations and new windows alike.
bool EngineWebView::decidePolicy(void* decisionPtr, int typeValue) {
    auto* decision = static_cast<WebKitPolicyDecision*>(decisionPtr);
    const auto type = static_cast<WebKitPolicyDecisionType>(typeValue);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return false;  // responses: the engine's own choice
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The engine reports the address with its scheme in lower case; asWritten puts back the
    // spelling of the link, if the page reported one.
    const std::string url =
        asWritten(text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))));
    const WebNavigationType navigation =
        navigationType(webkit_navigation_action_get_navigation_type(action));
    const bool redirect = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                          webkit_navigation_action_is_redirect(action);
    // A redirect's document is not the one the bridge was given to. Taken
    // away before the engine hears the decision, so the new document never
    // starts with it.
    if (redirect) clearBridge();
    // The delegate may drop the last outside reference to this view during the call; keep holds it
    // until the method returns.
    auto keep = std::static_pointer_cast<EngineWebView>(shared_from_this());
    bool allow = true;
    // With no delegate the navigation is allowed.
    if (auto d = delegate()) allow = d->shouldStartLoadWithRequest(*this, url, navigation);
    if (!allow) {
        webkit_policy_decision_ignore(decision);
        return true;
    }
    // Told only after the delegate has allowed the address, so a refused redirect is never
    // announced. The delegate is fetched again because the earlier call may have changed it.
    if (redirect)
        if (auto d = delegate()) d->webViewDidRedirect(*this, url);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window: the page opens here.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_request(web_, webkit_navigation_action_get_request(action));
        return true;
    }
    return false;
}

void EngineWebView::loadChanged(int eventValue) {
    auto keep = std::static_pointer_cast<EngineWebView>(shared_from_this());
    switch (static_cast<WebKitLoadEvent>(eventValue)) {
        case WEBKIT_LOAD_STARTED:
            // A new document: the bridge of the previous one is not given
            // again unless the delegate sets it.
            clearBridge();
            loadStarted_ = true;
            loadFailed_ = false;
            loadStopped_ = false;
            if (auto d = delegate()) d->webViewDidStartLoad(*this);
            break;
        case WEBKIT_LOAD_FINISHED: {
            // A finish event also follows a failed or stopped load, so the flags decide whether it
            // is a real finish. After stopLoading during a load, loadStopped_ is true and report
            // is false.
            const bool report = loadStarted_ && !loadFailed_ && !loadStopped_;
            // The flags are reset before the delegate is called, so a load it starts from there
            // begins with a clean state.
            loadStarted_ = false;
            loadFailed_ = false;
            loadStopped_ = false;
            if (report)
                if (auto d = delegate()) d->webViewDidFinishLoad(*this);
            break;
        }
        default:
            break;
    }
}

bool EngineWebView::loadFailed(const std::string& uri, void* errorPtr) {
    auto* error = static_cast<GError*>(errorPtr);
    auto keep = std::static_pointer_cast<EngineWebView>(shared_from_this());
    // Read before the delegate runs, since it may start or stop another load and change the flag.
    const bool stopped = loadStopped_;
    loadFailed_ = true;
    // A navigation the delegate refused is no failure.
    const bool refused = error->domain == WEBKIT_POLICY_ERROR &&
                         error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
    if (!stopped && !refused)
        if (auto d = delegate()) d->didFailLoadWithError(*this, webError(uri, error));
    return true;  // no engine error page
}

// Turns a message posted by the page into a ScriptCall. The page controls its content, so each
// property is checked for its type before use. Property reads return new references, which are
// released one by one.
void EngineWebView::scriptMessage(void* resultPtr) {
    auto* result = static_cast<WebKitJavascriptResult*>(resultPtr);
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!bridge_ || !message || !jsc_value_is_object(message)) return;
    ScriptCall call;
    JSCValue* method = jsc_value_object_get_property(message, "method");
    call.method = jsText(method);
    g_object_unref(method);
    // Only the bridge's own methods reach the delegate.
    bool known = false;
    for (const auto& m : bridge_->methods) known = known || m.first == call.method;
    if (!known) {
        RC_LOGW("EngineWebView: a page called an unknown bridge method");
        return;
    }
    JSCValue* id = jsc_value_object_get_property(message, "id");
    const double idValue = jsc_value_is_number(id) ? jsc_value_to_double(id) : 0;
    // Ids from 1 up to 9.0e15 are taken; that limit is below 2^53, so whole numbers in the range
    // are exact in a double. A fraction is cut off (2.7 gives 2). NaN fails both comparisons and
    // gives 0, which stands for a call that cannot be answered.
    call.id = idValue >= 1 && idValue < 9.0e15 ? static_cast<uint64_t>(idValue) : 0;
    g_object_unref(id);
    JSCValue* callback = jsc_value_object_get_property(message, "callback");
    // Only a real boolean true asks for an answer; other truthy values do not count.
    call.expectsAnswer = jsc_value_is_boolean(callback) && jsc_value_to_boolean(callback);
    g_object_unref(callback);
    JSCValue* args = jsc_value_object_get_property(message, "args");
    if (jsc_value_is_array(args)) {
        JSCValue* length = jsc_value_object_get_property(args, "length");
        const int32_t n = jsc_value_to_int32(length);
        g_object_unref(length);
        constexpr int32_t kMaxArguments = 64;
        // Arguments past the limit are dropped without an error: a list of 100 passes on its first
        // 64. The length comes from the page, so the limit also bounds the work done here.
        for (int32_t i = 0; i < n && i < kMaxArguments; ++i) {
            JSCValue* a = jsc_value_object_get_property_at_index(args, static_cast<guint>(i));
            call.arguments.push_back(jsText(a));
            g_object_unref(a);
        }
    }
    g_object_unref(args);
    auto keep = std::static_pointer_cast<EngineWebView>(shared_from_this());
    std::optional<std::string> answer;
    if (auto d = delegate()) answer = d->webViewDidReceiveScriptCall(*this, call);
    // A delegate that returns no value leaves the call unanswered here. It may also have removed
    // the bridge during the call, which answerScriptCall checks again.
    if (answer && call.expectsAnswer && call.id != 0) answerScriptCall(call, *answer);
}

// Remembers how a link's scheme was spelled in the page, together with the address it resolved to,
// until a navigation to that address picks it up in asWritten.
void EngineWebView::linkSchemeMessage(void* resultPtr) {
    auto* result = static_cast<WebKitJavascriptResult*>(resultPtr);
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!message || !jsc_value_is_object(message)) return;
    JSCValue* scheme = jsc_value_object_get_property(message, "scheme");
    JSCValue* resolved = jsc_value_object_get_property(message, "resolved");
    LinkScheme link{jsText(scheme), jsText(resolved)};
    g_object_unref(scheme);
    g_object_unref(resolved);
    // Only a scheme's case is taken from the page: the rest of the address
    // is the engine's.
    constexpr size_t kMaxScheme = 64;
    if (link.scheme.empty() || link.scheme.size() > kMaxScheme) return;
    // The resolved address must have its colon right after a scheme of the same length. The size
    // check comes first so that the index stays inside the string.
    if (link.resolved.size() <= link.scheme.size() || link.resolved[link.scheme.size()] != ':')
        return;
    // The two schemes may differ only in case: MyApp with myapp:open passes, while Other with
    // myapp:open is turned away.
    for (size_t i = 0; i < link.scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(link.scheme[i])) != link.resolved[i]) return;
    constexpr size_t kKept = 8;
    // At most eight entries are kept; a ninth pushes out the oldest, so links that are reported
    // but never followed do not pile up.
    if (linkSchemes_.size() >= kKept) linkSchemes_.erase(linkSchemes_.begin());
    linkSchemes_.push_back(std::move(link));
}

// Swaps in the remembered scheme when the whole address matches: myapp:open becomes MyApp:open.
// The entry is used up by this, and an address without an entry comes back unchanged.
std::string EngineWebView::asWritten(const std::string& url) {
    for (auto it = linkSchemes_.begin(); it != linkSchemes_.end(); ++it) {
        if (it->resolved != url) continue;
        std::string out = it->scheme + url.substr(it->scheme.size());
        linkSchemes_.erase(it);
        return out;
    }
    return url;
}

void EngineWebView::answerScriptCall(const ScriptCall& call, const std::string& answer) {
    // Checked again here because the bridge may have gone since the call came in, and the answer
    // is addressed to the bridge's object in the page.
    if (!bridge_ || !call.expectsAnswer || call.id == 0) return;
    evaluateScript(bridgeAnswerScript(bridge_->object, call.id, answer), nullptr);
}

// Only the latest frame is kept: one that was not drawn before the next arrives is simply
// replaced.
void EngineWebView::frameArrived(gfx::ImagePtr frame) {
    frame_ = std::move(frame);
    ++frames_;
    markDirty();
}

void EngineWebView::drawContent(gfx::Context& ctx) {
    // Until the first frame arrives, nothing is painted here.
    if (!frame_) return;
    // The frame at its own size: while a resize is under way the page keeps
    // the old size for a frame or two rather than stretching.
    ctx.drawImage(*frame_, ui::Rect{0, 0, frame_->size().width, frame_->size().height});
}

void EngineWebView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    // Run after the base class has taken the new frame, because resizePage reads the size back
    // from bounds().
    resizePage();
}

void EngineWebView::setBounds(const ui::Rect& bounds) {
    ui::View::setBounds(bounds);
    resizePage();
}

void EngineWebView::resizePage() {
    if (!exporter_) return;  // still being built
    const auto w =
        std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(this->bounds().size.width)));
    const auto h =
        std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(this->bounds().size.height)));
    // A view that only moves keeps its page size, so the engine is not made to lay out the page
    // again.
    if (w == pageWidth_ && h == pageHeight_) return;
    pageWidth_ = w;
    pageHeight_ = h;
    wpe_view_backend_dispatch_set_size(
        wpe_view_backend_exportable_fdo_get_view_backend(exporter_->exportable), w, h);
    engine_->pump().nudge();
}

// Sends one pointer event. A drag is a motion with the button held: button is 0, but state and the
// modifier still say it is down. The position is remembered for a touch that ends without one.
void EngineWebView::pointer(ui::Point at, bool motion, bool pressed) {
    wpe_input_pointer_event e{};
    e.type = motion ? wpe_input_pointer_event_type_motion : wpe_input_pointer_event_type_button;
    e.time = eventTime();
    e.x = static_cast<int>(std::lround(at.x));
    e.y = static_cast<int>(std::lround(at.y));
    e.button = motion ? 0 : kPointerButtonPrimary;
    e.state = pressed ? 1 : 0;
    e.modifiers = pressed ? wpe_input_pointer_modifier_button1 : 0;
    lastPointer_ = at;
    wpe_view_backend_dispatch_pointer_event(
        wpe_view_backend_exportable_fdo_get_view_backend(exporter_->exportable), &e);
    engine_->pump().nudge();
}

void EngineWebView::touchesBegan(const ui::TouchSet& touches, const ui::Event*) {
    if (touches.empty()) return;
    becomeFirstResponder();
    const ui::Point at = touches.front()->locationInView(this);
    // Makes touchesMoved and touchesEnded take part; without a press they send nothing.
    buttonDown_ = true;
    // The pointer is moved to the spot first, with the button up, so the page sees it arrive there
    // before the press.
    pointer(at, true, false);
    pointer(at, false, true);
}

void EngineWebView::touchesMoved(const ui::TouchSet& touches, const ui::Event*) {
    if (touches.empty() || !buttonDown_) return;
    pointer(touches.front()->locationInView(this), true, true);
}

void EngineWebView::touchesEnded(const ui::TouchSet& touches, const ui::Event*) {
    if (!buttonDown_) return;
    // Cleared before the release goes out, so a press is released once even if an end and a cancel
    // both come.
    buttonDown_ = false;
    // An end without touches releases the button at the last position sent.
    const ui::Point at = touches.empty() ? lastPointer_ : touches.front()->locationInView(this);
    pointer(at, false, false);
}

void EngineWebView::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) {
    // A cancelled touch still has to release the button, or the page would go on believing it is
    // held.
    touchesEnded(touches, event);
}

void EngineWebView::scrollWheel(ui::Point at, double dx, double dy) {
    wpe_input_axis_2d_event e{};
    // The 2D mask tells the engine that the base it receives is the head of the larger event with
    // both axes, which is why only the address of base is passed below.
    e.base.type = static_cast<wpe_input_axis_event_type>(wpe_input_axis_event_type_mask_2d |
                                                         wpe_input_axis_event_type_motion_smooth);
    e.base.time = eventTime();
    e.base.x = static_cast<int>(std::lround(at.x));
    e.base.y = static_cast<int>(std::lround(at.y));
    e.x_axis = dx;
    // Only the vertical distance changes sign: dx 3 and dy 10 go out as 3 and -10.
    e.y_axis = -dy;
    wpe_view_backend_dispatch_axis_event(
        wpe_view_backend_exportable_fdo_get_view_backend(exporter_->exportable), &e.base);
    engine_->pump().nudge();
}

// Sends half a keystroke; callers send the press and then the release with the same keysym.
void EngineWebView::sendKey(uint32_t keysym, bool pressed, uint32_t modifiers) {
    wpe_input_keyboard_event e{};
    e.time = eventTime();
    e.key_code = keysym;
    e.hardware_key_code = 0;
    e.pressed = pressed;
    e.modifiers = modifiers;
    wpe_view_backend_dispatch_keyboard_event(
        wpe_view_backend_exportable_fdo_get_view_backend(exporter_->exportable), &e);
    engine_->pump().nudge();
}

// Types the text as separate keystrokes, one press and release for each code point, so "a"
// followed by a newline makes four events. The loop has no step of its own because nextCodePoint
// advances i.
void EngineWebView::insertText(const std::string& typed) {
    for (size_t i = 0; i < typed.size();) {
        const uint32_t cp = nextCodePoint(typed, i);
        const uint32_t keysym = cp == '\n' ? kKeyReturn : wpe_unicode_to_key_code(cp);
        sendKey(keysym, true);
        sendKey(keysym, false);
    }
}

void EngineWebView::deleteBackward() {
    sendKey(kKeyBackSpace, true);
    sendKey(kKeyBackSpace, false);
}

// Appends to what out already holds, starting with a space.
void EngineWebView::describe(std::string& out) const {
    out += " url=\"" + currentURL() + "\"";
    if (isLoading()) out += " loading";
}

}  // namespace platform::web
