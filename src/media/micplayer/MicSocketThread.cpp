/*
 * Serves the connections of all registered mics from one thread: each pass waits for readable
 * sockets, sends pending receive commands, and moves complete audio and video packets into the
 * mics' rings. Decoding threads add and remove entries under mutex_, which the loop holds while it
 * works on them but not while it waits or reports failures. The thread starts with the first
 * registration, and after Stop it cannot be started again.
 */
#include "media/micplayer/MicSocketThread.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "media/micplayer/NetStreamCommand.h"
#include "platform/foundation/Log.h"

namespace micplayer {

namespace {
constexpr int kWaitMs = 3000;
}

MicSocketThread::MicSocketThread() = default;

MicSocketThread::~MicSocketThread() {
    Stop();
}

void MicSocketThread::Wake() {
    wake_.Signal();
}

void MicSocketThread::Register(MicContext* mic) {
    platform::MutexLock lock(mutex_);
    // Stop clears running_ before it takes mutex_. So either this check sees the stop, or the
    // thread started below is already in thread_ when Stop collects it.
    if (!running_.load()) return;
    entries_.insert(entries_.begin(), Entry{RTMP_Socket(mic->rtmp), mic->rtmp, mic});
    if (!started_) {
        started_ = true;
        thread_ = std::thread([this] { Run(); });
    }
    Wake();
}

void MicSocketThread::Unregister(MicContext* mic) {
    Wake();
    platform::MutexLock lock(mutex_);
    // Reading happens under mutex_, so holding it here means no read of this mic is under way. An
    // entry already dropped after a failure is simply not found.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [mic](const Entry& e) { return e.mic == mic; }),
                   entries_.end());
}

void MicSocketThread::Stop() {
    running_.store(false);
    Wake();
    std::thread t;
    {
        // The thread is moved out under the lock but joined without it, since Run needs mutex_ to
        // finish its pass. A second call, as from the destructor, finds nothing to join.
        platform::MutexLock lock(mutex_);
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
    platform::MutexLock lock(mutex_);
    entries_.clear();
}

void MicSocketThread::Drop(Entry& e) {
    RC_LOGI("select_thread %d", e.fd);
    if (e.fd >= 0) close(e.fd);
    e.rtmp->m_sb.sb_socket = -1;  // its owner's RTMP_Close must not close a reused number
    e.fd = -1;
}

// Runs on the socket thread, where librtmp also writes its own replies while reading, so the bytes
// of two messages cannot mix on the socket.
void MicSocketThread::SendPending(Entry& e) {
    MicContext* mic = e.mic;
    for (int media = 0; media < 2; ++media) {
        bool pending, state;
        {
            // Held only to take the flag, so a slow send does not block micplayer_set_mic_state. A
            // change made during the send sets the flag again and goes out in a later pass.
            platform::MutexLock lock(mic->commandMutex);
            pending = mic->commandPending[media];
            state = mic->commandState[media];
            mic->commandPending[media] = false;
        }
        if (!pending) continue;
        std::vector<uint8_t> chunk = BuildReceiveCommand(media == 0 ? kAudio : kVideo, state);
        size_t sent = 0;
        while (sent < chunk.size()) {
            // send may accept only part of the chunk, so the loop goes on from what was taken.
            ssize_t n = send(e.fd, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
    }
}

bool MicSocketThread::ReadPackets(Entry& e) {
    MicContext* mic = e.mic;
    do {
        RTMPPacket packet = {};
        if (!RTMP_ReadPacket(e.rtmp, &packet)) {
            RTMPPacket_Free(&packet);
            return false;
        }
        // RTMP_ReadPacket reads one chunk at a time: with 128-byte chunks, a 300-byte body takes
        // three reads of 128, 128 and 44. librtmp keeps the unfinished part, and continue goes to
        // the loop condition, so the rest may wait for the next pass.
        if (!RTMPPacket_IsReady(&packet)) continue;
        int media = RTMP_ClientPacket(e.rtmp, &packet);
        const uint8_t type = packet.m_packetType;
        // RTMP_ClientPacket handles control messages itself and can return 1 for metadata too,
        // hence the check of the type.
        if (media == 1 && (type == RTMP_PACKET_TYPE_AUDIO || type == RTMP_PACKET_TYPE_VIDEO) &&
            packet.m_body && packet.m_nBodySize > 0) {
            auto* copy = new RTMPPacket(packet);  // takes over the body
            // Without this, the RTMPPacket_Free at the end of the loop would release the body that
            // the copy now owns.
            packet.m_body = nullptr;
            // Once pushed, the packet belongs to the decoding thread, which may
            // free it at once: its size is read before.
            const uint32_t bytes = copy->m_nBodySize;
            if (mic->ring.push(copy)) {
                (type == RTMP_PACKET_TYPE_AUDIO ? mic->audioBytes : mic->videoBytes) += bytes;
                mic->wake.notifyAll();
            } else {
                // With 255 packets waiting, the new one is dropped and reading goes on, so a slow
                // decoder does not hold up the other mics.
                RC_LOGW("mic: %d, ringbufptr_write failed, packet type is %s", mic->index,
                        type == RTMP_PACKET_TYPE_AUDIO ? "audio" : "video");
                RTMPPacket_Free(copy);
                delete copy;
            }
        }
        RTMPPacket_Free(&packet);
        // librtmp reads ahead: bytes it already holds never make the
        // descriptor readable again, so they are taken now.
    } while (e.rtmp->m_sb.sb_size > 0 && running_.load());
    return true;
}

void MicSocketThread::Run() {
    std::vector<pollfd> fds;
    while (running_.load()) {
        int timeout = kWaitMs;
        fds.clear();
        {
            platform::MutexLock lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (it->fd < 0) {
                    RC_LOGW("fd is invalied select_thread");
                    it = entries_.erase(it);
                    continue;
                }
                fds.push_back(pollfd{it->fd, POLLIN, 0});
                // Bytes already in librtmp's buffer do not make poll return, so the wait is
                // skipped for them.
                if (it->rtmp->m_sb.sb_size > 0) timeout = 0;
                ++it;
            }
        }
        // More streams than one wait takes are served by their buffered
        // bytes only until some go (a handful play at once).
        const int polled = std::min(static_cast<int>(fds.size()), platform::kMostPolled);
        // The wait runs on a snapshot without mutex_, so registering need not wait up to 3 s.
        // Draining comes before SendPending reads the flags, so a command set later leaves its own
        // wake-up for the next pass.
        if (platform::PollWithWake(fds.data(), polled, wake_, timeout).kind ==
            platform::PollResult::kWoken)
            wake_.Drain();
        if (!running_.load()) break;

        std::vector<MicContext*> failed;
        {
            platform::MutexLock lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end();) {
                short revents = 0;
                // Entries may have changed during the wait, so results are matched by descriptor,
                // not position. One registered meanwhile keeps revents 0 and is read only if it
                // has buffered bytes.
                for (size_t i = 0; i < fds.size(); ++i)
                    if (fds[i].fd == it->fd) revents = fds[i].revents;
                SendPending(*it);
                // POLLHUP counts as readable so that data sent before the peer closed is still
                // read; the failing read then reports the end.
                bool readable = (revents & (POLLIN | POLLHUP)) || it->rtmp->m_sb.sb_size > 0;
                bool ok = true;
                if (readable) ok = ReadPackets(*it);
                if (!ok || (revents & (POLLERR | POLLNVAL))) {
                    if (!ok) failed.push_back(it->mic);
                    Drop(*it);
                    it = entries_.erase(it);
                    continue;
                }
                ++it;
            }
        }
        // Outside the lock: the application may stop the mic from its callback.
        for (MicContext* mic : failed) micplayer_on_conn_event(mic, kMicEventConnectionFailed);
    }
}

}  // namespace micplayer
