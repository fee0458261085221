/*
 * Walks a list of receive channels on each period tick and passes their audio on. Without a mix
 * consumer, DealMixSound only lets the devices decode what is due; with one, it gathers a block
 * per delivering device in the slots, mixes them into slot 0 and calls the consumer. AddChannel
 * and RemoveChannel keep each audio device's puller in step with the list. listLock_ is held while
 * a pass uses the devices, so once RemoveChannel returns no pass is still using that channel.
 */
#include "media/engine/receive/CWaveMixPlay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/engine/receive/CAudioOutputDevice.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/receive/IFrameSource.h"
#include "platform/foundation/Log.h"

// Zeroed by calloc: a fresh mapping is zero without being written, so only
// the blocks a pass fills become resident.
CWaveMixPlay::CWaveMixPlay(platform::Clock& clock)
    : CPeriod(clock),
      slots_(static_cast<int16_t*>(std::calloc(size_t(kSlots) * kSlotSamples, sizeof(int16_t)))) {
    if (!slots_) throw std::bad_alloc();
    SetThreadName("CWavePlay");
    SetDueCheck(&CWaveMixPlay::DueThunk);
}

CWaveMixPlay::~CWaveMixPlay() {
    // The thread must be joined while the list and slots still exist; the CPeriod base is
    // destroyed only after them.
    CloseDevice();
}

int CWaveMixPlay::Start() {
    // This also empties the channel list, so channels have to be added after Start, not before.
    CloseDevice();
    running_ = true;
    SetCallback(&CWaveMixPlay::Thunk, this);
    // Resumed before the thread starts, so its first tick is not skipped.
    Resume();
    if (CreateThreadPeriod(kPeriodMs) != 1) {
        running_ = false;
        return 0;
    }
    return 1;
}

void CWaveMixPlay::Stop() {
    Pause();
    DeleteThreadPeriod();
}

void CWaveMixPlay::CloseDevice() {
    if (running_) {
        // Stopped before listLock_ is taken: a pass needs that lock, and joining the thread while
        // holding it would deadlock.
        Stop();
        running_ = false;
    }
    CAutoLock lock(&listLock_);
    for (CPtrList::Node* n = channels_.Head(); n; n = n->next) {
        auto* channel = static_cast<CRecvChannel*>(n->value);
        if (auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice()))
            device->SetPuller(nullptr);
    }
    channels_.Clear();
    RC_LOGI(" CWavePlay::CloseDevice 成功");
}

int CWaveMixPlay::AddChannel(CRecvChannel* channel) {
    if (!channel) return 0;
    int added = 0;
    {
        CAutoLock lock(&listLock_);
        added = channels_.PushBack(channel) ? 1 : 0;
        // When the list refuses the channel the puller is cleared, so the device does not point at
        // a mixer that will not read it.
        if (auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice()))
            device->SetPuller(added ? this : nullptr);
    }
    WakeIdle();  // it may hold packets already
    return added;
}

int CWaveMixPlay::RemoveChannel(uint32_t channelId) {
    CAutoLock lock(&listLock_);
    for (CPtrList::Node* n = channels_.Head(); n; n = n->next) {
        auto* channel = static_cast<CRecvChannel*>(n->value);
        if (channel->ChannelId() == channelId) {
            RC_LOGI("CWavePlay::RemoveRecvChannel:移除接收通道成功！通道类型：%d,终端ID:%" PRId64
                    ",通道ID:%u。",
                    int(channel->MediaType()), channel->TerminalId(), channelId);
            if (auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice()))
                device->SetPuller(nullptr);
            // Returning straight after the unlink keeps the loop from reading next out of a
            // removed node.
            channels_.Unlink(n);
            return 1;
        }
    }
    return 0;
}

int CWaveMixPlay::ChannelCount() {
    CAutoLock lock(&listLock_);
    return channels_.Count();
}

void CWaveMixPlay::SetParameters(int first, int second) {
    parameters_[0] = first;
    parameters_[1] = second;
}

void CWaveMixPlay::SetBlockBytes(uint32_t bytes) {
    // Clearing the low bit keeps whole 16-bit samples, so 481 becomes 480; anything above 44100 is
    // cut to one slot.
    blockBytes_ = std::min<uint32_t>(bytes & ~1u, kSlotSamples * 2);
}

// Two samples at 0.5 give 0.5 + 0.5 - 0.25 = 0.75, or 24576; two at -0.5 give -1.25, which
// saturates to -32767. Each index is read from all blocks before it is written, so out may be one
// of the blocks.
void CWaveMixPlay::Mix(const int16_t* const* blocks, int k, uint32_t samples, int16_t* out) {
    for (uint32_t i = 0; i < samples; ++i) {
        float m = 0.0f;
        for (int j = 0; j < k; ++j) {
            const float x = float(blocks[j][i]) / 32768.0f;
            m = m + x - m * x;
        }
        int16_t v;
        if (m > 1.0f) {
            v = 32767;
        } else if (m < -1.0f) {
            v = -32767;
        } else {
            const float scaled = m * 32768.0f;
            // An m of exactly 1.0 passes the tests above and scales to 32768, one more than
            // int16_t holds.
            v = scaled >= 32767.0f ? int16_t(32767) : int16_t(int32_t(scaled));
        }
        out[i] = v;
    }
}

void CWaveMixPlay::SetMixConsumer(MixConsumer consumer, void* context) {
    // The context is stored first, so a pass that sees a newly set consumer also finds its
    // context.
    consumerContext_.store(context);
    consumer_.store(consumer);
}

int64_t CWaveMixPlay::NextDueMs() {
    CAutoLock lock(&listLock_);
    // kNoDue is the largest int64_t, so any real due time replaces it and a list without audio
    // devices returns it unchanged.
    int64_t due = IFrameSource::kNoDue;
    for (CPtrList::Node* n = channels_.Head(); n; n = n->next) {
        auto* channel = static_cast<CRecvChannel*>(n->value);
        if (auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice()))
            due = std::min(due, device->NextDueMs());
    }
    return due;
}

bool CWaveMixPlay::Idle() {
    CAutoLock lock(&listLock_);
    for (CPtrList::Node* n = channels_.Head(); n; n = n->next) {
        auto* channel = static_cast<CRecvChannel*>(n->value);
        auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice());
        if (device && !device->Idle()) return false;
    }
    return true;
}

void CWaveMixPlay::DealMixSound() {
    // Loaded once, so the null test still holds for the call at the end of the pass.
    const MixConsumer consumer = consumer_.load();
    if (!consumer) {
        // Nothing takes the mix: the due frames go to the callbacks as they
        // are decoded, with no copy into the slots.
        int blocks = 0;
        CAutoLock lock(&listLock_);
        try {
            for (CPtrList::Node* n = channels_.Head(); n; n = n->next) {
                auto* channel = static_cast<CRecvChannel*>(n->value);
                if (auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice()))
                    blocks += device->DecodeDue();
            }
        } catch (...) {
            // A failing channel ends this pass's walk.
        }
        if (blocks > 0) ++mixCount_;
        return;
    }
    int k = 0;
    // One copy for the whole pass: SetBlockBytes may run meanwhile, and reading, padding and
    // mixing must agree on the length.
    const uint32_t block = blockBytes_;
    {
        CAutoLock lock(&listLock_);
        try {
            // Once 16 slots are filled, channels further down the list are not read in this pass.
            for (CPtrList::Node* n = channels_.Head(); n && k < kSlots; n = n->next) {
                auto* channel = static_cast<CRecvChannel*>(n->value);
                auto* device = dynamic_cast<CAudioOutputDevice*>(channel->OutputDevice());
                if (!device) continue;
                auto* slot = reinterpret_cast<uint8_t*>(SlotData(k));
                uint32_t delivered = 0;
                if (device->ReadPcm(slot, block, &delivered) != 0) {
                    // A short read is filled up with silence: 300 bytes of a 480-byte block leave
                    // 180 to zero.
                    if (delivered < block) std::memset(slot + delivered, 0, block - delivered);
                    // Advances only on delivery, so the next device reuses an unfilled slot and
                    // slots 0 to k - 1 have no gaps.
                    ++k;
                }
            }
        } catch (...) {
            // A failing channel ends this pass's walk.
        }
    }
    if (k == 0) return;
    // A single block already lies in slot 0 and needs no mixing.
    if (k >= 2) {
        const int16_t* blocks[kSlots];
        for (int j = 0; j < k; ++j) blocks[j] = SlotData(j);
        Mix(blocks, k, block / 2, SlotData(0));
    }
    ++mixCount_;
    // Called after listLock_ is released, with a count in samples: 480 bytes are 240.
    consumer(consumerContext_.load(), SlotData(0), block / 2);
}
