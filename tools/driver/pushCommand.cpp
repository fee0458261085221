// driver push: logs in to a push server and prints every pushed text.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RoomKernel/api/IMpsKernel.h"
#include "RoomKernel/api/IMpsProcess.h"
#include "RoomKernel/api/ISdkKernel.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/push/MpsPackets.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"

namespace {

// Limits the trial connection of canConnect, not the push client's own connecting.
constexpr int kConnectTimeoutMs = 5000;

// Runs the room client's tasks at once on its network thread, as the
// application does, and prints each pushed text as one UTF-8 line.
class PrintingReceiver : public ISdkProcess, public IMpsProcess {
  public:
    // Must be set before the receiver is handed to the kernel, since OnTaskReady uses it without a
    // check.
    ISdkKernel* kernel = nullptr;
    // Answers for service 400 and gives null for the rest. The cast matters: the class has two
    // bases, and a void pointer must hold the address of the IMpsProcess part for the reader to
    // cast it back.
    bool QueryInterface(int serviceId, void** out) override {
        *out = serviceId == 400 ? static_cast<IMpsProcess*>(this) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override { kernel->RunTasks(); }
    void OnMpsNotify(unsigned char charset, const char* text) override {
        std::printf("push charset %u: %s\n", charset, MpsTextToUtf8(charset, text).c_str());
        // Flushed per text, because output to a pipe or file is otherwise held in a buffer and
        // would appear late.
        std::fflush(stdout);
    }
};

// Whether a TCP connection to host:port can be made within timeoutMs; the
// reason in *why when not. The push client itself retries quietly for ever,
// so a server that is not there is told here, before the client starts.
bool canConnect(const std::string& host, int port, int timeoutMs, std::string* why) {
    addrinfo hints{};
    // IPv4 alone is asked for, matching the AF_INET socket below; the first address found is the
    // one tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (r != 0 || found == nullptr) {
        *why = std::string("no address for the host: ") + gai_strerror(r);
        return false;
    }
    // Non-blocking, so that connect returns at once with EINPROGRESS and poll can bound the wait.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            // The socket becomes writable on success and on failure alike, so SO_ERROR is read to
            // tell them apart: 0 for connected, ECONNREFUSED for a refusal. A poll result of 0
            // means the time ran out.
            const int ready = poll(&p, 1, timeoutMs);
            socklen_t n = sizeof error;
            if (ready == 1)
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n);
            else
                error = ready == 0 ? ETIMEDOUT : errno;
        }
    }
    // Not freed earlier, as connect reads the address from it. The cause is already held in error,
    // so closing the socket cannot overwrite it through errno.
    freeaddrinfo(found);
    if (fd >= 0) close(fd);
    if (error != 0) *why = std::strerror(error);
    return error == 0;
}

int runPush(const driver::Args& args) {
    auto& settings = platform::Settings::instance();
    const std::string host =
        args.has("--host") ? args.text("--host") : settings.getString("/push/host", "127.0.0.1");
    const int64_t port =
        args.has("--port") ? args.number("--port") : settings.getInt("/push/port", 5000);
    const long long user = args.number("--user");
    const int seconds = int(args.number("--seconds"));
    // --port is limited by its option, but the setting is not. Without this check a port of 70000
    // would be cut to 4464 by the cast to unsigned short.
    if (port <= 0 || port > 65535)
        return args.usageError("the /push/port setting is not a port: give --port PORT");

    std::string why;
    if (!canConnect(host, int(port), kConnectTimeoutMs, &why))
        return args.failure("cannot connect to the push server " + host + ":" +
                            std::to_string(port) + ": " + why);

    // Static, so that it outlives this function: the kernel is given a pointer to it and is not
    // released here.
    static PrintingReceiver receiver;
    ISdkKernel* kernel = nullptr;
    CreateSdkKernel(&kernel);
    receiver.kernel = kernel;
    kernel->SetProcess(&receiver);
    kernel->SetUserInfo(user, "", "", 0);
    void* service = nullptr;
    if (!kernel->QueryKernel(400, &service)) return args.failure("no push service");
    auto* mps = static_cast<IMpsKernel*>(service);
    mps->SetClientType(33);
    if (!mps->Connect(host.c_str(), static_cast<unsigned short>(port)))
        return args.failure("cannot connect to " + host + ":" + std::to_string(port));
    std::printf("push client for user %lld on %s:%d; end with end of input%s\n", user, host.c_str(),
                int(port), seconds > 0 ? " or after --seconds" : "");
    std::fflush(stdout);
    // Wait for end of input (or the time limit) without handling signals.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool input = true;
    // Ends when the time is up, when poll fails, or at end of input if no time limit was given.
    // Pushed texts are not handled here; the receiver prints them from its callback.
    for (;;) {
        // -1 makes poll wait without limit. With --seconds the remaining time is worked out anew
        // on each turn, so typed input does not prolong the run.
        int wait = -1;
        if (seconds > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            wait = static_cast<int>(left);
        }
        // poll ignores a negative descriptor, so once the input has ended this is a plain wait for
        // the remaining time.
        pollfd in{input ? 0 : -1, POLLIN, 0};
        int r = ::poll(&in, 1, wait);
        if (r < 0) break;
        if (r == 1) {
            char buf[256];
            // What is typed is thrown away; just the end of input or a read error counts.
            if (::read(0, buf, sizeof buf) <= 0) {
                if (seconds <= 0) break;
                // An ended input is always ready to read, so watching it further would make the
                // loop spin until the time is up.
                input = false;  // no input to watch: run for the time given
            }
        }
    }
    mps->Close();
    return 0;
}

// --host and --port have no default here, because runPush uses their absence to fall back to the
// settings.
driver::DriverCommandRegistration pushCommandRegistration({
    .name = "push",
    .summary = "logs in to the push server and prints what it pushes",
    .about = "Logs in to the push server (settings /push/host, /push/port by default) and prints "
             "every pushed text as UTF-8 until end of input or N seconds. Fails when the push "
             "server cannot be reached at the start.",
    .options = driver::Options()
                   .text("--host", "HOST", "the push server")
                   .nonEmpty()
                   .number("--port", "PORT", 1, 65535, "its port")
                   .number("--user", "ID", 1, driver::kMaxId, "the user (id 0 never connects)")
                   .required()
                   .number("--seconds", "N", 0, driver::kMaxSeconds,
                           "how long to run, 0 until end of input")
                   .byDefault("0"),
    .run = runPush,
});

}  // namespace
