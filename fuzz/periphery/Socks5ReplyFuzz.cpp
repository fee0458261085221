// A SOCKS5 server's replies, arriving on a stream, through the reply reader.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "media/engine/proxies/CSocks5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) size = 1024;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    if (size > 0) (void)!write(pair[0], data, size);
    shutdown(pair[0], SHUT_WR);
    CSocks5 s;
    // What came behind the reply is handed on as stream bytes: never more
    // than arrived.
    if (s.ReadReply(pair[1]) == 1 && s.TakeLeftover().size() + 4 > size) __builtin_trap();
    close(pair[0]);
    close(pair[1]);
    return 0;
}
