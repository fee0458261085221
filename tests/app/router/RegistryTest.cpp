// The registry of screens by id and its stubs.
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

TEST(ScreenRegistry, MakesReplacesAndKnowsWhatItMade) {
    LRScreenRegistry registry;
    EXPECT_FALSE(registry.make(LRScreenId::MyPage));
    // Counts the runs of the first factory. It must still be 1 after the second make, which shows
    // that the replacement ran alone.
    int made = 0;
    registry.registerFactory(LRScreenId::MyPage, [&](const LRScreenRequest&) {
        ++made;
        return std::make_shared<LRBaseViewController>();
    });
    EXPECT_TRUE(registry.hasFactory(LRScreenId::MyPage));
    auto first = registry.make(LRScreenId::MyPage);
    ASSERT_TRUE(first);
    EXPECT_EQ(registry.screenIdOf(first.get()), LRScreenId::MyPage);
    EXPECT_TRUE(registry.isScreen(first.get(), LRScreenId::MyPage));
    EXPECT_FALSE(registry.isScreen(first.get(), LRScreenId::Room));
    // The same class as the screen made above, but not made by the registry: the id goes with the
    // object and not with its type.
    LRBaseViewController elsewhere;
    EXPECT_EQ(registry.screenIdOf(&elsewhere), std::nullopt);

    // A later registration replaces the earlier.
    registry.registerFactory(LRScreenId::MyPage, [](const LRScreenRequest& q) {
        auto s = std::make_shared<LRStubScreen>(LRScreenId::MyPage, q);
        return s;
    });
    // Only the title is set, and the rest of the request keeps its defaults. The stub keeps the
    // request, so the title read back shows that make passed it on to the factory.
    auto second = registry.make(LRScreenId::MyPage, {.title = "我的"});
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<LRStubScreen>(second));
    EXPECT_EQ(std::dynamic_pointer_cast<LRStubScreen>(second)->request().title, "我的");

    // A screen that is gone is forgotten.
    const ui::ViewController* gone = first.get();
    // This drops the last owner, so the registry itself must not keep its screens alive. The raw
    // pointer dangles from here on and may serve only as an address to look up, never to be
    // dereferenced.
    first.reset();
    EXPECT_EQ(registry.screenIdOf(gone), std::nullopt);

    // A stand-in says so until the screen's own factory replaces it.
    EXPECT_FALSE(registry.isStandIn(LRScreenId::MyPage));
    registry.registerStandIn(LRScreenId::MyPage, [](const LRScreenRequest& q) {
        return std::make_shared<LRStubScreen>(LRScreenId::MyPage, q);
    });
    EXPECT_TRUE(registry.isStandIn(LRScreenId::MyPage));
    EXPECT_FALSE(registry.isStandIn(LRScreenId::Room));

    registry.registerFactory(LRScreenId::MyPage, [](const LRScreenRequest&) { return nullptr; });
    EXPECT_FALSE(registry.isStandIn(LRScreenId::MyPage));
    EXPECT_FALSE(registry.make(LRScreenId::MyPage));
    registry.removeFactory(LRScreenId::MyPage);
    EXPECT_FALSE(registry.hasFactory(LRScreenId::MyPage));
}

TEST_F(RouterFixture, EveryIdHasAStubThatSaysWhatItStandsFor) {
    const struct {
        LRScreenId id;
        const char* name;
    } ids[] = {{LRScreenId::Hall, "大厅 Hall"},
               {LRScreenId::Room, "房间 Room"},
               {LRScreenId::LoginHome, "登录首页 LoginHome"},
               {LRScreenId::Login, "登录 Login"},
               {LRScreenId::Register, "注册 Register"},
               {LRScreenId::Recharge, "充值 Recharge"},
               {LRScreenId::WebPage, "网页 WebPage"},
               {LRScreenId::MyPage, "我的 MyPage"},
               {LRScreenId::RoomList, "房间列表 RoomList"},
               {LRScreenId::Feedback, "意见反馈 Feedback"},
               {LRScreenId::About, "关于 About"},
               {LRScreenId::HallSettings, "设置 HallSettings"},
               {LRScreenId::ActivityCenter, "活动 ActivityCenter"},
               {LRScreenId::RecommendedApps, "应用推荐 RecommendedApps"},
               {LRScreenId::RoomSalary, "房间工资 RoomSalary"},
               {LRScreenId::Share, "分享 Share"},
               {LRScreenId::BreakEgg, "砸蛋 BreakEgg"},
               {LRScreenId::AppInfo, "游戏规则 AppInfo"},
               {LRScreenId::RoomThemes, "分类 RoomThemes"}};
    for (const auto& c : ids) {
        auto screen = std::dynamic_pointer_cast<LRStubScreen>(registry.make(c.id));
        // The name in the message tells which row failed, as all ids share one loop.
        ASSERT_TRUE(screen) << LRScreenRegistry::name(c.id);
        EXPECT_TRUE(registry.isStandIn(c.id));
        EXPECT_EQ(screen->screenId(), c.id);
        // If the tagged view is missing or is no label, labelText gives "(no label)", so the row
        // fails on the comparison instead of crashing.
        EXPECT_EQ(labelText(screen->view()->viewWithTag(LRStubScreen::kNameTag)), c.name);
    }
    // The room list says what it lists.
    LRScreenRequest search;
    // The search text decides the detail line: 音乐 comes out as "搜索 音乐".
    search.searchString = "音乐";
    auto list =
        std::dynamic_pointer_cast<LRStubScreen>(registry.make(LRScreenId::RoomList, search));
    ASSERT_TRUE(list);
    EXPECT_EQ(labelText(list->view()->viewWithTag(LRStubScreen::kDetailTag)), "搜索 音乐");
}

}  // namespace
}  // namespace routertest
