/*
 * Moves RTP packets over one datagram socket: callers send from their own threads, and one receive
 * thread started by Start reads batches and sorts them into RTCP, media and control. Results go to
 * the events object given to Start. Reliable sends are kept in resendTable_ until HandleControl
 * sees their acknowledgement. socketMutex_ is held shared by senders and exclusively while the
 * socket is set, moved or dropped, and running_ tells every path whether the transfer is open.
 * Close ends the thread before it drops the socket, after which Start may be called again.
 */
#include "media/engine/transfer/CRTPDataTransfer.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "media/engine/proxies/CUDP.h"
#include "media/engine/rtp/ControlPayloadType.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/ThreadName.h"

using namespace transfer;

namespace {
uint16_t RandomStart() {
    return static_cast<uint16_t>(platform::processRandom().below(10000));
}
}  // namespace

CDataTransfer::CDataTransfer(platform::Clock& clock)
    : clock_(clock), pace_(clock), sequence_(RandomStart()) {}

CDataTransfer::~CDataTransfer() {
    Close();
}

uint16_t CDataTransfer::NextSequence() {
    // The cast wraps the number, so 65535 is followed by 0. The increment comes first, so the
    // random start itself is not used.
    return static_cast<uint16_t>(++sequence_);
}

int CDataTransfer::Start(IDataTransferEvents* events, IUDP* socket) {
    // A second Start while running succeeds without looking at its arguments; the first events
    // object and socket stay in use.
    if (running_) return 1;
    if (!socket) return 0;
    events_ = events;
    {
        std::unique_lock lock(socketMutex_);
        socket_ = socket;
    }
    // Close stopped the pace, so it is started afresh before the new thread can wait on it.
    pace_.restart();
    // Set before the thread exists, because ReceiveLoop leaves as soon as it reads false.
    running_ = true;
    recvThread_ = std::thread([this] {
        platform::NameThisThread("mhThreadRecv");
        ReceiveLoop();
    });
    return 1;
}

int CDataTransfer::SendRaw(const void* data, int length, const char* address, uint16_t port,
                           uint16_t direct) {
    // Shared, so several threads can send at once, while Close and RebindSocket wait until the
    // sends under way are done.
    std::shared_lock lock(socketMutex_);
    if (!running_ || !socket_ || !data || length <= 0) return 0;
    return direct ? socket_->SendToDirect(data, length, address, port)
                  : socket_->SendTo(data, length, address, port);
}

int CDataTransfer::SendEngineData(const void*, int length, const char*, uint16_t, uint16_t,
                                  const STRU_SEND_OPTIONS*) {
    // The base class sends nothing: it only reports whether the transfer runs and the length is
    // within the limit. CRTPDataTransfer overrides this with the real send.
    return running_ && length <= static_cast<int>(kMaxSendData) ? 1 : 0;
}

int CDataTransfer::SendControl(const void*, int length, const char*, uint16_t, uint16_t,
                               const STRU_SEND_OPTIONS*) {
    return running_ && length <= static_cast<int>(kMaxSendData) ? 1 : 0;
}

int CDataTransfer::SendAcknowledgement(uint16_t, const char*, uint16_t, uint16_t) {
    return 1;
}

int CDataTransfer::RebindSocket(const char* address) {
    if (recvThread_.get_id() == std::this_thread::get_id()) return 0;
    IUDP* socket = nullptr;
    int moved = 0;
    {
        std::unique_lock lock(socketMutex_);
        if (!running_ || !socket_) return 0;
        socket = socket_;
        // Done under the exclusive lock, so no send falls in the middle of the move.
        moved = socket->Rebind(address);
    }
    // The receive thread may still be waiting on the old socket, where nothing arrives any more;
    // woken, it waits again on the new one.
    if (moved) socket->WakeUp();
    return moved;
}

void CDataTransfer::ReadPromptlyFor(int64_t ms) {
    const int64_t until = platform::steadyClock().nowMs() + ms;
    int64_t seen = promptUntilMs_.load();
    // Only ever moves the deadline later: with 5000 stored, a request until 4000 changes nothing
    // and one until 6000 replaces it. A failed exchange reloads seen, so a later deadline set by
    // another thread wins.
    while (seen < until && !promptUntilMs_.compare_exchange_weak(seen, until)) {
    }
    // Cuts short a pause already begun, which would otherwise delay the first prompt read.
    pace_.wake();
}

void CDataTransfer::Stop() {
    Close();
}

// The receive thread is woken before the socket is closed and joined before
// it is forgotten: closing alone does not wake a blocked receive.
void CDataTransfer::Close() {
    // Only the caller that switches running_ off does the shutdown; others return at once,
    // possibly before it is complete.
    if (!running_.exchange(false)) return;
    RC_LOGD("CDataTransfer::Close mhThreadRecv 线程退出开始");
    IUDP* socket = nullptr;
    {
        std::shared_lock lock(socketMutex_);
        socket = socket_;
    }
    // The receive thread may be in the pause or in the socket wait, so both are ended.
    pace_.stop();
    if (socket) socket->WakeUp();
    if (recvThread_.joinable()) {
        if (recvThread_.get_id() == std::this_thread::get_id()) {
            RC_LOGE("CDataTransfer::Close mhThreadRecv 线程退出失败");
            // Reached when an event handler closes the transfer: a thread cannot join itself, so
            // it is let go and leaves its loop once the handler returns and running_ reads false.
            recvThread_.detach();
        } else {
            recvThread_.join();
        }
    }
    {
        // Waits for senders still inside SendRaw; those that come later find no socket and return
        // 0.
        std::unique_lock lock(socketMutex_);
        if (socket_) {
            RC_LOGD("CDataTransfer::Close mpUDPSocket socket关闭");
            socket_->Close();
        }
        socket_ = nullptr;
    }
    RC_LOGD("CDataTransfer::Close mhThreadRecv 线程退出结束");
}

CRTPDataTransfer::CRTPDataTransfer(platform::Clock& clock)
    : CDataTransfer(clock), resendTable_(clock) {}

CRTPDataTransfer::~CRTPDataTransfer() {
    // Needed here although the base destructor closes too: by then this class's ReceiveLoop and
    // resendTable_ would be gone while the thread still used them.
    Stop();
}

void CRTPDataTransfer::Stop() {
    // The receive thread calls into the resend table, so it is ended first.
    Close();
    resendTable_.Stop();
}

int CRTPDataTransfer::SendWithOptions(uint8_t payloadType, const void* data, int length,
                                      const char* address, uint16_t port, uint16_t direct,
                                      const STRU_SEND_OPTIONS* options) {
    if (!running_ || length < 0 || length > static_cast<int>(kMaxSendData) || (!data && length))
        return 0;
    // 16 bytes is the header with its extension, the longer form.
    uint8_t packet[16 + kMaxSendData];
    HeaderFields h;
    h.sequence = NextSequence();
    h.payloadType = payloadType;
    // One try asks for no answer. From two tries on, marker and extension are both set, which is
    // what HandleControl on the receiving side takes as a request for an acknowledgement.
    const bool reliable = options && options->tries > 1;
    h.marker = reliable;
    h.extension = reliable;
    size_t n = WriteHeader(packet, h);
    if (length) memcpy(packet + n, data, static_cast<size_t>(length));
    const int total = static_cast<int>(n) + length;
    if (!options) {
        // Without options the packet goes out once, and the result is 1 whatever the socket
        // reports: it means accepted, not sent.
        SendRaw(packet, total, address, port, direct);
        return 1;
    }
    // Kept before it goes out: an acknowledgement can come back before the
    // send returns, and it must find the record.
    if (reliable)
        resendTable_.Keep(packet, total, address, port, static_cast<uint8_t>(direct),
                          options->repeat, options->tries, options->interval, h.sequence);
    // All copies carry the same sequence number, so an acknowledgement of any one of them matches
    // the kept record.
    for (int i = 0; i < options->repeat; ++i) SendRaw(packet, total, address, port, direct);
    return 1;
}

int CRTPDataTransfer::SendEngineData(const void* data, int length, const char* address,
                                     uint16_t port, uint16_t direct,
                                     const STRU_SEND_OPTIONS* options) {
    return SendWithOptions(kPayloadEngineData, data, length, address, port, direct, options);
}

int CRTPDataTransfer::SendControl(const void* data, int length, const char* address, uint16_t port,
                                  uint16_t direct, const STRU_SEND_OPTIONS* options) {
    return SendWithOptions(kPayloadControl, data, length, address, port, direct, options);
}

int CRTPDataTransfer::SendAcknowledgement(uint16_t sequence, const char* address, uint16_t port,
                                          uint16_t direct) {
    uint8_t packet[20];
    HeaderFields h;
    // The peer's own number is sent back, not a new one; the peer finds its record by address,
    // port and this number.
    h.sequence = sequence;
    h.payloadType = kPayloadEngineData;
    h.extension = true;
    // The value 1 marks an acknowledgement. HandleControl tests it before it considers answering,
    // so acknowledgements are not acknowledged in turn.
    h.extensionValue = 1;
    WriteHeader(packet, h);
    memcpy(packet + 16, "ECHO", 4);
    counters_.acknowledgementsSent.fetch_add(1, std::memory_order_relaxed);
    return SendRaw(packet, sizeof packet, address, port, direct);
}

// One wait, then every datagram queued (up to kBatch) in one system call.
void CRTPDataTransfer::ReceiveLoop() {
    // One more byte than the largest datagram taken, so that a longer one is
    // seen and dropped rather than cut.
    constexpr int kSize = static_cast<int>(kMaxDatagram) + 1;
    // One block cut into kBatch slices, with slice i at i * kSize. It is overwritten by the next
    // receive, so a handler must copy whatever it keeps beyond its call.
    std::vector<uint8_t> storage(size_t(kBatch) * kSize);
    UdpDatagram batch[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        batch[i].data = storage.data() + size_t(i) * kSize;
        batch[i].capacity = kSize;
    }
    while (running_) {
        try {
            IUDP* socket = socket_;
            if (!socket) break;
            unsigned short direct = 0;
            const int n = socket->RecvBatch(batch, kBatch, &direct);
            // Time-out, wake-up and failure all lead back to the test of running_, which is how
            // Close gets the thread out.
            if (n <= 0) continue;
            batches_.fetch_add(1, std::memory_order_relaxed);
            HandleBatch(batch, n, direct);
            // A full batch means more is queued: read on at once. A transport
            // that hands datagrams over one by one is read at its own pace.
            if (n < kBatch && socket->ReadsInBatches() &&
                platform::steadyClock().nowMs() >= promptUntilMs_.load()) {
                // Datagrams that arrive during the pause queue up in the socket and come together
                // in the next batch. The pause is skipped until the deadline set by
                // ReadPromptlyFor has passed.
                pauses_.fetch_add(1, std::memory_order_relaxed);
                pace_.waitRealMs(kReceivePaceMs);
            }
        } catch (...) {
            // A pass never ends the loop.
        }
    }
}

const char* CRTPDataTransfer::AddressText(uint32_t address) {
    // Keeps the text of the last address, so a run from one sender is converted once. The returned
    // pointer is to a shared buffer that the next different address overwrites.
    if (!haveText_ || address != textAddress_) {
        in_addr ia{};
        ia.s_addr = address;
        inet_ntop(AF_INET, &ia, text_, sizeof text_);
        textAddress_ = address;
        haveText_ = true;
    }
    return text_;
}

void CRTPDataTransfer::HandleBatch(const UdpDatagram* batch, int count, uint16_t direct) {
    if (count > kBatch) count = kBatch;
    if (count <= 0) return;
    // Counted before any check, so the drop counters below are parts of this number.
    counters_.received.fetch_add(uint64_t(count), std::memory_order_relaxed);
    IDataTransferEvents* events = events_;
    if (!events) return;
    // Sizes first, then every sender checked at once.
    PeerCheck checks[kBatch];
    const UdpDatagram* taken[kBatch];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const int length = batch[i].length;
        // The buffers hold one byte more than kMaxDatagram, so a datagram just over the limit
        // arrives whole and is dropped here by its length.
        if (length < static_cast<int>(kMinDatagram) || length > static_cast<int>(kMaxDatagram)) {
            counters_.droppedSize.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // taken and checks share the index n: if the second of three datagrams has a bad size,
        // taken holds the first and third, and checks[1] belongs to the third.
        taken[n] = &batch[i];
        checks[n] = {batch[i].address, batch[i].port,
                     IsRtcp(batch[i].data, static_cast<size_t>(length)), false};
        ++n;
    }
    if (n == 0) return;
    // Each entry starts as not accepted, so a sender that the events object does not approve is
    // dropped in the loop below.
    events->CheckPeers(checks, n);
    // In their order; media packets in a row go on together, handed on
    // before anything else that follows them.
    ReceivedPacket media[kBatch];
    int run = 0;
    // Called before each RTCP or control packet and once at the end. For media A, B, then RTCP,
    // then media C, the events see A and B together, the RTCP, then C. A dropped packet in between
    // does not split a run.
    auto flush = [&] {
        if (run > 0) events->OnMediaPackets(media, run, direct);
        run = 0;
    };
    // A handler may close the transfer, so running_ is read again before each datagram; media
    // already collected is still handed on by the last flush.
    for (int i = 0; i < n && running_; ++i) {
        const UdpDatagram& d = *taken[i];
        if (!checks[i].accepted) {
            counters_.droppedForeign.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (checks[i].rtcp) {
            flush();
            events->OnRtcp(d.data, d.length, AddressText(d.address), d.port, direct);
            continue;
        }
        PacketView p;
        if (!p.Parse(d.data, static_cast<size_t>(d.length))) {
            counters_.droppedMalformed.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (p.PayloadType() < kPayloadFirstControl) {
            media[run].view = p;
            media[run].address = d.address;
            media[run].port = d.port;
            ++run;
            continue;
        }
        flush();
        HandleControl(p, AddressText(d.address), d.port, direct);
    }
    flush();
}

void CRTPDataTransfer::HandleControl(const PacketView& p, const char* address, uint16_t port,
                                     uint16_t direct) {
    IDataTransferEvents* events = events_;
    const uint8_t pt = p.PayloadType();
    // Clearing the lowest bit treats an even type and the odd one above it alike: 104 and 105 both
    // compare as 104.
    if ((pt & 0x7e) < kPayloadEngineData) {
        if (events) events->OnPacket(p, address, port, direct);
        // The packet is handed on before it is acknowledged. If the acknowledgement gets lost, the
        // peer's resent copy is delivered and answered again, so the receiver must cope with
        // duplicates.
        if (pt == kPayloadControl && p.Extension() && p.Marker())
            SendAcknowledgement(p.Sequence(), address, port, direct);
        return;
    }
    if (p.Extension() && p.ExtensionValue() == 1) {
        // Counts only acknowledgements that the resend table accepts.
        if (resendTable_.Acknowledge(address, port, p.Sequence()))
            counters_.acknowledgementsTaken.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Engine data ends here: it is answered when the peer asks for it, and not passed to the
    // events object.
    if (p.Extension() && p.Marker()) SendAcknowledgement(p.Sequence(), address, port, direct);
}
