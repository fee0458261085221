#include "platform/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace platform {
namespace {

struct LogState {
    Mutex mutex;
    // Held while sinks run, so that removing a sink waits for a delivery
    // in progress on another thread; recursive because a sink may log.
    std::recursive_mutex delivery;
    std::map<int, LogSink> sinks GUARDED_BY(mutex);
    int nextSink GUARDED_BY(mutex) = 1;
    // Longest first, so a secret that contains another is masked whole.
    struct LongestFirst {
        bool operator()(const std::string& a, const std::string& b) const {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        }
    };
    std::set<std::string, LongestFirst> secrets GUARDED_BY(mutex);
    LogLevel stderrLevel GUARDED_BY(mutex) = initialLevel();
    // The lowest level a line goes anywhere at (Off: nowhere), kept with
    // the sinks and stderr's level, so that a line nobody takes is dropped
    // before it is formatted or the mutex taken: debug lines on the media
    // threads' paths then cost a load each.
    std::atomic<int> lowestTaken{int(initialLevel())};

    void noteTakers() REQUIRES(mutex) {
        lowestTaken.store(sinks.empty() ? int(stderrLevel) : int(LogLevel::Debug));
    }

    static LogLevel initialLevel() {
        const char* env = std::getenv("RC_LOG_LEVEL");
        if (env == nullptr) return LogLevel::Warn;
        std::string v(env);
        if (v == "debug") return LogLevel::Debug;
        if (v == "info") return LogLevel::Info;
        if (v == "error") return LogLevel::Error;
        if (v == "off") return LogLevel::Off;
        return LogLevel::Warn;
    }
};

LogState& state() {
    static LogState* s = new LogState;  // never destroyed: threads may log during exit
    return *s;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "D";
        case LogLevel::Info:
            return "I";
        case LogLevel::Warn:
            return "W";
        case LogLevel::Error:
            return "E";
        default:
            return "?";
    }
}

template <class Secrets>
void maskSecrets(std::string& line, const Secrets& secrets) {
    for (const auto& s : secrets) {
        size_t pos = 0;
        while ((pos = line.find(s, pos)) != std::string::npos) {
            line.replace(pos, s.size(), "***");
            pos += 3;
        }
    }
}

bool taken(LogLevel level) {
    return level != LogLevel::Off &&
           int(level) >= state().lowestTaken.load(std::memory_order_relaxed);
}

}  // namespace

void logLine(LogLevel level, std::string_view text) {
    if (!taken(level)) return;
    LogState& st = state();
    std::string line(text);
    std::vector<LogSink> sinks;
    LogLevel threshold;
    {
        MutexLock lock(st.mutex);
        threshold = st.stderrLevel;
        // A line that goes nowhere is neither masked nor copied: the parsers'
        // debug lines cost nothing unless someone reads them.
        if (st.sinks.empty() && (level < threshold || level == LogLevel::Off)) return;
        maskSecrets(line, st.secrets);
        for (auto& [id, sink] : st.sinks) sinks.push_back(sink);
    }
    if (level >= threshold && level != LogLevel::Off)
        std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    if (sinks.empty()) return;
    std::lock_guard<std::recursive_mutex> deliver(st.delivery);
    {
        // Sinks removed while we waited must not run.
        MutexLock lock(st.mutex);
        sinks.clear();
        for (auto& [id, sink] : st.sinks) sinks.push_back(sink);
    }
    for (auto& sink : sinks) sink(level, line);
}

void vlogf(LogLevel level, const char* format, va_list args) {
    if (!taken(level)) return;
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        logLine(level, std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<size_t>(n));
    logLine(level, big);
}

void logf(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlogf(level, format, args);
    va_end(args);
}

void setStderrLevel(LogLevel level) {
    MutexLock lock(state().mutex);
    state().stderrLevel = level;
    state().noteTakers();
}

LogLevel stderrLevel() {
    MutexLock lock(state().mutex);
    return state().stderrLevel;
}

int addLogSink(LogSink sink) {
    MutexLock lock(state().mutex);
    int id = state().nextSink++;
    state().sinks.emplace(id, std::move(sink));
    state().noteTakers();
    return id;
}

void removeLogSink(int id) {
    std::lock_guard<std::recursive_mutex> deliver(state().delivery);
    MutexLock lock(state().mutex);
    state().sinks.erase(id);
    state().noteTakers();
}

void registerSecret(std::string_view secret) {
    if (secret.size() < 3) return;
    MutexLock lock(state().mutex);
    state().secrets.emplace(secret);
}

void unregisterSecret(std::string_view secret) {
    MutexLock lock(state().mutex);
    state().secrets.erase(std::string(secret));
}

std::string redact(std::string_view secret) {
    return secret.empty() ? "" : "***";
}

LogCapture::LogCapture() {
    id_ = addLogSink([this](LogLevel, const std::string& line) {
        MutexLock lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() {
    removeLogSink(id_);
}

std::vector<std::string> LogCapture::lines() const {
    MutexLock lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view text) const {
    return count(text) > 0;
}

size_t LogCapture::count(std::string_view text) const {
    MutexLock lock(mutex_);
    size_t n = 0;
    for (auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    MutexLock lock(mutex_);
    lines_.clear();
}

}  // namespace platform
