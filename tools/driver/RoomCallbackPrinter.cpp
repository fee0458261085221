/*
 * Turns callbacks into text and hands each finished line to line(), which passes it to the sink. A
 * callback with plain fields builds its text in one expression. A callback with a list starts with
 * a header holding the count, appends one group per element, and calls line() once after the loop,
 * so a list stays on a single line. The local helpers Q, B and Hidden shape texts, flags and
 * secrets. Text pointers may be null; pointers to records must not be, and an array must hold as
 * many elements as its count says.
 */
#include "tools/driver/RoomCallbackPrinter.h"

#include "RoomKernel/base/pack/RoomLoginRecords.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/Print.h"

namespace {

using driver::N;
// A received text, quoted, in UTF-8.
std::string Q(const char* gb) {
    // Null is caught before the conversion and becomes an empty text, so null and "" both print as
    // a pair of quotes and can't be told apart in the output.
    return "\"" + (gb != nullptr ? platform::gbToUtf8(gb) : std::string()) + "\"";
}
// Flags print as 1 or 0, so they read like the numeric fields beside them.
std::string B(bool v) {
    return v ? "1" : "0";
}
// A secret is shown only as present or not.
std::string Hidden(const char* secret) {
    // Null must be tested first because the next line reads secret[0]. The three results stay
    // distinct: null gives none, an empty secret gives a pair of quotes, and a set one gives
    // (hidden), which reveals neither its text nor its length.
    if (secret == nullptr) return "none";
    return secret[0] != '\0' ? "(hidden)" : "\"\"";
}

}  // namespace

// --- IBaseProcess ------------------------------------------------------------

void RoomCallbackPrinter::OnConnetAborted() {
    line("OnConnetAborted");
}
// The token parameter is left unnamed, so the body has no way to print it; a fixed text stands in
// its place on the line. The password goes through Hidden instead, because whether one is set is
// worth seeing. Use Hidden, not Q, for any further secret added here.
void RoomCallbackPrinter::OnLoginSucc(uint32_t, uint32_t roomState, int64_t roomProperty,
                                      const char* topic, const char* salutatory,
                                      const char* roomPassword) {
    line("OnLoginSucc token=(hidden) roomState=" + N(roomState) +
         " roomProperty=" + N(roomProperty) + " topic=" + Q(topic) +
         " salutatory=" + Q(salutatory) + " roomPassword=" + Hidden(roomPassword));
}
// The code prints as received, without a lookup, so a value nobody expected still shows up. A null
// reason appears as empty quotes.
void RoomCallbackPrinter::OnLoginFailed(int code, const char* reason) {
    line("OnLoginFailed code=" + N(code) + " reason=" + Q(reason));
}
void RoomCallbackPrinter::OnVisitorUserInfo(int64_t visitorId, const char* nickName,
                                            uint16_t photoNum) {
    line("OnVisitorUserInfo visitorId=" + N(visitorId) + " nickName=" + Q(nickName) +
         " photo=" + N(photoNum));
}
// Reads the same four fields as one element of OnUserList, but with a label on each. The record is
// read directly, so u must point to a valid entry.
void RoomCallbackPrinter::OnUserEnter(const UserEntry* u) {
    line("OnUserEnter userId=" + N(u->userId) + " name=" + Q(u->name) +
         " photo=" + N(u->photoNumber) + " state=" + N(u->stateBits));
}
void RoomCallbackPrinter::OnUserLeave(int64_t userId, uint8_t leaveType, const char* reason) {
    line("OnUserLeave userId=" + N(userId) + " leaveType=" + N(leaveType) + " reason=" + Q(reason));
}
// With count 0 the loop doesn't run, users is not touched, and the line is just the header
// "OnUserList count=0".
void RoomCallbackPrinter::OnUserList(const UserEntry* users, uint16_t count) {
    std::string s = "OnUserList count=" + N(count);
    // The index has the same type as count. Even at 65535 the loop ends when i equals count,
    // before i could wrap. Each group brings its own leading space, so user 7 named "a" with photo
    // 3 and state 0 adds [7 "a" photo=3 state=0] after a blank.
    for (uint16_t i = 0; i < count; ++i)
        s += " [" + N(users[i].userId) + " " + Q(users[i].name) +
             " photo=" + N(users[i].photoNumber) + " state=" + N(users[i].stateBits) + "]";
    line(s);
}
void RoomCallbackPrinter::OnFlower(int64_t sender, int64_t receiver, uint32_t flowerIndex) {
    line("OnFlower sender=" + N(sender) + " receiver=" + N(receiver) +
         " flowerIndex=" + N(flowerIndex));
}
// Mood, control and content are converted and quoted one by one, so an empty part still keeps its
// label and the line has the same shape for each chat type.
void RoomCallbackPrinter::OnChatMessage(uint8_t chatType, int64_t sender, int64_t receiver,
                                        const char* mood, const char* control,
                                        const char* content) {
    line("OnChatMessage type=" + N(chatType) + " sender=" + N(sender) + " receiver=" + N(receiver) +
         " mood=" + Q(mood) + " control=" + Q(control) + " content=" + Q(content));
}
// n is printed as received and is not used as the length of text. The text's end is found from its
// terminator, so the caller must pass a terminated string.
void RoomCallbackPrinter::OnBroadCast(int64_t userId, const char* text, uint16_t n) {
    line("OnBroadCast userId=" + N(userId) + " text=" + Q(text) + " n=" + N(n));
}
void RoomCallbackPrinter::OnChatVerifyCode(const char* text) {
    line("OnChatVerifyCode text=" + Q(text));
}
void RoomCallbackPrinter::OnUserBeOperatedNotify(int64_t operatorId, int64_t userId,
                                                 uint8_t operationType, const char* description) {
    line("OnUserBeOperatedNotify operator=" + N(operatorId) + " userId=" + N(userId) +
         " operationType=" + N(operationType) + " description=" + Q(description));
}
// The password is reduced by Hidden: a password that is set shows (hidden), an empty one shows
// empty quotes and a null one shows none. The topic and the salutatory are printed in full.
void RoomCallbackPrinter::OnRoomPropertyChangedNotify(int64_t userId, const char* topic,
                                                      const char* salutatory, const char* password,
                                                      bool locked, bool enabled) {
    line("OnRoomPropertyChangedNotify userId=" + N(userId) + " topic=" + Q(topic) +
         " salutatory=" + Q(salutatory) + " password=" + Hidden(password) + " locked=" + B(locked) +
         " enabled=" + B(enabled));
}
// The record carries two separate lists, each with its own count. Both are appended to the same
// line after the title, list A before list B, and either may be empty without affecting the other.
void RoomCallbackPrinter::OnMessage5424(const RoomMessage5424* m) {
    std::string s = "OnMessage5424 title=" + Q(m->mszTitle);
    for (int i = 0; i < m->miCountA; ++i)
        s += " [" + Q(m->mpListA[i].mszName) + ": " + Q(m->mpListA[i].mszText) + "]";
    // Braces mark entries of list B and square brackets those of list A. One entry in each gives
    // [“a”: “b”] and then {“c”: “d”}, so the reader can tell which list an entry came from.
    for (int i = 0; i < m->miCountB; ++i)
        s += " {" + Q(m->mpListB[i].mszName) + ": " + Q(m->mpListB[i].mszText) + "}";
    line(s);
}
// The numbers in a group have no labels and are told apart by position alone: userId, value1,
// value2. An entry with 5, 1 and 2 prints as [5 1 2]. Keep this order, or the output changes
// meaning without any visible sign.
void RoomCallbackPrinter::OnBlackList(uint16_t count, const BlackListEntry* entries) {
    std::string s = "OnBlackList count=" + N(count);
    for (uint16_t i = 0; i < count; ++i)
        s += " [" + N(entries[i].userId) + " " + N(entries[i].value1) + " " + N(entries[i].value2) +
             "]";
    line(s);
}
// Uses the same three-number layout as OnBlackList although the entry type differs, so only the
// callback's name at the start tells the two lines apart.
void RoomCallbackPrinter::OnBlackIPList(uint16_t count, const BlackIPListEntry* entries) {
    std::string s = "OnBlackIPList count=" + N(count);
    for (uint16_t i = 0; i < count; ++i)
        s += " [" + N(entries[i].userId) + " " + N(entries[i].value1) + " " + N(entries[i].value2) +
             "]";
    line(s);
}
// propertyType stays a raw number, so a type this printer knows nothing about is still shown along
// with its new value.
void RoomCallbackPrinter::OnRoomStateChangedNotify(int64_t userId, uint16_t propertyType,
                                                   bool value) {
    line("OnRoomStateChangedNotify userId=" + N(userId) + " propertyType=" + N(propertyType) +
         " value=" + B(value));
}
void RoomCallbackPrinter::OnUserHermitStateChanged(int64_t userId, bool hidden) {
    line("OnUserHermitStateChanged userId=" + N(userId) + " hidden=" + B(hidden));
}
// Items print in array order, each as its numeric kind and its value as quoted text. No kind is
// treated specially or merged, so a kind that occurs twice appears twice.
void RoomCallbackPrinter::OnUserInfoChanged(const UserInfoChange* c) {
    std::string s = "OnUserInfoChanged userId=" + N(c->userId) + " items=" + N(c->itemCount);
    for (uint8_t i = 0; i < c->itemCount; ++i)
        s += " [" + N(c->items[i].kind) + " " + Q(c->items[i].value) + "]";
    line(s);
}
void RoomCallbackPrinter::OnUserGeneralInfo(int64_t sender, uint16_t kind) {
    line("OnUserGeneralInfo sender=" + N(sender) + " kind=" + N(kind));
}
void RoomCallbackPrinter::OnMessage5533(int64_t value1, uint32_t value2) {
    line("OnMessage5533 value1=" + N(value1) + " value2=" + N(value2));
}
void RoomCallbackPrinter::OnMessage5540Kind1(int64_t userId, uint32_t level, uint32_t field6,
                                             bool isNew, bool field5Zero) {
    line("OnMessage5540Kind1 userId=" + N(userId) + " level=" + N(level) + " field6=" + N(field6) +
         " isNew=" + B(isNew) + " field5Zero=" + B(field5Zero));
}
void RoomCallbackPrinter::OnPeerNotify(int64_t userId, uint32_t peerLevel, bool isNew) {
    line("OnPeerNotify userId=" + N(userId) + " peerLevel=" + N(peerLevel) + " isNew=" + B(isNew));
}
void RoomCallbackPrinter::OnSellerNotify(int64_t userId, bool isNew) {
    line("OnSellerNotify userId=" + N(userId) + " isNew=" + B(isNew));
}
// The arguments arrive in the order second, third, first, and the line keeps that order. A call
// with 9, 3, 1 prints secondUser=9 third=3 first=1, so read the labels and not the positions.
void RoomCallbackPrinter::OnMessage5362(int64_t secondUser, uint8_t third, uint8_t first,
                                        const char* text) {
    line("OnMessage5362 secondUser=" + N(secondUser) + " third=" + N(third) + " first=" + N(first) +
         " text=" + Q(text));
}
// The count is a signed int here, and zero or less skips the loop and leaves users unread, while
// the header still shows the count as it came. For professions only their number is printed, not
// the entries themselves.
void RoomCallbackPrinter::OnUserDataEx(const UserExtraEntry* users, int count, uint8_t flag) {
    std::string s = "OnUserDataEx count=" + N(count) + " flag=" + N(flag);
    for (int i = 0; i < count; ++i)
        s += " [" + N(users[i].userId) + " peer=" + N(users[i].peerLevel) +
             " vip=" + N(users[i].vipLevel) + " seller=" + N(users[i].seller) +
             " applaud=" + N(users[i].applaudCount) +
             " professions=" + N(users[i].professionCount) + "]";
    line(s);
}
// Unlike OnUserEnter, this can report several users in one call, and it adds the voice state and
// power. The flag belongs to the whole call, so it stands in the header and not in the groups.
void RoomCallbackPrinter::OnUserEnterEx(const UserEnterExEntry* users, int count, uint8_t flag) {
    std::string s = "OnUserEnterEx count=" + N(count) + " flag=" + N(flag);
    for (int i = 0; i < count; ++i)
        s += " [" + N(users[i].userId) + " " + Q(users[i].name) +
             " photo=" + N(users[i].photoNumber) + " state=" + N(users[i].userState) +
             " voice=" + N(users[i].voiceState) + " power=" + N(users[i].power) + "]";
    line(s);
}

// --- IMediaProcess -----------------------------------------------------------

void RoomCallbackPrinter::OnMicOrderList(const int64_t* users, uint8_t count) {
    std::string s = "OnMicOrderList count=" + N(count);
    for (uint8_t i = 0; i < count; ++i) s += " " + N(users[i]);
    line(s);
}
// Each group begins with the mic's own index from the record, not its position in the array, so
// gaps or an unusual order in the list remain visible.
void RoomCallbackPrinter::OnMicInfoList(const MicInfo* mics, uint16_t count) {
    std::string s = "OnMicInfoList count=" + N(count);
    for (uint16_t i = 0; i < count; ++i)
        s += " [mic " + N(mics[i].micIndex) + " video=" + N(mics[i].videoSupported) +
             " state=" + N(mics[i].micState) + " time=" + N(mics[i].timeLength) +
             " manager=" + N(mics[i].manager) + "]";
    line(s);
}
// A group is built in steps because its length depends on what the speaker sends. A speaker 7 on
// mic 1 with neither audio nor video prints as [7 mic 1].
void RoomCallbackPrinter::OnSpeakerList(const SpeakerInfo* speakers, uint8_t count) {
    std::string s = "OnSpeakerList count=" + N(count);
    for (uint8_t i = 0; i < count; ++i) {
        const SpeakerInfo& p = speakers[i];
        s += " [" + N(p.speaker) + " mic " + N(p.micIndex);
        // The audio fields are read only when hasAudio is nonzero, so unset codec values don't
        // reach the line. With codec 2, 16000 samples per second and channel 3 this adds: audio
        // codec=2 16000Hz ch=3.
        if (p.hasAudio != 0)
            s += " audio codec=" + N(p.audio.codecId) + " " + N(p.audio.samplesPerSecond) +
                 "Hz ch=" + N(p.audio.channelId);
        // Tested apart from the audio, so a speaker may show both parts, either one or neither.
        // Each part prints its own channel.
        if (p.hasVideo != 0)
            s += " video codec=" + N(p.video.codecId) + " " + N(p.video.width) + "x" +
                 N(p.video.height) + " ch=" + N(p.video.channelId);
        // The bracket is closed outside both tests, which keeps the group complete whichever parts
        // were added.
        s += "]";
    }
    line(s);
}
void RoomCallbackPrinter::OnMessage5341(uint8_t value) {
    line("OnMessage5341 value=" + N(value));
}
void RoomCallbackPrinter::OnMessage5414(uint8_t value) {
    line("OnMessage5414 value=" + N(value));
}
void RoomCallbackPrinter::OnVoiceChatRequest(int64_t requester) {
    line("OnVoiceChatRequest requester=" + N(requester));
}
// The value comes first in this callback's arguments but last in OnMessage5512, which carries the
// same kinds of fields. Keep the two apart when changing either one.
void RoomCallbackPrinter::OnMessage5332(uint8_t value, int64_t first, int64_t second) {
    line("OnMessage5332 value=" + N(value) + " first=" + N(first) + " second=" + N(second));
}
void RoomCallbackPrinter::OnVoiceChatStop(int64_t stopper) {
    line("OnVoiceChatStop stopper=" + N(stopper));
}
void RoomCallbackPrinter::OnMessage5512(int64_t first, int64_t second, uint8_t value) {
    line("OnMessage5512 first=" + N(first) + " second=" + N(second) + " value=" + N(value));
}
// The two users are labelled only by argument position; the line makes no statement about which
// one gives and which one receives.
void RoomCallbackPrinter::OnGiveMic(int64_t firstUser, int64_t secondUser) {
    line("OnGiveMic first=" + N(firstUser) + " second=" + N(secondUser));
}
void RoomCallbackPrinter::OnMicTimeChanged(int64_t userId, uint8_t micIndex, uint8_t minutes) {
    line("OnMicTimeChanged userId=" + N(userId) + " mic=" + N(micIndex) + " minutes=" + N(minutes));
}
void RoomCallbackPrinter::OnMessage5412(int64_t userId, uint32_t value) {
    line("OnMessage5412 userId=" + N(userId) + " value=" + N(value));
}
void RoomCallbackPrinter::OnManageMicStateNotify(int64_t userId, uint8_t micIndex,
                                                 uint8_t controlType, bool state) {
    line("OnManageMicStateNotify userId=" + N(userId) + " mic=" + N(micIndex) +
         " controlType=" + N(controlType) + " state=" + B(state));
}
void RoomCallbackPrinter::OnMessage5374(int64_t userId, uint8_t value) {
    line("OnMessage5374 userId=" + N(userId) + " value=" + N(value));
}
// All servers of one call share a line, with listType in the header so that lists of different
// types can be told apart. A count of 0 prints the header alone and leaves servers unread.
void RoomCallbackPrinter::OnAVSChanged(uint32_t listType, uint16_t count,
                                       const STRU_AVS_INFO* servers) {
    std::string s = "OnAVSChanged listType=" + N(listType) + " count=" + N(count);
    for (uint16_t i = 0; i < count; ++i) {
        // The address as sent: a number whose most significant byte is the
        // first octet (as the client reads it).
        const uint32_t a = servers[i].address;
        // Shifts and masks take the octets from the top byte down, whatever the byte order of the
        // machine. For 0x01020304 they yield 1, 2, 3 and 4. The first shift needs no mask because
        // a is unsigned and only its top byte is left.
        s += " [" + Q(servers[i].name) + " " + N(a >> 24) + "." + N((a >> 16) & 0xff) + "." +
             N((a >> 8) & 0xff) + "." + N(a & 0xff) + ":" + N(servers[i].port) + "]";
    }
    line(s);
}

// --- IValueAddedProcess ------------------------------------------------------

void RoomCallbackPrinter::OnSendGiftResult(uint8_t result, int64_t receiver, uint32_t giftId,
                                           const char* giftName, uint32_t count) {
    line("OnSendGiftResult result=" + N(result) + " receiver=" + N(receiver) +
         " giftId=" + N(giftId) + " giftName=" + Q(giftName) + " count=" + N(count));
}
// The word arguments arrive as w1, w3, w4, w5, w2 but are printed in numeric order. A call that
// passes 1, 3, 4, 5, 2 in those places prints words=1,2,3,4,5. All five are uint32_t, so the
// compiler can't catch a mix-up if the signature or the line is reordered.
void RoomCallbackPrinter::OnMessage5525(int64_t first, int64_t second, uint32_t value,
                                        const char* text, uint32_t w1, uint32_t w3, uint32_t w4,
                                        uint32_t w5, uint32_t w2) {
    line("OnMessage5525 first=" + N(first) + " second=" + N(second) + " value=" + N(value) +
         " text=" + Q(text) + " words=" + N(w1) + "," + N(w2) + "," + N(w3) + "," + N(w4) + "," +
         N(w5));
}
// The line doesn't follow the argument order: each name is moved next to its user's id, and field7
// is printed before field10 although it arrives after it. Check the labels against the signature
// when adding a field, since neighbouring arguments share types.
void RoomCallbackPrinter::OnGiftNotify(int64_t sender, int64_t receiver, uint32_t giftId,
                                       const char* giftName, uint32_t useCount, uint32_t packMark,
                                       uint32_t packBeginNumber, uint32_t field10, uint32_t field7,
                                       const char* senderName, const char* receiverName,
                                       uint8_t field13, const char* field14) {
    line("OnGiftNotify sender=" + N(sender) + " " + Q(senderName) + " receiver=" + N(receiver) +
         " " + Q(receiverName) + " giftId=" + N(giftId) + " giftName=" + Q(giftName) +
         " useCount=" + N(useCount) + " packMark=" + N(packMark) +
         " packBegin=" + N(packBeginNumber) + " field7=" + N(field7) + " field10=" + N(field10) +
         " field13=" + N(field13) + " field14=" + Q(field14));
}
// Builds the text for the callbacks that receive a GiftInfo and leaves sending it to them. The
// name becomes the start of the line and is the only part that differs between them.
std::string RoomCallbackPrinter::gift(const char* name, const GiftInfo* g) const {
    std::string s = std::string(name) + " sender=" + N(g->sender) + " " + Q(g->senderName) +
                    " receiver=" + N(g->receiver) + " " + Q(g->receiverName) +
                    " giftId=" + N(g->giftId) + " giftName=" + Q(g->giftName) +
                    " useCount=" + N(g->useCount) + " value=" + N(g->value);
    // The text is left out altogether when null, while an empty one prints as text="". This is the
    // one text where the output separates null from empty, because the test comes before Q.
    if (g->text != nullptr) s += " text=" + Q(g->text);
    return s;
}
// Takes the same record as OnGiftInfoNotify and prints it through the same helper, so a change in
// gift() alters both lines.
void RoomCallbackPrinter::OnMessage5528(const GiftInfo* g) {
    line(gift("OnMessage5528", g));
}
void RoomCallbackPrinter::OnGiftInfoNotify(const GiftInfo* g) {
    line(gift("OnGiftInfoNotify", g));
}
void RoomCallbackPrinter::OnBalanceNotify(int64_t balance) {
    line("OnBalanceNotify balance=" + N(balance));
}
void RoomCallbackPrinter::OnMessage5531(uint8_t value, const char* text) {
    line("OnMessage5531 value=" + N(value) + " text=" + Q(text));
}
// The sender's name follows the id without a label of its own, as in the gift lines; the quotes
// mark where it starts.
void RoomCallbackPrinter::OnLoudSpeakerNotify(const LoudSpeakerInfo* m) {
    line("OnLoudSpeakerNotify sender=" + N(m->sender) + " " + Q(m->senderName) +
         " type=" + N(m->speakerType) + " control=" + Q(m->control) + " content=" + Q(m->content));
}
// Sender and receiver each print as id and quoted name. The four texts keep their labels even when
// null, so the line has a fixed set of fields.
void RoomCallbackPrinter::OnMessage5451(const NoticeInfo5451* n) {
    line("OnMessage5451 sender=" + N(n->sender) + " " + Q(n->senderName) +
         " receiver=" + N(n->receiver) + " " + Q(n->receiverName) + " text=" + Q(n->text) +
         " mood=" + Q(n->mood) + " control=" + Q(n->control) + " content=" + Q(n->content));
}
// The header names the pack, the user and the gift; the entries follow as four bare numbers in the
// order awardCount, awardTimes, points, extra. An entry with 2, 1, 500 and 0 prints as [2 1 500
// 0].
void RoomCallbackPrinter::OnAwardBIGsurprise(uint32_t packMark, int64_t userId,
                                             const char* userName, uint32_t giftId, uint32_t field5,
                                             int count, const AwardSurpriseEntry* entries) {
    std::string s = "OnAwardBIGsurprise packMark=" + N(packMark) + " userId=" + N(userId) + " " +
                    Q(userName) + " giftId=" + N(giftId) + " field5=" + N(field5) +
                    " count=" + N(count);
    for (int i = 0; i < count; ++i)
        s += " [" + N(entries[i].awardCount) + " " + N(entries[i].awardTimes) + " " +
             N(entries[i].points) + " " + N(entries[i].extra) + "]";
    line(s);
}
// Entries are pairs joined by an x, multiple first and times second: a multiple of 10 with times 3
// prints as [10x3]. A count of zero leaves only the header.
void RoomCallbackPrinter::OnAwardPropList(uint32_t packMark, int64_t userId, const char* userName,
                                          uint32_t giftId, uint32_t maximumTimes, int count,
                                          const AwardPropEntry* entries) {
    std::string s = "OnAwardPropList packMark=" + N(packMark) + " userId=" + N(userId) + " " +
                    Q(userName) + " giftId=" + N(giftId) + " maximumTimes=" + N(maximumTimes) +
                    " count=" + N(count);
    for (int i = 0; i < count; ++i)
        s += " [" + N(entries[i].multiple) + "x" + N(entries[i].times) + "]";
    line(s);
}
void RoomCallbackPrinter::OnFireWorksNotify(int64_t userId, const char* userName, uint32_t giftId,
                                            uint32_t useCount, int64_t gainPoint) {
    line("OnFireWorksNotify userId=" + N(userId) + " " + Q(userName) + " giftId=" + N(giftId) +
         " useCount=" + N(useCount) + " gainPoint=" + N(gainPoint));
}
// Prints the fields of OnFireWorksNotify in the same order and adds the text at the end. The two
// bodies are separate, so a change to the shared fields has to be made in both.
void RoomCallbackPrinter::OnFireWorksNotifyEx(int64_t userId, const char* userName, uint32_t giftId,
                                              uint32_t useCount, int64_t gainPoint,
                                              const char* text) {
    line("OnFireWorksNotifyEx userId=" + N(userId) + " " + Q(userName) + " giftId=" + N(giftId) +
         " useCount=" + N(useCount) + " gainPoint=" + N(gainPoint) + " text=" + Q(text));
}
