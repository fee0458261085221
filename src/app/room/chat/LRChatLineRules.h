// The rules of a line typed into the room's chat field: its length, where a
// chat face counts as one character however long its typed code is, and the
// tips that answer a send's result codes (at once, and late from the room
// manager's queue).
//
// Thread: any (pure functions).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "model/messages/ControlString.h"

namespace chatline {

// A line holds at most this many characters, a face counting as one.
inline constexpr size_t kChatLineLimit = 145;

// The text's length in UTF-16 units with every face code counted as one.
size_t length(const std::string& text, const model::ChatFaceList& faces);

// Whether typing the replacement into the text keeps the line within the
// limit; deleting (an empty replacement) always may.
bool acceptsReplacement(const std::string& text, const std::string& replacement,
                        const model::ChatFaceList& faces);

// Whether one more face fits behind the text.
bool acceptsFace(const std::string& text, const model::ChatFaceList& faces);

// A tip: the localisation key and its default text.
struct Tip {
    const char* key;
    const char* text;
    bool operator==(const Tip& o) const;
};

// Immediate codes of the room manager's send command.
inline constexpr int kSendQueued = 5;
inline constexpr int kSendGuest = 1003;

// The tip of an immediate send code; none for "queued", the guest (he gets
// the register invitation instead) and codes without one.
std::optional<Tip> sendCodeTip(int code);
// Whether the code refused the line: every code but "queued" (the typed
// text then stays in the field).
bool sendCodeRefuses(int code);
// The tip of a late send result; none for "sent" and other codes.
std::optional<Tip> lateResultTip(int code);

// Turning on whisper mode without a chat target.
inline constexpr Tip kWhisperWithoutTarget{"ERROR_SEND_MESSAGE",
                                           "跟大家聊天不能私聊，请重新选择用户！"};

}  // namespace chatline
