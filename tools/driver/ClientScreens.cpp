/*
 * Turns delegate calls into output lines and keeps the outcomes a run checks. Most handlers print
 * and then set a public field or raise a counter, so the line is out before the state changes.
 * Chat messages pass through show(), which also records them for publicLinesFrom and
 * privateLinesFrom to count. Video frames take a path of their own: playMicVideo counts them per
 * mic and saves one as a PNG, sharing its counts and results with the reader methods under mutex_.
 * That mutex is released while a picture is encoded or a line is printed.
 */
#include "tools/driver/ClientScreens.h"

#include <cstdio>
#include <mutex>

#include "model/items/LRAVSInfoItem.h"
#include "model/messages/LRBaseMessageItem.h"
#include "platform/gfx/Image.h"
#include "services/purchase/LRInAppPurchaseProductItem.h"
#include "tools/driver/Print.h"

namespace driver {
namespace {

// A function-local static is built on first use, and thread-safely, so clientLine works whichever
// thread or static initializer calls it first.
std::mutex& lineMutex() {
    static std::mutex m;
    return m;
}

using driver::N;

// The picture kept per mic: a few frames in, past the decoder's start.
constexpr uint64_t kPictureFrame = 5;

}  // namespace

// The lock spans both the write and the flush, and it is shared by the whole process, so lines
// from ClientRoomGlue and from the screens stay whole.
void clientLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(lineMutex());
    // The text is passed as an argument and not as the format, so a percent sign in a chat message
    // or a nickname prints literally.
    std::printf("%s\n", line.c_str());
    // Without the flush, lines would wait in the buffer when the output is a pipe or a file, and a
    // run that ended abruptly would lose them.
    std::fflush(stdout);
}

ClientScreens::ClientScreens(std::string pictureDir) : pictureDir_(std::move(pictureDir)) {}

void ClientScreens::OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) {
    clientLine("account OnLoginWithType type=" + N(type) + " userId=" + N(userId) +
               " failReason=\"" + failReason + "\"");
    // Moves off -1 once an answer has come; a later answer overwrites both fields.
    loginType = type;
    loginUserId = userId;
}
void ClientScreens::OnUserInfo(int64_t userId) {
    clientLine("account OnUserInfo userId=" + N(userId));
}
void ClientScreens::OnUserInfoFail(int64_t userId) {
    clientLine("account OnUserInfoFail userId=" + N(userId));
}
void ClientScreens::OnOMGUserBalance() {
    clientLine("account OnOMGUserBalance");
}
void ClientScreens::OnOMGUserValueOfUserLevel(int64_t userId) {
    clientLine("account OnOMGUserValueOfUserLevel userId=" + N(userId));
}
void ClientScreens::OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) {
    clientLine("account OnStoreRoom roomId=" + N(roomId) + " type=" + N(type) +
               " isSuc=" + (isSuc ? "YES" : "NO"));
}
void ClientScreens::OnUserSequeezeLogOut(int64_t userId) {
    clientLine("account OnUserSequeezeLogOut userId=" + N(userId));
}

void ClientScreens::OnRoomListRefresh(int64_t categoryId) {
    clientLine("hub OnRoomListRefresh categoryId=" + N(categoryId));
}
void ClientScreens::OnRefreshThemeList() {
    clientLine("hub OnRefreshThemeList");
}
void ClientScreens::OnStoreRoomListRefresh() {
    clientLine("hub OnStoreRoomListRefresh");
}
void ClientScreens::OnRecentRoomListRefresh() {
    clientLine("hub OnRecentRoomListRefresh");
}
void ClientScreens::OnRecommentRoomList() {
    clientLine("hub OnRecommentRoomList");
}
void ClientScreens::OnActivityList(bool arrived) {
    clientLine(std::string("hub OnActivityList arrived=") + (arrived ? "YES" : "NO"));
}
void ClientScreens::OnPopularityAnchorList(const nlohmann::json& anchors) {
    // The size is taken only from an array, because a JSON object would report its number of
    // members. Anything else prints count=0.
    clientLine("hub OnPopularityAnchorList count=" +
               N(anchors.is_array() ? int64_t(anchors.size()) : 0));
}
void ClientScreens::OnNetWorkStatus(int kind) {
    clientLine("hub OnNetWorkStatus kind=" + N(kind));
}
void ClientScreens::OnVersionUpdate(const std::string& updateText, int updateType) {
    clientLine("hub OnVersionUpdate type=" + N(updateType) + " text=\"" + updateText + "\"");
}

void ClientScreens::OnNeedInputRoomPassword() {
    clientLine("room OnNeedInputRoomPassword");
}
void ClientScreens::OnLoginRoomSucc() {
    clientLine("room OnLoginRoomSucc");
    // A counter and not a flag, so a second entry into a room can be told from the first.
    ++roomLogins;
}
void ClientScreens::OnLoginRoomFailed(int code, const std::optional<std::string>& error) {
    clientLine("room OnLoginRoomFailed code=" + N(code) +
               " error=" + (error ? "\"" + *error + "\"" : std::string("(nil)")));
    ++roomFailures;
}
void ClientScreens::OnExceptionInfo(const std::string& info, int type) {
    clientLine("room OnExceptionInfo info=\"" + info + "\" type=" + N(type));
    ++exceptions;
}
void ClientScreens::OnUserListRefresh() {
    clientLine("room OnUserListRefresh");
}

void ClientScreens::OnUserEnter(int64_t userID) {
    clientLine("room OnUserEnter userId=" + N(userID));
}
void ClientScreens::OnUserLeave(int64_t userID) {
    clientLine("room OnUserLeave userId=" + N(userID));
}
void ClientScreens::OnSpeakerList() {
    clientLine("room OnSpeakerList");
}
void ClientScreens::OnMicList(std::nullptr_t) {
    clientLine("room OnMicList");
}
void ClientScreens::OnMicOrderList() {
    clientLine("room OnMicOrderList");
}
// Shared by the public and private handlers; kind is the name to print. A public message of type 1
// from 7 to 9 saying hi prints `room OnPublicChatNotify type=1 7>9 [hi]`, and absent content
// prints as empty brackets.
void ClientScreens::show(const char* kind, bool isPublic,
                         const std::shared_ptr<LRBaseMessageItem>& m) {
    // A null message is neither printed nor recorded, so the counts below agree with the lines
    // shown.
    if (!m) return;
    clientLine(std::string("room ") + kind + " type=" + N(m->chatType.get()) + " " +
               N(m->fromID.get()) + ">" + N(m->toID.get()) + " [" + m->content.get().value_or("") +
               "]");
    // Only what the two counting methods compare is kept, not the text. Entries are never removed,
    // so the counts cover the object's whole life.
    shown_.push_back({isPublic, m->chatType.get(), m->fromID.get()});
}
void ClientScreens::OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem> message) {
    show("OnPublicChatNotify", true, message);
}
void ClientScreens::OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) {
    show("OnPrivateChatNotify", false, message);
}
void ClientScreens::OnSendChatResult(int result) {
    clientLine("room OnSendChatResult result=" + N(result));
    sendChatResult = result;
}
void ClientScreens::OnSendGiftResult(int result) {
    clientLine("room OnSendGiftResult result=" + N(result));
    sendGiftResult = result;
}
void ClientScreens::OnBalanceNotify() {
    clientLine("room OnBalanceNotify");
    ++balanceNotices;
}
void ClientScreens::OnGetGiftListSuc() {
    clientLine("room OnGetGiftListSuc");
}
void ClientScreens::OnCalcTRR(std::shared_ptr<LRAVSInfoItem> server) {
    // The server is tested before it is read; a null one prints nil in place of its address and
    // round trip.
    clientLine("room OnCalcTRR " + (server ? server->avsInet_aton() + " " +
                                                 std::to_string(server->roundTripTime.get()) + " ms"
                                           : std::string("nil")));
}
void ClientScreens::OnNetworkLostRateWithMicIndex(int micIndex) {
    clientLine("room OnNetworkLostRateWithMicIndex " + std::to_string(micIndex));
}
// A negative chatType matches any type. With public lines from sender 7 of types 0, 1 and 1,
// asking for type 1 gives 2 and asking for -1 gives 3; private lines are left out in both cases.
int ClientScreens::publicLinesFrom(int64_t sender, int chatType) const {
    int n = 0;
    for (const auto& s : shown_)
        n += s.isPublic && s.from == sender && (chatType < 0 || s.chatType == chatType) ? 1 : 0;
    return n;
}
int ClientScreens::privateLinesFrom(int64_t sender) const {
    int n = 0;
    for (const auto& s : shown_) n += !s.isPublic && s.from == sender ? 1 : 0;
    return n;
}

void ClientScreens::OnConnectionMediaResult(int result) {
    clientLine("media OnConnectionMediaResult result=" + N(result));
    mediaResult = result;
}

void ClientScreens::playMicVideo(const uint8_t* rgb, int width, int height, int index) {
    // Rejected frames are not counted. The range check keeps index within the four-slot arrays,
    // where slot 0 stays unused so that the mic number is the index, and the size checks must come
    // before the casts to size_t, which would turn a negative into a huge value.
    if (index < 1 || index > 3 || rgb == nullptr || width <= 0 || height <= 0) return;
    bool write = false;
    {
        platform::MutexLock lock(mutex_);
        // Equality lets a single call per mic through: frames 1 to 4 only count, frame 5 writes,
        // and from frame 6 on the comparison fails. A failed write is therefore not tried again,
        // while the count goes on.
        write = ++frames_[index] == kPictureFrame && !written_[index];
    }
    if (!write) return;
    // Three bytes per pixel, widened before multiplying so that the product is not computed in
    // int; 640 by 480 gives 921600.
    const size_t length = size_t(width) * size_t(height) * 3;
    auto image = gfx::Image::fromRGB24(rgb, length, width, height, true);
    const std::string path = pictureDir_ + "/mic" + N(index) + ".png";
    // When no image could be made, writePng is skipped and the picture counts as not written.
    const bool ok = image && image->writePng(path);
    const std::string line = "media picture mic=" + N(index) + " size=" + N(width) + "x" +
                             N(height) + " file=" + (ok ? path : std::string("(not written)"));
    {
        // The lock is taken again only to store the result, after the slow encoding, so readers on
        // other threads do not wait for the file. A failed picture still gets its entry in
        // pictures_, marked `(not written)`, but does not raise picturesWritten.
        platform::MutexLock lock(mutex_);
        written_[index] = ok;
        pictures_.push_back(line);
    }
    clientLine(line);
}

void ClientScreens::OnMediaMessageStart(int micIndex) {
    clientLine("media OnMediaMessageStart mic=" + N(micIndex));
}
void ClientScreens::OnAudioMessageStart(int playerMic) {
    clientLine("media OnAudioMessageStart mic=" + N(playerMic));
}

void ClientScreens::OnEffectiveProducts(
    const std::optional<services::purchase::ProductItemList>& products) {
    clientLine("purchase OnEffectiveProducts count=" +
               (products ? N(int64_t(products->size())) : std::string("(nil)")));
    // Says that an answer came, not that it held products: it is set for an absent list too.
    productsListed = true;
}
void ClientScreens::OnResultCanRechangeWithProduct(bool allowed, const std::string& reason,
                                                   const std::string& productID) {
    clientLine(
        "purchase OnResultCanRechangeWithProduct allowed=" + std::string(allowed ? "YES" : "NO") +
        " product=" + productID + " reason=\"" + reason + "\"");
    // Three states: -1 until an answer comes, then 1 for allowed or 0 for refused.
    mayBuy = allowed ? 1 : 0;
}
void ClientScreens::OnSucTransaction(const std::string& productIdentifier) {
    clientLine("purchase OnSucTransaction product=" + productIdentifier);
    bought = true;
}
void ClientScreens::OnFailedTransaction(const std::optional<std::string>& productIdentifier,
                                        int result) {
    clientLine("purchase OnFailedTransaction product=" + productIdentifier.value_or("(nil)") +
               " result=" + N(result));
    purchaseFailed = true;
}
// This overload is keyed by the transaction and the other by the product; both set the same flag,
// so a waiting run need not know which one came.
void ClientScreens::OnFailedTransaction(const std::string& transactionIdentifier, int result,
                                        const std::string& reasonContent) {
    clientLine("purchase OnFailedTransaction transaction=" + transactionIdentifier +
               " result=" + N(result) + " reason=\"" + reasonContent + "\"");
    purchaseFailed = true;
}

int ClientScreens::picturesWritten() const {
    platform::MutexLock lock(mutex_);
    int n = 0;
    for (int mic = 1; mic <= 3; ++mic) n += written_[mic] ? 1 : 0;
    return n;
}

uint64_t ClientScreens::framesOf(int mic) const {
    platform::MutexLock lock(mutex_);
    // A mic outside 1 to 3 gives 0 instead of reading past the array.
    return mic >= 1 && mic <= 3 ? frames_[mic] : 0;
}

std::vector<std::string> ClientScreens::pictureLines() const {
    platform::MutexLock lock(mutex_);
    // The copy is made while the lock is held, so the caller can walk it while the engine thread
    // adds entries.
    return pictures_;
}

}  // namespace driver
