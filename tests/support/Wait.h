// Waiting in tests without sleeping: the event record (shared with the
// stand-ins) and a wait on any condition, both with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "localservice/common/EventLog.h"

namespace rctest {

using EventLog = ls::EventLog;

// Waits for a condition that other threads change without telling anyone,
// checking it each time the thread is woken or a millisecond passes.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace rctest
