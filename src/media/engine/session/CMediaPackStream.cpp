/*
 * Converts control records between structs and bytes with one field list per record: a record's
 * Serialize calls the stream in wire order, and the stream's direction decides whether each call
 * stores or loads. The generated Pack and UnPack handle the pack type, run Serialize and turn an
 * overrun into -1. The order of calls in a Serialize is therefore the wire layout, and changing it
 * changes both directions at once.
 */
#include "media/engine/session/CMediaPackStream.h"

#include <cstring>

// The sum is formed in 64 bits, so position plus size cannot wrap. With capacity 5 and position 4,
// a U16 asks for 6 and throws before a byte is touched or the cursor moves; a negative size or
// capacity throws as well.
void CMediaPackStream::Need(int size) {
    if (size < 0 || int64_t(position_) + size > int64_t(capacity_)) throw int(-1);
}

// 734, which is 0x02DE, is written as DE 02 and read back as 0xDE | 0x02 << 8.
void CMediaPackStream::U16(uint16_t& v) {
    Need(2);
    uint8_t* p = buffer_ + position_;
    if (writing_) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    } else {
        v = uint16_t(p[0] | p[1] << 8);
    }
    position_ += 2;
}

void CMediaPackStream::U32(uint32_t& v) {
    Need(4);
    uint8_t* p = buffer_ + position_;
    if (writing_) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    } else {
        // Each byte is widened to uint32_t before its shift: as an int, a top byte of 0x80 or more
        // would be shifted into the sign bit.
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    position_ += 4;
}

void CMediaPackStream::I32(int32_t& v) {
    uint32_t u = uint32_t(v);
    U32(u);
    v = int32_t(u);
}

void CMediaPackStream::I64(int64_t& v) {
    // Low word first, then the high word.
    uint32_t low = uint32_t(uint64_t(v));
    uint32_t high = uint32_t(uint64_t(v) >> 32);
    U32(low);
    U32(high);
    v = int64_t(uint64_t(high) << 32 | low);
}

void CMediaPackStream::Block(void* data, int size) {
    Need(size);
    if (writing_)
        std::memcpy(buffer_ + position_, data, size_t(size));
    else
        std::memcpy(data, buffer_ + position_, size_t(size));
    position_ += size;
}

// Looks at the type without consuming it, so callers hand the same whole payload on to UnPack,
// which reads the type again.
int MediaPackTypeOf(const uint8_t* buffer, int length) {
    if (buffer == nullptr || length < 2) return -1;
    return buffer[0] | buffer[1] << 8;
}

// UnPack does not compare the type it reads with kPackType, which lets one record serve pack types
// 21 and 102. Bytes left over after the last field are ignored. After a -1 the record keeps the
// fields read before the overrun, so callers must drop it.
#define RC_MEDIA_RECORD_IMPL(NAME)                        \
    int NAME::Pack(uint8_t* buffer, int capacity) {       \
        try {                                             \
            CMediaPackStream s(1, buffer, capacity);      \
            uint16_t type = kPackType;                    \
            s.U16(type);                                  \
            Serialize(s);                                 \
            return s.Position();                          \
        } catch (int) {                                   \
            return -1;                                    \
        }                                                 \
    }                                                     \
    int NAME::UnPack(const uint8_t* buffer, int length) { \
        try {                                             \
            CMediaPackStream s(buffer, length);           \
            uint16_t type = 0;                            \
            s.U16(type);                                  \
            Serialize(s);                                 \
            return 1;                                     \
        } catch (int) {                                   \
            return -1;                                    \
        }                                                 \
    }

void STRU_ALIVE_RQ::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwAliveValue);
    s.U32(muiToken);
}
RC_MEDIA_RECORD_IMPL(STRU_ALIVE_RQ)

void STRU_ENTER_BROADCAST_RQ::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwVersion);
    s.U32(muiToken);
}
RC_MEDIA_RECORD_IMPL(STRU_ENTER_BROADCAST_RQ)

void STRU_ENTER_BROADCAST700_RQ::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwVersion);
    s.U32(muiToken);
    // The whole 64-byte block travels whatever the text length, which makes the packed record 2 +
    // 8 + 2 + 4 + 64 + 4 = 84 bytes.
    s.Block(mstrToken, kStrTokenBytes);
    s.U32(muiClientID);
}
RC_MEDIA_RECORD_IMPL(STRU_ENTER_BROADCAST700_RQ)

void STRU_LEAVE_BROADCAST_RQ::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U32(muiToken);
}
RC_MEDIA_RECORD_IMPL(STRU_LEAVE_BROADCAST_RQ)

void STRU_REC_AVS_STATE_RQ::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U32(auiMicIndex);
    s.U32(auiChannel);
    s.U32(auiMediaType);
    s.U32(auiState);
    s.U32(ackID);
}
RC_MEDIA_RECORD_IMPL(STRU_REC_AVS_STATE_RQ)

void STRU_MIC_NOTIFY_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U32(muiSequence);
}
RC_MEDIA_RECORD_IMPL(STRU_MIC_NOTIFY_RS)

void STRU_ENTER_RESULT_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwResult);
}
RC_MEDIA_RECORD_IMPL(STRU_ENTER_RESULT_RS)

void STRU_ENTER_BROADCAST700_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwUnused);
    s.U32(muiUnused);
    s.Block(mstrToken, kStrTokenBytes);
    s.U32(result);
    if (!s.IsWriting()) mstrToken[kStrTokenBytes - 1] = 0;  // always terminated
}
RC_MEDIA_RECORD_IMPL(STRU_ENTER_BROADCAST700_RS)

void STRU_ENTER_BROADCAST_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwResult);
    s.U32(muiToken);
}
RC_MEDIA_RECORD_IMPL(STRU_ENTER_BROADCAST_RS)

void STRU_ALIVE_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwValue);
    s.U32(muiServerSession);
    s.U32(muiValueB);
}
RC_MEDIA_RECORD_IMPL(STRU_ALIVE_RS)

void STRU_ENTER_BROADCAST_TOKEN_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U16(mwResult);
    s.U32(muiToken);
    s.U32(muiServerSession);
    // This word has to be present although it is unused: an answer shorter than 2 + 8 + 2 + 4 + 4
    // + 4 = 24 bytes fails in UnPack.
    s.U32(muiUnusedB);
}
RC_MEDIA_RECORD_IMPL(STRU_ENTER_BROADCAST_TOKEN_RS)

void STRU_REC_AVS_STATE_RS::Serialize(CMediaPackStream& s) {
    s.I64(mi64UserID);
    s.U32(auiMicIndex);
    s.U32(auiChannel);
    s.U32(auiMediaType);
    s.U32(auiState);
    s.U32(ackID);
}
RC_MEDIA_RECORD_IMPL(STRU_REC_AVS_STATE_RS)
