// The two observer protocols of the hub. Every method has an empty default
// body: a receiver overrides what it answers. Called on the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/web/LRWebRequest.h"

// Model items of the hall and room lists (built with the data model).
class LRRoomItem;
class LRRecommentAppItem;

namespace services::web {

// The receiver of a request's URL notification (the answer) and of its
// failure notification (the URL followed by "Error").
class LRWebClientHTTPDelegate {
  public:
    virtual ~LRWebClientHTTPDelegate() = default;
    virtual void receiveData(const LRWebNotification& notification) {}
    virtual void receiveErro(const LRWebNotification& notification) {}
    // Declared for the receivers; the hub never sends it.
    virtual void refresh() {}
};

using RoomItemList = std::vector<std::shared_ptr<LRRoomItem>>;

// The screen in front.
class LRWebClientDelegate {
  public:
    virtual ~LRWebClientDelegate() = default;
    virtual void OnVersionUpdate(const std::string& updateText, int updateType) {}
    virtual void OnRecommentAppList(const std::vector<std::shared_ptr<LRRecommentAppItem>>& apps) {}
    virtual void OnPopularityAnchorList(const nlohmann::json& anchors) {}
    virtual void OnActivityList(bool arrived) {}
    virtual void OnRecommentRoomList() {}
    virtual void OnMediaRecommentRoomList() {}
    // nullptr stands for nil (an empty list).
    virtual void OnRoomTopCountList(const std::shared_ptr<RoomItemList>& rooms) {}
    virtual void OnSearchIDResult(const std::shared_ptr<RoomItemList>& rooms) {}
    virtual void OnSearchNameResult(const std::shared_ptr<RoomItemList>& rooms) {}
    virtual void OnGetRoomInfo(const std::vector<std::pair<std::string, std::string>>& info) {}
    virtual void OnStoreRoomListRefresh() {}
    virtual void OnRecentRoomListRefresh() {}
    virtual void OnRoomListRefresh(int64_t categoryId) {}
    virtual void OnUpdateRoomDynamicInfoView(int64_t categoryId) {}
    virtual void OnRefreshThemeList() {}
    virtual void OnNetWorkStatus(int kind) {}  // 0 none, 1 Wi-Fi, 2 cellular
    virtual void OnGetGiftListSuc() {}
    virtual void OnApplicationDidEnterBackground() {}
    virtual void OnApplicationWillResignActive() {}
    virtual void OnApplicationWillEnterForeground() {}
    // Declared; never sent to the hub's delegate.
    virtual void applicationDidBecomeActive() {}
    virtual void rechargeSuc() {}
    virtual void OnActivityAPNS(const nlohmann::json& payload) {}
    virtual void OnUpgrade(const std::string& address) {}
};

}  // namespace services::web
