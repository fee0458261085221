/*
 * Removals all go through Unlink, which PopFront and Clear reuse, so freeing a node and repairing
 * head, tail and count stay in one place.
 */
#include "media/engine/common/CPtrList.h"

#include <new>

CPtrList::Node* CPtrList::PushBack(void* value) {
    Node* node = new (std::nothrow) Node{tail_, nullptr, value};
    if (!node) return nullptr;
    if (tail_) {
        tail_->next = node;
    } else {
        head_ = node;
    }
    tail_ = node;
    ++count_;
    return node;
}

void* CPtrList::PopFront() {
    if (!head_) return nullptr;
    void* value = head_->value;
    Unlink(head_);
    return value;
}

void CPtrList::Unlink(Node* node) {
    if (!node) return;
    // A missing neighbour marks that end of the list, so head_ or tail_ moves instead.
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        head_ = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    } else {
        tail_ = node->prev;
    }
    delete node;
    if (--count_ <= 0) {
        count_ = 0;
        head_ = tail_ = nullptr;
    }
}

void CPtrList::Clear() {
    while (head_) PopFront();
}
