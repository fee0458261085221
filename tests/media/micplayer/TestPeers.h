// Peers of the player's tests, all on loopback and all stopped by their
// destructors: a small HTTP server for the stream list (and nginx's publish
// notices), a byte-recording TCP relay, nginx with its RTMP module, and
// ffmpeg publishers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/WakeEvent.h"
#include "tests/support/Peers.h"
#include "tests/support/Ports.h"
#include "tests/support/Wait.h"

namespace mptest {

using rctest::Child;
using rctest::HaveProgram;

// Answers every GET with the configured status and body; records each
// request line as "GET <target>" and each POST body as "POST <body>".
class HttpStandIn {
  public:
    HttpStandIn();
    ~HttpStandIn();
    void setAnswer(int status, std::string body);
    int port() const { return port_; }
    rctest::EventLog& requests() { return requests_; }

  private:
    void Serve(int fd);
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{true};
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
    rctest::EventLog requests_;
};

// Forwards one TCP port to another, recording the bytes sent towards the
// target; cut() closes every connection it carries.
class CaptureRelay {
  public:
    explicit CaptureRelay(int targetPort);
    ~CaptureRelay();
    int port() const { return port_; }
    std::vector<uint8_t> upstream() const;
    // Waits until the recorded upstream bytes contain needle.
    bool waitForUpstream(const std::vector<uint8_t>& needle, int timeoutMs);
    void cut();

  private:
    void Run();
    int listenFd_ = -1;
    int port_ = 0;
    int targetPort_;
    platform::WakeEvent wake_;
    std::atomic<bool> running_{true};
    std::atomic<bool> cut_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<uint8_t> upstream_;
};

// nginx with the RTMP module, listening on rtmpPort; publishes are reported
// to notifyUrl. Its config, logs and pid file live in dir.
class Nginx {
  public:
    static bool Available();
    Nginx(const std::string& dir, int rtmpPort, const std::string& notifyUrl);
    int port() const { return port_; }
    bool waitListening(int timeoutMs);

  private:
    int port_;
    Child child_;
};

// ffmpeg publishing a test picture and a sine tone to url until stopped.
// source is a lavfi video source; filter an optional -vf chain.
Child Publish(const std::string& url, const std::string& source, const std::string& filter,
              const std::string& logPath);

}  // namespace mptest
