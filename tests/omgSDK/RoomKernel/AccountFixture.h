// A fresh account kernel on a manual clock against stand-in servers on
// loopback, with a receiver that does what the application's does: its
// OnTaskReady posts to the test's main loop, which runs the kernel's tasks.
// Every callback is recorded as one line, with whether it ran on that loop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "localservice/account/AccountServer.h"
#include "localservice/common/Bytes.h"
#include "omgSDK/RoomKernel/COMGKernel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tests/support/Wait.h"

namespace omgtest {

// Holds the plumbing that lets a test drive the kernel from one thread and read the outcome as
// text. A call on `base` sends a packet to the server. When work is ready, `OnTaskReady` posts
// `RunTasks` to `loop`, which makes progress while the test waits in `Until`. The resulting
// callback becomes a line in `log`, which tests match by prefix or compare whole. `StartOne` must
// come before `Login`, because `base` is null until `MakeKernel` has run. This key goes to both
// the server and the kernel settings, so the two sides agree.
constexpr const char* kKey = "Tk7pQ2zM";

class Receiver : public IOMGProcess, public IOBaseProcess {
  public:
    Receiver(platform::RunLoop& loop, rctest::EventLog& log) : loop_(loop), log_(log) {}

    void Bind(IOMGKernel* kernel) { kernel_->store(kernel); }
    void Unbind() { kernel_->store(nullptr); }

    // The id is ignored. The cast matters because the class has two bases: a caller that reads the
    // void pointer back as `IOBaseProcess` needs the address of that base part.
    int QueryInterface(int id, void** receiver) override {
        *receiver = static_cast<IOBaseProcess*>(this);
        return 1;
    }
    void OnTaskReady() override {
        // The closure holds its own reference to the cell and does not capture `this`, so a task
        // still queued does not depend on the receiver being alive.
        std::shared_ptr<std::atomic<IOMGKernel*>> cell = kernel_;
        loop_.post([cell] {
            // The pointer is read when the task runs, not when it is posted, so a task left over
            // after `Unbind` finds null and does nothing.
            if (IOMGKernel* k = cell->load()) k->RunTasks();
        });
    }
    void OnLoginRet(int result, int64_t userId, const char* reason, uint8_t isNew) override {
        Add("OnLoginRet result=" + std::to_string(result) + " user=" + std::to_string(userId) +
            " reason=" + ls::utf8(reason) + " new=" + std::to_string(isNew));
    }
    void OnUserInfo(int64_t userId, const char* name, uint16_t photo, uint8_t sex, uint32_t online,
                    uint16_t year, uint8_t month, uint8_t day, uint8_t country,
                    const char* province, const char* city, const char* intro, const char* mood,
                    const char* blood) override {
        Add("OnUserInfo user=" + std::to_string(userId) + " name=" + ls::utf8(name) +
            " photo=" + std::to_string(photo) + " sex=" + std::to_string(sex) +
            " online=" + std::to_string(online) + " birthday=" + std::to_string(year) + "-" +
            std::to_string(month) + "-" + std::to_string(day) +
            " country=" + std::to_string(country) + " province=" + ls::utf8(province) +
            " city=" + ls::utf8(city) + " intro=" + ls::utf8(intro) + " mood=" + ls::utf8(mood) +
            " blood=" + ls::utf8(blood));
    }
    void OnChgUserInfo(int result, int option, int64_t userId) override {
        Add("OnChgUserInfo result=" + std::to_string(result) + " option=" + std::to_string(option) +
            " user=" + std::to_string(userId));
    }
    void OnStoreRoomList(const StoreRoomEntry* entries, int count) override {
        std::string line = "OnStoreRoomList count=" + std::to_string(count);
        // With a count of zero the loop is skipped and `entries` is not touched, leaving just
        // "count=0".
        for (int i = 0; i < count; ++i)
            line +=
                " " + std::to_string(entries[i].miRoomId) + ":" + ls::utf8(entries[i].mpRoomName);
        Add(line);
    }
    void OnUserValue(int64_t userId, int sum, const UserValueEntry* entries, int count) override {
        std::string line = "OnUserValue user=" + std::to_string(userId) +
                           " sum=" + std::to_string(sum) + " count=" + std::to_string(count);
        // Each entry is added as service type, level and grow value, for example " 1/3/500".
        for (int i = 0; i < count; ++i)
            line += " " + std::to_string(entries[i].mbyServiceType) + "/" +
                    std::to_string(entries[i].mbyUserLevel) + "/" +
                    std::to_string(entries[i].miGrowValue);
        Add(line);
    }
    void OnStoreRoom(int64_t userId, int roomId, uint8_t op, const char* name) override {
        Add("OnStoreRoom user=" + std::to_string(userId) + " room=" + std::to_string(roomId) +
            " op=" + std::to_string(op) + " name=" + ls::utf8(name));
    }
    void OnStatusChg(int64_t userId, int type) override {
        Add("OnStatusChg user=" + std::to_string(userId) + " type=" + std::to_string(type));
    }

    // Must be set before the first callback. A default thread id equals that of no running thread,
    // so every line would be marked.
    std::thread::id mainThread;

  private:
    void Add(std::string line) {
        // The mark goes at the end, so waiting on a prefix still works while a comparison with the
        // whole line fails.
        if (std::this_thread::get_id() != mainThread) line += " OFF-MAIN";
        log_.add(std::move(line));
    }
    platform::RunLoop& loop_;
    rctest::EventLog& log_;
    std::shared_ptr<std::atomic<IOMGKernel*>> kernel_ =
        std::make_shared<std::atomic<IOMGKernel*>>(nullptr);
};

class AccountTest : public testing::Test {
  protected:
    // The test body runs on this same thread and calls `Until`, so this is the thread that runs
    // the loop.
    void SetUp() override { receiver.mainThread = std::this_thread::get_id(); }
    void TearDown() override {
        // Unbinding comes first: a `RunTasks` still queued in the loop must not reach a kernel
        // that is already destroyed.
        receiver.Unbind();
        kernel.reset();
    }

    // Hosts: default, first alternate, second alternate.
    void MakeKernel(const std::string& h0, const std::string& h1, const std::string& h2,
                    uint16_t port) {
        // The settings are filled before the kernel is built, so the values are in place however
        // early it reads them.
        settings.set("/account/hosts", nlohmann::json::array({h0, h1, h2}));
        settings.set("/account/port", port);
        settings.set("/crypto/sharedKey", kKey);
        kernel = std::make_unique<COMGKernel>(clock, settings);
        kernel->SetProcess(&receiver);
        receiver.Bind(kernel.get());
        void* service = nullptr;
        ASSERT_TRUE(kernel->QueryKernel(100, &service));
        base = static_cast<IOBaseKernel*>(service);
    }
    // One server on 127.0.0.1 that all three hosts name.
    void StartOne() {
        server = std::make_unique<ls::AccountServer>(kKey, "127.0.0.1");
        // Port 0 lets the system pick a free port. The real number is known only once the server
        // has started, so `MakeKernel` has to follow.
        ASSERT_TRUE(server->start(0));
        MakeKernel("127.0.0.1", "127.0.0.1", "127.0.0.1", server->port());
    }
    void Login(const char* name = "alice", const char* password = "secret") {
        base->Login(name, password, "3.0.911.0", "dev-1", "7,8", 19);
    }
    // Runs the main loop until the condition holds (10 s of real time at most).
    bool Until(const std::function<bool()>& done) { return loop.runUntil(done, 10000); }
    // Counts over the whole log, not from the moment of the call. An event already recorded
    // satisfies n = 1 at once, so waiting for a second login needs n = 2.
    bool UntilEvent(const std::string& prefix, size_t n = 1) {
        return Until([&] { return log.count(prefix) >= n; });
    }
    // Relies on the answer the server gives when none is set: result 1, user 10001 and token
    // 0x5A5A1234, which the session tests compare against.
    bool LoggedIn() {
        Login();
        return UntilEvent("OnLoginRet result=1");
    }

    // Members are destroyed in reverse order, so the kernel goes before the receiver, settings and
    // clock it was given, and the receiver before the loop and log it refers to.
    platform::LogCapture logs;
    platform::ManualClock clock{1'000'000};
    platform::Settings settings;
    platform::RunLoop loop;
    rctest::EventLog log;
    Receiver receiver{loop, log};
    std::unique_ptr<ls::AccountServer> server;
    std::unique_ptr<COMGKernel> kernel;
    // Not owned: it comes from `kernel` and is usable only as long as that object lives.
    IOBaseKernel* base = nullptr;
};

}  // namespace omgtest
