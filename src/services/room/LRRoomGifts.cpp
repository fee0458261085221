// The room bridge's flowers, gifts, gift catalogue, awards, fireworks,
// balance and push messages.
#include <map>
#include <set>

#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRBaseMPSItem.h"
#include "model/items/TextFormat.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "model/text/TextServices.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/room/RoomRelays.h"
#include "services/web/LRResultCodes.h"
#include "services/web/LRWebRequest.h"

namespace services::room {

namespace {

// The gifts only some professions may receive, keyed by the id's decimal text.
const std::map<std::string, std::set<int>>& restrictedGifts() {
    // Built on first use and then kept. An id without an entry has no limit; 100000218, for
    // example, is open to proType 12 alone.
    static const std::map<std::string, std::set<int>> table{
        {"100000107", {10, 13}}, {"100000108", {10, 13}}, {"100000218", {12}},
        {"100000219", {11}},     {"100000400", {10}},     {"100000401", {10}},
        {"100000402", {13}},     {"100000403", {13}},     {"100000404", {12}},
        {"100000405", {12}},     {"100000406", {11}},     {"100000407", {11}},
        {"100000408", {14}},     {"100000409", {14}},     {"1000004010", {15}},
        {"1000004011", {15}},
    };
    return table;
}

// An integer member of an award dictionary; 0 when absent or no integer.
int awardValue(const nlohmann::json& award, const char* key) {
    // In OnAwardPropList a count that reads as 0 leaves that award out of the text.
    if (!award.is_object()) return 0;
    auto it = award.find(key);
    return it != award.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// Tells only whether a limit exists at all. SendGift needs this besides giftAllowedForProfession,
// because without an addressee there is no profession to test.
bool restricted(int64_t giftID) {
    return restrictedGifts().count(std::to_string(giftID)) != 0;
}

}  // namespace

// The observer holds the bridge weakly, so an answer that arrives after the bridge is gone is
// dropped.
void GiftListObserver::receiveData(const services::web::LRWebNotification& notification) {
    if (auto b = bridge_.lock()) b->receiveGiftData(notification.request);
}

// A notification without an error passes on a null request, which receiveGiftError ignores.
void GiftListObserver::receiveErro(const services::web::LRWebNotification& notification) {
    if (auto b = bridge_.lock())
        b->receiveGiftError(notification.error ? notification.error->request : nullptr);
}

bool LRRoomWebClientManager::giftAllowedForProfession(int64_t giftID, int proType) {
    auto it = restrictedGifts().find(std::to_string(giftID));
    // No entry means allowed. Gift 100000219 passes for proType 11 and fails for 12, while an
    // unlisted id passes for both.
    return it == restrictedGifts().end() || it->second.count(proType) != 0;
}

// ---- flowers -----------------------------------------------------------------

int LRRoomWebClientManager::SendFlowerWithToID(int64_t toID, int index) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return services::kResultNoNetwork;
    auto me = currentUser();
    auto room = currentRoom();
    if (!me || me->isGuest.get()) return services::kResultGuest;
    // The order of the checks decides which code is reported: a guest outside any room gets the
    // guest result, not 2.
    if (!room || !room->allowFlowers.get()) return 2;
    if (me->isHermitState.get()) return 1004;
    if (!me->allowSendFlower.get()) return 3;
    if (!canSendFlower_.load()) return 4;
    // Locked before anything is sent, so another call gets 4 until openSendFlower clears the flag.
    canSendFlower_ = false;
    // Its own owner: leaving the room (which cancels the bridge's timers)
    // must not leave flowers locked.
    std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
    // The flag's address serves as the timer's owner, and the weak capture lets the timer fire
    // harmlessly to no effect once the bridge is gone.
    services_.mainLoop->performAfter(&canSendFlower_, "openSendFlower", kFlowerLockMs, [weak] {
        if (auto b = weak.lock()) b->openSendFlower();
    });
    // Only the low byte is sent: an index of 300 would go out as 44, while the local line below
    // keeps 300.
    if (IBaseKernel* base = base_.load())
        base->SendFlowers(toID, static_cast<uint8_t>(index & 0xFF));
    auto line = std::make_shared<LRFlowerMessageItem>();
    line->initWithFromID(me->ID.get(), toID, index);
    addPublicLine(room, line);
    return 1;
}

int LRRoomWebClientManager::SendFlowerWithToID(int64_t toID) {
    RC_CHECK_MAIN_THREAD();
    return SendFlowerWithToID(toID, int(platform::processRandom().below(41)));  // 0..40
}

void LRRoomWebClientManager::openSendFlower() {
    RC_CHECK_MAIN_THREAD();
    canSendFlower_ = true;
}

void LRRoomWebClientManager::OnFlowerFrom(int64_t fromId, int64_t toId, int flowerIndex) {
    auto room = currentRoom();
    if (!room) return;
    auto line = std::make_shared<LRFlowerMessageItem>();
    line->initWithFromID(fromId, toId, flowerIndex);
    addPublicLine(room, line);
}

// ---- gifts -------------------------------------------------------------------

int LRRoomWebClientManager::SendGift(int64_t toID, int64_t giftID, const std::string& giftName,
                                     int useCount) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return services::kResultNoNetwork;
    auto me = currentUser();
    if (!me || me->isGuest.get()) return services::kResultGuest;
    if (me->isHermitState.get()) return 2;
    auto room = currentRoom();
    auto to = room ? room->userItemWithId(toID) : nullptr;
    // Tested before the missing-addressee check, so a limited gift to somebody not in the room
    // gives 5 and not 4. The short circuit also keeps proType from being read through a null
    // addressee.
    if (restricted(giftID) && (!to || !giftAllowedForProfession(giftID, to->proType.get())))
        return 5;
    if (to && to->isHermitState.get()) return 3;
    if (!to) return 4;
    // Loaded once, so that the test and the call use the same pointer. An unbound kernel gives the
    // same code 4 as an absent addressee.
    IValueAddedKernel* added = valueAdded_.load();
    if (!added) {
        RC_LOGW("LRRoomWebClientManager::SendGift: the room kernel is not bound");
        return 4;
    }
    const std::string name = model::exchangeC(giftName);
    // The id is cut to its low 32 bits, so ids up to 4294967295 arrive unchanged; giftIdOf is the
    // matching reader for ids that come back as a signed int.
    added->UseGiftPropEx(toID, static_cast<uint32_t>(giftID & 0xFFFFFFFF), name.c_str(),
                         static_cast<uint32_t>(useCount), 0, "");
    return 1;
}

namespace {

// The catalogue's gift, or one made from what the server sent. Gift ids
// travel as 32-bit numbers: the ten-digit ids are read back unsigned.
std::shared_ptr<LRGiftItem> giftFor(const std::shared_ptr<LRCurrentRoomItem>& room, int64_t id,
                                    const std::string& name) {
    // Without a room or a catalogue entry, the gift made below carries just the id and name, and
    // its other fields keep their defaults.
    if (room)
        if (auto gift = room->giftItemWithId(id)) return gift;
    auto gift = std::make_shared<LRGiftItem>();
    gift->ID.set(id);
    gift->name.set(name);
    return gift;
}

int64_t giftIdOf(int wire) {
    // Going through uint32_t prevents sign extension: 3000000000 arrives as the int -1294967296
    // and is read back as 3000000000.
    return static_cast<int64_t>(static_cast<uint32_t>(wire));
}

}  // namespace

void LRRoomWebClientManager::OnSendGiftResult(int result, int64_t userID, int giftID,
                                              const std::string& giftName, int count) {
    auto room = currentRoom();
    auto me = currentUser();
    // Only result 1 adds a line, which is marked as the user's own and already read; the delegate
    // hears of every result. The single count fills both the used and the received count of the
    // line.
    if (result == 1 && room && me) {
        auto line = std::make_shared<LRGiftMessagetItem>();
        line->setFromId(me->ID.get(), me->name(), userID, std::nullopt,
                        giftFor(room, giftIdOf(giftID), giftName), count, count);
        line->isMine.set(true);
        line->setIsRead(true);
        addPrivateLine(room, line);
    }
    notifyDelegate([result](LRRoomWebClientDelegate& d) { d.OnSendGiftResult(result); });
}

void LRRoomWebClientManager::OnGiftNotifyWithFromId(int64_t fromId, const std::string& fromName,
                                                    int64_t toId, const std::string& toName,
                                                    int64_t giftId, const std::string& giftName,
                                                    int useCount, int packBeginNum, int recvCount,
                                                    int packMark) {
    // Only the notice with packBeginNum 1 goes on, so the lines and the award matching below
    // happen for that one alone.
    if (packBeginNum != 1) return;
    auto room = currentRoom();
    if (!room) return;
    auto gift = giftFor(room, giftId, giftName);
    // Each call makes a new line, because the public and the private list need different chat
    // types; both lines share the same gift.
    auto make = [&](int chatType) {
        auto line = std::make_shared<LRGiftMessagetItem>();
        line->setFromId(fromId, fromName, toId, toName, gift, useCount, recvCount);
        line->isMine.set(false);
        line->packMark.set(packMark);
        line->chatType.set(chatType);
        return line;
    };
    // limitGiftShow() holds back only the public line; a gift to the user still gets its private
    // one.
    if (!limitGiftShow()) announcePublic(make(model::kChatPublicGift));
    if (isMe(toId)) addPrivateLine(room, make(model::kChatGift));
    // The award may have come before this notice, in which case OnAwardPropList parked its line
    // because it knew no partner. For the user's own gift to somebody else, the line with the same
    // packMark is taken out, given the receiver as its fromID and shown.
    if (isMe(fromId) && !isMe(toId)) {
        std::shared_ptr<LRBaseMessageItem> award;
        {
            // The lock covers just the search and the removal, and is released before
            // addPrivateLine is called. The break is needed because erase invalidates the
            // iterator.
            platform::MutexLock lock(awardLock_);
            for (auto it = awardMessageList_.begin(); it != awardMessageList_.end(); ++it) {
                if ((*it)->packMark.get() == packMark) {
                    award = *it;
                    awardMessageList_.erase(it);
                    break;
                }
            }
        }
        if (award) {
            award->fromID.set(toId);
            addPrivateLine(room, award);
        }
    }
}

void LRRoomWebClientManager::OnAwardPropInfo(int, int64_t userID, const std::string&, int giftID,
                                             int, int multiple, int times) {
    auto me = currentUser();
    // Awards of other users do not touch this user's balance.
    if (!me || me->ID.get() != userID) return;
    auto room = currentRoom();
    auto gift = room ? room->giftItemWithId(giftIdOf(giftID)) : nullptr;
    // A gift missing from the catalogue counts with price 0, so the amount added is 0.
    const float price = gift ? gift->price.get() : 0.0f;
    // The product is cut to a whole number on adding: multiple 10, times 2 and price 0.5 add 10,
    // while 1, 3 and 0.5 make 1.5 and add 1.
    const float amount = static_cast<float>(multiple) * (static_cast<float>(times) * price);
    me->addBalanceValue(static_cast<int64_t>(amount), me->ID.get());
}

void LRRoomWebClientManager::OnAwardPropList(const nlohmann::json& list, int packMark) {
    auto me = currentUser();
    auto room = currentRoom();
    if (!me || !room) return;
    std::string content = text("ROOM_WEBCLICT_TEXT27", "恭喜您中奖了:");
    const std::string each = text("ROOM_WEBCLICT_TEXT28", "%d倍%d个 ");
    if (list.is_array()) {
        for (const auto& award : list) {
            const int times = awardValue(award, "AwardPropTimes");
            const int multiple = awardValue(award, "AwardPropMultiple");
            // The multiple comes first and the count second, as the format expects: multiple 5 and
            // times 2 add "5倍2个 " with the default text. Awards without a positive count are
            // skipped.
            if (times > 0) content += model::formatText(each, {multiple, times});
        }
    }
    auto line = std::make_shared<LRMessageItem>();
    line->chatType.set(model::kChatPrizeAward);
    line->toID.set(me->ID.get());
    line->content.set(content);
    line->packMark.set(packMark);
    line->isMine.set(false);
    line->isPublic.set(true);
    line->setIsRead(false);
    // The line is shown as coming from the user who carries this packMark. If nobody does yet, it
    // waits in awardMessageList_ until OnGiftNotifyWithFromId brings a notice with the same mark.
    if (auto partner = room->userItemWithGiftPackMark(packMark)) {
        line->fromID.set(partner->ID.get());
        addPrivateLine(room, line);
    } else {
        platform::MutexLock lock(awardLock_);
        awardMessageList_.push_back(line);
    }
    // The line above is made even for an empty list, but the delegate is told only of real awards.
    // The list is copied into the closure, which then does not depend on the caller's object.
    if (list.is_array() && !list.empty())
        notifyDelegate([list](LRRoomWebClientDelegate& d) { d.OnAwardPropInfo(list); });
}

std::vector<std::shared_ptr<LRBaseMessageItem>> LRRoomWebClientManager::awardMessageList() const {
    // The copy is made while the lock is held, so callers can walk it freely; the lines in it are
    // still shared with the bridge.
    platform::MutexLock lock(awardLock_);
    return awardMessageList_;
}

void LRRoomWebClientManager::OnAwardBIGsurprise(const nlohmann::json& award) {
    // True for null as well as for an empty object or array.
    if (award.empty()) return;
    notifyDelegate([award](LRRoomWebClientDelegate& d) { d.OnAwardBIGsurpriseInfo(award); });
}

void LRRoomWebClientManager::OnFireWorksNotify(int64_t userId, const std::string& userName,
                                               int giftID, int useCount, int64_t gainPoint) {
    auto me = currentUser();
    auto room = currentRoom();
    // The gain is credited, and the delegate told below, even without a current room; only the
    // list entry needs one.
    if (me && gainPoint > 0) me->addBalanceValue(gainPoint, me->ID.get());
    auto item = std::make_shared<LRFireWorksMessageItem>();
    item->initWithUserID(userId, userName, giftID, useCount, gainPoint);
    if (room) room->addMessageItem(item);
    notifyDelegate([item](LRRoomWebClientDelegate& d) { d.OnFireWorksNotify(item); });
    // A gain from somebody else's fireworks is also announced as private; the user's own is not.
    if (gainPoint > 0 && !isMe(item->fromID.get())) announcePrivate(item);
}

// ---- balance and push ----------------------------------------------------------

void LRRoomWebClientManager::balanceChanged(bool accountToo) {
    // The steps run on the main thread in a fixed order: the notification, the delegate, then the
    // account callback if asked for. The closure works on the bridge it is given and captures no
    // this.
    onMain([accountToo](LRRoomWebClientManager& b) {
        b.services_.center->post(LRCurrentUserItem::kBalanceChange);
        b.tellDelegate([](LRRoomWebClientDelegate& d) { d.OnBalanceNotify(); });
        if (accountToo && b.services_.onOMGUserBalance) b.services_.onOMGUserBalance();
    });
}

void LRRoomWebClientManager::OnBalanceNotify(int64_t balance) {
    // This figure replaces the balance, where addBalanceValue adds to it. The change is announced
    // even when there is no current user.
    if (auto me = currentUser()) me->userBalance.set(balance);
    balanceChanged(false);
}

void LRRoomWebClientManager::OnMpsNotifyWithData(const std::optional<std::string>& text) {
    if (!text) return;
    LRBaseMPSItem item(*text);
    item.parse();
    switch (item.mpsType.get()) {
        case LRBaseMPSItem::kTextNotice: {
            RC_LOGI("%s=-=-=-=-=-=-=", text->c_str());
            const auto message = item.messageText.get();
            // A notice with missing or empty text posts nothing.
            if (message && !message->empty()) postOnMain("FlowerNotifcation", *message);
            break;
        }
        case LRBaseMPSItem::kCurrencyGain:
            // The id passed is the one named in the push, not read from me. Only this path asks
            // for the account callback as well.
            if (auto me = currentUser()) me->addBalanceValue(item.values.get(), item.userID.get());
            balanceChanged(true);
            break;
        default:
            break;
    }
}

// ---- the gift catalogue ----------------------------------------------------------

std::string LRRoomWebClientManager::giftListUrl() const {
    auto room = currentRoom();
    // An empty address stands for no room, and getGiftList then sends nothing.
    if (!room) return std::string();
    // The address also identifies a request: the answer handlers compare it with callerUrl, so it
    // must come out the same for the same room each time.
    return services_.giftHost + kGiftListPath +
           model::formatText("?entry=%d&hall_id=%lld",
                             {kProductId, static_cast<long long>(room->ID.get())});
}

void LRRoomWebClientManager::getGiftList() {
    RC_CHECK_MAIN_THREAD();
    const std::string url = giftListUrl();
    if (url.empty() || !services_.httpGet) return;
    // One observer is made on first use and serves all later requests.
    if (!giftObserver_) giftObserver_ = std::make_shared<GiftListObserver>(weak_from_this());
    services_.httpGet(url, giftObserver_);
}

void LRRoomWebClientManager::scheduleGiftList(int64_t delay) {
    std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
    // Owned by this, unlike the flower lock, so cancelling the bridge's timers also drops a
    // pending retry.
    services_.mainLoop->performAfter(this, "getGiftList", delay, [weak] {
        if (auto b = weak.lock()) b->getGiftList();
    });
}

void LRRoomWebClientManager::receiveGiftData(
    const std::shared_ptr<services::web::LRWebRequest>& request) {
    RC_CHECK_MAIN_THREAD();
    if (!request) return;
    auto room = currentRoom();
    // An answer for a room the user has since left carries another hall_id and is ignored, though
    // its request is still removed below.
    if (room && request->callerUrl == giftListUrl()) {
        // The body is converted before parsing, because the JSON parser expects UTF-8.
        const std::string body = platform::gbToUtf8(request->responseData());
        nlohmann::json list = platform::parseJsonText(body);
        if (list.is_discarded()) {
            RC_LOGW("LRRoomWebClientManager: the gift list is no JSON");
            // Broken JSON is turned into an empty array, so that empty() holds below and a retry
            // is scheduled as for an empty catalogue.
            list = nlohmann::json::array();
        }
        // Each empty answer schedules another try. The empty list is still stored and reported, so
        // OnGetGiftListSuc does not promise that there are gifts.
        if (list.empty()) scheduleGiftList(kGiftListRetryMs);
        // Stored before the delegate is told, so that it finds the new list in the room.
        room->setSourceGiftListWithXMLData(list);
        tellDelegate([](LRRoomWebClientDelegate& d) { d.OnGetGiftListSuc(); });
    }
    if (services_.removeRequest) services_.removeRequest(request);
}

void LRRoomWebClientManager::receiveGiftError(
    const std::shared_ptr<services::web::LRWebRequest>& request) {
    RC_CHECK_MAIN_THREAD();
    // The address test keeps a failure for a room already left from starting a retry in the
    // present one.
    if (request && currentRoom() && request->callerUrl == giftListUrl())
        scheduleGiftList(kGiftListRetryMs);
}

}  // namespace services::room
