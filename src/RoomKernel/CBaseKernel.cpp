/*
 * Keeps the client's details and the room password, and turns a newly opened room connection into
 * the first record sent on it. LoginRoom stores its texts and asks the kernel service to enter the
 * room; OnRoomConnected later reads them back for the login, or asks for a visitor id if the user
 * has none. SetClientInfo therefore has to run before the connection opens.
 */
#include "RoomKernel/CBaseKernel.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "RoomKernel/base/pack/RoomLoginRecords.h"
#include "platform/foundation/Log.h"

namespace {

// Copies a text into a fixed field, cut to the field's capacity less one.
template <size_t C>
void copyField(char (&field)[C], const std::string& text) {
    // One byte is kept for the zero: a field of 8 takes 7 characters of a longer text.
    const size_t n = std::min(text.size(), C - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

}  // namespace

CBaseKernel::~CBaseKernel() {
    CAutoLock lock(&m_mutex);
    if (!m_strRoomPassword.empty()) platform::unregisterSecret(m_strRoomPassword);
}

void CBaseKernel::SetClientInfo(const char* version, uint8_t flag, uint8_t productId) {
    CAutoLock lock(&m_mutex);
    m_strVersion = version ? version : "";
    m_byFlag = flag;
    m_byProductId = productId;
}

int CBaseKernel::LoginRoom(uint32_t roomId, const char* host, unsigned short port,
                           const char* roomPassword, const char* deviceId) {
    {
        // Stored before EnterRoom, because the connection may open on the network thread before
        // that call returns. The lock is let go first, so it isn't held during the call.
        CAutoLock lock(&m_mutex);
        m_strRoomPassword = roomPassword ? roomPassword : "";
        if (!m_strRoomPassword.empty()) platform::registerSecret(m_strRoomPassword);
        m_strDeviceId = deviceId ? deviceId : "";
    }
    if (!m_pRoomKernelService) return 0;
    // Already in this room: counts as success, with no new connection.
    if (m_pRoomKernelService->GetCurrRoomID() == roomId) return 1;
    return m_pRoomKernelService->EnterRoom(roomId, host, port);
}

void CBaseKernel::LogoutRoom(uint32_t roomId) {
    if (m_pRoomKernelService) m_pRoomKernelService->LeaveRoom(roomId);
}

void CBaseKernel::OnRoomConnected() {
    if (!m_pRoomKernelService) return;
    const KernelUserInfo user = m_pRoomKernelService->GetUserInfo();
    if (user.miUserId == 0) {
        STRU_RX_COM_GAS_APPLY_VISITOR_ID_RQ request{};
        copyField(request.mszVersion, kVisitorVersion);
        AutoSendPack(request);
        return;
    }
    STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007 login{};
    // make_unique value-initialises the array, so the items without a text go out empty.
    auto items = std::make_unique<LoginItem[]>(STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007::kItemCount);
    {
        CAutoLock lock(&m_mutex);
        copyField(login.mszVersion, m_strVersion);
        copyField(login.mszRoomPassword, m_strRoomPassword);
        login.mbyProductId = m_byProductId;
        login.miClientFlag = m_byFlag ? 1 : 0;
        LoginItem& device = items[STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007::kItemCount - 1];
        copyField(device.mszText, m_strDeviceId);
    }
    login.miRoomId = m_pRoomKernelService->GetCurrRoomID();
    login.miUserId = user.miUserId;
    copyField(login.mszUserName, user.mstrUserName);
    login.miPhotoNum = user.miPhotoNum;
    copyField(login.mszPassDigest, user.mstrPassDigest);
    login.mbyReserved = 0;
    login.mbyItemCount = STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007::kItemCount;
    for (int i = 0; i < STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007::kItemCount; ++i) {
        items[i].miKind = static_cast<uint32_t>(i);
        // Only the last item carries a text, the device id. Its length is measured in the field,
        // so it is right even if the text was cut; the others state 1.
        items[i].miLength = i == STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007::kItemCount - 1
                                ? static_cast<uint32_t>(std::strlen(items[i].mszText))
                                : 1;
    }
    login.mpItems = items.get();
    AutoSendPack(login);
    login.mpItems = nullptr;  // owned by items
}
