// First-in first-out queue of tasks. Any thread may Push; one thread at a time
// runs it (for the room client, the thread that runs the callbacks). The
// queue owns every task in it.
#pragma once

#include <deque>

#include "RoomKernel/base/CMutex.h"
#include "RoomKernel/base/Task.h"

class TaskQueue : public Task {
  public:
    TaskQueue() = default;
    // Destroys every queued task without running it.
    ~TaskQueue() override;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Takes ownership; a null task is ignored.
    void Push(Task* task);
    // Runs, then destroys, every task queued when the run began, in order.
    // Tasks pushed meanwhile (also by the running tasks) wait for the next run.
    // Handlers run without the queue's lock.
    void Run() override;
    bool IsEmpty() const;
    size_t Size() const;

  private:
    mutable CMutex m_mutex;
    std::deque<Task*> m_queue GUARDED_BY(m_mutex);
};
