// A small room on top of the room-server stand-in: it keeps the users and the
// three mic slots, announces enters and leaves, relays chat and flowers to
// the others in the room (a client shows its own as it sends them), echoes
// broadcasts, answers gifts against a balance per user (with gift, award and
// fireworks notices), spreads loudspeaker messages, and sends each user who
// logs in the user list, the mic list, the speakers with their stream
// descriptions, the media-server list, the balance and the extended (Dp)
// user messages. Every byte is written with the stand-ins' own writer.
//
// Threads: the handlers run on the server thread; the state is under one
// mutex, and the accessors may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "localservice/common/Ledger.h"
#include "localservice/room/RoomServer.h"

namespace ls::room {

struct SmallRoomConfig {
    int64_t startBalance = 1000;
    // The service's accounts, when the room shares them with the other
    // stand-ins; without, the room keeps its own from startBalance.
    std::shared_ptr<Ledger> ledger;
    uint32_t giftPrice = 10;       // per gift unit
    uint32_t awardCount = 10;      // a gift of this many or more wins an award
    uint32_t fireworksCount = 99;  // ... and this many or more sets off fireworks
    uint32_t loudspeakerPrice = 50;
    // The state bits every user is listed with (rights such as chat and flowers).
    uint32_t userStateBits = 0;
    // The result byte of a gift answer: sent, and refused (balance too low).
    uint8_t giftSentResult = 0;
    uint8_t giftRefusedResult = 1;
    struct Server {
        std::string name;
        uint32_t address;  // as sent: the IPv4 bytes in network order, read little-endian
        uint16_t port;
    };
    std::vector<Server> mediaServers = {{"avs-local", 0x0100007f, 7100}};
    // The mic index the room sends for its first slot: the client opens the
    // media of mics 1 to 3, so a room whose speakers are to be seen and
    // heard numbers its slots from 1.
    uint8_t firstMicIndex = 0;
};

class SmallRoom {
  public:
    struct Speaker {
        int64_t userId = 0;
        // audio: codec, sample rate, kbit/s, channels, bits, channel id
        uint8_t audioCodec = 4;
        uint32_t sampleRate = 44100;
        uint16_t audioKbps = 64;
        uint8_t channels = 2;
        uint8_t bits = 16;
        uint32_t audioChannel = 0;
        // video: codec, fps, width, height, bit count, channel id
        uint8_t videoCodec = 5;
        uint8_t fps = 15;
        uint16_t width = 320;
        uint16_t height = 240;
        uint16_t bitCount = 24;
        uint32_t videoChannel = 0;
    };

    SmallRoom(RoomServer& server, SmallRoomConfig config = {});

    // A user that is in the room without a client (someone to chat with).
    void addResident(int64_t userId, const std::string& gbName, uint16_t photo = 1);
    // A resident listed with state bits of his own (a visitor, a hermit).
    void addResident(int64_t userId, const std::string& gbName, uint16_t photo, uint32_t stateBits);
    // Puts a user on a mic slot (0 to 2) with default stream descriptions.
    void putOnMic(int micIndex, int64_t userId);
    // ... with these stream descriptions (the user id is taken from the call;
    // channel ids of 0 get the defaults).
    void putOnMic(int micIndex, int64_t userId, const Speaker& streams);
    // The speaker on a mic slot (user id 0 when the slot is free).
    Speaker speakerOn(int micIndex) const;
    int64_t balance(int64_t userId) const;
    // A resident says a line (GB 18030 texts): a public line (chat type 0)
    // goes to everybody, any other to the addressee only.
    void say(int64_t from, int64_t to, uint8_t chatType, const std::string& gbContent,
             const std::string& gbControl = "");

  private:
    struct User {
        int64_t id = 0;
        std::string name;  // GB 18030
        uint16_t photo = 0;
        int session = 0;                // 0: a resident without a client
        std::optional<uint32_t> state;  // none: the room's userStateBits
    };
    uint32_t stateOf(const User& u) const { return u.state ? *u.state : config_.userStateBits; }

    void onLogin(RoomSession& s, const Bytes& message);
    void onClosed(RoomSession& s);
    void onChat(RoomSession& s, const Bytes& message);
    void onFlower(RoomSession& s, Reader& r);
    void onBroadcast(RoomSession& s, const Bytes& message);
    void onGift(RoomSession& s, Reader& r, bool extended);
    void onLoudspeaker(RoomSession& s, Reader& r);
    void onApplyMic(RoomSession& s, Reader& r);
    void onStopSpeak(RoomSession& s, Reader& r);

    Bytes userList() const;
    Bytes micList() const;
    Bytes speakerList() const;
    Bytes mediaServerList() const;
    Bytes extendedUserList() const;
    Bytes extraData() const;
    Bytes enterNotice(const User& u, uint32_t roomId) const;
    std::string nameOf(int64_t id) const;
    void sendTo(int64_t userId, const Bytes& inner);
    // To every session but the sender's.
    void sendToAllBut(const RoomSession& sender, const Bytes& inner);

    RoomServer& server_;
    const SmallRoomConfig config_;
    mutable std::mutex mutex_;
    std::map<int64_t, User> users_;
    const std::shared_ptr<Ledger> ledger_;
    Speaker mics_[3];
    uint32_t packMark_ = 0;
};

}  // namespace ls::room
