/*
 * Starts batches of pthreads on one function and counts them until they have returned from it.
 * Start fills a record, raises the shared count and hands ThreadMain a reference to the record;
 * ThreadMain runs the function, lets go of the record and lowers the count, which wakes the
 * waiters. m_mutex covers the list of records, while the count has its own mutex, so waiting for
 * the end does not block the list. Start needs both and takes m_mutex first.
 */
#include "RoomKernel/base/CThreadGroup.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "RoomKernel/base/CCommon.h"

// Counts the threads still inside their function. Shared with the threads so a
// detached thread that outlives its group still has somewhere to report to.
struct CThreadGroup::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

// Owned jointly by the group's list and the running thread; whichever lets go last frees it.
struct CThreadGroup::Thread {
    STRU_THREAD_CONTEXT context;
    std::function<void(STRU_THREAD_CONTEXT*)> func;
    std::shared_ptr<Shared> shared;
    bool joinable = false;
    bool joined = false;
};

namespace {
// 号 ("number") in GB 18030.
constexpr const char kNumberSign[] = "\xBA\xC5";
}  // namespace

CThreadGroup::CThreadGroup(Mode mode) : m_mode(mode), m_shared(std::make_shared<Shared>()) {}

CThreadGroup::~CThreadGroup() {
    // Runs before the lock is taken because Join locks m_mutex itself. A detached group does not
    // wait here, so its functions must not use mpThreadGroup once the group is gone.
    if (m_mode == Joinable) Join();
    // Detached threads keep their own records alive through their shared_ptr.
    CAutoLock lock(&m_mutex);
    m_threads.clear();
}

void* CThreadGroup::ThreadMain(void* arg) {
    // The thread holds one reference to its record for as long as it runs.
    std::shared_ptr<Thread>* handle = static_cast<std::shared_ptr<Thread>*>(arg);
    std::shared_ptr<Thread> self = std::move(*handle);
    delete handle;

    // OS thread names hold at most 15 bytes: use "<index>:<name>" in ASCII.
    char osName[16];
    // With index 12 and name "recv" the OS sees "12:recv"; the + 2 skips the two bytes of the
    // sign, and snprintf cuts longer results to fit.
    const char* name = std::strstr(self->context.mszThreadName, kNumberSign);
    std::snprintf(osName, sizeof osName, "%d:%s", self->context.miIndex, name ? name + 2 : "");
    pthread_setname_np(pthread_self(), osName);

    self->func(&self->context);

    // Copied out first, since reset may free the record along with its own reference to the
    // counter.
    std::shared_ptr<Shared> shared = self->shared;
    self.reset();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->running;
    }
    shared->ended.notify_all();
    return nullptr;
}

int CThreadGroup::Start(THREAD_FUNC apThreadFunc, void* apData, int aiCount, const char* apName,
                        int aiExtra) {
    assert(apThreadFunc && "Start: apThreadFunc");
    if (!apThreadFunc) return 0;
    return Start(std::function<void(STRU_THREAD_CONTEXT*)>(apThreadFunc), apData, aiCount, apName,
                 aiExtra);
}

int CThreadGroup::Start(std::function<void(STRU_THREAD_CONTEXT*)> aFunc, void* apData, int aiCount,
                        const char* apName, int aiExtra) {
    assert(aFunc && "Start: apThreadFunc");
    if (!aFunc) return 0;
    // Held for the whole batch: a new thread that calls Records waits until Start has finished.
    CAutoLock lock(&m_mutex);
    if (m_firstStart) {
        m_firstStart = false;
        if (aiCount <= 0 || m_event.Init() != 1) return 0;
    } else if (aiCount <= 0) {
        return 0;
    }

    for (int index = 0; index < aiCount; ++index) {
        auto thread = std::make_shared<Thread>();
        std::memset(&thread->context, 0, sizeof thread->context);
        thread->context.mpData = apData;
        thread->context.mpThreadGroup = this;
        thread->context.miIndex = index;
        thread->context.miExtra = aiExtra;
        if (apName)
            std::snprintf(thread->context.mszThreadName, sizeof thread->context.mszThreadName,
                          "%d%s%s", index, kNumberSign, apName);
        thread->func = aFunc;
        thread->shared = m_shared;
        thread->joinable = (m_mode == Joinable);

        if (m_failForTest && m_failForTest(index)) continue;  // as if creation failed

        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, kStackSize);
        pthread_attr_setdetachstate(
            &attr, m_mode == Joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
        const int64_t wall = CCommon::GetWallMilliseconds();
        thread->context.miStartSecond = wall / 1000;
        thread->context.miStartMillisecond = static_cast<int>(wall % 1000);
        {
            std::lock_guard<std::mutex> counted(m_shared->mutex);
            // Counted before creation, because a short function could finish before pthread_create
            // returns and lower a count not yet raised.
            ++m_shared->running;
        }
        auto* handle = new std::shared_ptr<Thread>(thread);
        // The record is complete before the thread may read it: the identity is
        // written by pthread_create itself into the record.
        const int rc = pthread_create(&thread->context.mThreadId, &attr, &ThreadMain, handle);
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            // No thread took over the handle, so the reference and the count are given back here.
            delete handle;
            std::lock_guard<std::mutex> counted(m_shared->mutex);
            --m_shared->running;
            continue;
        }
        m_threads.push_back(std::move(thread));
    }
    return aiCount;
}

// Any negative ms waits without limit and 0 only polls. A thread of the group must not wait here
// without limit from its own function, as it is still counted itself.
int CThreadGroup::WaitAllEnded(int ms) {
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    auto done = [&] { return m_shared->running == 0; };
    if (ms < 0) {
        m_shared->ended.wait(lock, done);
        return 1;
    }
    return m_shared->ended.wait_for(lock, std::chrono::milliseconds(ms), done) ? 1 : 0;
}

int CThreadGroup::Join() {
    if (m_mode == Detached) return WaitAllEnded(-1);
    std::list<std::shared_ptr<Thread>> toJoin;
    {
        CAutoLock lock(&m_mutex);
        for (auto& t : m_threads)
            if (t->joinable && !t->joined) {
                // Marked under the lock so that two callers never join the same thread twice,
                // which pthreads leaves undefined. The joins follow unlocked, so threads can still
                // use the group in order to finish.
                t->joined = true;
                toJoin.push_back(t);
            }
    }
    for (auto& t : toJoin) pthread_join(t->context.mThreadId, nullptr);
    return 1;
}

int CThreadGroup::RunningCount() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running;
}

std::list<STRU_THREAD_CONTEXT> CThreadGroup::Records() const {
    CAutoLock lock(&m_mutex);
    std::list<STRU_THREAD_CONTEXT> out;
    // Ended threads stay listed, as only the destructor clears m_threads.
    for (auto& t : m_threads) out.push_back(t->context);
    return out;
}

void CThreadGroup::SetCreateFailureForTest(std::function<bool(int)> fails) {
    CAutoLock lock(&m_mutex);
    m_failForTest = std::move(fails);
}
