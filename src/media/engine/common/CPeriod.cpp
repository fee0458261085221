#include "media/engine/common/CPeriod.h"

#include "platform/foundation/Log.h"

CPeriod::CPeriod(platform::Clock& clock) : clock_(clock), wake_(std::make_shared<CEvent>()) {
    wake_->Init();
}

CPeriod::~CPeriod() {
    DeleteThreadPeriod();
}

void CPeriod::SetCallback(Callback callback, void* context) {
    context_.store(context);
    callback_.store(callback);
}

int CPeriod::StepFor(int periodMs) {
    for (int n = 9; n > 1; --n) {
        if (periodMs % n == 0) return n;
    }
    return 1;
}

int CPeriod::CreateThreadPeriod(int periodMs) {
    if (thread_) return -1;
    periodMs_ = periodMs > 0 ? periodMs : 1;
    exit_.store(false);
    calls_.store(0);
    startMs_ = clock_.nowMs();
    wake_->Reset();
    listener_ = clock_.addListener([wake = wake_] { wake->Set(); });
    thread_ = std::make_unique<CThreadGroup>(CThreadGroup::Joinable);
    if (thread_->Start([this](STRU_THREAD_CONTEXT*) { Run(); }, this, 1, "CPeriod", 0) != 1) {
        clock_.removeListener(listener_);
        thread_.reset();
        return -1;
    }
    return 1;
}

void CPeriod::Run() {
    const int step = StepFor(periodMs_);
    int64_t k = 0;
    while (!exit_.load()) {
        wake_->Wait(step);
        if (exit_.load()) break;
        if (clock_.nowMs() - startMs_ >= k * periodMs_) {
            ++k;
            if (!paused_.load()) {
                Callback callback = callback_.load();
                if (callback) callback(context_.load());
                calls_.fetch_add(1);
            }
        }
    }
}

void CPeriod::DeleteThreadPeriod() {
    if (!thread_) return;
    exit_.store(true);
    wake_->Set();
    if (thread_->Join() != 1) RC_LOGE("CPeriod::DeleteThreadPeriod mhThread 线程退出失败");
    clock_.removeListener(listener_);
    thread_.reset();
}
