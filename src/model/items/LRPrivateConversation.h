// The private conversation the logged-in user holds with one user: his
// lines, oldest first, at most 100. The lines are message items (built in
// model/messages on top of LRConversationLine).
//
// One conversation is one object with its own lock, so user items that share
// it (LRUserItem::initWithUserItem) share the lock too. Lock order: the
// current room's private-list lock first, then a conversation's lock.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"

// What a conversation needs of a line. LRBaseMessageItem implements it.
class LRConversationLine {
  public:
    virtual ~LRConversationLine() = default;
    virtual bool isRead() const = 0;
    virtual void setIsRead(bool read) = 0;
    virtual std::string newMessageTime() const = 0;
    // The pack mark when the line is a gift line (LRGiftMessagetItem).
    virtual std::optional<int> giftPackMark() const { return std::nullopt; }
};

class LRPrivateConversation {
  public:
    static constexpr size_t kMaxLines = 100;

    // Appends at the end; past 100 lines the oldest is marked read and dropped.
    void add(std::shared_ptr<LRConversationLine> line);
    // Marks every unread line read; how many changed.
    int setAllRead();
    int unreadCount() const;
    // newMessageTime of the oldest line; "" for an empty conversation.
    std::string oldestMessageTime() const;
    bool containGiftPackMark(int mark) const;
    std::vector<std::shared_ptr<LRConversationLine>> lines() const;
    size_t size() const;

  private:
    mutable platform::Mutex privateMessageListLock;
    std::vector<std::shared_ptr<LRConversationLine>> list_ GUARDED_BY(privateMessageListLock);
};
