// The control records spoken with the media server. Each travels as the
// payload of one RTP packet: a u16 pack type, then the fields packed with no
// gaps, every integer little-endian, a 64-bit id as its low then its high
// word, text fields as fixed blocks copied as they are.
//
// CMediaPackStream is the cursor both directions use; running past its
// capacity throws an integer (-1) that the record's Pack or UnPack catches,
// so no overrun leaves a record.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMediaPackBufferBytes = 2048;
constexpr uint16_t kJoinVersionWord = 734;
constexpr int kStrTokenBytes = 64;

enum MediaPackType : uint16_t {
    kPackAliveRq = 1,
    kPackEnterBroadcastRq = 11,
    kPackEnterResultRs = 20,
    kPackEnterBroadcastRs = 21,
    kPackLeaveBroadcastRq = 30,
    kPackAliveRs = 70,
    kPackEnterBroadcastTokenRs = 71,
    kPackRecAvsStateRq = 100,
    kPackRecAvsStateRs = 101,
    kPackEnterBroadcastRsAlt = 102,
    kPackEnterBroadcast700Rq = 103,
    kPackMicNotifyRs = 104,
};

class CMediaPackStream {
  public:
    // writing: nonzero to write into buffer, 0 to read from it.
    CMediaPackStream(int writing, uint8_t* buffer, int capacity)
        : writing_(writing != 0), buffer_(buffer), capacity_(capacity) {}
    CMediaPackStream(const uint8_t* buffer, int length)
        : writing_(false), buffer_(const_cast<uint8_t*>(buffer)), capacity_(length) {}

    bool IsWriting() const { return writing_; }
    int Position() const { return position_; }

    // Each moves the cursor by the field's size; throws int(-1) past the end.
    void U16(uint16_t& v);
    void U32(uint32_t& v);
    void I32(int32_t& v);
    void I64(int64_t& v);
    void Block(void* data, int size);

  private:
    void Need(int size);
    bool writing_;
    uint8_t* buffer_;
    int capacity_;
    int position_ = 0;
};

// Pack writes the pack type and the fields and returns the bytes written, or
// -1; UnPack reads and discards the pack type, then the fields: 1, or -1.
#define RC_MEDIA_RECORD(TYPE)                   \
    static constexpr uint16_t kPackType = TYPE; \
    void Serialize(CMediaPackStream& s);        \
    int Pack(uint8_t* buffer, int capacity);    \
    int UnPack(const uint8_t* buffer, int length)

struct STRU_ALIVE_RQ {
    RC_MEDIA_RECORD(kPackAliveRq);
    int64_t mi64UserID = 0;
    uint16_t mwAliveValue = 0;  // 1 periodic, 100 stall probe
    uint32_t muiToken = 0;
};

struct STRU_ENTER_BROADCAST_RQ {
    RC_MEDIA_RECORD(kPackEnterBroadcastRq);
    int64_t mi64UserID = 0;
    uint16_t mwVersion = kJoinVersionWord;
    uint32_t muiToken = 0;
};

struct STRU_ENTER_BROADCAST700_RQ {
    RC_MEDIA_RECORD(kPackEnterBroadcast700Rq);
    int64_t mi64UserID = 0;
    uint16_t mwVersion = kJoinVersionWord;
    uint32_t muiToken = 0;
    char mstrToken[kStrTokenBytes] = {};
    uint32_t muiClientID = 0;
};

struct STRU_LEAVE_BROADCAST_RQ {
    RC_MEDIA_RECORD(kPackLeaveBroadcastRq);
    int64_t mi64UserID = 0;
    uint32_t muiToken = 0;
};

struct STRU_REC_AVS_STATE_RQ {
    RC_MEDIA_RECORD(kPackRecAvsStateRq);
    int64_t mi64UserID = 0;
    uint32_t auiMicIndex = 0;
    uint32_t auiChannel = 0;
    uint32_t auiMediaType = 0;
    uint32_t auiState = 0;
    uint32_t ackID = 0;
};

struct STRU_MIC_NOTIFY_RS {
    RC_MEDIA_RECORD(kPackMicNotifyRs);
    int64_t mi64UserID = 0;
    uint32_t muiSequence = 0;
};

struct STRU_ENTER_RESULT_RS {
    RC_MEDIA_RECORD(kPackEnterResultRs);
    int64_t mi64UserID = 0;
    uint16_t mwResult = 0;
};

// Pack types 21 and 102 when the join carried the string token.
struct STRU_ENTER_BROADCAST700_RS {
    RC_MEDIA_RECORD(kPackEnterBroadcastRs);
    int64_t mi64UserID = 0;
    uint16_t mwUnused = 0;
    uint32_t muiUnused = 0;
    char mstrToken[kStrTokenBytes] = {};
    uint32_t result = 0;
};

// Pack types 21 and 102 of the older join.
struct STRU_ENTER_BROADCAST_RS {
    RC_MEDIA_RECORD(kPackEnterBroadcastRs);
    int64_t mi64UserID = 0;
    uint16_t mwResult = 0;
    uint32_t muiToken = 0;
};

// The server's session number rides in the first spare word of the
// keep-alive answer and of the token answer: a number the server draws when
// it starts, 0 when it does not say. A new number on a keep-alive answer
// means the server restarted and no longer knows the client.
struct STRU_ALIVE_RS {
    RC_MEDIA_RECORD(kPackAliveRs);
    int64_t mi64UserID = 0;
    uint16_t mwValue = 0;
    uint32_t muiServerSession = 0;
    uint32_t muiValueB = 0;
};

struct STRU_ENTER_BROADCAST_TOKEN_RS {
    RC_MEDIA_RECORD(kPackEnterBroadcastTokenRs);
    int64_t mi64UserID = 0;
    uint16_t mwResult = 0;
    uint32_t muiToken = 0;
    uint32_t muiServerSession = 0;
    uint32_t muiUnusedB = 0;
};

struct STRU_REC_AVS_STATE_RS {
    RC_MEDIA_RECORD(kPackRecAvsStateRs);
    int64_t mi64UserID = 0;
    uint32_t auiMicIndex = 0;
    uint32_t auiChannel = 0;
    uint32_t auiMediaType = 0;
    uint32_t auiState = 0;
    uint32_t ackID = 0;
};

// The pack type in front of a record, or -1 for fewer than 2 bytes.
int MediaPackTypeOf(const uint8_t* buffer, int length);
