// The room-server protocol core inside the room client. CKernel builds it,
// tells it its kernel service and calls the steps below on the network
// thread.
#pragma once

class IKernelService;
class ISdkProcess;

class CRoomKernel {
public:
    CRoomKernel();
    ~CRoomKernel();
    CRoomKernel(const CRoomKernel&) = delete;
    CRoomKernel& operator=(const CRoomKernel&) = delete;

    void SetKernelService(IKernelService* service);
    // 100 base, 200 mic, 300 value-added; false and null for other ids.
    bool QueryKernel(int serviceId, void** out);
    // Asks the root receiver for the receivers 100, 200 and 300.
    void SetProcess(ISdkProcess* process);

    // Network thread: the room socket connected, closed, or gave one message.
    void OnConnected();
    void OnConnectionLost();
    void OnRecvData(char* data, unsigned short length);
    // Network thread, every 30 s.
    void SendKeepAlive();
};
