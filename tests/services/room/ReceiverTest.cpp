// The kernel's receivers: every slot as a table of cases, delivered through
// the fake kernel's network thread as the real kernel does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomKernelReceiver.h"
#include "tests/services/room/FakeRoomKernel.h"

namespace rctest {
namespace {

using services::room::CRoomProcess;

// Flags print as YES or NO so that a bool can't be mistaken for one of the integers beside it in a
// recorded line.
std::string b(bool v) {
    return v ? "YES" : "NO";
}
// An int argument widens to int64_t here, so its sign survives: an int holding -1 prints "-1",
// while 0xFFFFFFFF held in 64 bits prints "4294967295". The expected lines rely on that difference
// to show how the receiver converted an unsigned value.
std::string n(int64_t v) {
    return std::to_string(v);
}

// Records each handler call as one line; counts calls off the network thread.
class RecordingHandler : public LRRoomKernelHandler {
  public:
    // Keeps a reference to the kernel for the thread check in add(), so the kernel must outlive
    // the handler.
    explicit RecordingHandler(FakeRoomKernel& kernel) : kernel_(kernel) {}

    // Returns a copy made under the lock, because the network thread appends to the list while the
    // test thread may be asking for it.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int offNet() {
        std::lock_guard<std::mutex> lock(mutex_);
        return offNet_;
    }

    // Passes the call to the fake kernel and records nothing, so a case's expected lines stay the
    // same however often the receiver calls it.
    void switchTheard() override { kernel_.RunTasks(); }
    void OnConnetAborted() override { add("OnConnetAborted"); }
    // The recorded line starts with the shorter "OnLoginSucc", and expected lines must use that
    // form. Texts go in brackets so that an empty one still shows, as [].
    void OnLoginSuccWithToken(int token, int state, int64_t property, const std::string& topic,
                              const std::string& salutatory, const std::string& psw) override {
        add("OnLoginSucc " + n(token) + " " + n(state) + " " + n(property) + " [" + topic + "][" +
            salutatory + "][" + psw + "]");
    }
    void OnLoginFailed(int code, const std::string& text) override {
        add("OnLoginFailed " + n(code) + " [" + text + "]");
    }
    void OnVisitorUserInfo(int64_t id, const std::string& nick, int photo) override {
        add("OnVisitorUserInfo " + n(id) + " [" + nick + "] " + n(photo));
    }
    void OnUserLeave(int64_t id, int type, const std::string& reason) override {
        add("OnUserLeave " + n(id) + " " + n(type) + " [" + reason + "]");
    }
    void OnFlowerFrom(int64_t from, int64_t to, int index) override {
        add("OnFlowerFrom " + n(from) + " " + n(to) + " " + n(index));
    }
    void OnChatMessage(int type, int64_t from, int64_t to, const std::string& mood,
                       const std::string& control, const std::string& content) override {
        add("OnChatMessage " + n(type) + " " + n(from) + " " + n(to) + " [" + mood + "][" +
            control + "][" + content + "]");
    }
    void OnBroadCast(int64_t id, const std::string& text) override {
        add("OnBroadCast " + n(id) + " [" + text + "]");
    }
    void OnChatVerifyCode(const std::string& text) override {
        add("OnChatVerifyCode [" + text + "]");
    }
    void OnUserBeOperatedNotify(int64_t op, int64_t user, int type,
                                const std::string& text) override {
        add("OnUserBeOperatedNotify " + n(op) + " " + n(user) + " " + n(type) + " [" + text + "]");
    }
    void OnRoomPropertyChangedNotify(int64_t id, const std::string& topic, const std::string& sal,
                                     const std::string& psw, bool locked, bool enabled) override {
        add("OnRoomPropertyChangedNotify " + n(id) + " [" + topic + "][" + sal + "][" + psw + "] " +
            b(locked) + " " + b(enabled));
    }
    void OnRoomStateChangedNotify(int64_t id, int type, bool value) override {
        add("OnRoomStateChangedNotify " + n(id) + " " + n(type) + " " + b(value));
    }
    void OnUserHermitStateChanged(int64_t id, bool hidden) override {
        add("OnUserHermitStateChanged " + n(id) + " " + b(hidden));
    }
    void OnUserInfoChanged(int64_t id, int type, const std::string& value) override {
        add("OnUserInfoChanged " + n(id) + " " + n(type) + " [" + value + "]");
    }
    void OnUserGeneralInfo(int64_t id, int type) override {
        add("OnUserGeneralInfo " + n(id) + " " + n(type));
    }
    void OnPeerNotify(int64_t id, int level, bool isNew) override {
        add("OnPeerNotify " + n(id) + " " + n(level) + " " + b(isNew));
    }
    void OnSellerNotify(int64_t id, bool isNew) override {
        add("OnSellerNotify " + n(id) + " " + b(isNew));
    }
    void OnUserDataEx(int64_t id, int peer, int vip, int seller, int applaud, int baby, int master,
                      int wealth, int flag, int proType, int proLevel, int proGrow,
                      bool isLast) override {
        add("OnUserDataEx " + n(id) + " " + n(peer) + " " + n(vip) + " " + n(seller) + " " +
            n(applaud) + " " + n(baby) + " " + n(master) + " " + n(wealth) + " " + n(flag) + " " +
            n(proType) + " " + n(proLevel) + " " + n(proGrow) + " " + b(isLast));
    }
    void OnUserEnter(int64_t id, const std::string& nick, int photo, int power, int state,
                     int voice, int flag, bool isLast) override {
        add("OnUserEnter " + n(id) + " [" + nick + "] " + n(photo) + " " + n(power) + " " +
            n(state) + " " + n(voice) + " " + n(flag) + " " + b(isLast));
    }
    // Writes the count ahead of the ids and reads exactly count entries, so two users 5 and 6 give
    // "OnMicOrderList 2 5 6" and a zero count never touches the pointer.
    void OnMicOrderList(const int64_t* users, int count) override {
        std::string line = "OnMicOrderList " + n(count);
        for (int i = 0; i < count; ++i) line += " " + n(users[i]);
        add(line);
    }
    void OnMicItem(int index, int video, int state, int timeLen, int64_t manager, int speak,
                   int kbps) override {
        add("OnMicItem " + n(index) + " " + n(video) + " " + n(state) + " " + n(timeLen) + " " +
            n(manager) + " " + n(speak) + " " + n(kbps));
    }
    void OnMicCount() override { add("OnMicCount"); }
    // The video and audio structs are left out of the line, so a speaker case checks only the two
    // ids and the mic index.
    void OnDstUserID(int64_t dst, int64_t speaker, int index, const STRU_VIDEO_INFO&,
                     const STRU_AUDIO_INFO&) override {
        add("OnDstUserID " + n(dst) + " " + n(speaker) + " " + n(index));
    }
    void OnSpeakerList() override { add("OnSpeakerList"); }
    void OnGiveMic(int64_t a, int64_t c) override { add("OnGiveMic " + n(a) + " " + n(c)); }
    void OnMicTimeChanged(int64_t id, int index, int minute) override {
        add("OnMicTimeChanged " + n(id) + " " + n(index) + " " + n(minute));
    }
    void OnManageMicStateNotify(int64_t id, int index, int type, bool state) override {
        add("OnManageMicStateNotify " + n(id) + " " + n(index) + " " + n(type) + " " + b(state));
    }
    // Each server is written as name:port. Its address is not part of the line, so the cases don't
    // compare it.
    void OnAVSChangedType(int type, int count, const STRU_AVS_INFO* list) override {
        std::string line = "OnAVSChangedType " + n(type) + " " + n(count);
        for (int i = 0; i < count; ++i)
            line += " " + std::string(list[i].name) + ":" + n(list[i].port);
        add(line);
    }
    void OnSendGiftResult(int result, int64_t id, int gift, const std::string& name,
                          int count) override {
        add("OnSendGiftResult " + n(result) + " " + n(id) + " " + n(gift) + " [" + name + "] " +
            n(count));
    }
    // Recorded under the shorter "OnGiftNotify". Both the gift notify slot and the gift info slot
    // end in this method, so the four trailing numbers (use, begin, recv, mark) show how each slot
    // filled them.
    void OnGiftNotifyWithFromId(int64_t from, const std::string& fromName, int64_t to,
                                const std::string& toName, int64_t gift,
                                const std::string& giftName, int use, int begin, int recv,
                                int mark) override {
        add("OnGiftNotify " + n(from) + " [" + fromName + "] " + n(to) + " [" + toName + "] " +
            n(gift) + " [" + giftName + "] " + n(use) + " " + n(begin) + " " + n(recv) + " " +
            n(mark));
    }
    void OnBalanceNotify(int64_t balance) override { add("OnBalanceNotify " + n(balance)); }
    // dump() writes compact JSON with the object keys in alphabetical order, which is why the
    // expected text has AwardCount first and userName last whatever order the receiver set them
    // in.
    void OnAwardBIGsurprise(const nlohmann::json& award) override {
        add("OnAwardBIGsurprise " + award.dump());
    }
    void OnAwardPropInfo(int mark, int64_t id, const std::string& name, int gift, int maxTimes,
                         int multiple, int times) override {
        add("OnAwardPropInfo " + n(mark) + " " + n(id) + " [" + name + "] " + n(gift) + " " +
            n(maxTimes) + " " + n(multiple) + " " + n(times));
    }
    void OnAwardPropList(const nlohmann::json& list, int mark) override {
        add("OnAwardPropList " + list.dump() + " " + n(mark));
    }
    void OnFireWorksNotify(int64_t id, const std::string& name, int gift, int use,
                           int64_t gain) override {
        add("OnFireWorksNotify " + n(id) + " [" + name + "] " + n(gift) + " " + n(use) + " " +
            n(gain));
    }
    // An absent text prints nil and an empty one prints [], so the push cases can tell an unknown
    // charset from a null pointer.
    void OnMpsNotifyWithData(const std::optional<std::string>& text) override {
        add("OnMpsNotifyWithData " + (text ? "[" + *text + "]" : std::string("nil")));
    }

  private:
    // Runs on whichever thread made the call. A call from the wrong thread is counted and its line
    // still kept, so a failing case shows both the transcript and the thread error. The check and
    // the append share one lock.
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!kernel_.onNetThread()) ++offNet_;
        lines_.push_back(std::move(line));
    }
    FakeRoomKernel& kernel_;
    // Guards both lines_ and offNet_, which are written during delivery and read from the test
    // body.
    std::mutex mutex_;
    std::vector<std::string> lines_;
    int offNet_ = 0;
};

// One row of a slot table: what to deliver and the complete transcript it must cause. The rows are
// plain data, so a new case needs no new test body.
struct SlotCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    // Receives the kernel's view of the receiver, split into base, media, valueAdded and mps.
    // Arguments built inside the lambda live until the slot returns, so a case can pass pointers
    // to its own locals.
    std::function<void(const FakeRoomKernel::Parts&)> deliver;
    // The lines in the order they must arrive. An empty list states that the delivery must reach
    // no recorded handler method.
    std::vector<std::string> expected;
};

// Has no state of its own: each row gets a new kernel, handler and receiver in the test body, so
// no row can see another's lines.
class ReceiverSlots : public ::testing::TestWithParam<SlotCase> {};

// The receiver under test sits between the fake kernel, which calls its slots, and the recording
// handler, which it calls with converted values. The row's lambda plays the kernel's side, and the
// handler's transcript is then compared as a whole.
TEST_P(ReceiverSlots, HandOnTheConvertedValues) {
    // The kernel is declared first and so destroyed last: the handler holds a reference to it, and
    // the receiver holds a pointer to the handler.
    FakeRoomKernel kernel;
    RecordingHandler handler(kernel);
    CRoomProcess receiver(&handler);
    // The receiver must be attached before the delivery, since the lambda reaches its slots
    // through the kernel.
    kernel.SetProcess(&receiver);
    kernel.deliver(GetParam().deliver);
    // Delivery happens on another thread, so the transcript is complete only once the kernel is
    // idle. ASSERT ends the test here rather than comparing a partial list.
    ASSERT_TRUE(kernel.waitIdle());
    // Number and order both count: an extra handler call fails the case just as a missing one
    // does.
    EXPECT_THAT(handler.lines(), ::testing::ElementsAreArray(GetParam().expected));
    EXPECT_EQ(handler.offNet(), 0);
    // The kernel is stopped while the receiver and handler still exist, because both are destroyed
    // before it at the end of the scope.
    kernel.stop();
}

// The name in the GB encoding that the slots take, while the expected lines hold it in UTF-8. It
// lives for the whole run, so the c_str() pointers taken in the lambdas stay valid.
const std::string kGbZhang = platform::utf8ToGb("张三");

// Fills an entry with values near the top of their ranges, so a wrong signed or unsigned
// conversion changes the printed number.
UserEnterExEntry enterEntry(int64_t id, const char* utf8Name) {
    UserEnterExEntry e;
    e.userId = id;
    const std::string gb = platform::utf8ToGb(utf8Name);
    // Copies the GB bytes, cuts them to the array size if needed and always ends with a
    // terminator. The full-name case later overwrites that terminator on purpose.
    std::snprintf(e.name, sizeof(e.name), "%s", gb.c_str());
    // The largest 16-bit value: it must come out as 65535, where a signed 16-bit reading would
    // give -1.
    e.photoNumber = 65535;
    // The top bit is set, and the handler takes a signed int, so the expected value is 2147483649
    // - 4294967296 = -2147483647.
    e.userState = 0x80000001u;
    // Above 127, as is the power below: read as signed bytes, 200 and 250 would come out as -56
    // and -6.
    e.voiceState = 200;
    e.power = 250;
    return e;
}

// Cases for the base part: login, chat, room and user notices. Several pass null texts, which must
// arrive as empty strings.
std::vector<SlotCase> baseCases() {
    return {
        {"ConnetAborted", [](const auto& p) { p.base->OnConnetAborted(); }, {"OnConnetAborted"}},
        {"LoginSucc",
         [](const auto& p) {
             // Four conversions in one call: the unsigned token becomes the int -1, the GB topic
             // becomes UTF-8, the tags are stripped from the salutatory to leave "hi", and the
             // null password becomes an empty text.
             p.base->OnLoginSucc(0xFFFFFFFFu, 3, -5, kGbZhang.c_str(), "<b>hi</b>", nullptr);
         },
         {"OnLoginSucc -1 3 -5 [张三][hi][]"}},
        {"LoginFailedNullText",
         [](const auto& p) { p.base->OnLoginFailed(4, nullptr); },
         {"OnLoginFailed 4 []"}},
        {"VisitorUserInfo",
         [](const auto& p) { p.base->OnVisitorUserInfo(90001, "guest", 65535); },
         {"OnVisitorUserInfo 90001 [guest] 65535"}},
        {"UserEnterAndUserListAreEmpty",
         [](const auto& p) {
             // These slots are called but must pass nothing on. The user details that reach the
             // handler in this table come through OnUserEnterEx instead.
             UserEntry u;
             p.base->OnUserEnter(&u);
             p.base->OnUserList(&u, 1);
             p.base->OnMessage5424(nullptr);
             p.base->OnBlackList(0, nullptr);
         },
         {}},
        {"UserLeave",
         [](const auto& p) { p.base->OnUserLeave(5, 1, "kick"); },
         {"OnUserLeave 5 1 [kick]"}},
        {"Flower", [](const auto& p) { p.base->OnFlower(1, 2, 40); }, {"OnFlowerFrom 1 2 40"}},
        {"ChatMessage",
         [](const auto& p) { p.base->OnChatMessage(2, 1, 2, "m", "c", kGbZhang.c_str()); },
         {"OnChatMessage 2 1 2 [m][c][张三]"}},
        {"BroadCast",
         [](const auto& p) { p.base->OnBroadCast(9, "all", 4); },
         {"OnBroadCast 9 [all]"}},
        {"ChatVerifyCode",
         [](const auto& p) { p.base->OnChatVerifyCode("http://v"); },
         {"OnChatVerifyCode [http://v]"}},
        {"UserBeOperated",
         [](const auto& p) { p.base->OnUserBeOperatedNotify(1, 2, 12, "why"); },
         {"OnUserBeOperatedNotify 1 2 12 [why]"}},
        {"RoomPropertyNullPassword",
         [](const auto& p) {
             // A null password is reported as an empty text, here together with both flags false.
             p.base->OnRoomPropertyChangedNotify(1, "t", "s", nullptr, false, false);
         },
         {"OnRoomPropertyChangedNotify 1 [t][s][] NO NO"}},
        {"RoomProperty",
         [](const auto& p) { p.base->OnRoomPropertyChangedNotify(1, "", "", "pw", true, true); },
         {"OnRoomPropertyChangedNotify 1 [][][pw] YES YES"}},
        {"RoomState",
         [](const auto& p) { p.base->OnRoomStateChangedNotify(3, 1, true); },
         {"OnRoomStateChangedNotify 3 1 YES"}},
        {"Hermit",
         [](const auto& p) { p.base->OnUserHermitStateChanged(3, false); },
         {"OnUserHermitStateChanged 3 NO"}},
        {"UserInfoChangedOneCallPerItem",
         [](const auto& p) {
             // One kernel message with two items turns into two handler calls in array order. The
             // first item is GB text and is converted; the second is a plain number sent as text.
             const UserInfoChangeItem items[] = {{1, kGbZhang.c_str()}, {0, "12"}};
             const UserInfoChange change{77, 2, items};
             p.base->OnUserInfoChanged(&change);
             // A count of zero with a null array must add no line, so the transcript still holds
             // just the two from the change above.
             const UserInfoChange none{77, 0, nullptr};
             p.base->OnUserInfoChanged(&none);
         },
         {"OnUserInfoChanged 77 1 [张三]", "OnUserInfoChanged 77 0 [12]"}},
        {"UserGeneralInfo",
         [](const auto& p) { p.base->OnUserGeneralInfo(4, 4102); },
         {"OnUserGeneralInfo 4 4102"}},
        {"PeerAndSeller",
         [](const auto& p) {
             // Three slots are called but two lines are expected: OnMessage5540Kind1 must stay
             // silent.
             p.base->OnPeerNotify(4, 5, true);
             p.base->OnSellerNotify(4, false);
             p.base->OnMessage5540Kind1(4, 1, 2, true, false);
         },
         {"OnPeerNotify 4 5 YES", "OnSellerNotify 4 NO"}},
        {"UserEnterExThreeEntries",
         [](const auto& p) {
             // The handler gets one call per entry, and isLast is YES only for the third, which
             // tells it that the batch is over. The batch's last argument, 1, is repeated as the
             // flag in each line.
             const UserEnterExEntry e[] = {enterEntry(1, "张三"), enterEntry(2, "b"),
                                           enterEntry(3, "c")};
             p.base->OnUserEnterEx(e, 3, 1);
         },
         {"OnUserEnter 1 [张三] 65535 250 -2147483647 200 1 NO",
          "OnUserEnter 2 [b] 65535 250 -2147483647 200 1 NO",
          "OnUserEnter 3 [c] 65535 250 -2147483647 200 1 YES"}},
        {"UserEnterExOneEntry",
         [](const auto& p) {
             // A lone entry is also the last one, so it must carry YES. The batch flag 0 is passed
             // through unchanged.
             const UserEnterExEntry e[] = {enterEntry(8, "z")};
             p.base->OnUserEnterEx(e, 1, 0);
         },
         {"OnUserEnter 8 [z] 65535 250 -2147483647 200 0 YES"}},
        {"UserEnterExFullName",
         [](const auto& p) {
             // enterEntry sets the numbers, then the name is filled to its very end. The receiver
             // has to stop at the array's size, and the expected line holds exactly 21 letters.
             UserEnterExEntry e = enterEntry(8, "");
             std::memset(e.name, 'x', sizeof(e.name));  // no terminator: 21 bytes at most
             p.base->OnUserEnterEx(&e, 1, 3);
         },
         {"OnUserEnter 8 [xxxxxxxxxxxxxxxxxxxxx] 65535 250 -2147483647 200 3 YES"}},
        {"UserEnterExEmptyBatch", [](const auto& p) { p.base->OnUserEnterEx(nullptr, 0, 1); }, {}},
        {"UserDataExWithAndWithoutProfession",
         [](const auto& p) {
             // Two entries in one batch, one with a profession and one without. The profession is
             // a local that the entry only points to, so it has to stay in scope until the slot
             // returns.
             USER_PROFESSION_INFO pro;
             pro.professionType = 2;
             pro.professionLevel = 3;
             pro.growthValue = 400;
             UserExtraEntry a;
             a.userId = 1;
             // Must be printed as 255, which shows that the level is read as unsigned.
             a.peerLevel = 255;
             a.vipLevel = 2;
             a.seller = 1;
             a.applaudCount = 10;
             a.babyCount = 11;
             a.masterCount = 12;
             a.wealthGodCount = 13;
             // The count and the pointer belong together: a count of 1 makes the receiver read one
             // profession, giving "2 3 400" after the batch flag 5.
             a.professionCount = 1;
             a.professions = &pro;
             // Only the id is set. With no profession, its three numbers must be reported as 0,
             // and as the second of two entries it carries the YES.
             UserExtraEntry c;
             c.userId = 2;
             const UserExtraEntry both[] = {a, c};
             p.base->OnUserDataEx(both, 2, 5);
         },
         {"OnUserDataEx 1 255 2 1 10 11 12 13 5 2 3 400 NO",
          "OnUserDataEx 2 0 0 0 0 0 0 0 5 0 0 0 YES"}},
    };
}

// Cases for the media part. Its two list slots with details, mics and speakers, report the items
// one by one and then make one closing call.
std::vector<SlotCase> mediaCases() {
    return {
        {"MicOrderList",
         [](const auto& p) {
             const int64_t users[] = {5, 6};
             p.media->OnMicOrderList(users, 2);
         },
         {"OnMicOrderList 2 5 6"}},
        {"MicInfoList",
         [](const auto& p) {
             // The first mic has its fields filled and the second only its index, so the second
             // line shows what an unfilled entry gives: zeros after the 2.
             MicInfo m[2];
             m[0].micIndex = 1;
             m[0].videoSupported = 0xFF;  // signed: -1
             // Unlike videoSupported above, this field is read as unsigned, so its highest value
             // stays 65535.
             m[0].micState = 65535;
             m[0].timeLength = 30;
             m[0].manager = 9;
             m[0].speakTime = 100;
             m[0].audio.bitRateKbps = 64;
             m[1].micIndex = 2;
             // Expect one OnMicItem per entry and then a single OnMicCount. The empty case that
             // follows shows that the closing call comes even when there are no mics.
             p.media->OnMicInfoList(m, 2);
         },
         {"OnMicItem 1 -1 65535 30 9 100 64", "OnMicItem 2 0 0 0 0 0 0", "OnMicCount"}},
        {"MicInfoListEmpty",
         [](const auto& p) { p.media->OnMicInfoList(nullptr, 0); },
         {"OnMicCount"}},
        {"SpeakerList",
         [](const auto& p) {
             SpeakerInfo s;
             s.destination = 1;
             s.speaker = 777;
             s.micIndex = 2;
             // Gives OnDstUserID for the speaker and then the closing OnSpeakerList.
             p.media->OnSpeakerList(&s, 1);
             // An empty list gives the closing call alone, which is the second OnSpeakerList in
             // the transcript.
             p.media->OnSpeakerList(nullptr, 0);
         },
         {"OnDstUserID 1 777 2", "OnSpeakerList", "OnSpeakerList"}},
        {"EmptySlots",
         [](const auto& p) {
             // Four media slots that must accept a call and tell the handler nothing.
             p.media->OnMessage5341(1);
             p.media->OnVoiceChatRequest(1);
             p.media->OnVoiceChatStop(1);
             p.media->OnMessage5374(1, 1);
         },
         {}},
        {"GiveMicTimeAndState",
         [](const auto& p) {
             // Three unrelated slots share one delivery, so their order in the transcript is
             // checked as well as their values.
             p.media->OnGiveMic(1, 2);
             p.media->OnMicTimeChanged(3, 1, 10);
             p.media->OnManageMicStateNotify(3, 2, 1, true);
         },
         {"OnGiveMic 1 2", "OnMicTimeChanged 3 1 10", "OnManageMicStateNotify 3 2 1 YES"}},
        {"AVSChanged",
         [](const auto& p) {
             STRU_AVS_INFO s;
             s.name = "avs";
             s.address = 0x0100007f;
             s.port = 7100;
             p.media->OnAVSChanged(1, 1, &s);
         },
         {"OnAVSChangedType 1 1 avs:7100"}},
    };
}

// Cases for gifts, balance and awards. Here the receiver does more than convert: it computes a
// count, drops entries and builds JSON.
std::vector<SlotCase> valueAddedCases() {
    return {
        {"SendGiftResult",
         [](const auto& p) { p.valueAdded->OnSendGiftResult(0, 5, 12, kGbZhang.c_str(), 3); },
         {"OnSendGiftResult 0 5 12 [张三] 3"}},
        // receive count = B + use count - A (A field10 = 3, B field7 = 10)
        {"GiftNotify",
         [](const auto& p) {
             // With these numbers the receive count is 10 + 5 - 3 = 12. The gift id is widened as
             // unsigned and stays 4294967295, the names are empty because this slot has none, and
             // 77 moves from before the 40 to the end of the line as the mark.
             p.valueAdded->OnGiftNotify(1, 2, 0xFFFFFFFFu, "rose", 5, 77, 40, 3, 10, "x", "y", 0,
                                        nullptr);
         },
         {"OnGiftNotify 1 [] 2 [] 4294967295 [rose] 5 40 12 77"}},
        {"GiftInfoNotify",
         [](const auto& p) {
             // The struct form of a gift reaches the same handler method, this time with both
             // names. Its last three numbers are fixed by the receiver: begin 1, receive count 0
             // and mark 0.
             GiftInfo g;
             g.sender = 1;
             g.senderName = kGbZhang.c_str();
             g.receiver = 2;
             g.receiverName = "li";
             g.giftId = 12;
             g.useCount = 9;
             g.giftName = "rose";
             p.valueAdded->OnGiftInfoNotify(&g);
         },
         {"OnGiftNotify 1 [张三] 2 [li] 12 [rose] 9 1 0 0"}},
        {"Balance",
         [](const auto& p) { p.valueAdded->OnBalanceNotify(-3); },
         {"OnBalanceNotify -3"}},
        {"BigSurpriseBounds",
         [](const auto& p) {
             // The second field decides: 499 is dropped, while 500 and 9000 are each reported, so
             // the limit of 500 is inclusive.
             const AwardSurpriseEntry e[] = {{1, 499, 10, 0}, {2, 500, 20, 0}, {3, 9000, 30, 0}};
             // The user id is wider than 32 bits. Only its low half goes into the JSON, so
             // 0x100000005 is reported as 5.
             p.valueAdded->OnAwardBIGsurprise(7, 0x100000005ll, "u", 12, 0, 3, e);
         },
         {R"(OnAwardBIGsurprise {"AwardCount":2,"AwardTimes":500,"aiGiftID":12,"jPoint":20,"userID":5,"userName":"u"})",
          R"(OnAwardBIGsurprise {"AwardCount":3,"AwardTimes":9000,"aiGiftID":12,"jPoint":30,"userID":5,"userName":"u"})"}},
        {"BigSurpriseNoEntries",
         [](const auto& p) {
             // The entry would pass the limit, but the count given is 0. The count governs, not
             // the array, so nothing is reported.
             const AwardSurpriseEntry e[] = {{1, 900, 10, 0}};
             p.valueAdded->OnAwardBIGsurprise(7, 5, "u", 12, 0, 0, e);
         },
         {}},
        {"AwardPropList",
         [](const auto& p) {
             // The middle entry has zero times and is skipped in both outputs: two OnAwardPropInfo
             // calls, then one list with the same two entries. An empty input still sends the
             // list, as [].
             const AwardPropEntry e[] = {{10, 2}, {50, 0}, {100, 1}};
             p.valueAdded->OnAwardPropList(7, 5, "u", 12, 3, 3, e);
         },
         {"OnAwardPropInfo 7 5 [u] 12 3 10 2", "OnAwardPropInfo 7 5 [u] 12 3 100 1",
          R"(OnAwardPropList [{"AwardPropMultiple":10,"AwardPropTimes":2},{"AwardPropMultiple":100,"AwardPropTimes":1}] 7)"}},
        {"AwardPropListEmpty",
         [](const auto& p) { p.valueAdded->OnAwardPropList(7, 5, "u", 12, 3, 0, nullptr); },
         {"OnAwardPropList [] 7"}},
        {"FireWorksBothKinds",
         [](const auto& p) {
             // 2 to the power 40 doesn't fit in 32 bits, so this shows that the gain keeps its
             // full width on the way to the handler.
             p.valueAdded->OnFireWorksNotify(1, "u", 12, 99, 1ll << 40);
             // The Ex slot ends in the same handler method, and its additional text is not passed
             // on.
             p.valueAdded->OnFireWorksNotifyEx(1, "u", 12, 99, 5, "extra");
         },
         {"OnFireWorksNotify 1 [u] 12 99 1099511627776", "OnFireWorksNotify 1 [u] 12 99 5"}},
    };
}

// Cases for the push part, where the first argument selects the charset: 0 is UTF-8, 1 is GB2312
// and 2 is GBK. A number outside these gives no text at all, while a null pointer gives an empty
// one.
std::vector<SlotCase> pushCases() {
    // Static so that the lambdas can use it without a capture and it still exists when they run,
    // long after this function has returned.
    static const std::string gb = platform::utf8ToGb("你好");
    return {
        {"Utf8",
         [](const auto& p) { p.mps->OnMpsNotify(0, "你好"); },
         {"OnMpsNotifyWithData [你好]"}},
        {"Gb2312",
         [](const auto& p) { p.mps->OnMpsNotify(1, gb.c_str()); },
         {"OnMpsNotifyWithData [你好]"}},
        {"Gbk",
         [](const auto& p) { p.mps->OnMpsNotify(2, gb.c_str()); },
         {"OnMpsNotifyWithData [你好]"}},
        {"UnknownCharset",
         [](const auto& p) { p.mps->OnMpsNotify(7, "x"); },
         {"OnMpsNotifyWithData nil"}},
        {"NullText",
         [](const auto& p) { p.mps->OnMpsNotify(0, nullptr); },
         {"OnMpsNotifyWithData []"}},
    };
}

// Shared by the four tables, so that a failure shows the row's name instead of its index.
auto caseName = [](const auto& info) { return std::string(info.param.name); };
// The prefix and the row's name form the full test name, such as
// Base/ReceiverSlots.HandOnTheConvertedValues/LoginSucc. Each table needs its own prefix because
// they instantiate the same suite.
INSTANTIATE_TEST_SUITE_P(Base, ReceiverSlots, ::testing::ValuesIn(baseCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Media, ReceiverSlots, ::testing::ValuesIn(mediaCases()), caseName);
INSTANTIATE_TEST_SUITE_P(ValueAdded, ReceiverSlots, ::testing::ValuesIn(valueAddedCases()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Push, ReceiverSlots, ::testing::ValuesIn(pushCases()), caseName);

// An interface id and whether the receiver must have a part for it.
struct InterfaceCase {
    int id;
    bool served;
};

class ReceiverInterfaces : public ::testing::TestWithParam<InterfaceCase> {};

// Needs no kernel: the query is answered by the receiver itself, and the plain base handler is
// enough to construct one.
TEST_P(ReceiverInterfaces, ServeTheFourServicesAndNothingElse) {
    LRRoomKernelHandler handler;
    CRoomProcess receiver(&handler);
    // Starts as a non-null pointer, so a refused query that left it untouched would fail the check
    // below.
    void* out = &handler;  // overwritten either way
    EXPECT_EQ(receiver.QueryInterface(GetParam().id, &out), GetParam().served);
    EXPECT_EQ(out != nullptr, GetParam().served);
}

INSTANTIATE_TEST_SUITE_P(Ids, ReceiverInterfaces,
                         ::testing::Values(InterfaceCase{100, true}, InterfaceCase{200, true},
                                           InterfaceCase{300, true}, InterfaceCase{400, true},
                                           InterfaceCase{500, false}, InterfaceCase{0, false},
                                           InterfaceCase{-1, false}),
                         [](const auto& info) {
                             // Test names can't contain a minus sign, so -1 becomes "minus1".
                             return (info.param.id < 0 ? "minus" + n(-info.param.id)
                                                       : n(info.param.id));
                         });

// Reported as ReceiverInterfaces, while the rows above run as Ids/ReceiverInterfaces, so the plain
// test and the fixture of the same name don't clash.
TEST(ReceiverInterfaces, EachIdGivesItsOwnPart) {
    LRRoomKernelHandler handler;
    CRoomProcess receiver(&handler);
    void* parts[4] = {};
    // Walks the ids 100, 200, 300 and 400 into slots 0 to 3.
    for (int i = 0; i < 4; ++i) receiver.QueryInterface(100 * (i + 1), &parts[i]);
    // Neighbouring parts must differ. Two null results would compare equal, so this also fails
    // when two queries in a row give nothing.
    EXPECT_NE(parts[0], parts[1]);
    EXPECT_NE(parts[1], parts[2]);
    EXPECT_NE(parts[2], parts[3]);
    // A null output pointer is refused even for an id that is served.
    EXPECT_FALSE(receiver.QueryInterface(100, nullptr));
}

}  // namespace
}  // namespace rctest
