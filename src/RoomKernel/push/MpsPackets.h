// The push server's packets. Unlike the room records they are big-endian:
// every multi-byte field is turned around on its way through the cursor.
// Each packet starts with the base {u16 type, u32 reserved, u32 time}.
#pragma once

#include <cstdint>
#include <string>

class CPackStream;

enum : uint16_t {
    MPS_PKG_LOGIN_RQ = 0x0001,
    MPS_PKG_PUSH_MSG = 0x0002,
    MPS_PKG_LOGIN_ACK = 0x8001,
};

// The cursor's buffer for one push packet.
constexpr int MPS_PACK_BUFFER_LEN = 6144;

struct STRU_CL_TCP_MPS_PKG_BASE {
    uint16_t miType = 0;
    uint32_t miReserved = 0;
    uint32_t miTime = 0;  // seconds since 1970 when the packet was built

    STRU_CL_TCP_MPS_PKG_BASE(uint16_t type, uint32_t time) : miType(type), miTime(time) {}
    virtual ~STRU_CL_TCP_MPS_PKG_BASE() = default;
    virtual int Serialize(CPackStream& stream);

    // The position after packing, or -1 when a step failed.
    int Pack(char* out, int capacity);
    // 1, or -1 when a step failed (a length past the end of the bytes).
    int Unpack(const char* data, int length);
};

struct STRU_CL_TCP_MPS_PKG_LOGIN_RQ : STRU_CL_TCP_MPS_PKG_BASE {
    static constexpr uint32_t kVersion = 8194;  // 0x2002
    int64_t miUserId = 0;
    uint16_t miClientType = 0;
    uint32_t miVersion = kVersion;
    uint8_t mszBlock[16] = {1, 1};

    explicit STRU_CL_TCP_MPS_PKG_LOGIN_RQ(uint32_t time)
        : STRU_CL_TCP_MPS_PKG_BASE(MPS_PKG_LOGIN_RQ, time) {}
    int Serialize(CPackStream& stream) override;
};

struct STRU_CL_TCP_MPS_PKG_LOGIN_ACK : STRU_CL_TCP_MPS_PKG_BASE {
    uint16_t miResult = 0;
    uint8_t mbyReserved = 0;
    uint16_t miDataLen = 0;
    char* mpData = nullptr;  // miDataLen bytes and a zero; owned

    explicit STRU_CL_TCP_MPS_PKG_LOGIN_ACK(uint32_t time = 0)
        : STRU_CL_TCP_MPS_PKG_BASE(MPS_PKG_LOGIN_ACK, time) {}
    ~STRU_CL_TCP_MPS_PKG_LOGIN_ACK() override { delete[] mpData; }
    STRU_CL_TCP_MPS_PKG_LOGIN_ACK(const STRU_CL_TCP_MPS_PKG_LOGIN_ACK&) = delete;
    STRU_CL_TCP_MPS_PKG_LOGIN_ACK& operator=(const STRU_CL_TCP_MPS_PKG_LOGIN_ACK&) = delete;
    int Serialize(CPackStream& stream) override;
};

struct STRU_CL_TCP_MPS_PKG_PUSH_MSG : STRU_CL_TCP_MPS_PKG_BASE {
    uint8_t mbyCharset = 0;  // 0 UTF-8, 1 GB2312, 2 GBK
    uint16_t miTextLen = 0;
    char* mpText = nullptr;  // miTextLen bytes and a zero; owned

    explicit STRU_CL_TCP_MPS_PKG_PUSH_MSG(uint32_t time = 0)
        : STRU_CL_TCP_MPS_PKG_BASE(MPS_PKG_PUSH_MSG, time) {}
    ~STRU_CL_TCP_MPS_PKG_PUSH_MSG() override { delete[] mpText; }
    STRU_CL_TCP_MPS_PKG_PUSH_MSG(const STRU_CL_TCP_MPS_PKG_PUSH_MSG&) = delete;
    STRU_CL_TCP_MPS_PKG_PUSH_MSG& operator=(const STRU_CL_TCP_MPS_PKG_PUSH_MSG&) = delete;
    int Serialize(CPackStream& stream) override;
};

// A pushed text as UTF-8, from its charset code (1 GB2312 and 2 GBK are read
// as GB 18030, which contains both; 0 and unknown codes are taken as UTF-8).
std::string MpsTextToUtf8(unsigned char charset, const char* text);
