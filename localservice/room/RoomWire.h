// The room server's wire forms as the stand-in writes and reads them, with
// the stand-in's own byte writer and reader: the frame around a Blowfish
// envelope, the carrier every server message travels in, and the records of
// entering a room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/ReferenceBlowfish.h"

namespace ls::room {

constexpr uint16_t kGeneralPack = 5326;
constexpr uint16_t kVisitorRequest = 5335;
constexpr uint16_t kVisitorAnswer = 5336;
constexpr uint16_t kLoginRequest = 5372;
constexpr uint16_t kLoginAnswer = 5516;
constexpr uint16_t kKeepAlive = 5603;
constexpr uint16_t kKeyClient = 5507;
constexpr uint16_t kKeyServer = 5508;
constexpr uint16_t kCipherMessage = 5509;
constexpr size_t kMaxFrameBody = 2560;

// A frame: 01 02 03, u16 N, 1, u16 sequence, N enciphered bytes, 04 05 06, u16 N.
Bytes frame(const ReferenceBlowfish& cipher, const Bytes& message, uint16_t sequence);

// Takes one frame off the front of buf. 1 taken (message filled, *consumed
// set), 0 more bytes needed, -1 a malformed frame.
int unframe(const ReferenceBlowfish& cipher, const Bytes& buf, Bytes* message, size_t* consumed);

// The carrier: u16 5326, u32 room, u16 L, L bytes.
Bytes generalPack(const Bytes& inner, uint32_t room = 0);

// 5336: int64 visitor id, text nick, u16 photo.
Bytes visitorAnswer(int64_t visitorId, const std::string& nick, uint16_t photo);

struct LoginAnswer {
    uint32_t token = 0;
    uint8_t result = 0;
    std::string reason;
    std::string topic;
    std::string salutatory;
    std::string roomPassword;
    uint32_t roomState = 0;
    int64_t roomProperty = 0;
};
// 5516 with every field of its table.
Bytes loginAnswer(const LoginAnswer& a);

// The room login request (5372) as read field by field.
struct LoginRequest {
    std::string version;
    uint32_t room = 0;
    int64_t user = 0;
    std::string name;
    uint16_t photo = 0;
    std::string roomPassword;
    uint8_t product = 0;
    uint32_t flag = 0;
    std::string digest;
    uint8_t reserved = 0;
    uint8_t itemCount = 0;
    struct Item {
        uint32_t kind;
        uint32_t declared;
        std::string text;
    };
    std::vector<Item> items;
};
// Throws ls::Short when the message is cut; the reader starts after the id.
LoginRequest readLoginRequest(Reader& r);

// 5508: u32 kind, int64 user, byte 0, u32 words, u32 n, n bytes.
Bytes keyAnswer(uint32_t kind, int64_t user, const Bytes& number, uint32_t words = 4);

// 5509: u32 n, n bytes.
Bytes cipherMessage(const Bytes& enciphered, uint32_t declared);

}  // namespace ls::room
