/*
 * Turns the room's records into bytes and back, keeping no state between calls. A builder writes
 * its fields in a fixed order and returns the finished bytes, led by a u16 message id except in
 * frame. The fields carry no tags, so a reader finds them by position alone and the order of the
 * calls is the format. frame and unframe must change together, since one checks the markers and
 * both copies of the length that the other writes.
 */
#include "localservice/room/RoomWire.h"

#include <stdexcept>

namespace ls::room {

Bytes frame(const ReferenceBlowfish& cipher, const Bytes& message, uint16_t sequence) {
    Bytes body = cipher.encrypt(message);
    // The limit is measured on the enciphered bytes, the same length that unframe checks against
    // kMaxFrameBody.
    if (body.size() > kMaxFrameBody) throw std::length_error("room frame body above 2560 bytes");
    Writer w;
    w.u8(1)
        .u8(2)
        .u8(3)
        .u16(body.size())
        .u8(1)
        .u16(sequence)
        .raw(body)
        .u8(4)
        .u8(5)
        .u8(6)
        .u16(body.size());
    return w.take();
}

int unframe(const ReferenceBlowfish& cipher, const Bytes& buf, Bytes* message, size_t* consumed) {
    // 13 is the size of a frame around its body: 8 bytes before it (3 markers, length, one byte,
    // sequence) and 5 after it (3 markers, length).
    if (buf.size() < 13) return 0;
    if (buf[0] != 1 || buf[1] != 2 || buf[2] != 3) return -1;
    size_t n = buf[3] | (size_t(buf[4]) << 8);
    // Checked before waiting for the body, so a bad length fails at once instead of asking for
    // more bytes. Blowfish works on blocks of 8 bytes, hence the multiple of 8. A length of 16
    // makes a frame of 29 bytes.
    if (n == 0 || n > kMaxFrameBody || n % 8 != 0) return -1;
    if (buf.size() < n + 13) return 0;
    const uint8_t* tail = buf.data() + 8 + n;
    if (tail[0] != 4 || tail[1] != 5 || tail[2] != 6 || (tail[3] | (size_t(tail[4]) << 8)) != n)
        return -1;
    // The byte at offset 5 and the sequence at 6 and 7 are not looked at. The outputs are written
    // only after deciphering succeeds, so they stay untouched on 0 and -1.
    auto plain = cipher.decrypt(Bytes(buf.begin() + 8, buf.begin() + 8 + static_cast<long>(n)));
    if (!plain) return -1;
    *message = std::move(*plain);
    *consumed = n + 13;
    return 1;
}

Bytes generalPack(const Bytes& inner, uint32_t room) {
    Writer w;
    w.u16(kGeneralPack).u32(room).u16(inner.size()).raw(inner);
    return w.take();
}

Bytes visitorAnswer(int64_t visitorId, const std::string& nick, uint16_t photo) {
    Writer w;
    w.u16(kVisitorAnswer).i64(visitorId).text16(nick).u16(photo);
    return w.take();
}

Bytes loginAnswer(const LoginAnswer& a) {
    // The constant zeros and empty texts hold the places of fields that LoginAnswer does not
    // carry; dropping one would shift every field after it.
    Writer w;
    w.u16(kLoginAnswer)
        .u32(a.token)
        .u8(a.result)
        .u32(0)
        .u32(0)
        .text16(a.reason)
        .text16("")
        .u16(0)
        .text16(a.topic)
        .text16(a.salutatory)
        .text16(a.roomPassword)
        .text16("")
        .u32(a.roomState)
        .u8(0)
        .text16("")
        .i64(a.roomProperty);
    return w.take();
}

LoginRequest readLoginRequest(Reader& r) {
    LoginRequest q;
    q.version = r.text16();
    q.room = r.u32();
    q.user = r.i64();
    q.name = r.text16();
    q.photo = r.u16();
    q.roomPassword = r.text16();
    q.product = r.u8();
    q.flag = r.u32();
    q.digest = r.text16();
    q.reserved = r.u8();
    q.itemCount = r.u8();
    // itemCount is a single byte, so at most 255 items are read.
    for (unsigned i = 0; i < q.itemCount; ++i) {
        LoginRequest::Item item;
        item.kind = r.u32();
        item.declared = r.u32();
        item.text = r.text16();
        q.items.push_back(std::move(item));
    }
    return q;
}

Bytes keyAnswer(uint32_t kind, int64_t user, const Bytes& number, uint32_t words) {
    Writer w;
    w.u16(kKeyServer).u32(kind).i64(user).u8(0).u32(words).u32(number.size()).raw(number);
    return w.take();
}

Bytes cipherMessage(const Bytes& enciphered, uint32_t declared) {
    Writer w;
    // declared goes out as given and is not taken from enciphered.size(), so the two may differ.
    w.u16(kCipherMessage).u32(declared).raw(enciphered);
    return w.take();
}

}  // namespace ls::room
