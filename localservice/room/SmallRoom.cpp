/*
 * Runs the room as a set of handlers hooked into a RoomServer. A message arrives on a session, its
 * handler reads the fields, changes the users, mics or ledger, and sends the results to one
 * session, to the others or to all. Handlers that need the shared state take mutex_, build
 * messages or copy out what they need, and release it before sending. The list builders and nameOf
 * take no lock themselves and rely on the caller holding it. Events are recorded along the way so
 * that an observer can follow what happened.
 */
#include "localservice/room/SmallRoom.h"

#include <algorithm>

namespace ls::room {

namespace {

// Dp-coded string: u32 length, then the bytes.
Writer& dpString(Writer& w, const std::string& s) {
    return w.u32(s.size()).raw(s);
}

// The stand-in's own reading of a chat body (the server relays it unchanged).
struct ChatLine {
    uint16_t bodyLength = 0;
    std::string mood, control, content;
    int64_t sender = 0, receiver = 0;
    uint8_t chatType = 0;
};

// Expects the reader at the start of the body and leaves it just after the chat type. Throws Short
// when the lengths inside the body do not fit bodyLength.
ChatLine readChatBody(Reader& r, uint16_t bodyLength) {
    ChatLine c;
    c.bodyLength = bodyLength;
    uint16_t a = r.u16();
    c.mood = r.str(a);
    uint16_t b = r.u16();
    c.control = r.str(b);
    // The content has no length of its own; it is what remains. The 21 is two u16 lengths (4), two
    // int64 ids (16) and the chat type (1). A body of 36 with a mood of 10 bytes and no control
    // leaves 36 - 10 - 0 - 21 = 5 bytes of content.
    int n = int(bodyLength) - a - b - 21;
    if (n < 0) throw Short();
    c.content = r.str(size_t(n));
    c.sender = r.i64();
    c.receiver = r.i64();
    c.chatType = r.u8();
    return c;
}

}  // namespace

// The handlers keep a plain this, so the room must live as long as the server may call them.
// ledger_ is initialised from config_, which works only while config_ is declared before it in the
// class. Handlers that relay a message unchanged are given its whole bytes, the others the reader.
SmallRoom::SmallRoom(RoomServer& server, SmallRoomConfig config)
    : server_(server),
      config_(std::move(config)),
      ledger_(config_.ledger ? config_.ledger : std::make_shared<Ledger>(config_.startBalance)) {
    server_.after(kLoginRequest,
                  [this](RoomSession& s, Reader&, const Bytes& m) { onLogin(s, m); });
    server_.onClosed([this](RoomSession& s) { onClosed(s); });
    server_.on(5383, [this](RoomSession& s, Reader&, const Bytes& m) { onChat(s, m); });
    server_.on(5408, [this](RoomSession& s, Reader& r, const Bytes&) { onFlower(s, r); });
    server_.on(5360, [this](RoomSession& s, Reader&, const Bytes& m) { onBroadcast(s, m); });
    server_.on(5523, [this](RoomSession& s, Reader& r, const Bytes&) { onGift(s, r, false); });
    server_.on(5586, [this](RoomSession& s, Reader& r, const Bytes&) { onGift(s, r, true); });
    server_.on(5530, [this](RoomSession& s, Reader& r, const Bytes&) { onLoudspeaker(s, r); });
    server_.on(5340, [this](RoomSession& s, Reader& r, const Bytes&) { onApplyMic(s, r); });
    server_.on(5347, [this](RoomSession& s, Reader& r, const Bytes&) { onStopSpeak(s, r); });
}

void SmallRoom::addResident(int64_t userId, const std::string& gbName, uint16_t photo) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any entry with this id. Session 0 marks a user without a client, so if the id
    // belonged to a connected one, the closing of that session no longer removes it. Clients
    // already in the room are not told.
    users_[userId] = User{userId, gbName, photo, 0};
}

void SmallRoom::addResident(int64_t userId, const std::string& gbName, uint16_t photo,
                            uint32_t stateBits) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The state is set even when stateBits is 0, so this user does not follow userStateBits.
    users_[userId] = User{userId, gbName, photo, 0, stateBits};
}

void SmallRoom::putOnMic(int micIndex, int64_t userId) {
    putOnMic(micIndex, userId, Speaker{});
}

void SmallRoom::putOnMic(int micIndex, int64_t userId, const Speaker& streams) {
    // A slot outside 0 to 2 is ignored without any report.
    if (micIndex < 0 || micIndex > 2) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Works on a copy because the user id and missing channel ids are filled in. Slot 1 gets audio
    // channel 101 and video channel 201 by default, so the slots do not share channels. Whoever
    // held the slot is replaced, and no list is sent to the clients.
    Speaker s = streams;
    s.userId = userId;
    if (s.audioChannel == 0) s.audioChannel = uint32_t(100 + micIndex);
    if (s.videoChannel == 0) s.videoChannel = uint32_t(200 + micIndex);
    mics_[micIndex] = s;
}

SmallRoom::Speaker SmallRoom::speakerOn(int micIndex) const {
    if (micIndex < 0 || micIndex > 2) return Speaker{};
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can read it after the lock is gone.
    return mics_[micIndex];
}

int64_t SmallRoom::balance(int64_t userId) const {
    return ledger_->balance(userId);
}

void SmallRoom::say(int64_t from, int64_t to, uint8_t chatType, const std::string& gbContent,
                    const std::string& gbControl) {
    // The bytes are spelled out because the wire carries GB 18030 whatever the encoding of this
    // source. The mood is 10 bytes long.
    const std::string mood = "%1\xb6\xd4%2\xcb\xb5\xa3\xba";  // "%1对%2说："
    // Both length fields, sender, receiver and chat type make the 21.
    const size_t bodyLength = mood.size() + gbControl.size() + gbContent.size() + 21;
    // The sender appears twice: once inside the body and once after the chat type, where
    // bodyLength no longer counts it. onChat reads the same layout back.
    Bytes line = Writer()
                     .u16(5383)
                     .u32(0)
                     .i64(to)
                     .u16(bodyLength)
                     .text16(mood)
                     .text16(gbControl)
                     .raw(gbContent)
                     .i64(from)
                     .i64(to)
                     .u8(chatType)
                     .i64(from)
                     .take();
    server_.events().add("said " + std::to_string(from) + " " + gbContent);
    if (chatType == 0)
        server_.sendInnerToAll(line);
    else
        sendTo(to, line);
}

std::string SmallRoom::nameOf(int64_t id) const {
    // The caller holds mutex_, which is not recursive, so locking here as well would deadlock. An
    // unknown id gives an empty name.
    auto it = users_.find(id);
    return it == users_.end() ? std::string() : it->second.name;
}

void SmallRoom::sendTo(int64_t userId, const Bytes& inner) {
    // Sends to every session of the user, so one who is connected twice gets it twice. For a
    // resident without a client nothing is sent and nothing reported.
    for (auto& s : server_.sessions())
        if (s->userId() == userId) s->sendInner(inner);
}

void SmallRoom::sendToAllBut(const RoomSession& sender, const Bytes& inner) {
    // Compares the session object and not the user id, so another session of the same user still
    // gets the message.
    for (auto& s : server_.sessions())
        if (s.get() != &sender) s->sendInner(inner);
}

// --- what a user gets on entering -------------------------------------------

Bytes SmallRoom::enterNotice(const User& u, uint32_t roomId) const {
    // Takes the user from the argument and not from users_; only the state may fall back to the
    // room's configured bits.
    Writer w;
    w.u16(5519)
        .u32(roomId)
        .i64(u.id)
        .text16(u.name)
        .u16(u.photo)
        .u8(0)
        .u32(stateOf(u))
        .u8(0)
        .u32(0)
        .text16("")
        .text16("")
        .text16("")
        .u8(0)
        .zeros(20)
        .u8(0)
        .text16("");
    return w.take();
}

Bytes SmallRoom::userList() const {
    // The caller holds mutex_, so the count written first matches the records that follow. The map
    // lists them in order of id.
    Writer w;
    w.u16(5520).u32(0).u16(users_.size());
    for (const auto& [id, u] : users_)
        w.i64(id)
            .text16(u.name)
            .u16(u.photo)
            .u8(0)
            .u32(stateOf(u))
            .u8(1)
            .u8(0)
            .u32(0)
            .text16("")
            .text16("")
            .text16("")
            .u8(0)
            .zeros(20)
            .u8(0)
            .text16("");
    return w.take();
}

namespace {
constexpr uint16_t kMicOpenState = 2 | 4;
}  // namespace

Bytes SmallRoom::micList() const {
    Writer w;
    w.u16(5413).u16(3);
    // All three slots are listed, free or not; a free one shows the default formats and state 0.
    // With firstMicIndex 1, slots 0 to 2 go out as 1 to 3.
    for (int i = 0; i < 3; ++i) {
        const Speaker& s = mics_[i];
        w.u8(1).u8(uint8_t(i + config_.firstMicIndex)).u8(1);  // kind, index, video
        w.u8(s.audioCodec).u32(s.sampleRate).u16(s.audioKbps).u8(s.channels).u8(s.bits);  // audio
        w.u8(s.videoCodec).u8(2).u32(256000).u8(s.fps);                                   // video
        // An occupied mic is open for audio and video (state bits 2 and 4).
        w.u16(s.userId ? kMicOpenState : 0).u16(30).i64(0).u32(0);
    }
    return w.take();
}

Bytes SmallRoom::speakerList() const {
    Writer w;
    w.u16(5415).u8(3);
    for (int i = 0; i < 3; ++i) {
        const Speaker& s = mics_[i];
        // The user id tells the reader how to go on: 0 means that the next slot follows at once,
        // any other that an audio and a video description come first.
        w.i64(0).u8(uint8_t(i + config_.firstMicIndex)).i64(s.userId);
        if (s.userId == 0) continue;  // an empty mic ends here
        w.u8(1)
            .u8(s.audioCodec)
            .u32(s.sampleRate)
            .u16(s.audioKbps)
            .u8(s.channels)
            .u8(s.bits)
            .u32(s.audioChannel);
        w.u8(1)
            .u8(s.videoCodec)
            .u8(s.fps)
            .u16(s.width)
            .u16(s.height)
            .u16(s.bitCount)
            .u32(s.videoChannel);
    }
    return w.take();
}

Bytes SmallRoom::mediaServerList() const {
    Writer w;
    w.u16(5541).u32(1).u16(config_.mediaServers.size());
    // The address is already held in the order it is sent: 0x0100007f goes out as 7f 00 00 01,
    // which is 127.0.0.1.
    for (const auto& m : config_.mediaServers) w.text16(m.name).u32(m.address).u16(m.port);
    return w.take();
}

Bytes SmallRoom::extendedUserList() const {
    Writer w;
    w.u16(5591).u8(1).u32(users_.size()).u32(0);  // no extra fields
    for (const auto& [id, u] : users_) {
        // The size of the record after this length field: id 8, name length 4, the name, photo 2,
        // state 4 and two single bytes. A name of 4 bytes gives 24. Any field added below must be
        // added here too.
        uint32_t r = 8 + 4 + uint32_t(u.name.size()) + 2 + 4 + 1 + 1;
        w.u32(r).i64(id);
        dpString(w, u.name);
        w.u16(u.photo).u32(stateOf(u)).u8(0).u8(0);
    }
    return w.take();
}

Bytes SmallRoom::extraData() const {
    Writer w;
    w.u16(5590).u8(1).u32(users_.size());
    for (const auto& [id, u] : users_) {
        // peer level 1 (field 1, byte), applaud count (field 6, u32)
        w.u32(8 + 2 + 5).i64(id).u8(0x08).u8(1).u8(0x32).u32(0);
    }
    return w.take();
}

void SmallRoom::onLogin(RoomSession& s, const Bytes& message) {
    // When the script refuses logins, the user is neither listed nor announced.
    if (server_.script().answer.result != 0) return;
    // Skips the two bytes of the message id, since readLoginRequest starts after it.
    Reader r(message.data() + 2, message.size() - 2);
    LoginRequest q = readLoginRequest(r);
    Bytes toNewcomer[7], enter;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The session id is kept so that onClosed can tell whether this entry still belongs to the
        // session that closes.
        User u{q.user, q.name, q.photo, s.id()};
        // Stored before the lists are built, so the newcomer finds itself in them. An earlier
        // entry with this id, a resident's included, is replaced along with its own state bits.
        users_[q.user] = u;
        enter = enterNotice(u, q.room);
        // The users first: a client puts only users it knows on the mics.
        toNewcomer[0] = userList();
        toNewcomer[1] = extendedUserList();
        toNewcomer[2] = extraData();
        toNewcomer[3] = micList();
        toNewcomer[4] = speakerList();
        toNewcomer[5] = mediaServerList();
        toNewcomer[6] = Writer()
                            .u16(5529)
                            .i64(q.user)
                            .u32(uint32_t(ledger_->balance(q.user)))
                            .u8(0)
                            .u32(0)
                            .take();
    }
    // All seven messages were built under one lock and describe the same moment. They are sent in
    // array order.
    for (const auto& m : toNewcomer) s.sendInner(m);
    for (auto& other : server_.sessions())
        if (other.get() != &s) other->sendInner(enter);
    // Recorded last, so whoever waits for this event knows that the welcome and the enter notices
    // have been handed to the sessions.
    server_.events().add("room-welcome " + std::to_string(q.user));
}

void SmallRoom::onClosed(RoomSession& s) {
    int64_t user = s.userId();
    bool speakerLeft = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = users_.find(user);
        // If a user logs in on session 3 and again on session 5, the entry names 5; the closing of
        // 3 then stops here and the user stays in the room. A session whose login was refused also
        // ends here when its user is not listed.
        if (it == users_.end() || it->second.session != s.id()) return;
        users_.erase(it);
        for (auto& m : mics_)
            if (m.userId == user) {
                m = Speaker{};
                speakerLeft = true;
            }
    }
    // The leave notice goes out before the new speaker list. The lock is free during this send, so
    // the list is built afterwards under a fresh lock and shows the mics as they are by then.
    server_.sendInnerToAll(Writer().u16(5382).u32(s.roomId()).i64(user).u8(0).text16("").take());
    if (speakerLeft) {
        Bytes speakers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            speakers = speakerList();
        }
        server_.sendInnerToAll(speakers);
    }
}

// --- echoes -----------------------------------------------------------------

void SmallRoom::onChat(RoomSession& s, const Bytes& message) {
    // Reads the message only to record it and to find the addressee; what is relayed is the
    // original bytes. A line that is cut short throws before anything is recorded or sent. A
    // private line to oneself is recorded and goes to nobody.
    Reader r(message.data() + 2, message.size() - 2);
    r.u32();
    int64_t target = r.i64();
    uint16_t bodyLength = r.u16();
    ChatLine c = readChatBody(r, bodyLength);
    int64_t sender = r.i64();
    // The sender stands both in the body and after it, and each must be the session's user. A
    // mismatch is only recorded; the line is still relayed.
    if (sender != s.userId() || c.sender != s.userId())
        server_.events().add("chat-mismatch sender");
    server_.events().add("chat " + std::to_string(sender) + " " + c.content);
    // Public lines go to everybody else, private ones to the addressee: the
    // sender's client shows its own line as it sends it.
    if (c.chatType == 0)
        sendToAllBut(s, message);
    else if (target != sender)
        sendTo(target, message);
}

void SmallRoom::onFlower(RoomSession& s, Reader& r) {
    // Unlike a chat line, the flower is written anew: the leading u32 and the byte are read past
    // and go out as 0.
    r.u32();
    int64_t receiver = r.i64();
    int64_t sender = r.i64();
    r.u8();
    uint32_t index = r.u32();
    server_.events().add("flower " + std::to_string(sender) + " " + std::to_string(receiver));
    // The sender's client shows its own flower as it sends it.
    sendToAllBut(s, Writer().u16(5408).u32(0).i64(receiver).i64(sender).u8(0).u32(index).take());
}

void SmallRoom::onBroadcast(RoomSession& s, const Bytes& message) {
    server_.events().add("broadcast " + std::to_string(s.userId()));
    // The content is not parsed, and the sender's own session gets it back too.
    server_.sendInnerToAll(message);
}

// --- gifts ------------------------------------------------------------------

void SmallRoom::onGift(RoomSession& s, Reader& r, bool extended) {
    int64_t sender = r.i64();
    int64_t receiver = r.i64();
    uint32_t giftId = r.u32();
    // The two forms differ in their strings: the extended one has u32 lengths, the plain one u16
    // lengths.
    std::string giftName = extended ? r.str(r.u32()) : r.text16();
    uint32_t count = r.u32();
    if (extended) {
        // The tail of the extended form: a byte and a string that are not used, then a u32
        // expected to be 0. Another value is recorded, but the gift goes on.
        r.u8();
        r.str(r.u32());
        if (r.u32() != 0) server_.events().add("gift-mismatch extension");
    }
    server_.events().add(std::string(extended ? "gift-ex " : "gift ") + std::to_string(sender) +
                         " " + std::to_string(giftId) + " " + std::to_string(count));
    // Widened before multiplying: at a price of 10, a count of 500000000 costs 5000000000, which
    // does not fit 32 bits.
    const int64_t cost = int64_t(config_.giftPrice) * count;
    int64_t left;
    bool ok;
    std::string senderName, receiverName;
    uint32_t mark;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The order matters: the ledger is touched only when the sender is the session's own user
        // and the count is not 0.
        ok = sender == s.userId() && count > 0 && ledger_->take(sender, cost, &left);
        if (!ok) left = ledger_->balance(sender);
        senderName = nameOf(sender);
        receiverName = nameOf(receiver);
        // Raised for refused gifts as well, so marks may have gaps. The first gift gets 1, and the
        // award notices below carry the mark of their gift.
        mark = ++packMark_;
    }
    // Goes to the sender's session alone, whether the gift was accepted or not; a refused gift
    // produces nothing more.
    s.sendInner(Writer()
                    .u16(5524)
                    .u8(ok ? config_.giftSentResult : config_.giftRefusedResult)
                    .i64(sender)
                    .i64(receiver)
                    .u32(giftId)
                    .text16(giftName)
                    .u32(count)
                    .u32(0)
                    .take());
    if (!ok) return;
    // The new balance is for the giver only, while the notices below go to everybody, the giver
    // included.
    s.sendInner(Writer().u16(5529).i64(sender).u32(uint32_t(left)).u8(0).u32(0).take());
    if (extended) {
        Writer w;
        w.u16(5587).i64(sender).i64(receiver).u32(giftId);
        dpString(w, giftName).u32(count).u32(0).u32(mark).u32(1).u32(0);
        dpString(w, senderName);
        dpString(w, receiverName).u8(0);
        dpString(w, "").u32(0);
        server_.sendInnerToAll(w.take());
    } else {
        Writer w;
        w.u16(5589).i64(sender);
        dpString(w, senderName).i64(receiver);
        dpString(w, receiverName).u32(giftId);
        dpString(w, giftName).u32(count).u32(0);
        dpString(w, "").u32(0).u32(0).u16(0).u32(0).u32(0).zeros(10);
        dpString(w, "").u32(0);
        server_.sendInnerToAll(w.take());
    }
    // The thresholds add up. With the default settings, 99 units cost 990 of the starting 1000 and
    // set off both the award notices and the fireworks; 10 units bring only the award notices.
    if (count >= config_.awardCount) {
        server_.sendInnerToAll(Writer()
                                   .u16(5537)
                                   .u32(mark)
                                   .i64(sender)
                                   .text16(senderName)
                                   .u32(giftId)
                                   .u32(5)
                                   .u32(2)
                                   .u32(2)
                                   .u32(3)
                                   .u32(5)
                                   .u32(1)
                                   .take());
        // The second award notice carries the count and its double: 10 units give 10 and 20.
        server_.sendInnerToAll(Writer()
                                   .u16(5535)
                                   .u32(mark)
                                   .i64(sender)
                                   .text16(senderName)
                                   .u32(giftId)
                                   .u32(0)
                                   .u32(1)
                                   .u32(1)
                                   .u32(count)
                                   .u32(count * 2)
                                   .u32(0)
                                   .take());
    }
    // The figure sent after the count is ten times the count, computed in 64 bits: 99 gives 990.
    if (count >= config_.fireworksCount) {
        server_.sendInnerToAll(Writer()
                                   .u16(5536)
                                   .i64(sender)
                                   .text16(senderName)
                                   .u32(giftId)
                                   .u32(count)
                                   .i64(int64_t(count) * 10)
                                   .take());
        // The same sender, gift and figures as in 5536, with u32 string lengths in place of u16.
        Writer w;
        w.u16(5588).i64(sender);
        dpString(w, senderName).u32(giftId).u32(count).i64(int64_t(count) * 10);
        dpString(w, "").u32(0);
        server_.sendInnerToAll(w.take());
    }
}

void SmallRoom::onLoudspeaker(RoomSession& s, Reader& r) {
    int64_t sender = r.i64();
    // The fields read without being kept must still be consumed in this order to reach the type
    // and the body; the 5 skipped bytes go out again as zeros.
    r.text16();
    r.i64();
    r.text16();
    uint8_t type = r.u8();
    r.skip(5);
    uint16_t bodyLength = r.u16();
    ChatLine c = readChatBody(r, bodyLength);
    server_.events().add("loudspeaker " + std::to_string(sender) + " " + c.content);
    std::string name;
    int64_t left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        name = nameOf(sender);
        // A user who cannot pay gets no answer and nothing is spread, although the event above is
        // already recorded. With the defaults, a balance of 1000 pays for 20 messages at 50 each.
        if (!ledger_->take(sender, config_.loudspeakerPrice, &left)) return;
    }
    Writer w;
    // The received body length can be sent again because mood, control and content keep their
    // bytes and the ids and chat type after them have a fixed size. The name is the room's own
    // entry for the sender, not the one in the message.
    w.u16(5530).i64(sender).text16(name).i64(0).text16("").u8(type).zeros(5).u16(c.bodyLength);
    w.u16(c.mood.size()).raw(c.mood).u16(c.control.size()).raw(c.control).raw(c.content);
    // The body closes with receiver 0 and chat type 0, whatever the client sent there.
    w.i64(sender).i64(0).u8(0);
    server_.sendInnerToAll(w.take());
    s.sendInner(Writer().u16(5529).i64(sender).u32(uint32_t(left)).u8(0).u32(0).take());
}

// --- mics -------------------------------------------------------------------

void SmallRoom::onApplyMic(RoomSession& s, Reader& r) {
    int64_t user = r.i64();
    Bytes speakers, mics;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool placed = false;
        // Takes the lowest slot that is free or already held by this user. Holding it already
        // resets its streams to the defaults.
        for (int i = 0; i < 3 && !placed; ++i)
            if (mics_[i].userId == 0 || mics_[i].userId == user) {
                Speaker sp;
                sp.userId = user;
                // The same numbering as in putOnMic: slot 2 gets channels 102 and 202.
                sp.audioChannel = uint32_t(100 + i);
                sp.videoChannel = uint32_t(200 + i);
                mics_[i] = sp;
                placed = true;
            }
        // With all three slots held by others the request ends without an answer or an event.
        if (!placed) return;
        // Both lists come from one lock, so they agree on who holds which slot. The mics are sent
        // before the speakers, as at login.
        speakers = speakerList();
        mics = micList();
    }
    server_.events().add("mic-applied " + std::to_string(user));
    server_.sendInnerToAll(mics);
    server_.sendInnerToAll(speakers);
}

void SmallRoom::onStopSpeak(RoomSession& s, Reader& r) {
    int64_t user = r.i64();
    Bytes speakers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& m : mics_)
            if (m.userId == user) m = Speaker{};
        speakers = speakerList();
    }
    // Sent to everybody even when the user held no slot and the list is unchanged.
    server_.sendInnerToAll(speakers);
}

}  // namespace ls::room
