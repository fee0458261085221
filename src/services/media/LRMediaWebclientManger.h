// The media bridge: opens the engine's media session for a room, chooses and
// joins a media server, opens each mic's receive path and switches its audio
// and video, converts every decoded frame to RGB24 for the delegate and plays
// every PCM block through the OpenAL mic player.
//
// Threads: entered from the main thread (the run loop given at creation),
// the room network thread and the engine's threads. micLock_ (recursive)
// serialises the mic operations and the server list; delegateLock_ guards
// the delegate for every frame; playerLock_ guards the player. No lock is
// held while an engine event is handled; engine events only post work to
// the main thread. The preview road (LRMediaWebclientMangerPreview.cpp) also
// runs on its two HTTP answer threads; the mic-stream player glue
// (LRMediaWebclientMangerPlayer.cpp) also on the player's threads.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RoomKernel/base/CMutex.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "services/media/AvsEngineTable.h"
#include "services/media/LRMediaWebclientMangerDelegate.h"
#include "services/media/MicPlayerTable.h"
#include "services/media/OpenALPlayer.h"
#include "services/web/HttpTypes.h"

class LRFlowNumItem;

namespace services::media {

// The preview's two kinds of request, each answered on a thread of its own.
enum class PreviewQuery { Address, HallInfo };

// What the bridge asks of the hub, the utility singleton and the room bridge.
struct MediaBridgeHooks {
    std::function<std::shared_ptr<LRCurrentUserItem>()> currentUser;
    // The hub's traffic counters (cellular traffic is added at its end).
    std::function<std::shared_ptr<LRFlowNumItem>()> flowNumItem;
    std::function<std::string()> networkTypeString;  // the user's ISP word
    std::function<bool()> isGetNetWorkType;
    std::function<void()> getNetWorkType;  // answer or failure calls OnCheckNetWorkType
    std::function<bool()> userSwitchAudio;
    std::function<bool()> userSwitchVideo;
    std::function<bool()> isWWAN;
    std::function<bool()> stopVideoWhenWWAN;
    std::function<void(int micIndex)> onNetworkLostRate;
    std::function<void(std::shared_ptr<LRAVSInfoItem>)> onCalcTRR;
    // The Documents path of a file name (pathListWithName of the utility).
    std::function<std::optional<std::string>(std::string_view)> pathListWithName;
    // The OpenAL device to open; empty: the default device.
    std::string playerDevice;
    // Whether the player's device pauses while nothing plays; not for a
    // device that records the output (see OpenALPlayerCreate).
    bool pauseSilentPlayer = true;

    // ---- Preview ----
    std::function<int()> examineNetWorkStatus;      // 0: no network
    std::function<std::string()> deviceIdentifier;  // uniqueGlobalDeviceIdentifier
    std::string addressBase;                        // media-server address service
    std::string hallInfoBase;                       // hall-info service (port 18010)
    // Sends one preview request; done runs on that kind's own answer thread.
    std::function<void(PreviewQuery, web::HttpRequest, std::function<void(web::HttpResponse)>)>
        previewGet;

    // ---- Mic-stream player ----
    const MicPlayerTable* micPlayer = nullptr;  // null: the real player
    // What the player reads its stream-list host from; null: the process's
    // settings. Outlives the bridge.
    const platform::Settings* settings = nullptr;
};

struct PreviewState;
struct MicStreamGlue;

class LRMediaWebclientManger : public std::enable_shared_from_this<LRMediaWebclientManger> {
  public:
    static constexpr uint32_t kPlayerSources = 3;
    static constexpr uint32_t kPlayerBuffers = 18;
    static constexpr int64_t kNoAudioLogOutMs = 1800 * 1000;
    // While the player's device runs, this often it looks whether anything
    // still plays; once nothing does, the device pauses until the next block.
    static constexpr int64_t kSilenceCheckMs = 2000;
    static constexpr const char* kBackgroundNoAudioLogOutTime = "backgroundNoAudioLogOutTime";

    // The process's bridge over the real engine and the main run loop.
    static std::shared_ptr<LRMediaWebclientManger> defaultWebClient();
    // The hooks that bridge is made with: the hub and the utility singleton.
    static MediaBridgeHooks defaultHooks();
    // Makes bridge the process's bridge, ahead of the first
    // defaultWebClient(); false (logged) once the process had its bridge.
    static bool setDefaultWebClient(std::shared_ptr<LRMediaWebclientManger> bridge);
    static std::shared_ptr<LRMediaWebclientManger> create(const AvsEngineTable& engine,
                                                          platform::RunLoop& main,
                                                          MediaBridgeHooks hooks);
    ~LRMediaWebclientManger();

    void setDelegate(std::weak_ptr<LRMediaWebclientMangerDelegate> delegate);
    // The room bridge above takes the mics' loss and the servers' round-trip
    // times; it hands its handlers over when it is made, after this bridge.
    void setRoomBridgeHooks(std::function<void(int micIndex)> onNetworkLostRate,
                            std::function<void(std::shared_ptr<LRAVSInfoItem>)> onCalcTRR);

    // ---- Session (room mode) ----
    void openAvsMedia();
    void createAvsMeaia();
    void needQueryConnAvs(bool need);
    void queryConnAvs();
    void OnCheckNetWorkType(int isp);
    void closeAvsMedia();
    void closeMedia();
    void setIsEnterRoom(bool enter) { isEnterRoom = enter; }
    // The room bridge hands over the room server's media servers.
    void setAvsInfoList(LRCurrentRoomItem::AVSList servers);
    LRCurrentRoomItem::AVSList avsInfoList() const;

    // ---- Rejoin (LRMediaWebclientMangerRejoin.cpp) ----
    // The engine lost the media server (event 5: it fell silent, or it
    // restarted and forgot this client). In a room the bridge joins again
    // by the connect road: the server chosen from the room's media-server
    // list, then the next ones after a failure, each attempt a bounded
    // back-off after the last (1 s doubling to 30 s, at most 8 in a row).
    // An attempt on the server already joined is a later connect of the open
    // session; on another server the session is opened anew. The join's
    // result reaches the delegate as every join's does. Main thread.
    static constexpr int64_t kRejoinFirstDelayMs = 1000;
    static constexpr int64_t kRejoinMaxDelayMs = 30000;
    static constexpr int kMaxRejoinAttempts = 8;
    void OnMediaServerLost();
    bool isRejoining() const { return rejoining_; }
    int rejoinAttempts() const { return rejoinAttempts_; }

    // ---- Mics (N = 1 to 3) ----
    void openAvsMicWithIndexNum(int n) { openAvsMicWithIndex(n); }
    void closeAvsMicWithIndexNum(int n) { closeAvsMicWithIndex(n); }
    void openAvsMicWithIndex(int n);
    void closeAvsMicWithIndex(int n);
    void openAudioMicOfIndex(int n);
    void closeAudioMicOfIndex(int n);
    void openVideoMicOfIndex(int n);
    void closeVideoMicOfIndex(int n);
    void updateAllAudioMic();
    void updateAllVideoMic();
    void updateAvsMicInfoWithIndex(int n);

    // ---- Engine callbacks ----
    static int avsMediaMsgBus(void* userData, uint32_t code, void* data);
    static int avsMicVideoCallBack(void* context, STRU_VIDEO_FRAME* frame);
    static int avsMicPlanesCallBack(void* context, const STRU_VIDEO_PLANES* planes);
    static int avsMicAudioCallBack(void* context, const uint8_t* pcm, uint32_t size);
    void OnOpenRoomAVSResult(int result);
    // Sends a round-trip probe to a media server as the logged-in user.
    void CalcRTTAvs(const char* address, int port, int64_t serverID);
    void OnCalcTRR(int ms, const char* address, int port);

    // ---- Frames and PCM ----
    void playMicVideo(const uint8_t* i420, int size, int index, int width, int height);
    // The engine's lent planes, converted where they lie.
    void playMicPlanes(const STRU_VIDEO_PLANES& planes, int index);
    // A checked frame to the delegate: converted straight into its own
    // buffer where it takes frames that way, else into this thread's buffer
    // for playMicVideo.
    void deliverMicVideo(const MicVideoFrame& frame, int width, int height, int index);
    void playMicRgbVideo(const uint8_t* rgb, int size, int index);
    void playMicAudio(const uint8_t* pcm, int size, int index);
    // Diagnostics: the bytes as the whole of Documents/audioData.pem.
    void writeAudioData(const uint8_t* bytes, int length);

    // ---- OpenAL player ----
    // Sets the audio session to playback and activates it, then opens the
    // player on the main loop.
    void openPlayer();
    void openPlayerPart();
    void closePlayer();
    void closePlayerPart();
    void setGain(float gain);
    // Under the player lock: fn(player or null).
    void withPlayer(const std::function<void(OpenALPlayer*)>& fn);

    // ---- Life cycle ----
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void startNoAudioTimingTimter();
    void cancelNoAudioTimingTimter();
    void isWWANStart();
    void isWWANEnd();
    int getFlowVideo() const { return 0; }
    int getFlowAudio() const { return 0; }

    // ---- Preview (LRMediaWebclientMangerPreview.cpp) ----
    bool openAvsMediaWithOurRoom(int64_t roomId, int micIndex);
    void getAvsAdressWithRoomID(int64_t roomId);
    void OnGetRoomAvsAdress(const std::optional<std::string>& text);
    static std::optional<std::vector<std::string>> valueListWithString(
        const std::optional<std::string>& text);
    void createAvsMeaiaWithOurRoom();
    void getRoomInfo(int64_t roomId);
    void OnGetRoomMicCifInfo(const std::optional<std::string>& text);
    void updateAllAvsMicConfig();
    void updateAvsMicCifgWithIndex(int n);
    void OnMicNotify(const STRU_MIC_NOTIFY* notice);
    // The placeholder speaker of mic N (0 to 3), or null.
    std::shared_ptr<LRUserItem> previewSpeaker(int n) const;

    std::atomic<bool> isNeedGetRoomMicInfo{false};
    std::atomic<bool> isGetRoomMicInfo{false};
    std::atomic<bool> isMicChangeNotify{false};
    std::atomic<bool> isBigVideo{false};
    std::atomic<int> roomMicNum{0};
    std::atomic<int> getAvsAdressNum{0};
    std::atomic<int> getRoomMicInfoNum{0};

    // ---- Mic-stream player glue (LRMediaWebclientMangerPlayer.cpp) ----
    void createMedia();
    void createMediaPart();
    void createMediaWithRoomID(int64_t roomId, int64_t userId, int bitsPerSec);
    void setMicState(int playerMic, int type, int value);
    void reConnectionMicIndex(int playerMic);
    void reConnectionMicIndexPart(int playerMic);
    void mediaMessageStart(int micIndex);
    void audioMessageStart(int playerMic);
    void mediaMessageVideoSize(int micIndex, int width, int height, int format);
    void createEnd() { creatIsEnd = true; }
    void closeMediaPart();
    static void mediaConnCallBack(int event, void* context, void* data, int playerMic);
    static void micAudioCallBack(void* context, const uint8_t* pcm, int bytes);
    static void micVideoCallBack(void* context, const uint8_t* rgb, int bytes);
    bool micPlayerRunning() const;
    platform::OperationQueue& setMicStateQueue();
    // Drops a reference taken on the state queue's thread. The bridge owns
    // that queue and must not end on its thread: the last one goes to main.
    static void releaseFromQueue(std::shared_ptr<LRMediaWebclientManger> bridge);

    std::atomic<bool> creatIsEnd{false};
    std::atomic<bool> firstAudio{false};
    std::atomic<bool> firstVideo{false};

    std::atomic<int64_t> currentRoomID{0};
    std::atomic<uint32_t> currentMicIndex{1};
    std::atomic<bool> isOpenAvsSuc{false};
    std::atomic<bool> needQueryAvsSuc{false};
    std::atomic<bool> isQueryAvsSuc{false};
    std::atomic<bool> isEnterRoom{false};

  private:
    LRMediaWebclientManger(const AvsEngineTable& engine, platform::RunLoop& main,
                           MediaBridgeHooks hooks);
    std::shared_ptr<LRCurrentRoomItem> currentRoom() const;
    void buildPreviewSpeakers();
    void resetPreview();
    // The player's state of a mic when the mic-stream player runs.
    void setPlayerMicState(int playerMic, int mediaType, bool on);
    void destroyMicPlayer();
    const platform::Settings& playerSettings() const;
    void postMain(std::function<void(LRMediaWebclientManger&)> fn);
    // Queues a PCM block on the player; a device the silence check had
    // paused resumes, and its check starts again.
    void queuePlayerPCM(uint32_t row, const uint8_t* pcm, uint32_t bytes) REQUIRES(playerLock_);
    // Main thread: the next silence check (replacing one pending), and the check.
    void armSilenceCheck();
    void silenceCheck();
    void deliverResult(int result);
    // The server of the connect road: the first without a name or whose name
    // holds the user's ISP word, else the first; skip moves on down the list.
    std::shared_ptr<LRAVSInfoItem> chooseServer(size_t skip) const;
    void scheduleRejoin();
    void rejoinNow();
    void rejoinResult(int result);
    void cancelRejoin();

    // The context handed to the engine for mic N: the number as C text first.
    struct MicContext {
        char text[4] = {};
        LRMediaWebclientManger* bridge = nullptr;
    };

    const AvsEngineTable& engine_;
    platform::RunLoop& main_;
    MediaBridgeHooks hooks_;
    MicContext contexts_[4];

    mutable CMutex micLock_;
    LRCurrentRoomItem::AVSList avsInfoList_ GUARDED_BY(micLock_);
    // The engine slots this bridge created, by mic number.
    bool micCreated_[4] GUARDED_BY(micLock_) = {};

    mutable platform::Mutex delegateLock_;
    std::weak_ptr<LRMediaWebclientMangerDelegate> delegate_ GUARDED_BY(delegateLock_);

    mutable platform::Mutex roomHooksLock_;
    std::function<void(int)> onNetworkLostRate_ GUARDED_BY(roomHooksLock_);
    std::function<void(std::shared_ptr<LRAVSInfoItem>)> onCalcTRR_ GUARDED_BY(roomHooksLock_);

    mutable platform::Mutex playerLock_;
    OpenALPlayer* player_ GUARDED_BY(playerLock_) = nullptr;
    platform::RunLoop::TimerId silenceTimer_ = 0;  // main thread only

    std::atomic<bool> isStartTimingOfNoAudio_{false};
    int audioFlowNumWWANStart_ = 0;
    int videoFlowNumWWANStart_ = 0;
    bool registeredMsgBus_ = false;

    // The rejoin's state; main thread only.
    bool rejoining_ = false;
    int rejoinAttempts_ = 0;
    size_t rejoinServerSkip_ = 0;
    platform::RunLoop::TimerId rejoinTimer_ = 0;
    std::string joinedAddress_;  // the server of the latest connect
    uint16_t joinedPort_ = 0;

    std::unique_ptr<PreviewState> preview_;
    std::unique_ptr<MicStreamGlue> glue_;
};

}  // namespace services::media
