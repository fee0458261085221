/*
 * Answers the hall and its room pages by forwarding to the media, room, hub, account, utility and
 * settings objects of the composition root. The root is a plain pointer that detach() sets to
 * null, so each use of it is guarded: commands are then dropped, and queries give false, zero,
 * null or an empty list. The router is reached separately through a weak pointer and has its own
 * fallback. Delegate roles are simply overwritten here, so the last screen to take one holds it.
 */
#include "app/shell/LRShellHallEnvironment.h"

#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/ShellSettingKeys.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"

LRShellHallEnvironment::LRShellHallEnvironment(LRAppComposition& composition,
                                               std::weak_ptr<LRViewUitily> router)
    : c_(&composition), router_(std::move(router)) {}

void LRShellHallEnvironment::takeMediaDelegate(
    const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& d) {
    // Only c_ is tested; what media() gives is dereferenced directly here and in the calls below,
    // so the composition must have a media manager for as long as c_ is set.
    if (c_) c_->media()->setDelegate(d);
}

void LRShellHallEnvironment::takeRoomDelegate(
    const std::shared_ptr<services::room::LRRoomWebClientDelegate>& d) {
    if (c_) c_->room().setDelegate(d);
}

void LRShellHallEnvironment::takeHubDelegate(
    const std::shared_ptr<services::web::LRWebClientDelegate>& d) {
    if (c_) c_->hub().setDelegate(d);
}

void LRShellHallEnvironment::detectionReachabilityChanged() {
    if (c_) c_->utility().detectionReachabilityChanged();
}

void LRShellHallEnvironment::moveIllegalWordRxw() {
    if (c_) c_->hub().moveIllegalWordRxw();
}

void LRShellHallEnvironment::getLumoraVersionIsCheckNetWork(bool checkNetwork) {
    if (c_) c_->hub().getLumoraVersionIsCheckNetWork(checkNetwork);
}

void LRShellHallEnvironment::getIllegalWordRXW() {
    if (c_) c_->hub().getIllegalWordRXW();
}

bool LRShellHallEnvironment::isGuest() const {
    // After detach() this gives false, which a caller cannot tell from a user who is logged in
    // with a full account.
    return c_ && c_->account().isGuest;
}

void LRShellHallEnvironment::getPopularityAnchorList() {
    if (c_) c_->hub().getPopularityAnchorList();
}

nlohmann::json LRShellHallEnvironment::popularityAntorList() const {
    // The fallback is an empty array rather than a default json value, which would be null, so
    // callers can treat the result as a list in both cases. The result is returned by value, so it
    // stays valid after detach().
    return c_ ? c_->hub().popularityAntorList : nlohmann::json::array();
}

void LRShellHallEnvironment::getRecommentRoomList() {
    if (c_) c_->hub().getRecommentRoomList();
}

void LRShellHallEnvironment::getRoomTopCountList(int count) {
    if (c_) c_->hub().getRoomTopCountList(count);
}

std::shared_ptr<LRCurrentUserItem> LRShellHallEnvironment::currentUserItem() const {
    return c_ ? c_->hub().currentUserItem() : nullptr;
}

bool LRShellHallEnvironment::openAvsMediaWithOurRoom(int64_t roomId, int micIndex) {
    // False has two sources: no composition, in which case the media manager is not called at all,
    // or the manager's own answer.
    return c_ && c_->media()->openAvsMediaWithOurRoom(roomId, micIndex);
}

void LRShellHallEnvironment::closeAvsMedia() {
    if (c_) c_->media()->closeAvsMedia();
}

int64_t LRShellHallEnvironment::mediaCurrentRoomID() const {
    // Room and mic number are read by two separate calls, so a caller that needs both gets two
    // readings, not one joint snapshot. Zero is also the answer when detached.
    return c_ ? c_->media()->currentRoomID.load() : 0;
}

int LRShellHallEnvironment::roomMicNum() const {
    return c_ ? c_->media()->roomMicNum.load() : 0;
}

void LRShellHallEnvironment::openVideoMicOfIndex(int index) {
    if (c_) c_->media()->openVideoMicOfIndex(index);
}

void LRShellHallEnvironment::closeVideoMicOfIndex(int index) {
    if (c_) c_->media()->closeVideoMicOfIndex(index);
}

void LRShellHallEnvironment::openAudioMicOfIndex(int index) {
    if (c_) c_->media()->openAudioMicOfIndex(index);
}

void LRShellHallEnvironment::closeAudioMicOfIndex(int index) {
    if (c_) c_->media()->closeAudioMicOfIndex(index);
}

LRViewUitily& LRShellHallEnvironment::router() {
    // The lock lasts only until the return, while the reference goes on to the caller. Another
    // owner must keep the router alive while it is used, so fetch it anew for each use instead of
    // storing it.
    if (auto r = router_.lock()) return *r;
    // The class name in front selects the base version; a plain router() would call this override
    // again without end.
    return LRHallEnvironment::router();
}

bool LRShellHallEnvironment::openAppStoreScoreURL() {
    return c_ && c_->utility().openAppStoreScoreURL();
}

bool LRShellHallEnvironment::openHomePage() {
    // The test of c_ must stay first, since both the utility and the settings are reached through
    // it.
    return c_ && c_->utility().openApplicationURL(c_->settings().getString(
                     shell::keys::kHomePage, shell::keys::kHomePageDefault));
}

// Builds the list from the stored file and keeps its order. Entries that are not dictionaries are
// skipped: a stored array of dictionary, string, dictionary gives a list of two.
LRHallRoomsEnvironment::RoomEntryList LRShellHallEnvironment::localRecentRoomList() const {
    RoomEntryList list;
    if (!c_) return list;
    auto stored = c_->utility().localListWithFileName(LRUitily::kPathRecentRoomList);
    // Covers both a list that could not be had and a stored value of another type; either gives an
    // empty list, so callers get no error to handle.
    if (!stored || !stored->array()) return list;
    for (const platform::Value& v : *stored->array())
        if (v.dict()) list.push_back(*v.dict());
    return list;
}

// The room pages' requests from here on return nothing, so one made after detach() is dropped
// without any sign to the page that made it.
void LRShellHallEnvironment::searchRoomListAccordeName(const std::string& text) {
    if (c_) c_->hub().searchRoomListAccordeName(text);
}

void LRShellHallEnvironment::getRoomThemeList() {
    if (c_) c_->hub().getRoomThemeList();
}

void LRShellHallEnvironment::getRoomListRecommendWithTID(const std::string& ids) {
    if (c_) c_->hub().getRoomListRecommendWithTID(ids);
}

void LRShellHallEnvironment::getRoomListWithTID(const std::string& themeID) {
    if (c_) c_->hub().getRoomListWithTID(themeID);
}

void LRShellHallEnvironment::getroomDynamicInfoList(const std::string& themeID) {
    if (c_) c_->hub().getroomDynamicInfoList(themeID);
}
