// localservice: the account, room, push and media stand-ins together on
// loopback, on the ports of the settings (config/*.json, laid over by
// --config FILE):
//   /account/hosts, /account/port   account server (UDP), one per host that binds
//   /room/port                      room server (TCP) with a small room whose three
//                                   mics are taken; it names the media server
//   /push/port                      push server (TCP); each login gets one push text
//   /media/port                     media server (UDP): accepts joins that carry the
//                                   room's token (or, for a preview, the device's
//                                   identifier), sends the mic notice and streams
//                                   the three mics from /media/fixtureDir
//   /web/port, /web/extraPorts      web stand-in (HTTP): a small service of two room
//                                   categories, the local room, gifts, activities,
//                                   apps, rankings and an update offer, the
//                                   micro-blog open platform (/microblog/*) and the
//                                   pay server (receipts credit a ledger); its path
//                                   /localservice/dropRoomSession closes the room
//                                   server's session (a lost room connection)
//   /web/searchRooms                rooms every hall search finds, made up (default
//                                   0: the rooms that match)
// Port 0 takes a free port (the account hosts then share the first one's).
// Prints where each listens and stops cleanly on Ctrl-C (SIGINT) or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "localservice/account/AccountServer.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "localservice/push/PushServer.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "localservice/web/HallService.h"
#include "localservice/web/OpenPlatform.h"
#include "localservice/web/OtherWebServices.h"
#include "localservice/web/PassportService.h"
#include "localservice/web/PayService.h"
#include "localservice/web/PhotoWall.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebPages.h"
#include "localservice/web/WebStandin.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: localservice [--config FILE]\n\n"
                 "Runs the account, room, push, media and web stand-ins together on loopback, on "
                 "the ports\nof the settings (config/, with FILE laid over them; also from "
                 "RC_CONFIG). Port 0 takes\na free port. Prints where each listens and stops on "
                 "Ctrl-C or SIGTERM.\n\n"
                 "Options:\n"
                 "  --config FILE  settings laid over config/\n"
                 "  --help         shows this help\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto& settings = platform::Settings::instance();
    if (!settings.loadFromArgs(argc, argv, &error)) {
        std::fprintf(stderr, "localservice: %s\n", error.c_str());
        usage(stderr);
        return 2;
    }
    // Nothing else is taken: --help, or a word it does not know.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
    }
    if (argc > 1) {
        std::fprintf(stderr, "localservice: unknown argument %s\n", argv[1]);
        usage(stderr);
        return 2;
    }

    // Block the stop signals before any thread starts, so that only the wait
    // below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const std::string key = settings.getString("/crypto/sharedKey");
    const auto accountPort = static_cast<uint16_t>(settings.getInt("/account/port", 4001));
    const auto roomPort = static_cast<uint16_t>(settings.getInt("/room/port", 4100));
    const auto pushPort = static_cast<uint16_t>(settings.getInt("/push/port", 5000));
    const auto mediaPort = static_cast<uint16_t>(settings.getInt("/media/port", 7100));
    const std::string fixtureDir =
        settings.getString("/media/fixtureDir", RC_DEFAULT_MEDIA_FIXTURES);
    const uint32_t roomToken = 4242;

    // Port 0 anywhere takes a free port (two runs on one machine, tests);
    // every account host then shares the port the first one was given,
    // since the client has one account port for all of them.
    // One account per user behind every stand-in: the balance the account
    // server tells is the one the room's gifts, the pay server and the
    // prize game change.
    auto ledger = std::make_shared<ls::Ledger>(1000);
    std::vector<std::unique_ptr<ls::AccountServer>> accounts;
    uint16_t sharedAccountPort = accountPort;
    for (const auto& host : settings.getStrings("/account/hosts")) {
        auto server = std::make_unique<ls::AccountServer>(key, host);
        server->setLedger(ledger);
        if (server->start(sharedAccountPort)) {
            sharedAccountPort = server->port();
            std::printf("account server listening on udp %s:%u\n", host.c_str(), server->port());
            accounts.push_back(std::move(server));
        } else {
            std::printf("account server: cannot bind udp %s:%u (skipped)\n", host.c_str(),
                        sharedAccountPort);
        }
    }
    if (accounts.empty()) {
        std::fprintf(stderr, "localservice: no account server could start\n");
        return 1;
    }

    // The media server binds first: the room names its port.
    std::unique_ptr<ls::MediaService> media;
    try {
        media = std::make_unique<ls::MediaService>(mediaPort);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "localservice: %s for the media server\n", e.what());
        return 1;
    }

    ls::room::RoomServer room(key);
    ls::room::RoomScript script;
    script.answer.token = roomToken;
    script.answer.topic = "local room";
    script.answer.salutatory = "welcome to the local service";
    script.answer.roomState = 3;  // public chat and flowers allowed
    room.setScript(script);
    ls::room::SmallRoomConfig roomConfig;
    // The media server as the room names it: the address as a number whose
    // most significant byte is the first octet, which is how the client reads
    // it (127.0.0.1).
    roomConfig.mediaServers = {{"avs-local", 0x7f000001, media->port()}};
    // Mics 1 to 3, the numbers the client opens the media of.
    roomConfig.firstMicIndex = 1;
    // Everybody may chat in public and in private and send flowers; a gift
    // answer says 1 when sent and 15 when the balance is too low.
    roomConfig.userStateBits = 0x3800;
    roomConfig.giftSentResult = 1;
    roomConfig.giftRefusedResult = 15;
    roomConfig.ledger = ledger;
    ls::room::SmallRoom smallRoom(room, roomConfig);
    // Three residents on the three mics, each sending AAC and H.264 at 320x240.
    const struct {
        int64_t id;
        const char* name;
    } residents[3] = {{776, "bob"}, {777, "alice"}, {778, "carol"}};
    for (int mic = 0; mic < 3; ++mic) {
        smallRoom.addResident(residents[mic].id, residents[mic].name, uint16_t(mic + 1));
        ls::room::SmallRoom::Speaker streams;
        streams.videoCodec = 7;  // x264: the streams' payload type
        streams.width = 320;
        streams.height = 240;
        smallRoom.putOnMic(mic, residents[mic].id, streams);
    }
    if (!room.start(roomPort)) {
        std::fprintf(stderr,
                     "localservice: cannot listen on tcp 127.0.0.1:%u for the room server\n",
                     roomPort);
        return 1;
    }
    std::printf("room server listening on tcp 127.0.0.1:%u\n", room.port());

    ls::PushServer push;
    std::atomic<int> pushLogins{0};
    push.setObserver([&](const std::string& event) {
        if (event.rfind("login ", 0) == 0) pushLogins.fetch_add(1);
    });
    if (!push.start(pushPort)) {
        std::fprintf(stderr,
                     "localservice: cannot listen on tcp 127.0.0.1:%u for the push server\n",
                     pushPort);
        return 1;
    }
    std::printf("push server listening on tcp 127.0.0.1:%u\n", push.port());

    media->setHistoryLimit(4096);  // runs for hours: keep only the recent history
    ls::MediaSessionScript mediaScript(*media);
    mediaScript.requireToken(roomToken);
    ls::FixtureStreamer streamer(*media);
    std::vector<ls::MicNoticeEntry> notice;
    bool streams = true;
    for (int mic = 0; mic < 3; ++mic) {
        const auto speaker = smallRoom.speakerOn(mic);
        notice.push_back({speaker.userId, speaker.audioChannel, speaker.videoChannel});
        ls::StreamMic s;
        s.mic = mic + 1;  // the engine numbers mics from 1
        s.audioChannel = speaker.audioChannel;
        s.videoChannel = speaker.videoChannel;
        s.aacPath = fixtureDir + "/aac_44100.aac";
        s.h264Path = fixtureDir + "/h264_320x240.h264";
        s.sampleRate = int(speaker.sampleRate);
        s.fps = speaker.fps;
        streams = streams && streamer.addMic(s);
    }
    if (!streams)
        std::printf(
            "media server: no streams in %s (build the media_fixtures target); joins are "
            "answered, nothing is streamed\n",
            fixtureDir.c_str());
    // Each client's stop and resume choices hold for its own membership.
    streamer.followClients(mediaScript);
    std::printf("media server listening on udp 127.0.0.1:%u\n", media->port());

    ls::web::OpenPlatformConfig openConfig;
    openConfig.appKey = settings.getString("/microblog/appKey", openConfig.appKey);
    openConfig.appSecret = settings.getString("/microblog/appSecret", openConfig.appSecret);
    openConfig.redirectURI =
        settings.getString("/microblog/appRedirectURI", openConfig.redirectURI);
    openConfig.signInPage = true;  // a person signs in on a page
    ls::web::OpenPlatform openPlatform(openConfig);
    ls::web::PayServiceConfig payConfig;
    payConfig.productName = settings.getString("/purchase/productName", "LumoraIpad");
    payConfig.ledger = ledger;
    ls::web::PayService pay(payConfig);  // outlives the stand-in that calls it
    ls::web::PassportService passport;   // so does the passport service
    ls::web::WebStandin web;
    {
        const auto webPort = static_cast<uint16_t>(settings.getInt("/web/port", 8080));
        ls::web::SigningKeys keys;
        keys.recharge = settings.getString("/web/keys/recharge");
        keys.statistics = settings.getString("/web/keys/statistics");
        keys.passport = settings.getString("/web/keys/passport");
        keys.qq = settings.getString("/web/keys/qq");
        keys.tolviSalt = settings.getString("/web/keys/tolviSalt");
        keys.login = settings.getString("/web/keys/login");
        keys.pay = settings.getString("/web/keys/pay");
        keys.game = settings.getString("/web/keys/game");
        web.setSigningKeys(keys);
        if (!web.start(webPort)) {
            std::fprintf(stderr,
                         "localservice: cannot listen on tcp 127.0.0.1:%u for the web stand-in\n",
                         webPort);
            return 1;
        }
        ls::web::SmallServiceConfig webConfig;
        webConfig.roomPort = room.port();
        webConfig.mediaPort = media->port();
        webConfig.pictureBase = web.base();
        webConfig.artworkDir = RC_DEFAULT_ARTWORK_DIR;
        webConfig.searchRooms = int(settings.getInt("/web/searchRooms", 0));
        ls::web::installSmallService(web, webConfig);
        ls::web::installHallService(web, webConfig);
        ls::web::OtherServicesConfig otherConfig;
        otherConfig.pictureBase = web.base();
        otherConfig.userPassword.clear();  // any password the test key decrypts
        otherConfig.ledger = ledger;
        ls::web::installOtherServices(web, otherConfig);
        ls::web::installPhotoWall(web);
        openPlatform.install(web);
        ls::web::WebPages::install(web);
        pay.install(web);
        passport.install(web);
        // A client's end-to-end run has alice say a line to it here
        // (?to=USER&text=UTF-8), ...
        web.respond("/localservice/residentSays", [&smallRoom](const ls::web::LoggedRequest& r) {
            ls::web::Answer a;
            const auto to = r.value("to");
            const auto text = r.value("text");
            int64_t user = 0;
            try {
                user = to ? std::stoll(*to) : 0;
            } catch (const std::exception&) {
                user = 0;
            }
            if (user <= 0 || !text) {
                a.status = 400;
                a.body = "to and text wanted";
                return a;
            }
            smallRoom.say(777, user, 2, platform::utf8ToGb(*text));
            a.body = "said";
            return a;
        });
        // ... and a lost room connection here.
        web.respond("/localservice/dropRoomSession", [&room](const ls::web::LoggedRequest&) {
            ls::web::Answer a;
            auto session = room.session();
            if (session) session->close();
            a.body = session ? "closed" : "none";
            return a;
        });
        std::printf("web stand-in listening on tcp 127.0.0.1:%u\n", web.port());
        if (auto extra = settings.get("/web/extraPorts"); extra && extra->is_array()) {
            for (const auto& p : *extra) {
                const auto port = static_cast<uint16_t>(p.get<int64_t>());
                if (web.addListener(port))
                    std::printf("web stand-in also listening on tcp 127.0.0.1:%u\n",
                                web.extraPorts().back());
                else
                    std::printf("web stand-in: cannot bind tcp 127.0.0.1:%u (skipped)\n", port);
            }
        }
    }
    std::printf("localservice ready; Ctrl-C stops it\n");
    std::fflush(stdout);

    int pushed = 0;
    size_t joinsSeen = 0;
    uint16_t noticeSequence = 2;  // the engine reads notices numbered from 2
    bool streaming = false;
    std::string lastClient;
    for (;;) {
        const timespec tick{0, 100 * 1000 * 1000};
        const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        if (sig == SIGINT || sig == SIGTERM) break;
        // Each push login gets one message (sent from here, not from the
        // server's own thread).
        for (int n = pushLogins.load(); pushed < n; ++pushed)
            push.push(0, "hello from the local push server");
        // Each accepted join: the media goes to that client, which first
        // learns who speaks on which channels.
        const auto joins = mediaScript.joins();
        for (; joinsSeen < joins.size(); ++joinsSeen) {
            const auto& j = joins[joinsSeen];
            const std::string client = j.address + ":" + std::to_string(j.port);
            const bool preview = j.packType == 103 && !j.strToken.empty();
            if ((!preview && j.token != roomToken) || client == lastClient)
                continue;  // refused, or a repeat
            lastClient = client;
            mediaScript.sendMicNotice(noticeSequence++, notice);
            if (streams && !streaming) {
                streamer.start();
                streaming = true;
            }
        }
    }
    streamer.stop();
    media->stop();
    std::printf("localservice stopping\n");
    web.stop();
    push.stop();
    room.stop();
    for (auto& a : accounts) a->stop();
    std::printf("localservice stopped\n");
    return 0;
}
