/*
 * Builds two pieces of JavaScript as text: one installs the bridge object, the other hands a later
 * answer to a waiting callback. They meet in the call id, under which the first script keeps the
 * callback and which the second passes back.
 */
#include "platform/web/BridgeScript.h"

namespace platform::web {

std::string bridgeScript(const ScriptBridge& bridge) {
    // Every name and text goes in as a string literal, so nothing the app
    // or a user wrote can change what the script does.
    std::string s;
    s += "(function () {\n";
    s += "  var handler = window.webkit && window.webkit.messageHandlers &&\n";
    s += "      window.webkit.messageHandlers[" + javaScriptStringLiteral(kBridgeHandler) + "];\n";
    s += "  var bridge = {};\n";
    s += "  var callbacks = {};\n";
    s += "  var next = 1;\n";
    s += "  function define(name, answer) {\n";
    s += "    bridge[name] = function () {\n";
    s += "      var args = Array.prototype.slice.call(arguments);\n";
    s += "      var callback = null;\n";
    // The callback is taken off the list, so it is not posted as text: a call f(1, cb) posts args
    // ['1'] with callback true.
    s += "      if (args.length && typeof args[args.length - 1] === 'function') callback = "
         "args.pop();\n";
    s += "      var id = next++;\n";
    s += "      if (callback) callbacks[id] = callback;\n";
    s += "      if (handler) handler.postMessage({id: id, method: name,\n";
    s += "          args: args.map(function (a) { return String(a); }), callback: !!callback});\n";
    s += "      return answer;\n";
    s += "    };\n";
    s += "  }\n";
    for (const auto& [name, answer] : bridge.methods)
        s += "  define(" + javaScriptStringLiteral(name) + ", " + javaScriptStringLiteral(answer) +
             ");\n";
    s += "  Object.defineProperty(bridge, " + javaScriptStringLiteral(kBridgeAnswerFunction) +
         ", {value: function (id, text) {\n";
    // Deleted before it is called, so a callback runs at most once; an unknown id does nothing.
    s += "    var callback = callbacks[id];\n";
    s += "    delete callbacks[id];\n";
    s += "    if (callback) callback(text);\n";
    s += "  }});\n";
    s += "  window[" + javaScriptStringLiteral(bridge.object) + "] = bridge;\n";
    s += "})();\n";
    return s;
}

// Looks the object up when the script runs and does nothing where the page has no bridge, as after
// a move to a document without one.
std::string bridgeAnswerScript(const std::string& object, uint64_t id, const std::string& answer) {
    const std::string target = "window[" + javaScriptStringLiteral(object) + "]";
    return "(function () { var b = " + target + "; if (b && b[" +
           javaScriptStringLiteral(kBridgeAnswerFunction) + "]) b[" +
           javaScriptStringLiteral(kBridgeAnswerFunction) + "](" + std::to_string(id) + ", " +
           javaScriptStringLiteral(answer) + "); })();";
}

}  // namespace platform::web
