// The logged-in user: a user item with what only he has (account name and
// password, balance, the room he is in, the hall tree and his room lists,
// chat input limits, purchase records, saved logins). One at a time, held by
// the HTTP hub as currentUserItem.
//
// Threads: used on the main thread, except the balance (added to on the room
// network thread) and currentRoomItem (read by the room network and engine
// threads while the main thread may replace it); both are Property fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/current/LRCurrentRoomItem.h"
#include "model/items/LRUserItem.h"

class LRCurrentUserItem : public LRUserItem {
  public:
    LRCurrentUserItem();

    // Longest chat and loudspeaker inputs, in characters.
    static constexpr int kDefaultChatCharacters = 145;
    static constexpr int kDefaultLoudSpeakerCharacters = 200;

    model::Property<int64_t> userBalance{0};  // the virtual currency (J点)
    model::Property<std::shared_ptr<LRCurrentRoomItem>> currentRoomItem;
    model::Property<model::OptionalText> password;
    model::Property<model::OptionalText> nnewPassword;  // while a change is pending
    model::Property<model::OptionalText> userName;      // account name typed at login
    model::Property<bool> isNew{false};                 // the account was just created
    model::Property<model::OptionalText> tolviUserName;
    model::Property<model::OptionalText> tolviPassword;
    model::Property<int> charactersNumOfChat{kDefaultChatCharacters};
    model::Property<int> charactersNumOfLoudSpeaker{kDefaultLoudSpeakerCharacters};
};
