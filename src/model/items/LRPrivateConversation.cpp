/*
 * Keeps a bounded list of conversation lines behind one mutex. Each method holds it for its whole
 * run, so a count or search sees one state of the list; the lines' own methods are therefore
 * called with the lock held.
 */
#include "model/items/LRPrivateConversation.h"

void LRPrivateConversation::add(std::shared_ptr<LRConversationLine> line) {
    if (!line) return;
    platform::MutexLock lock(privateMessageListLock);
    list_.push_back(std::move(line));
    // With 100 lines stored, one more makes 101, so the front line is marked read and erased.
    // Others may still hold that line, which is why its flag is set before it goes.
    while (list_.size() > kMaxLines) {
        list_.front()->setIsRead(true);
        list_.erase(list_.begin());
    }
}

int LRPrivateConversation::setAllRead() {
    platform::MutexLock lock(privateMessageListLock);
    int changed = 0;
    for (auto& l : list_) {
        if (!l->isRead()) {
            l->setIsRead(true);
            ++changed;
        }
    }
    return changed;
}

int LRPrivateConversation::unreadCount() const {
    platform::MutexLock lock(privateMessageListLock);
    int n = 0;
    for (auto& l : list_)
        if (!l->isRead()) ++n;
    return n;
}

std::string LRPrivateConversation::oldestMessageTime() const {
    platform::MutexLock lock(privateMessageListLock);
    return list_.empty() ? std::string() : list_.front()->newMessageTime();
}

bool LRPrivateConversation::containGiftPackMark(int mark) const {
    platform::MutexLock lock(privateMessageListLock);
    for (auto& l : list_) {
        auto m = l->giftPackMark();
        // Lines without a mark are skipped, so mark 0 matches only a line that really carries 0.
        if (m && *m == mark) return true;
    }
    return false;
}

std::vector<std::shared_ptr<LRConversationLine>> LRPrivateConversation::lines() const {
    platform::MutexLock lock(privateMessageListLock);
    return list_;
}

size_t LRPrivateConversation::size() const {
    platform::MutexLock lock(privateMessageListLock);
    return list_.size();
}
