// Photo names and addresses, badge names, the system version, the chat faces.
#include "app/widgets/MYShowBoxScrollView.h"
#include "model/utility/LRUitily.h"
#include "platform/ui/Device.h"
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

// These tests check the small values the router and its static helpers derive: photo files and
// addresses, badge names, the system version and the chat face picker. Photo and level cases are
// tables, and each row runs as its own test. Static helpers are called directly, while addresses,
// versions and faces go through the fixture's router, which takes its picture hosts from the
// recording environment. A missing badge is an empty optional and not an empty string.
struct PhotoCase {
    int photo;
    int64_t user;
    const char* file;
    const char* url;
};

// The rows meet at the switch between 31999 and 32000. Up to 31999 the photo number alone names
// the file on the face host, so user 42 leaves no trace in 31999.png. From 32000 on the user is
// put in front, as in 42_32000.png, and the upload host serves it. -1 stays on the lower side.
// User 9000000000 does not fit in 32 bits, so narrowing the id anywhere would change the name.
const PhotoCase kPhotoCases[] = {
    {0, 5, "0.png", "http://faces.test/rx/client/3.0/face/80/0.png"},
    {31999, 42, "31999.png", "http://faces.test/rx/client/3.0/face/80/31999.png"},
    {32000, 42, "42_32000.png", "http://photos.test/upload/uploadimg/42_32000.png"},
    {32768, 9000000000LL, "9000000000_32768.png",
     "http://photos.test/upload/uploadimg/9000000000_32768.png"},
    {-1, 7, "-1.png", "http://faces.test/rx/client/3.0/face/80/-1.png"},
};

class Photos : public RouterFixture, public ::testing::WithParamInterface<PhotoCase> {};

TEST_P(Photos, NameAndAddress) {
    const PhotoCase& c = GetParam();
    EXPECT_EQ(LRViewUitily::photoImageString(c.photo, c.user), c.file);
    EXPECT_EQ(router->photoImageURL(c.photo, c.user), c.url);
}

INSTANTIATE_TEST_SUITE_P(Cases, Photos, ::testing::ValuesIn(kPhotoCases));

struct LevelCase {
    int peer;
    int vip;
    std::optional<std::string> name;
};

// A peer above zero decides alone, so 4 with vip 130 gives Icon_peer4, while peer -1 counts as
// none and lets vip 5 through. Vip 1 to 127 is written as it is. From 128 to 136 the star is vip
// less 127, so 128 gives star 1 and 136 gives star 9. At 137 and below 1 there is no badge.
const LevelCase kLevelCases[] = {
    {0, 0, std::nullopt},          {0, 1, "Icon_vip1"},           {0, 127, "Icon_vip127"},
    {0, 128, "Purple_show_star1"}, {0, 136, "Purple_show_star9"}, {0, 137, std::nullopt},
    {0, -3, std::nullopt},         {1, 0, "Icon_peer1"},          {4, 130, "Icon_peer4"},
    {-1, 5, "Icon_vip5"},
};

class Levels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Levels, PeerWinsThenVipThenPurpleStars) {
    const LevelCase& c = GetParam();
    EXPECT_EQ(LRViewUitily::userLevelImageName(c.peer, c.vip), c.name);
    const auto full = LRViewUitily::userLevelFullImageName(c.peer, c.vip);
    // Without a badge the full name must be empty too, and not a bare ".png".
    EXPECT_EQ(full, c.name ? std::optional<std::string>(*c.name + ".png") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, Levels, ::testing::ValuesIn(kLevelCases));

TEST(BadgeNames, PowerAndSeller) {
    EXPECT_EQ(LRViewUitily::userPowerImageName(0), std::nullopt);
    EXPECT_EQ(LRViewUitily::userPowerImageName(-2), std::nullopt);
    EXPECT_EQ(LRViewUitily::userPowerImageName(3), "Icon_user_power3");
    EXPECT_EQ(LRViewUitily::userPowerFullImageName(3), "Icon_user_power3.png");
    EXPECT_EQ(LRViewUitily::userPowerFullImageName(0), std::nullopt);
    EXPECT_EQ(LRViewUitily::userSellerImageName(true), "Icon_user_seller");
    EXPECT_EQ(LRViewUitily::userSellerImageName(false), std::nullopt);
    EXPECT_EQ(LRViewUitily::userSellerFullImageName(true), "Icon_user_seller.png");
}

TEST_F(RouterFixture, SystemVersion) {
    // The version belongs to the whole device and not to the router, so it would leak into later
    // tests. It is kept here and put back after the loop, which the EXPECT checks do not leave
    // early when one fails.
    const std::string before = ui::Device::systemVersion();
    // Only the first two parts count, so 5.1.1 reads as 5.1, and 6.0 itself already passes as six
    // or later.
    const struct {
        const char* version;
        float value;
        bool sixOrLater;
    } cases[] = {{"6.1", 6.1f, true},
                 {"5.1.1", 5.1f, false},
                 {"7.0", 7.0f, true},
                 {"6.0", 6.0f, true},
                 {"", 0.0f, false}};
    for (const auto& c : cases) {
        ui::Device::setSystemVersion(c.version);
        EXPECT_FLOAT_EQ(router->deviceVersion(), c.value) << c.version;
        EXPECT_FLOAT_EQ(router->getSystemVersion(), c.value) << c.version;
        EXPECT_EQ(router->isAdvanceSixVersion(), c.sixOrLater) << c.version;
    }
    ui::Device::setSystemVersion(before);
}

TEST_F(RouterFixture, ChatFacesInTheListsOrderOnTheFacePicker) {
    const auto names = router->chatFaceList();
    std::vector<std::string> expected;
    // The expected names come from the utility the router is given, without their codes, so the
    // comparison covers the order as well as the content.
    for (const auto& [name, code] : env->home.utility->chatFaceList()) expected.push_back(name);
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(names, expected);

    auto picker = router->createChatFaceView(nullptr);
    ASSERT_TRUE(picker);
    // The sizes belong together: twelve cells of 85 take 1020 of the 1024 width, and three of 114
    // take 342 of the 352 height. A change to one needs the others checked.
    EXPECT_EQ(picker->frame(), (ui::Rect{0, 200, 1024, 352}));
    EXPECT_EQ(picker->totalCount(), int32_t(names.size()));
    EXPECT_EQ(picker->verticalCount(), 3);
    EXPECT_EQ(picker->levelCount(), 12);
    EXPECT_EQ(picker->cellSize(), (ui::Size{85, 114}));
    EXPECT_FALSE(picker->shouldAddTapButton());
    EXPECT_TRUE(picker->isOpaque());
    ASSERT_TRUE(picker->backgroundColor());
    // Colour parts run from 0 to 1, so 244 of 255 is about 0.957; the tolerance only absorbs
    // rounding.
    EXPECT_NEAR(picker->backgroundColor()->r, 244 / 255.0, 1e-9);
    EXPECT_NEAR(picker->backgroundColor()->g, 233 / 255.0, 1e-9);
    EXPECT_NEAR(picker->backgroundColor()->b, 203 / 255.0, 1e-9);
}

TEST_F(RouterFixture, SendFlowerIsAlwaysNo) {
    EXPECT_FALSE(router->sendFlower(10001, 2));
}

}  // namespace
}  // namespace routertest
