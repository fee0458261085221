/*
 * Plays the room kernel with one worker thread and a log of the calls made to it. deliver() queues
 * a callback and wakes the worker, which only announces work through OnTaskReady(); the process
 * must then call RunTasks(), where the callbacks run with the interfaces found by SetProcess(). A
 * process therefore has to be set before delivering, or the callback stays queued and waitIdle()
 * times out. One mutex guards the queue, the counters, the process and the log, and is released
 * whenever outside code is called.
 */
#include "tests/services/room/FakeRoomKernel.h"

#include <chrono>

#include "platform/foundation/TextCodec.h"

namespace rctest {

namespace {
// Null is logged as "(null)", which keeps it apart from an empty text: "[(null)]" against "[]".
std::string utf8(const char* gb) {
    return gb ? platform::gbToUtf8(gb) : std::string("(null)");
}
}  // namespace

// The worker starts inside the constructor, so the members run() uses must be declared before
// thread_.
FakeRoomKernel::FakeRoomKernel() : thread_([this] { run(); }) {}

FakeRoomKernel::~FakeRoomKernel() {
    stop();
}

// May be called repeatedly, as the destructor does after an explicit stop: the second call finds
// nothing to join. Callbacks still queued are not run. Must not be called on the worker, which
// cannot join itself.
void FakeRoomKernel::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FakeRoomKernel::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || kicks_ > 0; });
        if (stop_) return;
        // Kicks are merged: three deliveries before the worker wakes give one OnTaskReady(). None
        // is lost, because RunTasks() empties the whole queue.
        kicks_ = 0;
        ISdkProcess* process = process_;
        // OnTaskReady() may lead straight into RunTasks() or record(), which take the same
        // non-recursive mutex; holding it here would deadlock.
        lock.unlock();
        if (process) process->OnTaskReady();
        lock.lock();
        cv_.notify_all();
    }
}

void FakeRoomKernel::deliver(Callback callback) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(callback));
        // pending_ counts queued and running callbacks, so it can be 1 while tasks_ is already
        // empty.
        ++pending_;
        ++kicks_;
    }
    cv_.notify_all();
}

// Returns false if callbacks are still pending after five seconds. Called from within a callback
// it would wait for that callback itself and time out.
bool FakeRoomKernel::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return pending_ == 0; });
}

void FakeRoomKernel::RunTasks() {
    for (;;) {
        Callback task;
        Parts parts;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            // Copied afresh for each task, so a SetProcess() between two tasks applies to the
            // second.
            parts = parts_;
        }
        // Runs unlocked, so the callback can call back into the kernel or deliver more work, which
        // this same loop then picks up.
        task(parts);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Lowered only after the callback has returned; doing it at the pop would let
            // waitIdle() return while the last one still runs.
            --pending_;
        }
        cv_.notify_all();
    }
}

// The cast before storing matters: each base may sit at a different address within the object, and
// a void pointer keeps no type to correct it later. Unknown ids give null and false, but are
// logged too.
bool FakeRoomKernel::QueryKernel(int serviceId, void** out) {
    record("QueryKernel " + std::to_string(serviceId));
    switch (serviceId) {
        case 100:
            *out = static_cast<IBaseKernel*>(this);
            return true;
        case 200:
            *out = static_cast<IMediaKernel*>(this);
            return true;
        case 300:
            *out = static_cast<IValueAddedKernel*>(this);
            return true;
        case 400:
            *out = static_cast<IMpsKernel*>(this);
            return true;
        default:
            *out = nullptr;
            return false;
    }
}

// The process is queried before the lock is taken, as that runs its code; process and parts are
// then swapped together, so no task sees a mix. A null process skips the queries.
void FakeRoomKernel::SetProcess(ISdkProcess* process) {
    Parts parts;
    void* p = nullptr;
    if (process && process->QueryInterface(100, &p)) parts.base = static_cast<IBaseProcess*>(p);
    if (process && process->QueryInterface(200, &p)) parts.media = static_cast<IMediaProcess*>(p);
    if (process && process->QueryInterface(300, &p))
        parts.valueAdded = static_cast<IValueAddedProcess*>(p);
    if (process && process->QueryInterface(400, &p)) parts.mps = static_cast<IMpsProcess*>(p);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        process_ = process;
        parts_ = parts;
    }
    // After the locked block, since record() takes the mutex itself.
    record("SetProcess");
}

void FakeRoomKernel::SetUserInfo(int64_t userId, const char* name, const char* password,
                                 unsigned short photoNum) {
    record("SetUserInfo " + std::to_string(userId) + " " + utf8(name) + " " + utf8(password) + " " +
           std::to_string(photoNum));
}

// version is appended without utf8(), so unlike the texts of other calls it must not be null.
void FakeRoomKernel::SetClientInfo(const char* version, uint8_t flag, uint8_t productId) {
    record(std::string("SetClientInfo ") + version + " " + std::to_string(flag) + " " +
           std::to_string(productId));
}

int FakeRoomKernel::LoginRoom(uint32_t roomId, const char* host, unsigned short port,
                              const char* roomPassword, const char* deviceId) {
    record("LoginRoom " + std::to_string(roomId) + " " + utf8(host) + " " + std::to_string(port) +
           " [" + utf8(roomPassword) + "] " + utf8(deviceId));
    // Set by the test, so a login refused at the call itself can be played as well as one failing
    // later by callback.
    return loginResult;
}

void FakeRoomKernel::LogoutRoom(uint32_t roomId) {
    record("LogoutRoom " + std::to_string(roomId));
}

int FakeRoomKernel::ChangeUserInfo(const UserInfoChangeItem* items, int count) {
    std::string line = "ChangeUserInfo " + std::to_string(count);
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(items[i].kind) + ":" + utf8(items[i].value);
    record(line);
    return 1;
}

int FakeRoomKernel::Connect(const char* host, unsigned short port) {
    record(std::string("Connect ") + utf8(host) + " " + std::to_string(port));
    return 1;
}

void FakeRoomKernel::Close() {
    record("Close");
}

void FakeRoomKernel::SetClientType(unsigned short clientType) {
    record("SetClientType " + std::to_string(clientType));
}

// Texts arrive in GB 18030 and are recorded in UTF-8, fields joined by "|".
int FakeRoomKernel::SendFlowers(int64_t toId, uint32_t index) {
    record("SendFlowers " + std::to_string(toId) + " " + std::to_string(index));
    return 1;
}

int FakeRoomKernel::SendChat(uint8_t chatType, int64_t toId, const char* mood, const char* control,
                             const char* content) {
    record("SendChat " + std::to_string(chatType) + " " + std::to_string(toId) + " " + utf8(mood) +
           "|" + utf8(control) + "|" + utf8(content));
    return 1;
}

int FakeRoomKernel::ChangeHermitState(bool hermit) {
    record(std::string("ChangeHermitState ") + (hermit ? "1" : "0"));
    return 1;
}

int FakeRoomKernel::UseGiftPropEx(int64_t toId, uint32_t giftId, const char* giftName,
                                  uint32_t count, uint8_t kind, const char* extra) {
    record("UseGiftPropEx " + std::to_string(toId) + " " + std::to_string(giftId) + " " +
           utf8(giftName) + " " + std::to_string(count) + " " + std::to_string(kind) + " [" +
           utf8(extra) + "]");
    return 1;
}

int FakeRoomKernel::SendLoudSpeaker(uint8_t kind, const char* text, const char* control) {
    record("SendLoudSpeaker " + std::to_string(kind) + " " + utf8(text) + "|" + utf8(control));
    return 1;
}

void FakeRoomKernel::record(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(line));
}

// Returns a copy, so a test can walk it while the worker goes on logging.
std::vector<std::string> FakeRoomKernel::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Matches only at the start of a line. End the prefix with a space to close a number: "LoginRoom
// 7" also counts room 77, "LoginRoom 7 " does not.
size_t FakeRoomKernel::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& c : calls_)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

// Empties the log only; queued callbacks and the process stay.
void FakeRoomKernel::clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

}  // namespace rctest
