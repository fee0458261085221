// The utility object's network, device and text forwards, on its own stores.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sched.h>
#include <unistd.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "model/device/FakeReachability.h"
#include "model/device/NetworkStatus.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// One utility with its own stores and clock. The members are built in the order written, so the
// clock is there before the loop that uses it, and u comes last because it works on pointers to
// the others; it is then destroyed first.
struct ServicesUtility {
    // The process id keeps test programs that run side by side apart, and the object's address
    // separates two of these structs alive in one process.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("rc-util-" + std::to_string(getpid()) + "-" +
                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    platform::ManualClock clock{0, 1'767'225'600'000};  // 2026-01-01 00:00:00 UTC
    platform::RunLoop loop{clock};
    platform::Settings settings{nlohmann::json::object()};
    platform::AppFolders folders{(dir / "home").string(), (dir / "res").string()};
    platform::UserDefaults defaults{(dir / "defaults.json").string()};
    platform::CredentialStore credentials{(dir / "cred.json").string()};
    std::unique_ptr<LRUitily> u;

    ServicesUtility() {
        // Only the resource folder is made here. A test that needs the home folder beforehand has
        // to create it.
        std::filesystem::create_directories(dir / "res");
        LRUitily::Environment env;
        env.defaults = &defaults;
        env.credentials = &credentials;
        env.folders = &folders;
        env.settings = &settings;
        env.clock = &clock;
        u = std::make_unique<LRUitily>(env);
    }
    ~ServicesUtility() { std::filesystem::remove_all(dir); }
};

TEST(LRUitilyServices, CellularNoticeThroughTheUtility) {
    ServicesUtility t;
    std::vector<std::string> calls;
    LRUitily::NetworkHooks hooks;
    // The hooks write into one shared list, so the test checks their order as well as the fact
    // that they were called.
    hooks.isWWANEnd = [&] { calls.push_back("end"); };
    hooks.isWWANStart = [&] { calls.push_back("start"); };
    hooks.playSystemSound = [&](int id) { calls.push_back("sound " + std::to_string(id)); };
    hooks.OnNetWorkStatus = [&](int n) { calls.push_back("delegate " + std::to_string(n)); };
    t.u->setNetworkHooks(hooks);
    // Turns the sound tip on, which the "sound 4095" entry in the expected calls belongs to.
    t.u->setSoundTipWhenWWAN(1);
    // The utility takes ownership in the next step. The raw pointer stays usable as long as the
    // utility keeps this backend.
    auto* fake = new model::FakeReachability();
    t.u->useReachability(std::unique_ptr<model::ReachabilityBackend>(fake), t.loop);
    int observed = -1;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // The default centre is shared by the whole program and the observer refers to a local
    // variable, so it is removed again before the test ends.
    auto id = centre.addObserver(
        &observed, model::kReachabilityChangedNotification,
        [&](const platform::Notification& n) { observed = std::any_cast<int>(n.object); });
    ASSERT_TRUE(t.u->detectionReachabilityChanged());
    // Reachable together with the WWAN flag means the status 2, which the observer, the delegate
    // hook and networkType all report.
    fake->notify(model::kReachabilityReachable | model::kReachabilityIsWWAN);
    // The loop handed to useReachability has to run before the calls are compared.
    t.loop.runUntilIdle();
    centre.removeObserver(id);
    EXPECT_EQ(observed, 2);
    // The "end" hook comes first although no cellular connection was open before.
    EXPECT_EQ(calls, (std::vector<std::string>{"end", "start", "sound 4095", "delegate 2"}));
    EXPECT_EQ(t.u->networkType(), 2);
    EXPECT_TRUE(t.u->isWWANStatu());
    EXPECT_EQ(t.u->examineNetWorkStatus(), 1);
}

TEST(LRUitilyServices, PasswordWithTheResourceKey) {
    ServicesUtility t;
    // A fresh key for each run. Only its public half is written, as PEM text under the .cer name
    // the utility looks for.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024});
    ASSERT_NE(key, nullptr);
    std::FILE* f = std::fopen((t.dir / "res" / "pubkeynew.cer").c_str(), "w");
    PEM_write_PUBKEY(f, key);
    std::fclose(f);
    EVP_PKEY_free(key);
    // RSA with 1024 bits gives 128 bytes, which are 172 characters in base64. Two line breaks of
    // two characters each make it 176.
    EXPECT_EQ(t.u->getRSApass("secret").size(), 176u);
    EXPECT_EQ(t.u->getCurrentPassRSApass(), "");  // nobody logged in
    // Without this source there is no password to encrypt, and the call above answers with an
    // empty text.
    t.u->setCurrentPasswordSource([] { return std::optional<std::string>("secret"); });
    std::string form = t.u->getCurrentPassRSApass();
    // This form is escaped for a URL, so the line breaks inside the base64 text show up as %0D%0A.
    EXPECT_NE(form.find("%0D%0A"), std::string::npos);
    // With the file gone the next call answers with an empty text, so the key must not be kept
    // from the earlier calls.
    std::filesystem::remove(t.dir / "res" / "pubkeynew.cer");
    EXPECT_EQ(t.u->getCurrentPassRSApass(), "");
}

TEST(LRUitilyServices, TextForwards) {
    ServicesUtility t;
    EXPECT_EQ(t.u->photoImageString(31999), "31999.png");
    // The first member of the access, the function that saves the login, is left empty; only the
    // user id is needed. From 32000 on that id stands before the photo number.
    t.u->setCurrentUserAccess({nullptr, [] { return std::optional<int64_t>(12345); }});
    EXPECT_EQ(t.u->photoImageString(32000), "12345_32000.png");
    // The temporary string behind c_str lives until the end of the whole expression, long enough
    // for the call.
    EXPECT_EQ(t.u->exchangeString(t.u->exchangeC(std::string("国门")).c_str()), "国门");
    EXPECT_EQ(t.u->exchangeString(nullptr), "");
    EXPECT_EQ(t.u->exchangeIpToLongValue("1.2.3.4"), "67305985");
    EXPECT_EQ(t.u->timeStringWithTimeStamp(""), "未知时间");
    // The fixture's clock stands at 1'767'225'600 seconds. A stamp 90 seconds before it reads as 2
    // minutes, which shows that the utility hands its own clock on.
    EXPECT_EQ(t.u->timeStringWithTimeStamp(std::to_string(1'767'225'600 - 90)), "2分钟前");
    EXPECT_EQ(t.u->peerLevelTitle(2), "黄金皇冠");
    EXPECT_TRUE(t.u->isNotUserItem(9003));
    EXPECT_EQ(t.u->gbToBig5("\xB9\xFA"), "國");
}

struct PhotoUrlCase {
    const char* name;
    int photo;
    const char* url;
};

class PhotoImageUrl : public ::testing::TestWithParam<PhotoUrlCase> {};

// Numbers below 32000 are built-in faces on the first server. From 32000 on the address points to
// the second server and holds the user id. 31999 and 32000 test the border, and 32768 no longer
// fits a signed 16-bit number, so the number must not be narrowed on the way.
TEST_P(PhotoImageUrl, FaceBelow32000ElseTheUploadedPhoto) {
    ServicesUtility t;
    t.u->setCurrentUserAccess({nullptr, [] { return std::optional<int64_t>(12345); }});
    t.u->setPhotoServices({"http://faces.test", "http://uploads.test", nullptr});
    EXPECT_EQ(t.u->photoImageURL(GetParam().photo), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, PhotoImageUrl,
    ::testing::Values(
        PhotoUrlCase{"Face", 7, "http://faces.test/rx/client/3.0/face/80/7.png"},
        PhotoUrlCase{"LastFace", 31999, "http://faces.test/rx/client/3.0/face/80/31999.png"},
        PhotoUrlCase{"FirstUpload", 32000, "http://uploads.test/upload/uploadimg/12345_32000.png"},
        PhotoUrlCase{"LaterUpload", 32768, "http://uploads.test/upload/uploadimg/12345_32768.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LRUitilyServices, PhotoAlbumKeepsEveryPictureAndTellsTheDelegateOnTheMainLoop) {
    ServicesUtility t;
    // A relative path is taken from the home folder.
    t.settings.set("/ui/photoLibrary", "Media/Album");
    std::vector<bool> told;
    t.u->setPhotoServices({"", "", [&](bool saved) { told.push_back(saved); }});
    // The eight signature bytes are enough for the data to count as a PNG picture. The text behind
    // them only makes the two pictures differ.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "first";
    t.u->savePhotosAlbum(png);
    EXPECT_TRUE(told.empty());  // not before the main loop runs
    t.u->savePhotosAlbum(std::string("\x89PNG\r\n\x1a\n", 8) + "second");
    // The answers arrive on the program's main loop and not on the fixture's own loop, so this is
    // the one to run.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(told, (std::vector<bool>{true, true}));
    auto folder = t.dir / "home" / "Media" / "Album";
    EXPECT_EQ(t.u->photoAlbumFolder(), folder.string());
    // The stored bytes must equal the given ones. The second picture gets the next number and does
    // not replace the first.
    EXPECT_EQ(platform::readFileText((folder / "IMG_0001.png").string()), png);
    EXPECT_TRUE(std::filesystem::exists(folder / "IMG_0002.png"));
}

// Data without a picture signature is reported as not saved, and not even the album folder is
// created for it.
TEST(LRUitilyServices, PhotoAlbumRefusesWhatIsNoPicture) {
    ServicesUtility t;
    std::vector<bool> told;
    t.u->setPhotoServices({"", "", [&](bool saved) { told.push_back(saved); }});
    t.u->savePhotosAlbum("not a picture");
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(told, (std::vector<bool>{false}));
    EXPECT_FALSE(std::filesystem::exists(t.u->photoAlbumFolder()));
}

TEST(LRUitilyServices, PhotoAlbumThatCannotBeWrittenSaysNo) {
    ServicesUtility t;
    // A file where the folder should be.
    std::filesystem::create_directories(t.dir / "home");
    std::FILE* f = std::fopen((t.dir / "home" / "blocked").c_str(), "w");
    std::fclose(f);
    // An absolute path is used as it stands. A regular file is already there, so no folder can be
    // made, and the failure has to reach the delegate as false instead of an exception.
    t.settings.set("/ui/photoLibrary", (t.dir / "home" / "blocked").string());
    std::vector<bool> told;
    t.u->setPhotoServices({"", "", [&](bool saved) { told.push_back(saved); }});
    t.u->savePhotosAlbum(std::string("\x89PNG\r\n\x1a\n", 8));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(told, (std::vector<bool>{false}));
}

// The watch made before the hooks were set still reaches them.
TEST(LRUitilyServices, HooksSetAfterTheWatchStillHearItsChanges) {
    ServicesUtility t;
    auto* fake = new model::FakeReachability();
    t.u->useReachability(std::unique_ptr<model::ReachabilityBackend>(fake), t.loop);
    std::vector<std::string> calls;
    LRUitily::NetworkHooks hooks;
    hooks.isWWANStart = [&] { calls.push_back("start"); };
    hooks.OnNetWorkStatus = [&](int n) { calls.push_back("delegate " + std::to_string(n)); };
    // The watch already exists at this point, so it must look the hooks up when a change comes and
    // not keep a copy from its creation.
    t.u->setNetworkHooks(hooks);
    ASSERT_TRUE(t.u->startNotifier());
    ASSERT_TRUE(fake->notify(model::kReachabilityReachable | model::kReachabilityIsWWAN));
    t.loop.runUntilIdle();
    // isWWANEnd and playSystemSound are not set. An unset hook is passed over and the remaining
    // ones are still called.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "delegate 2"}));
    // The hooks refer to calls, which was declared after t and is destroyed before it, so the
    // watch is stopped while the list still exists.
    t.u->stopNotifier();
}

// With only the loopback up (a private namespace of one thread) and the
// servers on the loopback, the network counts as usable: the login's
// network check passes. Servers elsewhere: no network.
TEST(LRUitilyServices, OnlyTheLoopbackUpIsANetworkForLoopbackServers) {
    std::string skipReason;
    // -1 is no answer the checks below expect, so a value that was not filled in is noticed.
    int loopbackServers = -1, otherServers = -1;
    // unshare moves only the calling thread into the new namespace. With a thread of its own, the
    // rest of the program keeps its network.
    std::thread inNamespace([&] {
        // A new network namespace needs privileges, so the attempt is made only as root.
        if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
            skipReason = "no private network namespace";
            return;
        }
        // In a new namespace the loopback starts switched off. The command is a child of this
        // thread and so works in the same namespace.
        if (std::system("ip link set lo up >/dev/null 2>&1") != 0) {
            skipReason = "ip cannot bring the loopback up";
            return;
        }
        {
            ServicesUtility t;  // the shipped default: servers on 127.0.0.1
            loopbackServers = t.u->examineNetWorkStatus();
        }
        ServicesUtility t;
        // The host is set before the first query. Nothing but the loopback is up here, so no route
        // leads to it.
        t.settings.set("/device/reachabilityHost", "chat.example.com");
        otherServers = t.u->examineNetWorkStatus();
    });
    inNamespace.join();
    // The thread only leaves its reason, because FAIL and GTEST_SKIP return from the function they
    // stand in and have to be used in the test body. On a CI machine a skip counts as a failure,
    // so the check cannot drop out unnoticed.
    if (!skipReason.empty()) {
        if (std::getenv("CI") != nullptr) FAIL() << skipReason;
        GTEST_SKIP() << skipReason;
    }
    EXPECT_EQ(loopbackServers, 1);
    EXPECT_EQ(otherServers, 0);
}

}  // namespace
