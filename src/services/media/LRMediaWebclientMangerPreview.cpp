// The preview road of the media bridge: a room's media servers and mic
// configuration over HTTP, the speakers from the engine's mic notice, the
// device identifier as the join's token, and the room's mics opened once all
// three are known, showing one mic's video.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "model/text/StringCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/media/LRMediaWebclientMangerState.h"

namespace services::media {

using platform::LogLevel;

namespace {

// Gathers the join result, the hall's mic configuration and the mic notice, each marked by its own
// flag, and opens the mics once all are set. Opening starts the engine and the address request;
// the parsed server list then leads to the connection and the hall request. The hall answer and
// the notice each post updateAllAvsMicConfig, which does nothing until the other flags are there,
// so their order does not matter. HTTP answers are compared with currentRoomID, because one for an
// earlier room can still come in. Requests that fail for good report result 10.
constexpr int kResultNoAddressOrConfig = 10;
// Applies to each request, so five that all time out take about 25 s before the failure is
// reported.
constexpr int64_t kPreviewTimeoutMs = 5000;
constexpr int kMaxRetries = 4;  // five requests in all
// Nine characters long; OnGetRoomAvsAdress steps over it with a literal 9, so the two must change
// together.
constexpr const char* kHallMark = "crshall={";
constexpr int kPreviewProductId = 19;
constexpr int kBigVideoWidth = 376;
constexpr int kBigVideoHeight = 308;

struct SizeClass {
    int width, height;
};

// Size classes 1 to 5 of the engine's mic configuration.
bool sizeOfClass(int sizeClass, SizeClass* out) {
    static constexpr SizeClass kSizes[] = {
        {128, 96}, {176, 144}, {352, 288}, {264, 216}, {576, 432}};
    // Classes count from 1 and the table from 0: class 3 gives 352 x 288. For 0 or 6 the result is
    // false and *out is untouched.
    if (sizeClass < 1 || sizeClass > 5) return false;
    *out = kSizes[sizeClass - 1];
    return true;
}

}  // namespace

// ---- Speakers ----

void LRMediaWebclientManger::buildPreviewSpeakers() {
    preview_ = std::make_unique<PreviewState>();
    glue_ = std::make_unique<MicStreamGlue>();
    // Four entries, so that a mic number is directly its index; the notice fills 1 to 3.
    for (int i = 0; i < 4; ++i) {
        auto mic = std::make_shared<LRMicInfoItem>();
        mic->initWithMicIndex(i, true, 0xFFFF, 1000, 0, 1000);
        auto speaker = std::make_shared<LRUserItem>();
        speaker->ID.set(0);
        // Both info items are attached now because OnMicNotify and updateAvsMicCifgWithIndex only
        // fill existing ones and skip a null.
        auto audio = std::make_shared<LRAvsAudioInfoItem>();
        audio->mulChannelID.set(0);
        auto video = std::make_shared<LRAvsVideoInfoItem>();
        video->mulChannelID.set(0);
        speaker->audioInfoItem.set(audio);
        speaker->videoInfoItem.set(video);
        mic->speakerUserItem = speaker;
        preview_->avsMicInfoList.push_back(mic);
    }
    // A table supplied through the hooks takes the place of the real player for every later
    // create, start and stop.
    glue_->table = hooks_.micPlayer ? hooks_.micPlayer : &realMicPlayer();
}

std::shared_ptr<LRUserItem> LRMediaWebclientManger::previewSpeaker(int n) const {
    // Numbers 0 to 3 have a speaker once the list is built; others, such as 4 or -1, give null.
    if (!preview_ || n < 0 || static_cast<size_t>(n) >= preview_->avsMicInfoList.size())
        return nullptr;
    return preview_->avsMicInfoList[static_cast<size_t>(n)]->speakerUserItem;
}

// After this updateAllAvsMicConfig opens nothing until a new hall answer and a new notice have
// both arrived.
void LRMediaWebclientManger::resetPreview() {
    roomMicNum = 0;
    isNeedGetRoomMicInfo = false;
    isGetRoomMicInfo = false;
    isMicChangeNotify = false;
}

// ---- Start ----

bool LRMediaWebclientManger::openAvsMediaWithOurRoom(int64_t roomId, int micIndex) {
    // Ends the previous preview before the new room's values are written.
    closeAvsMedia();
    currentRoomID = roomId;
    // A negative index becomes a huge unsigned value, -1 being 4294967295, which matches no mic,
    // so no video is opened.
    currentMicIndex = static_cast<uint32_t>(micIndex);
    isBigVideo = false;
    if (engine_.OpenAvsMedia() != 1) {
        platform::logf(LogLevel::Warn, "打开avs音视频失败");
        return false;
    }
    const std::string device = hooks_.deviceIdentifier ? hooks_.deviceIdentifier() : std::string();
    // The engine's entry points may be absent, hence the test. The token is set once the engine is
    // open and before the address request that leads to the join.
    if (engine_.SetAvsStrToken) engine_.SetAvsStrToken(0, device.c_str(), kPreviewProductId);
    isOpenAvsSuc = true;
    // Must be cleared for each start, because the retries count on from it.
    getAvsAdressNum = 0;
    // This false differs from the one above: the engine is open and isOpenAvsSuc stays true, but
    // no request is sent.
    if (hooks_.examineNetWorkStatus && hooks_.examineNetWorkStatus() == 0) return false;
    getAvsAdressWithRoomID(roomId);
    return true;
}

// ---- Media-server address ----

void LRMediaWebclientManger::getAvsAdressWithRoomID(int64_t roomId) {
    web::HttpRequest request;
    request.url =
        hooks_.addressBase + "/fcgi_bin/get_multavs_crs_info.fcgi?id=" + std::to_string(roomId);
    request.timeoutMs = kPreviewTimeoutMs;
    request.useCookieJar = false;
    // With no sender the result is the same as after the last failed retry.
    if (!hooks_.previewGet) {
        platform::logf(LogLevel::Warn, "getAvsAdressWithRoomID: no way to send the request");
        OnGetRoomAvsAdress(std::nullopt);
        return;
    }
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    hooks_.previewGet(
        PreviewQuery::Address, std::move(request), [weak, roomId](web::HttpResponse answer) {
            auto self = weak.lock();
            if (!self) return;
            std::optional<std::string> text;
            // Any status but 200 is an error page, not an answer.
            if (answer.ok() && answer.status == 200) {
                // The rest of the bridge works in UTF-8. Bytes that do not convert end the attempt
                // at once, without a retry.
                text = platform::toUtf8Strict(answer.body, "GB18030");
                if (!text) {
                    platform::logf(LogLevel::Warn, "getAvsAdressWithRoomID: not GB 18030 text");
                    self->OnGetRoomAvsAdress(std::nullopt);
                    return;
                }
            }
            // A 200 answer without the mark is treated like a failed request and asked for again.
            if (text && text->find(kHallMark) != std::string::npos) {
                self->OnGetRoomAvsAdress(text);
                return;
            }
            // Counted before the test: failures 1 to 4 send another request, the fifth reports. An
            // unreachable network reports at once, and a missing hook counts as reachable.
            const int count = ++self->getAvsAdressNum;
            const bool reachable =
                !self->hooks_.examineNetWorkStatus || self->hooks_.examineNetWorkStatus() != 0;
            if (count <= kMaxRetries && reachable) {
                platform::logf(LogLevel::Warn, "Error getAvsAdressWithRoomID 次数：%d", count);
                self->getAvsAdressWithRoomID(roomId);
            } else {
                self->OnGetRoomAvsAdress(std::nullopt);
            }
        });
}

// Splits at commas and keeps empty fields, so positions stay fixed: "a,,b" gives "a", "" and "b".
// Empty text gives one empty field, and no text gives no list.
std::optional<std::vector<std::string>> LRMediaWebclientManger::valueListWithString(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = text->find(',', from);
        if (comma == std::string::npos) {
            out.push_back(text->substr(from));
            return out;
        }
        out.push_back(text->substr(from, comma - from));
        from = comma + 1;
    }
}

void LRMediaWebclientManger::OnGetRoomAvsAdress(const std::optional<std::string>& text) {
    if (!text) {
        OnOpenRoomAVSResult(kResultNoAddressOrConfig);
        return;
    }
    const size_t mark = text->find(kHallMark);
    if (mark == std::string::npos) {
        platform::logf(LogLevel::Warn,
                       "OnGetRoomAvsAdress 获取失败 aString:%s,self.getAvsAdressNum:%d",
                       text->c_str(), getAvsAdressNum.load());
        OnOpenRoomAVSResult(kResultNoAddressOrConfig);
        return;
    }
    const int64_t answered = model::textIntValue(std::string_view(*text).substr(mark + 9));
    // Dropped without a result, since reporting 10 would tell the screen that the current room had
    // failed.
    if (answered != currentRoomID) {
        platform::logf(LogLevel::Info, "OnGetRoomAvsAdress: answer for room %lld dropped",
                       static_cast<long long>(answered));
        return;
    }
    // The count is read from the seventh character on; a text of six characters or fewer counts as
    // 0 and is reported as a failure.
    const int count = text->size() > 6 ? model::textIntValue(std::string_view(*text).substr(6)) : 0;
    if (count < 1) {
        OnOpenRoomAVSResult(kResultNoAddressOrConfig);
        return;
    }
    LRCurrentRoomItem::AVSList servers;
    size_t at = 0;
    // count is an upper limit: the loop ends early when the brackets run out, and groups beyond it
    // are ignored.
    for (int i = 0; i < count; ++i) {
        const size_t open = text->find('(', at);
        if (open == std::string::npos) break;
        const size_t close = text->find(')', open + 1);
        if (close == std::string::npos) break;
        // "(a,8000,b,c)" gives the server name "c", address "a" and number 8000; the third field
        // is not used.
        const auto fields = valueListWithString(text->substr(open + 1, close - open - 1));
        // Extra fields are ignored. A short group is skipped but still uses up one of the count.
        if (fields && fields->size() >= 4) {
            auto server = std::make_shared<LRAVSInfoItem>();
            server->initWithNameIpString(
                (*fields)[3], (*fields)[0],
                static_cast<uint16_t>(model::textIntValue((*fields)[1]) & 0xFFFF));
            servers.push_back(server);
        } else {
            platform::logf(LogLevel::Info, "OnGetRoomAvsAdress: group with %zu fields skipped",
                           fields ? fields->size() : size_t(0));
        }
        // Continues behind the closing bracket, so each group is read once.
        at = close + 1;
    }
    setAvsInfoList(std::move(servers));
    // The list is stored first, because the connection started by this task works from it.
    postMain([](LRMediaWebclientManger& b) { b.createAvsMeaiaWithOurRoom(); });
}

// ---- Connect and mic configuration ----

void LRMediaWebclientManger::createAvsMeaiaWithOurRoom() {
    needQueryConnAvs(true);
    // With the network type known the connection starts now; otherwise the type is asked for first
    // and this method does not connect.
    if (hooks_.isGetNetWorkType && hooks_.isGetNetWorkType()) {
        queryConnAvs();
    } else if (hooks_.getNetWorkType) {
        hooks_.getNetWorkType();
    } else {
        // Nobody can ask for the ISP: connect with what is known.
        queryConnAvs();
    }
    // The hall request does not wait for the connection; updateAllAvsMicConfig brings the two
    // together.
    if (currentRoomID > 0) {
        // Set before the request, because OnGetRoomMicCifInfo drops an answer nobody is waiting
        // for.
        isNeedGetRoomMicInfo = true;
        getRoomMicInfoNum = 0;
        getRoomInfo(currentRoomID);
    }
}

void LRMediaWebclientManger::getRoomInfo(int64_t roomId) {
    web::HttpRequest request;
    request.url = hooks_.hallInfoBase + "/fcgi_bin/get_hall_info.fcgi?id=" + std::to_string(roomId);
    request.timeoutMs = kPreviewTimeoutMs;
    request.useCookieJar = false;
    if (!hooks_.previewGet) {
        platform::logf(LogLevel::Warn, "getRoomInfo: no way to send the request");
        OnGetRoomMicCifInfo(std::nullopt);
        return;
    }
    std::weak_ptr<LRMediaWebclientManger> weak = weak_from_this();
    hooks_.previewGet(PreviewQuery::HallInfo, std::move(request), [weak](web::HttpResponse answer) {
        auto self = weak.lock();
        if (!self) return;
        if (answer.ok() && answer.status == 200) {
            // A 200 answer is final: text that is not UTF-8 is passed on as no text and reported
            // as 10, without a retry.
            auto text = platform::toUtf8Strict(answer.body, "UTF-8");
            if (!text) platform::logf(LogLevel::Warn, "getRoomInfo: answer is not UTF-8");
            self->OnGetRoomMicCifInfo(text);
            return;
        }
        const int count = ++self->getRoomMicInfoNum;
        // Failures 1 to 4 ask again and the fifth gives up. Unlike the address request, this one
        // does not look at the network state.
        if (count > kMaxRetries) {
            self->OnGetRoomMicCifInfo(std::nullopt);
            return;
        }
        platform::logf(LogLevel::Warn, "Error 请求房间信息失败 次数：%d", count);
        // Asks for the room that is current now, which may differ from the one first asked for.
        self->getRoomInfo(self->currentRoomID);
    });
}

void LRMediaWebclientManger::OnGetRoomMicCifInfo(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        OnOpenRoomAVSResult(kResultNoAddressOrConfig);
        return;
    }
    const auto values = model::keyValues(*text);
    auto value = [&](const char* key) {
        auto it = values.find(key);
        // A missing key reads as empty text, so the checks below need no separate case for it.
        return it == values.end() ? std::string() : it->second;
    };
    // Drops an answer for another room, one that comes while the engine is not open, and a second
    // answer, since the first clears isNeedGetRoomMicInfo.
    if (model::textLongLongValue(value("hall_id")) != currentRoomID || !isOpenAvsSuc ||
        !isNeedGetRoomMicInfo) {
        platform::logf(LogLevel::Info, "OnGetRoomMicCifInfo: answer not awaited, dropped");
        return;
    }
    isGetRoomMicInfo = true;
    // Counted in 64 bits: the largest count the text can say must not overflow.
    const int64_t mics = int64_t{model::textIntValue(value("mic_num"))} + 1;
    // A mic_num of 3 is stored as 4, and 2147483647 would become 2147483648, so it is capped at
    // INT32_MAX.
    roomMicNum = static_cast<int>(std::min<int64_t>(mics, INT32_MAX));
    isNeedGetRoomMicInfo = false;
    // The configuration is handed to the engine as ASCII: other bytes go.
    std::string config = value("av_property");
    config.erase(std::remove_if(config.begin(), config.end(),
                                [](char c) { return static_cast<unsigned char>(c) > 0x7F; }),
                 config.end());
    int micCount = 0;
    // Stays 0 when the engine has no such entry point, which leaves the normal picture size.
    uint8_t bigVideo = 0;
    if (engine_.SetAvsRoomMicConfig)
        engine_.SetAvsRoomMicConfig(config.c_str(), &micCount, &bigVideo);
    isBigVideo = bigVideo != 0;
    // Posted after isBigVideo is set, because the update reads it for mic 1.
    postMain([](LRMediaWebclientManger& b) { b.updateAllAvsMicConfig(); });
}

// ---- Mic notice ----

void LRMediaWebclientManger::OnMicNotify(const STRU_MIC_NOTIFY* notice) {
    if (!notice) return;
    STRU_MIC_NOTIFY_ENTRY entries[3];
    // At most three entries are read, and entry 0 belongs to mic 1. Speakers beyond the returned
    // count keep their earlier ids.
    const int count = ReadMicNotify(*notice, entries, 3);
    for (int i = 0; i < count; ++i) {
        auto speaker = previewSpeaker(i + 1);
        if (!speaker) continue;
        speaker->ID.set(entries[i].userId);
        if (auto a = speaker->audioInfoItem.get()) a->mulChannelID.set(entries[i].audioChannelId);
        if (auto v = speaker->videoInfoItem.get()) v->mulChannelID.set(entries[i].videoChannelId);
    }
    // Set after the speakers are filled, so an update that sees the flag finds the new ids.
    isMicChangeNotify = true;
    postMain([](LRMediaWebclientManger& b) { b.updateAllAvsMicConfig(); });
}

// ---- Opening the preview's mics ----

void LRMediaWebclientManger::updateAllAvsMicConfig() {
    // Read once, so the test and the log lines speak of the same values.
    const bool joined = isQueryAvsSuc, config = isGetRoomMicInfo, notice = isMicChangeNotify;
    if (!joined || !config || !notice || currentRoomID <= 0) {
        if (!joined) platform::logf(LogLevel::Info, "updateAllAvsMicConfig isQueryAvsSuc失败");
        if (!config) platform::logf(LogLevel::Info, "updateAllAvsMicConfig isGetRoomMicInfo失败");
        if (!notice) platform::logf(LogLevel::Info, "updateAllAvsMicConfig isMicChangeNotify失败");
        platform::logf(LogLevel::Info, "updateAllAvsMicConfig error");
        return;
    }
    // The engine has mics 1 to 3 only, whatever the room claims.
    const int last = std::min(roomMicNum.load() - 1, 3);
    for (int n = 1; n <= last; ++n) {
        // The settings are fetched before the mic is opened. Later notices run the whole loop
        // again.
        updateAvsMicCifgWithIndex(n);
        openAvsMicWithIndex(n);
        // With currentMicIndex 2, mic 2 gets its video opened and mics 1 and 3 have theirs closed.
        if (static_cast<uint32_t>(n) == currentMicIndex)
            openVideoMicOfIndex(n);
        else
            closeVideoMicOfIndex(n);
    }
}

void LRMediaWebclientManger::updateAvsMicCifgWithIndex(int n) {
    CAutoLock lock(&micLock_);
    if (!isQueryAvsSuc || !isGetRoomMicInfo || !isMicChangeNotify) return;
    auto speaker = previewSpeaker(n);
    // previewSpeaker accepts 0, but the engine's mics start at 1, so 0 is refused here.
    if (!speaker || n < 1) return;
    auto audio = speaker->audioInfoItem.get();
    auto video = speaker->videoInfoItem.get();
    if (!audio || !video) return;
    STRU_VIDEO_SUMMARY v{};
    if (engine_.GetAvsMicVideoConfig &&
        engine_.GetAvsMicVideoConfig(static_cast<uint32_t>(n), &v) == 1) {
        video->mbyCodecType.set(v.mbyCodecId);
        video->mbyFramePerSecond.set(v.mbyFrameRate);
        video->mwBitCount.set(24);
        SizeClass size{};
        // An unknown size class leaves the frame size as it was.
        if (sizeOfClass(v.mbySizeClass, &size)) {
            video->mwFrameWidth.set(static_cast<int16_t>(size.width));
            video->mwFrameHeight.set(static_cast<int16_t>(size.height));
        }
        // Comes after the class size so that it wins: with class 3, mic 1 goes from 352 x 288 to
        // 376 x 308, while the other mics keep their class size.
        if (isBigVideo && n == 1) {
            video->mwFrameWidth.set(kBigVideoWidth);
            video->mwFrameHeight.set(kBigVideoHeight);
        }
    } else {
        // The earlier video values stay, and the audio settings are still asked for.
        platform::logf(LogLevel::Debug, "updateAvsMicCifgWithIndex: no video settings for mic %d",
                       n);
    }
    STRU_AUDIO_SUMMARY a{};
    if (engine_.GetAvsMicAudioConfig &&
        engine_.GetAvsMicAudioConfig(static_cast<uint32_t>(n), &a) == 1) {
        audio->mbyCodecType.set(a.mbyCodecId);
        audio->mlSamplesPerSec.set(static_cast<int32_t>(a.miSampleRate));
        audio->mwKBitsPerSec.set(a.miBitRate);
        audio->mbyBitsPerSample.set(a.mbyBitsPerSample);
        audio->mbyChannels.set(a.mbyChannels);
    } else {
        platform::logf(LogLevel::Debug, "updateAvsMicCifgWithIndex: no audio settings for mic %d",
                       n);
    }
}

}  // namespace services::media
