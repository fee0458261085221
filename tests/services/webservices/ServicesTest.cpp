// The services end to end against the stand-in: the prize game's signed
// fields, rankings, the rose ranking's title, the site picture, and the user
// spaces with the password form and their lists.
#include <gtest/gtest.h>

#include <ostream>

#include "localservice/web/SmallWebService.h"
#include "localservice/web/TestRsaKey.h"
#include "model/device/PasswordCipher.h"
#include "model/items/ItemText.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/FileUtil.h"
#include "tests/services/webservices/OtherWebFixture.h"

namespace othertest {
namespace {

// A fixed value worked out elsewhere, so a change to the key, to the order of the joined parts or
// to the spelling of the digest shows up here.
TEST_F(OtherWeb, GameSignatureGolden) {
    // md5("123" + "Gm6Tk2Lp8Zq4Xr0Cv5Bn1Mw7Hs3Jd"), by md5sum.
    EXPECT_EQ(manager->gameSignature("123"), "1082f3efec5b65855baba40537ffa561");
}

// Follows two checks through both the sent form and the text that comes back.
TEST_F(OtherWeb, GameFieldsAndAnswerText) {
    // One after the other: answers are announced under the URL, so two
    // requests of one URL in flight would both hear each answer.
    manager->beginEggCheck("123", "456");
    ASSERT_TRUE(hear(1));
    manager->beginEggCheck("123", "789");
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(methods(), (std::vector<std::string>{"OnBeginEggCheck", "OnBeginEggCheck"}));
    // This callback carries the answer as text and not as parsed JSON, so the test looks for a
    // piece of it.
    EXPECT_NE(recorder->calls[0].a->find("\"result\":\"success\""), std::string::npos);
    auto got = standin.requests("/eggmobile/egg_check.php");
    ASSERT_EQ(got.size(), 2u);
    for (const auto& r : got) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.value("user_id"), "123");
        EXPECT_EQ(r.value("pid"), "19");
        // The room is not signed: the same signature in both rooms.
        EXPECT_EQ(r.value("md"), "1082f3efec5b65855baba40537ffa561");
        EXPECT_EQ(r.signatureOk, true);
    }
    // The order is certain because the second check is sent only after the first was heard.
    EXPECT_EQ(got[0].value("roomid"), "456");
    EXPECT_EQ(got[1].value("roomid"), "789");
}

TEST_F(OtherWeb, GamePagesReachTheirMethods) {
    manager->getUserEggState("123", "456");
    ASSERT_TRUE(hear(1));
    manager->endEggCheck("123", "456");
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(methods(), (std::vector<std::string>{"OnUserEggState", "OnEndEggCheck"}));
}

struct ListCase {
    // Chooses the page: 0 is the recharge list, 1 the gift consumption list, 2 the login times
    // list.
    int type;
    // Chooses the word sent as "type": 0 is day, 1 week, 2 month, 3 year.
    int period;
    std::string query;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.query;
}

class Rankings : public OtherWeb, public ::testing::WithParamInterface<ListCase> {};

TEST_P(Rankings, PageAndPeriodWord) {
    manager->getListWithTypeId(GetParam().type, GetParam().period);
    ASSERT_TRUE(hear(1));
    auto all = standin.requests();
    // One call must make exactly one request.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].path + "?" + all[0].rawQuery, GetParam().query);
    // A list that is not null shows that the answer was taken as a ranking and not as a failure.
    ASSERT_TRUE(recorder->topList);
}

// Type 1 with period 2, for example, must ask for get_giftconsume_list.php with "type=month". The
// rows cover each page and each period word at least once, but not every pairing.
INSTANTIATE_TEST_SUITE_P(
    Lists, Rankings,
    ::testing::Values(ListCase{0, 0, "/ios/list/get_recharge_list.php?type=day"},
                      ListCase{1, 2, "/ios/list/get_giftconsume_list.php?type=month"},
                      ListCase{2, 1, "/ios/list/get_LoginTimes_list.php?type=week"},
                      ListCase{2, 3, "/ios/list/get_LoginTimes_list.php?type=year"}));

// The type also decides what the entries are: the gift list of type 1 gives LRUserItem objects and
// the login list of type 2 gives LRRoomItem objects, which the casts check.
TEST_F(OtherWeb, RankingEntries) {
    manager->getListWithTypeId(1, 0);
    ASSERT_TRUE(hear(1));
    ASSERT_EQ(recorder->topList->size(), 2u);
    auto bob = std::dynamic_pointer_cast<LRUserItem>(recorder->topList->at(0));
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->ID.get(), 776);
    EXPECT_EQ(bob->usePoint.get(), "900");
    EXPECT_EQ(bob->name(), model::convertedText(std::string("bob")));
    auto alice = std::dynamic_pointer_cast<LRUserItem>(recorder->topList->at(1));
    EXPECT_FALSE(alice->picUrl.get().has_value());  // null stays nil

    // The first entry has its id and count as texts, the second as numbers. The first must come
    // out as the numbers 1001 and 42.
    ls::web::Answer a;
    a.body =
        "[{\"hall_id\":\"1001\",\"LoginTimes\":\"42\",\"pic\":null,\"name\":\"r\"},"
        "{\"hall_id\":1002,\"LoginTimes\":7,\"pic\":\"http://x/p.png\",\"name\":\"s\"}]";
    standin.script("/ios/list/get_LoginTimes_list.php", a);
    manager->getListWithTypeId(2, 1);
    ASSERT_TRUE(hear(2));
    ASSERT_EQ(recorder->topList->size(), 2u);
    auto room = std::dynamic_pointer_cast<LRRoomItem>(recorder->topList->at(0));
    ASSERT_TRUE(room);
    EXPECT_EQ(room->ID.get(), 1001);
    EXPECT_EQ(room->curUser.get(), 42);
    // A room without a picture gets an address built from its id, here 1001, while the second room
    // keeps the one it was sent. This differs from the user entries above, where a null picture
    // stays nil.
    EXPECT_EQ(room->picURL.get(), standin.base() + "/upload/activities/1001.jpg");
    EXPECT_EQ(std::dynamic_pointer_cast<LRRoomItem>(recorder->topList->at(1))->picURL.get(),
              "http://x/p.png");

    // Valid JSON of the wrong shape gives an empty list, not the null list that a failed request
    // gives.
    standin.script("/ios/list/get_recharge_list.php", ls::web::Answer{200, "{\"not\":\"a list\"}"});
    manager->getListWithTypeId(0, 0);
    ASSERT_TRUE(hear(3));
    ASSERT_TRUE(recorder->topList);
    EXPECT_TRUE(recorder->topList->empty());
}

TEST_F(OtherWeb, RoseRankingTitleOnlyForADelegateThatTakesIt) {
    // Lets the recorder read the manager's title while the ranking callback runs.
    recorder->title = [this] { return manager->currentString(); };
    manager->getSpaceUserRank();
    ASSERT_TRUE(hear(1));
    EXPECT_EQ(manager->currentString(), model::convertedText(std::string("第 1 期")));
    // The two are equal only if the manager sets the title before it calls the delegate, so a
    // screen can already show it in the callback.
    EXPECT_EQ(recorder->titleDuringRank, manager->currentString());
    ASSERT_EQ(recorder->users.size(), 1u);
    EXPECT_EQ(recorder->users[0]->space_uid, "776");
    EXPECT_EQ(recorder->users[0]->rose_amount, "99");
    EXPECT_TRUE(recorder->users[0]->isspace);

    // A delegate without the method: the answer changes nothing.
    struct Other : LROtherWebClientDelegate {};
    auto other = std::make_shared<Other>();
    manager->setDelegate(other);
    // A known value to compare with. If the answer were used, its period 7 would replace this
    // text.
    manager->setCurrentString(std::string("before"));
    standin.script("/html/rankingMessage.json", ls::web::Answer{200, "{\"period\":7,\"info\":[]}"});
    manager->getSpaceUserRank();
    // Counts both ranking requests of this test. hear is no use here, because the recorder is no
    // longer the delegate.
    ASSERT_TRUE(served(2));
    loop.runUntilIdle();
    EXPECT_EQ(manager->currentString(), "before");
}

// The manager first fetches a message with the picture's digest and address, then the picture if
// that digest is new. Both the digest and the file's path end up in the hub's defaults.
TEST_F(OtherWeb, SitePictureStoredOnceForADigest) {
    // Taken from the picture's own bytes, so the test follows the picture if that is ever
    // replaced.
    const std::string digest = ls::web::md5Hex(ls::web::sitePicture());
    manager->getDefautImageData();
    // The answer, then the picture's own download.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return hub->defaults().getString(LROtherWebClientManager::kDefaultImageMD5).has_value();
        },
        5000));
    // The digest serves as the file name inside the documentsDir given in SetUp.
    const std::string path = scratch.path() + "/Documents/" + digest + ".png";
    EXPECT_EQ(hub->defaults().getString(LROtherWebClientManager::kDefaultImageMD5), digest);
    EXPECT_EQ(hub->defaults().getString(LROtherWebClientManager::kDefaultImage), path);
    EXPECT_EQ(platform::readFileText(path), ls::web::sitePicture());
    EXPECT_EQ(standin.requestCount("/pic/site_logo.png"), 1u);
    // The same digest again: no download.
    manager->getDefautImageData();
    // Three requests in all: the message, the picture, and the message again. Only a fourth would
    // be a second download, and the count below rules that out.
    ASSERT_TRUE(served(3));
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/pic/site_logo.png"), 1u);
}

// The digest becomes part of a file path, so a text that is not a digest must stop the work before
// anything is fetched or stored. The picture's address in the answer is a good one, which leaves
// the digest as the only reason to stop.
TEST_F(OtherWeb, SitePictureDigestMustBeADigest) {
    standin.script("/html/urlMessage.json",
                   ls::web::Answer{200, "{\"siteUrlMd5\":\"../../evil\",\"logourl\":\"" +
                                            standin.base() + "/pic/site_logo.png\"}"});
    manager->getDefautImageData();
    ASSERT_TRUE(served(1));
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/pic/site_logo.png"), 0u);
    EXPECT_FALSE(hub->defaults().getString(LROtherWebClientManager::kDefaultImageMD5));
}

// Sends one change of each kind with the right password, then one with a wrong password.
TEST_F(OtherWeb, SpacePasswordFormIsCheckedByTheStandin) {
    manager->getSpaceUserMessageGreate("80001", "776", 1, "hello there");
    ASSERT_TRUE(hear(1));
    ASSERT_EQ(methods(), std::vector<std::string>{"OnGetSpaceUserMessageGreate"});
    // A board message goes as it is; a photo comment percent-escaped first.
    EXPECT_EQ(recorder->calls[0].value["msg"]["c"], "hello there");
    EXPECT_EQ(recorder->calls[0].value["msg"]["type"], "1");
    manager->getSpacePhotoCommentsGreate("80001", "a1", "hello there");
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(recorder->calls[1].value["msg"]["c"], "hello%20there");
    EXPECT_EQ(recorder->calls[1].value["msg"]["aid"], "a1");
    auto got = standin.requests("/m/Controller/space/leavemsg.php");
    ASSERT_EQ(got.size(), 1u);
    // Decrypting the sent field with the test key's private half must give back the plain
    // password, which shows what was enciphered as well as that it was accepted.
    EXPECT_EQ(ls::web::decryptRsaBlocks(got[0].value("pws").value_or(""),
                                        ls::web::testRsaPrivateKeyPem()),
              std::string(kPassword));
    // Another password does not pass.
    user->password.set(std::string("wrong"));
    manager->getSpceeUserMessageDel("m1");
    ASSERT_TRUE(hear(3));
    EXPECT_EQ(recorder->calls[2].method, "OnGetSpaceAllErrorCode");
    EXPECT_EQ(recorder->calls[2].a, "A00010");
}

// Every space change that carries the enciphered password: without one (the
// server would refuse an empty "pws") nothing is sent and the screen is asked
// to log in first.
const std::vector<std::pair<const char*, std::function<void(LROtherWebClientManager&)>>>
    kPasswordCalls = {
        {"user/create.php", [](auto& m) { m.getSpaceUserCreate("80001", "776"); }},
        {"user/cancel.php", [](auto& m) { m.getSpaceUserDel("80001", "776"); }},
        {"user/praise.php", [](auto& m) { m.getSpaceUserPraise("80001", "776"); }},
        {"space/leavemsg.php",
         [](auto& m) { m.getSpaceUserMessageGreate("80001", "776", 1, "x"); }},
        {"space/delmsg.php", [](auto& m) { m.getSpceeUserMessageDel("m1"); }},
        {"space/replymsg.php",
         [](auto& m) { m.getSpceeUserMessageReply("80001", "776", "m1", "x"); }},
        {"photo/praise.php", [](auto& m) { m.getSpacePhotoPraise("80001", "a1"); }},
        {"photo/leavecmt.php", [](auto& m) { m.getSpacePhotoCommentsGreate("80001", "a1", "x"); }},
        {"photo/delcmt.php", [](auto& m) { m.getSpacePhotoCommentsDel("c1"); }},
        {"photo/replycmt.php",
         [](auto& m) { m.getSpacePhotoCommentsReply("80001", "a1", "c1", "x"); }},
        {"blog/praise.php", [](auto& m) { m.getSpaceMessagePraise("80001", "b1"); }},
        {"blog/leavecmt.php", [](auto& m) { m.getSpaceMessageCommentsGreate("80001", "b1", "x"); }},
        {"blog/delcmt.php", [](auto& m) { m.getSpaceMessageCommentsDel("c1"); }},
        {"blog/replycmt.php",
         [](auto& m) { m.getSpaceMessageCommentsReply("80001", "b1", "c1", "x"); }},
};

// Runs all fourteen calls of the table for each of the two reasons, which makes 28 refusals.
TEST_F(OtherWeb, NoEncipheredPasswordSendsNothingAndAsksToLogIn) {
    const struct {
        const char* why;
        std::function<void()> make;
    } reasons[] = {
        {"nobody logged in", [this] { hub->setCurrentUserItem(nullptr); }},
        {"no password", [this] { user->password.set(std::nullopt); }},
    };
    for (const auto& reason : reasons) {
        SCOPED_TRACE(reason.why);
        reason.make();
        // Starts each reason with an empty history, so entries from the one before can't be
        // mistaken for new ones.
        recorder->calls.clear();
        for (const auto& [page, call] : kPasswordCalls) {
            SCOPED_TRACE(page);
            const size_t before = recorder->calls.size();
            call(*manager);
            // The loop has not run since the call, so the callback must come from within the call
            // itself. Exactly one is allowed.
            ASSERT_EQ(recorder->calls.size(), before + 1);
            EXPECT_EQ(recorder->calls.back().method, "OnGetSpaceAllErrorCode");
            EXPECT_EQ(recorder->calls.back().a,
                      std::string(LROtherWebClientManager::kLogInFirstCode));
            EXPECT_EQ(recorder->calls.back().b, std::string("您目前还是游客，请登录后重试！"));
        }
        // Undoes both reasons. Without the user back in place, the second round would again test
        // with nobody logged in and never reach the missing password.
        hub->setCurrentUserItem(user);
        user->password.set(std::string(kPassword));
    }
    // Gives anything that was queued a chance to go out, so the two zero counts mean that nothing
    // was sent.
    loop.runUntilIdle();
    EXPECT_EQ(hub->requestCount(), 0u);
    EXPECT_EQ(standin.requestCount(), 0u);
}

// Here the user and the password are in place, but the key can't be read, so there is still
// nothing to send as the enciphered password.
TEST_F(OtherWeb, NoKeyFileSendsNothing) {
    OtherWebEnvironment env;
    env.hub = hub.get();
    env.clock = &clock;
    env.passwordRsa = [] { return model::getRSApass("local-pass", "/nonexistent/key.pem"); };
    // A second manager on the same hub. It reports to the same recorder, which has no entries from
    // the fixture's own manager at this point.
    auto keyless = std::make_shared<LROtherWebClientManager>(env);
    keyless->setDelegate(recorder);
    keyless->getSpaceUserCreate("80001", "776");
    // Checked before the loop runs, so this refusal too must come during the call.
    ASSERT_EQ(methods(), std::vector<std::string>{"OnGetSpaceAllErrorCode"});
    loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount(), 0u);
}

// Asks for one list after another and checks each before the next, because the recorder keeps only
// the latest list of a kind. The numbers given to hear add up over the whole test.
TEST_F(OtherWeb, SpaceLists) {
    manager->getSpaceUserMessageContent("80001", "776", 0, 10);
    ASSERT_TRUE(hear(1));
    ASSERT_EQ(recorder->dynamics.size(), 3u);
    // The first entry carries three photos, of which the last must be "p3", so both their number
    // and their order are kept.
    EXPECT_EQ(recorder->dynamics[0]->dinamic_content.size(), 3u);
    EXPECT_EQ(recorder->dynamics[0]->dinamic_content[2]->photo_id, "p3");
    EXPECT_TRUE(recorder->dynamics[2]->dinamic_content.empty());  // kind 3

    manager->getSpaceUserRecent("776", 0, 10);
    ASSERT_TRUE(hear(2));
    ASSERT_EQ(recorder->users.size(), 2u);
    // The flag is read differently by page: among the visitors only the text "1" counts as true
    // and the number 1 does not, while the follows below accept the number.
    EXPECT_TRUE(recorder->users[0]->isspace);   // "1"
    EXPECT_FALSE(recorder->users[1]->isspace);  // the number 1
    manager->getSpaceUserFollows("776", 0, 10);
    ASSERT_TRUE(hear(3));
    ASSERT_EQ(recorder->users.size(), 1u);
    EXPECT_TRUE(recorder->users[0]->isspace);  // the number 1 as a flag
    EXPECT_EQ(recorder->users[0]->space_rid, "10001");

    manager->getSpacePhotoComments("a1", 0, 10);
    ASSERT_TRUE(hear(4));
    // The page and total counts come from the answer and not from the entries: 17 comments are
    // reported while this page holds two.
    EXPECT_EQ(recorder->page.pnum, 2);
    EXPECT_EQ(recorder->page.cnum, 17);
    ASSERT_EQ(recorder->page.dataArray.size(), 2u);
    EXPECT_EQ(recorder->page.dataArray[1]->message_id, "c2");

    manager->getSpaceUserMessage("80001", "776", 0, 10);
    ASSERT_TRUE(hear(5));
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0]->reply_user_avatar, "r1");
    EXPECT_EQ(recorder->messages[0]->message_type, "1");

    // The album page: the same fields whatever the direction, no dates.
    manager->getSpacePhotoScorllPhoto("a9", 1, 0, 5);
    // Sent without waiting for the first. With five callbacks heard so far, two from the first
    // answer and one from the second make the eight awaited below.
    manager->getSpacePhotoScorllPhoto("a9", -1, 5, 5);
    // Both are announced under the one URL: the first answer reaches both
    // requests' observers, the second the one left (the hub's notification rule).
    ASSERT_TRUE(hear(8));
    ASSERT_EQ(recorder->photos.size(), 1u);
    EXPECT_EQ(recorder->photos[0]->photo_time, "");
    auto album = standin.requests("/m/Controller/photo/photosofalbum.php");
    ASSERT_EQ(album.size(), 2u);
    // The two may reach the stand-in in either order.
    const bool firstIsFirst = album[0].value("idx") == std::optional<std::string>("0");
    // Picks the request with "idx" 0 wherever it landed, and the next check takes the other one.
    // Whole forms are compared, so an added direction or date field would fail.
    EXPECT_EQ(album[firstIsFirst ? 0 : 1].form,
              (ls::web::Pairs{{"aid", "a9"}, {"idx", "0"}, {"num", "5"}}));
    EXPECT_EQ(album[firstIsFirst ? 1 : 0].form,
              (ls::web::Pairs{{"aid", "a9"}, {"idx", "5"}, {"num", "5"}}));

    // A success code with an empty "msg" object must give an empty list and not an error.
    standin.script("/m/Controller/photo/photosofalbum.php",
                   ls::web::Answer{200, "{\"code\":\"A00006\",\"msg\":{}}"});
    manager->getSpacePhotoScorllPhoto("a9", 1, 0, 5);
    // Only one callback more than before. The empty list also replaces the single photo the
    // recorder still held from the earlier answers.
    ASSERT_TRUE(hear(9));
    EXPECT_TRUE(recorder->photos.empty());
}

// Every space page, the rose and site paths are answered by the stand-in.
TEST_F(OtherWeb, StandinAnswersEveryPath) {
    for (const char* page : ls::web::kSpacePages) {
        // Clears the log for each page, so that served(1) and requests()[0] speak of the page just
        // asked for and not of an earlier one.
        standin.clearLog();
        hub->request(url(std::string("/m/Controller/") + page),
                     services::web::FormValues{{"sid", "1"}}, {});
        ASSERT_TRUE(served(1)) << page;
        EXPECT_EQ(standin.requests()[0].path, std::string("/m/Controller/") + page);
        // Lets the finished request be cleared away before the next page is asked for.
        loop.runUntilIdle();
    }
    manager->getUserFlowerInfo(80001);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // Waits for this one method by name, so an error callback would let the wait run out
            // instead of being taken for the answer.
            return !recorder->calls.empty() &&
                   recorder->calls.back().method == "OnGetUserFlowerInfo";
        },
        5000));
    // The user id went in as a number but comes back as text.
    EXPECT_EQ(recorder->calls.back().value["uid"], "80001");
}

}  // namespace
}  // namespace othertest
