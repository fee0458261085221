// Routing of the mic service's messages.
#include <memory>
#include <vector>

#include "RoomKernel/RoomRoutes.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/base/pack/MicRecords.h"
#include "platform/foundation/Log.h"

namespace {

template <class R>
std::unique_ptr<R> Decode(const char* data, int length) {
    auto r = std::make_unique<R>();
    if (r->UnpackMessage(data, length) < 0) {
        RC_LOGW("CRoomKernel::DealInner message %u of %d bytes dropped: a text passes its field",
                unsigned(R::kMessageId), length);
        if constexpr (requires { r->Clean(); }) r->Clean();
        return nullptr;
    }
    return r;
}

}  // namespace

bool RouteMicMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx) {
    IMediaProcess* media = ctx.media;
    switch (id) {
        case MicOrderList::ID: {
            if (!media) return true;
            auto r = Decode<MicOrderList>(data, length);
            if (!r) return true;
            media->OnMicOrderList(r->users.data(), uint8_t(r->users.size()));
            return true;
        }
        case MicInfoList::ID: {
            if (!media) return true;
            auto r = Decode<MicInfoList>(data, length);
            if (!r) return true;
            std::vector<MicInfo> mics(r->mics.size());
            for (size_t i = 0; i < mics.size(); ++i) {
                const auto& m = r->mics[i];
                mics[i].micIndex = m.micIndex;
                mics[i].videoSupported = m.videoSupported;
                mics[i].audio = m.audio;
                mics[i].video = m.video;
                mics[i].micState = m.micState;
                mics[i].timeLength = m.timeLength;
                mics[i].manager = m.manager;
                mics[i].speakTime = m.speakTime;
            }
            media->OnMicInfoList(mics.data(), uint16_t(mics.size()));
            return true;
        }
        case STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID::ID: {
            if (!media) return true;
            auto r = Decode<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>(data, length);
            if (!r) return true;
            std::vector<SpeakerInfo> speakers(r->speakers.size());
            for (size_t i = 0; i < speakers.size(); ++i) {
                const auto& s = r->speakers[i];
                speakers[i].destination = s.destination;
                speakers[i].speaker = s.speaker;
                speakers[i].micIndex = s.micIndex;
                speakers[i].hasAudio = s.hasAudio;
                speakers[i].hasVideo = s.hasVideo;
                speakers[i].audio = s.audio;
                speakers[i].video = s.video;
            }
            media->OnSpeakerList(speakers.data(), uint8_t(speakers.size()));
            return true;
        }
        case RoomMessage5341::ID: {
            if (!media) return true;
            auto r = Decode<RoomMessage5341>(data, length);
            if (!r) return true;
            if (r->userId == ctx.Self()) media->OnMessage5341(uint8_t(r->value & 0xff));
            return true;
        }
        case RoomMessage5414::ID: {
            if (!media) return true;
            auto r = Decode<RoomMessage5414>(data, length);
            if (!r) return true;
            if (r->userId == ctx.Self()) media->OnMessage5414(r->value);
            return true;
        }
        case STRU_CL_CRS_VOICE_CHAT_RQ::ID: {
            if (!media) return true;
            auto r = Decode<STRU_CL_CRS_VOICE_CHAT_RQ>(data, length);
            if (!r) return true;
            if (r->requested == ctx.Self()) media->OnVoiceChatRequest(r->requester);
            return true;
        }
        case RoomMessage5332::ID: {
            if (!media) return true;
            auto r = Decode<RoomMessage5332>(data, length);
            if (!r) return true;
            media->OnMessage5332(r->value, r->first, r->second);
            return true;
        }
        case STRU_CL_CRS_VOICE_CHAT_STOP_ID::ID: {
            if (!media) return true;
            auto r = Decode<STRU_CL_CRS_VOICE_CHAT_STOP_ID>(data, length);
            if (!r) return true;
            media->OnVoiceChatStop(r->stopper);
            return true;
        }
        case RoomMessage5512::ID: {
            if (!media) return true;
            auto r = Decode<RoomMessage5512>(data, length);
            if (!r) return true;
            media->OnMessage5512(r->first, r->second, r->value);
            return true;
        }
        case GiveMicNotify::ID: {
            if (!media) return true;
            auto r = Decode<GiveMicNotify>(data, length);
            if (!r) return true;
            if (r->secondUser == ctx.Self()) media->OnGiveMic(r->userId, r->secondUser);
            return true;
        }
        case MicManagerNotify::ID: {
            if (!media) return true;
            auto r = Decode<MicManagerNotify>(data, length);
            if (!r) return true;
            if (r->userId == ctx.Self() && r->operation == 3 && r->value == 0)
                media->OnGiveMic(r->userId, r->secondUser);
            return true;
        }
        case MicTimeNotify::ID: {
            if (!media) return true;
            auto r = Decode<MicTimeNotify>(data, length);
            if (!r) return true;
            media->OnMicTimeChanged(r->userId, r->micIndex, r->minutes);
            return true;
        }
        case RoomMessage5412::ID: {
            if (!media) return true;
            auto r = Decode<RoomMessage5412>(data, length);
            if (!r) return true;
            media->OnMessage5412(r->userId, r->value);
            return true;
        }
        case STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID::ID: {
            if (!media) return true;
            auto r = Decode<STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID>(data, length);
            if (!r) return true;
            media->OnManageMicStateNotify(r->userId, r->micIndex, uint8_t(r->controlType & 0xff),
                                          r->state != 0);
            return true;
        }
        case RoomMessage5374::ID: {
            if (!media) return true;
            auto r = Decode<RoomMessage5374>(data, length);
            if (!r) return true;
            media->OnMessage5374(r->userId, r->value);
            return true;
        }
        case AvsListNotify::ID: {
            if (!media) return true;
            auto r = Decode<AvsListNotify>(data, length);
            if (!r) return true;
            std::vector<STRU_AVS_INFO> servers(r->servers.size());
            for (size_t i = 0; i < servers.size(); ++i) {
                servers[i].name = r->servers[i].name;
                servers[i].address = r->servers[i].address;
                servers[i].port = r->servers[i].port;
            }
            media->OnAVSChanged(r->listType, uint16_t(servers.size()), servers.data());
            return true;
        }
        default:
            return false;
    }
}
