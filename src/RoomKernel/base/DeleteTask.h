// Frees one heap buffer (made with new T[n]) when it runs. Posted right
// behind a task that reads the buffer, so the buffer lives exactly until that
// task has run on the same thread.
#pragma once

#include "RoomKernel/base/Task.h"

template <class T>
class DeleteTask : public CancelableTask {
  public:
    explicit DeleteTask(T* buffer) : m_buffer(buffer) {}
    // A task destroyed without running frees its buffer too, so a queue torn
    // down with it still queued loses nothing and leaks nothing.
    ~DeleteTask() override { delete[] m_buffer; }
    void Run() override {
        delete[] m_buffer;
        m_buffer = nullptr;
    }
    // Forgets the buffer: a later Run frees nothing.
    void Cancel() override { m_buffer = nullptr; }

  private:
    T* m_buffer;
};
