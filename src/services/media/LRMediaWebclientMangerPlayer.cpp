// The media bridge's glue over the RTMP mic-stream player: creating it for a
// room, starting each mic, following the mics' switches, restarting a mic
// whose connection failed, and destroying it when the user leaves the room.
//
// Threads: the operations run on the main thread; the three callbacks on the
// player's threads. The handle and the running flag are atomics.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "media/micplayer/MicDecoders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/media/LRMediaWebclientMangerState.h"

namespace services::media {

using platform::LogLevel;

namespace {

// Creates a player for a room, gives it pointers to context structs kept in glue_, and turns its
// callbacks back into work on the bridge those contexts name. Both create paths store the handle
// and set the running flag before starting mics, and the switches and restarts read that same
// handle. Audio and video data are handled on the calling thread, while start notices and restarts
// are posted to the main thread. useLock orders the mic switches against destruction, so a switch
// finds either a live handle or null.
constexpr int kPlayerEntry = 19;
constexpr int64_t kReconnectMs = 3000;
constexpr int64_t kCloseRecheckMs = 500;
// The player's mic number is appended, so mic 2 waits under "reConnectionMicIndex2". Each mic thus
// has its own pending restart, and destroyMicPlayer must build the same strings to cancel them.
constexpr const char* kReconnectKey = "reConnectionMicIndex";

}  // namespace

void LRSetMicStateOperation::main() {
    if (isCancelled()) return;
    // The operation holds the bridge weakly, so a queued switch does not keep a bridge alive; if
    // it is gone, the switch is dropped.
    auto bridge = bridge_.lock();
    if (!bridge) return;
    bridge->setMicState(index, type, value);
    LRMediaWebclientManger::releaseFromQueue(std::move(bridge));
}

// Keeps a bridge from being destroyed on the operation queue. With another owner present the
// reference is simply dropped here; otherwise it moves into an empty main-loop task and is
// released with that task.
void LRMediaWebclientManger::releaseFromQueue(std::shared_ptr<LRMediaWebclientManger> bridge) {
    if (!bridge || bridge.use_count() > 1) return;
    // Taken before the move below, which leaves bridge null.
    platform::RunLoop& loop = bridge->main_;
    loop.post([last = std::move(bridge)] {});
}

platform::OperationQueue& LRMediaWebclientManger::setMicStateQueue() {
    return glue_->setMicStateQueue;
}

bool LRMediaWebclientManger::micPlayerRunning() const {
    // Creation stores the handle before setting the flag, and destruction clears the handle before
    // the flag, so requiring both rules out the moments in between.
    return glue_->running && glue_->player.load() != nullptr;
}

void LRMediaWebclientManger::createMedia() {
    platform::logf(LogLevel::Info, "createMedia");
    // With a player already running the call has no effect, and the two first-data flags keep
    // their state.
    if (glue_->running) return;
    firstAudio = true;
    firstVideo = true;
    createMediaPart();
}

// Needs both a current user and a room; without either it logs and leaves the bridge with no
// player.
void LRMediaWebclientManger::createMediaPart() {
    auto user = hooks_.currentUser ? hooks_.currentUser() : nullptr;
    auto room = currentRoom();
    if (!user || !room) {
        platform::logf(LogLevel::Warn, "createMediaPart: no user or no room");
        return;
    }
    std::snprintf(glue_->eventContext.text, sizeof glue_->eventContext.text, "1");
    // The player gets the address of this context, not a copy, so it sits in glue_ and is filled
    // before create.
    glue_->eventContext.bridge = this;
    // The room number is cut to its low 32 bits and reinterpreted as signed: 3000000000 is passed
    // as -1294967296.
    MicPlayer* player =
        glue_->table->create(playerSettings(), static_cast<uint64_t>(user->ID.get()),
                             static_cast<int>(static_cast<uint32_t>(room->ID.get())),
                             &mediaConnCallBack, &glue_->eventContext, kPlayerEntry);
    // running is still false here, so a later createMedia can try again.
    if (!player) return;
    glue_->player = player;
    glue_->running = true;
    const auto mics = room->micList();
    // The player has mics 0 to 2: mics 1 to 3 of the room.
    for (size_t n = 1; n < mics.size() && n <= 3; ++n) {
        // n counts the room's mics and m the player's: room mic 2 is player mic 1. Entry 0 of the
        // room's list is never started.
        const int m = static_cast<int>(n) - 1;
        // An empty slot in the list is still started, with bit rate 0.
        const int bitsPerSec = mics[n] ? mics[n]->bitsPerSec.get() : 0;
        platform::logf(LogLevel::Info, "码率%d index-%d", bitsPerSec, m);
        // micVideoCallBack turns this text back into the room's mic number. The video contexts are
        // indexed by n, the audio contexts by m.
        std::snprintf(glue_->videoContext[n].text, sizeof glue_->videoContext[n].text, "%zu", n);
        glue_->videoContext[n].bridge = this;
        glue_->audioContext[m] = {m, this};
        glue_->table->startMic(player, m, &micAudioCallBack, &glue_->audioContext[m],
                               &micVideoCallBack, &glue_->videoContext[n], bitsPerSec);
    }
}

// Same set-up as createMedia, but with the ids and one bit rate given by the caller, so no current
// user or room is needed. Only player mics 0 and 1 are started.
void LRMediaWebclientManger::createMediaWithRoomID(int64_t roomId, int64_t userId, int bitsPerSec) {
    if (glue_->running) return;
    firstAudio = true;
    firstVideo = true;
    std::snprintf(glue_->eventContext.text, sizeof glue_->eventContext.text, "1");
    glue_->eventContext.bridge = this;
    MicPlayer* player =
        glue_->table->create(playerSettings(), static_cast<uint64_t>(userId),
                             static_cast<int>(static_cast<uint32_t>(roomId)), &mediaConnCallBack,
                             &glue_->eventContext, kPlayerEntry);
    if (!player) return;
    glue_->player = player;
    glue_->running = true;
    for (int m = 0; m < 2; ++m) {
        std::snprintf(glue_->videoContext[m + 1].text, sizeof glue_->videoContext[m + 1].text, "%d",
                      m + 1);
        glue_->videoContext[m + 1].bridge = this;
        glue_->audioContext[m] = {m, this};
        glue_->table->startMic(player, m, &micAudioCallBack, &glue_->audioContext[m],
                               &micVideoCallBack, &glue_->videoContext[m + 1], bitsPerSec);
    }
}

void LRMediaWebclientManger::setMicState(int playerMic, int type, int value) {
    // Held across the player call, so destroyMicPlayer cannot destroy the handle between the null
    // check and its use.
    platform::MutexLock lock(glue_->useLock);
    MicPlayer* player = glue_->player;
    if (!player) return;
    glue_->table->setMicState(player, static_cast<int16_t>(playerMic), static_cast<int16_t>(type),
                              static_cast<int16_t>(value));
}

void LRMediaWebclientManger::setPlayerMicState(int playerMic, int mediaType, bool on) {
    if (!micPlayerRunning()) return;
    setMicState(playerMic, mediaType, on ? 1 : 0);
}

// Only posts, so the stop and start of the mic run on the main thread whoever asks.
void LRMediaWebclientManger::reConnectionMicIndex(int playerMic) {
    postMain([playerMic](LRMediaWebclientManger& b) { b.reConnectionMicIndexPart(playerMic); });
}

void LRMediaWebclientManger::reConnectionMicIndexPart(int playerMic) {
    MicPlayer* player = glue_->player;
    // The player may have been destroyed while the restart was waiting, which makes this a quiet
    // no-op.
    if (!player || playerMic < 0 || playerMic > 2) return;
    auto room = currentRoom();
    const auto mics = room ? room->micList() : LRCurrentRoomItem::MicList{};
    const size_t n = static_cast<size_t>(playerMic) + 1;
    // Checked before stopMic, so a mic the room does not list is left as it is. Unlike at
    // creation, an empty slot is not started.
    if (n >= mics.size() || !mics[n]) {
        platform::logf(LogLevel::Warn, "reConnectionMicIndexPart: no mic %zu in the room", n);
        return;
    }
    // The old stream is stopped before its contexts are rewritten and handed out again. The new
    // one takes the bit rate the room gives now.
    glue_->table->stopMic(player, playerMic);
    std::snprintf(glue_->videoContext[n].text, sizeof glue_->videoContext[n].text, "%zu", n);
    glue_->videoContext[n].bridge = this;
    glue_->audioContext[playerMic] = {playerMic, this};
    glue_->table->startMic(player, playerMic, &micAudioCallBack, &glue_->audioContext[playerMic],
                           &micVideoCallBack, &glue_->videoContext[n], mics[n]->bitsPerSec.get());
}

// The delegate is looked up when the task runs, not when it is posted, so one set in the meantime
// gets the notice.
void LRMediaWebclientManger::mediaMessageStart(int micIndex) {
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    main_.post([weak, micIndex] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<LRMediaWebclientMangerDelegate> d;
        {
            // The lock covers only the copy of the pointer. The call is made without it, and d
            // keeps the delegate alive until the call returns.
            platform::MutexLock lock(self->delegateLock_);
            d = self->delegate_.lock();
        }
        if (d) d->OnMediaMessageStart(micIndex);
    });
}

// Works like mediaMessageStart but passes the player's own number, counted from 0, where the other
// passes the room's number.
void LRMediaWebclientManger::audioMessageStart(int playerMic) {
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    main_.post([weak, playerMic] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<LRMediaWebclientMangerDelegate> d;
        {
            platform::MutexLock lock(self->delegateLock_);
            d = self->delegate_.lock();
        }
        if (d) d->OnAudioMessageStart(playerMic);
    });
}

void LRMediaWebclientManger::mediaMessageVideoSize(int micIndex, int width, int height,
                                                   int format) {
    auto room = currentRoom();
    if (!room) return;
    for (const auto& mic : room->micList()) {
        if (!mic || mic->micIndex.get() != micIndex) continue;
        mic->videoFormat.set(format);
        mic->videoHeight.set(height);
        mic->videoWidth.set(width);
    }
}

// While creatIsEnd is false, destruction is put off and checked again every 500 ms: if the flag
// turns true after 1.2 s, the check at 1.5 s destroys the player.
void LRMediaWebclientManger::closeMediaPart() {
    if (creatIsEnd) {
        destroyMicPlayer();
        return;
    }
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    main_.performAfter(this, "closeMediaPart", kCloseRecheckMs, [weak] {
        if (auto self = weak.lock()) self->closeMediaPart();
    });
}

const platform::Settings& LRMediaWebclientManger::playerSettings() const {
    return hooks_.settings ? *hooks_.settings : platform::Settings::instance();
}

void LRMediaWebclientManger::destroyMicPlayer() {
    if (!glue_) return;
    // A restart still pending belongs to this player, not to the next one.
    for (int m = 0; m < 3; ++m) main_.cancelPerform(this, kReconnectKey + std::to_string(m));
    // Waits for a setMicState in progress; later ones find the null handle and return.
    platform::MutexLock lock(glue_->useLock);
    // The exchange hands the player to one caller only, so a second call gets null and skips
    // destroy.
    MicPlayer* player = glue_->player.exchange(nullptr);
    glue_->running = false;
    if (player) glue_->table->destroy(player, 0);
}

// ---- Callbacks (the player's threads) ----

void LRMediaWebclientManger::mediaConnCallBack(int event, void* context, void* data,
                                               int playerMic) {
    auto* c = static_cast<MicStreamContext*>(context);
    if (!c || !c->bridge) return;
    LRMediaWebclientManger* self = c->bridge;
    platform::logf(LogLevel::Info, "音视频连接回调，类型 %d", event);
    switch (event) {
        case kMicEventAudioReady:
            self->audioMessageStart(playerMic);
            break;
        case kMicEventVideoReady: {
            // Without data there is neither a size nor a start notice.
            if (!data) break;
            const auto* info = static_cast<const micplayer::MicVideoInfo*>(data);
            // Player mic 0 is room mic 1. The size is stored before the start notice is posted, so
            // a delegate reacting to the notice can already read it.
            self->mediaMessageVideoSize(playerMic + 1, static_cast<int>(info->width),
                                        static_cast<int>(info->height),
                                        static_cast<int>(info->format));
            self->mediaMessageStart(playerMic + 1);
            break;
        }
        case kMicEventConnectionFailed: {
            platform::logf(LogLevel::Warn, "音视频连接失败，错误code：%d", errno);
            // The delay is armed from the main thread, where destroyMicPlayer cancels it. The weak
            // pointer lets the bridge go during the 3 s wait.
            self->postMain([playerMic](LRMediaWebclientManger& b) {
                std::weak_ptr<LRMediaWebclientManger> weak = b.weak_from_this();
                b.main_.performAfter(&b, kReconnectKey + std::to_string(playerMic), kReconnectMs,
                                     [weak, playerMic] {
                                         if (auto s = weak.lock())
                                             s->reConnectionMicIndex(playerMic);
                                     });
            });
            break;
        }
        default:
            break;
    }
}

void LRMediaWebclientManger::micAudioCallBack(void* context, const uint8_t* pcm, int bytes) {
    auto* c = static_cast<MicStreamAudioContext*>(context);
    // Turning away zero and negative lengths here is what makes the cast to uint32_t below valid.
    if (!c || !c->bridge || !pcm || bytes <= 0) return;
    LRMediaWebclientManger* self = c->bridge;
    // Held until the PCM is queued, so player_ stays the one that was tested; with no player the
    // block is dropped.
    platform::MutexLock lock(self->playerLock_);
    if (!self->player_) return;
    self->startNoAudioTimingTimter();
    self->queuePlayerPCM(static_cast<uint32_t>(c->row), pcm, static_cast<uint32_t>(bytes));
}

void LRMediaWebclientManger::micVideoCallBack(void* context, const uint8_t* rgb, int bytes) {
    auto* c = static_cast<MicStreamContext*>(context);
    if (!c || !c->bridge) return;
    // The text was written when the mic was started, so "2" means room mic 2.
    c->bridge->playMicRgbVideo(rgb, bytes, std::atoi(c->text));
}

}  // namespace services::media
