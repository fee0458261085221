// The IPv4 addresses the resolver gives for this host's name, in its order:
// what the engine's sockets name as their local address (the last one).
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace rctest {

inline std::vector<std::string> hostNameAddresses() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0) return {};
    std::vector<std::string> out;
    for (addrinfo* i = list; i; i = i->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr, text,
                  sizeof text);
        out.emplace_back(text);
    }
    freeaddrinfo(list);
    return out;
}

}  // namespace rctest
