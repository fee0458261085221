// driver road: the whole protocol road against the local service. Logs in to
// the account server, enters a room as that user, prints the user list, the
// mic list and the speakers, sends a chat line and sees it come back, sends a
// flower and a gift and sees the notices and the new balance, receives a push
// message; when the room names its media servers, joins one with the room
// token and receives every speaker's pictures and sound; then leaves and logs
// out. One line per callback; the last line says whether the whole road held.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/api/IMpsKernel.h"
#include "RoomKernel/api/IMpsProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/api/IValueAddedKernel.h"
#include "RoomKernel/api/IValueAddedProcess.h"
#include "RoomKernel/push/MpsPackets.h"
#include "omgSDK/RoomKernel/IOBaseKernel.h"
#include "omgSDK/RoomKernel/IOMGKernel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/Command.h"
#include "tools/driver/Print.h"
#include "tools/driver/RoadMedia.h"

namespace {

// Turns the GB text of the callbacks into UTF-8 for printing and comparing. A null pointer becomes
// an empty string, as a std::string cannot be built from null.
std::string U(const char* gb) {
    return gb ? platform::gbToUtf8(gb) : std::string();
}
using driver::N;

// Lines are printed from the main loop and from the room client's network thread; the lock keeps
// them whole.
std::mutex g_printMutex;
void Line(const std::string& s) {
    std::lock_guard<std::mutex> lock(g_printMutex);
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

// Account callbacks, run on the main loop as the application does.
class AccountReceiver : public IOMGProcess, public IOBaseProcess {
  public:
    explicit AccountReceiver(platform::RunLoop& loop) : loop_(loop) {}
    // Has to be set before SetProcess, since the task posted by OnTaskReady uses it unchecked.
    IOMGKernel* kernel = nullptr;
    // Plain members suffice here: the login callback and the wait in RunRoad both run on the main
    // loop, so no half-written answer can be seen.
    bool answered = false;
    int result = 0;
    int64_t userId = 0;

    // Gives the same interface for any id, unlike RoomReceiver, which chooses by id. The cast sets
    // the pointer to the IOBaseProcess part, as the class has two bases.
    int QueryInterface(int, void** out) override {
        *out = static_cast<IOBaseProcess*>(this);
        return 1;
    }
    void OnTaskReady() override {
        // Hands the work over to the loop, so that the kernel's callbacks run there and not on the
        // thread that announced them. The task holds a bare pointer to this receiver, which must
        // therefore still exist when it runs.
        loop_.post([this] { kernel->RunTasks(); });
    }
    void OnLoginRet(int r, int64_t id, const char* reason, uint8_t isNew) override {
        Line("account OnLoginRet result=" + N(r) + " userId=" + N(id) + " failReason=\"" +
             U(reason) + "\" isNew=" + N(isNew));
        answered = true;
        result = r;
        userId = id;
    }
    void OnUserInfo(int64_t, const char*, uint16_t, uint8_t, uint32_t, uint16_t, uint8_t, uint8_t,
                    uint8_t, const char*, const char*, const char*, const char*,
                    const char*) override {}
    void OnChgUserInfo(int, int, int64_t) override {}
    void OnStoreRoomList(const StoreRoomEntry*, int) override {}
    void OnUserValue(int64_t, int, const UserValueEntry*, int) override {}
    void OnStoreRoom(int64_t, int, uint8_t, const char*) override {}
    void OnStatusChg(int64_t, int) override {}

  private:
    platform::RunLoop& loop_;
};

// Room and push callbacks, run at once on the room client's network thread.
class RoomReceiver : public ISdkProcess,
                     public IBaseProcess,
                     public IMediaProcess,
                     public IValueAddedProcess,
                     public IMpsProcess {
  public:
    // Set before SetProcess, because OnTaskReady uses it directly on the network thread.
    ISdkKernel* kernel = nullptr;
    // Read on the network thread without a lock, so it must be set before the kernel gets this
    // receiver and left alone afterwards.
    std::string chatText;
    // Written by the callbacks and read by the waits on the main loop, hence atomic. They go from
    // false to true and never back, so a step may look at its flag long after the callback came.
    std::atomic<bool> loginOk{false}, loginFailed{false}, aborted{false}, keyAgreed{false},
        users{false}, mics{false}, speakers{false}, chatBack{false}, flowerBack{false},
        broadcastBack{false}, giftAnswer{false}, giftNotice{false}, pushed{false};
    // The number of notices is kept beside the balance, because the value alone cannot show that a
    // notice came: the new balance may equal the old one.
    std::atomic<int64_t> balance{-1};
    std::atomic<int> balanceNotices{0};
    // The id given by the account login. The callbacks compare senders with it to recognise what
    // this client sent itself.
    std::atomic<int64_t> self{0};
    std::atomic<uint32_t> token{0};
    std::atomic<bool> mediaServers{false};
    // Kept for the media leg; written on the network thread.
    std::mutex keptMutex;
    // A new list replaces the kept one, so the media leg works with the latest speakers and
    // servers.
    std::vector<SpeakerInfo> keptSpeakers;
    std::vector<driver::RoadMediaServer> keptServers;

    // The class has five bases, each at its own address. The cast picks the part that belongs to
    // the id before the type is lost in the void pointer; an unknown id gives null and false.
    bool QueryInterface(int id, void** out) override {
        switch (id) {
            case 100:
                *out = static_cast<IBaseProcess*>(this);
                break;
            case 200:
                *out = static_cast<IMediaProcess*>(this);
                break;
            case 300:
                *out = static_cast<IValueAddedProcess*>(this);
                break;
            case 400:
                *out = static_cast<IMpsProcess*>(this);
                break;
            default:
                *out = nullptr;
        }
        return *out != nullptr;
    }
    // Runs the tasks at once on the calling thread, where AccountReceiver posts them to the loop.
    // This is why the state of this class is atomic or locked.
    void OnTaskReady() override { kernel->RunTasks(); }

    void OnConnetAborted() override {
        Line("room OnConnetAborted");
        // Ends the wait for the room login early, so that a dropped connection does not use up the
        // whole step time.
        aborted = true;
    }
    void OnLoginSucc(uint32_t token, uint32_t state, int64_t property, const char* topic,
                     const char* salutatory, const char*) override {
        // The token is kept out of the printed line, since the media leg uses it to join.
        Line("room OnLoginSucc token=(hidden) state=" + N(state) + " property=" + N(property) +
             " topic=\"" + U(topic) + "\" salutatory=\"" + U(salutatory) + "\"");
        // The parameter hides the member, hence this->. The token is stored before loginOk is
        // raised, so whoever sees the flag also finds the token.
        this->token = token;
        loginOk = true;
    }
    void OnLoginFailed(int code, const char* reason) override {
        Line("room OnLoginFailed code=" + N(code) + " reason=\"" + U(reason) + "\"");
        loginFailed = true;
    }
    void OnUserEnter(const UserEntry* u) override {
        Line("room OnUserEnter userId=" + N(u->userId) + " name=\"" + U(u->name) + "\"");
    }
    void OnUserLeave(int64_t id, uint8_t type, const char* reason) override {
        Line("room OnUserLeave userId=" + N(id) + " type=" + N(type) + " reason=\"" + U(reason) +
             "\"");
    }
    void OnUserList(const UserEntry* list, uint16_t count) override {
        std::string s = "room OnUserList count=" + N(count);
        // The entries are turned into text right here, so nothing of the caller's list is kept
        // after the return.
        for (int i = 0; i < count; ++i)
            s += " " + N(list[i].userId) + ":\"" + U(list[i].name) + "\"";
        Line(s);
        users = true;
    }
    void OnFlower(int64_t sender, int64_t receiver, uint32_t index) override {
        Line("room OnFlower sender=" + N(sender) + " receiver=" + N(receiver) +
             " index=" + N(index));
        // Not expected for our own flower: RunRoad checks that this flag stays down.
        if (sender == self) flowerBack = true;
    }
    void OnChatMessage(uint8_t type, int64_t sender, int64_t receiver, const char* mood,
                       const char* control, const char* content) override {
        Line("room OnChatMessage type=" + N(type) + " sender=" + N(sender) +
             " receiver=" + N(receiver) + " content=\"" + U(content) + "\"");
        // Compared after conversion to UTF-8, as chatText is UTF-8 while the content arrives in
        // GB.
        if (sender == self && U(content) == chatText) chatBack = true;
    }
    void OnBroadCast(int64_t id, const char* text, uint16_t) override {
        Line("room OnBroadCast userId=" + N(id) + " text=\"" + U(text) + "\"");
        // The text is the same as that of the chat line, so which of the two came back is told by
        // the callback, not by the content.
        if (id == self && U(text) == chatText) broadcastBack = true;
    }
    void OnUserEnterEx(const UserEnterExEntry* list, int count, uint8_t flag) override {
        Line("room OnUserEnterEx count=" + N(count) + " flag=" + N(flag));
    }
    void OnUserDataEx(const UserExtraEntry*, int count, uint8_t flag) override {
        Line("room OnUserDataEx count=" + N(count) + " flag=" + N(flag));
    }

    void OnMicInfoList(const MicInfo* list, uint16_t count) override {
        std::string s = "mic OnMicInfoList count=" + N(count);
        for (int i = 0; i < count; ++i)
            s += " [mic " + N(list[i].micIndex) + " state=" + N(list[i].micState) +
                 " audio=" + N(list[i].audio.codecId) + "/" + N(list[i].audio.samplesPerSecond) +
                 " video=" + N(list[i].video.codecId) + "]";
        Line(s);
        mics = true;
    }
    void OnSpeakerList(const SpeakerInfo* list, uint8_t count) override {
        std::string s = "mic OnSpeakerList count=" + N(count);
        for (int i = 0; i < count; ++i) {
            const auto& p = list[i];
            s += " [mic " + N(p.micIndex) + " speaker=" + N(p.speaker);
            // The audio and video values are printed just for a speaker that has them; otherwise
            // that part of the text is left out.
            if (p.hasAudio)
                s += " audio=" + N(p.audio.codecId) + "/" + N(p.audio.samplesPerSecond) + "Hz/" +
                     N(p.audio.channels) + "ch/ch" + N(p.audio.channelId);
            if (p.hasVideo)
                s += " video=" + N(p.video.codecId) + "/" + N(p.video.width) + "x" +
                     N(p.video.height) + "@" + N(p.video.framesPerSecond) + "/ch" +
                     N(p.video.channelId);
            s += "]";
        }
        Line(s);
        {
            std::lock_guard<std::mutex> lock(keptMutex);
            // Copied under the lock, and the flag is raised afterwards, so that the step waiting
            // for the speakers finds the list in place.
            keptSpeakers.assign(list, list + count);
        }
        speakers = true;
    }
    void OnMicOrderList(const int64_t*, uint8_t count) override {
        Line("mic OnMicOrderList count=" + N(count));
    }
    void OnAVSChanged(uint32_t type, uint16_t count, const STRU_AVS_INFO* list) override {
        std::string s = "mic OnAVSChanged type=" + N(type) + " count=" + N(count);
        // Built in a local list first, so that the lock is held for no more than the move into
        // keptServers, and neither converting nor printing happens under it.
        std::vector<driver::RoadMediaServer> servers;
        for (int i = 0; i < count; ++i) {
            servers.push_back(
                {U(list[i].name), driver::MediaServerAddressText(list[i].address), list[i].port});
            s += " \"" + servers.back().name + "\":" + servers.back().address + ":" +
                 N(list[i].port);
        }
        Line(s);
        {
            std::lock_guard<std::mutex> lock(keptMutex);
            keptServers = std::move(servers);
        }
        // Raised last, after the servers are kept, because RunRoad reads the flag first and the
        // list second.
        mediaServers = true;
    }

    void OnSendGiftResult(uint8_t result, int64_t receiver, uint32_t gift, const char* name,
                          uint32_t count) override {
        Line("gift OnSendGiftResult result=" + N(result) + " receiver=" + N(receiver) +
             " gift=" + N(gift) + " name=\"" + U(name) + "\" count=" + N(count));
        // Any other result is printed but leaves the flag down, so the gift step then fails by
        // running out of time.
        if (result == 1) giftAnswer = true;  // 1: sent
    }
    void OnGiftNotify(int64_t sender, int64_t receiver, uint32_t gift, const char* name,
                      uint32_t count, uint32_t, uint32_t, uint32_t, uint32_t,
                      const char* senderName, const char* receiverName, uint8_t,
                      const char*) override {
        Line("gift OnGiftNotify sender=" + N(sender) + ":\"" + U(senderName) +
             "\" receiver=" + N(receiver) + ":\"" + U(receiverName) + "\" gift=" + N(gift) +
             " name=\"" + U(name) + "\" count=" + N(count));
        // Gifts of other users are printed too, but do not count for the road.
        if (sender == self) giftNotice = true;
    }
    void OnGiftInfoNotify(const GiftInfo* g) override {
        Line("gift OnGiftInfoNotify sender=" + N(g->sender) + " gift=" + N(g->giftId));
    }
    void OnBalanceNotify(int64_t b) override {
        Line("gift OnBalanceNotify balance=" + N(b));
        // The balance is stored before the count goes up. The waits look at the count first, so a
        // raised count means that the balance of that notice, or a later one, is there to read.
        balance = b;
        balanceNotices.fetch_add(1);
    }
    void OnLoudSpeakerNotify(const LoudSpeakerInfo* l) override {
        Line("gift OnLoudSpeakerNotify sender=" + N(l->sender) + " content=\"" + U(l->content) +
             "\"");
    }
    void OnAwardPropList(uint32_t, int64_t u, const char*, uint32_t g, uint32_t, int count,
                         const AwardPropEntry*) override {
        Line("gift OnAwardPropList user=" + N(u) + " gift=" + N(g) + " count=" + N(count));
    }
    void OnAwardBIGsurprise(uint32_t, int64_t u, const char*, uint32_t g, uint32_t, int count,
                            const AwardSurpriseEntry*) override {
        Line("gift OnAwardBIGsurprise user=" + N(u) + " gift=" + N(g) + " count=" + N(count));
    }
    void OnFireWorksNotify(int64_t u, const char*, uint32_t g, uint32_t c, int64_t p) override {
        Line("gift OnFireWorksNotify user=" + N(u) + " gift=" + N(g) + " count=" + N(c) +
             " gain=" + N(p));
    }

    void OnMpsNotify(unsigned char charset, const char* text) override {
        // The charset comes with each push, so the text is converted according to it and not by
        // the fixed GB conversion of U.
        Line("push OnMpsNotify charset=" + N(charset) + " text=\"" + MpsTextToUtf8(charset, text) +
             "\"");
        pushed = true;
    }
};

// The stand-in account's password when none is given.
constexpr const char* kRoadPassword = "road-pw";

// Goes through the legs in order and collects the names of failed steps in broken, which decides
// the last line and the exit code. A failed account login ends the run, since the room entry needs
// its user id; within the room a failed step is noted and the next one still runs.
int RunRoad(const driver::Args& args) {
    auto& settings = platform::Settings::instance();
    const std::string user = args.text("--user");
    const std::string password = args.secret("--password-file").value_or(kRoadPassword);
    const uint32_t roomId = uint32_t(args.number("--room"));
    const std::string roomHost = settings.getString("/room/host", "127.0.0.1");
    const auto roomPort = static_cast<unsigned short>(settings.getInt("/room/port", 4100));
    const std::string pushHost = settings.getString("/push/host", "127.0.0.1");
    const auto pushPort = static_cast<unsigned short>(settings.getInt("/push/port", 5000));
    // The limit of one step, not of the whole road: several silent steps add up at ten seconds
    // each.
    const int waitMs = 10000;
    platform::RunLoop& loop = platform::RunLoop::main();
    std::vector<std::string> broken;
    // Runs the main loop until done holds or the time is up. A timeout is printed and its name
    // recorded here, so the callers use the result just where the way forward depends on it.
    auto step = [&](const char* what, const std::function<bool()>& done) {
        if (!loop.runUntil(done, waitMs)) {
            Line(std::string("step failed: ") + what);
            broken.push_back(what);
            return false;
        }
        return true;
    };

    // 1. Account login.
    AccountReceiver account(loop);
    IOMGKernel* omg = nullptr;
    CreateOMGKernel(&omg);
    // Connected to the receiver before SetProcess, after which tasks may be announced.
    account.kernel = omg;
    omg->SetProcess(&account);
    void* service = nullptr;
    omg->QueryKernel(OMG_SERVICE_BASE, &service);
    auto* accountBase = static_cast<IOBaseKernel*>(service);
    // Kept in named strings because their c_str() pointers are used again for the room's
    // SetUserInfo further down.
    const std::string gbUser = platform::utf8ToGb(user), gbPassword = platform::utf8ToGb(password);
    accountBase->Login(gbUser.c_str(), gbPassword.c_str(), "3.0.911.0", "driver-road", "0,0", 19);
    // The wait comes first and the result is looked at only after an answer. A timeout has already
    // been recorded by step; a refusal is recorded in the branch, so broken.front() exists in both
    // cases.
    if (!step("account login", [&] { return account.answered; }) || account.result != 1) {
        if (account.answered) broken.push_back("account login refused");
        accountBase->Logout();
        Line("road broken: " + broken.front());
        return 1;
    }

    // 2. Room entry as that user, with the push connection beside it.
    RoomReceiver room;
    // Declared after room and so destroyed before it, since the kernel is given pointers and a
    // callback that refer to room.
    CKernel kernel;
    room.kernel = &kernel;
    // The id and the chat text are in place before SetProcess, so that callbacks on the network
    // thread do not compare with unset values.
    room.self = account.userId;
    room.chatText = "hello from the road";
    kernel.SetProcess(&room);
    kernel.RoomKernel().SetKeyAgreedObserver([&] {
        Line("room key agreed");
        room.keyAgreed = true;
    });
    kernel.SetUserInfo(account.userId, gbUser.c_str(), gbPassword.c_str(), 1);
    // Reused for three queries, so each answer is cast before the next one overwrites it. The ids
    // 300 and 400 match those that RoomReceiver answers for its value-added and push interfaces.
    void* p = nullptr;
    kernel.QueryKernel(100, &p);
    auto* base = static_cast<IBaseKernel*>(p);
    kernel.QueryKernel(300, &p);
    auto* valueAdded = static_cast<IValueAddedKernel*>(p);
    kernel.QueryKernel(400, &p);
    auto* mps = static_cast<IMpsKernel*>(p);
    base->SetClientInfo("2.41.390", 0, 19);
    mps->SetClientType(33);
    // A push connection that does not start is noted, but the room leg goes on without it; the
    // push step will then be judged by its own wait.
    if (!mps->Connect(pushHost.c_str(), pushPort)) broken.push_back("push connect");
    // A return of 1 means that the attempt was begun. Whether the room lets the user in comes
    // later, through the login callbacks.
    if (base->LoginRoom(roomId, roomHost.c_str(), roomPort, "", "02:00:00:00:00:01") != 1) {
        broken.push_back("room connect");
    } else if (step("room login",
                    [&] { return room.loginOk || room.loginFailed || room.aborted; }) &&
               room.loginOk) {
        // load() is needed in these lambdas: a bare return of the member would have the lambda
        // return the atomic itself, which cannot be copied.
        step("key agreement", [&] { return room.keyAgreed.load(); });
        step("user list", [&] { return room.users.load(); });
        step("mic list", [&] { return room.mics.load(); });
        step("speakers", [&] { return room.speakers.load(); });
        // Waits for a first notice and not for a certain value, so a balance of 0 passes as well.
        step("balance", [&] { return room.balanceNotices > 0; });
        // Remembered before the gift is sent, as the value that the new balance has to differ
        // from.
        const int64_t before = room.balance;
        // The room relays my chat line and flower to the others only (my
        // client shows them as it sends them); a broadcast comes back to
        // everybody, after what the room made of the two.
        base->SendChat(0, 0, "", "", platform::utf8ToGb(room.chatText).c_str());
        base->SendFlowers(777, 1);
        base->SendBroadcast(platform::utf8ToGb(room.chatText).c_str());
        step("chat and flower taken", [&] { return room.broadcastBack.load(); });
        // Holds at the first look when nothing was echoed. As the flags never go down, an echo
        // cannot be waited away: the step then runs its ten seconds and is recorded as failed.
        step("chat and flower not echoed", [&] { return !room.chatBack && !room.flowerBack; });
        // Read before the gift goes out. Read afterwards, it could already include the notice that
        // the gift caused, and the step below would wait for one more.
        const int notices = room.balanceNotices;
        valueAdded->UseGiftPropEx(777, 12, platform::utf8ToGb("rose").c_str(), 1, 0, "");
        step("gift answer", [&] { return room.giftAnswer.load(); });
        step("gift notice", [&] { return room.giftNotice.load(); });
        // Needs a later notice and a changed value. With 3 notices and a balance of 500 before, a
        // fourth notice of 500 does not pass, while one of 490 does.
        step("new balance",
             [&] { return room.balanceNotices > notices && room.balance != before; });
        // The flag may have been raised at any time since the push connection was started, so this
        // often needs no wait for a fresh message.
        step("push message", [&] { return room.pushed.load(); });
        // The media leg depends on the room having named servers; a room without them can still
        // hold the road.
        if (room.mediaServers) {
            driver::RoadMediaInput media;
            media.userId = account.userId;
            media.roomId = roomId;
            media.token = room.token;
            {
                // The network thread may replace both lists at any moment. They are copied under
                // the lock, which is released before the long media leg so that the callbacks are
                // not held up meanwhile.
                std::lock_guard<std::mutex> lock(room.keptMutex);
                media.servers = room.keptServers;
                media.speakers = room.keptSpeakers;
            }
            // Returns the names of its failed steps; they join the same list, so the last line
            // reports them beside the others.
            for (auto& b : driver::RunRoadMedia(media, Line)) {
                Line("step failed: " + b);
                broken.push_back(b);
            }
        } else {
            Line("the room named no media server: no media leg");
        }
        base->LogoutRoom(roomId);
        Line("room left");
    } else {
        // Reached when the login was refused, the connection was aborted or no answer came in
        // time.
        broken.push_back("room login");
    }
    // Reached whether or not the room was entered, because the push connection and the account
    // login exist beside it. The room client is stopped before its receiver goes out of scope.
    mps->Close();
    kernel.Stop();
    accountBase->Logout();
    Line("account logged out");
    if (broken.empty()) {
        Line("road held");
        return 0;
    }
    std::string why;
    // Joins the names with commas and puts none before the first: a failed gift answer and new
    // balance give "road broken: gift answer, new balance".
    for (const auto& b : broken) why += (why.empty() ? "" : ", ") + b;
    Line("road broken: " + why);
    return 1;
}

// The password is named by a file and not given as an option value; without the option RunRoad
// falls back to kRoadPassword.
driver::DriverCommandRegistration roadCommandRegistration({
    .name = "road",
    .summary = "the whole protocol road against the local service",
    .about = "Against the local service: account login, room entry as that user, user and mic "
             "lists, speakers, a chat line back, a flower, a gift with its notice and the new "
             "balance, a push message, the speakers' pictures and sound from the room's media "
             "server, leaving and logging out. One line per callback; the last line says whether "
             "the whole road held.",
    .options = driver::Options()
                   .text("--user", "NAME", "the account")
                   .byDefault("road")
                   .nonEmpty()
                   .secretFile("--password-file", "its password (default: the stand-in's)")
                   .number("--room", "ID", 1, driver::kMaxRoomId, "the room")
                   .byDefault("7"),
    .run = RunRoad,
});

}  // namespace
