#include "omgSDK/RoomKernel/ONetSocket/CONetSelect.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

CONetSelect::CONetSelect() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CONetSelect::~CONetSelect() {
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void CONetSelect::Wake() {
    if (m_wakeFd < 0) return;
    uint64_t one = 1;
    ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    (void)n;
}

int CONetSelect::Select(int flag, int timeoutMs) {
    CONetSocket* socket = m_pSocket.load();
    m_revents = 0;
    if (socket == nullptr || flag != 0) return 0;
    pollfd fds[2] = {};
    int count = 0;
    fds[count++] = {m_wakeFd, POLLIN, 0};
    const int fd = socket->Descriptor();
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    int r = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (fds[0].revents & POLLIN) {
        uint64_t value = 0;
        ssize_t n = ::read(m_wakeFd, &value, sizeof value);
        (void)n;
    }
    if (r < 0 && errno != EINTR) return -1;
    if (count > 1) m_revents = fds[1].revents;
    return 1;  // the write side of a UDP socket is always ready
}

int CONetSelect::DealEvents(int selectResult) {
    if (selectResult < 1) return 0;
    CONetSocket* socket = m_pSocket.load();
    if (socket == nullptr) return -1;
    if (socket->Descriptor() >= 0 && (m_revents & (POLLERR | POLLNVAL))) {
        socket->Close(1);
        return -1;
    }
    if (socket->Flush() == -1) return -1;
    if (socket->Descriptor() >= 0 && (m_revents & POLLIN)) return socket->Receive() == 1 ? 2 : -1;
    return 1;
}
