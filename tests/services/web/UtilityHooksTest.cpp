// The hub's hooks that the utility answers: removing a saved account takes
// its password out of the credential store too.
#include <gtest/gtest.h>

#include "model/current/LRCurrentUserItem.h"
#include "services/web/LRWebClientUtilityHooks.h"
#include "tests/model/current/CurrentUserFixture.h"

namespace webtest {
namespace {

class UtilityHooks : public ::testing::Test {
  public:
    // A saved account as a login leaves it: record, defaults name, password.
    void Save(const std::string& account, int64_t id, bool tolvi) {
        home.loginType = tolvi ? 1 : 0;
        LRCurrentUserItem item(home.services());
        item.ID.set(id);
        item.userName.set(account);
        item.password.set("pw-" + account);
        item.saveCurrentUserLogIn();
    }

    rctest::CurrentUserHome home;
    services::web::LRWebClientCollaborators hooks;
};

TEST_F(UtilityHooks, RemovingASavedAccountRemovesItsPassword) {
    Save("alice", 1001, false);
    Save("bob", 1002, true);
    services::web::installUtilityHooks(hooks, *home.utility);
    ASSERT_EQ(home.credentials.get("alice"), "pw-alice");

    EXPECT_EQ(hooks.removeSavedAccount("alice"), std::optional<bool>(false));
    EXPECT_EQ(home.credentials.get("alice"), std::nullopt);
    EXPECT_EQ(home.fileText(home.credentialsPath()).find("pw-alice"), std::string::npos);
    // The other account keeps its record and its password.
    EXPECT_EQ(home.credentials.get("bob"), "pw-bob");
    EXPECT_EQ(hooks.removeSavedAccount("bob"), std::optional<bool>(true));
    EXPECT_EQ(home.credentials.get("bob"), std::nullopt);
}

TEST_F(UtilityHooks, AnUnknownAccountTouchesNothing) {
    Save("alice", 1001, false);
    services::web::installUtilityHooks(hooks, *home.utility);
    EXPECT_EQ(hooks.removeSavedAccount("nobody"), std::nullopt);
    EXPECT_EQ(home.credentials.get("alice"), "pw-alice");
}

}  // namespace
}  // namespace webtest
