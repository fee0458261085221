// The room client as the application sees it (CreateSdkKernel).
#pragma once

#include <cstdint>

class ISdkProcess;

class ISdkKernel {
  public:
    virtual ~ISdkKernel() = default;

    virtual unsigned int GetLastError() = 0;
    // 100 base, 200 mic, 300 value-added (room session), 400 push.
    virtual bool QueryKernel(int serviceId, void** out) = 0;
    virtual void SetProcess(ISdkProcess* process) = 0;
    // Runs every queued task on the calling thread; all server messages reach
    // the receivers inside this call.
    virtual void RunTasks() = 0;
    // Texts are zero-terminated GB 18030.
    virtual void SetUserInfo(int64_t userId, const char* name, const char* password,
                             unsigned short photoNum) = 0;
    virtual void Reserved() {}
};

// The one process-wide room client, made on the first call.
void CreateSdkKernel(ISdkKernel** out);
