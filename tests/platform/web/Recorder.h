// The web view tests' delegate: writes down every call in order
// ("should:<type>:<url>", "start", "finish", "fail:<code>",
// "call:<method>(<arg>|<arg>)"), refuses the navigation types it is told to,
// gives a bridge at each start when it has one (and after a redirect when
// told to), and answers bridge calls.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/app/WebView.h"

namespace webtest {

class Recorder : public platform::WebViewDelegate {
  public:
    bool shouldStartLoadWithRequest(platform::WebView&, const std::string& url,
                                    platform::WebNavigationType type) override {
        events.push_back(std::string("should:") + platform::webNavigationTypeName(type) + ":" +
                         url);
        asked.push_back(url);
        if (refuse.count(type)) return false;
        for (const auto& prefix : refusePrefixes)
            if (url.rfind(prefix, 0) == 0) return false;
        return true;
    }
    void webViewDidStartLoad(platform::WebView& view) override {
        events.push_back("start");
        ++starts;
        if (bridge) view.setScriptBridge(*bridge);
    }
    void webViewDidRedirect(platform::WebView& view, const std::string& url) override {
        events.push_back("redirect:" + url);
        if (bridge && bridgeOnRedirect) view.setScriptBridge(*bridge);
    }
    void webViewDidFinishLoad(platform::WebView&) override {
        events.push_back("finish");
        ++finishes;
    }
    void didFailLoadWithError(platform::WebView&, const platform::WebError& error) override {
        events.push_back("fail:" + std::to_string(error.code));
        failures.push_back(error);
    }
    std::optional<std::string> webViewDidReceiveScriptCall(
        platform::WebView&, const platform::ScriptCall& call) override {
        std::string args;
        for (const auto& a : call.arguments) args += (args.empty() ? "" : "|") + a;
        events.push_back("call:" + call.method + "(" + args + ")");
        calls.push_back(call);
        if (auto it = answers.find(call.method); it != answers.end()) return it->second;
        return std::nullopt;
    }

    size_t count(const std::string& event) const {
        size_t n = 0;
        for (const auto& e : events) n += e == event;
        return n;
    }

    std::vector<std::string> events;
    std::vector<std::string> asked;
    std::vector<platform::WebError> failures;
    std::vector<platform::ScriptCall> calls;
    std::set<platform::WebNavigationType> refuse;
    std::vector<std::string> refusePrefixes;
    std::optional<platform::ScriptBridge> bridge;
    bool bridgeOnRedirect = false;  // gives the bridge again after a redirect
    std::map<std::string, std::string> answers;
    int starts = 0;
    int finishes = 0;
};

}  // namespace webtest
