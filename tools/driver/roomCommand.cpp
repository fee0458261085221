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
    explicit PrintingReceiver(ISdkKernel* kernel)
        : RoomCallbackPrinter([this](const std::string& l) { print(l); }), kernel_(kernel) {}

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
            default:
                *out = nullptr;
        }
        return *out != nullptr;
    }
    void OnTaskReady() override { kernel_->RunTasks(); }

    void OnConnetAborted() override {
        RoomCallbackPrinter::OnConnetAborted();
        finish(1);
    }
    void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                     const char* salutatory, const char* roomPassword) override {
        RoomCallbackPrinter::OnLoginSucc(token, roomState, roomProperty, topic, salutatory,
                                         roomPassword);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loggedIn_ = true;
        }
        cv_.notify_all();
    }
    void OnLoginFailed(int code, const char* reason) override {
        RoomCallbackPrinter::OnLoginFailed(code, reason);
        finish(1);
    }
    void keyAgreed() { print("key agreed"); }

    // Waits until the login succeeded or the run ended; true when logged in.
    bool waitLogin(std::chrono::steady_clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_until(lock, until, [&] { return loggedIn_ || done_; });
        return loggedIn_ && !done_;
    }
    // Waits until the run ends or the time is up; the exit status.
    int wait(std::chrono::steady_clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_until(lock, until, [&] { return done_; });
        return status_;
    }

  private:
    void print(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void finish(int status) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            status_ = status;
        }
        cv_.notify_all();
    }

    ISdkKernel* kernel_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool loggedIn_ = false;
    bool done_ = false;
    int status_ = 0;
};

int runRoom(const std::vector<std::string>& args) {
    const std::string host = driver::option(args, "--host", "127.0.0.1");
    const int port = std::atoi(driver::option(args, "--port", "0").c_str());
    const long long roomId = std::atoll(driver::option(args, "--room", "0").c_str());
    const long long userId = std::atoll(driver::option(args, "--user", "0").c_str());
    std::string password;
    if (!driver::secret(args, "--password", &password)) return 2;
    std::string roomPassword;
    if (!driver::secret(args, "--room-password", &roomPassword)) return 2;
    const int seconds = std::atoi(driver::option(args, "--seconds", "20").c_str());
    if (port <= 0 || port > 65535 || roomId <= 0 || roomId > 0xFFFFFFFFll) {
        std::fprintf(stderr, "driver room: --port and --room are required\n");
        return 2;
    }
    CKernel kernel;
    PrintingReceiver receiver(&kernel);
    kernel.RoomKernel().SetKeyAgreedObserver([&] { receiver.keyAgreed(); });
    kernel.SetProcess(&receiver);
    if (userId != 0)
        kernel.SetUserInfo(userId, driver::option(args, "--name", "").c_str(), password.c_str(), 0);
    void* service = nullptr;
    kernel.QueryKernel(100, &service);
    auto* base = static_cast<IBaseKernel*>(service);
    base->SetClientInfo("2.41.390", 0, 19);
    const std::string device = driver::option(args, "--device", "02:00:00:00:00:01");
    if (!base->LoginRoom(static_cast<uint32_t>(roomId), host.c_str(),
                         static_cast<unsigned short>(port), roomPassword.c_str(), device.c_str())) {
        std::fprintf(stderr, "driver room: cannot connect to %s:%d\n", host.c_str(), port);
        return 1;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const std::string say = driver::option(args, "--say", "");
    if (!say.empty() && receiver.waitLogin(until))
        base->SendChat(0, 0, "", "", platform::utf8ToGb(say).c_str());
    const int status = receiver.wait(until);
    base->LogoutRoom(static_cast<uint32_t>(roomId));
    kernel.Stop();
    return status;
}

driver::DriverCommandRegistration registration(driver::Command{
    "room",
    "--host H --port P --room ID [--user ID --password-file FILE|-] [--say TEXT] [--seconds N]",
    "Enters a room (as a guest without --user) and prints the visitor id, the login result, \"key "
    "agreed\" "
    "and every callback that follows as one decoded line (after the login it says TEXT in the room "
    "with --say), for N seconds (20) or until the login fails or the "
    "connection is "
    "lost.",
    runRoom});

}  // namespace
