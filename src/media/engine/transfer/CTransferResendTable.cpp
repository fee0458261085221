/*
 * Holds a copy of packets handed to Keep in a hash map and sends them again from ResendPass until
 * Acknowledge names them or their tries run out. Records come out of a small pool through Take,
 * live in the map, and go back through GiveBack. The map mutex and the pool mutex are never held
 * together, so they need no order between them. Start has to come before Keep or ResendPass, which
 * otherwise do nothing.
 */
#include "media/engine/transfer/CTransferResendTable.h"

#include <cstring>

#include "media/engine/sockets/CUDPSocket.h"
#include "media/engine/transfer/ISendPacket.h"

CTransferResendTable::CTransferResendTable(platform::Clock& clock) : clock_(clock) {
    platform::MutexLock lock(mapMutex_);
    map_.rehash(193);
    map_.max_load_factor(1.0f);
}

CTransferResendTable::~CTransferResendTable() {
    Stop();
}

void CTransferResendTable::Start(ISendPacket* sender) {
    if (started_) return;
    sender_ = sender;
    {
        platform::MutexLock lock(mapMutex_);
        map_.clear();
    }
    // Counts the 300 ms from here, so the first pass cannot run straight after the start.
    lastPassMs_ = clock_.nowMs();
    started_ = true;
}

void CTransferResendTable::Stop() {
    started_ = false;
    {
        platform::MutexLock lock(mapMutex_);
        map_.clear();
    }
    platform::MutexLock lock(poolMutex_);
    pool_.clear();
}

// Address, port and sequence fill 32, 16 and 16 bits, so two different triples never share a key.
// Port 5000 (0x1388) with sequence 7 gives 0x13880007 in the low half.
bool CTransferResendTable::Key(const char* address, uint16_t port, uint16_t sequence,
                               uint64_t* key) {
    uint32_t a = 0;
    if (!ResolveIPv4(address, &a)) return false;
    *key = static_cast<uint64_t>(a) << 32 | static_cast<uint64_t>(port) << 16 | sequence;
    return true;
}

std::unique_ptr<STRU_RESEND_PACKET_INFO> CTransferResendTable::Take() {
    std::unique_ptr<STRU_RESEND_PACKET_INFO> r;
    {
        platform::MutexLock lock(poolMutex_);
        if (!pool_.empty()) {
            r = std::move(pool_.back());
            pool_.pop_back();
        }
    }
    if (!r) r = std::make_unique<STRU_RESEND_PACKET_INFO>();
    // A pooled record still holds its last packet. Zeroing it also supplies the terminator that
    // strncpy in Keep may leave out.
    memset(r.get(), 0, sizeof *r);
    return r;
}

void CTransferResendTable::GiveBack(std::unique_ptr<STRU_RESEND_PACKET_INFO> record) {
    platform::MutexLock lock(poolMutex_);
    // Beyond the limit the record is freed when the parameter goes out of scope.
    if (pool_.size() < kPoolLimit) pool_.push_back(std::move(record));
}

int CTransferResendTable::Keep(const uint8_t* packet, int length, const char* address,
                               uint16_t port, uint8_t direct, int repeat, int tries, int interval,
                               uint16_t sequence) {
    uint64_t key = 0;
    if (!started_ || !packet || length <= 0 || length > 2048 || !Key(address, port, sequence, &key))
        return 0;
    auto r = Take();
    strncpy(r->address, address, sizeof r->address - 1);
    r->port = port;
    r->direct = direct;
    r->repeat = repeat;
    r->tries = tries;
    r->interval = interval;
    r->lastSent = clock_.nowMs();
    memcpy(r->data, packet, static_cast<size_t>(length));
    r->length = length;
    std::unique_ptr<STRU_RESEND_PACKET_INFO> replaced;
    bool first = false;
    {
        platform::MutexLock lock(mapMutex_);
        first = map_.empty();
        auto& slot = map_[key];
        // Keeping the same key again replaces the old record, with its tries and time; the old one
        // goes back to the pool after the unlock.
        replaced = std::move(slot);
        slot = std::move(r);
    }
    if (replaced) GiveBack(std::move(replaced));
    // Runs without the map mutex, since NextPassMs takes it and a hook may lead there.
    if (first && wakeHook_) wakeHook_();
    return 1;
}

int CTransferResendTable::Acknowledge(const char* address, uint16_t port, uint16_t sequence) {
    uint64_t key = 0;
    if (!Key(address, port, sequence, &key)) return 0;
    std::unique_ptr<STRU_RESEND_PACKET_INFO> r;
    {
        platform::MutexLock lock(mapMutex_);
        auto it = map_.find(key);
        if (it == map_.end()) return 0;
        r = std::move(it->second);
        map_.erase(it);
    }
    GiveBack(std::move(r));
    return 1;
}

void CTransferResendTable::ResendPass() {
    if (!started_) return;
    const int64_t now = clock_.nowMs();
    if (now - lastPassMs_ < 300) return;
    std::vector<std::unique_ptr<STRU_RESEND_PACKET_INFO>> done;
    {
        platform::MutexLock lock(mapMutex_);
        // Leaves lastPassMs_ alone, so after an idle spell the next pass can run at once.
        if (map_.empty()) return;
        ISendPacket* sender = sender_;
        for (auto it = map_.begin(); it != map_.end();) {
            STRU_RESEND_PACKET_INFO& r = *it->second;
            // Strictly later: sent at 1000 with interval 500, a record is due from 1501.
            if (r.lastSent + r.interval < now) {
                for (int i = 0; i < r.repeat && sender; ++i)
                    sender->SendRaw(r.data, r.length, r.address, r.port, r.direct);
                --r.tries;
                r.lastSent = now;
            }
            // The count includes the first send: tries 3 gives two resend rounds, then the record
            // leaves.
            if (r.tries <= 1) {
                done.push_back(std::move(it->second));
                it = map_.erase(it);
            } else {
                ++it;
            }
        }
        lastPassMs_ = now;
    }
    for (auto& r : done) GiveBack(std::move(r));
}

int64_t CTransferResendTable::NextPassMs() {
    if (!started_) return INT64_MAX;
    platform::MutexLock lock(mapMutex_);
    return map_.empty() ? INT64_MAX : lastPassMs_.load() + 300;
}

size_t CTransferResendTable::Size() {
    platform::MutexLock lock(mapMutex_);
    return map_.size();
}

size_t CTransferResendTable::PoolSize() {
    platform::MutexLock lock(poolMutex_);
    return pool_.size();
}
