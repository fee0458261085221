// The application's receiver of the base room service (service id 100).
// Every operation runs on the thread that runs the room client's tasks (the
// network thread in this client) and must not block it for long. Texts and
// records live only for the call. Operations have empty bodies, so a
// receiver implements the ones it cares about.
#pragma once

#include <cstdint>

#include "RoomKernel/api/RoomCallbackRecords.h"

struct RoomMessage5424;

class IBaseProcess {
  public:
    virtual ~IBaseProcess() = default;

    // 0: the room connection closed while a room was current.
    virtual void OnConnetAborted() {}
    // 1: room login answer, success.
    virtual void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty,
                             const char* topic, const char* salutatory, const char* roomPassword) {}
    // 2: room login answer, failure: code 2 for results 1 and 2, 3 for 3, 4
    // for 4, 1 for 5 and above.
    virtual void OnLoginFailed(int code, const char* reason) {}
    // 3: the server assigned a visitor id to a client without a user id.
    virtual void OnVisitorUserInfo(int64_t visitorId, const char* nickName, uint16_t photoNum) {}
    // 4: one user entered.
    virtual void OnUserEnter(const UserEntry* user) {}
    // 5: one user left.
    virtual void OnUserLeave(int64_t userId, uint8_t leaveType, const char* reason) {}
    // 6: the users of the room.
    virtual void OnUserList(const UserEntry* users, uint16_t count) {}
    // 7: a flower; both ids from the message.
    virtual void OnFlower(int64_t sender, int64_t receiver, uint32_t flowerIndex) {}
    // 8: a chat line; sender and receiver from its body.
    virtual void OnChatMessage(uint8_t chatType, int64_t sender, int64_t receiver, const char* mood,
                               const char* control, const char* content) {}
    // 9: a room broadcast; n as the message counts it.
    virtual void OnBroadCast(int64_t userId, const char* text, uint16_t n) {}
    // 10: a broadcast holding the chat verification address: the text from
    // the address on, cut before its first apostrophe.
    virtual void OnChatVerifyCode(const char* text) {}
    // 11: a manager acted on a user.
    virtual void OnUserBeOperatedNotify(int64_t operatorId, int64_t userId, uint8_t operationType,
                                        const char* description) {}
    // 12: room property (password and locked flag, enabled true) or room texts
    // (null password, both flags false).
    virtual void OnRoomPropertyChangedNotify(int64_t userId, const char* topic,
                                             const char* salutatory, const char* password,
                                             bool locked, bool enabled) {}
    // 13
    virtual void OnMessage5424(const RoomMessage5424* message) {}
    // 14: the client's black list.
    virtual void OnBlackList(uint16_t count, const BlackListEntry* entries) {}
    // 15: the client's black list of addresses.
    virtual void OnBlackIPList(uint16_t count, const BlackIPListEntry* entries) {}
    // 16: a hall state of the room changed.
    virtual void OnRoomStateChangedNotify(int64_t userId, uint16_t propertyType, bool value) {}
    // 17: a user's hermit mode changed.
    virtual void OnUserHermitStateChanged(int64_t userId, bool hidden) {}
    // 18: a user's info items changed.
    virtual void OnUserInfoChanged(const UserInfoChange* change) {}
    // 19: a general packet addressed to the client.
    virtual void OnUserGeneralInfo(int64_t sender, uint16_t kind) {}
    // 20
    virtual void OnMessage5533(int64_t value1, uint32_t value2) {}
    // 21: a level change of the second kind.
    virtual void OnMessage5540Kind1(int64_t userId, uint32_t level, uint32_t field6, bool isNew,
                                    bool field5Zero) {}
    // 22: a peer level of 1 to 5.
    virtual void OnPeerNotify(int64_t userId, uint32_t peerLevel, bool isNew) {}
    // 23: a seller.
    virtual void OnSellerNotify(int64_t userId, bool isNew) {}
    // 24: a notice for the client.
    virtual void OnMessage5362(int64_t secondUser, uint8_t third, uint8_t first, const char* text) {
    }
    // 25: extra data of users (at most 100).
    virtual void OnUserDataEx(const UserExtraEntry* users, int count, uint8_t flag) {}
    // 26: users of the extended list (at most 150).
    virtual void OnUserEnterEx(const UserEnterExEntry* users, int count, uint8_t flag) {}
};
