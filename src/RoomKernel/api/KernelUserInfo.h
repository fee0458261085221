// The client's own user as the room and push logins read it.
#pragma once

#include <cstdint>
#include <string>

struct KernelUserInfo {
    int64_t miUserId = 0;
    uint16_t miPhotoNum = 0;
    std::string mstrUserName;  // GB 18030, as the application handed it
    // 24 lower-case hex digits: characters 6 to 29 of the MD5 hex of the
    // password. The clear password itself is not kept: nothing reads it.
    std::string mstrPassDigest;
};
