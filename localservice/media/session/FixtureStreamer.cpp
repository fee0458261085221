/*
 * Cuts AAC and H.264 files into frames and plays them in a loop as RTP packets through a
 * MediaService. Mics are added before the start, which sets the time zero of each one and launches
 * the pacing thread. Each pass of that thread sends the frames that have come due, split into
 * packets that go through the loss schedule, and then answers new resend requests. One mutex
 * guards the streams, the packet windows and the send times; the thread gives it up only while it
 * waits.
 */
#include "localservice/media/session/FixtureStreamer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace ls {

namespace {

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Walks from header to header by the length field and stops at the first place without a sync
// word. A file that cannot be opened reads as empty and so gives no frames.
std::vector<Bytes> ReadAdtsFrames(const std::string& path) {
    const Bytes s = ReadAll(path);
    std::vector<Bytes> frames;
    size_t i = 0;
    while (i + 7 <= s.size() && s[i] == 0xFF && (s[i + 1] & 0xF0) == 0xF0) {
        // The 13-bit length is spread over three bytes and counts the header too: low bits 1, then
        // 0x02 and 0x60, give 2048 + 16 + 3 = 2067.
        const size_t len =
            (size_t(s[i + 3] & 0x03) << 11) | (size_t(s[i + 4]) << 3) | (s[i + 5] >> 5);
        // A length below 7 could not hold its own header, and 0 would keep the loop in place for
        // ever.
        if (len < 7 || i + len > s.size()) break;
        frames.emplace_back(s.begin() + long(i), s.begin() + long(i + len));
        i += len;
    }
    return frames;
}

std::vector<std::pair<Bytes, bool>> ReadH264AccessUnits(const std::string& path) {
    const Bytes s = ReadAll(path);
    std::vector<size_t> starts;
    std::vector<int> types;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // A four-byte start code keeps its leading zero: with 00 00 00 01 at offset 10 the
            // match is at 11, but the unit starts at 10. Otherwise that zero would end the unit
            // before.
            starts.push_back(i > 0 && s[i - 1] == 0 ? i - 1 : i);
            types.push_back(s[i + 3] & 0x1F);
            i += 2;
        }
    }
    std::vector<std::pair<Bytes, bool>> units;
    for (size_t n = 0; n < starts.size(); ++n) {
        // A delimiter (type 9) opens a new access unit. The empty check gives a file that starts
        // with another type a unit to append to.
        if (types[n] == 9 || units.empty()) units.push_back({});
        const size_t end = n + 1 < starts.size() ? starts[n + 1] : s.size();
        units.back().first.insert(units.back().first.end(), s.begin() + long(starts[n]),
                                  s.begin() + long(end));
        if (types[n] == 5) units.back().second = true;
    }
    return units;
}

FixtureStreamer::FixtureStreamer(MediaService& service, platform::Clock& clock)
    : service_(service), clock_(clock) {
    clockJumps_ = clock_.subscribe([this] {
        std::lock_guard<std::mutex> lock(mutex_);
        cv_.notify_all();
    });
}

FixtureStreamer::~FixtureStreamer() {
    // The clock's callback uses mutex_ and cv_, so its subscription goes before the rest is taken
    // down.
    clockJumps_.reset();
    stop();
}

bool FixtureStreamer::addMic(const StreamMic& wanted) {
    Mic m;
    m.mic = wanted.mic;
    m.startOffsetMs = wanted.startOffsetMs;
    m.audio.channel = wanted.audioChannel;
    m.audio.payloadType = kAudioPayloadType;
    for (auto& f : ReadAdtsFrames(wanted.aacPath)) m.audio.frames.push_back({std::move(f), false});
    // An AAC frame holds 1024 samples, about 23.2 ms at 44100 Hz. The value stays fractional so
    // that the pace does not drift.
    m.audio.frameMs = 1024.0 * 1000.0 / wanted.sampleRate;
    m.video.channel = wanted.videoChannel;
    m.video.payloadType = kVideoPayloadType;
    for (auto& u : ReadH264AccessUnits(wanted.h264Path))
        m.video.frames.push_back({std::move(u.first), u.second});
    m.video.frameMs = 1000.0 / wanted.fps;
    if (m.audio.frames.empty() || m.video.frames.empty()) return false;
    // Sequence numbers start apart per channel, near the wrap for one.
    m.audio.sequence = uint16_t(65500 + 7 * wanted.mic);
    // Mic 1 starts its video at 100 and its audio at 65507, so its audio numbers wrap after 29
    // packets.
    m.video.sequence = uint16_t(100 * wanted.mic);
    std::lock_guard<std::mutex> lock(mutex_);
    mics_.push_back(std::move(m));
    return true;
}

void FixtureStreamer::setLossPlan(LossPlan plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    schedule_.reset(std::move(plan));
}

void FixtureStreamer::start() {
    if (running_.exchange(true)) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t now = clock_.nowMs();
        for (auto& m : mics_) m.startMs = now + m.startOffsetMs;
    }
    thread_ = std::thread([this] { loop(); });
}

void FixtureStreamer::stop() {
    if (!running_.exchange(false)) return;
    {
        // The loop tests running_ and enters its wait under this mutex, so the wake-up cannot fall
        // between the two. The lock must be released before the join, since the thread needs it to
        // leave the wait.
        std::lock_guard<std::mutex> lock(mutex_);
        cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void FixtureStreamer::setSending(int mic, int mediaType, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& m : mics_)
        if (m.mic == mic) (mediaType == 1 ? m.audio : m.video).on = on;
}

bool FixtureStreamer::sending(int mic, int mediaType) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& m : mics_)
        if (m.mic == mic) return (mediaType == 1 ? m.audio : m.video).on;
    return false;
}

void FixtureStreamer::resetSending() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& m : mics_) m.audio.on = m.video.on = true;
}

void FixtureStreamer::followClients(MediaSessionScript& script) {
    script.onAcceptedJoin([this](const JoinSeen&) { resetSending(); });
    script.onRecvState(
        [this](const RecvStateSeen& s) { setSending(int(s.mic), int(s.mediaType), s.state != 0); });
}

StreamCounts FixtureStreamer::counts(int mic) {
    std::lock_guard<std::mutex> lock(mutex_);
    StreamCounts c;
    for (auto& m : mics_)
        if (m.mic == mic) {
            c.audioPackets = m.audio.packets;
            c.videoPackets = m.video.packets;
            // Frames are counted as their time comes, even while the stream is off; packets are
            // counted only while it is on, including those the schedule drops.
            c.audioFrames = m.audio.sent;
            c.videoFrames = m.video.sent;
        }
    return c;
}

int64_t FixtureStreamer::sentAtMs(uint32_t channel, uint32_t timestamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sentAt_.find({channel, timestamp});
    return it == sentAt_.end() ? -1 : it->second;
}

void FixtureStreamer::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        const int64_t now = clock_.nowMs();
        for (auto& m : mics_) {
            sendDue(m, m.audio, now);
            sendDue(m, m.video, now);
        }
        answerResends();
        // The wait also bounds how late a frame or a resend can be, as neither wakes the thread by
        // itself.
        cv_.wait_for(lock, std::chrono::milliseconds(2));
    }
}

void FixtureStreamer::sendDue(Mic& m, Stream& s, int64_t now) {
    // Frame k is due at start + k x frame time; its timestamp is that time.
    while (true) {
        // Worked out from the start each time, so rounding does not add up: at 15 fps with start
        // 5000, frame 3 is due at 5200. After a clock jump the loop sends every overdue frame in
        // one go.
        const double due = double(m.startMs) + double(s.sent) * s.frameMs;
        if (double(now) < due) return;
        const uint32_t timestamp =
            uint32_t(int64_t(std::llround(double(s.sent) * s.frameMs)) + 1000);
        const Frame& f = s.frames[s.next];
        // A stream that is off still moves on in file and time but uses no sequence numbers, so on
        // resuming its timestamps are right and no loss shows.
        if (s.on) sendFrame(s, f, timestamp);
        s.next = (s.next + 1) % s.frames.size();
        ++s.sent;
        sentAt_[{s.channel, timestamp}] = now;
        sentOrder_.push_back({s.channel, timestamp});
        // The map and the queue are trimmed together; an older frame then has no send time and
        // sentAtMs gives -1.
        while (sentOrder_.size() > 20000) {
            sentAt_.erase(sentOrder_.front());
            sentOrder_.pop_front();
        }
    }
}

void FixtureStreamer::sendFrame(Stream& s, const Frame& f, uint32_t timestamp) {
    // Rounds up: 2000 bytes make three pieces of 960, 960 and 80. An empty frame still makes one
    // packet.
    const size_t n = f.bytes.empty() ? 1 : (f.bytes.size() + 959) / 960;
    for (size_t i = 0; i < n; ++i) {
        RtpHeader h;
        h.payloadType = s.payloadType;
        h.sequence = s.sequence++;
        h.timestamp = timestamp;
        h.ssrc = s.channel;
        h.marker = f.key;
        if (n > 1) {
            h.extension = true;
            h.extensionValue = i == 0 ? uint16_t(n) : 0;
        }
        const size_t from = i * 960;
        const size_t size = std::min<size_t>(960, f.bytes.size() - from);
        const Bytes payload(f.bytes.begin() + long(from), f.bytes.begin() + long(from + size));
        sendPacket(s.channel, makeRtp(h, payload), h.sequence);
        ++s.packets;
    }
}

void FixtureStreamer::sendPacket(uint32_t channel, const Bytes& packet, uint16_t sequence) {
    if (!service_.mayStream()) return;  // the client left or went silent
    Window& w = window_[channel];
    // Stored before the schedule decides, so that a dropped packet can still be resent on request.
    if (w.packets.emplace(sequence, packet).second) w.order.push_back(sequence);
    while (w.order.size() > 2048) {
        w.packets.erase(w.order.front());
        w.order.pop_front();
    }
    switch (schedule_.next(sequence)) {
        case LossSchedule::Fate::Drop:
            break;
        case LossSchedule::Fate::Duplicate:
            service_.sendRaw(packet);
            service_.sendRaw(packet);
            break;
        case LossSchedule::Fate::Hold:
            // Only one packet is held at a time, so a second hold first lets the earlier one go.
            if (held_) service_.sendRaw(*held_);
            held_ = packet;
            break;
        case LossSchedule::Fate::Send:
            service_.sendRaw(packet);
            if (held_) {  // a held packet goes out after a later one: reordered
                service_.sendRaw(*held_);
                held_.reset();
            }
            break;
    }
}

void FixtureStreamer::answerResends() {
    // The service moves resendSeen_ on, so each request is looked at once. One for an unknown
    // channel or a packet no longer in the window is passed over. Resends bypass the loss
    // schedule.
    for (const auto& [channel, sequence] : service_.resendRequestsFrom(&resendSeen_)) {
        auto w = window_.find(channel);
        if (w == window_.end()) continue;
        auto p = w->second.packets.find(sequence);
        if (p == w->second.packets.end()) continue;
        service_.sendRaw(p->second);
        ++resends_;
    }
}

}  // namespace ls
