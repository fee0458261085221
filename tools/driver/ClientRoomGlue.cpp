/*
 * Reports what the room kernel calls and hands the call on to the room bridge. A callback builds
 * its text and prints it through clientLine first, then fetches the bridge by calling bridge_()
 * and forwards the arguments as received, so the kernel line stands before any line the bridge
 * causes within that call. Several printed lines carry only some of the arguments, so a value
 * missing from the output was not necessarily missing from the call. The bridge is looked up anew
 * for each callback, and the one piece of state kept here besides that function is the count of
 * pushes.
 */
#include "tools/driver/ClientRoomGlue.h"

#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomWebClientManager.h"
#include "tools/driver/ClientScreens.h"
#include "tools/driver/Print.h"
#include "tools/driver/RoadMedia.h"

namespace driver {
namespace {

using driver::N;

}  // namespace

// The function is stored here and not called, so the glue can be built before the bridge exists.
// It must hold a callable by the first callback, since calling an empty std::function throws, and
// the reference it returns must be valid for the length of the forwarded call.
ClientRoomGlue::ClientRoomGlue(std::function<services::room::LRRoomWebClientManager&()> bridge)
    : bridge_(std::move(bridge)) {}

// The one callback that leaves no line in the output; it is forwarded silently.
void ClientRoomGlue::switchTheard() {
    bridge_().switchTheard();
}

void ClientRoomGlue::OnConnetAborted() {
    clientLine("kernel OnConnetAborted");
    bridge_().OnConnetAborted();
}

void ClientRoomGlue::OnLoginSuccWithToken(int token, int roomState, int64_t roomProperty,
                                          const std::string& topic, const std::string& salutatory,
                                          const std::string& roomPsw) {
    // The token is the media server's credential: never printed.
    clientLine("kernel OnLoginSuccWithToken token=(hidden) roomState=" + N(roomState) +
               " roomProperty=" + N(roomProperty) + " topic=\"" + topic + "\" salutatory=\"" +
               salutatory + "\"");
    // The room password goes on to the bridge but, like the token, does not appear in the line
    // above.
    bridge_().OnLoginSuccWithToken(token, roomState, roomProperty, topic, salutatory, roomPsw);
}

void ClientRoomGlue::OnLoginFailed(int code, const std::string& errorString) {
    clientLine("kernel OnLoginFailed code=" + N(code) + " error=\"" + errorString + "\"");
    bridge_().OnLoginFailed(code, errorString);
}

void ClientRoomGlue::OnUserLeave(int64_t userId, int type, const std::string& reason) {
    // The reason is forwarded but not printed.
    clientLine("kernel OnUserLeave userId=" + N(userId) + " type=" + N(type));
    bridge_().OnUserLeave(userId, type, reason);
}

void ClientRoomGlue::OnUserEnter(int64_t userId, const std::string& nickName, int photoNum,
                                 int power, int userState, int voiceState, int flag, bool isLast) {
    // The suffix appears only when isLast is set: userId 7 named Ann gives `kernel OnUserEnter
    // userId=7 name="Ann" last`, and the same line without ` last` otherwise.
    clientLine("kernel OnUserEnter userId=" + N(userId) + " name=\"" + nickName + "\"" +
               (isLast ? " last" : ""));
    bridge_().OnUserEnter(userId, nickName, photoNum, power, userState, voiceState, flag, isLast);
}

void ClientRoomGlue::OnMicItem(int micIndex, int supportVideo, int micState, int timeLen,
                               int64_t managerUserID, int speakTime, int musKBitsPerSec) {
    clientLine("kernel OnMicItem mic=" + N(micIndex) + " video=" + N(supportVideo) +
               " state=" + N(micState));
    bridge_().OnMicItem(micIndex, supportVideo, micState, timeLen, managerUserID, speakTime,
                        musKBitsPerSec);
}

void ClientRoomGlue::OnMicCount() {
    clientLine("kernel OnMicCount");
    bridge_().OnMicCount();
}

void ClientRoomGlue::OnDstUserID(int64_t dstUserId, int64_t speakerID, int micIndex,
                                 const STRU_VIDEO_INFO& videoInfo,
                                 const STRU_AUDIO_INFO& audioInfo) {
    clientLine("kernel OnDstUserID speaker=" + N(speakerID) + " mic=" + N(micIndex));
    bridge_().OnDstUserID(dstUserId, speakerID, micIndex, videoInfo, audioInfo);
}

void ClientRoomGlue::OnSpeakerList() {
    clientLine("kernel OnSpeakerList");
    bridge_().OnSpeakerList();
}

void ClientRoomGlue::OnAVSChangedType(int type, int count, const STRU_AVS_INFO* avsList) {
    // The line grows by one `"name":address:port` group per server, so the whole list stays on a
    // single output line.
    std::string line = "kernel OnAVSChangedType type=" + N(type) + " count=" + N(count);
    // The null test sits in the loop condition, so a null list with a count above zero still
    // prints its type and count. A count of zero or less adds no group either.
    for (int i = 0; avsList != nullptr && i < count; ++i)
        line += " \"" + (avsList[i].name ? platform::gbToUtf8(avsList[i].name) : "") +
                "\":" + MediaServerAddressText(avsList[i].address) + ":" + N(avsList[i].port);
    clientLine(line);
    // The bridge receives the list with its names in their incoming encoding; the conversion to
    // UTF-8 above serves the printed text alone.
    bridge_().OnAVSChangedType(type, count, avsList);
}

void ClientRoomGlue::OnFlowerFrom(int64_t fromId, int64_t toId, int flowerIndex) {
    clientLine("kernel OnFlowerFrom from=" + N(fromId) + " to=" + N(toId));
    bridge_().OnFlowerFrom(fromId, toId, flowerIndex);
}

void ClientRoomGlue::OnChatMessage(int chatType, int64_t fromId, int64_t toId,
                                   const std::string& mood, const std::string& control,
                                   const std::string& content) {
    // The mood and control strings are forwarded without being printed.
    clientLine("kernel OnChatMessage type=" + N(chatType) + " from=" + N(fromId) +
               " to=" + N(toId) + " content=\"" + content + "\"");
    bridge_().OnChatMessage(chatType, fromId, toId, mood, control, content);
}

void ClientRoomGlue::OnSendGiftResult(int result, int64_t userID, int giftID,
                                      const std::string& giftName, int count) {
    clientLine("kernel OnSendGiftResult result=" + N(result) + " gift=" + N(giftID));
    bridge_().OnSendGiftResult(result, userID, giftID, giftName, count);
}

void ClientRoomGlue::OnGiftNotifyWithFromId(int64_t fromId, const std::string& fromName,
                                            int64_t toId, const std::string& toName, int64_t giftId,
                                            const std::string& giftName, int useCount,
                                            int packBeginNum, int recvCount, int packMark) {
    // The printed label is shorter than the method's name, so search a run's output for
    // `OnGiftNotify`, without `WithFromId`.
    clientLine("kernel OnGiftNotify from=" + N(fromId) + " to=" + N(toId) + " gift=" + N(giftId));
    bridge_().OnGiftNotifyWithFromId(fromId, fromName, toId, toName, giftId, giftName, useCount,
                                     packBeginNum, recvCount, packMark);
}

void ClientRoomGlue::OnBalanceNotify(int64_t balance) {
    clientLine("kernel OnBalanceNotify balance=" + N(balance));
    bridge_().OnBalanceNotify(balance);
}

void ClientRoomGlue::OnMpsNotifyWithData(const std::optional<std::string>& text) {
    // An absent text prints as (nil) without quotes, which keeps it apart from an empty one,
    // printed as "".
    clientLine("kernel OnMpsNotify text=" + (text ? "\"" + *text + "\"" : std::string("(nil)")));
    // Counted before the forward, so code the bridge runs within this call already sees the new
    // total. Absent texts count too. The counter is atomic because it is raised on the kernel's
    // thread while another thread may read it.
    ++pushes;
    bridge_().OnMpsNotifyWithData(text);
}

}  // namespace driver
