// One buffer and its length, and the first-in first-out list the sockets keep
// them in. The list has no lock of its own: its owner guards it.
#pragma once

struct STRU_NET_DATA_INFO {
    char* buffer = nullptr;
    int length = 0;
};

template <class T>
class _List {
  public:
    _List() = default;
    ~_List() { Clear(); }
    _List(const _List&) = delete;
    _List& operator=(const _List&) = delete;

    // Copies the value into a new node at the tail; returns 1.
    int PushBack(const T& value) {
        Node* n = new Node{value, nullptr};
        if (m_tail)
            m_tail->next = n;
        else
            m_head = n;
        m_tail = n;
        ++m_size;
        return 1;
    }
    // Copies the head out and frees its node; 0 when empty.
    int PopFront(T& out) {
        if (!m_head) return 0;
        Node* n = m_head;
        out = n->value;
        m_head = n->next;
        if (!m_head) m_tail = nullptr;
        delete n;
        --m_size;
        return 1;
    }
    // The head without taking it; 0 when empty.
    int Front(T& out) const {
        if (!m_head) return 0;
        out = m_head->value;
        return 1;
    }
    bool IsEmpty() const { return m_head == nullptr; }
    int Size() const { return m_size; }
    // Drops the nodes (not what their values point to).
    void Clear() {
        T v;
        while (PopFront(v)) {
        }
    }

  private:
    struct Node {
        T value;
        Node* next;
    };
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_size = 0;
};
