// localservice-push: the push server stand-in as a program. Listens on
// 127.0.0.1 and reads commands from standard input:
//   push <charset 0|1|2> <text>   push a text (charsets 1 and 2 are sent as GB 18030 bytes)
//   answer <result>...            results of the next logins (0, 1 redirect, 2, other)
//   redirect <host> <port>        target of a result-1 answer
//   close                         close every client connection
//   quit
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "localservice/push/PushServer.h"

int main(int argc, char** argv) {
    uint16_t port = 5000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--port") port = static_cast<uint16_t>(std::atoi(argv[i + 1]));
    ls::PushServer server;
    server.setObserver([](const std::string& e) {
        std::printf("%s\n", e.c_str());
        std::fflush(stdout);
    });
    if (!server.start(port)) {
        std::fprintf(stderr, "localservice-push: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", server.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "push") {
            int charset = 0;
            in >> charset;
            std::string text;
            std::getline(in >> std::ws, text);
            server.push(static_cast<uint8_t>(charset), charset == 0 ? text : ls::gb(text));
        } else if (cmd == "answer") {
            std::vector<uint16_t> results;
            int r;
            while (in >> r) results.push_back(static_cast<uint16_t>(r));
            server.setAnswers(results);
        } else if (cmd == "redirect") {
            std::string host;
            int p = 0;
            in >> host >> p;
            server.setRedirect(host, static_cast<uint16_t>(p));
        } else if (cmd == "close") {
            server.closeClients();
        } else if (cmd == "quit") {
            break;
        } else if (!cmd.empty()) {
            std::fprintf(stderr, "unknown command: %s\n", cmd.c_str());
        }
    }
    server.stop();
    return 0;
}
