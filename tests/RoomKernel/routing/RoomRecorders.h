// Receivers of every room callback that write one line per call into an
// event log: "<operation> <arguments...>", texts in brackets.
#pragma once

#include <string>

#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/api/IValueAddedProcess.h"
#include "tests/support/Wait.h"

namespace rectest {

// Arguments widen to int64_t first, so a uint8_t prints as a number instead of a character and a
// bool prints as 0 or 1. An unsigned 32-bit value keeps its size: 0xffffffff prints as 4294967295,
// not -1.
inline std::string Num(int64_t v) {
    return std::to_string(v);
}
// A null pointer gives the bare word null and an empty text gives [], so a test can tell a missing
// text from an empty one.
inline std::string Txt(const char* t) {
    return t ? "[" + std::string(t) + "]" : "null";
}

// Formats each call into a string before returning, so no pointer from the kernel is kept past the
// callback. The tests compare these lines as text, and changing the order or spacing of a field
// breaks their expected strings.
class BaseRecorder : public IBaseProcess {
  public:
    // The log is borrowed and must outlive the recorder. Several recorders can share one log,
    // which then shows their calls in a single sequence.
    explicit BaseRecorder(rctest::EventLog& log) : log_(log) {}
    void OnConnetAborted() override { log_.add("OnConnetAborted"); }
    // Of the login data just the token is written; the tests wait for the operation name.
    void OnLoginSucc(uint32_t token, uint32_t, int64_t, const char*, const char*,
                     const char*) override {
        log_.add("OnLoginSucc " + Num(token));
    }
    // The reason text is left out of the line, so a test can check the code alone.
    void OnLoginFailed(int code, const char* reason) override {
        log_.add("OnLoginFailed " + Num(code));
    }
    // Writes nine fields in a fixed order, with the name in brackets. For example "5 [ann] 4 9 12
    // 6 1 0 0" has photo number 4, afterPhoto 9, state bits 12, second state word 6, enter byte 1,
    // high state 0 and flag 0.
    void OnUserEnter(const UserEntry* u) override {
        log_.add("OnUserEnter " + Num(u->userId) + " " + Txt(u->name) + " " + Num(u->photoNumber) +
                 " " + Num(u->afterPhoto) + " " + Num(u->stateBits) + " " + Num(u->stateWord2) +
                 " " + Num(u->enterByte) + " " + Num(u->stateHigh) + " " + Num(u->stateFlag));
    }
    void OnUserLeave(int64_t id, uint8_t type, const char* reason) override {
        log_.add("OnUserLeave " + Num(id) + " " + Num(type) + " " + Txt(reason));
    }
    // Each user is written as id, bracketed name and enter byte with no spaces between, as in
    // "11[a]3". With a count of 0 the array is not touched and the line ends after the count.
    void OnUserList(const UserEntry* users, uint16_t count) override {
        std::string line = "OnUserList " + Num(count);
        for (int i = 0; i < count; ++i)
            line += " " + Num(users[i].userId) + Txt(users[i].name) + Num(users[i].enterByte);
        log_.add(line);
    }
    void OnFlower(int64_t s, int64_t r, uint32_t i) override {
        log_.add("OnFlower " + Num(s) + " " + Num(r) + " " + Num(i));
    }
    // Mood, control and content follow each other without spaces, so a line ends like
    // "[m][c][hello]".
    void OnChatMessage(uint8_t type, int64_t s, int64_t r, const char* mood, const char* control,
                       const char* content) override {
        log_.add("OnChatMessage " + Num(type) + " " + Num(s) + " " + Num(r) + " " + Txt(mood) +
                 Txt(control) + Txt(content));
    }
    // The number n is written as received, next to the text. It is not recomputed from the text,
    // so a test sees the length the kernel passed on.
    void OnBroadCast(int64_t id, const char* text, uint16_t n) override {
        log_.add("OnBroadCast " + Num(id) + " " + Txt(text) + " " + Num(n));
    }
    void OnChatVerifyCode(const char* text) override { log_.add("OnChatVerifyCode " + Txt(text)); }
    void OnUserBeOperatedNotify(int64_t op, int64_t user, uint8_t type, const char* d) override {
        log_.add("OnUserBeOperatedNotify " + Num(op) + " " + Num(user) + " " + Num(type) + " " +
                 Txt(d));
    }
    // The three texts are joined without spaces. Any of them may be null: a change that carries no
    // password gives "[t][s]null".
    void OnRoomPropertyChangedNotify(int64_t user, const char* topic, const char* sal,
                                     const char* pw, bool locked, bool enabled) override {
        log_.add("OnRoomPropertyChangedNotify " + Num(user) + " " + Txt(topic) + Txt(sal) +
                 Txt(pw) + " " + Num(locked) + " " + Num(enabled));
    }
    // Writes the count and the user of the first entry. The count is tested before e[0] is read,
    // so an empty list may come with any pointer.
    void OnBlackList(uint16_t count, const BlackListEntry* e) override {
        log_.add("OnBlackList " + Num(count) + (count ? " " + Num(e[0].userId) : ""));
    }
    // Like OnBlackList, but the first entry is shown by its value1, printed as a plain integer
    // rather than a dotted address.
    void OnBlackIPList(uint16_t count, const BlackIPListEntry* e) override {
        log_.add("OnBlackIPList " + Num(count) + (count ? " " + Num(e[0].value1) : ""));
    }
    void OnRoomStateChangedNotify(int64_t user, uint16_t type, bool value) override {
        log_.add("OnRoomStateChangedNotify " + Num(user) + " " + Num(type) + " " + Num(value));
    }
    void OnUserHermitStateChanged(int64_t user, bool hidden) override {
        log_.add("OnUserHermitStateChanged " + Num(user) + " " + Num(hidden));
    }
    // Each changed item is its kind followed by its value, so two items read "1[a] 2[]".
    void OnUserInfoChanged(const UserInfoChange* c) override {
        std::string line = "OnUserInfoChanged " + Num(c->userId) + " " + Num(c->itemCount);
        for (int i = 0; i < c->itemCount; ++i)
            line += " " + Num(c->items[i].kind) + Txt(c->items[i].value);
        log_.add(line);
    }
    void OnUserGeneralInfo(int64_t sender, uint16_t kind) override {
        log_.add("OnUserGeneralInfo " + Num(sender) + " " + Num(kind));
    }
    // The values are written in parameter order, with f6 ahead of the two flags: level 2, f6 9,
    // not new and f5 zero end as "2 9 0 1".
    void OnMessage5540Kind1(int64_t user, uint32_t level, uint32_t f6, bool isNew,
                            bool f5Zero) override {
        log_.add("OnMessage5540Kind1 " + Num(user) + " " + Num(level) + " " + Num(f6) + " " +
                 Num(isNew) + " " + Num(f5Zero));
    }
    void OnPeerNotify(int64_t user, uint32_t level, bool isNew) override {
        log_.add("OnPeerNotify " + Num(user) + " " + Num(level) + " " + Num(isNew));
    }
    void OnSellerNotify(int64_t user, bool isNew) override {
        log_.add("OnSellerNotify " + Num(user) + " " + Num(isNew));
    }
    // The parameters come as second, third, first, and the line keeps that order. A message whose
    // first byte is 1 and third field is 2 therefore ends "2 1 [t]".
    void OnMessage5362(int64_t second, uint8_t third, uint8_t first, const char* text) override {
        log_.add("OnMessage5362 " + Num(second) + " " + Num(third) + " " + Num(first) + " " +
                 Txt(text));
    }
    // Count and flag come first, then the id and profession count of the first user alone. An
    // empty list stops after the flag.
    void OnUserDataEx(const UserExtraEntry* users, int count, uint8_t flag) override {
        std::string line = "OnUserDataEx " + Num(count) + " " + Num(flag);
        if (count) line += " " + Num(users[0].userId) + " " + Num(users[0].professionCount);
        log_.add(line);
    }
    // Has the shape of OnUserDataEx, but the first user is shown by id and name joined together,
    // as in "5[ann]".
    void OnUserEnterEx(const UserEnterExEntry* users, int count, uint8_t flag) override {
        std::string line = "OnUserEnterEx " + Num(count) + " " + Num(flag);
        if (count) line += " " + Num(users[0].userId) + Txt(users[0].name);
        log_.add(line);
    }

  private:
    rctest::EventLog& log_;
};

// Records the microphone and media callbacks with the same line rules as BaseRecorder. Lists are
// written in the order received, without sorting, so the tests check the order as well.
class MediaRecorder : public IMediaProcess {
  public:
    explicit MediaRecorder(rctest::EventLog& log) : log_(log) {}
    // The queue is written front to back, so "2 11 12" means two waiting users with 11 ahead of
    // 12.
    void OnMicOrderList(const int64_t* users, uint8_t count) override {
        std::string line = "OnMicOrderList " + Num(count);
        for (int i = 0; i < count; ++i) line += " " + Num(users[i]);
        log_.add(line);
    }
    // Each mic is its index, a colon and whether video is supported. The index comes from the
    // entry, not from the loop, so gaps show: "0:1 2:0" has no mic 1.
    void OnMicInfoList(const MicInfo* mics, uint16_t count) override {
        std::string line = "OnMicInfoList " + Num(count);
        for (int i = 0; i < count; ++i)
            line += " " + Num(mics[i].micIndex) + ":" + Num(mics[i].videoSupported);
        log_.add(line);
    }
    // One group per mic gives index, speaker id, audio sample rate and video width. A mic without
    // a speaker reads "0:0:0:0". Height, channels and the other media fields are not written.
    void OnSpeakerList(const SpeakerInfo* s, uint8_t count) override {
        std::string line = "OnSpeakerList " + Num(count);
        for (int i = 0; i < count; ++i)
            line += " " + Num(s[i].micIndex) + ":" + Num(s[i].speaker) + ":" +
                    Num(s[i].audio.samplesPerSecond) + ":" + Num(s[i].video.width);
        log_.add(line);
    }
    // Operations named by a message number write their arguments as plain numbers.
    void OnMessage5341(uint8_t v) override { log_.add("OnMessage5341 " + Num(v)); }
    void OnMessage5414(uint8_t v) override { log_.add("OnMessage5414 " + Num(v)); }
    void OnVoiceChatRequest(int64_t r) override { log_.add("OnVoiceChatRequest " + Num(r)); }
    void OnMessage5332(uint8_t v, int64_t a, int64_t b) override {
        log_.add("OnMessage5332 " + Num(v) + " " + Num(a) + " " + Num(b));
    }
    void OnVoiceChatStop(int64_t s) override { log_.add("OnVoiceChatStop " + Num(s)); }
    void OnMessage5512(int64_t a, int64_t b, uint8_t v) override {
        log_.add("OnMessage5512 " + Num(a) + " " + Num(b) + " " + Num(v));
    }
    void OnGiveMic(int64_t a, int64_t b) override {
        log_.add("OnGiveMic " + Num(a) + " " + Num(b));
    }
    // The line has the mic before the minutes. On the wire 5354 has them the other way round, so
    // bytes 10 and 1 are recorded as "1 10".
    void OnMicTimeChanged(int64_t u, uint8_t mic, uint8_t minutes) override {
        log_.add("OnMicTimeChanged " + Num(u) + " " + Num(mic) + " " + Num(minutes));
    }
    void OnMessage5412(int64_t u, uint32_t v) override {
        log_.add("OnMessage5412 " + Num(u) + " " + Num(v));
    }
    // User, mic, type and state, in that order; the state is a bool and prints as 0 or 1.
    void OnManageMicStateNotify(int64_t u, uint8_t mic, uint8_t type, bool state) override {
        log_.add("OnManageMicStateNotify " + Num(u) + " " + Num(mic) + " " + Num(type) + " " +
                 Num(state));
    }
    void OnMessage5374(int64_t u, uint8_t v) override {
        log_.add("OnMessage5374 " + Num(u) + " " + Num(v));
    }
    // The server name is joined to its address, and the address stays an integer. The loopback
    // address on port 9000 reads "16777343:9000".
    void OnAVSChanged(uint32_t type, uint16_t count, const STRU_AVS_INFO* s) override {
        std::string line = "OnAVSChanged " + Num(type) + " " + Num(count);
        for (int i = 0; i < count; ++i)
            line += " " + Txt(s[i].name) + Num(s[i].address) + ":" + Num(s[i].port);
        log_.add(line);
    }

  private:
    rctest::EventLog& log_;
};

// Records gifts, balances, notices and awards. Its line for a gift record is built by the private
// helper Gift, so that 5528 and the gift info notice come out in the same form.
class ValueAddedRecorder : public IValueAddedProcess {
  public:
    explicit ValueAddedRecorder(rctest::EventLog& log) : log_(log) {}
    void OnSendGiftResult(uint8_t result, int64_t r, uint32_t gift, const char* name,
                          uint32_t count) override {
        log_.add("OnSendGiftResult " + Num(result) + " " + Num(r) + " " + Num(gift) + " " +
                 Txt(name) + " " + Num(count));
    }
    // The last five words are joined without separators, in parameter order, with w2 at the end.
    void OnMessage5525(int64_t a, int64_t b, uint32_t v, const char* t, uint32_t w1, uint32_t w3,
                       uint32_t w4, uint32_t w5, uint32_t w2) override {
        log_.add("OnMessage5525 " + Num(a) + " " + Num(b) + " " + Num(v) + " " + Txt(t) + " " +
                 Num(w1) + Num(w3) + Num(w4) + Num(w5) + Num(w2));
    }
    // The numbers keep the parameter order, which puts f10 before f7. With use 2, mark 1, begin
    // 10, f10 3 and f7 7 the middle of the line is "2 1 10 3 7". The sender and receiver names
    // follow, joined.
    void OnGiftNotify(int64_t s, int64_t r, uint32_t gift, const char* name, uint32_t use,
                      uint32_t mark, uint32_t begin, uint32_t f10, uint32_t f7, const char* sn,
                      const char* rn, uint8_t f13, const char* f14) override {
        log_.add("OnGiftNotify " + Num(s) + " " + Num(r) + " " + Num(gift) + " " + Txt(name) + " " +
                 Num(use) + " " + Num(mark) + " " + Num(begin) + " " + Num(f10) + " " + Num(f7) +
                 " " + Txt(sn) + Txt(rn) + " " + Num(f13) + " " + Txt(f14));
    }
    void OnMessage5528(const GiftInfo* g) override { log_.add("OnMessage5528 " + Gift(g)); }
    void OnGiftInfoNotify(const GiftInfo* g) override { log_.add("OnGiftInfoNotify " + Gift(g)); }
    // The balance is signed, so a negative one prints with its minus sign.
    void OnBalanceNotify(int64_t b) override { log_.add("OnBalanceNotify " + Num(b)); }
    void OnMessage5531(uint8_t v, const char* t) override {
        log_.add("OnMessage5531 " + Num(v) + " " + Txt(t));
    }
    // The control text and the content are joined, as in a chat line.
    void OnLoudSpeakerNotify(const LoudSpeakerInfo* l) override {
        log_.add("OnLoudSpeakerNotify " + Num(l->sender) + " " + Txt(l->senderName) + " " +
                 Num(l->speakerType) + " " + Txt(l->control) + Txt(l->content));
    }
    void OnMessage5451(const NoticeInfo5451* n) override {
        log_.add("OnMessage5451 " + Num(n->sender) + " " + Num(n->receiver) + " " + Txt(n->text) +
                 Txt(n->content));
    }
    // Each entry is written as awardCount/extra after the count. The count is the one passed with
    // the array, so the line shows how many entries the kernel kept, not how many a message
    // claimed.
    void OnAwardBIGsurprise(uint32_t mark, int64_t u, const char* name, uint32_t gift, uint32_t f5,
                            int count, const AwardSurpriseEntry* e) override {
        std::string line = "OnAwardBIGsurprise " + Num(mark) + " " + Num(u) + " " + Txt(name) +
                           " " + Num(gift) + " " + Num(f5) + " " + Num(count);
        for (int i = 0; i < count; ++i) line += " " + Num(e[i].awardCount) + "/" + Num(e[i].extra);
        log_.add(line);
    }
    // Each entry is written as multiple, the letter x and times; with a count of 0 nothing follows
    // it.
    void OnAwardPropList(uint32_t mark, int64_t u, const char* name, uint32_t gift, uint32_t max,
                         int count, const AwardPropEntry* e) override {
        std::string line = "OnAwardPropList " + Num(mark) + " " + Num(u) + " " + Txt(name) + " " +
                           Num(gift) + " " + Num(max) + " " + Num(count);
        for (int i = 0; i < count; ++i) line += " " + Num(e[i].multiple) + "x" + Num(e[i].times);
        log_.add(line);
    }
    // The last number is the gain, passed as a 64-bit value.
    void OnFireWorksNotify(int64_t u, const char* name, uint32_t gift, uint32_t use,
                           int64_t gain) override {
        log_.add("OnFireWorksNotify " + Num(u) + " " + Txt(name) + " " + Num(gift) + " " +
                 Num(use) + " " + Num(gain));
    }
    // Same fields as OnFireWorksNotify, with the text added in brackets at the end.
    void OnFireWorksNotifyEx(int64_t u, const char* name, uint32_t gift, uint32_t use, int64_t gain,
                             const char* text) override {
        log_.add("OnFireWorksNotifyEx " + Num(u) + " " + Txt(name) + " " + Num(gift) + " " +
                 Num(use) + " " + Num(gain) + " " + Txt(text));
    }

  private:
    // Of the two level arrays just senderLevels[0] and receiverLevels[4] are written, joined
    // together. With ten level bytes 1 to 10 on the wire these are 1 and 10, printed as "110",
    // which shows that the receiver's levels start after the sender's five.
    static std::string Gift(const GiftInfo* g) {
        return Num(g->sender) + Txt(g->senderName) + " " + Num(g->receiver) + Txt(g->receiverName) +
               " " + Num(g->giftId) + " " + Num(g->useCount) + " " + Txt(g->giftName) + " " +
               Num(g->value) + " " + Txt(g->text) + " " + Num(g->senderLevels[0]) +
               Num(g->receiverLevels[4]);
    }
    rctest::EventLog& log_;
};

// Root receiver handing out the three service recorders.
class RecorderRoot : public ISdkProcess {
  public:
    // The pointers are borrowed and may be null. A null stands for a receiver the application does
    // not offer.
    RecorderRoot(IBaseProcess* b, IMediaProcess* m, IValueAddedProcess* v)
        : base_(b), media_(m), va_(v) {}
    // Sets *out in each case, to null for an unknown id. The stored pointer has the interface type
    // of that id, so the caller must cast it back to the same type.
    bool QueryInterface(int id, void** out) override {
        switch (id) {
            case 100:
                *out = base_;
                break;
            case 200:
                *out = media_;
                break;
            case 300:
                *out = va_;
                break;
            default:
                *out = nullptr;
        }
        // A known id whose receiver is null also gives false, which is how a test plays an
        // application without that service.
        return *out != nullptr;
    }

  private:
    IBaseProcess* base_;
    IMediaProcess* media_;
    IValueAddedProcess* va_;
};

}  // namespace rectest
