// Feeds arbitrary bytes to the room session as one message the framer took
// off the stream, once as they are and once wrapped in the carrier, after a
// login and a key agreement, so that every decoder of the login phase and the
// enciphered path see them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "RoomKernel/CRoomKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "platform/foundation/Log.h"
#include "tests/RoomKernel/session/FakeKernelService.h"

namespace {

class Root : public ISdkProcess, public IBaseProcess {
  public:
    bool QueryInterface(int id, void** out) override {
        *out = id == 100 ? static_cast<IBaseProcess*>(this) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override {}
};

struct Session {
    Session() {
        platform::setStderrLevel(platform::LogLevel::Off);
        kernel.SetKernelService(&service);
        kernel.SetProcess(&root);
        service.user.miUserId = 5;
        kernel.WaitKeyMaterial();
        const uint32_t p[4] = {0xFFFFFF61u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        kernel.SessionCrypt().SetPrimeModulus(p);
        kernel.BaseKernel().LoginRoom(7, "127.0.0.1", 1, "", "");
        // Login success (5516, result 0), then the server's number (5508).
        feedInner({0x8C, 0x15, 0, 0, 0, 0, 0});
        std::vector<uint8_t> key = {0x84, 0x15, 1, 0, 0, 0, 5, 0,  0, 0, 0, 0,
                                    0,    0,    0, 4, 0, 0, 0, 16, 0, 0, 0};
        key.insert(key.end(), 16, 0x11);
        feedInner(key);
    }
    void feed(std::vector<uint8_t> message) {
        if (message.size() > 0xFFFF) message.resize(0xFFFF);
        kernel.OnRecvData(reinterpret_cast<char*>(message.data()),
                          static_cast<unsigned short>(message.size()));
        service.RunTasks();
        service.sent.clear();
    }
    void feedInner(const std::vector<uint8_t>& inner) {
        std::vector<uint8_t> m = {0xCE,
                                  0x14,
                                  7,
                                  0,
                                  0,
                                  0,
                                  static_cast<uint8_t>(inner.size()),
                                  static_cast<uint8_t>(inner.size() >> 8)};
        m.insert(m.end(), inner.begin(), inner.end());
        feed(std::move(m));
    }
    FakeKernelService service;
    Root root;
    CRoomKernel kernel;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session* session = new Session();
    std::vector<uint8_t> bytes(data, data + size);
    session->feed(bytes);
    if (size <= 10240) session->feedInner(bytes);
    return 0;
}
