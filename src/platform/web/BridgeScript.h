// The script that puts a script bridge into a page: window.<object> with one
// function per method, each returning its fixed text at once and reporting
// the call (method, arguments as text, whether a callback came last) to the
// app through the message handler. The app's answer reaches the callback
// through a hidden function of the same object. Any thread (pure text).
#pragma once

#include <string>

#include "platform/app/WebView.h"

namespace platform::web {

// The name the message handler is registered under.
inline constexpr const char* kBridgeHandler = "rcScriptBridge";
// The hidden function that hands the app's answer to the page's callback.
inline constexpr const char* kBridgeAnswerFunction = "__rcAnswer";

std::string bridgeScript(const ScriptBridge& bridge);

// Every document tells the app the scheme of a link the person clicks as
// the page wrote it (the engine's address has it in lower case), so an
// app's own scheme is matched with its case: {scheme, resolved}.
inline constexpr const char* kLinkSchemeHandler = "rcLinkScheme";
inline constexpr const char* kLinkSchemeScript = R"((function () {
  if (window.__rcLinkScheme) return;
  Object.defineProperty(window, '__rcLinkScheme', { value: true });
  document.addEventListener('click', function (e) {
    var n = e.target;
    while (n && !((n.tagName === 'A' || n.tagName === 'AREA') && n.hasAttribute('href')))
      n = n.parentNode;
    if (!n) return;
    var m = /^\s*([A-Za-z][A-Za-z0-9+.\-]*):/.exec(n.getAttribute('href'));
    if (!m) return;
    try {
      window.webkit.messageHandlers.rcLinkScheme.postMessage({ scheme: m[1], resolved: n.href });
    } catch (x) {}
  }, true);
})();)";
// Calls the callback of call `id` on window.<object> with the answer.
std::string bridgeAnswerScript(const std::string& object, uint64_t id, const std::string& answer);

}  // namespace platform::web
