// Roses, the RSA form of their messages, and the site picture of
// LROtherWebClientManager.
#include <cctype>
#include <cstdio>

#include "model/current/LRCurrentUserItem.h"
#include "model/device/PasswordCipher.h"
#include "model/items/JsonValues.h"
#include "model/text/StringCategory.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/TextCodec.h"
#include "services/web/LRWebClientManager.h"
#include "services/webservices/LROtherWebClientManager.h"

namespace services::webservices {

namespace {

// Counted in UTF-16 units, not bytes, so getRsaPassWord has to turn each cut into a byte offset
// before it slices the string.
constexpr size_t kPieceUnits = 32;

// The format's precision is zero, so the seconds are rounded to the nearest whole number, not cut
// off: 1700 ms gives "2". The result is text, and the rose messages carry it as a JSON string in
// "random".
std::string wholeSecondsNow(const platform::Clock& clock) {
    char text[32];
    std::snprintf(text, sizeof text, "%0.f", double(clock.wallMs()) / 1000.0);
    return text;
}

// The site names its picture by a digest; only a digest may name a file.
bool isDigest(const std::string& s) {
    // Exactly 32 hex digits, in either case, pass; so no slash, dot or empty text gets through
    // downLoadImage into the path that storeSitePicture builds.
    if (s.size() != 32) return false;
    // unsigned char, because isxdigit is undefined for the negative values that bytes above 127
    // take where char is signed.
    for (unsigned char c : s)
        if (!std::isxdigit(c)) return false;
    return true;
}

}  // namespace

// Steps through the text 32 UTF-16 units at a time and appends the encrypted pieces in order, with
// no separator. A text of 70 units is cut at 0, 32 and 64, the last piece having 6 units; an empty
// text never enters the loop and gives "".
std::string LROtherWebClientManager::getRsaPassWord(const std::string& text) const {
    std::string out;
    const size_t units = platform::utf16Length(text);
    for (size_t start = 0; start < units; start += kPieceUnits) {
        const size_t from = platform::utf16ToByteOffset(text, start);
        const size_t to = platform::utf16ToByteOffset(text, start + kPieceUnits);
        // Without this, to - from could wrap around, as both are unsigned, and substr would take
        // the whole rest of the text.
        if (to <= from) continue;
        const std::string piece = text.substr(from, to - from);
        const std::string block =
            model::RsaPublicEncryptFromKeyFile(env_.rsaKeyPath, model::makePlainBlock(piece));
        if (block.empty())
            RC_LOGW("LROtherWebClientManager: a rose message piece could not be encrypted");
        out += block;
    }
    return out;
}

// nlohmann::json sorts object keys, so the text runs from "amount" to "user_id" whatever the order
// of the assignments. With no current user the password counts as empty text and the message is
// still built.
std::string LROtherWebClientManager::grabTopMessage(int64_t uid, const std::string& count,
                                                    int type) const {
    auto user = env_.hub->currentUserItem();
    const std::string password = model::textOrEmpty(user ? user->password.get() : std::nullopt);
    nlohmann::json m;
    m["user_id"] = uid;
    m["random"] = wholeSecondsNow(*env_.clock);
    m["pid"] = env_.productId;
    m["amount"] = model::json::intValue(count);
    m["pwd"] = model::MD5(password);
    m["type"] = type;
    return m.dump();
}

// Names both sides: the sender by id and nick, and the receiver, whose id arrives as text and is
// written as a number.
std::string LROtherWebClientManager::giveRoseMessage(int64_t uid, const std::string& to,
                                                     const std::string& count) const {
    auto user = env_.hub->currentUserItem();
    const std::string password = model::textOrEmpty(user ? user->password.get() : std::nullopt);
    const std::string nick = model::textOrEmpty(user ? user->name() : std::nullopt);
    nlohmann::json m;
    m["f_user"] = uid;
    m["f_nick"] = services::web::escapeUrl(nick);
    m["t_user"] = model::json::int64Value(to);
    m["random"] = wholeSecondsNow(*env_.clock);
    m["pid"] = env_.productId;
    m["amount"] = model::json::intValue(count);
    m["pwd"] = model::MD5(password);
    return m.dump();
}

void LROtherWebClientManager::handleSitePicture(const std::string& text) {
    const nlohmann::json answer = platform::parseJsonText(text);
    const auto digest = model::json::stringOnly(model::json::member(answer, "siteUrlMd5"));
    const auto url = model::json::stringOnly(model::json::member(answer, "logourl"));
    if (!digest || !url) return;
    // The stored digest is set only after its file was written, so a match means this picture was
    // already saved and needs no download.
    if (env_.hub->defaults().getString(kDefaultImageMD5) == *digest) return;
    downLoadImage(*url, *digest);
}

void LROtherWebClientManager::downLoadImage(const std::string& imageUrl,
                                            const std::string& md5Value) {
    RC_CHECK_MAIN_THREAD();
    if (!isDigest(md5Value)) {
        RC_LOGW("LROtherWebClientManager: the site picture's digest is no digest; not stored");
        return;
    }
    services::web::HttpRequest request;
    request.url = services::web::escapeUrlKeepingEscapes(imageUrl);
    request.timeoutMs = env_.pictureTimeoutMs;
    // Neither a local nor a proxy's copy.
    request.headers.emplace_back("Cache-Control", "no-cache");
    request.headers.emplace_back("Pragma", "no-cache");
    // The download may outlast the manager, so the completion holds a weak pointer and its own
    // copy of the digest. weak_from_this needs a manager owned by a shared_ptr; otherwise the
    // pointer is empty and the picture is dropped.
    std::weak_ptr<LROtherWebClientManager> weak = weak_from_this();
    // Fetched off the main loop; the completion comes back to it.
    env_.hub->httpClient().start(std::move(request),
                                 [weak, md5Value](services::web::HttpResponse response) {
                                     auto self = weak.lock();
                                     // A failed download leaves file and settings as they were, so
                                     // the next answer with that digest tries again.
                                     if (!self || !response.ok()) return;
                                     self->storeSitePicture(response.body, md5Value);
                                 });
}

void LROtherWebClientManager::storeSitePicture(const std::string& data,
                                               const std::string& md5Value) {
    if (!platform::ensureDirectory(env_.documentsDir)) return;
    const std::string path = env_.documentsDir + "/" + md5Value + ".png";
    // The file comes before the settings: were the digest set and the write then failed,
    // handleSitePicture would skip this picture from then on.
    if (!platform::writeFileAtomically(path, data)) return;
    auto& defaults = env_.hub->defaults();
    defaults.setString(kDefaultImageMD5, md5Value);
    defaults.setString(kDefaultImage, path);
    defaults.synchronize();
}

}  // namespace services::webservices
