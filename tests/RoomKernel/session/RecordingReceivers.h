// Receivers that write every callback as one line of an event log.
#pragma once

#include <cstdio>
#include <string>

#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/base/pack/RoomLoginRecords.h"
#include "tests/support/Wait.h"

// Turns receiver callbacks into single lines of text in a shared event log, which tests wait for,
// count or compare. The root receiver hands out the base receiver on request and drains the
// kernel's queued tasks when it is told that one is ready. SetKernel has to come before any task
// is expected to run, since a ready signal without a kernel does nothing. The log, the base
// receiver and the kernel are only borrowed, so they must outlive these objects.
class RecordingBase : public IBaseProcess {
  public:
    explicit RecordingBase(rctest::EventLog& log) : log_(log) {}
    void OnConnetAborted() override { log_.add("aborted"); }
    void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                     const char* salutatory, const char* roomPassword) override {
        // Brackets keep an empty text visible: token 4242 with only a topic gives "login-ok 4242 0
        // 0 [welcome topic] [] []".
        log_.add("login-ok " + std::to_string(token) + " " + std::to_string(roomState) + " " +
                 std::to_string(roomProperty) + " [" + topic + "] [" + salutatory + "] [" +
                 roomPassword + "]");
    }
    void OnLoginFailed(int code, const char* reason) override {
        log_.add("login-failed " + std::to_string(code) + " [" + reason + "]");
    }
    void OnVisitorUserInfo(int64_t id, const char* nick, uint16_t photo) override {
        log_.add("visitor " + std::to_string(id) + " [" + nick + "] " + std::to_string(photo));
    }
    void OnMessage5424(const RoomMessage5424* m) override {
        std::string line = "5424 [" + std::string(m->mszTitle) + "]";
        // The counts bound both walks, so a null list is fine while its count is 0. Title "T" with
        // one A pair gives "5424 [T] A:a=bc".
        for (int i = 0; i < m->miCountA; ++i)
            line += " A:" + std::string(m->mpListA[i].mszName) + "=" + m->mpListA[i].mszText;
        for (int i = 0; i < m->miCountB; ++i)
            line += " B:" + std::string(m->mpListB[i].mszName) + "=" + m->mpListB[i].mszText;
        log_.add(line);
    }
    void OnChatMessage(uint8_t chatType, int64_t sender, int64_t receiver, const char* mood,
                       const char* control, const char* content) override {
        log_.add("chat " + std::to_string(chatType) + " " + std::to_string(sender) + " " +
                 std::to_string(receiver) + " [" + mood + "] [" + control + "] [" + content + "]");
    }
    void OnMessage5533(int64_t a, uint32_t b) override {
        log_.add("5533 " + std::to_string(a) + " " + std::to_string(b));
    }

  private:
    rctest::EventLog& log_;
};

// Root receiver: hands out the base receiver and, as this client does, runs
// the tasks at once on the thread that queued them.
template <class Kernel>
class RecordingRoot : public ISdkProcess {
  public:
    explicit RecordingRoot(IBaseProcess* base) : base_(base) {}
    void SetKernel(Kernel* kernel) { kernel_ = kernel; }
    // The pointer handed out is an IBaseProcess address, so the caller must cast it back to
    // exactly that type.
    bool QueryInterface(int id, void** out) override {
        *out = id == 100 ? static_cast<void*>(base_) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override {
        if (kernel_) kernel_->RunTasks();
    }

  private:
    IBaseProcess* base_;
    Kernel* kernel_ = nullptr;
};
