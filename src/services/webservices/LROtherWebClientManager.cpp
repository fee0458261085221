/*
 * Turns the calls of screens into web requests for user spaces, the prize game, pay checks,
 * ranking lists and roses. A request method checks the main thread, gathers its fields, takes the
 * base of its role from the hub and ends in send(), which hands the request to the hub with a weak
 * reference to this manager. Space pages that change something first need the enciphered password
 * and send nothing without it. Answers come back later through receiveData and receiveErro, which
 * recognise them by the same URLs, so a path changed here must be changed there too. The shared
 * manager is built on first use from the settings, unless another was installed before.
 */
#include "services/webservices/LROtherWebClientManager.h"

#include <filesystem>

#include "model/current/LRCurrentUserItem.h"
#include "model/device/PasswordCipher.h"
#include "model/items/ItemEnvironment.h"
#include "model/text/StringCategory.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/InstalledDefault.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Settings.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebSettingKeys.h"
#include "services/webservices/WebServicesSettingKeys.h"

namespace services::webservices {

using services::web::FormValues;
using services::web::WebRole;

namespace {
constexpr const char* kGuestLimitKey = "ERROR_USER_IS_GEUST_LIMIT";
constexpr const char* kGuestLimitText = "您目前还是游客，请登录后重试！";
}  // namespace

void OtherWebEnvironment::readSettings(const platform::Settings& settings,
                                       const std::string& resourcesDir) {
    gameKey =
        settings.getString(services::web::keys::kGameKey, services::web::keys::kGameKeyDefault);
    std::string key = model::passwordKeyFile(settings);
    // A relative key path is resolved against the resources folder: "keys/a.pem" under "/res"
    // becomes "/res/keys/a.pem". An empty path is left empty, because joining it would yield the
    // folder itself and look like a configured key.
    if (!key.empty() && !std::filesystem::path(key).is_absolute())
        key = (std::filesystem::path(resourcesDir) / key).string();
    rsaKeyPath = key;
    pictureTimeoutMs =
        settings.getInt(keys::kSitePictureTimeoutMs, keys::kSitePictureTimeoutMsDefault);
}

LROtherWebClientManager::LROtherWebClientManager(OtherWebEnvironment env) : env_(std::move(env)) {
    // The body must read env_, since env has already been moved from. Registering happens here,
    // before any request can use the key; an empty key is not registered.
    if (!env_.gameKey.empty()) platform::registerSecret(env_.gameKey);
}

namespace {
platform::InstalledDefault<std::shared_ptr<LROtherWebClientManager>>& installedManager() {
    // Allocated once and kept until the process ends, so the slot stays usable while other static
    // objects are being destroyed.
    static auto* slot =
        new platform::InstalledDefault<std::shared_ptr<LROtherWebClientManager>>();  // never freed
    return *slot;
}
}  // namespace

// Has to run before the first defaultWebClient() call. That function keeps its manager in a
// static, so one installed later can't take its place.
bool LROtherWebClientManager::setDefaultWebClient(
    std::shared_ptr<LROtherWebClientManager> manager) {
    return installedManager().install(std::move(manager), "LROtherWebClientManager");
}

// Builds the shared manager once, on the first call, and returns the same pointer from then on.
std::shared_ptr<LROtherWebClientManager> LROtherWebClientManager::defaultWebClient() {
    static const std::shared_ptr<LROtherWebClientManager> manager = [] {
        // Tests both that something was installed and that the pointer is not null; an installed
        // null falls through to the regular construction.
        if (auto installed = installedManager().take(); installed && *installed) return *installed;
        OtherWebEnvironment env;
        env.hub = &services::web::LRWebClientManager::defaultWebClient();
        env.clock = &platform::steadyClock();
        const platform::AppFolders& folders = platform::AppFolders::shared();
        env.readSettings(platform::Settings::instance(), folders.resources());
        env.documentsDir = folders.documents();
        // The hub pointer and the key path are copied out so that the lambda owns what it needs:
        // env itself is moved into the manager at the end.
        services::web::LRWebClientManager* hub = env.hub;
        const std::string keyPath = env.rsaKeyPath;
        env.passwordRsa = [hub, keyPath] {
            // The user is looked up when the lambda runs, not when it is made, so a login or a
            // change of password takes effect with the next request.
            auto user = hub->currentUserItem();
            const auto password = user ? user->password.get() : std::nullopt;
            return model::getRSApass(model::textOrEmpty(password), keyPath);
        };
        // The manager must be owned by a shared_ptr, because send() relies on weak_from_this().
        return std::make_shared<LROtherWebClientManager>(std::move(env));
    }();
    return manager;
}

// ---- the request path ------------------------------------------------------------

void LROtherWebClientManager::send(const std::string& url, const std::optional<FormValues>& form) {
    // GET without form values, a form POST with them; the hub drops a
    // duplicate of a request still running and needs a network.
    env_.hub->request(url, form, weak_from_this());
}

// Returns the password field for pages that act in the user's name. When there is none, the
// delegate has already been told, within the caller's own call, so callers just return and must
// not report it again.
std::optional<std::string> LROtherWebClientManager::enciphered() {
    // An environment without a password function counts as one without a password.
    std::string pws = env_.passwordRsa ? env_.passwordRsa() : std::string();
    if (!pws.empty()) return pws;
    RC_LOGW(
        "LROtherWebClientManager: no enciphered password (not logged in, a guest, or no "
        "key): not sent");
    if (auto d = delegate())
        d->OnGetSpaceAllErrorCode(std::string(kLogInFirstCode),
                                  model::localized(kGuestLimitKey, kGuestLimitText));
    return std::nullopt;
}

// Used for sending and by handleSpace for recognising: "user/show.php" becomes the space base
// followed by "/m/Controller/user/show.php".
std::string LROtherWebClientManager::spaceUrl(const std::string& page) const {
    return env_.hub->hosts().url(WebRole::Space, "/m/Controller/" + page);
}

// Searches anywhere in the name, so a query after the path does no harm. The base is read from the
// hub on each call, as it is when sending, which keeps the two sides in step.
bool LROtherWebClientManager::contains(const std::string& name, WebRole role,
                                       const char* path) const {
    return name.find(env_.hub->hosts().url(role, path)) != std::string::npos;
}

void LROtherWebClientManager::space(const std::string& page, FormValues form) {
    // A form is present in any case, so space pages are POST requests even when they just read.
    send(spaceUrl(page), form);
}

namespace {
std::string num(int v) {
    return std::to_string(v);
}
}  // namespace

// ---- user spaces ---------------------------------------------------------------

void LROtherWebClientManager::getSpaceUserInfo(const std::string& sid) {
    RC_CHECK_MAIN_THREAD();
    auto user = env_.hub->currentUserItem();
    // The caller gives just the space; uid is the current user's ID, or 0 when there is no current
    // user.
    space("user/show.php", {{"sid", sid}, {"uid", std::to_string(user ? user->ID.get() : 0)}});
}

// A reading method: no password is needed, and idx and num go to the server as given, without a
// range check.
void LROtherWebClientManager::getSpaceUserPhoto(const std::string& sid, int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("photo/photos.php", {{"sid", sid}, {"idx", num(idx)}, {"num", num(n)}});
}

void LROtherWebClientManager::getSpaceUserMessageContent(const std::string& uid,
                                                         const std::string& sid, int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("space/dynamics.php", {{"sid", sid}, {"uid", uid}, {"idx", num(idx)}, {"num", num(n)}});
}

// The answer of this page arrives at OnGetSpaceUserRection, which shares no name with the request.
void LROtherWebClientManager::getSpaceUserRecent(const std::string& sid, int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("space/visitors.php", {{"sid", sid}, {"idx", num(idx)}, {"num", num(n)}});
}

// The pattern of the methods that change something: get the enciphered password, stop if there is
// none, then send it as "pws". The answer, refused or not, goes to OnGetSpaceUserGreateResults
// because this page's row has no code check.
void LROtherWebClientManager::getSpaceUserCreate(const std::string& uid, const std::string& sid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("user/create.php", {{"uid", uid}, {"sid", sid}, {"pws", *pws}});
}

// Like create.php, its row has no code check, so OnGetSpaceUserDelResults must read the answer's
// code itself.
void LROtherWebClientManager::getSpaceUserDel(const std::string& uid, const std::string& sid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("user/cancel.php", {{"uid", uid}, {"sid", sid}, {"pws", *pws}});
}

void LROtherWebClientManager::getSpaceUserFollows(const std::string& sid, int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("user/follows.php", {{"sid", sid}, {"idx", num(idx)}, {"num", num(n)}});
}

// Praise for a user is answered whole, refusals included, while the photo and blog praise pages
// report theirs through OnGetSpaceAllErrorCode.
void LROtherWebClientManager::getSpaceUserPraise(const std::string& uid, const std::string& sid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("user/praise.php", {{"uid", uid}, {"sid", sid}, {"pws", *pws}});
}

void LROtherWebClientManager::getSpaceUserMessage(const std::string& uid, const std::string& sid,
                                                  int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("space/messages.php", {{"sid", sid}, {"uid", uid}, {"idx", num(idx)}, {"num", num(n)}});
}

// The text goes into the form as it is. The comment methods further down escape theirs first, so
// code can't be copied between the two groups unchanged.
void LROtherWebClientManager::getSpaceUserMessageGreate(const std::string& uid,
                                                        const std::string& sid, int type,
                                                        const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("space/leavemsg.php",
          {{"sid", sid}, {"uid", uid}, {"type", num(type)}, {"c", text}, {"pws", *pws}});
}

// Sends the message's mid and the password but no user ID.
void LROtherWebClientManager::getSpceeUserMessageDel(const std::string& mid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("space/delmsg.php", {{"mid", mid}, {"pws", *pws}});
}

// Both the space and the message answered are named, by sid and mid; like a new message, the text
// is not escaped beforehand.
void LROtherWebClientManager::getSpceeUserMessageReply(const std::string& uid,
                                                       const std::string& sid,
                                                       const std::string& mid,
                                                       const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("space/replymsg.php",
          {{"sid", sid}, {"uid", uid}, {"mid", mid}, {"c", text}, {"pws", *pws}});
}

// The answer reaches the delegate as a CommentPage: the comments plus "pnum" and "cnum" as they
// came.
void LROtherWebClientManager::getSpacePhotoComments(const std::string& aid, int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("photo/comments.php", {{"aid", aid}, {"idx", num(idx)}, {"num", num(n)}});
}

void LROtherWebClientManager::getSpacePhotoPraise(const std::string& uid, const std::string& aid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("photo/praise.php", {{"uid", uid}, {"aid", aid}, {"pws", *pws}});
}

// Comment texts are percent-escaped before the form encoding, as the
// comment pages expect.
void LROtherWebClientManager::getSpacePhotoCommentsGreate(const std::string& uid,
                                                          const std::string& aid,
                                                          const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    // The escaped text is encoded once more as a form value, so the server has to decode it twice.
    space("photo/leavecmt.php",
          {{"aid", aid}, {"uid", uid}, {"pws", *pws}, {"c", services::web::escapeUrl(text)}});
}

void LROtherWebClientManager::getSpacePhotoCommentsDel(const std::string& cid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("photo/delcmt.php", {{"cid", cid}, {"pws", *pws}});
}

// Adds the cid of the comment answered to the fields of a new comment; the text is escaped in the
// same way.
void LROtherWebClientManager::getSpacePhotoCommentsReply(const std::string& uid,
                                                         const std::string& aid,
                                                         const std::string& cid,
                                                         const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("photo/replycmt.php", {{"aid", aid},
                                 {"uid", uid},
                                 {"cid", cid},
                                 {"pws", *pws},
                                 {"c", services::web::escapeUrl(text)}});
}

// The blog methods mirror the photo ones, with "bid" in place of "aid" and the "blog/" pages;
// their answers go to the OnGetSpaceMessage... methods.
void LROtherWebClientManager::getSpaceMessageComments(const std::string& bid, int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("blog/comments.php", {{"bid", bid}, {"idx", num(idx)}, {"num", num(n)}});
}

void LROtherWebClientManager::getSpaceMessagePraise(const std::string& uid,
                                                    const std::string& bid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("blog/praise.php", {{"uid", uid}, {"bid", bid}, {"pws", *pws}});
}

void LROtherWebClientManager::getSpaceMessageCommentsGreate(const std::string& uid,
                                                            const std::string& bid,
                                                            const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("blog/leavecmt.php",
          {{"bid", bid}, {"uid", uid}, {"pws", *pws}, {"c", services::web::escapeUrl(text)}});
}

// Has the same fields as the photo version, so the page alone tells the server, and later the
// dispatch, which kind of comment is meant.
void LROtherWebClientManager::getSpaceMessageCommentsDel(const std::string& cid) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("blog/delcmt.php", {{"cid", cid}, {"pws", *pws}});
}

void LROtherWebClientManager::getSpaceMessageCommentsReply(const std::string& uid,
                                                           const std::string& bid,
                                                           const std::string& cid,
                                                           const std::string& text) {
    RC_CHECK_MAIN_THREAD();
    const auto pws = enciphered();
    if (!pws) return;
    space("blog/replycmt.php", {{"bid", bid},
                                {"uid", uid},
                                {"cid", cid},
                                {"pws", *pws},
                                {"c", services::web::escapeUrl(text)}});
}

// The direction is accepted but not sent, so it has no effect on the answer. The photos arrive at
// OnGetSpacePhotoScorll without their upload date.
void LROtherWebClientManager::getSpacePhotoScorllPhoto(const std::string& aid, int /*direction*/,
                                                       int idx, int n) {
    RC_CHECK_MAIN_THREAD();
    space("photo/photosofalbum.php", {{"aid", aid}, {"idx", num(idx)}, {"num", num(n)}});
}

void LROtherWebClientManager::getSpaceBlockMessage(const std::string& uid, const std::string& bid) {
    RC_CHECK_MAIN_THREAD();
    // No password is sent, and the row has no code check: OnGetSpaceBlockMessage gets the whole
    // answer, refusals included.
    space("blog/detail.php", {{"uid", uid}, {"bid", bid}});
}

// ---- prize game, pay checks, ranking lists ----------------------------------------

std::string LROtherWebClientManager::gameSignature(const std::string& userID) const {
    // The order matters: the user ID comes first, then the key, with nothing between them. User
    // "42" and key "k" are hashed as "42k".
    return model::MD5(userID + env_.gameKey);
}

// The three prize pages take the same four fields, so the page name is all that handleGame has to
// tell their answers apart.
void LROtherWebClientManager::game(const std::string& page, const std::string& uid,
                                   const std::string& roomID) {
    send(env_.hub->hosts().url(WebRole::Game, "/eggmobile/" + page),
         FormValues{{"user_id", uid},
                    {"md", gameSignature(uid)},
                    {"pid", std::to_string(env_.productId)},
                    {"roomid", roomID}});
}

void LROtherWebClientManager::getUserEggState(const std::string& uid, const std::string& roomID) {
    RC_CHECK_MAIN_THREAD();
    game("get_useregg.php", uid, roomID);
}

void LROtherWebClientManager::beginEggCheck(const std::string& uid, const std::string& roomID) {
    RC_CHECK_MAIN_THREAD();
    game("egg_check.php", uid, roomID);
}

// The page for the end of a check is get_paycash.php; handleGame passes its text to OnEndEggCheck.
void LROtherWebClientManager::endEggCheck(const std::string& uid, const std::string& roomID) {
    RC_CHECK_MAIN_THREAD();
    game("get_paycash.php", uid, roomID);
}

void LROtherWebClientManager::selectPayChecks(const std::string& uid, const std::string& roomID) {
    RC_CHECK_MAIN_THREAD();
    // The IDs are joined into the query unescaped, so they must be plain query text. The name
    // "hall" must stay: handlePayCheck looks for "hall=" to tell this answer from that of
    // getPayChecks.
    send(env_.hub->hosts().url(WebRole::Client, "/chat/paychecks_v_3_xml.php") + "?hall=" + roomID +
             "&user=" + uid,
         std::nullopt);
}

void LROtherWebClientManager::getPayChecks(const std::string& uid, const std::string& roomID) {
    RC_CHECK_MAIN_THREAD();
    // Same page as above, but with "hid" for the room. The spelling "recive" is part of the query
    // sent to the server.
    send(env_.hub->hosts().url(WebRole::Client, "/chat/paychecks_v_3_xml.php") + "?hid=" + roomID +
             "&uid=" + uid + "&recive=1",
         std::nullopt);
}

void LROtherWebClientManager::getListWithTypeId(int typeId, int dateTypeId) {
    RC_CHECK_MAIN_THREAD();
    // The "?" starts the query and is also part of what handleTopList searches for. Type 1 with
    // period 2 requests "get_giftconsume_list.php?type=month".
    static const char* const kPages[] = {"get_recharge_list.php?", "get_giftconsume_list.php?",
                                         "get_LoginTimes_list.php?"};
    static const char* const kPeriods[] = {"day", "week", "month", "year"};
    // Guards the two array accesses below. An index out of range is logged and nothing is sent, so
    // the delegate gets no call for it.
    if (typeId < 0 || typeId > 2 || dateTypeId < 0 || dateTypeId > 3) {
        RC_LOGW("LROtherWebClientManager: no ranking list %d for period %d", typeId, dateTypeId);
        return;
    }
    send(env_.hub->hosts().url(WebRole::Game, "/ios/list/") + kPages[typeId] +
             "type=" + kPeriods[dateTypeId],
         std::nullopt);
}

// ---- roses, rose ranking, site picture ----------------------------------------------

void LROtherWebClientManager::getUserFlowerInfo(int64_t uid) {
    RC_CHECK_MAIN_THREAD();
    // A GET with the ID in the query; the "?" belongs to the path because handleSpace looks for it
    // there.
    send(env_.hub->hosts().url(WebRole::Rose, "/fcgi-bin/QueryRoseRankingList.fcgi?") +
             "uid=" + std::to_string(uid),
         std::nullopt);
}

void LROtherWebClientManager::getUserFlowerGrabtop(int64_t uid, const std::string& count,
                                                   int type) {
    RC_CHECK_MAIN_THREAD();
    // The values are put into one message, which is passed through getRsaPassWord and sent as
    // "msg"; the version travels beside it as it is. This method does not call enciphered(), so
    // the guest notice given there is not raised here.
    send(env_.hub->hosts().url(WebRole::Rose, "/fcgi-bin/GrabTopRoseRank.fcgi"),
         FormValues{{"msg", getRsaPassWord(grabTopMessage(uid, count, type))},
                    {"version", env_.version}});
}

void LROtherWebClientManager::getUserFlowerGiving(int64_t uid, const std::string& to,
                                                  const std::string& count) {
    RC_CHECK_MAIN_THREAD();
    // Built like the request above, with the receiver in the message; the answer goes whole to
    // OnGetUserFlowerGiveRose.
    send(env_.hub->hosts().url(WebRole::Rose, "/fcgi-bin/GiveRose.fcgi"),
         FormValues{{"msg", getRsaPassWord(giveRoseMessage(uid, to, count))},
                    {"version", env_.version}});
}

void LROtherWebClientManager::getSpaceUserRank() {
    RC_CHECK_MAIN_THREAD();
    // A fixed document on the site role, not a space page: handleRoseRanking reads its answer,
    // sets the title and then calls OnGetSpaceUserRank.
    send(env_.hub->hosts().url(WebRole::Site, "/html/rankingMessage.json"), std::nullopt);
}

void LROtherWebClientManager::getDefautImageData() {
    RC_CHECK_MAIN_THREAD();
    // The answer goes to handleSitePicture, which dispatch calls without a delegate.
    send(env_.hub->hosts().url(WebRole::Site, "/html/urlMessage.json"), std::nullopt);
}

}  // namespace services::webservices
