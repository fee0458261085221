// The game rules page over the scripted web view: its title and address,
// the dimmed cover with its spinner over every request the page starts (a
// link followed included) until a load finishes, and a failed load that
// leaves the cover up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "tests/app/hall/game/GameFixture.h"

namespace {

using gametest::GameFixture;

class RulesPage : public GameFixture {
  public:
    void SetUp() override {
        GameFixture::SetUp();
        openAt(1, 20);
        ASSERT_TRUE(tapButton("eggInfoButton"));
        app.advance(1.0);
        rules =
            std::dynamic_pointer_cast<LRAppInfoWebViewController>(popoverNav->topViewController());
        ASSERT_TRUE(rules);
        ASSERT_TRUE(game->web);
    }
    ui::ViewPtr cover() const {
        return rules->view()->viewWithTag(LRAppInfoWebViewController::kLoadingCoverTag);
    }
    std::shared_ptr<LRAppInfoWebViewController> rules;
};

TEST_F(RulesPage, LoadsTheRulesAddressUnderItsTitle) {
    EXPECT_EQ(game->web->loads(), (std::vector<std::string>{game->rulesPageURL()}));
    EXPECT_EQ(rules->view()->frame().width(), 320);
    EXPECT_EQ(game->web->view()->frame(), (ui::Rect{0, 0, 320, 655}));
    EXPECT_TRUE(app.findText("砸金蛋游戏规则"));
}

TEST_F(RulesPage, TheCoverStaysUntilTheLoadFinishesAndComesBackForALink) {
    auto c = cover();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->frame(), (ui::Rect{0, 0, 320, 655}));
    EXPECT_DOUBLE_EQ(c->alpha(), 0.5);
    EXPECT_FALSE(c->isUserInteractionEnabled());
    ASSERT_EQ(c->subviews().size(), 1u);
    auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(c->subviews()[0]);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), (ui::Rect{145, 312, 30, 30}));
    EXPECT_TRUE(spinner->isAnimating());
    game->web->finish();
    EXPECT_FALSE(cover());
    // A link inside the page: dimmed again, one cover only.
    game->web->navigate("http://site.test/1/2013/0529/666.html");
    ASSERT_TRUE(cover());
    game->web->navigate("http://site.test/1/2013/0529/667.html");
    int covers = 0;
    for (const auto& v : rules->view()->subviews())
        covers += v->tag() == LRAppInfoWebViewController::kLoadingCoverTag;
    EXPECT_EQ(covers, 1);
    game->web->finish();
    EXPECT_FALSE(cover());
}

TEST_F(RulesPage, AFailedLoadLeavesTheSpinningCover) {
    game->web->fail(-1004, "could not connect");
    auto c = cover();
    ASSERT_TRUE(c);
    EXPECT_FALSE(game->web->isLoading());
    auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(c->subviews()[0]);
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
}

}  // namespace
