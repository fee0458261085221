// Waiting on the engine in tests: each wait runs the loop (and so the engine)
// until its condition holds or a deadline passes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/app/WebView.h"
#include "platform/foundation/RunLoop.h"

namespace webtest {

// Bounds waits that have already failed; the engine answers in well under a
// second when it works, its first start on a loaded sanitizer build in a few.
inline constexpr int64_t kEngineWaitMs = 60000;

inline bool waitFor(platform::RunLoop& loop, const std::function<bool()>& done) {
    return loop.runUntil(done, kEngineWaitMs);
}

// The script's result; "<error>" when it threw, "<no answer>" past the deadline.
inline std::string evaluate(platform::RunLoop& loop, platform::WebView& web,
                            const std::string& script) {
    bool done = false;
    std::string result = "<no answer>";
    web.evaluateScript(script, [&](std::optional<std::string> r) {
        result = r.value_or("<error>");
        done = true;
    });
    waitFor(loop, [&] { return done; });
    return result;
}

}  // namespace webtest
