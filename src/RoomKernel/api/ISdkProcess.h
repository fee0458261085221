// The application's root receiver of the room client. It hands out the
// service receivers by id (100 base, 200 mic, 300 value-added, 400 push) and
// is told on the network thread whenever a task was queued; it must see that
// ISdkKernel::RunTasks is called.
#pragma once

class ISdkProcess {
  public:
    virtual ~ISdkProcess() = default;
    // 0: stores the receiver for the service id in *out; false (and null)
    // for an id it does not serve. A root that serves none answers false.
    virtual bool QueryInterface(int serviceId, void** out) {
        if (out) *out = nullptr;
        return false;
    }
    // 1: a task was queued (network thread).
    virtual void OnTaskReady() {}
};
