// A chat line (kinds 0, 2, 4, 5, 7, 11, and received lines of kind 1): the
// logged-in user's outgoing lines and the lines of the room server's chat
// callbacks and noble and broadcast notices.
//
// Threads: as LRBaseMessageItem.
#pragma once

#include <cstdint>
#include <string>

#include "model/messages/ControlString.h"
#include "model/messages/LRBaseMessageItem.h"

class LRMessageItem : public LRBaseMessageItem {
  public:
    LRMessageItem();

    model::Property<float> height{0.0f};

    // The logged-in user's outgoing line: mine, read, sent, not public.
    void initWithContent(model::OptionalText content, int64_t toId, int chatType);
    // A line from a chat callback or a noble notice; the mood is not used.
    // Kinds other than 0, 1, 2, 4, 5, 7 leave content, kind and control unset.
    void setMessageWithChatType(int chatType, int64_t fromId, int64_t toId,
                                const model::OptionalText& mood, const model::OptionalText& control,
                                const model::OptionalText& content);

    // Turns the face codes of content into placeholders and picture runs.
    void controlString(const model::ChatFaceList& faces);
    void controlString() { controlString(model::loadChatFaceList()); }

    model::OptionalText showHeadContent() override;
    model::OptionalText showMessageContent() override;
    std::string showAllContent();
    std::string firstPeerContent();
    std::string peerShowContent();
    std::string broadCastFromPart();
    std::string showBroadCast();
    std::string broadCastIconFull();

    // The failure text "信息未发送成功:<content>", made on first request.
    std::string contentOfNoSend();
    void setContentOfNoSend(std::string text) { contentOfNoSend_.set(std::move(text)); }

  private:
    model::Property<model::OptionalText> contentOfNoSend_;
};

namespace model {
// The noble titles of levels 1 to 5; "" for any other level.
std::string nobleTitle(int peerLevel);
// The head of a line: "\2\2\2from 对 \2\2\2to 说：" or "\2\2\2from 说：".
std::string headText(const OptionalText& fromName, int64_t toID, const OptionalText& toName);
}  // namespace model
