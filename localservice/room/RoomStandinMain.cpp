// room_standin: the room-server stand-in as a program, for trying the driver
// by hand. It listens on --port (default: the setting /room/port), answers
// every login with --result (0), and after each key agreement sends one
// enciphered notice (5424) and one plain one (5533).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "localservice/room/RoomServer.h"
#include "platform/foundation/Settings.h"

// Exit codes: 2 when the settings cannot be loaded, 1 when the port cannot be listened on, 0 after
// SIGINT or SIGTERM.
int main(int argc, char** argv) {
    std::string error;
    if (!platform::Settings::instance().loadFromArgs(argc, argv, &error)) {
        std::fprintf(stderr, "room_standin: %s\n", error.c_str());
        return 2;
    }
    auto& settings = platform::Settings::instance();
    int port = static_cast<int>(settings.getInt("/room/port", 4100));
    int result = 0;
    // The bound i + 1 < argc keeps argv[i + 1] inside the array, so an option given last without a
    // value is ignored. When an option is repeated the last one wins, and atoi turns text that is
    // not a number into 0.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port") port = std::atoi(argv[i + 1]);
        if (a == "--result") result = std::atoi(argv[i + 1]);
    }
    ls::room::RoomServer server(settings.getString("/crypto/sharedKey"));
    ls::room::RoomScript script;
    script.answer.result = static_cast<uint8_t>(result);
    script.answer.reason = "scripted failure";
    script.answer.token = 4242;
    script.answer.topic = "stand-in room";
    script.answer.salutatory = "welcome";
    server.setScript(script);
    if (!server.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "room_standin: cannot listen on port %d\n", port);
        return 1;
    }
    std::printf("room_standin: listening on 127.0.0.1:%u\n", server.port());
    // Standard output is fully buffered when it is not a terminal; without the flush a script
    // reading it through a pipe would not see the line that says the port is ready.
    std::fflush(stdout);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Counts the agreements already dealt with. After two of them the loop waits for a third, and
    // the count moves on even when no session is left to send to.
    size_t agreed = 0;
    for (;;) {
        // Every new agreement gets its two notices.
        if (server.events().waitFor("key-agreed", agreed + 1, std::chrono::milliseconds(200))) {
            ++agreed;
            if (auto s = server.session()) {
                s->sendEnciphered(ls::Writer()
                                      .u16(5424)
                                      .text16(ls::gb("公告"))
                                      .u16(1)
                                      .u16(0)
                                      .text16("host")
                                      .text16(ls::gb("欢迎光临"))
                                      .take());
                s->sendInner(ls::Writer().u16(5533).i64(s->userId()).u32(1).take());
            }
        }
        timespec zero{0, 0};
        // The zero timeout only polls for a pending signal, so the wait of up to 200 ms above is
        // what paces the loop.
        if (sigtimedwait(&set, nullptr, &zero) > 0) break;
    }
    server.stop();
    return 0;
}
