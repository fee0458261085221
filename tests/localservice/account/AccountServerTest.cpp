// The account stand-in on its own: it decodes a datagram built here byte by
// byte, answers with the request's sequence, and three instances share a port.
// Also runs the driver's account command against it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "localservice/account/AccountServer.h"
#include "tests/support/Wait.h"

namespace {

constexpr const char* kKey = "Tk7pQ2zM";

// A plain UDP peer that owns its socket and closes it on destruction. The socket is not bound by
// hand: the first Send gives it a local port, and answers come back to that port.
struct Client {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ~Client() { close(fd); }
    void Send(const ls::Bytes& b, uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Waits up to 5 seconds and returns empty bytes on a timeout or a failed read, so callers
    // check the size before parsing. A datagram beyond 4096 bytes would be cut.
    ls::Bytes Receive() {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return {};
        ls::Bytes b(4096);
        ssize_t n = recv(fd, b.data(), b.size(), 0);
        b.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return b;
    }
};

TEST(AccountServer, AnswersAHeartbeatWithTheRequestSequence) {
    ls::AccountServer server(kKey);
    ASSERT_TRUE(server.start());
    // Plain packet: 0 | L=14 | 500, user 10001, token 7 | seq 0x0102 | type 0 | need-reply 1 |
    // user.
    ls::Bytes plain = ls::unhex(
        "00 0e 00 f4 01 11 27 00 00 00 00 00 00 07 00 00 00 02 01 00 01"
        " 11 27 00 00 00 00 00 00");
    // The plain packet has 29 bytes; with the cipher's 2-byte length that is 31, padded to 32. The
    // outer prefix 36 counts these 32 and the 4 trailing bytes, but not itself.
    ls::Bytes sealed = ls::ReferenceBlowfish(kKey).encrypt(plain);
    ASSERT_EQ(sealed.size(), 32u);
    ls::Writer d;
    d.u16(36).raw(sealed).raw(ls::unhex("92 8a 01 00"));
    Client client;
    client.Send(d.bytes(), server.port());
    ls::Bytes answer = client.Receive();
    ASSERT_EQ(answer.size(), 30u);  // L = 2: 17 plain bytes, 24 enciphered
    ls::Reader r(answer);
    EXPECT_EQ(r.u16(), 28);
    auto open = ls::ReferenceBlowfish(kKey).decrypt(r.raw(24));
    ASSERT_TRUE(open);
    // f5 01 is 501, the answer to 500, and 02 01 repeats the request's sequence, low byte first.
    // In both packets L is the plain size less 15: 29 - 15 = 14 and 17 - 15 = 2.
    EXPECT_EQ(ls::hex(*open),
              ls::hex(ls::unhex("00 02 00 f5 01 02 01 01 00 11 27 00 00 00 00 00 00")));
    EXPECT_EQ(server.count(500), 1u);
    EXPECT_EQ(server.last(500)->userId, 10001);
}

// The first datagram has a correct prefix of 4 but no room for an 8-byte cipher block; the second
// announces 28 bytes and carries one. The wait is needed because the server may count after the
// send has returned, and the exact check then catches a datagram counted twice.
TEST(AccountServer, CountsWhatItCannotDecode) {
    ls::AccountServer server(kKey);
    ASSERT_TRUE(server.start());
    Client client;
    client.Send(ls::unhex("04 00 01 02 03 04"), server.port());
    client.Send(ls::unhex("1c 00 00"), server.port());
    ASSERT_TRUE(rctest::waitUntil([&] { return server.malformed() >= 2; }));
    EXPECT_EQ(server.malformed(), 2u);
    EXPECT_TRUE(server.packets().empty());
}

// The three can hold the same port because they use different loopback addresses.
TEST(AccountServer, ThreeInstancesShareOnePort) {
    std::array<std::unique_ptr<ls::AccountServer>, 3> trio;
    ASSERT_TRUE(ls::AccountServer::startTrio(trio, kKey));
    EXPECT_EQ(trio[0]->address(), "127.0.0.1");
    EXPECT_EQ(trio[2]->address(), "127.0.0.3");
    EXPECT_EQ(trio[1]->port(), trio[0]->port());
    EXPECT_EQ(trio[2]->port(), trio[0]->port());
}

// Runs the driver through a shell. The redirect merges standard error into the pipe, so the
// password check covers both streams. pclose gives the status of the pipeline's last command, the
// driver, and not that of echo.
TEST(AccountDriver, PrintsEveryCallbackOfASession) {
    const std::string driver = std::string(RC_BINARY_DIR) + "/tools/driver/driver";
    if (access(driver.c_str(), X_OK) != 0) GTEST_SKIP() << "driver not built";
    ls::AccountServer server(kKey);
    ASSERT_TRUE(server.start());
    // The room name is stored in GB and expected in UTF-8 below, so it has to be converted on the
    // way to the output.
    server.setRooms(1, {{ls::gb("大厅"), 1001}});
    const std::string command = "echo pw-secret | " + driver + " account --host 127.0.0.1 --port " +
                                std::to_string(server.port()) +
                                " --user alice --password-file - --session 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char line[1024];
    while (fgets(line, sizeof line, out) != nullptr) text += line;
    EXPECT_EQ(pclose(out), 0) << text;
    EXPECT_NE(text.find("OnLoginRet result=1 userId=10001 failReason=\"\" isNew=0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("OnUserInfo userId=10001 name=\"tester\""), std::string::npos) << text;
    EXPECT_NE(text.find("OnStoreRoomList count=1 1001:\"大厅\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OnUserValue userId=10001 valueSum=1234 count=2"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Logout\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw-secret"), std::string::npos) << text;
    EXPECT_EQ(server.count(401), 1u);
}

// Secrets stay off the command line: from a file or standard input; the
// old flag is refused with a message naming the new one, and nothing is sent.
// The password never shows in the output.
TEST(AccountDriver, PasswordComesFromAFileOrStandardInput) {
    const std::string driver = std::string(RC_BINARY_DIR) + "/tools/driver/driver";
    if (access(driver.c_str(), X_OK) != 0) {
        // Under CI a missing driver is a failure, so that a build that leaves it out cannot pass
        // as a skip.
        if (std::getenv("CI")) FAIL() << "driver not built";
        GTEST_SKIP() << "driver not built";
    }
    ls::AccountServer server(kKey);
    ASSERT_TRUE(server.start());
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/driver-secret-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "pw-secret\n", 10), 10);
    close(fd);
    const std::string base = driver + " account --host 127.0.0.1 --port " +
                             std::to_string(server.port()) + " --user alice ";
    struct Case {
        const char* name;
        std::string command;
        bool refused;
    } cases[] = {
        {"file", base + "--password-file " + path + " 2>&1", false},
        {"stdin", "echo pw-secret | " + base + "--password-file - 2>&1", false},
        {"old flag", base + "--password pw-secret 2>&1", true},
    };
    // Logins the server should have seen so far: 1 after file, 2 after stdin. The refused case
    // compares without adding, which shows that no login was sent.
    size_t logins = 0;
    for (const Case& c : cases) {
        FILE* out = popen(c.command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char line[1024];
        while (fgets(line, sizeof line, out) != nullptr) text += line;
        // pclose returns a wait status, so the exit code 2 needs WEXITSTATUS below; comparing the
        // raw value with 0 also rules out an end by signal.
        const int status = pclose(out);
        EXPECT_EQ(text.find("pw-secret"), std::string::npos) << c.name << "\n" << text;
        if (c.refused) {
            EXPECT_EQ(WEXITSTATUS(status), 2) << c.name << "\n" << text;
            EXPECT_NE(text.find("use --password-file FILE"), std::string::npos) << text;
            EXPECT_EQ(server.count(102), logins) << c.name;
            continue;
        }
        EXPECT_EQ(status, 0) << c.name << "\n" << text;
        EXPECT_NE(text.find("OnLoginRet result=1"), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(server.lastLogin()->digest, "eea3c14e628a928c8bfd9ee8") << c.name;
        EXPECT_EQ(server.count(102), ++logins);
    }
    unlink(path);
    FILE* out = popen((base + "--password-file /nonexistent/secret 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char line[1024];
    while (fgets(line, sizeof line, out) != nullptr) text += line;
    EXPECT_NE(pclose(out), 0);
    EXPECT_NE(text.find("cannot read --password-file"), std::string::npos) << text;
}

}  // namespace
