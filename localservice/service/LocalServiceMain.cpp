// localservice: the account, room and push stand-ins together on loopback, on
// the ports of the settings (config/*.json, laid over by --config FILE):
//   /account/hosts, /account/port   account server (UDP), one per host that binds
//   /room/port                      room server (TCP) with a small room
//   /push/port                      push server (TCP); each login gets one push text
// Prints where each listens and stops cleanly on Ctrl-C (SIGINT) or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "localservice/account/AccountServer.h"
#include "localservice/push/PushServer.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "platform/foundation/Settings.h"

int main(int argc, char** argv) {
    // Block the stop signals before any thread starts, so that only the wait
    // below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    auto& settings = platform::Settings::instance();
    if (!settings.loadFromArgs(argc, argv, &error)) {
        std::fprintf(stderr, "localservice: %s\n", error.c_str());
        return 2;
    }
    const std::string key = settings.getString("/crypto/sharedKey");
    const auto accountPort = static_cast<uint16_t>(settings.getInt("/account/port", 4001));
    const auto roomPort = static_cast<uint16_t>(settings.getInt("/room/port", 4100));
    const auto pushPort = static_cast<uint16_t>(settings.getInt("/push/port", 5000));

    std::vector<std::unique_ptr<ls::AccountServer>> accounts;
    for (const auto& host : settings.getStrings("/account/hosts")) {
        auto server = std::make_unique<ls::AccountServer>(key, host);
        if (server->start(accountPort)) {
            std::printf("account server listening on udp %s:%u\n", host.c_str(), server->port());
            accounts.push_back(std::move(server));
        } else {
            std::printf("account server: cannot bind udp %s:%u (skipped)\n", host.c_str(), accountPort);
        }
    }
    if (accounts.empty()) {
        std::fprintf(stderr, "localservice: no account server could start\n");
        return 1;
    }

    ls::room::RoomServer room(key);
    ls::room::RoomScript script;
    script.answer.token = 4242;
    script.answer.topic = "local room";
    script.answer.salutatory = "welcome to the local service";
    room.setScript(script);
    ls::room::SmallRoom smallRoom(room);
    smallRoom.addResident(777, "alice", 2);
    smallRoom.putOnMic(1, 777);
    if (!room.start(roomPort)) {
        std::fprintf(stderr, "localservice: cannot listen on tcp 127.0.0.1:%u for the room server\n", roomPort);
        return 1;
    }
    std::printf("room server listening on tcp 127.0.0.1:%u\n", room.port());

    ls::PushServer push;
    std::atomic<int> pushLogins{0};
    push.setObserver([&](const std::string& event) {
        if (event.rfind("login ", 0) == 0) pushLogins.fetch_add(1);
    });
    if (!push.start(pushPort)) {
        std::fprintf(stderr, "localservice: cannot listen on tcp 127.0.0.1:%u for the push server\n", pushPort);
        return 1;
    }
    std::printf("push server listening on tcp 127.0.0.1:%u\n", push.port());
    std::printf("localservice ready; Ctrl-C stops it\n");
    std::fflush(stdout);

    int pushed = 0;
    for (;;) {
        const timespec tick{0, 100 * 1000 * 1000};
        const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        if (sig == SIGINT || sig == SIGTERM) break;
        // Each push login gets one message (sent from here, not from the
        // server's own thread).
        for (int n = pushLogins.load(); pushed < n; ++pushed) push.push(0, "hello from the local push server");
    }
    std::printf("localservice stopping\n");
    push.stop();
    room.stop();
    for (auto& a : accounts) a->stop();
    std::printf("localservice stopped\n");
    return 0;
}
