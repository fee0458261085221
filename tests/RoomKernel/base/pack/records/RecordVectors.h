/*
 * Holds the reference bytes that the record tests compare with, as readable hex text in one
 * constant table. A test asks for a vector by name, the lookup walks the table and turns the hex
 * into bytes, and these serve both as the expected result of packing and as the input for reading.
 * Spaces and bars separate the digits for the human reader and add no bytes. Since the tests take
 * these bytes as the truth, changing one changes the wire format that the records are held to.
 */
#pragma once
// Hand-written wire forms of room messages, field by field ('|' separates
// fields). Shared by the record tests and the fuzz seed generator.
#include <cstdint>

namespace vectors {

// Plain pointers to string literals keep the type usable in a constexpr table, with no
// construction at program start and no ownership to manage.
struct Vector {
    const char* family;  // seed corpus the vector belongs to
    // The lookup in the tests compares this string alone, ignores the family and returns the first
    // match. It therefore has to be unique across the whole table, and a test that misspells it
    // gets a reported failure and empty bytes.
    const char* name;
    // Starts with the message id, low byte first: 93 15 is 0x1593, which is 5523. Numbers after it
    // are low byte first too, and a text is its byte count followed by the bytes, so "ann" with a
    // 16-bit count is 03 00 61 6e 6e.
    const char* hex;
};

// Little-endian building blocks.
#define V_U1001 "e9 03 00 00 00 00 00 00 "
// 1002 is 0x3ea, stored in eight bytes. These are macros because the table builds each entry by
// joining neighbouring string literals. The space at the end keeps the last byte apart from
// whatever literal comes next.
#define V_U1002 "ea 03 00 00 00 00 00 00 "
// Stands where a 64-bit id is present but zero, such as the speaker of an empty mic. The eight
// bytes still have to be written out, as later fields would otherwise shift.
#define V_ZERO8 "00 00 00 00 00 00 00 00 "
// Room ids take four bytes, while user ids take eight.
#define V_ROOM7 "07 00 00 00 "

// Lengths inside the hex are worked out by hand and must be adjusted when a field they cover
// changes. In "5383 public five bytes" the 1a 00 is 26: two empty texts of 2 bytes, 5 of content,
// two ids of 8 and one last byte. In "5384 payload" the 14 00 is 20, the 18 fixed bytes plus 2 of
// payload. A length does not count itself: the second user of 5590 has 0a, or 10, for an 8-byte id
// and a 2-byte tagged field. In "5360 abc" the count 4 includes the closing zero byte.
inline constexpr Vector kVectors[] = {
    // ---- users and room state
    {"user_records", "5519 enter",
     "8f 15 | " V_ROOM7 "| " V_U1001
     "| 03 00 61 6e 6e | 05 00 | 01 | 08 00 00 01 | 00 | 02 00 00 00 |"
     " 00 00 | 00 00 | 01 00 78 | 00 | 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 "
     "|"
     " 00 | 00 00"},
    {"user_records", "5520 list of two",
     "90 15 | " V_ROOM7 "| 02 00 |"
     // entry 1: user, name "a", photo 3, byte 9, state, bytes 1 2, state 2, three texts, byte,
     // words, byte, text
     V_U1001
     "| 01 00 61 | 03 00 | 09 | 04 00 00 00 | 01 | 02 | 06 00 00 00 | 00 00 | 00 00 | 00 00 | 00 |"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 | 00 00 |"
     // entry 2: empty name
     V_U1002
     "| 00 00 | 00 00 | 00 | 00 00 00 00 | 00 | 00 | 00 00 00 00 | 00 00 | 00 00 | 00 00 | 00 |"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 | 02 00 7a 7a"},
    {"user_records", "5382 leave", "06 15 | " V_ROOM7 "| " V_U1002 "| 02 | 03 00 62 79 65"},
    {"user_records", "5551 operate", "af 15 | " V_U1001 "| 03 | " V_U1002 "| 3c 00 00 00 | 00 00"},
    {"user_records", "5370 operated", "fa 14 | " V_U1001 "| " V_U1002 "| 04 | 02 00 6f 6b"},
    {"user_records", "5362", "f2 14 | 01 | " V_U1001 "| 02 | " V_U1002 "| 01 00 74"},
    {"user_records", "5554 two items", "b2 15 | " V_U1001 "| 02 | 01 01 00 61 | 02 00 00"},
    {"user_records", "5384 no payload",
     "08 15 | " V_ROOM7 "| " V_U1002 "| 12 00 | " V_U1001 "| " V_U1002 "| 09 00 | " V_U1001},
    {"user_records", "5384 payload",
     "08 15 | " V_ROOM7 "| " V_U1002 "| 14 00 | " V_U1001 "| " V_U1002
     "| 09 00 | ab cd | " V_U1001},
    {"user_records", "5363 hermit", "f3 14 | " V_U1001 "| 01 | 01"},
    {"user_records", "5410 hall state",
     "22 15 | " V_U1001 "| " V_ROOM7 "| 03 00 | 01 00 00 00 | 00 00"},
    {"user_records", "5377 property", "01 15 | " V_U1001 "| 01 00 74 | 02 00 68 69 | 00 00 | 01"},
    {"user_records", "5378 property", "02 15 | " V_U1001 "| 00 00 | 00 00 | 02 00 70 77 | 00"},
    {"user_records", "5379 texts", "03 15 | " V_U1001 "| 01 00 74 | 01 00 73"},
    {"user_records", "5385 black query", "09 15 | " V_U1001},
    {"user_records", "5387 black ip query", "0b 15 | " V_U1001},
    {"user_records", "5386 black list",
     "0a 15 | " V_U1001 "| 01 00 | " V_U1002 "| ff ff ff ff | 02 00 00 00"},
    {"user_records", "5388 black ip list",
     "0c 15 | " V_U1001 "| 01 00 | " V_U1002 "| 7f 00 00 01 | 02 00 00 00 | 03 00 00 00"},
    {"user_records", "5540 peer",
     "a4 15 | 00 | 00 | " V_U1001 "| 03 00 00 00 | 00 00 00 00 | 00 00 00 00"},

    // ---- chat, flowers, broadcast
    {"chat_records", "5383 public five bytes",
     "07 15 | " V_ROOM7 "| " V_ZERO8 "| 1a 00 | 00 00 | 00 00 | 68 65 6c 6c 6f | " V_U1001
     "| " V_ZERO8 "| 00 | " V_U1001},
    {"chat_records", "5383 private",
     "07 15 | " V_ROOM7 "| " V_U1002 "| 19 00 | 01 00 6d | 01 00 63 | 68 69 | " V_U1001 "| " V_U1002
     "| 01 | " V_U1001},
    {"chat_records", "5408 flower",
     "20 15 | 00 00 00 00 | " V_U1002 "| " V_U1001 "| 00 | 03 00 00 00"},
    {"chat_records", "5360 abc", "f0 14 | " V_U1001 "| 04 00 | 61 62 63 00"},

    // ---- mics and media
    {"mic_records", "5415 empty mic", "27 15 | 01 | " V_U1001 "| 01 | " V_ZERO8},
    {"mic_records", "5415 audio and video",
     "27 15 | 01 | " V_ZERO8 "| 02 | " V_U1002 "| 01 | 04 44 ac 00 00 40 00 02 10 64 00 00 00 |"
     " 01 | 05 0f 40 01 f0 00 18 00 65 00 00 00"},
    {"mic_records", "5413 three kinds",
     "25 15 | 03 00 |"
     " 01 00 | 01 | 04 44 ac 00 00 40 00 02 10 | 05 02 00 e8 03 00 0f | 01 00 | 1e 00 | " V_U1001
     "| 3c 00 00 00 |"
     " 01 01 | 00 | 04 44 ac 00 00 40 00 02 10 | 00 00 | 00 00 | " V_ZERO8 "| 00 00 00 00 |"
     " 02 02"},
    {"mic_records", "5348 queue", "e4 14 | 02 | " V_U1001 "| " V_U1002},
    {"mic_records", "5541 servers",
     "a5 15 | 01 00 00 00 | 01 00 | 04 00 61 76 73 31 | 7f 00 00 01 | 28 23"},
    {"mic_records", "5330 voice", "d2 14 | " V_U1002 "| " V_U1001},
    {"mic_records", "5419 give", "2b 15 | " V_U1001 "| 03 00 | 00 | " V_U1002},
    {"mic_records", "5420 mic state", "2c 15 | " V_U1001 "| 01 | 02 00 | 01 00"},
    {"mic_records", "5542 avs change", "a6 15 | " V_U1001 "| 05 00 00 00 | 06 00"},

    // ---- gifts, loudspeaker, awards
    {"gift_records", "5523 gift",
     "93 15 | " V_U1001 "| " V_U1002 "| 0c 00 00 00 | 04 00 72 6f 73 65 | 02 00 00 00"},
    {"gift_records", "5524 answer",
     "94 15 | 00 | " V_U1001 "| " V_U1002 "| 0c 00 00 00 | 04 00 72 6f 73 65 | 02 00 00 00 |"
     " 00 00 00 00"},
    {"gift_records", "5529 balance -1", "99 15 | " V_U1001 "| ff ff ff ff | 00 | 00 00 00 00"},
    {"gift_records", "5530 loudspeaker abc",
     "9a 15 | " V_U1001 "| 00 00 | " V_ZERO8 "| 00 00 | 01 | 00 00 00 00 00 | 18 00 |"
     " 00 00 | 00 00 | 61 62 63 | " V_U1001 "| " V_ZERO8 "| 00"},
    {"gift_records", "5535 one entry",
     "9f 15 | 01 00 00 00 | " V_U1001 "| 03 00 61 6e 6e | 0c 00 00 00 | 00 00 00 00 | 01 00 00 00 |"
     " 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"},
    {"gift_records", "5536 fireworks",
     "a0 15 | " V_U1001 "| 03 00 61 6e 6e | 0c 00 00 00 | 03 00 00 00 | 64 00 00 00 00 00 00 00"},
    {"gift_records", "5537 no entries",
     "a1 15 | 01 00 00 00 | " V_U1001 "| 03 00 61 6e 6e | 0c 00 00 00 | 05 00 00 00 | 00 00 00 00"},
    {"gift_records", "5528 notice",
     "98 15 | " V_U1001 "| 01 00 61 | " V_U1002 "| 01 00 62 | 00 00 00 00 | 02 00 68 69 |"
     " 00 00 00 00 | 00 00 00 00 | 00 00 | 07 00 00 00 | 00 00 00 00 | 00 00 | 00 00 00 00 |"
     " 00 00 00 00 | 01 02 03 04 05 | 06 07 08 09 0a | 00 00 00 00 | 00 00 00 00"},
    {"gift_records", "5451 notice",
     "4b 15 | " V_U1001 "| 01 00 61 | " V_U1002 "| 01 00 62 | 01 02 03 04 05 06 | 02 00 | 68 69 |"
     " 16 00 | 00 00 | 00 00 | 78 | " V_U1001 "| " V_U1002 "| 00"},
    {"gift_records", "5525 notice",
     "95 15 | " V_U1001 "| " V_U1002 "| 0c 00 00 00 | 01 00 74 |"
     " 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 | 01 00 61 | 01 00 62"},

    // ---- Dp-coded messages (32-bit lengths, tagged extension blocks)
    {"dp_messages", "5586 gift request",
     "d2 15 | " V_U1001 "| " V_U1002 "| 0c 00 00 00 | 04 00 00 00 72 6f 73 65 | 02 00 00 00 | 00 |"
     " 00 00 00 00 | 00 00 00 00"},
    {"dp_messages", "5587 with extension",
     "d3 15 | " V_U1001 "| " V_U1002 "| 0c 00 00 00 | 04 00 00 00 72 6f 73 65 | 02 00 00 00 |"
     " 07 00 00 00 | 01 00 00 00 | 0a 00 00 00 | 00 00 00 00 | 03 00 00 00 61 6e 6e |"
     " 03 00 00 00 62 6f 62 | 01 | 00 00 00 00 |"
     " 08 00 00 00 | 08 05 | 14 01 00 00 00 ff"},
    {"dp_messages", "5587 empty extension",
     "d3 15 | " V_U1001 "| " V_U1002 "| 0c 00 00 00 | 00 00 00 00 | 02 00 00 00 |"
     " 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
     " 00 00 00 00 | 00 | 00 00 00 00 | 00 00 00 00"},
    {"dp_messages", "5588 fireworks",
     "d4 15 | " V_U1001
     "| 03 00 00 00 61 6e 6e | 0c 00 00 00 | 03 00 00 00 | 64 00 00 00 00 00 00 00 |"
     " 02 00 00 00 68 69 | 00 00 00 00"},
    {"dp_messages", "5589 gift info",
     "d5 15 | " V_U1001 "| 01 00 00 00 61 | " V_U1002 "| 01 00 00 00 62 | 0c 00 00 00 |"
     " 04 00 00 00 72 6f 73 65 | 02 00 00 00 | 00 00 00 00 | 00 00 00 00 | 07 00 00 00 |"
     " 00 00 00 00 | 00 00 | 00 00 00 00 | 00 00 00 00 | 01 02 03 04 05 | 06 07 08 09 0a |"
     " 01 00 00 00 74 | 00 00 00 00"},
    {"dp_messages", "5590 two users",
     "d6 15 | 01 | 02 00 00 00 |"
     // R = 37: user, peer level, applaud count, professions, an unknown 8-byte field
     " 25 00 00 00 | " V_U1001 "| 08 03 | 32 0a 00 00 00 | 54 08 00 00 00 02 03 00 00 64 00 00 00 |"
     " 63 00 00 00 00 00 00 00 00 |"
     " 0a 00 00 00 | " V_U1002 "| 10 04"},
    {"dp_messages", "5591 two users",
     "d7 15 | 00 | 02 00 00 00 | 02 00 00 00 00 02 |"
     " 1c 00 00 00 | " V_U1001
     "| 03 00 00 00 61 6e 6e | 05 00 | 08 00 00 00 | 01 | 02 | ff | 00 00 00 00 |"
     " 19 00 00 00 | " V_U1002 "| 00 00 00 00 | 00 00 | 00 00 00 00 | 00 | 00 | 00 | 00 00 00 00"},
};

}  // namespace vectors
