// The engine's list of pointer-size values (channel lists), doubly linked.
// Not thread-safe: its owner guards it with its own lock.
#pragma once

#include <cstddef>
#include <cstdint>

class CPtrList {
  public:
    struct Node {
        Node* prev;
        Node* next;
        void* value;
    };

    explicit CPtrList(int blockSize = 10) : blockSize_(blockSize) {}
    int BlockSize() const { return blockSize_; }
    ~CPtrList() { Clear(); }
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;

    // The new node, or null when it cannot be had.
    Node* PushBack(void* value);
    // The front value (null when empty); its node is freed.
    void* PopFront();
    // Unlinks and frees node, which must belong to this list.
    void Unlink(Node* node);
    void Clear();

    Node* Head() const { return head_; }
    Node* Tail() const { return tail_; }
    int Count() const { return count_; }

  private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int count_ = 0;
    int blockSize_;  // given at creation; the operations do not use it
};
