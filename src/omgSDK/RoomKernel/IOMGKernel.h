// The account client as the application sees it.
//
//   IOMGKernel* kernel; CreateOMGKernel(&kernel);
//   kernel->SetProcess(&receiver);             // before the first login
//   IOBaseKernel* base; kernel->QueryKernel(100, (void**)&base);
//   base->Login(...);
//   // receiver.OnTaskReady() fires on the network thread: arrange for
//   // kernel->RunTasks() on the main thread.
#pragma once

enum { OMG_SERVICE_BASE = 100 };

// Implemented by the application.
class IOMGProcess {
  public:
    virtual ~IOMGProcess() = default;
    // For id 100 stores the IOBaseProcess receiver in *receiver; returns 1.
    virtual int QueryInterface(int id, void** receiver) = 0;
    // Network thread, after each received datagram was queued. Must only
    // arrange for IOMGKernel::RunTasks to run on the main thread.
    virtual void OnTaskReady() = 0;
};

class IOMGKernel {
  public:
    virtual ~IOMGKernel() = default;
    // Id 100 gives the IOBaseKernel; any other id null and false.
    virtual bool QueryKernel(int id, void** service) = 0;
    virtual void SetProcess(IOMGProcess* process) = 0;
    // Runs every queued callback on the calling thread.
    virtual void RunTasks() = 0;
};

// The one process-wide account client, made on the first call.
void CreateOMGKernel(IOMGKernel** kernel);
