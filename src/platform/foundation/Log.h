// The one logging facility. Lines go to stderr (from the level set by
// RC_LOG_LEVEL: debug, info, warn (default), error, off) and to every sink a
// test or tool adds. Secrets registered with registerSecret() are masked in
// every line before it reaches any output.
#pragma once

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Mutex.h"
namespace platform {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vlogf(LogLevel level, const char* format, va_list args);
void logLine(LogLevel level, std::string_view line);

void setStderrLevel(LogLevel level);
LogLevel stderrLevel();

using LogSink = std::function<void(LogLevel, const std::string&)>;
int addLogSink(LogSink sink);
void removeLogSink(int id);

// A secret (password, token, key) that must never be written out. Empty and
// very short texts are ignored: masking them would garble ordinary lines.
void registerSecret(std::string_view secret);
void unregisterSecret(std::string_view secret);
// What to print in place of a secret.
std::string redact(std::string_view secret);

// Collects every line logged while it exists (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear();

  private:
    int id_;
    mutable Mutex mutex_;
    std::vector<std::string> lines_ GUARDED_BY(mutex_);
};

}  // namespace platform

#define RC_LOGD(...) ::platform::logf(::platform::LogLevel::Debug, __VA_ARGS__)
#define RC_LOGI(...) ::platform::logf(::platform::LogLevel::Info, __VA_ARGS__)
#define RC_LOGW(...) ::platform::logf(::platform::LogLevel::Warn, __VA_ARGS__)
#define RC_LOGE(...) ::platform::logf(::platform::LogLevel::Error, __VA_ARGS__)
