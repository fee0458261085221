/*
 * Measures a chat line in UTF-16 units after folding the face codes, holds typed text and added
 * faces to one limit, and turns send codes into tips. Immediate and late codes share the tips of 1
 * to 3 but differ from 4 on, so each kind has its own switch.
 */
#include "app/room/chat/LRChatLineRules.h"

#include <cstring>

#include "platform/foundation/TextCodec.h"

namespace chatline {

namespace {

constexpr Tip kNotAllowedToSpeak{"TIP_SEND_CHAT_FAIL_NOT_ALLOW_SPEAKER", "您已被管理员禁言！"};
constexpr Tip kHermit{"TIP_SEND_CHAT_FAIL_HERMIT", "您当前为隐身状态，请取消隐身后再进行此操作！"};
constexpr Tip kTargetGone{"TIP_SEND_CHAT_FAIL_NOT_USER", "不是有效的用户，请重新选择聊天对象!"};

}  // namespace

bool Tip::operator==(const Tip& o) const {
    // Compares the characters, since equal literals may have different addresses.
    return std::strcmp(key, o.key) == 0 && std::strcmp(text, o.text) == 0;
}

size_t length(const std::string& text, const model::ChatFaceList& faces) {
    // Each face code becomes one placeholder character.
    const auto plain = model::deleteChatFaceString(text, faces);
    return platform::utf16Length(plain ? *plain : text);
}

bool acceptsReplacement(const std::string& text, const std::string& replacement,
                        const model::ChatFaceList& faces) {
    if (replacement.empty()) return true;
    // The replacement is counted as it stands, face codes unfolded: a line of 140 takes 5 more
    // units, not 6.
    return length(text, faces) + platform::utf16Length(replacement) <= kChatLineLimit;
}

bool acceptsFace(const std::string& text, const model::ChatFaceList& faces) {
    // Strictly below, as the face itself takes one place: 144 accepts, 145 refuses.
    return length(text, faces) < kChatLineLimit;
}

std::optional<Tip> sendCodeTip(int code) {
    switch (code) {
        case 1:
            return kNotAllowedToSpeak;
        case 2:
            return kHermit;
        case 3:
            return kTargetGone;
        case 4:
            return Tip{"ERROR_Send_Chat_IS_Enpty", "发送信息不能为空！"};
        case 6:
            return Tip{"TIP_SEND_CHAT_FAIL_USER_IS_HERMIT", "对方是隐身状态，请使用私聊！"};
        default:
            return std::nullopt;
    }
}

bool sendCodeRefuses(int code) {
    // A code without a tip, such as kSendGuest, still refuses.
    return code != kSendQueued;
}

// Code 5 means queued in sendCodeTip's set but a refusal here, so the two sets must not be mixed.
std::optional<Tip> lateResultTip(int code) {
    switch (code) {
        case 1:
            return kNotAllowedToSpeak;
        case 2:
            return kHermit;
        case 3:
            return kTargetGone;
        case 4:
            return Tip{"TIP_HAS_CHECK_ILLEGAL", "存在非法字符，请重新输入！"};
        case 5:
            return Tip{"ERROR_ROOM_NOT_ALLOW_PUBLIC_CHAT", "抱歉，当前的房间不允许公聊！"};
        default:
            return std::nullopt;
    }
}

}  // namespace chatline
