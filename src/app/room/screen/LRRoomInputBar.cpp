// The chat input bar under pages 0 and 1: the chat target button, the text
// field with its face picker, the gift button, and the keyboard follow.
//
// The frame calls these hooks; until the bar is built it is an empty view
// with its tag at its place, and closing the keyboard resigns the field.
#include "app/room/screen/LRRoomViewController.h"
#include "platform/ui/TextField.h"

void LRRoomViewController::setUpChatToolView() {
    if (view()->viewWithTag(kChatToolViewTag)) return;
    auto bar = std::make_shared<ui::View>(kChatToolFrame);
    bar->setTag(kChatToolViewTag);
    bar->setBackgroundColor(gfx::Color::clear());
    view()->addSubview(bar);
}

void LRRoomViewController::hideChatTextKeyBroad() {
    if (chatTextField_) chatTextField_->resignFirstResponder();
}

void LRRoomViewController::keyboardWillShow(const platform::Notification&) {}

void LRRoomViewController::keyboardWillHide(const platform::Notification&) {}

void LRRoomViewController::OnSendChatResult(int) {}
