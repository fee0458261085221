// A receiver report reaches its receive channel wherever it stands in the
// compound: the channel reads the report that holds its block.
#include <gtest/gtest.h>

#include <string>

#include "localservice/common/Bytes.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/session/CRtpSession.h"
#include "platform/foundation/Clock.h"

namespace {

// RR from sender 0 with one block for SSRC 42: fraction lost 64 (a quarter).
const char* kReport =
    "81 c9 00 07 | 00 00 00 00 | 00 00 00 2a | 40 | 00 00 03 | 00 00 00 09 | 00 00 00 00 "
    "| 00 00 00 00 | 00 00 00 00";
// The length field counts 32-bit words less one: 2 here means 12 bytes, so a report placed behind
// this packet starts at offset 12.
const char* kSdes = "81 ca 00 02 | 00 00 00 00 | 01 01 30 00";
// The low five bits of 0x80 are zero, so this report carries no block and has no loss figure;
// length 6 gives 28 bytes.
const char* kSenderReport =
    "80 c8 00 06 | 00 00 00 00 | 00 00 00 01 | 00 00 00 02 | 00 00 00 00 | 00 00 00 00 "
    "| 00 00 00 00";

struct CompoundCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string hex;
};

class RtcpCompound : public ::testing::TestWithParam<CompoundCase> {};

TEST_P(RtcpCompound, ReceiverReportSetsThePeerLossWhereverItStands) {
    // Declared before the session so that it is destroyed after it.
    platform::ManualClock clock(1'000'000);
    CRtpSession session(clock);
    ASSERT_EQ(session.AddTerminal(5), 1);
    STRU_CHANNEL_PARAMS params;
    params.mbyVideo = kMediaVideo;
    params.mbyCodec = media::kCodecX264;
    params.miWidth = 176;
    params.miHeight = 144;
    // SSRC 42 is the 0x2a in kReport's block; the two must stay equal.
    ASSERT_EQ(session.CreateRecvChannel(5, 42, kMediaVideo, params, 0), 1);
    const ls::Bytes compound = ls::unhex(GetParam().hex);
    session.OnDatagram(compound.data(), int(compound.size()), "127.0.0.1", 9000, 0);
    // No loss fraction is negative, so -1 cannot pass for a reported value.
    float loss = -1;
    ASSERT_EQ(session.WithRecvChannel(42,
                                      [&](CRecvChannel& c) {
                                          loss = c.PeerLoss();
                                          return 1;
                                      }),
              1);
    // 64 / 256 = 0.25.
    EXPECT_FLOAT_EQ(loss, 0.25f);
    session.CloseAll();
}

// The receiver report starts at byte 0, 12 and 40 (28 + 12) in turn.
INSTANTIATE_TEST_SUITE_P(
    Rtcp, RtcpCompound,
    ::testing::Values(CompoundCase{"first", std::string(kReport) + "|" + kSdes},
                      CompoundCase{"second", std::string(kSdes) + "|" + kReport},
                      CompoundCase{"after_a_sender_report",
                                   std::string(kSenderReport) + "|" + kSdes + "|" + kReport}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
