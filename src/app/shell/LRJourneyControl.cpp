/*
 * Turns lines read from a descriptor into numbered replies on standard output. A reader thread
 * splits the bytes into lines and posts each one to the run loop, where the answer function runs
 * and its result is printed, so application state is touched only from the loop. The answer and
 * the reply counter are shared with the posted tasks, and clearing the answer at destruction
 * silences those still queued. The function built at the end maps each request text to its reply.
 */
#include "app/shell/LRJourneyControl.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/shell/LRApplicationShell.h"
#include "app/shell/LRJourneyDump.h"
#include "app/shell/LRJourneyRoads.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"
#include "platform/ui/Window.h"

LRJourneyControl::LRJourneyControl(platform::RunLoop& loop, int fd, Answer answer)
    : loop_(loop), fd_(fd), answer_(std::make_shared<Answer>(std::move(answer))) {
    reader_ = std::thread([this] {
        platform::NameThisThread("JourneyControl");
        read();
    });
}

// The order matters: the signal ends the reader's endless wait, the join ensures it posts nothing
// more, and only then is the answer cleared.
LRJourneyControl::~LRJourneyControl() {
    wake_.Signal();
    reader_.join();
    // Requests still queued are answered by nobody.
    *answer_ = nullptr;
}

void LRJourneyControl::read() {
    std::string pending;
    bool dropping = false;
    char buffer[1024];
    for (;;) {
        const platform::PollResult r = platform::PollWithWake(fd_, POLLIN, wake_, -1);
        if (r.kind != platform::PollResult::kReady) return;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            const char ch = buffer[i];
            if (ch != '\n') {
                // With 4096 characters held, the 4097th sets dropping, and the rest is discarded
                // up to the newline, so memory stays bounded and the next line starts afresh.
                if (pending.size() < kMaxLine)
                    pending += ch;
                else
                    dropping = true;
                continue;
            }
            std::string line = dropping ? std::string("\x01too-long") : std::move(pending);
            pending.clear();
            dropping = false;
            // Input with CRLF endings works too; a line holding only the CR becomes empty and gets
            // neither a reply nor a number.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            loop_.post([answer = answer_, serial = serial_, line = std::move(line)] {
                if (!*answer) return;
                const int64_t number = ++*serial;
                const std::string reply =
                    line == "\x01too-long" ? std::string("too long") : (*answer)(line);
                std::printf("journey %lld %s\n", static_cast<long long>(number), reply.c_str());
                // Standard output into a pipe is fully buffered, so without the flush a requester
                // waiting for its reply could wait forever.
                std::fflush(stdout);
            });
        }
    }
}

// The returned function keeps a reference to shell, which must outlive it.
LRJourneyControl::Answer journeyAnswers(LRApplicationShell& shell,
                                        std::function<unsigned long()> x11Window,
                                        std::function<std::string()> frameTimes) {
    // Counts dumps alone, apart from the reply numbers: for dump, road, dump the replies are 1 to
    // 3 and the dump serials 1 and 2.
    auto dumps = std::make_shared<int64_t>(0);
    return [&shell, x11Window = std::move(x11Window), frameTimes = std::move(frameTimes),
            dumps](const std::string& request) {
        if (request == "dump") {
            LRJourneyDumpInfo info;
            info.serial = ++*dumps;
            info.x11Window = x11Window ? x11Window() : 0;
            // Indent -1 keeps the JSON on one line, and replace substitutes invalid UTF-8 in view
            // texts, which would otherwise throw.
            return journeyDump(shell, info)
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        if (request.rfind("picture ", 0) == 0) {
            // What the window shows, drawn by the application itself.
            auto window = shell.delegate()->window();
            if (!window) return std::string("failed");
            // Drawn apart from what the host presents: the window's own
            // frames are left to come as they would.
            const gfx::ImagePtr picture = window->pictureImage();
            const bool written = picture && picture->writePng(request.substr(8));
            return std::string(written ? "ok" : "failed");
        }
        if (request == "frames") return frameTimes ? frameTimes() : std::string("none");
        if (request.rfind("road ", 0) == 0) {
            const std::string name = request.substr(5);
            const bool ok = takeJourneyRoad(shell, name);
            if (!ok) RC_LOGW("journey: road %s refused", name.c_str());
            return std::string(ok ? "ok" : "refused");
        }
        return "unknown " + request;
    };
}
