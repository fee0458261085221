// An account kernel for the bridge's unit tests. It records every call as
// one line (texts in UTF-8, the password only as "<n chars>"), and delivers
// scripted replies the way the real kernel does: a helper "net thread"
// queues the reply and calls IOMGProcess::OnTaskReady; RunTasks on the
// caller's thread then runs the queued replies.
//
// Threads: the calls and RunTasks on the test's main loop; the helper
// thread only moves replies into the queue. Both lists under one mutex.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "omgSDK/RoomKernel/IOBaseKernel.h"
#include "omgSDK/RoomKernel/IOMGKernel.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/TextCodec.h"

namespace accounttest {

// Stands in for the account kernel by turning calls into text lines and feeding replies back. A
// reply given to deliver waits in incoming_, the helper thread moves it to ready_ and calls
// OnTaskReady, and RunTasks then runs it against the base process. SetProcess has to come first,
// because without it nobody is notified and RunTasks has no target for the replies.
class FakeOMGKernel : public IOMGKernel, public IOBaseKernel {
  public:
    using Reply = std::function<void(IOBaseProcess&)>;

    // The thread starts using mutex_, wake_ and the queues at once, so net_ must stay the last
    // member: members are initialised in declaration order.
    FakeOMGKernel() : net_([this] { NetThread(); }) {}
    // The join must finish before the members go away, and destroying a joinable std::thread would
    // end the program. It also waits for an OnTaskReady in progress.
    ~FakeOMGKernel() override {
        {
            platform::MutexLock lock(mutex_);
            quit_ = true;
        }
        wake_.notifyAll();
        net_.join();
    }

    // IOMGKernel
    bool QueryKernel(int id, void** service) override {
        *service = id == OMG_SERVICE_BASE ? static_cast<IOBaseKernel*>(this) : nullptr;
        return *service != nullptr;
    }
    void SetProcess(IOMGProcess* process) override {
        void* base = nullptr;
        // Asked before the lock is taken, so the process's code runs without mutex_ held. base
        // stays null if nothing is filled in.
        process->QueryInterface(OMG_SERVICE_BASE, &base);
        platform::MutexLock lock(mutex_);
        root_ = process;
        base_ = static_cast<IOBaseProcess*>(base);
        ++setProcessCount_;
    }
    void RunTasks() override {
        std::deque<Reply> tasks;
        IOBaseProcess* base = nullptr;
        {
            platform::MutexLock lock(mutex_);
            // Takes the whole batch and runs it unlocked, so a reply may call kernel methods that
            // lock mutex_. Replies that become ready meanwhile wait for the next RunTasks. With no
            // base process the batch is dropped.
            tasks.swap(ready_);
            base = base_;
        }
        for (auto& task : tasks)
            if (base) task(*base);
    }

    // IOBaseKernel
    void Login(const char* name, const char* password, const char* version, const char* deviceId,
               const char* channel, int productId) override {
        // The number is the password's UTF-8 length in bytes, so "abc" gives <3 chars> and a null
        // password <0 chars>. Record locks mutex_ itself, so the lock below must come after it.
        Record("Login " + U(name) + " password=<" + std::to_string(U(password).size()) +
               " chars> " + version + " " + U(deviceId) + " " + U(channel) + " " +
               std::to_string(productId));
        platform::MutexLock lock(mutex_);
        lastPassword_ = U(password);
    }
    void GetUserInfo(int64_t userId) override { Record("GetUserInfo " + std::to_string(userId)); }
    void ChangeSelfInfo(const ChangeInfoList* list) override {
        std::string line = "ChangeSelfInfo";
        // Builds one line for the whole list: fields 3 and 5 with values a and b give
        // "ChangeSelfInfo 3=a 5=b". An empty list leaves the bare name.
        for (uint32_t i = 0; i < list->miCount; ++i)
            line +=
                " " + std::to_string(list->mpItems[i].miField) + "=" + U(list->mpItems[i].mpValue);
        Record(line);
    }
    void GetStoreRoomList() override { Record("GetStoreRoomList"); }
    void GetUserValue(int64_t userId) override { Record("GetUserValue " + std::to_string(userId)); }
    void StoreRoom(uint8_t operation, int roomId, const char* roomName) override {
        Record("StoreRoom " + std::to_string(operation) + " " + std::to_string(roomId) + " " +
               U(roomName));
    }
    void ChangeStatus(uint8_t kind, uint8_t value) override {
        Record("ChangeStatus " + std::to_string(kind) + " " + std::to_string(value));
    }
    void Logout() override { Record("Logout"); }

    // Test side. Queues a reply from the helper thread.
    void deliver(Reply reply) {
        {
            platform::MutexLock lock(mutex_);
            incoming_.push_back(std::move(reply));
        }
        wake_.notifyAll();
    }
    // Replies moved to the queue and announced so far.
    size_t announced() const {
        platform::MutexLock lock(mutex_);
        return announced_;
    }
    std::vector<std::string> calls() const {
        platform::MutexLock lock(mutex_);
        return calls_;
    }
    // Empties the record as it returns it, so a later check sees just the calls made since;
    // calls() leaves it in place.
    std::vector<std::string> takeCalls() {
        platform::MutexLock lock(mutex_);
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }
    size_t count(const std::string& prefix) const {
        platform::MutexLock lock(mutex_);
        size_t n = 0;
        for (const auto& c : calls_)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::string lastPassword() const {
        platform::MutexLock lock(mutex_);
        return lastPassword_;
    }
    int setProcessCount() const {
        platform::MutexLock lock(mutex_);
        return setProcessCount_;
    }

    // Turns a null text into an empty string, so optional arguments can be recorded without a
    // check at each call.
    static std::string U(const char* gb) { return gb ? platform::gbToUtf8(gb) : std::string(); }

  private:
    void Record(std::string line) {
        platform::MutexLock lock(mutex_);
        calls_.push_back(std::move(line));
    }
    // mutex_ is held at the top of each pass and released just while waiting and during the
    // callback.
    void NetThread() {
        mutex_.lock();
        for (;;) {
            wake_.wait(mutex_, [&]() REQUIRES(mutex_) { return quit_ || !incoming_.empty(); });
            // Checked before the queue, so replies still in incoming_ at shutdown are discarded.
            if (quit_) break;
            while (!incoming_.empty()) {
                ready_.push_back(std::move(incoming_.front()));
                incoming_.pop_front();
            }
            IOMGProcess* root = root_;
            // OnTaskReady runs unlocked, since it may call back into this kernel. root was copied
            // under the lock for that reason.
            mutex_.unlock();
            if (root) root->OnTaskReady();
            mutex_.lock();
            // Goes up once per pass, after OnTaskReady has returned. Two replies picked up in the
            // same pass add one, so a test can't take it as a count of deliver calls.
            ++announced_;
        }
        mutex_.unlock();
    }

    mutable platform::Mutex mutex_;
    platform::CondVar wake_;
    IOMGProcess* root_ GUARDED_BY(mutex_) = nullptr;
    IOBaseProcess* base_ GUARDED_BY(mutex_) = nullptr;
    std::deque<Reply> incoming_ GUARDED_BY(mutex_);
    std::deque<Reply> ready_ GUARDED_BY(mutex_);
    std::vector<std::string> calls_ GUARDED_BY(mutex_);
    std::string lastPassword_ GUARDED_BY(mutex_);
    size_t announced_ GUARDED_BY(mutex_) = 0;
    int setProcessCount_ GUARDED_BY(mutex_) = 0;
    bool quit_ GUARDED_BY(mutex_) = false;
    std::thread net_;
};

}  // namespace accounttest
