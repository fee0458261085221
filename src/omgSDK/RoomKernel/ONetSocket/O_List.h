// A first-in first-out list without a lock of its own; its owner guards it.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

template <class T>
class O_List {
  public:
    int PushBack(T element) {
        m_items.push_back(std::move(element));
        return 1;
    }
    // Moves the oldest element out; 0 when the list is empty.
    int PopFront(T* out) {
        if (m_items.empty()) return 0;
        *out = std::move(m_items.front());
        m_items.pop_front();
        return 1;
    }
    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    void Clear() { m_items.clear(); }

  private:
    std::deque<T> m_items;
};
