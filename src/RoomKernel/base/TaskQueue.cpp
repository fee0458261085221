/*
 * Collects task pointers under a lock and runs them in batches on the calling thread, deleting
 * each one after its Run.
 */
#include "RoomKernel/base/TaskQueue.h"

TaskQueue::~TaskQueue() {
    CAutoLock lock(&m_mutex);
    for (Task* task : m_queue) delete task;
    m_queue.clear();
}

void TaskQueue::Push(Task* task) {
    if (!task) return;
    CAutoLock lock(&m_mutex);
    m_queue.push_back(task);
}

void TaskQueue::Run() {
    std::deque<Task*> running;
    {
        CAutoLock lock(&m_mutex);
        if (m_queue.empty()) return;
        // From here the batch belongs to this call alone; the destructor no longer sees it.
        running.swap(m_queue);
    }
    for (Task* task : running) {
        task->Run();
        delete task;
    }
}

bool TaskQueue::IsEmpty() const {
    CAutoLock lock(&m_mutex);
    return m_queue.empty();
}

size_t TaskQueue::Size() const {
    CAutoLock lock(&m_mutex);
    return m_queue.size();
}
