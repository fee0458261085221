// driver room: enters a room on a room server and prints what happens: "key
// agreed" and every callback of the base, mic and gift services as one
// decoded line. With --say it sends one public chat line after the login.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/Command.h"
#include "tools/driver/RoomCallbackPrinter.h"

namespace {

// Prints every callback (RoomCallbackPrinter); ends the run on a failed
// login or a lost connection. Callbacks come on the network thread; the
// command's thread waits here.
class PrintingReceiver : public RoomCallbackPrinter, public ISdkProcess {
  public:
    // The function handed to the base calls print(), which locks mutex_. That member is built
    // after the base, so the function may only be called once the receiver is complete.
    explicit PrintingReceiver(ISdkKernel* kernel)
        : RoomCallbackPrinter([this](const std::string& l) { print(l); }), kernel_(kernel) {}

    // Maps the kernel's ids 100, 200 and 300 to the three callback interfaces. The cast to the
    // exact interface has to come before the conversion to void*, because a base part can lie at
    // another address than the whole object and the caller only sees the raw pointer.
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
            // An unknown id clears *out, so the caller gets a null pointer together with false.
            default:
                *out = nullptr;
        }
        return *out != nullptr;
    }
    // Runs the tasks directly on the calling thread; the command's thread sleeps in a wait and has
    // no loop that could take them.
    void OnTaskReady() override { kernel_->RunTasks(); }

    // The base prints its line before finish() wakes the command's thread, so the reason is out
    // before the run winds down. The two steps lock mutex_ one after the other, never nested,
    // since std::mutex cannot be locked twice by one thread.
    void OnConnetAborted() override {
        RoomCallbackPrinter::OnConnetAborted();
        finish(1);
    }
    void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                     const char* salutatory, const char* roomPassword) override {
        RoomCallbackPrinter::OnLoginSucc(token, roomState, roomProperty, topic, salutatory,
                                         roomPassword);
        {
            // Only the flag needs the lock here. The notify also reaches a thread in wait(), which
            // goes back to sleep because its condition looks at done_ alone.
            std::lock_guard<std::mutex> lock(mutex_);
            loggedIn_ = true;
        }
        cv_.notify_all();
    }
    void OnLoginFailed(int code, const char* reason) override {
        RoomCallbackPrinter::OnLoginFailed(code, reason);
        finish(1);
    }
    // Reached through the observer that runRoom sets; it goes through print() so its line cannot
    // mix with those of the callbacks.
    void keyAgreed() { print("key agreed"); }

    // Waits until the login succeeded or the run ended; true when logged in.
    bool waitLogin(std::chrono::steady_clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping, so a login that finished before this call is
        // not missed.
        cv_.wait_until(lock, until, [&] { return loggedIn_ || done_; });
        // False on a timeout and on a failed login, and also when the connection was lost after
        // the login but before this thread woke: then both flags are true.
        return loggedIn_ && !done_;
    }
    // Waits until the run ends or the time is up; the exit status.
    int wait(std::chrono::steady_clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        // When the time runs out done_ is still false and status_ keeps its initial 0, so staying
        // to the end counts as success; finish(1) makes it 1.
        cv_.wait_until(lock, until, [&] { return done_; });
        return status_;
    }

  private:
    // One lock covers the write and the flush, so lines from different threads stay whole, and
    // each appears at once even when the output is a pipe.
    void print(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void finish(int status) {
        {
            // Both fields change under one lock, so wait() cannot see done_ without its status.
            // The lock is released before the notify, so the woken thread does not run straight
            // into it.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            status_ = status;
        }
        cv_.notify_all();
    }

    // Borrowed from runRoom, which declares the kernel before the receiver, so the kernel is
    // destroyed after it.
    ISdkKernel* kernel_;
    // Guards loggedIn_, done_ and status_, and keeps the output lines apart.
    std::mutex mutex_;
    std::condition_variable cv_;
    bool loggedIn_ = false;
    bool done_ = false;
    int status_ = 0;
};

int runRoom(const driver::Args& args) {
    const std::string host = args.text("--host");
    const int64_t port = args.number("--port");
    const int64_t roomId = args.number("--room");
    const int64_t userId = args.number("--user");
    // Checked before the secrets are read, so a misplaced --password-file ends in a usage error
    // without its file being opened here.
    if (args.has("--password-file") && !args.has("--user"))
        return args.usageError("--password-file goes with --user ID");
    const std::string password = args.secret("--password-file").value_or("");
    const std::string roomPassword = args.secret("--room-password-file").value_or("");
    const int64_t seconds = args.number("--seconds");
    CKernel kernel;
    PrintingReceiver receiver(&kernel);
    // The observer and the receiver are both in place before LoginRoom, so the first events of the
    // connection already have somewhere to go.
    kernel.RoomKernel().SetKeyAgreedObserver([&] { receiver.keyAgreed(); });
    kernel.SetProcess(&receiver);
    // Valid ids start at 1, so 0 stands for a missing --user; the user info is then left unset and
    // the room is entered as a guest.
    if (userId != 0) kernel.SetUserInfo(userId, args.text("--name").c_str(), password.c_str(), 0);
    void* service = nullptr;
    kernel.QueryKernel(100, &service);
    // QueryKernel hands back an untyped pointer, so the type named here must be the interface that
    // belongs to id 100.
    auto* base = static_cast<IBaseKernel*>(service);
    base->SetClientInfo("2.41.390", 0, 19);
    const std::string device = args.text("--device");
    // The option's range of 1 to 65535 lets the port fit an unsigned short. A true result is not
    // yet a login: that arrives later as OnLoginSucc or OnLoginFailed.
    if (!base->LoginRoom(static_cast<uint32_t>(roomId), host.c_str(),
                         static_cast<unsigned short>(port), roomPassword.c_str(), device.c_str()))
        return args.failure("cannot connect to " + host + ":" + std::to_string(port));
    // One deadline serves both waits, so --seconds is the total stay: with 20, a login that takes
    // 3 seconds leaves 17. The steady clock keeps it unaffected by changes of the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const std::string say = args.text("--say");
    // Without --say the login is not waited for separately. If waitLogin gives false nothing is
    // sent, and the wait below returns at once, as the run has ended or the deadline has passed.
    if (!say.empty() && receiver.waitLogin(until))
        base->SendChat(0, 0, "", "", platform::utf8ToGb(say).c_str());
    // The status is taken before leaving, so a lost connection reported during the logout cannot
    // turn a full stay into a failure. Stop() then runs while the receiver still exists for late
    // callbacks.
    const int status = receiver.wait(until);
    base->LogoutRoom(static_cast<uint32_t>(roomId));
    kernel.Stop();
    return status;
}

// Constructed during static initialization, which is how the command gets registered. Options that
// runRoom reads without a check are either required (--port, --room) or have a default (--host,
// --seconds, --device).
driver::DriverCommandRegistration roomCommandRegistration({
    .name = "room",
    .summary = "enters a room and prints its callbacks decoded",
    .about = "Enters a room (as a guest without --user) and prints the visitor id, the login "
             "result, \"key agreed\" and every callback that follows as one decoded line (after "
             "the login it says TEXT in the room with --say), for N seconds or until the login "
             "fails or the connection is lost.",
    .options = driver::Options()
                   .text("--host", "HOST", "the room server")
                   .byDefault("127.0.0.1")
                   .nonEmpty()
                   .number("--port", "PORT", 1, 65535, "its port")
                   .required()
                   .number("--room", "ID", 1, driver::kMaxRoomId, "the room")
                   .required()
                   .number("--user", "ID", 1, driver::kMaxId, "enters as this user")
                   .text("--name", "NAME", "the user's name")
                   .secretFile("--password-file", "the user's password")
                   .secretFile("--room-password-file", "the room's password")
                   .text("--say", "TEXT", "a public chat line to say after the login")
                   .number("--seconds", "N", 1, driver::kMaxSeconds, "how long to stay")
                   .byDefault("20")
                   .text("--device", "MAC", "the device address sent")
                   .byDefault("02:00:00:00:00:01"),
    .run = runRoom,
});

}  // namespace
