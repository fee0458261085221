/*
 * Drives the utility object over real files: its settings, credentials and stored lists lie in a
 * scratch folder made for each test, and the resources come from the source tree. The fixture owns
 * the stores, and make() builds utilities over them, so a second utility on the same stores
 * behaves like a later launch. Time moves only when a test advances the manual clock. Many calls
 * answer with an optional or a bool, and a refused name, an absent file or damaged content shows
 * up as an empty or false answer.
 */
#include <gtest/gtest.h>

#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ScratchDir.h"

using namespace platform;

namespace {

// The order of the members matters: home is built first because the paths of the folders, defaults
// and credentials are taken from it, and it is destroyed after them.
class Utility : public ::testing::Test {
  protected:
    Utility()
        : folders(home.file("home"), RC_SOURCE_DIR "/resources"),
          defaults(home.file("home/Library/Preferences/userDefaults.json")),
          credentials(home.file("home/Library/Credentials/credentials.json")) {
        // The app folders have to exist before a test saves files into them.
        folders.create();
    }

    // The environment holds plain pointers, so the fixture, and the folders passed as f, must
    // outlive the utility that is returned. f lets a test bring its own resource folder.
    std::unique_ptr<LRUitily> make(const AppFolders* f = nullptr) {
        LRUitily::Environment env;
        env.defaults = &defaults;
        env.credentials = &credentials;
        env.folders = f ? f : &folders;
        env.settings = &settings;
        env.clock = &clock;
        return std::make_unique<LRUitily>(env);
    }

    rctest::ScratchDir home;
    AppFolders folders;
    UserDefaults defaults;
    CredentialStore credentials;
    Settings settings;
    ManualClock clock;
};

TEST_F(Utility, FirstLaunchThenLaterLaunch) {
    auto u = make();
    u->runLaunchSequence();
    struct Row {
        const char* key;
        Value value;
    };
    // The values a first launch leaves in the defaults. The comparison includes the type: some
    // switches are stored as true or false, others as 1 or 0.
    std::vector<Row> first = {{"isFirstLAUNCH", true},   {"saveUserInfo", true},
                              {"tipUnread", false},      {"soundTipWhenWWAN", 1},
                              {"messageTipWhenWWAN", 1}, {"stopReceiveVideoWhenWWAN", 0},
                              {"switchAudio", 1}};
    for (auto& r : first) EXPECT_EQ(defaults.get(r.key), r.value) << r.key;
    // The user changes his choices; a later launch keeps them, except the audio switch.
    u->setUserTipUnReadSetting(true);
    u->setSoundTipWhenWWAN(0);
    u->setUserSwitchAudioIndex(0);
    // A second object reads the same path, which proves that the change has reached the file and
    // not only the memory of the first one.
    UserDefaults reread(defaults.path());
    EXPECT_TRUE(reread.getBool("tipUnread"));
    auto later = make();
    later->runLaunchSequence();
    EXPECT_TRUE(later->getUserTipUnReadSetting());
    EXPECT_FALSE(later->getSoundTipWhenWWAN());
    // The switch was set to 0 above; the launch sequence turns it on again.
    EXPECT_TRUE(later->getUserSwitchAudioIndex());
}

struct CleanUp {
    // The time between the first call, which stores the date, and the second one, which decides.
    int64_t afterSeconds;
    bool folderKept;
};

class TemporaryCleanUp : public Utility, public ::testing::WithParamInterface<CleanUp> {};

// The limit is strict: after exactly 86400 seconds the file is still there, and one second later
// it is gone.
TEST_P(TemporaryCleanUp, FolderKeptForOneDay) {
    auto u = make();
    u->deleteFileAtTemporary();  // first call only stores the date
    ASSERT_TRUE(u->saveFileAtTemporary("png", "room1.png"));
    ASSERT_TRUE(u->PathAtTemporary("room1.png"));
    // The clock counts in milliseconds.
    clock.advance(GetParam().afterSeconds * 1000);
    u->deleteFileAtTemporary();
    EXPECT_EQ(u->PathAtTemporary("room1.png").has_value(), GetParam().folderKept);
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryCleanUp,
                         ::testing::Values(CleanUp{0, true}, CleanUp{86400, true},
                                           CleanUp{86401, false}, CleanUp{200000, false}));

// The clean-up does not renew the stored date. The age is still measured from the first call, so
// once a day has passed each call clears the folder, even of a file saved a moment ago.
TEST_F(Utility, AfterTheFirstDayEveryCallClearsAgain) {
    auto u = make();
    u->deleteFileAtTemporary();
    clock.advance(86401 * 1000);
    u->deleteFileAtTemporary();
    ASSERT_TRUE(u->saveFileAtTemporary("x", "a.png"));
    u->deleteFileAtTemporary();
    EXPECT_FALSE(u->PathAtTemporary("a.png"));
}

struct BadName {
    const char* label;
    std::string name;
};

class RefusedNames : public Utility, public ::testing::WithParamInterface<BadName> {};

// One bad name goes through eleven operations. Each has to refuse it and write a log line about
// it, while the files outside Documents stay untouched.
TEST_P(RefusedNames, EveryFileOperationRefusesThem) {
    auto u = make();
    // A file just outside Documents that a bad name could reach.
    ASSERT_TRUE(writeFileAtomically(home.file("home/victim"), "keep"));
    // A valid source for the move, so that a refusal there can only come from the name.
    ASSERT_TRUE(writeFileAtomically(home.file("src"), "data"));
    const std::string& n = GetParam().name;
    LogCapture log;
    EXPECT_FALSE(u->saveFileAtDocmuent("x", n));
    EXPECT_FALSE(u->deleteFileAtDocmuent(n));
    EXPECT_FALSE(u->PathAtDocument(n));
    EXPECT_FALSE(u->PathAtDocumentUserPhoto(n));
    EXPECT_FALSE(u->PathAtTemporary(n));
    EXPECT_FALSE(u->saveFileAtTemporary("x", n));
    EXPECT_FALSE(u->moveFileToDocmuentWithPath(home.file("src"), n));
    EXPECT_FALSE(u->createFileAtDocmentWithName(n));
    EXPECT_FALSE(u->pathListWithName(n));
    // Returns nothing, so its refusal shows only in the log and in the empty read that follows.
    u->recodeListAtDocuments(Value(Value::Array{1}), n);
    EXPECT_FALSE(u->localListWithFileName(n));
    // Eleven calls were made above, so at least eleven lines are expected.
    EXPECT_GE(log.count("refused"), 11u);
    EXPECT_EQ(readFileText(home.file("home/victim")), "keep");
    EXPECT_TRUE(fileExists(home.file("src")));
}

// The length 3 keeps the zero byte inside the name. File functions that take C strings would stop
// there and open "a" instead.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedNames,
                         ::testing::Values(BadName{"slash", "a/b"}, BadName{"parent", ".."},
                                           BadName{"escape", "../victim"},
                                           BadName{"absolute", "/tmp/x"}, BadName{"empty", ""},
                                           BadName{"nul", std::string("a\0b", 3)}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Utility, DocumentsFiles) {
    auto u = make();
    EXPECT_TRUE(u->deleteFileAtDocmuent("absent"));  // absent counts as deleted
    ASSERT_TRUE(u->saveFileAtDocmuent("one", "pic.png"));
    ASSERT_TRUE(u->saveFileAtDocmuent("two", "pic.png"));  // replaced
    EXPECT_EQ(readFileText(*u->PathAtDocument("pic.png")), "two");
    EXPECT_TRUE(u->deleteFileAtDocmuent("pic.png"));
    EXPECT_FALSE(u->PathAtDocument("pic.png"));
    // Despite its name the call makes a folder: the next step writes a file inside it, and
    // PathAtDocumentUserPhoto then finds that file.
    EXPECT_TRUE(u->createFileAtDocmentWithName("userPhoto"));
    ASSERT_TRUE(writeFileAtomically(folders.documents() + "/userPhoto/me.jpg", "j"));
    EXPECT_TRUE(u->PathAtDocumentUserPhoto("me.jpg"));
}

// Moving does not replace an existing file, unlike saving. On a refusal both the old file and the
// source stay as they were, so the move can be repeated under another name. An absent source path
// or name is refused too, and only a successful move takes the source away.
TEST_F(Utility, MoveRefusedWhereTheNameExists) {
    auto u = make();
    ASSERT_TRUE(writeFileAtomically(home.file("download1"), "new"));
    ASSERT_TRUE(u->saveFileAtDocmuent("old", "Word_410.rxw"));
    EXPECT_FALSE(
        u->moveFileToDocmuentWithPath(home.file("download1"), std::string("Word_410.rxw")));
    EXPECT_EQ(readFileText(*u->PathAtDocument("Word_410.rxw")), "old");
    EXPECT_TRUE(fileExists(home.file("download1")));
    EXPECT_FALSE(u->moveFileToDocmuentWithPath(std::nullopt, std::string("x")));
    EXPECT_FALSE(u->moveFileToDocmuentWithPath(home.file("download1"), std::nullopt));
    EXPECT_TRUE(u->moveFileToDocmuentWithPath(home.file("download1"), std::string("fresh.rxw")));
    EXPECT_FALSE(fileExists(home.file("download1")));
    EXPECT_EQ(readFileText(*u->PathAtDocument("fresh.rxw")), "new");
}

TEST_F(Utility, EmptyListIsNotWrittenAndNilWritesNothing) {
    auto u = make();
    u->recodeGiftListAtDocuments(Value(Value::Array{Value("gift1")}));
    // Neither the empty list nor the nil value below may wipe out the stored gift, so the one
    // entry is still there afterwards.
    u->recodeGiftListAtDocuments(Value(Value::Array{}));
    u->recodeGiftListAtDocuments(Value());
    auto stored = u->localGiftList();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->array()->size(), 1u);
    u->recodeListAtDocuments(Value(), "path_recentRoomList");
    // Writing nil creates no file, so there is nothing to read back.
    EXPECT_FALSE(u->localListWithFileName("path_recentRoomList"));
    u->recodeProductListAtDocuments(Value(Value::Array{}));  // written: only gifts skip empties
    EXPECT_TRUE(u->localProductList());
}

TEST_F(Utility, DamagedArchiveReadsAsNil) {
    auto u = make();
    // 1 << 40 does not fit into 32 bits, so the number has to be kept as 64 bits on the way out
    // and back. The cast is needed because shifting a plain int that far is undefined.
    u->recodeSaveFlowNumItemAtDocuments(Value(ValueDict{{"todayFlowNum", int64_t(1) << 40}}));
    ASSERT_TRUE(u->localFlowNumItem());
    EXPECT_EQ(u->localFlowNumItem()->get("todayFlowNum")->toInt(), int64_t(1) << 40);
    auto text = readFileText(*u->pathFlowNumItem());
    // Keeping the first half leaves an archive that cannot be read to its end. The answer must be
    // nil and not a part of the content.
    ASSERT_TRUE(writeFileAtomically(*u->pathFlowNumItem(), text->substr(0, text->size() / 2)));
    EXPECT_FALSE(u->localFlowNumItem());
}

// The two directions fail differently: an unknown code gives the picture "Icon_notFound", while an
// unknown picture name gives no code. The slash belongs to the code, so "wx" is not found.
// isExistChatFaceAtChatFaceList is asked with a picture name.
TEST_F(Utility, ChatFaces) {
    auto u = make();
    struct Row {
        std::string code;
        std::string picture;
    };
    for (const Row& r :
         {Row{"/wx", "face_smile"}, Row{"/ok", "face_ok"}, Row{"/nope", "Icon_notFound"},
          Row{"", "Icon_notFound"}, Row{"wx", "Icon_notFound"}})
        EXPECT_EQ(u->chatFaceImageNameWithStringExpress(r.code), r.picture) << r.code;
    EXPECT_EQ(u->getChatFaceStringExpressWithImageName("face_smile"), "/wx");
    EXPECT_FALSE(u->getChatFaceStringExpressWithImageName("face_none"));
    EXPECT_TRUE(u->isExistChatFaceAtChatFaceList("face_rose"));
    EXPECT_FALSE(u->isExistChatFaceAtChatFaceList("/mg"));
}

TEST_F(Utility, CachedChannelIdWins) {
    rctest::ScratchDir res;
    // ASSERT_TRUE needs a function without a return value, which this lambda is. A failure leaves
    // only the lambda and not the test around it.
    auto writeList = [&](const char* father) {
        ASSERT_TRUE(writeFileAtomically(
            res.file("lumoraSetting.plist"),
            std::string("<?xml version=\"1.0\"?><plist><dict><key>setting</key><dict>"
                        "<key>fatherChannelID</key><string>") +
                father +
                "</string><key>sonChannelID</key><integer>7</integer>"
                "<key>productID</key><string>19</string></dict></dict></plist>"));
    };
    // The three ids are written partly as string and partly as integer entries; the getters return
    // text for both kinds.
    writeList("100");
    // Only the resource folder is replaced. The defaults, where the ids are cached, are still the
    // fixture's.
    AppFolders f(home.file("home"), res.path());
    auto u = make(&f);
    EXPECT_EQ(u->getLumoraFatherChannelID(), "100");
    EXPECT_EQ(u->getLumoraSonChannelID(), "7");
    EXPECT_EQ(u->getLumoraProductID(), "19");
    EXPECT_EQ(u->lumoraProductID(), 19);
    writeList("200");
    EXPECT_EQ(u->getLumoraFatherChannelID(), "100");  // cached
    // The cached value sits in the defaults under the key's own name. Once it is removed, the next
    // call reads the changed list.
    defaults.remove("fatherChannelID");
    EXPECT_EQ(u->getLumoraFatherChannelID(), "200");
    std::remove(res.file("lumoraSetting.plist").c_str());
    defaults.remove("sonChannelID");
    EXPECT_FALSE(u->getLumoraSonChannelID());  // a missing list leaves it nil
    // A failed read stores nothing, so a later call can try again when the list is back.
    EXPECT_FALSE(defaults.contains("sonChannelID"));
}

TEST_F(Utility, SaveLoginOffRemovesTheSavedLogin) {
    auto u = make();
    // Counts how often the utility asks for the current login to be saved. The second function
    // answers that no user is logged in.
    int saves = 0;
    u->setCurrentUserAccess({[&] {
                                 ++saves;
                                 return true;
                             },
                             [] { return std::optional<int64_t>(); }});
    defaults.setString("UDID", "alice");
    ASSERT_TRUE(credentials.set("alice", "alice-secret-1"));
    // Switching automatic login on saves the current login at once, hence the count of 1.
    u->setAutoUserLogin(true);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(u->getAutoUserLogin());  // reading it re-saves the login
    EXPECT_EQ(saves, 2);
    // Switching this off takes everything with it: the stored user name, the password in the
    // credential store and the automatic login.
    u->setSaveUserLogin(false);
    EXPECT_FALSE(defaults.contains("UDID"));
    EXPECT_FALSE(credentials.get("alice"));
    EXPECT_FALSE(u->getAutoUserLogin());
    EXPECT_FALSE(u->getSaveUserLogin());
    // The password belongs in the credential store alone, so the defaults file must not contain
    // it.
    EXPECT_EQ(readFileText(defaults.path())->find("alice-secret-1"), std::string::npos);
}

TEST_F(Utility, SavedAccountsLoggedInUserFirst) {
    auto u = make();
    auto account = [](int64_t id) { return Value(ValueDict{{"UserID", id}}); };
    // The logged-in user's id is beyond 32 bits, and one id is stored as text, so both forms have
    // to be compared by value.
    u->recodeListAtDocuments(Value(ValueDict{{"c", account(30)},
                                             {"a", account(9000000000)},
                                             {"b", Value(ValueDict{{"UserID", "20"}})}}),
                             "more_accountList");
    u->setCurrentUserAccess({nullptr, [] { return std::optional<int64_t>(9000000000); }});
    auto list = u->getAccountUserList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].find("UserID")->toInt(), 9000000000);
    // The text id comes back unchanged as text. After the logged-in user the sequence b, c is also
    // the sequence 20, 30, so this check fits an order by key as well as one by id.
    EXPECT_EQ(*(*list)[1].find("UserID")->string(), "20");
    EXPECT_EQ((*list)[2].find("UserID")->toInt(), 30);
    // A file with no accounts in it answers like a missing file, with nil and not with an empty
    // list.
    u->recodeListAtDocuments(Value(ValueDict{}), "more_accountList");
    EXPECT_FALSE(u->getAccountUserList());
}

TEST_F(Utility, NoAccountFileAnswersNil) {
    EXPECT_FALSE(make()->getAccountUserList());
}

// 0 is both the index of the first province and the answer for an unknown name, so a caller cannot
// tell them apart. A province index that is too large or negative gives 0 as well and must not be
// used to reach into the list.
TEST_F(Utility, ProvinceAndCityIndexes) {
    auto u = make();
    auto list = u->getAdressConfigList();
    EXPECT_EQ(list.size(), 34u);
    EXPECT_EQ(u->indexOfProvinceName("北京市"), 0);
    EXPECT_EQ(u->indexOfProvinceName("火星"), 0);
    EXPECT_EQ(u->indexOfProvinceName("广东省"), 18);
    EXPECT_EQ(u->indexOfCityName("深圳市", 18), 1);
    EXPECT_EQ(u->indexOfCityName("深圳市", 99), 0);
    EXPECT_EQ(u->indexOfCityName("深圳市", -1), 0);
    // The names now come in traditional characters, but the order is the same: 廣東省 keeps the index
    // 18, so a stored index stays valid after a change of language.
    defaults.setString("localizedString", "zh-Hant");
    EXPECT_EQ(u->indexOfProvinceName("廣東省"), 18);
    EXPECT_EQ(u->getAdressConfigList().size(), 34u);
}

TEST_F(Utility, PreferredLanguageFromTheSettings) {
    // The first entry is the one taken. It ends up in the defaults under the key that the address
    // list also follows.
    settings.set("/utility/preferredLanguages", nlohmann::json::array({"zh-Hant", "en"}));
    auto u = make();
    u->loadLocalizedString();
    EXPECT_EQ(defaults.getString("localizedString"), "zh-Hant");
}

TEST_F(Utility, LinksAndKeys) {
    settings.set("/utility/appStoreId", "123");
    auto u = make();
    EXPECT_EQ(u->appLicationURL(), "https://itunes.apple.com/cn/app/id123?mt=8");
    std::vector<std::string> opened;
    // The opener records the address and answers true, which the two calls below pass on as their
    // own result.
    u->setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(u->upgradeApplication());
    EXPECT_TRUE(u->openAppStoreScoreURL());
    // The upgrade link and the review link use different schemes and paths; the configured id goes
    // into both.
    EXPECT_EQ(opened[0], "itms://itunes.apple.com/cn/app/id123?mt=8");
    EXPECT_EQ(opened[1],
              "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/"
              "viewContentsUserReviews?type=Purple+Software&id=123");
    EXPECT_EQ(u->lumoraWuXianRechargeURL(), "http://127.0.0.1:7080/wireless.php");
    // Only the lengths are checked, so the keys themselves do not appear in the test.
    EXPECT_EQ(u->analyticsTrackingKey().size(), 32u);
    EXPECT_EQ(u->sharingAppKey().size(), 24u);
    LogCapture log;
    // The key is handed to the log in full, and the captured line must not contain it, so the log
    // has to hide it before writing.
    RC_LOGW("key %s", u->sharingAppKey().c_str());
    EXPECT_EQ(log.lines()[0].find(u->sharingAppKey()), std::string::npos);
}

// -1 means that the first entry comes first. The text id "3" is compared as a number with 5, and
// equal ids give 0.
TEST(SortActivity, HigherIdFirst) {
    EXPECT_EQ(sortActivityList(ValueDict{{"id", 5}}, ValueDict{{"id", "3"}}), -1);
    EXPECT_EQ(sortActivityList(ValueDict{{"id", 3}}, ValueDict{{"id", 5}}), 1);
    EXPECT_EQ(sortActivityList(ValueDict{{"id", 3}}, ValueDict{{"id", 3}}), 0);
}

}  // namespace
