// An X server (Xvfb) for tests of a real window, on a display number the
// server chooses itself and reports (-displayfd): two test runs on one
// machine never ask for the same display.
#pragma once

#include <string>

#include "tests/support/Peers.h"

namespace rctest {

class VirtualDisplay {
  public:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";
    static constexpr int kStartTimeoutMs = 30000;

    // screen as Xvfb takes it ("1024x768x24"); the server's output goes to
    // logPath. name() is empty when the server did not say its display in time.
    VirtualDisplay(const std::string& screen, const std::string& logPath);
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }

  private:
    Child server_;
    std::string name_;
};

}  // namespace rctest
