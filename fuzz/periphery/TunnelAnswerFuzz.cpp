// What an HTTP proxy and the relay answer when a stream socket connects
// through them: the proxy's status line (read from a stream) and the
// relay's framed connect answer, with the stream bytes behind it.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/CBlowfish.h"
#include "media/engine/proxies/CTcpByHttpProxy.h"
#include "media/engine/proxies/HttpProxyTunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CBlowfish cipher("Tk7pQ2zM");
    if (size > 1024) size = 1024;  // one receive of the answer
    std::vector<uint8_t> rest;
    if (CTcpByHttpProxy::ReadConnectAnswer(data, int(size), &rest, &cipher) == 1 &&
        rest.size() > size)
        __builtin_trap();

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    if (size > 0) (void)!write(pair[0], data, size);
    shutdown(pair[0], SHUT_WR);
    HttpProxyReadAnswer(pair[1]);
    close(pair[0]);
    close(pair[1]);
    return 0;
}
