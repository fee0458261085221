// driver room: enters a room on a room server and prints what happens: the
// visitor id (for a guest), the login result, "key agreed" and every message
// that follows, decoded.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/IBaseKernel.h"
#include "RoomKernel/IBaseProcess.h"
#include "RoomKernel/ISdkProcess.h"
#include "RoomKernel/base/pack/RoomLoginRecords.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/Command.h"

namespace {

std::string text(const char* gb) {
    return platform::gbToUtf8(gb ? gb : "");
}

// Prints every callback; ends the run on a failed login or a lost connection.
class PrintingReceiver : public IBaseProcess, public ISdkProcess {
  public:
    explicit PrintingReceiver(ISdkKernel* kernel) : kernel_(kernel) {}

    bool QueryInterface(int id, void** out) override {
        *out = id == 100 ? static_cast<IBaseProcess*>(this) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override { kernel_->RunTasks(); }

    void OnConnetAborted() override {
        print("connection lost");
        finish(1);
    }
    void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                     const char* salutatory, const char* roomPassword) override {
        (void)token;  // a secret: never printed
        print("login ok: token (hidden), room state " + std::to_string(roomState) + ", property " +
              std::to_string(roomProperty) + ", topic \"" + text(topic) + "\", welcome \"" +
              text(salutatory) + "\"");
    }
    void OnLoginFailed(int code, const char* reason) override {
        print("login failed: code " + std::to_string(code) + ", \"" + text(reason) + "\"");
        finish(1);
    }
    void OnVisitorUserInfo(int64_t id, const char* nick, uint16_t photo) override {
        print("visitor id " + std::to_string(id) + ", nick \"" + text(nick) + "\", photo " +
              std::to_string(photo));
    }
    void OnMessage5424(const RoomMessage5424* m) override {
        std::string line = "message 5424: \"" + text(m->mszTitle) + "\"";
        for (int i = 0; i < m->miCountA; ++i)
            line += " [" + text(m->mpListA[i].mszName) + ": " + text(m->mpListA[i].mszText) + "]";
        for (int i = 0; i < m->miCountB; ++i)
            line += " {" + text(m->mpListB[i].mszName) + ": " + text(m->mpListB[i].mszText) + "}";
        print(line);
    }
    void OnMessage5533(int64_t a, uint32_t b) override {
        print("message 5533: " + std::to_string(a) + ", " + std::to_string(b));
    }
    void keyAgreed() { print("key agreed"); }

    // Waits until the run ends or the time is up; the exit status.
    int wait(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, limit, [&] { return done_; });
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
    const int status = receiver.wait(std::chrono::seconds(seconds));
    base->LogoutRoom(static_cast<uint32_t>(roomId));
    kernel.Stop();
    return status;
}

driver::DriverCommandRegistration registration(driver::Command{
    "room", "--host H --port P --room ID [--user ID --password-file FILE|-] [--seconds N]",
    "Enters a room (as a guest without --user) and prints the visitor id, the login result, \"key "
    "agreed\" "
    "and the messages that follow, decoded, for N seconds (20) or until the login fails or the "
    "connection is "
    "lost.",
    runRoom});

}  // namespace
