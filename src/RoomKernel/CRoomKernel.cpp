#include "RoomKernel/CRoomKernel.h"

CRoomKernel::CRoomKernel() {}

CRoomKernel::~CRoomKernel() {}

void CRoomKernel::SetKernelService(IKernelService* service) {}

bool CRoomKernel::QueryKernel(int serviceId, void** out) {
    if (out) *out = nullptr;
    return false;
}

void CRoomKernel::SetProcess(ISdkProcess* process) {}

void CRoomKernel::OnConnected() {}

void CRoomKernel::OnConnectionLost() {}

void CRoomKernel::OnRecvData(char* data, unsigned short length) {}

void CRoomKernel::SendKeepAlive() {}
