// Routing of the mic service's messages.
#include <memory>
#include <vector>

#include "RoomKernel/RoomRouteTable.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/base/pack/MicRecords.h"
#include "platform/foundation/Log.h"

static void Deliver(IMediaProcess* media, const MicOrderList& r, RoomRouteContext&) {
    // The count is passed as one byte, so it is exact up to 255 users. The pointer leads into the
    // decoded record and ends with the call.
    media->OnMicOrderList(r.users.data(), uint8_t(r.users.size()));
}

static void Deliver(IMediaProcess* media, const MicInfoList& r, RoomRouteContext&) {
    // The receiver's MicInfo is a different type from the record's entry, so the list is rebuilt
    // member by member. A member added to MicInfo must be copied in this loop too, or the receiver
    // will not get the received value.
    std::vector<MicInfo> mics(r.mics.size());
    for (size_t i = 0; i < mics.size(); ++i) {
        const auto& m = r.mics[i];
        mics[i].micIndex = m.micIndex;
        mics[i].videoSupported = m.videoSupported;
        mics[i].audio = m.audio;
        mics[i].video = m.video;
        mics[i].micState = m.micState;
        mics[i].timeLength = m.timeLength;
        mics[i].manager = m.manager;
        mics[i].speakTime = m.speakTime;
    }
    // An empty list is reported as well, with count 0, which lets the receiver learn that no
    // entries remain. The count is 16 bits wide here, against 8 bits for the mic order and speaker
    // lists.
    media->OnMicInfoList(mics.data(), uint16_t(mics.size()));
}

static void Deliver(IMediaProcess* media, const STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID& r,
                    RoomRouteContext&) {
    // Sized once from the record, so the index i pairs each speaker with its source entry; the
    // array is freed when the call has returned.
    std::vector<SpeakerInfo> speakers(r.speakers.size());
    for (size_t i = 0; i < speakers.size(); ++i) {
        const auto& s = r.speakers[i];
        speakers[i].destination = s.destination;
        speakers[i].speaker = s.speaker;
        speakers[i].micIndex = s.micIndex;
        speakers[i].hasAudio = s.hasAudio;
        speakers[i].hasVideo = s.hasVideo;
        speakers[i].audio = s.audio;
        speakers[i].video = s.video;
    }
    media->OnSpeakerList(speakers.data(), uint8_t(speakers.size()));
}

static void Deliver(IMediaProcess* media, const RoomMessage5341& r, RoomRouteContext& ctx) {
    // Only the low byte is passed on, so a value of 258 (0x102) arrives as 2. Messages about other
    // users stop at the comparison.
    if (r.userId == ctx.Self()) media->OnMessage5341(uint8_t(r.value & 0xff));
}

static void Deliver(IMediaProcess* media, const RoomMessage5414& r, RoomRouteContext& ctx) {
    if (r.userId == ctx.Self()) media->OnMessage5414(r.value);
}

static void Deliver(IMediaProcess* media, const STRU_CL_CRS_VOICE_CHAT_RQ& r,
                    RoomRouteContext& ctx) {
    // Only the user who was asked hears of the request, and is told who asked. OnVoiceChatStop
    // below has no such filter and reports every stop that decodes.
    if (r.requested == ctx.Self()) media->OnVoiceChatRequest(r.requester);
}

static void Deliver(IMediaProcess* media, const RoomMessage5332& r, RoomRouteContext&) {
    // The value moves to the front, ahead of the two other members; RoomMessage5512 below passes
    // it last.
    media->OnMessage5332(r.value, r.first, r.second);
}

static void Deliver(IMediaProcess* media, const STRU_CL_CRS_VOICE_CHAT_STOP_ID& r,
                    RoomRouteContext&) {
    media->OnVoiceChatStop(r.stopper);
}

static void Deliver(IMediaProcess* media, const RoomMessage5512& r, RoomRouteContext&) {
    media->OnMessage5512(r.first, r.second, r.value);
}

static void Deliver(IMediaProcess* media, const GiveMicNotify& r, RoomRouteContext& ctx) {
    // The client's own id is matched against the second user, so it becomes the second argument.
    // With own id 7, a record (3, 7) calls OnGiveMic(3, 7) and a record (7, 3) calls nothing.
    if (r.secondUser == ctx.Self()) media->OnGiveMic(r.userId, r.secondUser);
}

static void Deliver(IMediaProcess* media, const MicManagerNotify& r, RoomRouteContext& ctx) {
    // Ends in the same OnGiveMic as GiveMicNotify, but own id is matched against userId and so
    // becomes the first argument. Operation 3 with value 0 is the one combination passed on; the
    // rest are dropped without a trace.
    if (r.userId == ctx.Self() && r.operation == 3 && r.value == 0)
        media->OnGiveMic(r.userId, r.secondUser);
}

static void Deliver(IMediaProcess* media, const MicTimeNotify& r, RoomRouteContext&) {
    media->OnMicTimeChanged(r.userId, r.micIndex, r.minutes);
}

static void Deliver(IMediaProcess* media, const RoomMessage5412& r, RoomRouteContext&) {
    media->OnMessage5412(r.userId, r.value);
}

static void Deliver(IMediaProcess* media, const STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID& r,
                    RoomRouteContext&) {
    // The control type is narrowed to its low byte and the state to a flag, so states 1 and 2 both
    // arrive as true.
    media->OnManageMicStateNotify(r.userId, r.micIndex, uint8_t(r.controlType & 0xff),
                                  r.state != 0);
}

static void Deliver(IMediaProcess* media, const RoomMessage5374& r, RoomRouteContext&) {
    media->OnMessage5374(r.userId, r.value);
}

static void Deliver(IMediaProcess* media, const AvsListNotify& r, RoomRouteContext&) {
    std::vector<STRU_AVS_INFO> servers(r.servers.size());
    for (size_t i = 0; i < servers.size(); ++i) {
        servers[i].name = r.servers[i].name;
        servers[i].address = r.servers[i].address;
        servers[i].port = r.servers[i].port;
    }
    // Here the count precedes the pointer, the reverse of the mic and speaker lists above. The
    // array is local and is gone once the call returns.
    media->OnAVSChanged(r.listType, uint16_t(servers.size()), servers.data());
}

namespace {

// Each row ties a record's own ID to the Deliver overload for that record and IMediaProcess. With
// no media receiver in the context, the route returns before decoding.
const roomroutes::Route kMicRoutes[] = {
    roomroutes::To<MicOrderList, IMediaProcess>(),
    roomroutes::To<MicInfoList, IMediaProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID, IMediaProcess>(),
    roomroutes::To<RoomMessage5341, IMediaProcess>(),
    roomroutes::To<RoomMessage5414, IMediaProcess>(),
    roomroutes::To<STRU_CL_CRS_VOICE_CHAT_RQ, IMediaProcess>(),
    roomroutes::To<RoomMessage5332, IMediaProcess>(),
    roomroutes::To<STRU_CL_CRS_VOICE_CHAT_STOP_ID, IMediaProcess>(),
    roomroutes::To<RoomMessage5512, IMediaProcess>(),
    roomroutes::To<GiveMicNotify, IMediaProcess>(),
    roomroutes::To<MicManagerNotify, IMediaProcess>(),
    roomroutes::To<MicTimeNotify, IMediaProcess>(),
    roomroutes::To<RoomMessage5412, IMediaProcess>(),
    roomroutes::To<STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID, IMediaProcess>(),
    roomroutes::To<RoomMessage5374, IMediaProcess>(),
    roomroutes::To<AvsListNotify, IMediaProcess>(),
};

}  // namespace

bool RouteMicMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx) {
    // False is returned just for an id without a row, which lets a caller try another family; a
    // message dropped by a filter or a failed decode still gives true.
    return roomroutes::Dispatch(kMicRoutes, id, data, length, ctx);
}
