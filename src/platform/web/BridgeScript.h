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
// Calls the callback of call `id` on window.<object> with the answer.
std::string bridgeAnswerScript(const std::string& object, uint64_t id, const std::string& answer);

}  // namespace platform::web
