// The smaller web interfaces of the service: user spaces, the prize game, the
// pay checks of room owners, ranking lists, roses, the rose ranking and the
// site's default picture. Every request leaves through the HTTP hub with this
// manager as its observer; the one answer handler tells the answers apart by
// their URL, turns them into values and items and hands them to the delegate.
//
// Threads: the main loop (calls, answers and delegate methods); only the site
// picture's download runs elsewhere (the hub's client), and its data comes
// back to the main loop to be written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/web/LRWebClientDelegate.h"
#include "services/web/UrlText.h"
#include "services/web/WebHosts.h"
#include "services/webservices/LROtherWebClientDelegate.h"

namespace platform {
class Clock;
class Settings;
}  // namespace platform

namespace services::web {
class LRWebClientManager;
}

namespace services::webservices {

struct OtherWebEnvironment {
    services::web::LRWebClientManager* hub = nullptr;
    const platform::Clock* clock = nullptr;  // the roses' "random"
    std::string gameKey;                     // signs the prize game; a secret
    // The service's RSA public key (PEM) for the rose messages.
    std::string rsaKeyPath;
    // The logged-in user's password in the web services' encrypted form
    // (Base64 text; the hub form-encodes it once).
    std::function<std::string()> passwordRsa;
    std::string documentsDir;  // where the site picture is kept
    std::string version = "3.0.911.0";
    int productId = 19;
    int64_t pictureTimeoutMs = 3000;

    // The game key, the key file and the picture time-out of the settings.
    void readSettings(const platform::Settings& settings, const std::string& resourcesDir);
};

class LROtherWebClientManager : public services::web::LRWebClientHTTPDelegate,
                                public std::enable_shared_from_this<LROtherWebClientManager> {
  public:
    static constexpr const char* kSpaceSuccess = "A00006";
    static constexpr const char* kDefaultImageMD5 = "DefalutImageMD5";
    static constexpr const char* kDefaultImage = "DefalutImage";

    explicit LROtherWebClientManager(OtherWebEnvironment env);
    static std::shared_ptr<LROtherWebClientManager> defaultWebClient();
    // Makes manager the process's, ahead of the first defaultWebClient();
    // false (logged) once the process had its own.
    static bool setDefaultWebClient(std::shared_ptr<LROtherWebClientManager> manager);

    std::shared_ptr<LROtherWebClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<LROtherWebClientDelegate>& d) { delegate_ = d; }
    const std::optional<std::string>& currentString() const { return currentString_; }
    void setCurrentString(std::optional<std::string> s) { currentString_ = std::move(s); }

    void receiveData(const services::web::LRWebNotification& notification) override;
    void receiveErro(const services::web::LRWebNotification& notification) override;

    // ---- user spaces -----------------------------------------------------
    void getSpaceUserInfo(const std::string& spaceUserID);
    void getSpaceUserPhoto(const std::string& spaceUserID, int photoIndex, int photoCount);
    void getSpaceUserMessageContent(const std::string& userID, const std::string& spaceUserID,
                                    int messageIndex, int messageCount);
    void getSpaceUserRecent(const std::string& spaceUserID, int recentIndex, int recentCount);
    void getSpaceUserCreate(const std::string& userID, const std::string& spaceUserID);
    void getSpaceUserDel(const std::string& userID, const std::string& spaceUserID);
    void getSpaceUserFollows(const std::string& spaceUserID, int followIndex, int followCount);
    void getSpaceUserPraise(const std::string& userID, const std::string& spaceUserID);
    void getSpaceUserMessage(const std::string& userID, const std::string& spaceUserID,
                             int messaageIndex, int messaageCount);
    void getSpaceUserMessageGreate(const std::string& userID, const std::string& spaceUserID,
                                   int messageType, const std::string& messageContent);
    void getSpceeUserMessageDel(const std::string& messageID);
    void getSpceeUserMessageReply(const std::string& userID, const std::string& spaceUserID,
                                  const std::string& messageID, const std::string& messageContent);
    void getSpacePhotoComments(const std::string& photoAlbumID, int commentsIndex,
                               int commentsCount);
    void getSpacePhotoPraise(const std::string& userID, const std::string& photoAlbumID);
    void getSpacePhotoCommentsGreate(const std::string& userID, const std::string& photoAlbumID,
                                     const std::string& messageContent);
    void getSpacePhotoCommentsDel(const std::string& commentID);
    void getSpacePhotoCommentsReply(const std::string& userID, const std::string& photoAlbumID,
                                    const std::string& commentID,
                                    const std::string& messageContent);
    void getSpaceMessageComments(const std::string& blogID, int commentsIndex, int commentsCount);
    void getSpaceMessagePraise(const std::string& userID, const std::string& blogID);
    void getSpaceMessageCommentsGreate(const std::string& userID, const std::string& blogID,
                                       const std::string& messageContent);
    void getSpaceMessageCommentsDel(const std::string& commentID);
    void getSpaceMessageCommentsReply(const std::string& userID, const std::string& blogID,
                                      const std::string& commentID,
                                      const std::string& messageContent);
    void getSpacePhotoScorllPhoto(const std::string& albumID, int direction, int photoIndex,
                                  int photoCount);
    void getSpaceBlockMessage(const std::string& userID, const std::string& blogID);

    // ---- prize game, pay checks, ranking lists ---------------------------
    void getUserEggState(const std::string& userID, const std::string& roomID);
    void beginEggCheck(const std::string& userID, const std::string& roomID);
    void endEggCheck(const std::string& userID, const std::string& roomID);
    void selectPayChecks(const std::string& userID, const std::string& roomID);
    void getPayChecks(const std::string& userID, const std::string& roomID);
    void getListWithTypeId(int typeId, int dateTypeId);

    // ---- roses, rose ranking, site picture -------------------------------
    void getUserFlowerInfo(int64_t userID);
    void getUserFlowerGrabtop(int64_t userID, const std::string& flowerCount, int flowerType);
    void getUserFlowerGiving(int64_t userID, const std::string& sendUserId,
                             const std::string& flowerCount);
    void getSpaceUserRank();
    void getDefautImageData();
    // The text cut into 32-character pieces, each encrypted with the key
    // (raw RSA over a zero-filled block) and written as Base64, joined.
    std::string getRsaPassWord(const std::string& text) const;
    void downLoadImage(const std::string& imageUrl, const std::string& md5Value);

    // The request texts as they are built (tests and the stand-in agree on
    // them): the game's signature and the rose messages before encryption.
    std::string gameSignature(const std::string& userID) const;
    std::string grabTopMessage(int64_t userID, const std::string& flowerCount,
                               int flowerType) const;
    std::string giveRoseMessage(int64_t userID, const std::string& sendUserId,
                                const std::string& flowerCount) const;

    // Told instead of a space change that needs the enciphered password
    // when there is none (nobody or a guest logged in, or no key).
    static constexpr const char* kLogInFirstCode = "1003";

  private:
    void send(const std::string& url, const std::optional<services::web::FormValues>& form);
    // The password for "pws"; nullopt, with the request left unsent and the
    // delegate asked to log in first, when it cannot be enciphered (the
    // server refuses an empty one).
    std::optional<std::string> enciphered();
    void space(const std::string& page, services::web::FormValues form);
    void game(const std::string& page, const std::string& userID, const std::string& roomID);
    std::string spaceUrl(const std::string& page) const;
    bool contains(const std::string& name, services::web::WebRole role, const char* path) const;

    // Dispatch rows (LROtherWebClientDispatch.cpp).
    void dispatch(const std::string& name, const services::web::LRWebRequest& request,
                  const std::shared_ptr<LROtherWebClientDelegate>& d);
    void handleGame(const std::string& name, const std::string& text,
                    const std::shared_ptr<LROtherWebClientDelegate>& d);
    void handleTopList(const std::string& name, const std::string& text,
                       const std::shared_ptr<LROtherWebClientDelegate>& d);
    void handlePayCheck(const std::string& name, const std::string& bytes,
                        const std::shared_ptr<LROtherWebClientDelegate>& d);
    void handleSitePicture(const std::string& text);
    void handleRoseRanking(const std::string& text,
                           const std::shared_ptr<LROtherWebClientDelegate>& d);
    bool handleSpace(const std::string& name, const std::string& text,
                     const std::shared_ptr<LROtherWebClientDelegate>& d);
    void storeSitePicture(const std::string& data, const std::string& md5Value);

    OtherWebEnvironment env_;
    std::weak_ptr<LROtherWebClientDelegate> delegate_;
    std::optional<std::string> currentString_;
};

}  // namespace services::webservices
