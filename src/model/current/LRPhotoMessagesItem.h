// One message left on a user's space (a visitor's message with its reply
// data), as the space-messages answer delivers it; the space service fills
// each field from the record key of the same name ("reply_uid_avatar" for
// reply_user_avatar). Every field is an empty text until filled, never nil.
//
// Threads: made by the space service, then read on the main thread.
#pragma once

#include <string>

class LRPhotoMessagesItem {
  public:
    std::string message_id;
    std::string space_user_id;
    std::string space_user_nick;
    std::string space_user_avatar;
    std::string user_id;
    std::string user_nick;
    std::string user_avatar;
    std::string reply_uid;
    std::string reply_uid_nick;
    std::string reply_user_avatar;
    std::string message;
    std::string message_type;
    std::string publish_dt;
};
