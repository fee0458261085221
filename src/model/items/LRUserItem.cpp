/*
 * Holds one room user's data: resets, copies and archives it, decodes the server's state value
 * into separate rights, and derives display texts, avatar URLs and a link-quality grade from the
 * stored fields. Server data enters through setUserID(), which passes the state on to setState();
 * loss reports enter through setNetworkState() and feed the average that the grade is read from.
 * Private messages go to a conversation object made on demand. Fields can change on other threads
 * between two reads, so list sorting works on a snapshot of the keys.
 */
#include "model/items/LRUserItem.h"

#include <algorithm>

#include "model/items/ItemEnvironment.h"
#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"
#include "model/items/TextFormat.h"
#include "model/text/DateCategory.h"

using model::OptionalText;
using model::Ordering;

// Writes the backing fields directly instead of calling the setters, so neither the sort hook nor
// an overridden setName() or setPhoneNum() runs during a reset. The constructor, copying and
// decoding all start here, so a new field needs its initial value in this list.
void LRUserItem::initBase() {
    audioInfoItem.set(nullptr);
    videoInfoItem.set(nullptr);
    videoLostRate.set(-1.0f);
    audioLostRate.set(-1.0f);
    avgLostRate.set(-1.0f);
    numLostRate.set(0);
    ID.set(0);
    name_.set(std::nullopt);
    power.set(0);
    state_.set(0);
    vipLevel.set(0);
    peerLevel_.set(0);
    // A value that loginSourceString() has no text for, so a user without a decoded state shows no
    // login source.
    loginSource.set(13);
    isHermitState.set(false);
    isSeller.set(false);
    isWeekStar.set(false);
    isVisitor.set(false);
    photoUrl_.set(std::nullopt);
    babyCount.set(0);
    applaudCount.set(0);
    masterCount.set(0);
    wealthGodCount.set(0);
    isGuest.set(false);
    isPrivateChat.set(false);
    proType.set(0);
    proLebel.set(0);
    proGrowValue.set(0);
    hasCamera.set(false);
    // The rights start as granted although state_ is 0; a later setState(0) would withdraw them,
    // since it decodes clear bits as false.
    allowPrivateChat.set(true);
    allowPublicChat.set(true);
    allowSendFlower.set(true);
    isLimitSpeak.set(false);
    // Not kUnknownPhoto, so phoneNum() on a fresh user returns 0 without asking the room.
    phoneNum_.set(0);
    totalOnlineTime.set(0);
    birthYear.set(0);
    birthMonth.set(0);
    birthDay.set(0);
    country.set(0);
    brithdayString_.set(std::nullopt);
    province.set(std::nullopt);
    city.set(std::nullopt);
    bloodType.set(std::nullopt);
    moodContent.set(std::nullopt);
    userIntro.set(std::nullopt);
    sexType.set(0);
    isContact.set(false);
    isMessageRead.set(false);
    privateMessageList_.set(nullptr);
    micIndex.set(0);
    usePoint.set(std::nullopt);
    picUrl.set(std::nullopt);
}

// The source must be a different object, because initBase() wipes this one before anything is
// read. micIndex, usePoint and picUrl are not copied and stay at their initial values.
void LRUserItem::initWithUserItem(const LRUserItem& o) {
    initBase();
    ID.set(o.ID);
    setName(o.name());
    power.set(o.power);
    // Has to come before the single flags: it derives them from the bits, and the copies below
    // then restore flags the source had set independently of its state.
    setState(o.state());
    vipLevel.set(o.vipLevel);
    setPeerLevel(o.peerLevel());
    loginSource.set(o.loginSource);
    isHermitState.set(o.isHermitState);
    isSeller.set(o.isSeller);
    isVisitor.set(o.isVisitor);
    isWeekStar.set(o.isWeekStar);
    // The source's computed avatar URL (its photo number as it stands: a
    // lookup would need the source to be mutable).
    setPhotoUrl(o.photoImageURL(o.storedPhoneNum()));
    babyCount.set(o.babyCount);
    applaudCount.set(o.applaudCount);
    masterCount.set(o.masterCount);
    wealthGodCount.set(o.wealthGodCount);
    proType.set(o.proType);
    proLebel.set(o.proLebel);
    proGrowValue.set(o.proGrowValue);
    hasCamera.set(o.hasCamera);
    allowPrivateChat.set(o.allowPrivateChat);
    allowPublicChat.set(o.allowPublicChat);
    allowSendFlower.set(o.allowSendFlower);
    isLimitSpeak.set(o.isLimitSpeak);
    setPhoneNum(o.storedPhoneNum());
    totalOnlineTime.set(o.totalOnlineTime);
    birthYear.set(o.birthYear);
    birthMonth.set(o.birthMonth);
    birthDay.set(o.birthDay);
    country.set(o.country);
    setBrithdayString(o.brithdayString_.get());
    birthYear.set(o.birthYear);  // the copied year, not the text's leading number
    province.set(o.province);
    city.set(o.city);
    bloodType.set(o.bloodType);
    moodContent.set(o.moodContent);
    userIntro.set(o.userIntro);
    sexType.set(o.sexType);
    isContact.set(o.isContact);
    isMessageRead.set(o.isMessageRead);
    setPrivateMessageList(o.privateMessageList());  // shared, with its own lock
    isGuest.set(o.isGuest);
    isPrivateChat.set(o.isPrivateChat);
    audioInfoItem.set(o.audioInfoItem);
    videoInfoItem.set(o.videoInfoItem);
    videoLostRate.set(o.videoLostRate);
    audioLostRate.set(o.audioLostRate);
    avgLostRate.set(o.avgLostRate);
    numLostRate.set(o.numLostRate);
}

void LRUserItem::encodeWithCoder(platform::KeyedEncoder& c) const {
    // The stored photo number: encoding never asks the room.
    c.encodeInt64("phoneNum", storedPhoneNum());
    c.encodeInt64("ID", ID.get());
    c.encodeInt64("sexType", model::normalisedSex(sexType.get()));
    c.encodeString("name", name());
    // The stored text, nil if it was never set or built. Month and day have no keys of their own
    // and read back as 0.
    c.encodeString("brithdayString", brithdayString_.get());
    c.encodeString("province", province.get());
    c.encodeString("city", city.get());
    c.encodeString("moodContent", moodContent.get());
}

void LRUserItem::initWithCoder(const platform::KeyedDecoder& c) {
    initBase();
    // Stored directly, like the name below, so decoding does not trigger the saving done by an
    // overriding setter.
    phoneNum_.set(static_cast<int>(c.decodeInt64("phoneNum")));
    ID.set(c.decodeInt64("ID"));
    sexType.set(model::normalisedSex(static_cast<int>(c.decodeInt64("sexType"))));
    name_.set(c.decodeString("name"));
    // Goes through the setter because birthYear is not archived and is recovered from the text
    // here.
    setBrithdayString(c.decodeString("brithdayString"));
    province.set(c.decodeString("province"));
    city.set(c.decodeString("city"));
    moodContent.set(c.decodeString("moodContent"));
}

namespace {
const platform::ArchiveClassRegistration userArchive(
    "LRUserItem", [](const platform::KeyedDecoder& c) -> std::shared_ptr<platform::Archivable> {
        auto u = std::make_shared<LRUserItem>();
        u->initWithCoder(c);
        return u;
    });
}  // namespace

// Each call overwrites all seven flags, including any set separately before. For 0x1808 the user
// is a visitor (bit 3 set, bit 2 clear) with public and private chat allowed, but no camera and no
// flowers; 0x0C is no visitor, as both mask bits are set.
void LRUserItem::setState(int s) {
    state_.set(s);
    isLimitSpeak.set((s & kStateLimitSpeak) != 0);
    isHermitState.set((s & kStateHermit) != 0);
    isVisitor.set((s & kStateVisitorMask) == kStateVisitor);
    hasCamera.set((s & kStateCamera) != 0);
    allowPublicChat.set((s & kStatePublicChat) != 0);
    allowPrivateChat.set((s & kStatePrivateChat) != 0);
    allowSendFlower.set((s & kStateSendFlower) != 0);
}

void LRUserItem::setPeerLevel(int level) {
    peerLevel_.set(level);
    // Called after the store, so an override that sorts sees the new level.
    sortUserList();
}

void LRUserItem::setSeller(bool seller) {
    isSeller.set(seller);
    sortUserList();
}

int LRUserItem::phoneNum() {
    int n = phoneNum_.get();
    if (n == kUnknownPhoto) {
        // No lock is held between the test and the store, so two threads may both ask. If the
        // answer is -1 again, the next call repeats the lookup.
        n = model::itemEnvironment()->photoNumWithID(ID);
        setPhoneNum(n);
    }
    return n;
}

OptionalText LRUserItem::brithdayString() {
    auto t = brithdayString_.get();
    if (t) return t;
    // No zero padding: 1990, 5 and 7 give "1990-5-7". Once stored, the text no longer follows
    // changes to month or day.
    std::string built = std::to_string(birthYear.get()) + "-" + std::to_string(birthMonth.get()) +
                        "-" + std::to_string(birthDay.get());
    setBrithdayString(built);
    return built;
}

void LRUserItem::setBrithdayString(OptionalText text) {
    // Parsed before the move below empties the text. Nil text resets the year to 0, which
    // ageString() treats as unknown.
    birthYear.set(text ? model::json::intValue(*text) : 0);
    brithdayString_.set(std::move(text));
}

std::string LRUserItem::photoUrl() {
    return photoImageURL(phoneNum());
}

void LRUserItem::setUserID(int64_t userId, OptionalText userName, int userPhoto, int userPower,
                           int userState, int vip, int /*loginSource: the state's top byte*/) {
    ID.set(userId);
    // The room's name is tried before the digits of the id, so setName() below always receives a
    // text.
    if (!userName) userName = model::itemEnvironment()->nameWithID(userId);
    if (!userName) userName = std::to_string(userId);
    setName(std::move(userName));
    setPhoneNum(userPhoto);
    power.set(userPower);
    setState(userState);
    vipLevel.set(vip);
    // setState() leaves this field alone, so it is set here. State 0x0B000800 gives 11; a state
    // with its top bit set gives a negative source, which has no text.
    loginSource.set(userState >> 24);  // arithmetic shift of a signed int
}

// Photo 12 gives "12.png"; photo 32003 of user 5001 gives "5001_32003.png". photoImageURL() picks
// the host by the same limit, so the two tests have to change together.
std::string LRUserItem::photoImageString(int n) const {
    if (n < kFirstUploadedPhoto) return std::to_string(n) + ".png";
    return std::to_string(ID.get()) + "_" + std::to_string(n) + ".png";
}

std::string LRUserItem::photoImageURL(int n) const {
    const auto& h = model::itemEnvironment()->hosts();
    if (n < kFirstUploadedPhoto)
        return h.pictureHost + "/rx/client/3.0/face/80/" + photoImageString(n);
    return h.uploadPictureHost + "/upload/uploadimg/" + photoImageString(n);
}

std::string LRUserItem::idString() const {
    return std::to_string(ID.get());
}

std::string LRUserItem::rxAndIdString() const {
    return "RX-" + idString();
}

std::string LRUserItem::description() {
    return model::formatText(
        "userId-%lld power-%d phoneNum-%d vipLevel-%dloginSource-%d peerLevel-%d "
        "name-%@,proType-%d",
        {ID.get(), power.get(), storedPhoneNum(), vipLevel.get(), loginSource.get(), peerLevel(),
         name() ? *name() : std::string("(null)"), proType.get()});
}

std::string LRUserItem::sexString() const {
    return sexType.get() == 0 ? "男" : "女";
}

std::string LRUserItem::ageString() const {
    const int year = birthYear;
    if (year == 0) return std::string();
    const int now =
        model::json::intValue(model::datYearString(model::itemEnvironment()->clock().wallMs()));
    // Difference of calendar years, without regard to month and day: born 1990, seen in 2024,
    // gives 34 all year. Widened first so that an extreme stored year cannot overflow the
    // subtraction.
    return std::to_string(static_cast<int64_t>(now) - year) + "岁";
}

// Not const: a "0" or "1" is replaced in the field itself, so later reads and the archive get the
// city name. Two unset fields give a single space.
std::string LRUserItem::areaString() {
    auto unsetToBeijing = [](model::Property<OptionalText>& field) {
        auto v = field.get();
        if (v && (*v == "1" || *v == "0")) field.set(model::convertedTextEXT("北京"));
    };
    unsetToBeijing(province);
    unsetToBeijing(city);
    return model::textOrEmpty(province.get()) + " " + model::textOrEmpty(city.get());
}

OptionalText LRUserItem::loginSourceString() const {
    switch (loginSource.get()) {
        case 0:
            return model::localized("USER_LOGIN_SOUREC_TITLE1", "PC客户端");
        case 10:
            return model::localized("USER_LOGIN_SOUREC_TITLE2", "web客户端");
        case 11:
            return model::localized("USER_LOGIN_SOUREC_TITLE3", "android手机");
        case 19:
            return model::localized("USER_LOGIN_SOUREC_TITLE4", "iPhone手机");
        default:
            return std::nullopt;
    }
}

OptionalText LRUserItem::showPower() const {
    const int p = power;
    if (p < 1) return std::nullopt;
    return "Icon_user_power" + std::to_string(p);
}

std::string LRUserItem::peerLevelTitle() const {
    const int level = peerLevel();
    if (level >= 1 && level <= 5) return model::localized("PEER_LEVEL_TITLE1", "紫金皇冠");
    if (level == 6) return model::localized("PEER_LEVEL_TITLE6", "至尊王者");
    return std::string();
}

std::string LRUserItem::userLevelTitle() const {
    // A peer level takes precedence over the VIP level even when it has no title: level 7 gives an
    // empty text.
    if (peerLevel() > 0) return peerLevelTitle();
    if (vipLevel.get() >= 1)
        return model::formatText(model::localized("USER_VIP_LEVE_TITLE1", "%d级Brivel"),
                                 {vipLevel.get()});
    return std::string();
}

uint32_t LRUserItem::getAudioChannelID() const {
    // The local shared pointer keeps the item alive if another thread replaces it between the test
    // and the read. 0 stands for no channel.
    auto a = audioInfoItem.get();
    return a ? a->mulChannelID.get() : 0;
}

uint32_t LRUserItem::getVideoChannelID() const {
    auto v = videoInfoItem.get();
    return v ? v->mulChannelID.get() : 0;
}

// Each limit belongs to the next lower grade: 3.9 gives 5, 4 gives 4, 14 gives 2 and 30 gives 1.
// The negative test comes first, or the initial -1 would count as the best link.
float LRUserItem::avgNetworkLostRate() const {
    const float r = avgLostRate;
    if (r < 0) return 0.0f;
    if (r < 4) return 5.0f;
    if (r < 10) return 4.0f;
    if (r < 14) return 3.0f;
    if (r < 30) return 2.0f;
    return 1.0f;
}

void LRUserItem::addPrivateMessageItem(std::shared_ptr<LRConversationLine> line) {
    // Checked before the conversation is made, so a null line does not leave an empty one behind.
    if (!line) return;
    // Made by the first line, under a lock so two first lines from two
    // threads cannot make two conversations.
    std::shared_ptr<LRPrivateConversation> c;
    {
        platform::MutexLock lock(conversationLock_);
        c = privateMessageList_.get();
        if (!c) {
            c = std::make_shared<LRPrivateConversation>();
            privateMessageList_.set(c);
        }
    }
    // Outside conversationLock_, which covers only the creation; the local pointer keeps the
    // conversation alive if the field is replaced meanwhile.
    c->add(std::move(line));
}

int LRUserItem::setAllPrivateMessageRead() {
    auto c = privateMessageList();
    return c ? c->setAllRead() : 0;
}

int LRUserItem::unReadMessageNum() const {
    auto c = privateMessageList();
    return c ? c->unreadCount() : 0;
}

std::string LRUserItem::newMessageTime() const {
    auto c = privateMessageList();
    return c ? c->oldestMessageTime() : std::string();
}

bool LRUserItem::containGiftPackMark(int mark) const {
    auto c = privateMessageList();
    return c && c->containGiftPackMark(mark);
}

void LRUserItem::setNetworkState(float lostRate, int channelID) {
    // Held through the averaging, so that two reports cannot read the same count or mix their
    // rates.
    platform::MutexLock lock(lossLock_);
    // Channel ids are compared unsigned: an id above the int range arrives negative and the cast
    // restores it.
    const uint32_t id = static_cast<uint32_t>(channelID);
    if (auto a = audioInfoItem.get(); a && a->mulChannelID.get() == id) audioLostRate.set(lostRate);
    if (auto v = videoInfoItem.get(); v && v->mulChannelID.get() == id) videoLostRate.set(lostRate);
    const int n = numLostRate;
    // Counts 0, 1, 2, 1, 2, so every second report refreshes the average. Audio 2 and then video 6
    // give 4, which is grade 4.
    numLostRate.set(n > 1 ? 1 : n + 1);
    updateAvgLostRate();
}

// Takes no lock itself; setNetworkState() calls it with lossLock_ held.
void LRUserItem::updateAvgLostRate() {
    if (numLostRate.get() >= 2) avgLostRate.set((audioLostRate.get() + videoLostRate.get()) * 0.5f);
}

Ordering LRUserItem::sortUserListSelector(const LRUserItem& other) const {
    return sortUserListSelector(other, model::itemEnvironment()->currentUserID());
}

// Ascending puts this user first. The first differing rule decides, so a visitor with peer level 6
// still comes after a non-visitor with level 0. sortUsers() repeats these rules on its snapshot,
// and a change has to be made in both. Without a current id the first rule is skipped.
Ordering LRUserItem::sortUserListSelector(const LRUserItem& b,
                                          std::optional<int64_t> currentID) const {
    const LRUserItem& a = *this;
    if (currentID) {
        const bool aMe = a.ID.get() == *currentID;
        const bool bMe = b.ID.get() == *currentID;
        if (aMe != bMe) return aMe ? Ordering::Ascending : Ordering::Descending;
    }
    if (a.isVisitor.get() != b.isVisitor.get())
        return a.isVisitor.get() ? Ordering::Descending : Ordering::Ascending;
    if (a.peerLevel() != b.peerLevel())
        return a.peerLevel() > b.peerLevel() ? Ordering::Ascending : Ordering::Descending;
    if (a.isSeller.get() != b.isSeller.get())
        return a.isSeller.get() ? Ordering::Ascending : Ordering::Descending;
    if (a.power.get() != b.power.get())
        return a.power.get() > b.power.get() ? Ordering::Ascending : Ordering::Descending;
    if (a.vipLevel.get() != b.vipLevel.get())
        return a.vipLevel.get() > b.vipLevel.get() ? Ordering::Ascending : Ordering::Descending;
    // 64-bit ids compared as numbers: never wraps.
    if (a.ID.get() != b.ID.get())
        return a.ID.get() < b.ID.get() ? Ordering::Ascending : Ordering::Descending;
    return Ordering::Same;
}

namespace {

// One user's sort keys, read once, so the order cannot change under the sort
// while other threads update the users.
struct SortKeys {
    // Filled by position in sortUsers(): swapping peer, power and vip here would still compile
    // there but change the order.
    bool me;
    bool visitor;
    int peer;
    bool seller;
    int power;
    int vip;
    int64_t id;
};

}  // namespace

// A comparison whose answers change during the sort would break what std::stable_sort requires, so
// the live fields are read only while keyed is filled. The vector itself is not locked here; the
// caller has to keep other threads off it.
void LRUserItem::sortUsers(std::vector<std::shared_ptr<LRUserItem>>& users) {
    const auto currentID = model::itemEnvironment()->currentUserID();
    std::vector<std::pair<SortKeys, std::shared_ptr<LRUserItem>>> keyed;
    keyed.reserve(users.size());
    for (auto& u : users) {
        if (!u) continue;
        keyed.push_back(
            {{currentID && u->ID.get() == *currentID, u->isVisitor.get(), u->peerLevel(),
              u->isSeller.get(), u->power.get(), u->vipLevel.get(), u->ID.get()},
             u});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        const SortKeys& a = x.first;
        const SortKeys& b = y.first;
        if (a.me != b.me) return a.me;
        if (a.visitor != b.visitor) return !a.visitor;
        if (a.peer != b.peer) return a.peer > b.peer;
        if (a.seller != b.seller) return a.seller;
        if (a.power != b.power) return a.power > b.power;
        if (a.vip != b.vip) return a.vip > b.vip;
        return a.id < b.id;
    });
    // Rebuilt from the sorted pairs, so the vector shrinks by the number of null entries skipped
    // above.
    users.clear();
    for (auto& k : keyed) users.push_back(std::move(k.second));
}
