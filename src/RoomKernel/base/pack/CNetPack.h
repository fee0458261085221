// Framers of the room client's TCP streams. Each socket holds one framer: Pack
// turns one outgoing message into a frame, Unpack takes one complete frame off
// the front of the receive cache. Framers never log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RoomKernel/base/CMutex.h"

class CBlowfish;

// Largest message body of a frame.
constexpr int DEF_MAX_BUFFER_LEN = 2560;

// Result codes of Pack and Unpack.
enum {
    NETPACK_OK = 1,                // Unpack: one frame taken
    NETPACK_NEED_MORE = 0,         // Unpack: wait for more bytes
    NETPACK_TOO_LONG = -1,         // Pack: message or enciphered body too long, or no room
    NETPACK_NO_ROOM = -2,          // CNetPackCRS::Pack: the frame does not fit the output
    NETPACK_CIPHER_FAILED = -3,    // CNetPackCRS::Pack: enciphering failed
    NETPACK_BAD_START = -3,        // Unpack: wrong start mark
    NETPACK_BAD_LENGTH = -4,       // Unpack: announced length out of range or above the room
    NETPACK_BAD_END = -5,          // Unpack: wrong end mark
    NETPACK_LENGTH_MISMATCH = -6,  // CNetPackCRS::Unpack: trailing length differs
    NETPACK_BAD_BODY = -7,         // CNetPackCRS::Unpack: the body does not decipher
};

class CNetPack {
  public:
    CNetPack(int headerLength, int maxBody) : m_headerLength(headerLength), m_maxBody(maxBody) {}
    virtual ~CNetPack() = default;

    virtual int CheckPack() { return 1; }
    // capacity: room of out on entry, the frame length on success. Returns the
    // frame length or a negative code.
    virtual int Pack(const char* message, int length, char* out, int* capacity) = 0;
    // outRoom: room of out on entry, the message length on success; consumed:
    // the frame length. Returns 1 (a frame), 0 (more bytes needed) or a negative code.
    virtual int Unpack(const char* data, int available, char* out, int* outRoom, int* consumed) = 0;

    // The socket tries to take a frame only when it holds more than this.
    int HeaderLength() const { return m_headerLength; }
    int MaxBody() const { return m_maxBody; }

  protected:
    const int m_headerLength;
    const int m_maxBody;
};

// Room-server frames: 01 02 03 | N u16 | 1 | sequence u16 | N enciphered bytes |
// 04 05 06 | N u16, little-endian. Pack may be called from any sending thread;
// Unpack runs on the network thread.
class CNetPackCRS : public CNetPack {
  public:
    static constexpr int kFrameOverhead = 13;

    struct Options {
        int maxBody = DEF_MAX_BUFFER_LEN;  // largest message and enciphered body
        uint16_t firstSequence = 0;        // sequence number of the first frame
    };

    // Keyed with the shared key of the settings.
    CNetPackCRS();
    explicit CNetPackCRS(const Options& options);
    // Keyed with the given 8-character key.
    explicit CNetPackCRS(const std::string& key);
    CNetPackCRS(const std::string& key, const Options& options);
    ~CNetPackCRS() override;

    int Pack(const char* message, int length, char* out, int* capacity) override;
    int Unpack(const char* data, int available, char* out, int* outRoom, int* consumed) override;

    // The number the next frame will carry.
    uint16_t NextSequence() const;

  private:
    mutable CMutex m_mutex;
    uint16_t m_sequence GUARDED_BY(m_mutex);
    std::unique_ptr<CBlowfish> m_blowfish;
};

// Push-server frames: 03 | L + 6 u16 big-endian | 00 00 | body | 07, in the clear.
class CNetPackMPS : public CNetPack {
  public:
    static constexpr int kFrameOverhead = 6;

    explicit CNetPackMPS(int maxBody = DEF_MAX_BUFFER_LEN);

    int Pack(const char* message, int length, char* out, int* capacity) override;
    int Unpack(const char* data, int available, char* out, int* outRoom, int* consumed) override;
};
