// driver account: logs in to the account server and prints every callback as
// one line (its name, then its fields; texts in UTF-8). With --session it
// also fetches user info, favourite rooms and user value, changes the status
// and logs out.
#include <cstdio>
#include <string>

#include "omgSDK/RoomKernel/IOBaseKernel.h"
#include "omgSDK/RoomKernel/IOMGKernel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/Command.h"

namespace {

// Signs in through the account kernel and shows what it calls back. RunAccount connects a
// PrintingReceiver to the kernel, sends requests and turns the main loop until the receiver's
// fields show the answer or time runs out. OnTaskReady feeds that loop with the kernel's RunTasks,
// so the waits are also what drives the kernel's work. Texts go out to the kernel in GB and are
// turned back to UTF-8 for printing.
std::string U(const char* gb) {
    return gb != nullptr ? platform::gbToUtf8(gb) : std::string();
}

// Does what the application's receiver does: every callback on the main loop.
class PrintingReceiver : public IOMGProcess, public IOBaseProcess {
  public:
    explicit PrintingReceiver(platform::RunLoop& loop) : loop_(loop) {}
    IOMGKernel* kernel = nullptr;
    // Counts printed callbacks, whichever they are; RunAccount compares it with an earlier value
    // to see that the session's answers have come.
    int lines = 0;
    // Kept apart from loginResult, whose starting 0 could not be told from an answer of 0.
    bool loginAnswered = false;
    int loginResult = 0;
    int64_t userId = 0;

    // The interface number is ignored. The cast matters: with two base classes the IOBaseProcess
    // part may lie at another address than this, and a void pointer loses the type needed to
    // adjust it later.
    int QueryInterface(int, void** receiver) override {
        *receiver = static_cast<IOBaseProcess*>(this);
        return 1;
    }
    // Only posts the work, so RunTasks runs from the loop and not inside this call. The posted
    // task holds a bare this, so receiver and kernel must still exist when it runs.
    void OnTaskReady() override {
        loop_.post([this] { kernel->RunTasks(); });
    }
    void OnLoginRet(int result, int64_t id, const char* reason, uint8_t isNew) override {
        // The strings made by U live until the end of this whole call, so their c_str pointers
        // hold while Print uses them.
        Print("OnLoginRet result=%d userId=%lld failReason=\"%s\" isNew=%u", result,
              static_cast<long long>(id), U(reason).c_str(), unsigned(isNew));
        loginAnswered = true;
        loginResult = result;
        userId = id;
    }
    void OnUserInfo(int64_t id, const char* name, uint16_t photo, uint8_t sex, uint32_t online,
                    uint16_t year, uint8_t month, uint8_t day, uint8_t country,
                    const char* province, const char* city, const char* intro, const char* mood,
                    const char* blood) override {
        Print(
            "OnUserInfo userId=%lld name=\"%s\" photo=%u sex=%u totalOnlineTime=%u "
            "birthday=%u-%u-%u "
            "country=%u province=\"%s\" city=\"%s\" intro=\"%s\" mood=\"%s\" bloodType=\"%s\"",
            static_cast<long long>(id), U(name).c_str(), unsigned(photo), unsigned(sex), online,
            unsigned(year), unsigned(month), unsigned(day), unsigned(country), U(province).c_str(),
            U(city).c_str(), U(intro).c_str(), U(mood).c_str(), U(blood).c_str());
    }
    void OnChgUserInfo(int result, int option, int64_t id) override {
        Print("OnChgUserInfo result=%d option=%d userId=%lld", result, option,
              static_cast<long long>(id));
    }
    // One room 10001 named abc prints as OnStoreRoomList count=1 10001:"abc"; with a count of 0
    // the entries are not read and the line ends after the count.
    void OnStoreRoomList(const StoreRoomEntry* entries, int count) override {
        std::string rooms;
        for (int i = 0; i < count; ++i)
            rooms +=
                " " + std::to_string(entries[i].miRoomId) + ":\"" + U(entries[i].mpRoomName) + "\"";
        Print("OnStoreRoomList count=%d%s", count, rooms.c_str());
    }
    void OnUserValue(int64_t id, int sum, const UserValueEntry* entries, int count) override {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += " {serviceType=" + std::to_string(entries[i].mbyServiceType) +
                      " userLevel=" + std::to_string(entries[i].mbyUserLevel) +
                      " growValue=" + std::to_string(entries[i].miGrowValue) + "}";
        Print("OnUserValue userId=%lld valueSum=%d count=%d%s", static_cast<long long>(id), sum,
              count, values.c_str());
    }
    void OnStoreRoom(int64_t id, int roomId, uint8_t op, const char* name) override {
        Print("OnStoreRoom userId=%lld roomId=%d operation=%u roomName=\"%s\"",
              static_cast<long long>(id), roomId, unsigned(op), U(name).c_str());
    }
    void OnStatusChg(int64_t id, int type) override {
        Print("OnStatusChg userId=%lld type=%d", static_cast<long long>(id), type);
    }

  private:
    // The arguments pass through to printf as they are, so each caller must cast them to fit the
    // format: 64-bit ids to long long for %lld, small integers to unsigned for %u.
    template <class... A>
    void Print(const char* format, A... args) {
        std::printf(format, args...);
        std::printf("\n");
        // Without the flush, output into a pipe or file would stay in the buffer and not appear as
        // the callbacks come.
        std::fflush(stdout);
        ++lines;
    }
    platform::RunLoop& loop_;
};

int RunAccount(const driver::Args& args) {
    auto& settings = platform::Settings::instance();
    const std::string host = args.text("--host");
    const std::string user = args.text("--user");
    const std::string password = args.secret("--password-file").value_or("");
    // The one given host fills all three places, so no host from the settings remains in the list.
    if (!host.empty()) settings.set("/account/hosts", nlohmann::json::array({host, host, host}));
    if (args.has("--port")) settings.set("/account/port", args.number("--port"));
    platform::RunLoop& loop = platform::RunLoop::main();
    PrintingReceiver receiver(loop);
    IOMGKernel* kernel = nullptr;
    CreateOMGKernel(&kernel);
    // Must come before SetProcess: from then on the kernel can call OnTaskReady, whose task uses
    // this pointer unchecked.
    receiver.kernel = kernel;
    kernel->SetProcess(&receiver);
    void* service = nullptr;
    kernel->QueryKernel(OMG_SERVICE_BASE, &service);
    auto* base = static_cast<IOBaseKernel*>(service);

    const std::string gbUser = platform::utf8ToGb(user);
    const std::string gbPassword = platform::utf8ToGb(password);
    base->Login(gbUser.c_str(), gbPassword.c_str(), "3.0.911.0", "driver", "0,0", 19);
    if (!loop.runUntil([&] { return receiver.loginAnswered; }, 20000)) {
        std::printf("login unanswered after 20 s\n");
        base->Logout();
        return 1;
    }
    if (receiver.loginResult != 1) {
        base->Logout();
        return args.failure("the login was refused");
    }
    int status = 0;
    if (args.has("--session")) {
        // With one line printed by the login, before is 1 and the wait ends at 4. A further
        // request here that prints its own answer needs the 3 raised too.
        const int before = receiver.lines;
        base->GetUserInfo(receiver.userId);
        base->GetStoreRoomList();
        base->GetUserValue(receiver.userId);
        if (!loop.runUntil([&] { return receiver.lines >= before + 3; }, 20000)) {
            std::printf("session answers incomplete after 20 s\n");
            status = 1;
        }
        base->ChangeStatus(0, 0);
        // Runs what is already due on the loop; an OnStatusChg is neither awaited nor counted in
        // the exit status.
        loop.runUntilIdle();
    }
    base->Logout();
    std::printf("Logout\n");
    return status;
}

// The port's range and the required user and password are declared here, which is why RunAccount
// has no checks of its own for them.
driver::DriverCommandRegistration accountCommandRegistration({
    .name = "account",
    .summary = "logs in to the account server and prints its callbacks",
    .about = "Logs in to the account server (hosts and port from the settings unless given) and "
             "prints every callback as one line: OnLoginRet, OnUserInfo, OnStoreRoomList, "
             "OnUserValue, ... With --session it also fetches user info, favourite rooms and "
             "user value, sends the status change and logs out. Exit status 0 when the login "
             "(and session) succeeded.",
    .options = driver::Options()
                   .text("--host", "HOST", "the account server (all three of its hosts)")
                   .nonEmpty()
                   .number("--port", "PORT", 1, 65535, "its port")
                   .text("--user", "NAME", "the account")
                   .required()
                   .nonEmpty()
                   .secretFile("--password-file", "the password")
                   .required()
                   .nonEmpty()
                   .flag("--session", "user info, favourite rooms, user value, a status change"),
    .run = RunAccount,
});

}  // namespace
