// The relay frame, the relay's configuration file and the CONNECT request,
// against bytes written out by hand and the reference cipher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "crypto/CBlowfish.h"
#include "localservice/common/Bytes.h"
#include "localservice/common/ReferenceBlowfish.h"
#include "localservice/relay/RelayService.h"
#include "media/engine/proxies/CRelayFrameCodec.h"
#include "media/engine/proxies/CUdpSocketByTcp.h"
#include "media/engine/proxies/HttpProxyTunnel.h"
#include "media/engine/proxies/RXSocketIni.h"

namespace {

// Shared by the codec's cipher, the reference cipher and the relay service; they must agree on it
// to read each other's frames.
const std::string kKey = "Tk7pQ2zM";

// Pairs the codec under test with an independent cipher, so expected bytes do not come from the
// code being checked. The codec keeps a pointer to cipher_, which must therefore be declared
// before it.
class RelayFrameTest : public ::testing::Test {
  protected:
    CBlowfish cipher_{kKey};
    ls::ReferenceBlowfish reference_{kKey};
    CRelayFrameCodec codec_{&cipher_};

    // Allocates what FrameLength() promises, then cuts the buffer to the length WriteFrame()
    // reports, so the size checks in the tests see the real frame.
    ls::Bytes Frame(const ls::Bytes& m) {
        ls::Bytes out(size_t(CRelayFrameCodec::FrameLength(int(m.size()))));
        int n = 0;
        EXPECT_EQ(codec_.WriteFrame(m.data(), int(m.size()), out.data(), &n), 1);
        out.resize(size_t(n));
        return out;
    }
    // The buffer always has full size while cap is only what the codec is told, so a test can
    // provoke the size limit without a small buffer. Any result but 1 leaves m empty.
    int Read(ls::Bytes* m, uint16_t* seq = nullptr, int cap = 65535) {
        m->assign(65535, 0);
        int n = 0;
        int rc = codec_.ReadFrame(m->data(), cap, &n, seq);
        m->resize(rc == 1 ? size_t(n) : 0);
        return rc;
    }
};

TEST_F(RelayFrameTest, LayoutMatchesTheFieldTable) {
    // The codec steps the number before using it: set to 0x1233, the next frame carries 0x1234,
    // low byte first as 34 12.
    codec_.SetSequence(0x1233);
    ls::Bytes m = ls::unhex("aa bb cc dd ee ff");  // 6 bytes: N = 8
    ls::Bytes f = Frame(m);
    // Start marker 3, length 2, a fixed byte, sequence 2, body 8, end marker 3 and length again 2
    // make 21. The body is the message plus a two-byte envelope length, rounded up to 8: 6 + 2
    // gives 8, while 7 + 2 gives 16.
    ASSERT_EQ(f.size(), 21u);
    ls::Bytes body = reference_.encrypt(m);
    ASSERT_EQ(body.size(), 8u);
    ls::Bytes expected = ls::unhex("010203 0800 01 3412");
    expected.insert(expected.end(), body.begin(), body.end());
    ls::Bytes tail = ls::unhex("040506 0800");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ls::hex(f), ls::hex(expected));
    EXPECT_EQ(Frame(ls::unhex("01 02 03 04 05 06 07")).size(), 16u + 13u);  // 7 bytes: N = 16
}

TEST_F(RelayFrameTest, ReadsTheRelaysFrames) {
    ls::RelayService relay(kKey);
    ls::Bytes a = relay.frame(ls::unhex("00 7f000001 5000 0300 aabbcc"), 7);
    ls::Bytes b = relay.frame(ls::unhex("01 0a000001 1000"), 8);
    ls::Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    // Both frames go in with one append, as a single receive may deliver them; each read must take
    // off just one.
    ASSERT_EQ(codec_.Append(both.data(), int(both.size())), 1);
    ls::Bytes m;
    uint16_t seq = 0;
    ASSERT_EQ(Read(&m, &seq), 1);
    EXPECT_EQ(ls::hex(m), ls::hex(ls::unhex("00 7f000001 5000 0300 aabbcc")));
    EXPECT_EQ(seq, 7);
    ASSERT_EQ(Read(&m, &seq), 1);  // the second without another append
    EXPECT_EQ(seq, 8);
    EXPECT_EQ(Read(&m), CRelayFrameCodec::kTooShort);
}

TEST_F(RelayFrameTest, AFrameSplitOverThreeReceivesComesAfterTheThird) {
    ls::Bytes f = Frame(ls::Bytes(40, 0x5a));
    ls::Bytes m;
    // The 40-byte message makes a 61-byte frame (42 rounds up to 48, plus 13). The cut at 4 falls
    // between the two bytes of the length field, the cut at 30 inside the body.
    size_t cuts[] = {0, 4, 30, f.size()};
    for (int i = 0; i < 3; ++i) {
        codec_.Append(f.data() + cuts[i], int(cuts[i + 1] - cuts[i]));
        int rc = Read(&m);
        if (i < 2) {
            EXPECT_LT(rc, 0) << i;
        } else {
            EXPECT_EQ(rc, 1);
        }
    }
    EXPECT_EQ(m, ls::Bytes(40, 0x5a));
}

TEST_F(RelayFrameTest, GarbageIsDiscarded) {
    // Holds a genuine start marker and a plausible length of 8, but zeros where the end marker
    // belongs. The reader has to reject that candidate and search on to reach the real frame.
    ls::Bytes garbage = ls::unhex("ff 01 02 03 0800 01 0000 1122334455667788 000000 0800 99 98 97");
    ls::Bytes f = Frame(ls::unhex("0102"));
    ls::Bytes in = garbage;
    in.insert(in.end(), f.begin(), f.end());
    codec_.Append(in.data(), int(in.size()));
    ls::Bytes m;
    ASSERT_EQ(Read(&m), 1);
    EXPECT_EQ(ls::hex(m), "01 02");
    EXPECT_EQ(codec_.Buffered(), 0u);

    // Without any start marker the whole buffer is dropped, so junk cannot pile up until an append
    // overflows.
    ls::Bytes junk(100, 0x77);
    codec_.Append(junk.data(), int(junk.size()));
    EXPECT_EQ(Read(&m), CRelayFrameCodec::kNoStartMarker);
    EXPECT_EQ(codec_.Buffered(), 0u);
}

// Junk ahead of a frame, the whole split into two reads at every byte: the
// reader finds the frame after the second read, whatever the first held.
class RelayResync : public RelayFrameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RelayResync, JunkThenAFrameSplitAtEveryByteIsRead) {
    const ls::Bytes message = ls::unhex("00 7f000001 5000 0300 aabbcc");
    ls::Bytes in = ls::unhex(GetParam());
    const ls::Bytes f = Frame(message);
    in.insert(in.end(), f.begin(), f.end());
    // A fresh codec for each cut keeps one split's leftovers out of the next. The cut stops short
    // of the last byte, so the first read can never succeed: the frame's end is still to come.
    for (size_t cut = 1; cut < in.size(); ++cut) {
        CRelayFrameCodec codec(&cipher_);
        ASSERT_EQ(codec.Append(in.data(), int(cut)), 1);
        ls::Bytes m(65535);
        int n = 0;
        EXPECT_LT(codec.ReadFrame(m.data(), int(m.size()), &n, nullptr), 0) << cut;
        ASSERT_EQ(codec.Append(in.data() + cut, int(in.size() - cut)), 1);
        ASSERT_EQ(codec.ReadFrame(m.data(), int(m.size()), &n, nullptr), CRelayFrameCodec::kOk)
            << "split after " << cut << " of " << in.size();
        m.resize(size_t(n));
        EXPECT_EQ(ls::hex(m), ls::hex(message)) << cut;
        EXPECT_EQ(codec.Buffered(), 0u) << cut;
    }
}

// The two partial markers stand directly before a real one: "33 01" gives 33 01 01 02 03, where a
// reader that skips past the byte breaking its match would lose the frame. The last two look like
// frames until their tails are checked.
INSTANTIATE_TEST_SUITE_P(
    RelayFrameTest, RelayResync,
    ::testing::Values("ff",                                                           // one byte
                      "77 77 77 77 77 77 77 77 77 77 77 77 77 77 77 77 77 77 77 77",  // long
                      "33 01",                                          // a marker's first byte
                      "33 01 02",                                       // its first two bytes
                      "01 02 03 0400 01 0000 11223344 000000 0400 55",  // a frame, bad tail
                      "01 02 03 0800 01 0000 1122334455667788 040506 0900"));  // wrong length

// Hostile peer: a zero-length frame is taken off alone; nothing behind it
// waits or is lost.
TEST_F(RelayFrameTest, ZeroLengthFrameLosesNothingBehindIt) {
    ls::RelayService relay(kKey);
    ls::Bytes in = ls::unhex("010203 0000 01 0500 040506 0000");  // N = 0, sequence 5
    for (uint16_t k = 0; k < 50; ++k) {
        ls::Bytes f = relay.frame(ls::unhex("01 0a000001 1000"), uint16_t(10 + k));
        in.insert(in.end(), f.begin(), f.end());
    }
    ASSERT_EQ(codec_.Append(in.data(), int(in.size())), 1);
    ls::Bytes m;
    uint16_t seq = 0;
    // The sequence number is delivered even though the read reports an empty frame.
    EXPECT_EQ(Read(&m, &seq), CRelayFrameCodec::kEmptyFrame);
    EXPECT_EQ(seq, 5);
    // Consecutive numbers from 10 to 59 show that no frame was lost, repeated or reordered.
    for (uint16_t k = 0; k < 50; ++k) {
        ASSERT_EQ(Read(&m, &seq), 1) << k;
        EXPECT_EQ(seq, 10 + k);
    }
    EXPECT_EQ(codec_.Buffered(), 0u);
}

TEST_F(RelayFrameTest, BadFramesAreReportedAndDropped) {
    // A block whose envelope names more bytes than it holds does not decipher.
    ls::Bytes block = reference_.encrypt(ls::Bytes(6, 1));
    // Rewrite the envelope's length field: decipher, patch, encipher again.
    uint8_t plain[8];
    reference_.decryptBlock(block.data(), plain);
    // The envelope length is low byte first, so it now claims 255 bytes in a block that holds 6.
    plain[0] = 0xff;
    plain[1] = 0x00;
    reference_.encryptBlock(plain, block.data());
    ls::Bytes f = ls::unhex("010203 0800 01 0000");
    f.insert(f.end(), block.begin(), block.end());
    ls::Bytes tail = ls::unhex("040506 0800");
    f.insert(f.end(), tail.begin(), tail.end());
    codec_.Append(f.data(), int(f.size()));
    ls::Bytes m;
    EXPECT_EQ(Read(&m), CRelayFrameCodec::kDecipherFailed);

    ls::Bytes big = Frame(ls::Bytes(100, 3));
    codec_.Append(big.data(), int(big.size()));
    // The refused frame must also leave the buffer: were it still in front, the last read of this
    // test, with its full capacity, would return it instead of reporting the bad tail.
    EXPECT_EQ(Read(&m, nullptr, 50), CRelayFrameCodec::kMessageTooLarge);

    ls::Bytes wrongTail = Frame(ls::Bytes(6, 2));
    // Second byte from the end is the low byte of the closing length, changed from 8 to 9. The end
    // marker stays intact, so only the length comparison can object.
    wrongTail[wrongTail.size() - 2] = 9;
    codec_.Append(wrongTail.data(), int(wrongTail.size()));
    EXPECT_EQ(Read(&m), CRelayFrameCodec::kTrailingLength);
}

TEST_F(RelayFrameTest, OverflowAndLimits) {
    ls::Bytes chunk(40000, 0);
    EXPECT_EQ(codec_.Append(chunk.data(), int(chunk.size())), 1);
    // 40000 + 40000 bytes exceed what the codec will hold. The append fails and also empties the
    // buffer, so the first chunk goes as well.
    EXPECT_EQ(codec_.Append(chunk.data(), int(chunk.size())), -1);
    EXPECT_EQ(codec_.Buffered(), 0u);
    EXPECT_EQ(codec_.Append(nullptr, 3), -1);
    // 65530 + 2 envelope bytes round up to 65536, one more than the frame's two-byte length field
    // can express.
    ls::Bytes huge(65530, 0);
    ls::Bytes out(70000);
    int n = 0;
    EXPECT_EQ(codec_.WriteFrame(huge.data(), int(huge.size()), out.data(), &n), -1);
}

TEST(RelayMessageTest, MessagesMatchTheTable) {
    uint32_t a = 0;
    ASSERT_TRUE(ResolveIPv4("10.1.2.3", &a));
    // Addresses stay in dotted order, while ports and lengths go low byte first: 0x1bbc becomes bc
    // 1b and 443 becomes bb 01. The forms that take a name send a zero address and put the name,
    // with its length in front, after the port.
    EXPECT_EQ(ls::hex(relaymsg::Hello(a)), ls::hex(ls::unhex("01 00 0a010203 0000")));
    EXPECT_EQ(ls::hex(relaymsg::SendToAddress(a, 0x1bbc, "xy", 2)),
              ls::hex(ls::unhex("03 0a010203 bc1b 0200 7879")));
    EXPECT_EQ(ls::hex(relaymsg::SendToName("h.x", 80, "z", 1)),
              ls::hex(ls::unhex("06 00000000 5000 0300 682e78 0100 7a")));
    EXPECT_EQ(ls::hex(relaymsg::ConnectByAddress(a, 443)),
              ls::hex(ls::unhex("01 01 0a010203 bb01")));
    EXPECT_EQ(ls::hex(relaymsg::ConnectByName("ab", 443)),
              ls::hex(ls::unhex("01 01 00000000 bb01 0200 6162")));
}

TEST(RXSocketIniTest, TextAndNumberLookups) {
    std::string path =
        std::string(RC_BINARY_DIR) + "/rxsocket-test-" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream out(path);
        // Deliberately untidy: spaces around the section, key and value, mixed case, both kinds of
        // quotes, and an IP key in two sections so that a search running past its section would
        // show.
        out << "; relay\n[Other]\nIP=9.9.9.9\n  [ server ]  \n ip  =  \"10.0.0.7\"  \nPort=0x1F90\n"
               "Name='quoted value'\n[Next]\nPort=12\n";
    }
    char buf[64];
    struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {{"Server", "IP", "10.0.0.7"},
                 {"SERVER", "name", "quoted value"},
                 {"Server", "Missing", "dflt"},
                 {"Nope", "IP", "dflt"},
                 {"Other", "ip", "9.9.9.9"}};
    for (auto& c : cases) {
        // The default is cleaned like a value from the file: blanks and quotes go, leaving dflt.
        RXIniReadText(c.section, c.key, " 'dflt' ", buf, sizeof buf, path.c_str());
        EXPECT_STREQ(buf, c.expected) << c.section << "/" << c.key;
    }
    // A buffer of 4 takes three characters and the terminator; the result counts the characters
    // stored.
    EXPECT_EQ(RXIniReadText("Server", "IP", "", buf, 4, path.c_str()), 3);
    EXPECT_STREQ(buf, "10.");
    // Section names for numbers are exact: "[ server ]" is not "[Server]".
    EXPECT_EQ(RXIniReadNumber("Server", "Port", 80, path.c_str()), 80u);
    EXPECT_EQ(RXIniReadNumber("Next", "Port", 80, path.c_str()), 12u);
    // With the file gone, both lookups must fall back to their defaults; 13 is the length of
    // relay.example.
    std::remove(path.c_str());
    EXPECT_EQ(RXIniReadNumber("Next", "Port", 443, path.c_str()), 443u);
    EXPECT_EQ(RXIniReadText("Server", "IP", "relay.example", buf, sizeof buf, path.c_str()), 13);
}

TEST(HttpTunnelTest, ConnectRequestIsExact) {
    STRU_HTTP_PROXY p;
    SetHttpProxy(&p, "127.0.0.1", 3128, "user", "pass");
    EXPECT_EQ(HttpConnectRequest(p, "relay.example", 443),
              "CONNECT relay.example:443 HTTP/1.1\r\n"
              "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n"
              "Accept: */*\r\nContent-Type: text/html\r\nProxy-Connection: Keep-Alive\r\n"
              "Content-Length: 0\r\n\r\n");
    SetHttpProxy(&p, "127.0.0.1", 3128, "", "");
    // Empty credentials do not suppress the header: the lone colon between them is encoded, giving
    // Og==.
    EXPECT_NE(HttpConnectRequest(p, "r", 1).find("Basic Og==\r\n"), std::string::npos);
    // 90 bytes are 30 groups of three, hence 120 characters without padding. Encoders that wrap
    // long lines would break the text here, and a line break would split the request header.
    std::string long64 = Base64Encode(std::string(90, 'a'));
    EXPECT_EQ(long64.find('\r'), std::string::npos);
    EXPECT_EQ(long64.size(), 120u);
}

}  // namespace
