// The current user's account side: guest id, balance, saved logins with
// their passwords in the credential store only, purchase records, the
// current room.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "tests/model/current/CurrentUserFixture.h"

using platform::Value;
using platform::ValueDict;

namespace {

// Every test gets a home of its own, so files written by one test cannot be read by another. The
// user items hold services that point into that home, and must not be used after it is gone.
class CurrentUserAccount : public ::testing::Test {
  protected:
    // A second call gives another user item over the same stored files, which is how a later login
    // is imitated.
    std::shared_ptr<LRCurrentUserItem> make() {
        return std::make_shared<LRCurrentUserItem>(home.services());
    }
    // A logged-in user with an account name and a password.
    std::shared_ptr<LRCurrentUserItem> loggedIn(int64_t id, const std::string& account,
                                                const std::string& secret,
                                                model::OptionalText nick) {
        auto u = make();
        u->ID.set(id);
        u->userName.set(account);
        u->password.set(secret);
        // Set last for a reason: once id, account and password are there, changing the name writes
        // the saved record. Several tests below rely on this and read the record without an
        // explicit save.
        u->setName(std::move(nick));
        return u;
    }
    // Answers nothing both when the list was not written and when what is stored is not a
    // dictionary. The result is a copy, so it does not follow later saves, and pointers found in
    // it are good for as long as the caller keeps that copy.
    std::optional<ValueDict> accounts() {
        auto v = home.utility->localListWithFileName("more_accountList");
        if (!v || !v->dict()) return std::nullopt;
        return *v->dict();
    }

    rctest::CurrentUserHome home;
};

// ---- Guest id ----

struct GuestRow {
    const char* identifier;
    int64_t id;  // "909" + FNV-1a of the MD5 digest text, first 9 characters
};

class GuestId : public ::testing::TestWithParam<GuestRow> {};

TEST_P(GuestId, IsTheDocumentedHashOfTheInstallationId) {
    rctest::CurrentUserHome home;
    // Has to come before the user items are made, because the guest id is already there when the
    // constructor returns.
    home.deviceIdentifier = GetParam().identifier;
    auto first = std::make_shared<LRCurrentUserItem>(home.services());
    // A second item over the same home shows that the id is derived from the identifier, with
    // nothing random or counted in it.
    auto second = std::make_shared<LRCurrentUserItem>(home.services());
    EXPECT_EQ(first->ID.get(), GetParam().id);
    EXPECT_EQ(second->ID.get(), first->ID.get());
    EXPECT_EQ(first->getOneGuestUserID(), GetParam().id);
    const std::string text = std::to_string(first->ID.get());
    EXPECT_EQ(text.rfind("909", 0), 0u) << text;
    // The prefix and the decimal hash are joined and cut to nine characters, which leaves room for
    // six digits of the hash: 2115215037 gives "9092115215037", cut to 909211521.
    EXPECT_LE(text.size(), 9u);
    // Having a guest id does not make the user a guest; that flag is set separately.
    EXPECT_FALSE(first->isGuest.get());
    EXPECT_FALSE(first->hasCamera.get());
}

// md5("00:11:22:33:44:55") = 4a7074688ea4a32cd257f7c672d56365, FNV-1a 2115215037;
// md5("AB:CD:EF:01:23:45") = 272673b20532fe334a449e162a9c1d78, FNV-1a 1588507772;
// md5("02:00:00:00:00:01") = 664af1a949e673a78e2e548696f69cd8, FNV-1a 4030646681.
INSTANTIATE_TEST_SUITE_P(Identifiers, GuestId,
                         ::testing::Values(GuestRow{"00:11:22:33:44:55", 909211521},
                                           GuestRow{"AB:CD:EF:01:23:45", 909158850},
                                           GuestRow{"02:00:00:00:00:01", 909403064},
                                           GuestRow{"", 9090}));

// Checks the hash step alone. If the table above fails and this passes, the cause lies in the
// digest, the prefix or the cutting.
TEST(GuestIdHash, FixedValues) {
    EXPECT_EQ(model::guestTextHash(""), 0u);
    EXPECT_EQ(model::guestTextHash("a"), 0xE40C292Cu);  // FNV-1a 32 reference value
    EXPECT_EQ(model::guestTextHash("foobar"), 0xBF9CF968u);
}

TEST_F(CurrentUserAccount, InitialValues) {
    auto u = make();
    EXPECT_EQ(u->userBalance.get(), 0);
    EXPECT_EQ(u->currentRoomItem.get(), nullptr);
    EXPECT_FALSE(u->password.get());
    EXPECT_FALSE(u->hasThemeDic());
    EXPECT_EQ(u->charactersNumOfChat.get(), 145);
    EXPECT_EQ(u->charactersNumOfLoudSpeaker.get(), 200);
    EXPECT_EQ(u->rechargeListMonth.get(), "");
    EXPECT_EQ(u->rechargePay_time.get(), "");
    // No list at all, as opposed to an empty one: adding an empty array is enough to turn this
    // answer to true.
    EXPECT_FALSE(u->hasPurchaseList());
    EXPECT_EQ(u->showUserBalance(), "0");
}

// ---- Balance ----

struct BalanceRow {
    const char* what;
    // Setting the balance is silent. Only the addition after it can be heard, so the expected
    // count is 0 or 1.
    int start;          // setValuesWithBalanceValue
    int64_t amount;     // addBalanceValue
    // When false the addition is made for id 43 while the user has id 42, and it must change
    // nothing.
    bool sameUser;      // the id is this user's
    int64_t balance;    // afterwards
    int notifications;  // "BalanceChange" heard on the loop
};

class Balance : public ::testing::TestWithParam<BalanceRow> {};

TEST_P(Balance, Rules) {
    const BalanceRow& r = GetParam();
    rctest::CurrentUserHome home;
    auto u = std::make_shared<LRCurrentUserItem>(home.services());
    u->ID.set(42);
    int heard = 0;
    // The address of the counter serves as the observer's key, and the same address is needed to
    // remove it.
    home.centre.addObserver(&heard, "BalanceChange", [&heard](const platform::Notification& n) {
        EXPECT_FALSE(n.object.has_value());
        ++heard;
    });
    u->setValuesWithBalanceValue(r.start);
    u->addBalanceValue(r.amount, r.sameUser ? 42 : 43);
    EXPECT_EQ(heard, 0) << "never delivered inline";
    // Runs what addBalanceValue() has queued. Until then the count has to stay 0, even though the
    // call has returned.
    home.loop.runUntilIdle();
    EXPECT_EQ(u->userBalance.get(), r.balance);
    EXPECT_EQ(heard, r.notifications);
    // The counter is destroyed before the home, so without this the centre would be left with a
    // callback that refers to a dead variable.
    home.centre.removeObserver(&heard);
}

// Only a positive amount for the user's own id is added and announced; 0 and -5 leave 100 as it
// was. -1 must stay -1 and not turn into 4294967295, so the int is widened with its sign. In the
// last row 2147483647 + 10 gives 2147483657, which needs 64 bits; the cast widens the row's own
// sum before it can overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, Balance,
    ::testing::Values(BalanceRow{"added", 100, 50, true, 150, 1},
                      BalanceRow{"other user", 100, 50, false, 100, 0},
                      BalanceRow{"zero", 100, 0, true, 100, 0},
                      BalanceRow{"negative", 100, -5, true, 100, 0},
                      BalanceRow{"minus one set", -1, 0, true, -1, 0},
                      BalanceRow{"low int sign-extended", INT32_MIN, 0, true, INT32_MIN, 0},
                      BalanceRow{"past 32 bits", INT32_MAX, 10, true, int64_t{INT32_MAX} + 10, 1}),
    [](const auto& info) {
        std::string n = info.param.what;
        // GoogleTest accepts only letters, digits and underscores in a test name, so "minus one
        // set" becomes "minus_one_set". The cast in the condition is needed because isalnum() is
        // undefined for negative char values.
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(CurrentUserAccount, BalanceAddedFromManyThreadsIsExactAndHeardOnTheLoop) {
    auto u = make();
    u->ID.set(7);
    // Atomic although delivery is expected on one thread: if it did happen on the adding threads,
    // the test should report that and not run into a data race of its own.
    std::atomic<int> heard{0};
    std::atomic<bool> offLoop{false};
    home.centre.addObserver(this, "BalanceChange", [&](const platform::Notification&) {
        if (!home.loop.isLoopThread()) offLoop = true;
        ++heard;
    });
    // Done before the threads start, so that isLoopThread() has a thread to compare with when the
    // callback runs.
    home.loop.runUntilIdle();  // this thread is the loop thread
    std::vector<std::thread> threads;
    // 4 threads with 500 additions of 1 make 2000. A lost update would show as a smaller sum.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) u->addBalanceValue(1, 7);
        });
    for (auto& t : threads) t.join();
    // The sum is complete before the loop runs again: the addition takes place on the calling
    // thread, and just the notification waits for the loop.
    EXPECT_EQ(u->userBalance.get(), 2000);
    home.loop.runUntilIdle();
    // One notification per addition; they are not merged.
    EXPECT_EQ(heard.load(), 2000);
    EXPECT_FALSE(offLoop.load());
    home.centre.removeObserver(this);
}

TEST_F(CurrentUserAccount, PostBalanceChangeIsOnTheCallingThread) {
    auto u = make();
    int heard = 0;
    home.centre.addObserver(this, "BalanceChange", [&](const platform::Notification&) { ++heard; });
    // Heard before the call returns, with no run of the loop in between, unlike the notification
    // that addBalanceValue() queues.
    u->postBalanceChange();
    EXPECT_EQ(heard, 1);
    home.centre.removeObserver(this);
}

TEST_F(CurrentUserAccount, ChatLimitStays145) {
    auto u = make();
    // The call is accepted but has no effect: the chat limit is fixed at 145. The loudspeaker
    // limit, set the same way below, does change.
    u->charactersNumOfChat.set(20);
    EXPECT_EQ(u->charactersNumOfChat.get(), 145);
    u->charactersNumOfLoudSpeaker.set(50);
    EXPECT_EQ(u->charactersNumOfLoudSpeaker.get(), 50);
}

struct ServiceRow {
    int type;
    int vip;
    int peer;
};
class ServiceType : public ::testing::TestWithParam<ServiceRow> {};
TEST_P(ServiceType, SetsTheMatchingLevel) {
    rctest::CurrentUserHome home;
    auto u = std::make_shared<LRCurrentUserItem>(home.services());
    u->setValuesWithServiceType(GetParam().type, 5);
    EXPECT_EQ(u->vipLevel.get(), GetParam().vip);
    EXPECT_EQ(u->peerLevel(), GetParam().peer);
}
// Type 1 puts the 5 into the vip level and type 2 into the peer level. The neighbours 0 and 3
// leave both at 0, so an unknown type does not fall back to either.
INSTANTIATE_TEST_SUITE_P(Types, ServiceType,
                         ::testing::Values(ServiceRow{1, 5, 0}, ServiceRow{2, 0, 5},
                                           ServiceRow{0, 0, 0}, ServiceRow{3, 0, 0}));

// ---- Saved logins ----

TEST_F(CurrentUserAccount, SavedLoginKeepsThePasswordOnlyInTheCredentialStore) {
    auto u = loggedIn(1001, "alice", "s3cret-Pw", std::string("Alice"));
    u->saveCurrentUserLogIn();
    EXPECT_EQ(home.defaults.getString("UDID"), "alice");
    EXPECT_FALSE(home.defaults.contains("Password"));
    // The account name is the key in the credential store. The name kept under "UDID" is therefore
    // enough to find the password again.
    EXPECT_EQ(home.credentials.get("alice"), "s3cret-Pw");

    auto list = accounts();
    ASSERT_TRUE(list);
    // Records are keyed by account name too. The pointer leads into the local copy, which has to
    // stay alive while it is used.
    const Value* record = list->find("alice");
    ASSERT_TRUE(record && record->dict());
    EXPECT_EQ(record->get("UDID")->toString(), "alice");
    EXPECT_EQ(record->get("Name")->toString(), "Alice");
    EXPECT_EQ(record->get("UserID")->toInt(), 1001);
    EXPECT_EQ(record->get("tolvi")->toBool(true), false);
    // The caller hands over a whole record, which does not hold the password itself; the answer
    // has to be fetched from the credential store for the account the record names.
    EXPECT_EQ(LRCurrentUserItem::passwordOfSavedAccount(home.services(), *record->dict()),
              "s3cret-Pw");

    // Only the credential store holds the password, and its file only
    // enciphered.
    EXPECT_EQ(home.fileText(home.defaultsPath()).find("s3cret-Pw"), std::string::npos);
    EXPECT_EQ(home.fileText(home.documentsFile("more_accountList")).find("s3cret-Pw"),
              std::string::npos);
    EXPECT_EQ(home.fileText(home.credentialsPath()).find("s3cret-Pw"), std::string::npos);
}

TEST_F(CurrentUserAccount, GuestSavesNothing) {
    auto u = make();
    u->isGuest.set(true);
    u->userName.set(std::string("guest"));
    u->saveCurrentUserLogIn();
    EXPECT_FALSE(home.defaults.contains("UDID"));
    // Asked for under the account name, the key under which an ordinary user's password would lie.
    EXPECT_FALSE(home.credentials.get("guest"));
    EXPECT_FALSE(accounts());
}

struct RecordRow {
    const char* what;
    int64_t secondId;
    const char* secondAccount;
    std::vector<std::string> accounts;  // records afterwards
    // Whether the credential store still has an entry for "bob" after the second save.
    bool firstPasswordKept;
};

class SavedRecords : public ::testing::TestWithParam<RecordRow> {};

// A record belongs to a user id, not to an account name. When id 5 comes back as "bobby", the
// record of "bob" goes and his password goes with it, or the store would keep a password that no
// record leads to. Id 6 is another user, so "carol" is added beside "bob".
TEST_P(SavedRecords, OneRecordPerUserId) {
    const RecordRow& r = GetParam();
    rctest::CurrentUserHome home;
    auto first = std::make_shared<LRCurrentUserItem>(home.services());
    first->ID.set(5);
    first->userName.set(std::string("bob"));
    first->password.set(std::string("pw-bob-1"));
    first->saveCurrentUserLogIn();
    auto second = std::make_shared<LRCurrentUserItem>(home.services());
    second->ID.set(r.secondId);
    second->userName.set(std::string(r.secondAccount));
    second->password.set(std::string("pw-second-2"));
    second->saveCurrentUserLogIn();

    auto stored = home.utility->localListWithFileName("more_accountList");
    ASSERT_TRUE(stored && stored->dict());
    EXPECT_EQ(stored->dict()->keys(), r.accounts);
    // Checks just that there is an entry: when the same account is saved again, the second
    // password may take the place of the first.
    EXPECT_EQ(home.credentials.get("bob").has_value(), r.firstPasswordKept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedRecords,
    ::testing::Values(RecordRow{"same_id_new_name_replaces", 5, "bobby", {"bobby"}, false},
                      RecordRow{"same_id_same_name_updates", 5, "bob", {"bob"}, true},
                      RecordRow{"other_id_adds", 6, "carol", {"bob", "carol"}, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentUserAccount, EmptyDisplayNameIsSavedAsTheIdDigits) {
    // The id does not fit in 32 bits, so the digits have to be made from the full 64-bit value.
    auto u = loggedIn(123456789012, "dave", "pw-dave", std::string(""));
    auto list = accounts();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->find("dave")->get("Name")->toString(), "123456789012");
}

TEST_F(CurrentUserAccount, NothingSavedWithoutAccountOrPassword) {
    auto u = make();
    u->ID.set(9);
    u->userName.set(std::string("erin"));
    // For a complete login this call would write a record, as would setPhoneNum() below. Here
    // first the password is missing, then it is there but has no characters, and neither may leave
    // a record.
    u->setName(std::string("Erin"));
    EXPECT_FALSE(accounts());
    u->password.set(std::string(""));
    u->setPhoneNum(3);
    EXPECT_FALSE(accounts());
}

TEST_F(CurrentUserAccount, RecordFollowsTheProfile) {
    auto u = loggedIn(77, "fay", "pw-fay", std::string("Fay"));
    // Neither this setter nor the next is followed by an explicit save or a run of the loop, yet
    // both values are in the record read afterwards.
    u->setPhoneNum(12);
    u->setName(std::string("Fay Two"));
    auto list = accounts();
    ASSERT_TRUE(list);
    const Value* record = list->find("fay");
    EXPECT_EQ(record->get("photoNum")->toInt(), 12);
    EXPECT_EQ(record->get("Name")->toString(), "Fay Two");
}

TEST_F(CurrentUserAccount, ANameFromAnotherThreadIsSavedOnTheLoop) {
    auto u = loggedIn(78, "gus", "pw-gus", std::string("Gus"));
    // Joined at once, so the name is already changed when the record is read. The write is left to
    // the loop: the record says "Gus" until runUntilIdle() and "Gus Two" after it.
    std::thread([&] { u->setName(std::string("Gus Two")); }).join();
    auto before = accounts();
    ASSERT_TRUE(before && before->find("gus"));
    EXPECT_EQ(before->find("gus")->get("Name")->toString(), "Gus");
    home.loop.runUntilIdle();
    auto after = accounts();
    ASSERT_TRUE(after && after->find("gus"));
    EXPECT_EQ(after->find("gus")->get("Name")->toString(), "Gus Two");
}

TEST_F(CurrentUserAccount, OutsidePlatformFlagIsKept) {
    // The services ask for this value through a callback, so it has to be set before the login
    // that is to see it.
    home.loginType = 1;
    loggedIn(8, "gus", "pw-gus", std::string("Gus"));
    EXPECT_TRUE(accounts()->find("gus")->get("tolvi")->toBool());
    home.loginType = 0;  // a later ordinary login of the same account keeps the flag
    // This makes a new user item, so the flag can have survived only in the stored record.
    loggedIn(8, "gus", "pw-gus", std::string("Gus"));
    EXPECT_TRUE(accounts()->find("gus")->get("tolvi")->toBool());
}

TEST_F(CurrentUserAccount, ChangePasswordSucSavesTheNewPassword) {
    auto u = loggedIn(3, "hal", "old-pw", std::string("Hal"));
    // The new password waits here until the change has succeeded. changePasswordSuc() then moves
    // it into the password, clears this field and stores it under the account name.
    u->nnewPassword.set(std::string("new-pw"));
    u->changePasswordSuc();
    EXPECT_EQ(u->password.get(), "new-pw");
    EXPECT_FALSE(u->nnewPassword.get());
    EXPECT_EQ(home.credentials.get("hal"), "new-pw");
}

struct TolviRow {
    const char* what;
    bool saveUserInfo;
    bool guest;
    bool saved;
};
class TolviLogin : public ::testing::TestWithParam<TolviRow> {};
TEST_P(TolviLogin, SavedOnlyWhenSwitchedOnForAUser) {
    rctest::CurrentUserHome home;
    home.defaults.setBool("saveUserInfo", GetParam().saveUserInfo);
    auto u = std::make_shared<LRCurrentUserItem>(home.services());
    u->isGuest.set(GetParam().guest);
    u->userName.set(std::string("ivy"));
    u->password.set(std::string("pw-ivy"));
    u->tolviUserName.set(std::string("ivy@blog"));
    u->tolviPassword.set(std::string("blog-pw"));
    u->saveCurrentUserTolviLogIn();
    // Account name and password go to different places, the name to the defaults and the password
    // to the credential store; both are written or neither is.
    EXPECT_EQ(home.defaults.getString("tolviUserName").has_value(), GetParam().saved);
    EXPECT_EQ(home.credentials.get("tolviPassword").has_value(), GetParam().saved);
    EXPECT_FALSE(home.defaults.contains("tolviPassword"));
    EXPECT_EQ(home.fileText(home.defaultsPath()).find("blog-pw"), std::string::npos);
}
// "off" and "guest" each differ from "on" in one field, so each condition is shown to prevent the
// saving without the other.
INSTANTIATE_TEST_SUITE_P(Cases, TolviLogin,
                         ::testing::Values(TolviRow{"on", true, false, true},
                                           TolviRow{"off", false, false, false},
                                           TolviRow{"guest", true, true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentUserAccount, EarlierClearTextPasswordsAreMovedOnce) {
    // What an earlier version left: the password beside the account name in
    // the defaults, the micro-blog password, and a record holding its password.
    rctest::CurrentUserHome old;
    old.defaults.setString("UDID", "jack");
    old.defaults.setString("Password", "jack-old-pw");
    old.defaults.setString("tolviPassword", "jack-blog-pw");
    // Brings the clear text into the file, so that the search further down shows it was removed
    // and not merely that it had not been written yet.
    old.defaults.synchronize();
    ValueDict record{{"UDID", Value("kate")}, {"Password", Value("kate-old-pw")},
                     {"Name", Value("Kate")}, {"tolvi", Value(false)},
                     {"photoNum", Value(1)},  {"UserID", Value(int64_t{55})}};
    old.utility->recodeListAtDocuments(Value(ValueDict{{"kate", Value(record)}}),
                                       "more_accountList");

    // Making the user item is enough to move the passwords, as no method is called on it. All the
    // old data must therefore be in place before this line.
    auto u = std::make_shared<LRCurrentUserItem>(old.services());
    // Three sources, three keys: the password from the defaults goes under the account named by
    // "UDID", the micro-blog password under a fixed key, and the one from a record under that
    // record's account.
    EXPECT_EQ(old.credentials.get("jack"), "jack-old-pw");
    EXPECT_EQ(old.credentials.get("tolviPassword"), "jack-blog-pw");
    EXPECT_EQ(old.credentials.get("kate"), "kate-old-pw");
    EXPECT_FALSE(old.defaults.contains("Password"));
    EXPECT_FALSE(old.defaults.contains("tolviPassword"));
    // Only the password leaves the defaults. The account name must stay, since it is the key that
    // leads to the credential store.
    EXPECT_EQ(old.defaults.getString("UDID"), "jack");
    for (const std::string& path : {old.defaultsPath(), old.documentsFile("more_accountList")}) {
        const std::string text = old.fileText(path);
        EXPECT_EQ(text.find("old-pw"), std::string::npos) << path;
        EXPECT_EQ(text.find("blog-pw"), std::string::npos) << path;
    }
    auto stored = old.utility->localListWithFileName("more_accountList");
    const Value* kate = stored->dict()->find("kate");
    EXPECT_EQ(kate->get("Name")->toString(), "Kate");
    EXPECT_EQ(LRCurrentUserItem::passwordOfSavedAccount(old.services(), *kate->dict()),
              "kate-old-pw");
    // Nothing is left to move.
    EXPECT_EQ(LRCurrentUserItem::migrateSavedPasswords(old.services()), 0);
}

// ---- Purchase records ----

TEST_F(CurrentUserAccount, PurchaseRecords) {
    auto u = make();
    // An empty answer makes the list present, but there is no record to take a payment time from.
    u->addPurchaseValueWithList(nlohmann::json::array());
    EXPECT_TRUE(u->hasPurchaseList());
    EXPECT_EQ(u->rechargePay_time.get(), "");
    u->addPurchaseValueWithList(nlohmann::json::parse(
        R"([{"pay_time":"2026-11-02 10:00","month":"2026-11","money":10},
            {"pay_time":"2026-12-01 09:30","month":"2026-12","money":30}])"));
    // Time and month are taken from the December record, the last and also the latest of the two.
    EXPECT_EQ(u->rechargePay_time.get(), "2026-12-01 09:30");
    EXPECT_EQ(u->rechargeListMonth.get(), "2026-12");
    EXPECT_EQ(u->purchaseList().size(), 2u);
    // An empty list changes nothing; a record that is not an object is dropped.
    u->addPurchaseValueWithList(nlohmann::json::array());
    EXPECT_EQ(u->rechargeListMonth.get(), "2026-12");
    platform::LogCapture log;
    // Records are appended, so 2 + 1 makes 3: the number 7 is dropped with a log line, and the
    // object after it is still taken although it has no "money".
    u->addPurchaseValueWithList(nlohmann::json::parse(R"([7, {"pay_time":"x","month":"m"}])"));
    EXPECT_EQ(u->purchaseList().size(), 3u);
    EXPECT_EQ(u->purchaseList().back()["pay_time"], "x");
    EXPECT_TRUE(log.contains("not an object"));
}

// ---- Current room ----

TEST_F(CurrentUserAccount, CurrentRoomMadeFromTheHallRoomAndClearedOnLeaving) {
    auto u = make();
    LRRoomItem hallRoom;
    hallRoom.initWithRoomID(3001, std::string("Star Hall"));
    // Given a value first, so that the 0 after clearData() is seen to be a reset.
    u->power.set(3);
    u->setUpCurrentRoomItemWithRoomItem(hallRoom);
    auto room = u->currentRoomItem.get();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->ID.get(), 3001);
    EXPECT_EQ(room->name.get(), "Star Hall");
    u->clearData();
    EXPECT_EQ(u->currentRoomItem.get(), nullptr);
    EXPECT_EQ(u->power.get(), 0);
    platform::LogCapture log;
    // Room data may still arrive after the room was left. It is dropped with a log line, as there
    // is no room object to put it in.
    u->setCurrentRoomValuesWithXMLData("<addr_info/>");
    EXPECT_TRUE(log.contains("no current room"));
}

}  // namespace
