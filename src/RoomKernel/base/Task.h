// Deferred work handed from one thread to another through a TaskQueue.
#pragma once

class Task {
  public:
    virtual ~Task() = default;
    virtual void Run() = 0;
};

class CancelableTask : public Task {
  public:
    virtual void Cancel() = 0;
};
