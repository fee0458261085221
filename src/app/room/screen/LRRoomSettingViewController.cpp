/*
 * Builds a grouped table with one section per mic, video row before audio row, and puts a one-row
 * hermit section in front when the user's power allows it. Counts, cells and switch handlers all
 * read the current room and user afresh, so nothing about the mics is cached here. A mic switch
 * carries its mic index less one as its tag; the handlers turn it back, flip the flag in the mic
 * item, tell the room environment and reload the table, which redraws the switches from those
 * flags.
 */
#include "app/room/screen/LRRoomSettingViewController.h"

#include "app/room/screen/LRRoomViewController.h"
#include "app/widgets/LRFontCategory.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRMicInfoItem.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace {

using platform::localizedString;

constexpr const char* kVideoDefaults[LRRoomSettingViewController::kNamedMics] = {
    "1麦          视频", "2麦          视频", "3麦          视频"};
constexpr const char* kAudioDefault = "                音频";

}  // namespace

LRRoomSettingViewController::LRRoomSettingViewController(
    std::shared_ptr<LRRoomScreenEnvironment> roomEnv, std::shared_ptr<LRBaseEnvironment> env)
    : LRBaseViewController(std::move(env)),
      roomEnv_(roomEnv ? std::move(roomEnv) : LRRoomScreenEnvironment::shared()) {}

// The table is handed out by tableView() and may outlive this controller, so it is detached from
// it here. The pointer is null when loadView() never ran.
LRRoomSettingViewController::~LRRoomSettingViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

// Indexes count from 1 while the defaults count from 0: mic 2 uses the key "VIDEO_SWITCH2" and
// kVideoDefaults[1]. The range check keeps that lookup inside the array.
std::string LRRoomSettingViewController::videoSwitchText(int micIndex) {
    if (micIndex < 1 || micIndex > kNamedMics) return "";
    return localizedString("VIDEO_SWITCH" + std::to_string(micIndex), kVideoDefaults[micIndex - 1]);
}

// Unlike the video text, one key serves mics 1 to 3; the index only decides whether there is a
// text.
std::string LRRoomSettingViewController::audioSwitchText(int micIndex) {
    if (micIndex < 1 || micIndex > kNamedMics) return "";
    return localizedString("AUDIO_SWITCH", kAudioDefault);
}

bool LRRoomSettingViewController::showsHermitSection() const {
    auto user = roomEnv_->currentUserItem();
    return user && user->power.get() > kHermitPower;
}

// Entry 0 of the mic list is not counted, so a list of 4 gives mics 1 to 3. Testing n > 1 first
// keeps an empty list from wrapping the unsigned subtraction.
int LRRoomSettingViewController::micCount() const {
    auto room = roomEnv_->currentRoomItem();
    if (!room) return 0;
    const size_t n = room->micList().size();
    return n > 1 ? int(n - 1) : 0;
}

// The mic index is used directly as the list position. Entry 0 is refused here, in step with
// micCount().
std::shared_ptr<LRMicInfoItem> LRRoomSettingViewController::micItem(int micIndex) const {
    auto room = roomEnv_->currentRoomItem();
    if (!room || micIndex < 1) return nullptr;
    const auto mics = room->micList();
    return size_t(micIndex) < mics.size() ? mics[size_t(micIndex)] : nullptr;
}

void LRRoomSettingViewController::loadView() {
    RC_CHECK_MAIN_THREAD();
    auto v = std::make_shared<ui::View>(kViewFrame);
    setView(v);
    tableView_ = std::make_shared<ui::TableView>(kTableFrame, ui::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setScrollEnabled(true);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    tableView_->setBackgroundView(nullptr);
    // shared_from_this() needs a shared_ptr that already owns the controller, so this wiring
    // cannot move into the constructor.
    auto self = std::static_pointer_cast<LRRoomSettingViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    v->addSubview(tableView_);
}

void LRRoomSettingViewController::OnApplicationWillEnterForeground() {
    if (tableView_) tableView_->reloadData();
}

int LRRoomSettingViewController::numberOfSectionsInTableView(ui::TableView&) {
    return micCount() + (showsHermitSection() ? 1 : 0);
}

// Must agree with the section order in cellForRowAtIndexPath(): one row for the hermit section,
// two for a mic.
int LRRoomSettingViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return showsHermitSection() && section == 0 ? 1 : 2;
}

// The action holds the controller weakly: the controller owns the table and, through its cells,
// the switches, so a strong capture would close an ownership cycle. A change that arrives after
// the controller is gone does nothing.
void LRRoomSettingViewController::addValueChanged(
    ui::Switch& s, void (LRRoomSettingViewController::*action)(ui::Switch&)) {
    std::weak_ptr<LRRoomSettingViewController> weak =
        std::static_pointer_cast<LRRoomSettingViewController>(shared_from_this());
    s.addAction(
        [weak, action](ui::Control& sender, const ui::Event*) {
            auto self = weak.lock();
            auto* sw = dynamic_cast<ui::Switch*>(&sender);
            if (self && sw) ((*self).*action)(*sw);
        },
        ui::ControlEventValueChanged);
}

std::shared_ptr<ui::TableViewCell> LRRoomSettingViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kCellIdentifier);
        cell->textLabel()->setFont(LRFontCategory::maxBoldFont());
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    // A reused cell always gets a new switch, so no old target stays on it.
    auto sw = std::make_shared<ui::Switch>(kSwitchFrame);
    cell->setAccessoryView(sw);
    // A reused cell still has its former text, and mics above kNamedMics set none below, so it is
    // cleared first.
    cell->textLabel()->setText("");

    const bool hermit = showsHermitSection();
    if (hermit && path.section == 0) {
        auto user = roomEnv_->currentUserItem();
        sw->setOn(user && user->isHermitState.get());
        cell->textLabel()->setText(localizedString("LRNewMediaViewController14", "隐身"));
        addValueChanged(*sw, &LRRoomSettingViewController::switchIsHermit);
        return cell;
    }
    // Turns the section into a mic index. With the hermit section in front, section 1 is mic 1;
    // without it, section 0 is mic 1.
    const int micIndex = path.section - (hermit ? 1 : 0) + 1;
    auto mic = micItem(micIndex);
    // switchIsVideo() and switchIsAudio() add the 1 back, so the three places must change
    // together.
    sw->setTag(micIndex - 1);
    const bool video = path.row == 0;
    if (mic) sw->setOn(video ? mic->localVideoOpenState.get() : mic->localAudioOpenState.get());
    // Mics beyond the named ones show a switch without text or action.
    if (micIndex <= kNamedMics) {
        cell->textLabel()->setText(video ? videoSwitchText(micIndex) : audioSwitchText(micIndex));
        addValueChanged(*sw, video ? &LRRoomSettingViewController::switchIsVideo
                                   : &LRRoomSettingViewController::switchIsAudio);
    }
    return cell;
}

void LRRoomSettingViewController::switchIsHermit(ui::Switch& sender) {
    RC_CHECK_MAIN_THREAD();
    roomEnv_->changeHermitState(sender.isOn());
}

// The new state is the opposite of the mic's stored flag; the switch's own position is not read.
// The flag is set before the environment is told, and the closing reload brings the switch in line
// with it.
void LRRoomSettingViewController::switchIsVideo(ui::Switch& sender) {
    RC_CHECK_MAIN_THREAD();
    const int micIndex = sender.tag() + 1;
    // The mic list may have been rebuilt since the table was: a mic that is
    // gone has nothing to switch.
    if (auto mic = micItem(micIndex)) {
        if (mic->localVideoOpenState.get()) {
            mic->localVideoOpenState.set(false);
            roomEnv_->closeVideoMicOfIndex(micIndex);
        } else {
            mic->localVideoOpenState.set(true);
            roomEnv_->openVideoMicOfIndex(micIndex);
        }
        // The room screen is held weakly and may be unset or gone; the mic is switched either way.
        // The audio handler has no such step.
        if (auto room = roomViewController_.lock()) room->updateVideoStateWithIndex(micIndex);
    }
    if (tableView_) tableView_->reloadData();
}

void LRRoomSettingViewController::switchIsAudio(ui::Switch& sender) {
    RC_CHECK_MAIN_THREAD();
    const int micIndex = sender.tag() + 1;
    if (auto mic = micItem(micIndex)) {
        if (mic->localAudioOpenState.get()) {
            mic->localAudioOpenState.set(false);
            roomEnv_->closeAudioMicOfIndex(micIndex);
        } else {
            mic->localAudioOpenState.set(true);
            roomEnv_->openAudioMicOfIndex(micIndex);
        }
    }
    if (tableView_) tableView_->reloadData();
}
