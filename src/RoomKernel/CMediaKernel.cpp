/*
 * Turns each mic and voice chat request of the application into one room-server record and sends
 * it. The methods share one path: check the calling thread, fill a local record from the
 * arguments, and hand it to Send, which passes it to AutoSendPack and logs a failure. SelfId
 * supplies the client's own id where a record names who acts, so callers pass only the other user.
 * Nothing is kept between calls, and the return value speaks for the sending alone, not for the
 * server's answer.
 */
#include "RoomKernel/CMediaKernel.h"

#include "RoomKernel/api/RoomCallbackRecords.h"
#include "RoomKernel/base/pack/MicRecords.h"
#include "platform/foundation/Log.h"

namespace {

// A template, so that the warning can name the message id of the record type. Only 1 counts as
// sent; any other result is logged and still returned unchanged to the caller.
template <class R>
int Send(CMediaKernel& kernel, R& record) {
    const int rc = kernel.AutoSendPack(record);
    if (rc != 1) RC_LOGW("CMediaKernel message %u not sent", unsigned(R::kMessageId));
    return rc;
}

}  // namespace

int CMediaKernel::ApplyMicrophone() {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_CHATROOM_APPLY_MICROPHONE_RQ r;
    r.userId = SelfId();
    return Send(*this, r);
}

int CMediaKernel::ManageMicrophone(int64_t target, uint16_t operation, uint8_t value) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_MICROPHONE_MANAGER_RQ r;
    r.manager = SelfId();
    r.operation = operation;
    r.target = target;
    r.value = value;
    return Send(*this, r);
}

// The record carries two users: the client itself as manager and target as the user to be
// inserted.
int CMediaKernel::InsertIntoMicrophone(int64_t target, uint8_t value) {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_CHATROOM_MANAGER_INSERTINTO_MICROFPHONE_RQ r;
    r.manager = SelfId();
    r.userId = target;
    r.value = value;
    return Send(*this, r);
}

int CMediaKernel::StopSpeak() {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_CHATROOM_STOP_SPEAK_ID r;
    r.userId = SelfId();
    return Send(*this, r);
}

int CMediaKernel::ChangeMicTimeLimit(uint8_t micIndex, uint8_t minutes) {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_CHATROOM_MANAGER_TIMELIMIT_CHG_RQ r;
    r.manager = SelfId();
    r.minutes = minutes;
    r.micIndex = micIndex;
    return Send(*this, r);
}

int CMediaKernel::ControlMicState(uint16_t controlType, uint8_t micIndex, uint16_t state) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID r;
    r.userId = SelfId();
    r.micIndex = micIndex;
    r.controlType = controlType;
    r.state = state;
    return Send(*this, r);
}

// ChangeUserRecvState(1, 2, 3) fills value1 = 2, value2 = 1 and value3 = 3; putting the
// assignments in argument order would change the message.
int CMediaKernel::ChangeUserRecvState(uint8_t first, uint8_t second, uint8_t third) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_USER_RECV_STATE_CHG_ID r;
    r.userId = SelfId();
    r.value1 = second;  // the wire order is second, first, third
    r.value2 = first;
    r.value3 = third;
    return Send(*this, r);
}

// Asks about the user given; unlike most requests here, the record is not filled with the client's
// own id.
int CMediaKernel::QueryUserState(int64_t userId) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_USER_STATE_RQ r;
    r.userId = userId;
    return Send(*this, r);
}

int CMediaKernel::ChangeUserState(uint16_t stateKind, uint8_t value) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_USER_STATE_CHG_ID_390 r;
    r.userId = SelfId();
    r.stateKind = stateKind;
    r.stateValue = value;
    return Send(*this, r);
}

// The record holds a list, but one call sends exactly one entry. Audio and video details are
// copied only when their flag is set; otherwise the entry keeps its initial values, and the flag
// tells the two cases apart.
int CMediaKernel::SendSpeakerInfoList(const SpeakerInfo& speaker) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID r;
    SpeakerInfoEntry e;
    e.destination = speaker.destination;
    e.micIndex = speaker.micIndex;
    e.speaker = speaker.speaker;
    e.hasAudio = speaker.hasAudio;
    if (speaker.hasAudio) e.audio = speaker.audio;
    e.hasVideo = speaker.hasVideo;
    if (speaker.hasVideo) e.video = speaker.video;
    r.speakers.push_back(e);
    return Send(*this, r);
}

int CMediaKernel::RequestVoiceChat(int64_t userId) {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_VOICE_CHAT_RQ r;
    r.requester = SelfId();
    r.requested = userId;
    return Send(*this, r);
}

// The client is the answerer here and userId is the other party, the reverse of the roles in
// RequestVoiceChat.
int CMediaKernel::RespondVoiceChat(int64_t userId) {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_VOICE_CHAT_RS r;
    r.answerer = SelfId();
    r.other = userId;
    return Send(*this, r);
}

int CMediaKernel::StopVoiceChat(int64_t userId) {
    RC_CHECK_THREAD(thread_);
    STRU_CL_CRS_VOICE_CHAT_STOP_ID r;
    r.stopper = SelfId();
    r.other = userId;
    return Send(*this, r);
}

int CMediaKernel::ChangeUserAVS(uint32_t value1, uint16_t value2) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_CRS_USER_AVS_CHANGE_ID r;
    r.userId = SelfId();
    r.value1 = value1;
    r.value2 = value2;
    return Send(*this, r);
}
