// A stand-in for the room client core under the room session: it keeps the
// messages the session sends, the connects and closes it asks for, and the
// tasks it posts, which the test runs when it chooses.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RoomKernel/api/IKernelService.h"
#include "RoomKernel/base/Task.h"
#include "localservice/common/Bytes.h"

class FakeKernelService : public IKernelService {
  public:
    ~FakeKernelService() override {
        for (Task* t : tasks) delete t;
    }
    void SetLastError(unsigned int code) override { lastError = code; }
    KernelUserInfo GetUserInfo() override { return user; }
    void PostTask(Task* task) override { tasks.push_back(task); }
    int SendCRSData(const char* data, unsigned short length) override {
        sent.emplace_back(reinterpret_cast<const uint8_t*>(data),
                          reinterpret_cast<const uint8_t*>(data) + length);
        return 1;
    }
    int ConnectCRS(const char* host, unsigned short port) override {
        connects.push_back(std::string(host) + ":" + std::to_string(port));
        return connectResult;
    }
    void CloseCRS() override { ++closes; }
    int SendMPSData(const char*, unsigned short) override { return 0; }
    int ConnectMPS(const char*, unsigned short) override { return 0; }
    void CloseMPS() override {}
    void UpdateUserInfo(const KernelUserInfo& info) override { user = info; }

    // Runs the queued tasks in order (and the ones they queue).
    size_t RunTasks() {
        size_t n = 0;
        while (!tasks.empty()) {
            Task* t = tasks.front();
            tasks.pop_front();
            t->Run();
            delete t;
            ++n;
        }
        return n;
    }
    // Sent messages with this id.
    std::vector<ls::Bytes> SentWithId(uint16_t id) const {
        std::vector<ls::Bytes> out;
        for (const auto& m : sent)
            if (m.size() >= 2 && (m[0] | (m[1] << 8)) == id) out.push_back(m);
        return out;
    }

    KernelUserInfo user;
    unsigned int lastError = 0;
    std::deque<Task*> tasks;
    std::vector<ls::Bytes> sent;
    std::vector<std::string> connects;
    int connectResult = 1;
    int closes = 0;
};
