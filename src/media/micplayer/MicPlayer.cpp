/*
 * Fetches a hall's stream list over HTTP, makes three mic contexts from it and runs one decoding
 * thread for each started mic. That thread connects through librtmp, hands the connection to the
 * shared socket thread, then pops packets from the mic's ring, decodes them and calls the
 * application back. The application thread steers it through the atomics run, audioOn and videoOn,
 * a wake-up, and command flags guarded by commandMutex. A mic must be stopped before it can be
 * started again; its librtmp object is kept between runs and freed in micplayer_destroy.
 */
#include "media/micplayer/MicPlayer.h"

#include <fcntl.h>
extern "C" {
#include <librtmp/http.h>  // declared without C linkage
}
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "media/micplayer/MicContext.h"
#include "media/micplayer/MicPlayerSettingKeys.h"
#include "media/micplayer/MicSocketThread.h"
#include "media/micplayer/StreamList.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

using micplayer::MicContext;

namespace micplayer {

namespace {

// Once the host name is resolved, a server that never answers costs about 3 x 2 s of waiting and 2
// x 1 s of pauses, 8 s in all.
constexpr int kConnectAttempts = 3;
constexpr int kConnectWaitMs = 2000;
constexpr int kConnectPauseMs = 1000;
constexpr int kPassWaitMs = 5;
constexpr int kKeyFrameBytes = 6000;

// The AVal borrows the characters and librtmp keeps the pointer, so the text must outlive the
// connection; a string literal does.
AVal Text(const char* s) {
    return AVal{const_cast<char*>(s), int(std::strlen(s))};
}

struct ListBuffer {
    std::string text;
};

// HTTP_get calls this for each block of the answer. The inner min keeps the unsigned subtraction
// from wrapping: 10 bytes short of the cap, a block of 30 adds 10 and later blocks add none.
size_t AppendList(void* data, size_t size, size_t count, void* stream) {
    auto* list = static_cast<ListBuffer*>(stream);
    size_t n = size * count;
    size_t room = kStreamListCap - std::min(kStreamListCap, list->text.size());
    list->text.append(static_cast<const char*>(data), std::min(n, room));
    return n;  // bytes past the cap are read and dropped
}

// Waits on the mic's wake-up for up to ms; false when the mic stops.
bool Pause(MicContext& m, int ms) {
    platform::MutexLock lock(m.wakeMutex);
    m.wake.waitFor(m.wakeMutex, std::chrono::milliseconds(ms), [&] { return !m.run.load(); });
    return m.run.load();
}

// A non-blocking connect waited for at most 2 s, up to three attempts 1 s
// apart, given up as soon as the mic stops. The connected socket blocks.
int ConnectSocket(MicContext& m, const std::string& host, unsigned port) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    // The AF_INET hint makes the result a sockaddr_in, so a copy of that size fits. With the copy
    // taken, the list can be freed before the attempts, which all use the same address.
    sockaddr_in address = {};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);

    for (int attempt = 0; attempt < kConnectAttempts && m.run.load(); ++attempt) {
        if (attempt > 0 && !Pause(m, kConnectPauseMs)) break;
        // Every attempt gets a fresh socket, as one whose connect failed or is still pending
        // cannot be relied on for another try.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        bool ok = rc == 0;
        if (!ok && errno == EINPROGRESS) {
            auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMs);
            while (m.run.load() && std::chrono::steady_clock::now() < deadline) {
                pollfd p{fd, POLLOUT, 0};
                // Slices of 50 ms let a cleared run end the wait soon instead of after the full 2
                // s.
                if (poll(&p, 1, 50) > 0) {
                    int error = 0;
                    socklen_t len = sizeof error;
                    // A writable socket only means that the connect has finished. SO_ERROR tells
                    // how: 0 for success, else the error, which goes into errno because DecThread
                    // logs it from there.
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
                    ok = error == 0;
                    errno = error;
                    break;
                }
            }
        }
        if (ok) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        close(fd);
    }
    return -1;
}

}  // namespace

// The body is an FLV video tag: frame type and codec in byte 0, packet type in byte 1, three bytes
// of composition time, then length-prefixed NAL units from byte 5. Sequence headers are handled
// even while video is off, so the decoder is ready when it is switched on.
void ProcessVideo(MicContext& m, RTMPPacket* p) {
    uint8_t* body = reinterpret_cast<uint8_t*>(p->m_body);
    const size_t length = p->m_nBodySize;
    if (length >= 2 && body[1] == 0) {  // AVC sequence header
        m.videoDecoder = std::make_unique<MicVideoDecoder>();
        if (m.videoDecoder->Open(body, length, 0) != 0) {
            m.videoDecoder.reset();
            return;
        }
        // The event points at this copy in the mic context, which stays in place when a later
        // sequence header replaces the decoder.
        m.videoInfo = m.videoDecoder->info();
        MicPlayer* player = m.player;
        if (player->onEvent)
            player->onEvent(kMicEventVideoReady, player->context, &m.videoInfo, m.index);
        return;
    }
    if (!m.videoOn.load()) return;
    if (!m.keyFrameSeen.load()) {
        // Decoding starts at a key frame, since other frames refer to earlier pictures. The high
        // four bits of byte 0 give the frame type: 0x17 yields 1, a key frame, and passes; 0x27
        // yields 2 and is skipped unless the body exceeds 6000 bytes, which is taken as a key
        // frame too.
        if (!(length > size_t(kKeyFrameBytes) || (length >= 1 && (body[0] >> 4) == 1))) return;
        m.keyFrameSeen.store(true);
    }
    if (!m.videoDecoder || length <= 5) return;
    // A length and a start code both take 4 bytes, so 00 00 02 00 becomes 00 00 00 01 without
    // moving data. Changing the body is allowed because this thread owns the packet by now.
    if (!LengthPrefixedToAnnexB(body + 5, length - 5)) {
        RC_LOGW("mic: %d, video packet with a NAL length past its body dropped", m.index);
        return;
    }
    size_t bytes = 0;
    if (m.videoDecoder->Decode(body + 5, length - 5, m.output.data(), m.output.size(), &bytes) ==
            1 &&
        m.onVideo)
        m.onVideo(m.videoContext, m.output.data(), int(bytes));
}

// An AAC body has two bytes ahead of its data, the format byte and the packet type, so decoding
// starts at byte 2. There is no key-frame gate as for video.
void ProcessAudio(MicContext& m, RTMPPacket* p) {
    const uint8_t* body = reinterpret_cast<const uint8_t*>(p->m_body);
    const size_t length = p->m_nBodySize;
    if (length >= 2 && body[1] == 0) {  // AAC sequence header
        m.audioDecoder = std::make_unique<MicAudioDecoder>();
        if (m.audioDecoder->Open(body, length, m.audioBitRate) != 0) {
            m.audioDecoder.reset();
            return;
        }
        m.audioInfo = m.audioDecoder->info();
        MicPlayer* player = m.player;
        if (player->onEvent)
            player->onEvent(kMicEventAudioReady, player->context, &m.audioInfo, m.index);
        return;
    }
    if (!m.audioOn.load() || !m.audioDecoder || length <= 2) return;
    size_t bytes = 0;
    if (m.audioDecoder->Decode(body + 2, length - 2, m.output.data(), m.output.size(), &bytes) ==
            1 &&
        m.onAudio)
        m.onAudio(m.audioContext, m.output.data(), int(bytes));
}

void ProcessMicPacket(MicContext& m, RTMPPacket* p) {
    if (p->m_packetType == RTMP_PACKET_TYPE_VIDEO)
        ProcessVideo(m, p);
    else if (p->m_packetType == RTMP_PACKET_TYPE_AUDIO)
        ProcessAudio(m, p);
}

namespace {

// RTMPPacket_Free releases only the body; the packet struct itself came from new in
// MicSocketThread::ReadPackets.
void ReleasePacket(RTMPPacket* p) {
    RTMPPacket_Free(p);
    delete p;
}

// Covers one run of a mic from connecting to cleaning up. After a failed connection it still stays
// in the packet loop until run is cleared, so micplayer_stop_mic finds a thread to join.
void DecThread(MicContext* mic) {
    MicContext& m = *mic;
    MicPlayer* player = m.player;
    int protocol = 0;
    AVal host = {}, playpath = {}, app = {};
    unsigned port = 0;
    bool parsed = !m.url.empty() &&
                  RTMP_ParseURL(m.url.c_str(), &protocol, &host, &port, &playpath, &app) != 0;
    if (parsed) {
        AVal empty = {};
        AVal flashVer = Text("WIN 10,1,53,64");
        // The last two arguments ask for a live stream and a 5 s timeout, which is read back from
        // Link.timeout below for the socket options.
        RTMP_SetupStream(m.rtmp, protocol, &host, port, &empty, &playpath, &empty, &empty, &empty,
                         &app, &empty, &empty, 0, &flashVer, &empty, &empty, 0, 0, 1, 5);
        // A URL that names no port leaves 0 here; 1935 is the standard RTMP port.
        if (port == 0) port = 1935;
        // host points into m.url and has no terminator of its own, hence the copy by length.
        int fd = ConnectSocket(m, std::string(host.av_val, size_t(host.av_len)), port);
        bool ok = false;
        if (fd >= 0) {
            timeval tv{m.rtmp->Link.timeout, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m.rtmp->m_sb.sb_socket = fd;
            // RTMP_Connect1 does the handshake on a socket that is already connected. RTMP_Connect
            // would open its own, without the bounded wait and the early stop of ConnectSocket.
            ok = RTMP_Connect1(m.rtmp, nullptr) != 0;  // closes the socket on failure
        }
        if (!ok) {
            int error = errno;
            RC_LOGW("RTMP_Connect failed, call back up, errno: %d, %s", error,
                    std::strerror(error));
            micplayer_on_conn_event(&m, kMicEventConnectionFailed);
        } else {
            m.connected = true;
            // 36000000 ms is 10 hours of buffer announced to the server.
            RTMP_SetBufferMS(m.rtmp, 36000000);
            // RTMP_ConnectStream reads from the connection until playing starts, so the mic is
            // registered only afterwards; two threads must not read one RTMP object.
            if (RTMP_ConnectStream(m.rtmp, 0)) micplayer_on_conn_event(&m, 0);
        }
    } else {
        RC_LOGW("RTMP_Connect failed, call back up, errno: %d, %s", EINVAL, "no usable URL");
        micplayer_on_conn_event(&m, kMicEventConnectionFailed);
    }

    while (m.run.load()) {
        RTMPPacket* p = m.ring.pop();
        if (!p) {
            platform::MutexLock lock(m.wakeMutex);
            // The socket thread notifies after a push without holding wakeMutex, so a notification
            // can fall between the check and the sleep. The 5 ms limit bounds the delay this
            // causes.
            m.wake.waitFor(m.wakeMutex, std::chrono::milliseconds(kPassWaitMs),
                           [&] { return !m.run.load() || !m.ring.empty(); });
            continue;
        }
        ProcessMicPacket(m, p);
        ReleasePacket(p);
    }

    // The socket thread lets go of the connection before it is closed.
    if (player->socketThread) player->socketThread->Unregister(&m);
    while (RTMPPacket* p = m.ring.pop()) ReleasePacket(p);
    // Unregistering comes first: with the writer gone, the drain above empties the ring for good
    // and nothing else uses the connection as it closes.
    if (m.connected) RTMP_Close(m.rtmp);
    m.connected = false;
    // RTMP_ParseURL allocates the play path; the connection only borrowed it.
    if (playpath.av_val) free(playpath.av_val);
    // The RTMP object lives on for the next start, so it must not keep a pointer to the freed play
    // path.
    m.rtmp->Link.playpath = AVal{};
    m.audioDecoder.reset();
    m.videoDecoder.reset();
}

MicContext* Mic(MicPlayer* player, int mic) {
    if (!player || mic < 0 || mic > 2) return nullptr;
    return player->mics[mic].get();
}

}  // namespace

// Runs on the decoding thread while the mic connects, and on the socket thread when a read fails
// later.
void micplayer_on_conn_event(MicContext* mic, int event) {
    MicPlayer* player = mic->player;
    if (event == 0) {
        player->socketThread->Register(mic);
        return;
    }
    if (player->onEvent) player->onEvent(event, player->context, player, mic->index);
}

// The counts cover packets that entered the ring, not dropped ones, and go on growing when the mic
// is restarted.
uint64_t MicBytesReceived(MicPlayer* player, int mic, int mediaType) {
    MicContext* m = Mic(player, mic);
    if (!m) return 0;
    return mediaType == 0 ? m->audioBytes.load() : m->videoBytes.load();
}

}  // namespace micplayer

MicPlayer* micplayer_create(uint64_t userId, int hallId, micplayer_event_callback onEvent,
                            void* context, int entry) {
    return micplayer::Create(platform::Settings::instance(), userId, hallId, onEvent, context,
                             entry);
}

MicPlayer* micplayer::Create(const platform::Settings& settings, uint64_t userId, int hallId,
                             micplayer_event_callback onEvent, void* context, int entry) {
    std::string host = settings.getString(keys::kStreamListHost, keys::kStreamListHostDefault);
    if (host.empty()) {
        RC_LOGW("micplayer_create no stream-list host configured");
        return nullptr;
    }
    while (!host.empty() && host.back() == '/') host.pop_back();
    char path[128];
    std::snprintf(path, sizeof path, "/interface/inf_tms_hall.php?hall=%d&entry=%d", hallId, entry);
    std::string url = host + path;

    micplayer::ListBuffer list;
    // librtmp copies a Last-Modified header line into this without a bound;
    // a line never exceeds its read buffer, so this size holds any.
    std::vector<char> date(RTMP_BUFFER_CACHE_SIZE + 16, 0);
    HTTP_ctx http = {};
    http.date = date.data();
    http.data = &list;
    HTTPResult result = HTTP_get(&http, url.c_str(), micplayer::AppendList);
    if (result != HTTPRES_OK || http.status != 200) {
        RC_LOGW("micplayer_create stream list fetch failed (%d, status %d)", int(result),
                http.status);
        return nullptr;
    }
    auto parsed = micplayer::ParseStreamList(list.text);
    if (!parsed) {
        RC_LOGW("micplayer_create answer is not a stream list");
        return nullptr;
    }

    // Allocated only after the list has been fetched and parsed, so the failure returns above have
    // nothing to undo.
    auto* player = new MicPlayer;
    player->userId = userId;
    player->onEvent = onEvent;
    player->context = context;
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<MicContext>();
        m->index = i;
        m->url = micplayer::MicUrl(*parsed, i);
        m->player = player;
        m->output.assign(micplayer::kOutputBytes, 0);
        m->rtmp = RTMP_Alloc();
        RTMP_Init(m->rtmp);
        player->mics[i] = std::move(m);
    }
    // librtmp writes without MSG_NOSIGNAL: a peer that goes away must not
    // end the process. A disposition the program chose stays as it is.
    struct sigaction old = {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    // No thread runs yet; the first Register starts it.
    player->socketThread = std::make_unique<micplayer::MicSocketThread>();
    return player;
}

int micplayer_start_mic(MicPlayer* player, int mic, micplayer_audio_callback onAudio,
                        void* audioContext, micplayer_video_callback onVideo, void* videoContext,
                        int audioBitRate) {
    MicContext* m = micplayer::Mic(player, mic);
    if (!m) return 0;
    // A thread stays joinable until micplayer_stop_mic joins it, so EBUSY also protects the
    // callback fields below from changing under a running thread.
    if (m->decThread.joinable()) return EBUSY;
    m->onAudio = onAudio;
    m->audioContext = audioContext;
    m->onVideo = onVideo;
    m->videoContext = videoContext;
    m->audioBitRate = audioBitRate > 0 ? uint32_t(audioBitRate) : 0;
    // Set before the thread exists, because DecThread skips connecting and leaves its loop when
    // run is false.
    m->run.store(true);
    m->keyFrameSeen.store(false);
    try {
        m->decThread = std::thread(micplayer::DecThread, m);
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

int micplayer_set_mic_state(MicPlayer* player, int mic, int mediaType, int state) {
    MicContext* m = micplayer::Mic(player, mic);
    if (!m) return -1;
    const bool on = state != 0;
    const int media = mediaType == 0 ? 0 : 1;
    if (media == 1) {
        // Frames are skipped while video is off, so the next switch-on has to wait for a key frame
        // again.
        if (m->videoOn.load() && !on) m->keyFrameSeen.store(false);
        m->videoOn.store(on);
    } else {
        m->audioOn.store(on);
    }
    {
        // Flag and state change together under the lock. Only the latest state is kept: on then
        // off before the socket thread looks sends just off. For a mic not yet registered the
        // command stays pending until it is.
        platform::MutexLock lock(m->commandMutex);
        m->commandPending[media] = true;
        m->commandState[media] = on;
    }
    player->socketThread->Wake();
    return 0;
}

int micplayer_stop_mic(MicPlayer* player, int mic) {
    MicContext* m = micplayer::Mic(player, mic);
    if (!m) return -1;
    m->run.store(false);
    {
        // run is cleared first, and notifying under wakeMutex keeps the wake-up from slipping
        // between a waiter's check of run and its sleep.
        platform::MutexLock lock(m->wakeMutex);
        m->wake.notifyAll();
    }
    if (!m->decThread.joinable()) return ESRCH;
    m->decThread.join();
    return 0;
}

void micplayer_destroy(MicPlayer* player, int) {
    if (!player) return;
    // The order matters: decoding threads use the socket thread to unregister, and both use the
    // RTMP objects, so those are freed after all threads have ended. A mic that was never started
    // just returns ESRCH.
    for (int i = 0; i < 3; ++i) micplayer_stop_mic(player, i);
    player->socketThread->Stop();
    for (auto& m : player->mics) {
        if (m && m->rtmp) RTMP_Free(m->rtmp);
    }
    delete player;
}
