/*
 * Joins a room's media server through the engine, opens the speakers' mics and waits until enough
 * video frames and audio blocks have come in. The engine's callbacks only record into the watch
 * structures under one mutex and wake the waiting thread, which prints the events and judges the
 * counts. The order is open, set token and event callback, connect, open mics, wait, close. Failed
 * steps are collected as short texts, and an empty list means that all went well.
 */
#include "tools/driver/RoadMedia.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "media/engine/common/AvsEvents.h"
#include "media/engine/facade/AvsFacade.h"

namespace driver {
namespace {

// What the engine's threads report, read by the road's thread.
struct MediaWatch {
    // Guards the fields below and the counters of every MicWatch that points here.
    std::mutex mutex;
    std::condition_variable changed;
    int joinResult = -1;  // -1: no answer yet
    std::vector<std::string> events;
};

// The context handed to the engine for one mic. The callbacks reach the shared mutex through
// watch, so both structures must outlive the callbacks; blocks, width and height need that mutex
// just as frames does.
struct MicWatch {
    MediaWatch* watch = nullptr;
    int mic = 0;
    uint64_t frames = 0;  // guarded by watch->mutex
    uint64_t blocks = 0;
    uint32_t width = 0, height = 0;
};

int OnEvent(void* user, uint32_t type, void* data) {
    auto* w = static_cast<MediaWatch*>(user);
    std::lock_guard<std::mutex> lock(w->mutex);
    switch (type) {
        case kAvsConnMediaServerDone:
            // A missing answer structure counts as result 0. That ends the wait, which looks for a
            // value below 0, and is then reported as a failed join because only 1 is success.
            w->joinResult = data ? static_cast<STRU_CONN_MEDIA_SERVER_DONE*>(data)->result : 0;
            w->events.push_back("media ConnMediaServerDone result=" +
                                std::to_string(w->joinResult));
            break;
        case kAvsMicNotify:
            if (data) {
                auto* n = static_cast<STRU_MIC_NOTIFY*>(data);
                STRU_MIC_NOTIFY_ENTRY e[3];
                const int k = ReadMicNotify(*n, e, 3);
                std::string s = "media MicNotify mics=" + std::to_string(k);
                for (int i = 0; i < k; ++i)
                    s += " [" + std::to_string(i + 1) + ": user " + std::to_string(e[i].userId) +
                         "]";
                w->events.push_back(s);
            }
            break;
        case kAvsTokenChanged:
            w->events.push_back("media TokenChanged");
            break;
        case kAvsMediaServerSilent:
            w->events.push_back("media MediaServerSilent");
            break;
        default:
            // Other events return without waking the waiting thread, as they change nothing it
            // looks at.
            return 0;
    }
    w->changed.notify_all();
    return 0;
}

int OnVideo(void* ctx, STRU_VIDEO_FRAME* f) {
    auto* m = static_cast<MicWatch*>(ctx);
    if (!f) return 0;
    std::lock_guard<std::mutex> lock(m->watch->mutex);
    // Counts frames and keeps the size of the latest one only; a null frame has already been
    // passed over.
    ++m->frames;
    m->width = f->miWidth;
    m->height = f->miHeight;
    m->watch->changed.notify_all();
    return 0;
}

int OnAudio(void* ctx, const uint8_t* pcm, uint32_t) {
    auto* m = static_cast<MicWatch*>(ctx);
    if (!pcm) return 0;
    std::lock_guard<std::mutex> lock(m->watch->mutex);
    // Counts calls that carry sound data, whatever their length.
    ++m->blocks;
    m->watch->changed.notify_all();
    return 0;
}

}  // namespace

// Prefers the first server without a name and otherwise takes the first in the list; null when the
// list is empty. The pointer goes into servers, so the list has to outlive it.
const RoadMediaServer* ChooseMediaServer(const std::vector<RoadMediaServer>& servers) {
    for (const auto& s : servers)
        if (s.name.empty()) return &s;
    return servers.empty() ? nullptr : &servers.front();
}

std::string MediaServerAddressText(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a;
    a.s_addr = htonl(address);
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::vector<std::string> RunRoadMedia(const RoadMediaInput& in,
                                      const std::function<void(const std::string&)>& line) {
    std::vector<std::string> broken;
    const RoadMediaServer* server = ChooseMediaServer(in.servers);
    if (!server) {
        broken.push_back("media server list empty");
        return broken;
    }
    if (OpenAvsMedia() != 1) {
        broken.push_back("media engine open");
        return broken;
    }
    auto watch = std::make_unique<MediaWatch>();
    // Declared out here and not in the branch that fills it, because the engine holds pointers to
    // these entries until it is closed below.
    std::vector<std::unique_ptr<MicWatch>> mics;
    // One deadline covers both the join and the streams: with waitMs 10000, a join that takes 4
    // seconds leaves 6 for the frames and blocks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(in.waitMs);
    // Call with the lock held; it is held again on return. It is dropped while line runs so that
    // the engine's threads can go on reporting, which means that the state may have changed and
    // the wait loops test it anew.
    auto flush = [&](std::unique_lock<std::mutex>& lock) {
        auto events = std::move(watch->events);
        watch->events.clear();
        lock.unlock();
        for (const auto& e : events) line(e);
        lock.lock();
    };

    SetAvsToken(in.token);
    // Set before connecting, so that the join's answer has somewhere to go however early it comes.
    SetAvsMsgBus(&OnEvent, watch.get());
    line("media joining " + server->address + ":" + std::to_string(server->port));
    if (ConnAvsMediaServer(in.userId, server->address.c_str(), server->port, nullptr, 1,
                           in.roomId) != 1) {
        broken.push_back("media join request");
    } else {
        std::unique_lock<std::mutex> lock(watch->mutex);
        // A wake-up may be for another event or for none, so the loop goes on until an answer is
        // there or the deadline passes.
        while (watch->joinResult < 0 &&
               watch->changed.wait_until(lock, deadline) != std::cv_status::timeout)
            flush(lock);
        flush(lock);
        // Also catches the -1 that is left when no answer came in time.
        if (watch->joinResult != 1) broken.push_back("media join");
    }

    if (broken.empty()) {
        // The speakers' mics: the room's mic index is the engine's mic
        // number (1 to 3), as the app opens them.
        for (const auto& sp : in.speakers) {
            // Entries without a user or with a mic outside 1 to 3 are passed over and not counted
            // as broken.
            if (sp.speaker == 0 || sp.micIndex < 1 || sp.micIndex > 3) continue;
            const uint32_t n = uint32_t(sp.micIndex);
            DeleteAvsMic(n);
            CloseAvsMic(n);
            if (CreateAvsMic(n) != 1) {
                broken.push_back("media mic " + std::to_string(n) + " create");
                continue;
            }
            if (sp.hasAudio) SetAvsMicAudioInfo(n, sp.audio);
            if (sp.hasVideo) SetAvsMicVideoInfo(n, sp.video);
            // Allocated on its own because the engine keeps the address: mics may move its
            // pointers as it grows, but not the MicWatch they point to.
            auto m = std::make_unique<MicWatch>();
            m->watch = watch.get();
            m->mic = int(n);
            const int r = OpenAvsMic(n, &OnVideo, m.get(), &OnAudio, m.get());
            line("media mic " + std::to_string(n) + " of user " + std::to_string(sp.speaker) +
                 " opened=" + std::to_string(r));
            if (r != 1) {
                broken.push_back("media mic " + std::to_string(n) + " open");
                continue;
            }
            mics.push_back(std::move(m));
        }
        // Added only when no other error explains the empty list. With no mics enough() is true at
        // once, so the wait below ends without waiting.
        if (mics.empty() && broken.empty()) broken.push_back("media: no speaker to open");
        std::unique_lock<std::mutex> lock(watch->mutex);
        // Call with the lock held, as it reads the counters. Each opened mic has to reach both
        // numbers; one fast mic does not make up for a slow one.
        auto enough = [&] {
            for (const auto& m : mics)
                if (m->frames < uint64_t(in.framesWanted) || m->blocks < uint64_t(in.blocksWanted))
                    return false;
            return true;
        };
        while (!enough() && watch->changed.wait_until(lock, deadline) != std::cv_status::timeout)
            flush(lock);
        flush(lock);
        // The lock stays held through this loop, so the counts printed for a mic are the same ones
        // that are judged after it.
        for (const auto& m : mics) {
            line("media mic " + std::to_string(m->mic) + " frames=" + std::to_string(m->frames) +
                 " (" + std::to_string(m->width) + "x" + std::to_string(m->height) +
                 ") pcm blocks=" + std::to_string(m->blocks));
            if (m->frames < uint64_t(in.framesWanted) || m->blocks < uint64_t(in.blocksWanted))
                broken.push_back("media mic " + std::to_string(m->mic) + " streams");
        }
    }
    // Closing the engine ends its threads: no callback runs after this; the
    // watch goes with this call, so the engine forgets it too.
    CloseAvsMedia();
    SetAvsMsgBus(nullptr, nullptr);
    {
        // Prints the events that came in between the last flush and the closing of the engine.
        std::unique_lock<std::mutex> lock(watch->mutex);
        flush(lock);
    }
    line("media closed");
    return broken;
}

}  // namespace driver
