// The hall's environment answered by the composition root's managers: the
// media and room managers' delegate roles, the hub's start-up work and hall
// lists, the account's guest flag, the media manager's preview, the router
// and the application's exit path. Like the base screens' environment it
// answers as with nothing behind it once detached.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/hall/rooms/LRHallRoomsEnvironment.h"
#include "app/hall/screen/LRHallEnvironment.h"

class LRAppComposition;

// It answers the hall's room pages too (LRHallRoomsEnvironment): the
// methods both name are one.
class LRShellHallEnvironment : public LRHallEnvironment, public LRHallRoomsEnvironment {
  public:
    // The composition outlives this object unless detach()ed first; the
    // router is held weakly.
    LRShellHallEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router);
    void detach() { c_ = nullptr; }

    void takeMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& d) override;
    void takeRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& d) override;
    void takeHubDelegate(const std::shared_ptr<services::web::LRWebClientDelegate>& d) override;
    void detectionReachabilityChanged() override;
    void moveIllegalWordRxw() override;
    void getLumoraVersionIsCheckNetWork(bool checkNetwork) override;
    void getIllegalWordRXW() override;
    bool isGuest() const override;
    void getPopularityAnchorList() override;
    nlohmann::json popularityAntorList() const override;
    void getRecommentRoomList() override;
    void getRoomTopCountList(int count) override;
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override;
    bool openAvsMediaWithOurRoom(int64_t roomId, int micIndex) override;
    void closeAvsMedia() override;
    int64_t mediaCurrentRoomID() const override;
    int roomMicNum() const override;
    void openVideoMicOfIndex(int index) override;
    void closeVideoMicOfIndex(int index) override;
    void openAudioMicOfIndex(int index) override;
    void closeAudioMicOfIndex(int index) override;
    bool openAppStoreScoreURL() override;
    bool openHomePage() override;
    LRViewUitily& router() override;

    // ---- the room pages
    RoomEntryList localRecentRoomList() const override;
    void searchRoomListAccordeName(const std::string& text) override;
    void getRoomThemeList() override;
    void getRoomListRecommendWithTID(const std::string& ids) override;
    void getRoomListWithTID(const std::string& themeID) override;
    void getroomDynamicInfoList(const std::string& themeID) override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
};
