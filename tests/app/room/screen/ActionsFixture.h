// The room screen's actions, gift picker, flower list and settings on the
// headless test app: the room fixture with an environment that also records
// the gift, flower, hermit, mic-audio, favourite and sharing calls and
// answers them with the codes a test sets, and a gift catalogue of two
// categories (the second empty).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/room/screen/LRRoomPopoverView.h"
#include "app/room/screen/LRSendGiftViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace roomtest {

class ActionsEnvironment : public FakeRoomEnvironment {
  public:
    int SendGift(int64_t toID, int64_t giftID, const std::string& giftName, int useCount) override {
        calls.push_back("SendGift " + std::to_string(toID) + " " + std::to_string(giftID) + " " +
                        giftName + " " + std::to_string(useCount));
        return giftCode;
    }
    int SendFlowerWithToID(int64_t toID, int index) override {
        calls.push_back("SendFlower " + std::to_string(toID) + " " + std::to_string(index));
        return flowerCode;
    }
    void changeHermitState(bool hermit) override {
        calls.push_back(std::string("changeHermitState ") + (hermit ? "YES" : "NO"));
    }
    void closeAudioMicOfIndex(int n) override {
        calls.push_back("closeAudioMicOfIndex " + std::to_string(n));
    }
    int32_t switchSaveRoom(bool add, int64_t roomID,
                           const std::optional<std::string>& name) override {
        calls.push_back(std::string("switchSaveRoom ") + (add ? "add " : "remove ") +
                        std::to_string(roomID) + " " + name.value_or("(nil)"));
        return storeCode;
    }
    std::string backpackPageURL() const override { return "http://site.test/mobile.php"; }
    void presentShareSheet(const LRRoomShareSheet& s) override {
        calls.push_back("presentShareSheet");
        sheets.push_back(s);
    }

    int giftCode = 1;
    int flowerCode = 1;
    int32_t storeCode = 1;
    std::vector<LRRoomShareSheet> sheets;
};

// Gifts of the catalogue: "rose" 10 J点 (id 101), "car" 1.5 J点 (102),
// "ring" 99.6 (103) in the first category; the second category is empty.
inline nlohmann::json giftCatalogue(int firstCategoryGifts = 3) {
    nlohmann::json gifts = nlohmann::json::array();
    const char* names[] = {"rose", "car", "ring"};
    const double prices[] = {10, 1.5, 99.6};
    for (int i = 0; i < firstCategoryGifts; ++i)
        gifts.push_back({{"gift_id", 101 + i},
                         {"gift_name", i < 3 ? names[i] : "gift" + std::to_string(i)},
                         {"gift_price", i < 3 ? prices[i] : 5.0},
                         {"gift_image", "http://gifts.test/"}});
    return nlohmann::json::array(
        {{{"category_id", 1}, {"category_name", "热门"}, {"gift_item", gifts}},
         {{"category_id", 2}, {"category_name", "空"}, {"gift_item", nlohmann::json::array()}}});
}

class ActionsFixture : public RoomFixture {
  public:
    void SetUp() override {
        roomEnv = actions;
        RoomFixture::SetUp();
        room->setSourceGiftListWithXMLData(giftCatalogue(), *env->home.utility);
        roomEnv->user->userBalance.set(1234);
    }

    // The middle of a view, in window coordinates, and a tap there.
    ui::Point centreOf(const ui::ViewPtr& v) const {
        const ui::Rect r = v->convertRectToView(v->bounds(), app.window().get());
        return {r.x() + r.width() / 2, r.y() + r.height() / 2};
    }
    void tapView(const ui::ViewPtr& v) {
        ASSERT_NE(v, nullptr);
        app.tap(centreOf(v));
        app.runUntilIdle();
    }
    // An anchor button on the screen where the input bar's are.
    std::shared_ptr<ui::Button> anchorButton(const ui::Rect& frame = {724.5, 732, 25, 25}) {
        auto b = std::make_shared<ui::Button>(frame);
        screen->view()->addSubview(b);
        return b;
    }
    // The gift picker opened from an anchor, its panel built and its grid
    // pages added.
    std::shared_ptr<LRSendGiftViewController> openPicker() {
        auto b = anchorButton();
        screen->sendGiftAction(*b);
        app.advance(1.0);
        return screen->sendGiftViewController();
    }
    std::string tip() const { return tipText(screen); }

    std::shared_ptr<ActionsEnvironment> actions = std::make_shared<ActionsEnvironment>();
};

}  // namespace roomtest
