// The chat input bar under pages 0 and 1: the chat target button (page 0),
// the whisper switch, the face picker button, the text field, and the flower
// and gift buttons; how the bar follows the keyboard, the face picker, the
// length of a line, sending it with its result codes, and the chat target
// popover.
//
// The field, the chat target button and the gift button are made once and
// moved into every new bar, so the typed text survives a rebuild. A line the
// room manager refuses stays in the field; one it queued and then refused
// comes back into an empty field.
#include <algorithm>

#include "app/room/chat/LRChatLineRules.h"
#include "app/room/chat/LRRoomChatUserListViewController.h"
#include "app/room/screen/LRRoomChatForwarder.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "model/items/LRUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace {

using ui::Rect;

constexpr double kBarHeight = 50;
constexpr double kBarFontSize = 15;
constexpr int kInputCap = 10;
// The bar over the keyboard spans the screen; its container keeps its place.
constexpr double kScreenWidth = 1024;
constexpr double kScreenHeight = 768;

// Container coordinates, left to right.
const Rect kToLabelFrame{15, 0, 25, 50};
// Positions chain from left to right, so a wider item pushes along what follows it. With the
// target button shown: button 40 to 147, switch 177 to 272, face 287 to 312, box 332 to 637,
// flower 662 to 694.5, gift 724.5 to 749.5.
constexpr double kTargetButtonY = 12, kTargetButtonWidth = 107, kTargetButtonHeight = 32;
constexpr double kWhisperGapAfterTarget = 60, kWhisperXWithoutTarget = 55;
constexpr double kWhisperLabelY = 11, kWhisperLabelWidth = 85, kWhisperLabelHeight = 28;
constexpr double kSwitchLead = 30, kSwitchY = 12.5, kSwitchWidth = 95, kSwitchHeight = 25;
constexpr double kFaceGap = 15, kFaceY = 14, kFaceSide = 25;
constexpr double kBoxGap = 20, kBoxY = 10, kBoxHeight = 32;
// Without the target button the row starts 152 further left (207 - 55), and the box takes up 147
// of that, so the flower button lands at 657 instead of 662.
constexpr double kBoxWidthPublic = 305, kBoxWidthPrivate = 452;
constexpr double kFieldInset = 5, kFieldY = 16, kFieldHeight = 20;
constexpr double kFlowerGap = 30, kFlowerY = 10, kFlowerSide = 32.5;
constexpr double kGiftGap = 30, kGiftY = 14, kGiftSide = 25;

// A face box of the picker, and its button.
const Rect kFaceBoxFrame{0, 0, 85, 114};
// Centred in the face box: (85 - 50) / 2 = 17.5 across and (114 - 50) / 2 = 32 down.
const Rect kFaceBoxButtonFrame{17.5, 32, 50, 50};

constexpr const char* kFaceImage = "Icon_room_face";
constexpr const char* kKeyboardImage = "Icon_keybroad";
// The picture named "selected" stands for a line shown in public, the plain one for a whisper.
constexpr const char* kWhisperOff = "Icon_room_private_chat_selected";
constexpr const char* kWhisperOn = "Icon_room_private_chat";
constexpr const char* kRoomPopoverSkin = "BG_room_pop";

double rightOf(const Rect& r) {
    return r.x() + r.width();
}

std::shared_ptr<ui::Label> barLabel(const Rect& frame, const std::string& text) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(gfx::Font::systemFont(kBarFontSize));
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clear());
    // The whisper words are laid over the switch button, so they must let taps through to it.
    label->setUserInteractionEnabled(false);
    return label;
}

std::shared_ptr<ui::Button> imageButton(const Rect& frame, const char* image) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setBackgroundColor(gfx::Color::clear());
    button->setBackgroundImage(LRImageCategory::imageWithName(image), ui::ControlStateNormal);
    return button;
}

// "[ 悄悄的说 ] %@" with nothing for the name.
std::string whisperText() {
    // Cuts the first placeholder alone, so the default text becomes "[ 悄悄的说 ] " with its trailing
    // space. A translation without a placeholder is used as it is.
    std::string format = platform::localizedString("PRITE_MESSAGE_UNTITY1", "[ 悄悄的说 ] %@");
    if (auto at = format.find("%@"); at != std::string::npos) format.erase(at, 2);
    return format;
}

}  // namespace

// ---- the bar ----------------------------------------------------------------------------------

void LRRoomViewController::setUpChatToolView() {
    // The old bar has to go first: other methods find the bar and its face button by tag, and a
    // second bar would leave it open which one they get.
    removeViewWithTag(kChatToolViewTag);
    const bool publicPage = currentSwitchActionIndex_ != kPrivateChatPage;
    const double H = view()->bounds().height();

    auto bar = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_room_chat_tool"));
    bar->setFrame({kChatToolFrame.x(), H - kBarHeight, kChatToolFrame.width(), kBarHeight});
    bar->setTag(kChatToolViewTag);
    bar->setUserInteractionEnabled(true);
    bar->setBackgroundColor(gfx::Color::clear());
    auto box = std::make_shared<ui::View>(Rect{0, 0, kChatToolFrame.width(), kBarHeight});
    box->setBackgroundColor(gfx::Color::clear());
    bar->addSubview(box);

    double whisperX = kWhisperXWithoutTarget;
    if (publicPage) {
        auto to = barLabel(kToLabelFrame, platform::localizedString("FLOWER_MESSAGE1", "对"));
        box->addSubview(to);
        // The handler is attached in the branch that makes the button, so a rebuild places the
        // button again without attaching it a second time.
        if (!currentChatButton_) {
            currentChatButton_ = std::make_shared<ui::Button>();
            currentChatButton_->setBackgroundColor(gfx::Color::clear());
            currentChatButton_->setBackgroundImage(
                LRImageCategory::imageWithName("BG_room_input", "png", kInputCap, kInputCap),
                ui::ControlStateNormal);
            currentChatButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
            currentChatButton_->titleLabel()->setFont(gfx::Font::systemFont(kBarFontSize));
            addTouchUp(*currentChatButton_, &LRRoomViewController::showChatUserList);
        }
        currentChatButton_->setFrame(
            {rightOf(kToLabelFrame), kTargetButtonY, kTargetButtonWidth, kTargetButtonHeight});
        currentChatButton_->setEnabled(true);
        box->addSubview(currentChatButton_);
        updateCurrentChatTitle();
        whisperX = rightOf(currentChatButton_->frame()) + kWhisperGapAfterTarget;
    }

    // The switch's picture lies under its words.
    const Rect whisperFrame{whisperX, kWhisperLabelY, kWhisperLabelWidth, kWhisperLabelHeight};
    const Rect switchFrame{whisperX - kSwitchLead, kSwitchY, kSwitchWidth, kSwitchHeight};
    // The picture is read from isPublic_, so a rebuilt bar shows the present state. Between
    // rebuilds privateSwitchAction changes it on the button itself.
    auto whisperSwitch = imageButton(switchFrame, isPublic_ ? kWhisperOff : kWhisperOn);
    addTouchUp(*whisperSwitch, &LRRoomViewController::privateSwitchAction);
    box->addSubview(whisperSwitch);
    box->addSubview(barLabel(whisperFrame, whisperText()));

    auto face = imageButton({rightOf(switchFrame) + kFaceGap, kFaceY, kFaceSide, kFaceSide},
                            isShowChatFace_ ? kKeyboardImage : kFaceImage);
    // hideChatFace and hideChatTextKeyBroad are not handed the button and look it up by this tag.
    face->setTag(kFaceButtonTag);
    addTouchUp(*face, &LRRoomViewController::faceChatAction);
    box->addSubview(face);

    const double W = publicPage ? kBoxWidthPublic : kBoxWidthPrivate;
    auto input = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_room_input", "png", kInputCap, kInputCap));
    input->setFrame({rightOf(face->frame()) + kBoxGap, kBoxY, W, kBoxHeight});
    input->setUserInteractionEnabled(true);
    box->addSubview(input);

    if (!chatTextField_) chatTextField_ = std::make_shared<ui::TextField>();
    // The field is a sibling of the box picture, not its child, so its frame is in container
    // coordinates. It is inset at both ends: 305 - 2 * 5 = 295 wide on the public page, 442 on the
    // private one.
    chatTextField_->setFrame(
        {input->frame().x() + kFieldInset, kFieldY, W - 2 * kFieldInset, kFieldHeight});
    chatTextField_->setFont(gfx::Font::systemFont(kBarFontSize));
    chatTextField_->setTextColor(gfx::Color::whiteColor());
    chatTextField_->setBackgroundColor(gfx::Color::clear());
    chatTextField_->setReturnKeyType(ui::ReturnKeyType::Send);
    chatTextField_->setDelegate(chatForwarder());
    box->addSubview(chatTextField_);

    auto flower = imageButton(
        {rightOf(chatTextField_->frame()) + kFlowerGap, kFlowerY, kFlowerSide, kFlowerSide},
        "Icon_room_he");
    addTouchUp(*flower, &LRRoomViewController::sendFlowerAction);
    box->addSubview(flower);

    if (!sendGiftButton_) {
        sendGiftButton_ = imageButton({}, "Icon_room_send_gift");
        addTouchUp(*sendGiftButton_, &LRRoomViewController::sendGiftAction);
    }
    sendGiftButton_->setFrame({rightOf(flower->frame()) + kGiftGap, kGiftY, kGiftSide, kGiftSide});
    box->addSubview(sendGiftButton_);

    view()->addSubview(bar);
}

// ---- the keyboard -----------------------------------------------------------------------------

void LRRoomViewController::keyboardWillShow(const platform::Notification& notification) {
    // A keyboard raised for another field leaves the bar where it is.
    if (!chatTextField_ || !chatTextField_->isFirstResponder()) return;
    auto bar = view()->viewWithTag(kChatToolViewTag);
    auto notice = ui::keyboardNotice(notification);
    if (!bar || !notice) return;
    const double k = notice->height();
    auto& router = roomEnv_->router();
    router.moveViewAnimations(kKeyboardShowSeconds, false);
    // The bar's left edge moves from kChatToolFrame.x() to 0, so its container is set that far to
    // the right and the controls keep their place across the screen. The x is set, not added, so a
    // second notice with a new keyboard height does not shift them again.
    for (const auto& v : bar->subviews()) {
        Rect f = v->frame();
        v->setFrame({kChatToolFrame.x(), f.y(), f.width(), f.height()});
    }
    // The bar's bottom edge meets the top of the keyboard: with a height of 352, y is 768 - 352 -
    // 50 = 366.
    bar->setFrame({0, kScreenHeight - k - kBarHeight, kScreenWidth, kBarHeight});
    router.commitAnimations();
}

void LRRoomViewController::keyboardWillHide(const platform::Notification&) {
    // The chat field has let the keyboard go by now; the bar comes back
    // from wherever it rode.
    auto bar = view()->viewWithTag(kChatToolViewTag);
    // A bar at its resting x is not riding a keyboard, so a hide that belongs to another field
    // does nothing here.
    if (!bar || bar->frame().x() == kChatToolFrame.x()) return;
    auto& router = roomEnv_->router();
    router.moveViewAnimations(kKeyboardHideSeconds, false);
    // Takes back the container shift made in keyboardWillShow; a change to one of the two needs
    // the matching change in the other.
    for (const auto& v : bar->subviews()) {
        Rect f = v->frame();
        v->setFrame({0, f.y(), f.width(), f.height()});
    }
    bar->setFrame({kChatToolFrame.x(), view()->bounds().height() - kBarHeight,
                   kChatToolFrame.width(), kBarHeight});
    router.commitAnimations();
}

// ---- the face picker --------------------------------------------------------------------------

namespace {

// The bar's face button.
std::shared_ptr<ui::Button> faceButtonOf(const ui::ViewPtr& bar) {
    // The result is null without a bar, without a view of that tag, or when that view is no
    // button, so callers test it.
    if (!bar) return nullptr;
    return std::dynamic_pointer_cast<ui::Button>(
        bar->viewWithTag(LRRoomViewController::kFaceButtonTag));
}

}  // namespace

// Toggles between keyboard and face picker. The field gives up focus before its input view changes
// and takes it again at the end, so it comes up with the new one. A null input view stands for the
// system keyboard.
void LRRoomViewController::faceChatAction(ui::Button& sender) {
    if (!chatTextField_) return;
    chatTextField_->resignFirstResponder();
    if (isShowChatFace_) {
        sender.setBackgroundImage(LRImageCategory::imageWithName(kFaceImage),
                                  ui::ControlStateNormal);
        isShowChatFace_ = false;
        chatTextField_->setInputView(nullptr);
    } else {
        sender.setBackgroundImage(LRImageCategory::imageWithName(kKeyboardImage),
                                  ui::ControlStateNormal);
        isShowChatFace_ = true;
        // Must come before setInputView: until the first opening chatFaceView_ is null, and
        // passing null would bring up the keyboard beneath a keyboard icon.
        createChatFaceView();
        chatTextField_->setInputView(chatFaceView_);
    }
    chatTextField_->becomeFirstResponder();
}

void LRRoomViewController::createChatFaceView() {
    // The picker is built at its first opening and reused after that.
    if (chatFaceView_) return;
    chatFaceView_ = roomEnv_->router().createChatFaceView(chatForwarder());
}

// Builds one cell of the picker. An index outside the face list gives an empty box of the full
// size, not null.
ui::ViewPtr LRRoomViewController::styleBoxViewCellWithIndex(int index) {
    auto box = std::make_shared<ui::View>(kFaceBoxFrame);
    box->setBackgroundColor(gfx::Color::clear());
    const auto names = roomEnv_->router().chatFaceList();
    if (index >= 0 && size_t(index) < names.size()) {
        auto button = std::make_shared<ui::Button>(kFaceBoxButtonFrame);
        button->setBackgroundColor(gfx::Color::clear());
        button->setBackgroundImage(LRImageCategory::imageWithName(names[size_t(index)], "png"),
                                   ui::ControlStateNormal);
        // The tag carries the index to selectedItemIndex1, which looks it up in the face list
        // again.
        button->setTag(index);
        addTouchUp(*button, &LRRoomViewController::selectedItemIndex1);
        box->addSubview(button);
    }
    return box;
}

// Adds the tapped face to the end of the text as its text code. An index outside the list, a face
// without a code or a text that acceptsFace turns down adds nothing, but the picker closes all the
// same.
void LRRoomViewController::selectedItemIndex1(ui::Button& sender) {
    if (!chatTextField_) return;
    const auto names = roomEnv_->router().chatFaceList();
    const int index = sender.tag();
    if (index >= 0 && size_t(index) < names.size()) {
        auto code = roomEnv_->utility().getChatFaceStringExpressWithImageName(names[size_t(index)]);
        if (code && chatline::acceptsFace(chatTextField_->text(), chatFaces()))
            chatTextField_->setText(chatTextField_->text() + *code);
    }
    hideChatFace();
}

// Goes from the picker back to the keyboard and ends with the field focused, so typing can go on.
// hideChatTextKeyBroad resets the same icon, flag and input view but ends without focus.
void LRRoomViewController::hideChatFace() {
    if (auto face = faceButtonOf(view()->viewWithTag(kChatToolViewTag)))
        face->setBackgroundImage(LRImageCategory::imageWithName(kFaceImage),
                                 ui::ControlStateNormal);
    if (!chatTextField_) return;
    chatTextField_->resignFirstResponder();
    isShowChatFace_ = false;
    chatTextField_->setInputView(nullptr);
    chatTextField_->becomeFirstResponder();
}

// Ends the input altogether. Icon, flag and input view are reset together, so the next focus
// brings the system keyboard and the face icon agrees with it.
void LRRoomViewController::hideChatTextKeyBroad() {
    if (auto face = faceButtonOf(view()->viewWithTag(kChatToolViewTag)))
        face->setBackgroundImage(LRImageCategory::imageWithName(kFaceImage),
                                 ui::ControlStateNormal);
    isShowChatFace_ = false;
    if (!chatTextField_) return;
    chatTextField_->setInputView(nullptr);
    chatTextField_->resignFirstResponder();
}

// ---- the field --------------------------------------------------------------------------------

bool LRRoomViewController::chatFieldShouldChange(ui::TextField& field,
                                                 const std::string& replacement) {
    // The line rules apply to the chat field alone; other fields take their change unchecked.
    if (&field != chatTextField_.get()) return true;
    return chatline::acceptsReplacement(field.text(), replacement, chatFaces());
}

// The return key of the chat field sends the line; for another field nothing is sent, and the
// answer is true as well.
bool LRRoomViewController::chatFieldShouldReturn(ui::TextField& field) {
    if (&field == chatTextField_.get()) sendAction();
    return true;
}

// ---- sending ----------------------------------------------------------------------------------

void LRRoomViewController::sendAction() {
    if (!chatTextField_) return;
    // The type and id say whom the line addresses, isPublic_ whether others see it. With user 42
    // chosen and the whisper switch off, the line goes out as kChatPrivate to 42 with isPublic
    // true; with nobody chosen it is kChatPublic to 0.
    const int chatType = currentUserItem_ ? model::kChatPrivate : model::kChatPublic;
    const int64_t to = currentUserItem_ ? currentUserItem_->ID.get() : 0;
    // A whispered line is sent with its conversation in view.
    if (!isPublic_) switchWithIndex(kPrivateChatPage);
    // A copy, because the field is cleared below while the pending entry still needs the text.
    const std::string text = chatTextField_->text();
    // This code is the immediate answer, not the outcome. A guest gets the register alert, other
    // codes their tip if they have one; a later result arrives in OnSendChatLineResult.
    const int code = roomEnv_->SendChat(chatType, to, text, isPublic_);
    if (code == chatline::kSendGuest)
        roomEnv_->router().tipUserResgisterAlert();
    else if (auto tip = chatline::sendCodeTip(code))
        addTipView(platform::localizedString(tip->key, tip->text));
    if (!chatline::sendCodeRefuses(code)) {
        // Holds the same four values that went to SendChat, since the late result is matched
        // against them by equality.
        pendingChatLines_.push_back({chatType, to, text, isPublic_});
        // Past the limit the oldest line is forgotten. If it is refused later, its tip still
        // shows, but its text does not come back.
        if (pendingChatLines_.size() > kPendingChatLinesKept) pendingChatLines_.pop_front();
        chatTextField_->setText("");
    }
    // The keyboard goes away after a refusal too, with the text still in the field.
    hideChatTextKeyBroad();
}

void LRRoomViewController::OnSendChatLineResult(int result,
                                                const services::room::LRSentChatLine& line) {
    // Lines are matched by value. Of two equal pending lines the first result takes the older
    // entry and the second result the other.
    const auto mine = std::find(pendingChatLines_.begin(), pendingChatLines_.end(), line);
    // Kept as a flag because the erase below makes the iterator unusable.
    const bool sentHere = mine != pendingChatLines_.end();
    // The entry is removed before the result is judged, so lines that went through do not pile up
    // in the queue.
    if (sentHere) pendingChatLines_.erase(mine);
    // Without a tip there is nothing to report, and the text is not put back either.
    auto tip = chatline::lateResultTip(result);
    if (!tip) return;
    addTipView(platform::localizedString(tip->key, tip->text));
    // The refused line comes back unless something new is being typed.
    if (sentHere && chatTextField_ && chatTextField_->text().empty() && !line.content.empty())
        chatTextField_->setText(line.content);
}

// ---- the whisper switch -----------------------------------------------------------------------

void LRRoomViewController::privateSwitchAction(ui::Button& sender) {
    // Turning the whisper on needs a chat target; without one the tip shows and isPublic_ stays
    // true. Turning it off needs none. Nothing is sent here: sendAction reads the flag with the
    // next line.
    if (isPublic_) {
        if (!currentUserItem_) {
            addTipView(platform::localizedString(chatline::kWhisperWithoutTarget.key,
                                                 chatline::kWhisperWithoutTarget.text));
            return;
        }
        isPublic_ = false;
        sender.setBackgroundImage(LRImageCategory::imageWithName(kWhisperOn),
                                  ui::ControlStateNormal);
    } else {
        isPublic_ = true;
        sender.setBackgroundImage(LRImageCategory::imageWithName(kWhisperOff),
                                  ui::ControlStateNormal);
    }
}

// ---- the chat target popover ------------------------------------------------------------------

void LRRoomViewController::showChatUserList(ui::Button& sender) {
    // The list controller is made once and kept, while the popover around it is new at each
    // opening.
    if (!roomChatUserListviewController_) {
        // The room owns the controller and the controller gets this function, so a strong pointer
        // would tie them in a cycle. Once the room is gone the function answers null.
        std::weak_ptr<LRRoomViewController> self = weakRoom();
        roomChatUserListviewController_ = std::make_shared<LRRoomChatUserListViewController>(
            [self]() -> std::shared_ptr<LRCurrentRoomItem> {
                auto s = self.lock();
                return s ? s->currentRoom() : nullptr;
            },
            env_);
        roomChatUserListviewController_->setDelegate(chatForwarder());
    }
    roomChatUserListviewController_->view();  // the table is built with the view
    // The recent users are brought up to date before the reload, so the table draws the new rows.
    roomChatUserListviewController_->updateRecentUserList();
    roomChatUserListviewController_->tableView()->reloadData();

    // The earlier popover loses its delegate first, so closing it here cannot reach the room as a
    // dismissal.
    if (chatUserListPopover_) {
        chatUserListPopover_->setDelegate(nullptr);
        if (chatUserListPopover_->isPopoverVisible())
            chatUserListPopover_->dismissPopoverAnimated(false);
    }
    chatUserListPopover_ = std::make_shared<ui::PopoverController>(roomChatUserListviewController_);
    chatUserListPopover_->setBackgroundImage(LRImageCategory::imageWithName(kRoomPopoverSkin));
    chatUserListPopover_->setDelegate(sharedRoom());
    chatUserListPopover_->setPopoverContentSize(kChatTargetPopoverSize);
    // The rectangle is in the button's own coordinates, hence its bounds and not its frame.
    chatUserListPopover_->presentPopoverFromRect(sender.bounds(), sender,
                                                 ui::PopoverArrowDirectionDown, true);
}

// Takes the picked user as the chat target. That happens even without a popover; the dismissal and
// the appearance call apply when one has been made.
void LRRoomViewController::selectedTableRow(const std::shared_ptr<LRUserItem>& user) {
    setCurrentUserItem(user);
    if (chatUserListPopover_) {
        chatUserListPopover_->dismissPopoverAnimated(true);
        // The list took the managers' roles while shown.
        viewWillAppear(false);
    }
}
