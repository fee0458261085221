/*
 * Turns the kernel's raw replies into calls on the bridge. OnTaskReady posts a task that has the
 * bridge run the kernel's queue, and the kernel then calls the PIOBaseProcess methods, which look
 * up the target, convert the texts and forward the values. Each of them takes a strong reference
 * first, so the bridge cannot be destroyed halfway through a reply, and a reply without a live
 * target is dropped.
 */
#include "services/account/LROMGProcess.h"

#include <string>

#include "model/text/TextServices.h"
#include "platform/foundation/RunLoop.h"
#include "services/account/LROMGWebClientManager.h"

namespace {

// GB 18030 bytes to text with the markup stripped; a null pointer is "".
std::string decoded(const char* gb) {
    return model::exchangeString(gb);
}

// Without a displayText hook the decoded text is passed on unconverted.
std::string forDisplay(const LROMGWebClientManager& m, const char* gb) {
    const std::string text = decoded(gb);
    const auto& convert = m.environment().displayText;
    return convert ? convert(text) : text;
}

}  // namespace

std::shared_ptr<OPOMGProcess> OPOMGProcess::shared() {
    static auto* process = new std::shared_ptr<OPOMGProcess>(std::make_shared<OPOMGProcess>());
    return *process;
}

// Target and loop change under one lock, so the network thread cannot pair a new bridge with the
// loop of an old one.
void OPOMGProcess::setTarget(const std::weak_ptr<LROMGWebClientManager>& target,
                             platform::RunLoop* loop) {
    platform::MutexLock lock(mutex_);
    target_ = target;
    loop_ = loop;
}

std::shared_ptr<LROMGWebClientManager> OPOMGProcess::target() const {
    platform::MutexLock lock(mutex_);
    return target_.lock();
}

int OPOMGProcess::QueryInterface(int, void** receiver) {
    // The id is ignored. The cast to IOBaseProcess comes before the conversion to void*, so the
    // caller can turn the pointer back into that type.
    if (receiver != nullptr) *receiver = static_cast<IOBaseProcess*>(&base_);
    return 1;
}

void OPOMGProcess::OnTaskReady() {
    platform::MutexLock lock(mutex_);
    if (loop_ == nullptr) return;
    // The task carries its own weak copy, so it reads no member when it runs. If setTarget names
    // another bridge in between, this task still goes to the earlier one, or does nothing when
    // that one is gone.
    std::weak_ptr<LROMGWebClientManager> target = target_;
    loop_->post([target] {
        if (auto m = target.lock()) m->switchTheard();
    });
}

void PIOBaseProcess::OnLoginRet(int result, int64_t userId, const char* failReason, uint8_t isNew) {
    auto m = owner_.target();
    if (!m) return;
    // Just the value 1 marks a new user here, whereas OnUserInfo takes any non-zero sex as true.
    m->OnLoginRetWithResult(result, userId, decoded(failReason), isNew == 1, true);
}

void PIOBaseProcess::OnUserInfo(int64_t userId, const char* name, uint16_t photo, uint8_t sex,
                                uint32_t totalOnlineTime, uint16_t birthYear, uint8_t birthMonth,
                                uint8_t birthDay, uint8_t country, const char* province,
                                const char* city, const char* intro, const char* mood,
                                const char* bloodType) {
    auto m = owner_.target();
    if (!m) return;
    // The kernel sends intro, mood, blood type; the bridge takes blood type, mood, intro. All
    // three are strings, so the compiler would not notice a swap.
    m->OnUserInfoWithUserID(userId, forDisplay(*m, name), photo, sex != 0,
                            static_cast<int32_t>(totalOnlineTime), birthYear, birthMonth, birthDay,
                            country, decoded(province), decoded(city), forDisplay(*m, bloodType),
                            forDisplay(*m, mood), forDisplay(*m, intro));
}

void PIOBaseProcess::OnChgUserInfo(int result, int option, int64_t) {
    auto m = owner_.target();
    if (!m) return;
    m->OnChgUserInfoWithResult(result, option);
}

void PIOBaseProcess::OnStoreRoomList(const StoreRoomEntry* entries, int count) {
    auto m = owner_.target();
    if (!m) return;
    const auto& convert = m->environment().roomNameText;
    // A null array or a count of zero or less adds no rooms, but the closing OnStoreRoomList still
    // goes out with the count as received.
    for (int i = 0; entries != nullptr && i < count; ++i) {
        const std::string name = decoded(entries[i].mpRoomName);
        m->OnRoomID(static_cast<int64_t>(entries[i].miRoomId), convert ? convert(name) : name);
    }
    m->OnStoreRoomList(count);
}

void PIOBaseProcess::OnUserValue(int64_t userId, int valueSum, const UserValueEntry* entries,
                                 int count) {
    auto m = owner_.target();
    if (!m) return;
    // The sum goes first, then one call per service entry, and the delegate last, so a screen is
    // told after the whole reply has been handed over.
    m->OnUserValueWithUserid(userId, valueSum);
    for (int i = 0; entries != nullptr && i < count; ++i)
        m->OnUserValueWithUserid(userId, entries[i].mbyServiceType, entries[i].mbyUserLevel,
                                 entries[i].miGrowValue);
    if (auto d = m->delegate()) d->OnOMGUserValueOfUserLevel(userId);
}

void PIOBaseProcess::OnStoreRoom(int64_t userId, int roomId, uint8_t operation,
                                 const char* roomName) {
    auto m = owner_.target();
    if (!m) return;
    m->OnStoreRoom(userId, roomId, operation, decoded(roomName));
}

void PIOBaseProcess::OnStatusChg(int64_t userId, int type) {
    auto m = owner_.target();
    if (!m) return;
    m->OnStatusChg(userId, type);
}
