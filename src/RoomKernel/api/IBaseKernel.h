// The base room service (service id 100) as the application calls it.
// Texts are zero-terminated GB 18030.
#pragma once

#include <cstdint>

struct UserInfoChangeItem;

class IBaseKernel {
  public:
    virtual ~IBaseKernel() = default;

    // The client version text, the client flag byte and the product id of
    // the room login ("2.41.390", 0 and 19 in this client).
    virtual void SetClientInfo(const char* version, uint8_t flag, uint8_t productId) = 0;
    // Stores the room password and the device id, then enters the room (the
    // connection opens and the login follows). 0 when no session is bound or
    // the connection could not be started; 1 otherwise, also when the room
    // is current already (then nothing more happens).
    virtual int LoginRoom(uint32_t roomId, const char* host, unsigned short port,
                          const char* roomPassword, const char* deviceId) = 0;
    // Leaves the room when it is the current one: its connection closes; no
    // message goes to the server.
    virtual void LogoutRoom(uint32_t roomId) = 0;

    // The sending operations below build one record each, from their
    // arguments, the client's user ("self") and the current room, and queue
    // it; none waits for an answer. Texts are cut to their field. Each returns
    // 1 when the message was queued, 0 when it was dropped (no session bound,
    // or too long for a frame); callers may ignore it.
    // 3: a flower for the receiver.
    virtual int SendFlowers(int64_t receiver, uint32_t flowerIndex) = 0;
    // 4: a chat line; the private target is the receiver only for a nonzero
    // chat type. Each text is cut to 1024 bytes.
    virtual int SendChat(uint8_t chatType, int64_t receiver, const char* mood, const char* control,
                         const char* content) = 0;
    // 5: hermit (hidden) mode on or off.
    virtual int ChangeHermitState(bool hidden) = 0;
    // 6: a manager's operation on a user; the reason may be null.
    virtual int OperateOnUser(int64_t target, uint8_t operation, uint32_t value,
                              const char* reason) = 0;
    // 7, 8: ask for the black lists.
    virtual int QueryBlackList() = 0;
    virtual int QueryBlackIPList() = 0;
    // 9: a hall state of the current room.
    virtual int ChangeHallState(uint16_t propertyType, uint32_t value) = 0;
    // 10: a room broadcast (cut to 512 bytes; sent with its terminating zero).
    virtual int SendBroadcast(const char* text) = 0;
    // 11: the room's lock, password, topic and welcome text.
    virtual int ChangeRoomProperty(uint8_t locked, const char* password, const char* topic,
                                   const char* salutatory) = 0;
    // 12: a general packet of the given kind to a user.
    virtual int SendGeneralPack(int64_t target, uint16_t kind) = 0;
    // 13: the client's info items, in order (values cut to 200 bytes).
    virtual int ChangeUserInfo(const UserInfoChangeItem* items, int count) = 0;
};
