// The mic player's queueing rules on OpenAL Soft's own wave back end: long
// blocks (10 s, since the back end plays in real time and a loaded machine
// can take seconds over a test) stay queued for the length of a test, tiny
// ones (8 frames) are played out at once, so each rule can be reached
// without sleeping.
#include <gtest/gtest.h>

#include <vector>

#include "AlsoftHeadless.h"
#include "services/media/OpenALPlayer.h"
#include "tests/support/Wait.h"

using namespace services::media;

namespace {

const std::vector<uint8_t> kLong(10 * 44100 * 4, 0);  // 10 s of 16-bit stereo
const std::vector<uint8_t> kTiny(8 * 4, 0);           // 8 frames

class PlayerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)mediatest::alsoftWaveFile();
        player = OpenALPlayerCreate(nullptr, 3);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->device, nullptr) << "OpenAL Soft wave back end did not open";
        for (uint32_t row = 0; row < 3; ++row) {
            OpenALPlayerInitBuffers(player, row, 18);
            OpenALPlayerSetFormat(player, row, 44100, 2, 16);
        }
    }
    void TearDown() override { OpenALPlayerFree(player); }

    ALint queue(const std::vector<uint8_t>& block, uint32_t row = 0) {
        return OpenALPlayerQueuePCM(player, row, block.data(), uint32_t(block.size()));
    }
    ALint queued(uint32_t row = 0) { return OpenALPlayerQueuedCount(player, row); }
    ALint processed(uint32_t row = 0) {
        ALint n = 0;
        alGetSourcei(player->slots[row].source, AL_BUFFERS_PROCESSED, &n);
        return n;
    }
    bool playing(uint32_t row = 0) { return OpenALPlayerState(player, row) == AL_PLAYING; }

    OpenALPlayer* player = nullptr;
};

// Rule table: blocks fed in a row -> (queued, playing) after each.
struct StartRow {
    int block;
    ALint queuedAfter;
    bool playingAfter;
};

TEST_F(PlayerFixture, StartsAtFourthBlockCapsAtEighteenThenDrops) {
    const StartRow table[] = {
        {1, 1, false}, {2, 2, false},  {3, 3, false},  {4, 4, true},   {5, 5, true},
        {7, 7, true},  {17, 17, true}, {18, 18, true}, {19, 18, true}, {25, 18, true},
    };
    int fed = 0;
    for (const StartRow& row : table) {
        while (fed < row.block) {
            queue(kLong);
            ++fed;
        }
        EXPECT_EQ(queued(), row.queuedAfter) << "after block " << row.block;
        EXPECT_EQ(playing(), row.playingAfter) << "after block " << row.block;
    }
    EXPECT_EQ(player->slots[0].free, 0u);
    // The other mics are untouched.
    EXPECT_EQ(queued(1), 0);
    EXPECT_FALSE(playing(2));
}

TEST_F(PlayerFixture, KeepingUpHoldsSevenQueued) {
    for (int i = 0; i < 3; ++i) queue(kTiny);
    for (int i = 0; i < 4; ++i) queue(kLong);  // 4th block starts playback
    ASSERT_TRUE(playing());
    ASSERT_TRUE(rctest::waitUntil([&] { return processed() >= 3; }));
    ASSERT_EQ(queued(), 7);
    const uint32_t freeBefore = player->slots[0].free;
    for (int i = 0; i < 3; ++i) {
        queue(kLong);  // replaces one played buffer
        EXPECT_EQ(queued(), 7);
    }
    EXPECT_EQ(player->slots[0].free, freeBefore) << "no fresh pool buffer was taken";
}

TEST_F(PlayerFixture, DrySourceRestartsFromEmptyQueue) {
    for (int i = 0; i < 4; ++i) queue(kTiny);
    ASSERT_TRUE(rctest::waitUntil([&] { return !playing(); }));
    EXPECT_TRUE(player->slots[0].started);
    queue(kLong);
    EXPECT_FALSE(player->slots[0].started);
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(player->slots[0].free, 17u);
    queue(kLong);
    queue(kLong);
    EXPECT_FALSE(playing());
    queue(kLong);
    EXPECT_TRUE(playing());
}

TEST_F(PlayerFixture, ResetDropsEveryQueueAtOnce) {
    for (uint32_t row = 0; row < 3; ++row)
        for (int i = 0; i < 5; ++i) queue(kLong, row);
    OpenALPlayerResetSources(player);
    for (uint32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(queued(row), 0);
        EXPECT_FALSE(playing(row));
        EXPECT_EQ(player->slots[row].free, 18u);
    }
    for (int i = 0; i < 3; ++i) queue(kLong);
    EXPECT_FALSE(playing());
    queue(kLong);
    EXPECT_TRUE(playing());
}

struct FormatRow {
    uint32_t channels, bits;
    ALenum before, after;
};

TEST_F(PlayerFixture, SetFormatTable) {
    const FormatRow table[] = {
        {1, 16, AL_FORMAT_STEREO16, AL_FORMAT_MONO16},
        {2, 16, AL_FORMAT_MONO16, AL_FORMAT_STEREO16},
        {1, 8, AL_FORMAT_STEREO16, AL_FORMAT_MONO8},
        {2, 8, AL_FORMAT_STEREO16, AL_FORMAT_STEREO8},
        {2, 24, AL_FORMAT_MONO8, AL_FORMAT_MONO8},
        {3, 16, AL_FORMAT_MONO8, AL_FORMAT_MONO8},
    };
    uint32_t rate = 8000;
    for (const FormatRow& row : table) {
        player->slots[1].format = row.before;
        EXPECT_EQ(OpenALPlayerSetFormat(player, 1, rate, row.channels, row.bits), 1);
        EXPECT_EQ(player->slots[1].format, row.after)
            << row.channels << " ch " << row.bits << " bit";
        EXPECT_EQ(player->slots[1].rate, rate) << "the rate is always taken";
        rate += 1000;
    }
}

// A player made while another is open, then the first freed: the first's
// sources carry the same names as the second's, in another context.
TEST_F(PlayerFixture, FreeingAnOlderPlayerLeavesTheNewerPlaying) {
    OpenALPlayer* newer = OpenALPlayerCreate(nullptr, 3);
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(newer->context, nullptr);
    for (uint32_t row = 0; row < 3; ++row) {
        OpenALPlayerInitBuffers(newer, row, 18);
        OpenALPlayerSetFormat(newer, row, 44100, 2, 16);
    }
    OpenALPlayerFree(player);
    player = newer;
    EXPECT_EQ(alcGetCurrentContext(), newer->context);
    alGetError();
    for (int i = 0; i < 4; ++i) queue(kLong);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(queued(), 4);
    EXPECT_TRUE(playing());
}

// With nothing playing the device pauses; the next blocks resume it and are
// played out whole (a device left paused would never process them).
TEST_F(PlayerFixture, SilentDevicePausesAndTheNextBlocksPlayOut) {
    ASSERT_NE(player->pauseDevice, nullptr) << "no ALC_SOFT_pause_device";
    EXPECT_TRUE(OpenALPlayerPauseWhenSilent(player));
    EXPECT_TRUE(OpenALPlayerDevicePaused(player));
    EXPECT_TRUE(OpenALPlayerPauseWhenSilent(player)) << "pausing again keeps it paused";
    for (int i = 0; i < 4; ++i) queue(kTiny, 1);
    EXPECT_FALSE(OpenALPlayerDevicePaused(player));
    ASSERT_TRUE(rctest::waitUntil([&] { return processed(1) == 4; }));
    ASSERT_TRUE(rctest::waitUntil([&] { return !playing(1); }));
    // Played out and stopped: silent again.
    EXPECT_TRUE(OpenALPlayerPauseWhenSilent(player));
}

// One source playing keeps the device mixing, whichever row it is.
TEST_F(PlayerFixture, DeviceKeepsMixingWhileAnySourcePlays) {
    for (uint32_t row = 0; row < 3; ++row) {
        OpenALPlayerResetSources(player);
        for (int i = 0; i < 4; ++i) queue(kLong, row);
        ASSERT_TRUE(playing(row));
        EXPECT_FALSE(OpenALPlayerPauseWhenSilent(player)) << "row " << row;
        EXPECT_FALSE(OpenALPlayerDevicePaused(player));
        ALint offset = 0;
        ASSERT_TRUE(rctest::waitUntil([&] {
            alGetSourcei(player->slots[row].source, AL_SAMPLE_OFFSET, &offset);
            return offset > 0;
        })) << "row "
            << row << " does not advance";
    }
}

TEST_F(PlayerFixture, OutOfRangeRowAndNullPcmDoNothing) {
    EXPECT_EQ(OpenALPlayerSetFormat(player, 3, 8000, 1, 16), 0);
    EXPECT_EQ(OpenALPlayerInitBuffers(player, 7, 4), 0);
    OpenALPlayerQueuePCM(player, 5, kLong.data(), uint32_t(kLong.size()));
    OpenALPlayerQueuePCM(player, 0, nullptr, 10);
    EXPECT_EQ(queued(), 0);
}

// A device that may not pause (one that records the output) keeps running
// through silence.
TEST_F(PlayerFixture, ADeviceThatMayNotPauseKeepsRunningThroughSilence) {
    OpenALPlayer* recorder = OpenALPlayerCreate(nullptr, 3, /*mayPause=*/false);
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(recorder->device, nullptr);
    EXPECT_EQ(recorder->pauseDevice, nullptr);
    EXPECT_FALSE(OpenALPlayerPauseWhenSilent(recorder));
    EXPECT_FALSE(OpenALPlayerDevicePaused(recorder));
    OpenALPlayerFree(recorder);
    alcMakeContextCurrent(player->context);
}

}  // namespace
