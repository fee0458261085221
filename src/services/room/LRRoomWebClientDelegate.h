// The screen told by the room bridge. Every callback arrives on the main loop;
// a method left alone does nothing, so a screen implements what it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace services::room {

class LRRoomWebClientDelegate {
  public:
    virtual ~LRRoomWebClientDelegate() = default;

    // The room is locked: ask for its password (enterRoomWithPassword).
    virtual void OnNeedInputRoomPassword() {}
    virtual void OnLoginRoomSucc() {}
    // error is nullopt when the server sent no text.
    virtual void OnLoginRoomFailed(int code, const std::optional<std::string>& error) {}
    virtual void OnExceptionInfo(const std::string& info, int type) {}
    virtual void OnUserListRefresh() {}
};

}  // namespace services::room
