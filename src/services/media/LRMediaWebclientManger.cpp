/*
 * Joins the app to the audio and video engine, which it reaches through a table of functions. The
 * order is openAvsMedia(), then queryConnAvs(), which picks a server and joins it; mic slots 1 to
 * 3 can open only after the engine reports result 1. Engine events come in through
 * avsMediaMsgBus() and pictures and PCM through static callbacks; pictures go on to the delegate,
 * PCM to the OpenAL player. Work for the main run loop is posted with a weak pointer. micLock_
 * guards the server list and slots, playerLock_ the player, delegateLock_ the delegate.
 */
#include "services/media/LRMediaWebclientManger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/engine/session/MediaServer.h"
#include "model/current/LRFlowNumItem.h"
#include "model/text/TextServices.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/InstalledDefault.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "services/media/ColorTables.h"
#include "services/media/LRLivePreviewRequests.h"
#include "services/media/LRMediaWebclientMangerState.h"
#include "services/web/LRWebClientManager.h"

namespace services::media {

using platform::LogLevel;

namespace {

constexpr int kResultNoConnectWanted = 11;
constexpr int kResultNoConnect = 12;
constexpr const char* kAudioDataFile = "audioData.pem";

// Each hook looks its singleton up when called, so a change of user is seen without installing
// hooks again. getNetWorkType is not set here; without it createAvsMeaia() connects at once
// instead of waiting for the ISP.
MediaBridgeHooks defaultHooks() {
    MediaBridgeHooks h;
    h.currentUser = [] { return web::LRWebClientManager::defaultWebClient().currentUserItem(); };
    h.flowNumItem = [] { return web::LRWebClientManager::defaultWebClient().flowNumItem(); };
    h.networkTypeString = [] {
        return web::LRWebClientManager::defaultWebClient().networkTypeString();
    };
    h.isGetNetWorkType = [] {
        return web::LRWebClientManager::defaultWebClient().isGetNerWorkType;
    };
    h.userSwitchAudio = [] { return LRUitily::defaultUitily().getUserSwitchAudioIndex(); };
    h.userSwitchVideo = [] { return LRUitily::defaultUitily().getUserSwitchViedoIndex(); };
    h.isWWAN = [] { return LRUitily::defaultUitily().isWWANStatu(); };
    h.stopVideoWhenWWAN = [] { return LRUitily::defaultUitily().getStopReceiveVideoWhenWWAN(); };
    h.pathListWithName = [](std::string_view name) {
        return LRUitily::defaultUitily().pathListWithName(name);
    };
    installDefaultPreviewHooks(h);
    return h;
}

template <class F, class... A>
bool callHook(const F& f, A&&... a) {
    if (!f) return false;
    f(std::forward<A>(a)...);
    return true;
}

// The RGB picture of a frame being handed over, in a buffer of the calling
// thread's own (each mic's frames come from that mic's video thread, and
// the delegate copies what it keeps during the call): a steady stream
// converts into the same bytes and never allocates.
uint8_t* rgbFrameBuffer(int width, int height) {
    // The pointer holds until the same thread asks for a larger picture. Shrinking keeps the
    // capacity, so after one 176 x 144 picture (76032 bytes) smaller ones reuse the block.
    thread_local std::vector<uint8_t> buffer;
    buffer.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return buffer.data();
}

// The context is a MicContext read as a C string, so its text must stay the first member. A null
// context gives 0, a number playMicAudio() turns away.
int micNumberOf(void* context) {
    if (!context) return 0;
    return std::atoi(static_cast<const char*>(context));
}

}  // namespace

MediaBridgeHooks LRMediaWebclientManger::defaultHooks() {
    return services::media::defaultHooks();
}

namespace {
platform::InstalledDefault<std::shared_ptr<LRMediaWebclientManger>>& installedBridge() {
    static auto* slot =
        new platform::InstalledDefault<std::shared_ptr<LRMediaWebclientManger>>();  // never freed
    return *slot;
}
}  // namespace

// Has an effect only before the first defaultWebClient(), which takes the installed bridge once
// and keeps its choice for the rest of the process.
bool LRMediaWebclientManger::setDefaultWebClient(std::shared_ptr<LRMediaWebclientManger> bridge) {
    return installedBridge().install(std::move(bridge), "LRMediaWebclientManger");
}

std::shared_ptr<LRMediaWebclientManger> LRMediaWebclientManger::defaultWebClient() {
    static const std::shared_ptr<LRMediaWebclientManger> bridge = [] {
        if (auto installed = installedBridge().take(); installed && *installed) return *installed;
        return create(realAvsEngine(), platform::RunLoop::main(), defaultHooks());
    }();
    return bridge;
}

std::shared_ptr<LRMediaWebclientManger> LRMediaWebclientManger::create(const AvsEngineTable& engine,
                                                                       platform::RunLoop& main,
                                                                       MediaBridgeHooks hooks) {
    // The bridge must be owned by a shared_ptr: postMain() and the timers use weak_from_this(),
    // which is empty otherwise, and their work would be dropped without a word.
    return std::shared_ptr<LRMediaWebclientManger>(
        new LRMediaWebclientManger(engine, main, std::move(hooks)));
}

LRMediaWebclientManger::LRMediaWebclientManger(const AvsEngineTable& engine,
                                               platform::RunLoop& main, MediaBridgeHooks hooks)
    : engine_(engine), main_(main), hooks_(std::move(hooks)) {
    {
        platform::MutexLock lock(roomHooksLock_);
        onNetworkLostRate_ = hooks_.onNetworkLostRate;
        onCalcTRR_ = hooks_.onCalcTRR;
    }
    ColorTables::shared();
    // The engine gets the address of an entry as callback context, so the array must not move
    // while a slot is open. Each entry gives both the mic number, as text, and the way back to the
    // bridge.
    for (int n = 0; n < 4; ++n) {
        std::snprintf(contexts_[n].text, sizeof contexts_[n].text, "%d", n);
        contexts_[n].bridge = this;
    }
    buildPreviewSpeakers();
}

LRMediaWebclientManger::~LRMediaWebclientManger() {
    destroyMicPlayer();
    main_.cancelAllPerforms(this);
    // The engine holds a bare pointer to this object, so the message bus is taken back before the
    // members go.
    if (registeredMsgBus_ && engine_.SetAvsMsgBus) engine_.SetAvsMsgBus(nullptr, nullptr);
    platform::MutexLock lock(playerLock_);
    OpenALPlayerFree(player_);
    player_ = nullptr;
}

void LRMediaWebclientManger::setDelegate(std::weak_ptr<LRMediaWebclientMangerDelegate> delegate) {
    // Pictures are delivered under this lock, so once it is released no picture is still going to
    // the old delegate. A connection result may be, as deliverResult() calls outside the lock.
    platform::MutexLock lock(delegateLock_);
    delegate_ = std::move(delegate);
}

void LRMediaWebclientManger::setRoomBridgeHooks(
    std::function<void(int)> onNetworkLostRate,
    std::function<void(std::shared_ptr<LRAVSInfoItem>)> onCalcTRR) {
    platform::MutexLock lock(roomHooksLock_);
    onNetworkLostRate_ = std::move(onNetworkLostRate);
    onCalcTRR_ = std::move(onCalcTRR);
}

std::shared_ptr<LRCurrentRoomItem> LRMediaWebclientManger::currentRoom() const {
    // Null without a hook, a user or a room. queryConnAvs() then falls back to currentRoomID and
    // updateAvsMicInfoWithIndex() to the preview's speaker.
    auto user = hooks_.currentUser ? hooks_.currentUser() : nullptr;
    return user ? user->currentRoomItem.get() : nullptr;
}

// Runs fn on the main run loop if the bridge still lives by then. fn gets the bridge as its
// argument and must not capture this, which would defeat the weak pointer.
void LRMediaWebclientManger::postMain(std::function<void(LRMediaWebclientManger&)> fn) {
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    main_.post([weak, fn = std::move(fn)] {
        if (auto self = weak.lock()) fn(*self);
    });
}

// ---- Session ----

void LRMediaWebclientManger::openAvsMedia() {
    if (engine_.OpenAvsMedia() != 1) {
        platform::logf(LogLevel::Warn, "打开avs音视频失败");
        return;
    }
    auto room = currentRoom();
    engine_.SetAvsToken(static_cast<uint32_t>(room ? room->token.get() : 0));
    isOpenAvsSuc = true;
}

void LRMediaWebclientManger::createAvsMeaia() {
    openAvsMedia();
    // Set before the query is posted, or queryConnAvs() would report 11 and join nothing.
    needQueryConnAvs(true);
    // With the ISP known the join starts now. Otherwise getNetWorkType is asked, and
    // OnCheckNetWorkType() starts the join when the answer comes.
    if (hooks_.isGetNetWorkType && hooks_.isGetNetWorkType()) {
        postMain([](LRMediaWebclientManger& b) { b.queryConnAvs(); });
    } else if (!callHook(hooks_.getNetWorkType)) {
        // Nobody can ask for the ISP: connect with what is known.
        postMain([](LRMediaWebclientManger& b) { b.queryConnAvs(); });
    }
}

void LRMediaWebclientManger::needQueryConnAvs(bool need) {
    needQueryAvsSuc = need;
}

// The argument is not used: chooseServer() reads the ISP through the networkTypeString hook.
void LRMediaWebclientManger::OnCheckNetWorkType(int) {
    postMain([](LRMediaWebclientManger& b) { b.queryConnAvs(); });
}

void LRMediaWebclientManger::queryConnAvs() {
    if (isQueryAvsSuc) platform::logf(LogLevel::Info, "已经连接avs音视频！");
    if (!needQueryAvsSuc) {
        platform::logf(LogLevel::Info, "不需要连接avs音视频！");
        deliverResult(kResultNoConnectWanted);
        return;
    }
    auto room = currentRoom();
    // A preview has no room item, so the number in currentRoomID stands in for it.
    const int64_t roomId = room ? room->ID.get() : currentRoomID.load();
    auto user = hooks_.currentUser ? hooks_.currentUser() : nullptr;
    if (!user) {
        platform::logf(LogLevel::Warn, "连接avs音视频失败 用户没登录不存在！");
        deliverResult(kResultNoConnect);
        return;
    }
    if (roomId <= 0) {
        platform::logf(LogLevel::Warn, "连接avs音视频失败 房间不存在！");
        deliverResult(kResultNoConnect);
        return;
    }
    std::shared_ptr<LRAVSInfoItem> chosen = chooseServer(rejoinServerSkip_);
    if (!chosen) {
        platform::logf(LogLevel::Warn, "连接avs音视频失败 avs信息列表为空！");
        deliverResult(kResultNoConnect);
        return;
    }
    // The bus must be registered before the join starts, since the outcome comes back through it
    // as kAvsConnMediaServerDone.
    engine_.SetAvsMsgBus(&LRMediaWebclientManger::avsMediaMsgBus, this);
    registeredMsgBus_ = true;
    const std::string address = chosen->avsInet_aton();
    joinedAddress_ = address;
    joinedPort_ = chosen->voicePort.get();
    // 0 means the join could not even start, so the failure is reported here. Any other value
    // leaves the answer to the engine's event.
    if (engine_.ConnAvsMediaServer(user->ID.get(), address.c_str(), chosen->voicePort.get(),
                                   nullptr, 1, roomId) == 0) {
        platform::logf(LogLevel::Warn, "连接avs音视频失败！");
        deliverResult(kResultNoConnect);
    }
}

// Picks the first server that has no name or whose name contains the ISP, else the first in the
// list, then steps skip places on, wrapping round. With servers named a, b and c and the ISP b,
// the start is place 1, so skip 0, 1 and 2 give places 1, 2 and 0.
std::shared_ptr<LRAVSInfoItem> LRMediaWebclientManger::chooseServer(size_t skip) const {
    const std::string isp = hooks_.networkTypeString ? hooks_.networkTypeString() : std::string();
    CAutoLock lock(&micLock_);
    const size_t n = avsInfoList_.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i) {
        const auto& server = avsInfoList_[i];
        if (!server) continue;
        const auto name = server->avsName.get();
        // An empty ISP needs its own test: find() with an empty string matches at 0, so each named
        // server would seem to fit.
        if (!name || name->empty() || (!isp.empty() && name->find(isp) != std::string::npos)) {
            at = i;
            break;
        }
    }
    if (at == n && n > 0) at = 0;
    if (at == n) return nullptr;
    // A rejoin after failed ones goes on down the list from the chosen server.
    for (size_t k = 0; k < n; ++k) {
        // Null entries are passed over here, so the method returns null only for a list without a
        // single server.
        const auto& server = avsInfoList_[(at + skip + k) % n];
        if (server) return server;
    }
    return nullptr;
}

// The delegate is looked up when the posted work runs, so one set in the meantime gets the result.
// The lock is released before the call, which lets the delegate call setDelegate() from it.
void LRMediaWebclientManger::deliverResult(int result) {
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    main_.post([weak, result] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<LRMediaWebclientMangerDelegate> d;
        {
            platform::MutexLock lock(self->delegateLock_);
            d = self->delegate_.lock();
        }
        if (d) d->OnConnectionMediaResult(result);
    });
}

void LRMediaWebclientManger::OnOpenRoomAVSResult(int result) {
    deliverResult(result);
}

void LRMediaWebclientManger::setAvsInfoList(LRCurrentRoomItem::AVSList servers) {
    CAutoLock lock(&micLock_);
    avsInfoList_ = std::move(servers);
}

LRCurrentRoomItem::AVSList LRMediaWebclientManger::avsInfoList() const {
    CAutoLock lock(&micLock_);
    return avsInfoList_;
}

void LRMediaWebclientManger::closeAvsMedia() {
    RC_CHECK_MAIN_THREAD();
    cancelRejoin();
    currentRoomID = 0;
    currentMicIndex = 1;
    resetPreview();
    {
        CAutoLock lock(&micLock_);
        avsInfoList_.clear();
    }
    // A queryConnAvs() already posted now ends with 11 instead of joining, and with isQueryAvsSuc
    // false the mic methods leave the engine alone.
    needQueryAvsSuc = false;
    isQueryAvsSuc = false;
    {
        // Closing the engine deletes every slot.
        CAutoLock lock(&micLock_);
        // A flag left set would make the next opening of that mic close and delete a slot the
        // engine no longer has.
        for (bool& created : micCreated_) created = false;
    }
    // The exchange lets one caller through per successful open, so a second closeAvsMedia()
    // doesn't close the engine twice.
    if (isOpenAvsSuc.exchange(false)) engine_.CloseAvsMedia();
}

void LRMediaWebclientManger::closeMedia() {
    RC_CHECK_MAIN_THREAD();
    platform::logf(LogLevel::Info, "closeMedia");
    glue_->setMicStateQueue.cancelAllOperations();
    {
        platform::MutexLock lock(playerLock_);
        if (player_) OpenALPlayerResetSources(player_);
    }
    if (glue_->player.load()) {
        if (hooks_.isWWAN && hooks_.isWWAN()) isWWANEnd();
        destroyMicPlayer();
    }
}

// ---- Engine events ----

int LRMediaWebclientManger::avsMediaMsgBus(void* userData, uint32_t code, void* data) {
    // userData is the bridge given to SetAvsMsgBus(). Cases that read the event's data here leave
    // early when it is null. The join result and the mic numbers are copied into the posted work,
    // so nothing posted points into data.
    auto* self = static_cast<LRMediaWebclientManger*>(userData);
    if (!self) return 0;
    switch (code) {
        case kAvsChannelNetState: {
            if (!data) break;
            const auto* state = static_cast<const STRU_CHANNEL_NET_STATE*>(data);
            auto room = self->currentRoom();
            auto speaker = room ? room->speakerItemWithChannelID(state->channelId) : nullptr;
            if (!speaker) break;
            speaker->setNetworkState(state->smoothedPeerLoss, static_cast<int>(state->channelId));
            if (speaker->numLostRate.get() < 2) break;
            std::function<void(int)> lost;
            {
                platform::MutexLock lock(self->roomHooksLock_);
                // Copied out so that the hook runs without the lock and may itself replace the
                // hooks.
                lost = self->onNetworkLostRate_;
            }
            callHook(lost, speaker->micIndex.get());
            break;
        }
        case kAvsConnMediaServerDone: {
            if (!data) break;
            const int result = static_cast<const STRU_CONN_MEDIA_SERVER_DONE*>(data)->result;
            if (result == 1) {
                // Set before the mics are posted: openAvsMicWithIndex() does nothing while it is
                // false.
                self->isQueryAvsSuc = true;
                auto room = self->currentRoom();
                if (room) {
                    for (const auto& mic : room->micList()) {
                        if (!mic || !mic->speakerUserItem) continue;
                        if (model::isNotUserItem(mic->speakerUserItem->ID.get())) continue;
                        const int n = mic->micIndex.get();
                        self->postMain(
                            [n](LRMediaWebclientManger& b) { b.openAvsMicWithIndexNum(n); });
                    }
                }
            }
            // Posted ahead of the result, so the bridge has dealt with its own rejoin before the
            // delegate hears of the join.
            self->postMain([result](LRMediaWebclientManger& b) { b.rejoinResult(result); });
            self->OnOpenRoomAVSResult(result);
            break;
        }
        case kAvsMediaServerSilent:
            self->postMain([](LRMediaWebclientManger& b) { b.OnMediaServerLost(); });
            break;
        case kAvsCalcRTTDone: {
            if (!data) break;
            const auto* rtt = static_cast<const STRU_RTT_RESULT*>(data);
            self->OnCalcTRR(rtt->rttMs, rtt->address, rtt->port);
            break;
        }
        case kAvsMicNotify:
            if (self->currentRoomID > 0) self->OnMicNotify(static_cast<STRU_MIC_NOTIFY*>(data));
            break;
        default:
            break;
    }
    return 0;
}

void LRMediaWebclientManger::CalcRTTAvs(const char* address, int port, int64_t serverID) {
    auto user = hooks_.currentUser ? hooks_.currentUser() : nullptr;
    if (!user || !address || !engine_.CalcAvsRTT) {
        platform::logf(LogLevel::Warn, "CalcRTTAvs: no user or no address, no probe sent");
        return;
    }
    engine_.CalcAvsRTT(user->ID.get(), address, static_cast<uint16_t>(port), serverID);
}

void LRMediaWebclientManger::OnCalcTRR(int ms, const char* address, int port) {
    auto room = currentRoom();
    auto item = room ? room->avsInfoItem(address, port) : nullptr;
    // An unchanged time goes no further: if a server had another time before, answers of 40, 40
    // and 55 ms call the hook twice.
    if (!item || item->roundTripTime.get() == ms) return;
    item->roundTripTime.set(ms);
    std::function<void(std::shared_ptr<LRAVSInfoItem>)> rtt;
    {
        platform::MutexLock lock(roomHooksLock_);
        rtt = onCalcTRR_;
    }
    callHook(rtt, item);
    platform::logf(LogLevel::Info, "name=%s,time=%d", item->avsName.get().value_or("").c_str(), ms);
}

// ---- Mics ----

void LRMediaWebclientManger::openAvsMicWithIndex(int n) {
    RC_CHECK_MAIN_THREAD();
    // Held over the whole opening. The methods called below take micLock_ again, so it must be a
    // lock one thread can take repeatedly.
    CAutoLock lock(&micLock_);
    if (!isQueryAvsSuc || n < 1 || n > 3) return;
    closeAvsMicWithIndex(n);
    if (engine_.CreateAvsMic(static_cast<uint32_t>(n)) != 1) {
        platform::logf(LogLevel::Warn, "发言人列表还没返回");
        return;
    }
    // Set as soon as the slot exists, so that even if opening it fails below, the next close
    // deletes it.
    micCreated_[n] = true;
    if (currentRoomID > 0) updateAvsMicCifgWithIndex(n);
    updateAvsMicInfoWithIndex(n);
    void* context = &contexts_[n];
    // The planes where the engine lends them: no packed copy of each picture.
    const int opened =
        engine_.OpenAvsMicPlanes
            ? engine_.OpenAvsMicPlanes(static_cast<uint32_t>(n), &avsMicPlanesCallBack, context,
                                       &avsMicAudioCallBack, context)
            : engine_.OpenAvsMic(static_cast<uint32_t>(n), &avsMicVideoCallBack, context,
                                 &avsMicAudioCallBack, context);
    if (opened == 1)
        openVideoMicOfIndex(n);
    else
        platform::logf(LogLevel::Warn, "打开avs麦失败:%d", opened);
}

void LRMediaWebclientManger::closeAvsMicWithIndex(int n) {
    RC_CHECK_MAIN_THREAD();
    CAutoLock lock(&micLock_);
    if (!isQueryAvsSuc || n < 0 || n > 3) return;
    // Only a slot this bridge made exists in the engine, and a slot is
    // closed while it still exists: closing after deleting it always failed
    // (a warning per mic at every opening, and the engine's count of open
    // mics never went down).
    if (!micCreated_[n]) return;
    micCreated_[n] = false;
    engine_.CloseAvsMic(static_cast<uint32_t>(n));
    engine_.DeleteAvsMic(static_cast<uint32_t>(n));
}

void LRMediaWebclientManger::updateAvsMicInfoWithIndex(int n) {
    CAutoLock lock(&micLock_);
    if (!isQueryAvsSuc) return;
    auto room = currentRoom();
    auto speaker = room ? room->speakerItemWithMicIndex(n) : previewSpeaker(n);
    auto audio = speaker ? speaker->audioInfoItem.get() : nullptr;
    auto video = speaker ? speaker->videoInfoItem.get() : nullptr;
    if (!audio || !video) {
        platform::logf(LogLevel::Warn, "updateAvsMicInfoWithIndex 失败，没有找到要的用户信息");
        return;
    }
    const STRU_AUDIO_INFO a = audio->toRecord();
    engine_.SetAvsMicAudioInfo(static_cast<uint32_t>(n), a);
    engine_.SetAvsMicVideoInfo(static_cast<uint32_t>(n), video->toRecord());
    // playerLock_ is taken inside micLock_ here. Code that holds playerLock_ must not ask for
    // micLock_, or two threads could wait for each other.
    platform::MutexLock playerLock(playerLock_);
    // Mic n plays on row n - 1, so mic 1 has row 0. A mic 0 would wrap to row 4294967295, so n
    // must be at least 1.
    if (player_)
        OpenALPlayerSetFormat(player_, static_cast<uint32_t>(n - 1),
                              static_cast<uint32_t>(a.samplesPerSecond), a.channels,
                              a.bitsPerSample);
}

void LRMediaWebclientManger::openAudioMicOfIndex(int n) {
    CAutoLock lock(&micLock_);
    auto room = currentRoom();
    auto mics = room ? room->micList() : LRCurrentRoomItem::MicList{};
    if (n >= 0 && static_cast<size_t>(n) < mics.size() && mics[static_cast<size_t>(n)]) {
        // Opening applies the mic's stored switch: with localAudioOpenState false this call turns
        // the sound off. The player is set even before the join, the engine only after it.
        const bool on = mics[static_cast<size_t>(n)]->localAudioOpenState.get();
        setPlayerMicState(n - 1, 0, on);
        if (isQueryAvsSuc) {
            engine_.SwitchAvsRecvAudio(static_cast<uint8_t>(n), on ? 1 : 0, 0);
            platform::logf(LogLevel::Info, on ? "打开麦音频：%d" : "关闭麦音频：%d", n);
        }
    }
    // A preview hears every mic it opened.
    if (currentRoomID > 0 && isQueryAvsSuc)
        engine_.SwitchAvsRecvAudio(static_cast<uint8_t>(n), 1, 0);
}

void LRMediaWebclientManger::closeAudioMicOfIndex(int n) {
    CAutoLock lock(&micLock_);
    platform::logf(LogLevel::Info, "关闭麦音频：%d", n);
    setPlayerMicState(n - 1, 0, false);
    if (isQueryAvsSuc) engine_.SwitchAvsRecvAudio(static_cast<uint8_t>(n), 0, 0);
}

void LRMediaWebclientManger::openVideoMicOfIndex(int n) {
    CAutoLock lock(&micLock_);
    auto room = currentRoom();
    auto mics = room ? room->micList() : LRCurrentRoomItem::MicList{};
    if (n >= 0 && static_cast<size_t>(n) < mics.size() && mics[static_cast<size_t>(n)]) {
        // A missing hook counts as video wanted, and missing network hooks as no reason to stop
        // it.
        const bool userVideo = !hooks_.userSwitchVideo || hooks_.userSwitchVideo();
        const bool wwanStop = hooks_.isWWAN && hooks_.isWWAN() && hooks_.stopVideoWhenWWAN &&
                              hooks_.stopVideoWhenWWAN();
        // All three must hold. An open mic with the user's switch on still gets 0 on a mobile
        // network when stopVideoWhenWWAN is true.
        const bool on =
            mics[static_cast<size_t>(n)]->localVideoOpenState.get() && userVideo && !wwanStop;
        setPlayerMicState(n - 1, 1, on);
        if (isQueryAvsSuc) engine_.SwitchAvsRecvVideo(static_cast<uint8_t>(n), on ? 1 : 0, 0);
    }
    // A preview shows the opened mic's video whatever the user's settings.
    if (currentRoomID > 0 && isQueryAvsSuc)
        engine_.SwitchAvsRecvVideo(static_cast<uint8_t>(n), 1, 0);
}

void LRMediaWebclientManger::closeVideoMicOfIndex(int n) {
    CAutoLock lock(&micLock_);
    platform::logf(LogLevel::Info, "关闭麦视频：%d", n);
    setPlayerMicState(n - 1, 1, false);
    if (isQueryAvsSuc) engine_.SwitchAvsRecvVideo(static_cast<uint8_t>(n), 0, 0);
}

void LRMediaWebclientManger::updateAllAudioMic() {
    auto room = currentRoom();
    const int count = room ? static_cast<int>(room->micList().size()) : 0;
    const bool on = !hooks_.userSwitchAudio || hooks_.userSwitchAudio();
    // Entry 0 is skipped, since the player's rows start at mic 1: a list of 4 gives mics 1 to 3.
    // Without a room the count is 0 and nothing is switched.
    for (int n = 1; n < count; ++n) on ? openAudioMicOfIndex(n) : closeAudioMicOfIndex(n);
}

void LRMediaWebclientManger::updateAllVideoMic() {
    auto room = currentRoom();
    const int count = room ? static_cast<int>(room->micList().size()) : 0;
    const bool on = !hooks_.userSwitchVideo || hooks_.userSwitchVideo();
    for (int n = 1; n < count; ++n) on ? openVideoMicOfIndex(n) : closeVideoMicOfIndex(n);
}

// ---- Frames and PCM ----

int LRMediaWebclientManger::avsMicVideoCallBack(void* context, STRU_VIDEO_FRAME* frame) {
    if (!frame || !context) return 0;
    // The one context serves twice: as a MicContext it leads to the bridge, as text it gives the
    // mic number.
    auto* mic = static_cast<MicContext*>(context);
    mic->bridge->playMicVideo(frame->mpData, static_cast<int>(frame->miSize), micNumberOf(context),
                              static_cast<int>(frame->miWidth), static_cast<int>(frame->miHeight));
    return 0;
}

int LRMediaWebclientManger::avsMicPlanesCallBack(void* context, const STRU_VIDEO_PLANES* planes) {
    if (!planes || !context) return 0;
    auto* mic = static_cast<MicContext*>(context);
    mic->bridge->playMicPlanes(*planes, micNumberOf(context));
    return 0;
}

int LRMediaWebclientManger::avsMicAudioCallBack(void* context, const uint8_t* pcm, uint32_t size) {
    if (!pcm || !context) return 0;
    auto* mic = static_cast<MicContext*>(context);
    mic->bridge->playMicAudio(pcm, static_cast<int>(size), micNumberOf(context));
    return 0;
}

void LRMediaWebclientManger::playMicVideo(const uint8_t* i420, int size, int index, int width,
                                          int height) {
    {
        // Asked before the checks and the conversion, so a picture nobody wants costs almost
        // nothing.
        platform::MutexLock lock(delegateLock_);
        auto d = delegate_.lock();
        if (!d || !d->wantsMicVideo()) return;
    }
    // A 176 x 144 picture needs 25344 + 2 * 6336 = 38016 bytes; a shorter buffer is dropped, since
    // the conversion would read past its end. A negative size is caught before the cast.
    const size_t need = i420Size(width, height);
    if (!i420 || need == 0 || size < 0 || static_cast<size_t>(size) < need) return;
    // Puts the conversion off until the target is known, so it can write straight into the
    // delegate's buffer. It only borrows the picture and must not be kept after the call.
    struct Packed final : MicVideoFrame {
        const uint8_t* i420;
        int width, height;
        void writeRgb24BottomUp(uint8_t* out) const override {
            convertI420ToRgb24BottomUp(i420, width, height, out);
        }
    } frame;
    frame.i420 = i420;
    frame.width = width;
    frame.height = height;
    deliverMicVideo(frame, width, height, index);
}

void LRMediaWebclientManger::playMicPlanes(const STRU_VIDEO_PLANES& planes, int index) {
    {
        platform::MutexLock lock(delegateLock_);
        auto d = delegate_.lock();
        if (!d || !d->wantsMicVideo()) return;
    }
    const int width = static_cast<int>(planes.miWidth), height = static_cast<int>(planes.miHeight);
    if (i420Size(width, height) == 0) return;
    for (int p = 0; p < 3; ++p) {
        // Chroma rows round up, so a width of 5 asks for 3 bytes. The test also turns away
        // negative strides, which convert() would cast to a huge size_t.
        const int w = p ? (width + 1) / 2 : width;
        if (!planes.mpPlane[p] || planes.miStride[p] < w) return;
    }
    struct Planes final : MicVideoFrame {
        const STRU_VIDEO_PLANES* planes;
        void writeRgb24BottomUp(uint8_t* out) const override {
            convertI420PlanesToRgb24BottomUp(planes->mpPlane, planes->miStride,
                                             static_cast<int>(planes->miWidth),
                                             static_cast<int>(planes->miHeight), out);
        }
    } frame;
    frame.planes = &planes;
    deliverMicVideo(frame, width, height, index);
}

void LRMediaWebclientManger::deliverMicVideo(const MicVideoFrame& frame, int width, int height,
                                             int index) {
    {
        // A delegate with buffers of its own has the frame converted
        // straight into one.
        platform::MutexLock lock(delegateLock_);
        auto d = delegate_.lock();
        if (!d || !d->wantsMicVideo()) return;
        // The delegate converts under the lock here, so other mics wait meanwhile; false sends the
        // picture through the thread's buffer instead.
        if (d->playMicVideoInto(width, height, index, frame)) return;
    }
    // Converted without the lock, so several mics can work at once, each in its own thread's
    // buffer.
    uint8_t* rgb = rgbFrameBuffer(width, height);
    frame.writeRgb24BottomUp(rgb);
    platform::MutexLock lock(delegateLock_);
    // Asked again, because the delegate may have changed or gone during the conversion.
    auto d = delegate_.lock();
    if (d && d->wantsMicVideo()) d->playMicVideo(rgb, width, height, index);
}

void LRMediaWebclientManger::playMicRgbVideo(const uint8_t* rgb, int size, int index) {
    if (!rgb || size <= 0) return;
    // Used when there is no room or the mic isn't in its list; such a frame needs 176 * 144 * 3 =
    // 76032 bytes.
    int width = 176, height = 144;
    auto room = currentRoom();
    if (room) {
        for (const auto& mic : room->micList()) {
            if (mic && mic->micIndex.get() == index) {
                width = mic->videoWidth.get();
                height = mic->videoHeight.get();
                break;
            }
        }
    }
    // The size comes from the stream's own notice: a frame shorter than it
    // says would be read past its end by the screen.
    const size_t need =
        width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 3 : 0;
    if (need == 0 || static_cast<size_t>(size) < need) {
        platform::logf(LogLevel::Warn,
                       "playMicRgbVideo: mic %d frame of %d bytes for %dx%d dropped", index, size,
                       width, height);
        return;
    }
    platform::MutexLock lock(delegateLock_);
    auto d = delegate_.lock();
    if (d && d->wantsMicVideo()) d->playMicVideo(rgb, width, height, index);
}

void LRMediaWebclientManger::playMicAudio(const uint8_t* pcm, int size, int index) {
    if (!pcm || size <= 0 || index < 1) return;
    // Held until the block is queued, so the player can't be freed in between.
    platform::MutexLock lock(playerLock_);
    if (!player_) {
        platform::logf(LogLevel::Debug, "音频播放器没有创建");
        return;
    }
    queuePlayerPCM(static_cast<uint32_t>(index - 1), pcm, static_cast<uint32_t>(size));
}

// The caller holds playerLock_. The paused state is read before queuing, because silenceCheck()
// lets its timer lapse once the device is paused, and the check has to be started again when sound
// returns.
void LRMediaWebclientManger::queuePlayerPCM(uint32_t row, const uint8_t* pcm, uint32_t bytes) {
    const bool wasPaused = OpenALPlayerDevicePaused(player_);
    OpenALPlayerQueuePCM(player_, row, pcm, bytes);
    if (wasPaused) postMain([](LRMediaWebclientManger& b) { b.armSilenceCheck(); });
}

void LRMediaWebclientManger::armSilenceCheck() {
    RC_CHECK_MAIN_THREAD();
    if (silenceTimer_) main_.cancelTimer(silenceTimer_);
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    silenceTimer_ = main_.addTimer(kSilenceCheckMs, [weak] {
        if (auto self = weak.lock()) self->silenceCheck();
    });
}

void LRMediaWebclientManger::silenceCheck() {
    RC_CHECK_MAIN_THREAD();
    silenceTimer_ = 0;
    bool again = false;
    {
        platform::MutexLock lock(playerLock_);
        // Paused, or no device to pause: the next block (or player) starts the check.
        again = player_ && !OpenALPlayerPauseWhenSilent(player_) && player_->pauseDevice;
    }
    if (again) armSilenceCheck();
}

void LRMediaWebclientManger::writeAudioData(const uint8_t* bytes, int length) {
    const auto path = hooks_.pathListWithName ? hooks_.pathListWithName(kAudioDataFile)
                                              : std::optional<std::string>();
    const size_t slash = path ? path->rfind('/') : std::string::npos;
    // The tests run left to right, so nothing is written for a missing path, a negative length,
    // null bytes with a length, or a directory that can't be made. Length 0 writes an empty file.
    const bool made =
        path && length >= 0 && (bytes || length == 0) &&
        (slash == std::string::npos || platform::ensureDirectory(path->substr(0, slash))) &&
        platform::writeFileAtomically(
            *path, std::string_view(reinterpret_cast<const char*>(bytes), size_t(length)));
    if (!made) platform::logf(LogLevel::Warn, "音频文件创建失败！");
}

// ---- OpenAL player ----

void LRMediaWebclientManger::openPlayer() {
    // The mics must stay audible with the silent switch on and beside other apps.
    ui::AudioSession& session = ui::AudioSession::shared();
    session.setCategory("AVAudioSessionCategoryPlayback");
    session.setActive(true);
    postMain([](LRMediaWebclientManger& b) { b.openPlayerPart(); });
}

void LRMediaWebclientManger::openPlayerPart() {
    RC_CHECK_MAIN_THREAD();
    // A second open replaces the first player: the old one goes first, as on
    // an interruption's close and reopen, so its device is free again and the
    // new player's context is the one left current.
    closePlayerPart();
    OpenALPlayer* fresh =
        OpenALPlayerCreate(hooks_.playerDevice.empty() ? nullptr : hooks_.playerDevice.c_str(),
                           kPlayerSources, hooks_.pauseSilentPlayer);
    if (!fresh) return;
    // The rows are prepared before the player is published in player_, so no PCM block can meet a
    // row without buffers or format.
    for (uint32_t row = 0; row < kPlayerSources; ++row) {
        OpenALPlayerInitBuffers(fresh, row, kPlayerBuffers);
        // A starting format only; updateAvsMicInfoWithIndex() puts the speaker's own in its place.
        OpenALPlayerSetFormat(fresh, row, 44100, 2, 16);
    }
    {
        platform::MutexLock lock(playerLock_);
        player_ = fresh;
    }
    // A device opens running: paused once nothing plays.
    armSilenceCheck();
}

void LRMediaWebclientManger::closePlayer() {
    postMain([](LRMediaWebclientManger& b) { b.closePlayerPart(); });
}

void LRMediaWebclientManger::closePlayerPart() {
    // Freed and cleared under one lock, so the engine's PCM callback sees either a working player
    // or null.
    platform::MutexLock lock(playerLock_);
    OpenALPlayerFree(player_);
    player_ = nullptr;
}

void LRMediaWebclientManger::setGain(float gain) {
    platform::MutexLock lock(playerLock_);
    if (player_) OpenALPlayerSetGain(player_, gain);
}

// fn may get null, runs with playerLock_ held and must not keep the pointer, which
// closePlayerPart() frees. PCM waits while it runs.
void LRMediaWebclientManger::withPlayer(const std::function<void(OpenALPlayer*)>& fn) {
    platform::MutexLock lock(playerLock_);
    fn(player_);
}

// ---- Life cycle ----

void LRMediaWebclientManger::applicationDidEnterBackground() {
    RC_CHECK_MAIN_THREAD();
    // Set first, because startNoAudioTimingTimter() returns at once while it is false.
    isStartTimingOfNoAudio_ = true;
    startNoAudioTimingTimter();
}

void LRMediaWebclientManger::applicationWillEnterForeground() {
    RC_CHECK_MAIN_THREAD();
    isStartTimingOfNoAudio_ = false;
    cancelNoAudioTimingTimter();
}

void LRMediaWebclientManger::startNoAudioTimingTimter() {
    if (!isStartTimingOfNoAudio_) return;
    postMain([](LRMediaWebclientManger& b) {
        std::weak_ptr<LRMediaWebclientManger> weak = b.weak_from_this();
        // Each start drops the countdown before it, so starts at 0 s and 10 s leave one that runs
        // from 10 s. Owner and name together are the key and must match those in
        // cancelNoAudioTimingTimter().
        b.main_.cancelPerform(&b, "enterBackgroundStateLogOutTime");
        b.main_.performAfter(&b, "enterBackgroundStateLogOutTime", kNoAudioLogOutMs, [weak] {
            if (!weak.lock()) return;
            platform::NotificationCenter::defaultCenter().post(kBackgroundNoAudioLogOutTime);
        });
    });
}

void LRMediaWebclientManger::cancelNoAudioTimingTimter() {
    // Posted like the start, so a cancel asked for after a start also runs after it.
    postMain([](LRMediaWebclientManger& b) {
        b.main_.cancelPerform(&b, "enterBackgroundStateLogOutTime");
    });
}

void LRMediaWebclientManger::isWWANStart() {
    audioFlowNumWWANStart_ = getFlowAudio();
    videoFlowNumWWANStart_ = getFlowVideo();
}

void LRMediaWebclientManger::isWWANEnd() {
    auto flow = hooks_.flowNumItem ? hooks_.flowNumItem() : nullptr;
    if (!flow) return;
    // With 500 at the start and 1700 now, 1200 is added. The start values stay as they are, so
    // each end needs a start of its own.
    flow->addFlowNumVideo(getFlowVideo() - videoFlowNumWWANStart_);
    flow->addFlowNumAudio(getFlowAudio() - audioFlowNumWWANStart_);
}

}  // namespace services::media
