/*
 * Sends lines through logf and reads them back, either from a LogCapture, which acts as a sink
 * while it is in scope, or from gtest's capture of stderr. The stderr level and the registered
 * secrets outlive a single call, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

using namespace platform;

TEST(Log, SinkSeesFormattedLines) {
    LogCapture capture;
    logf(LogLevel::Info, "CNetSelect::Addfd  m_currentFdNum %d DEF_FD_SIZE %d", 2, 2);
    EXPECT_TRUE(capture.contains("CNetSelect::Addfd  m_currentFdNum 2 DEF_FD_SIZE 2"));
}

TEST(Log, LongLinesAreKeptWhole) {
    LogCapture capture;
    std::string big(2000, 'x');
    logf(LogLevel::Debug, "start %s end", big.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // "start " is 6 characters and " end" is 4, so the 2000 in between arrive uncut.
    EXPECT_EQ(lines[0].size(), 2000u + 10u);
}

TEST(Log, RegisteredSecretsAreMaskedEverywhere) {
    LogCapture capture;
    registerSecret("hunter2pass");
    logf(LogLevel::Error, "login user=bob password=%s again %s", "hunter2pass", "hunter2pass");
    // Masking happened when the line was logged, so the captured text stays masked after the
    // secret is withdrawn.
    unregisterSecret("hunter2pass");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_FALSE(capture.contains("hunter2pass"));
    EXPECT_TRUE(capture.contains("password=*** again ***"));
    EXPECT_EQ(redact("abc"), "***");
}

// Lines below stderr's level go only to sinks; with no sink they go nowhere.
TEST(Log, ALineGoesToStderrFromItsLevelAndToEverySink) {
    const LogLevel before = stderrLevel();
    // Logs one line with stderr captured and tells whether its text came out there. The text goes
    // through "%s", so it is never read as a format.
    auto printed = [](LogLevel level, const char* text) {
        ::testing::internal::CaptureStderr();
        logf(level, "%s", text);
        return ::testing::internal::GetCapturedStderr().find(text) != std::string::npos;
    };
    setStderrLevel(LogLevel::Warn);
    EXPECT_FALSE(printed(LogLevel::Debug, "debug under warn"));
    EXPECT_TRUE(printed(LogLevel::Warn, "warn at warn"));
    setStderrLevel(LogLevel::Off);
    EXPECT_FALSE(printed(LogLevel::Error, "error with stderr off"));
    {
        LogCapture capture;
        // Stderr is still Off here, so the sink gets a Debug line that stderr does not.
        EXPECT_FALSE(printed(LogLevel::Debug, "debug to the sink"));
        EXPECT_TRUE(capture.contains("debug to the sink"));
    }
    setStderrLevel(LogLevel::Debug);
    EXPECT_TRUE(printed(LogLevel::Debug, "debug at debug"));
    // Restores the level found at the start, so later tests in the same process are not affected.
    setStderrLevel(before);
}
