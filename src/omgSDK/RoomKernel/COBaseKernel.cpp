/*
 * Fills request records and sends them through AutoSendPack. Requests other than Login first ask
 * Session for the user id and token, and do nothing when no user is known. Login restarts the
 * kernel and stores the login's data and state before it sends, so that CDealRecvPack accepts the
 * answer and can repeat the login after a redirect. Where both locks are needed, m_lifecycleLock
 * is taken before m_lock.
 */
#include "omgSDK/RoomKernel/COBaseKernel.h"

#include <cstring>
#include <string>

#include "omgSDK/RoomKernel/COMGKernel.h"
#include "omgSDK/RoomKernel/base/OFramework.h"

namespace {

// Turns null into an empty string, as building a std::string from null is undefined.
std::string Text(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

// False for an empty string, a sign or a space, so std::stoll below sees nothing but digits.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// The kernel is kept twice: in IOKernel as the service that sends, and here for its state and
// locks.
COBaseKernel::COBaseKernel(COMGKernel* kernel) : IOKernel(kernel), m_pKernel(kernel) {}

void COBaseKernel::Login(const char* name, const char* password, const char* version,
                         const char* deviceId, const char* channel, int productId) {
    const std::string strName = Text(name);
    const std::string strPassword = Text(password);
    platform::registerSecret(strPassword);

    COAutoLock life(&m_pKernel->m_lifecycleLock);  // the stop, start and send stay together
    m_pKernel->Stop();
    m_pKernel->Start();

    STRU_RX_CL_ACS_LGI_RQ record;
    std::memset(&record, 0, sizeof record);
    OCopyText(record.mszUserName, sizeof record.mszUserName, name, 50);
    OCopyText(record.mszDeviceId, sizeof record.mszDeviceId, deviceId, 80);
    OCopyText(record.mszVersion, sizeof record.mszVersion, version, 20);
    OCopyText(record.mszChannel, sizeof record.mszChannel, channel, 20);
    for (auto& again : record.mszDeviceIdAgain) OCopyText(again, sizeof again, deviceId, 80);
    // 1 only when both are empty; a name without a password gives 0.
    record.mbyNoName = strName.empty() && strPassword.empty() ? 1 : 0;
    record.mbyLayoutVersion = 24;
    record.miProductId = static_cast<uint32_t>(productId);
    // The server checks the first 24 hex digits of the password's MD5 digest.
    char digest[33] = {};
    // The 32 hex digits and the closing null fill the 33 bytes exactly. The record carries part of
    // this digest, not the password.
    COCommon::MakeMD5WithBuffer32(strPassword.data(), static_cast<int>(strPassword.size()), digest);
    OCopyText(record.mszPassword, sizeof record.mszPassword, digest, 24);

    {
        // This state has to be in place before the send below, because OnLoginRs drops an answer
        // that finds any state but kLoggingIn.
        COAutoLock lock(&m_pKernel->m_lock);
        m_pKernel->m_bAwaitingAnswer = 1;
        m_pKernel->m_iLoginSendTime = m_pKernel->m_clock.nowMs();
        m_pKernel->m_byLoginState = COMGKernel::kLoggingIn;
        // An ordinary login starts at 0 hops. After one redirect the count is 1 and Login keeps
        // it, so a second redirect makes it 2. The flag is cleared next, so it holds for one
        // login.
        if (!m_pKernel->m_bRedirectLogin) m_pKernel->m_iRedirectHops = 0;
        m_pKernel->m_bRedirectLogin = false;
        m_pKernel->m_strUserName = strName;
        m_pKernel->m_strPassword = strPassword;
        m_pKernel->m_strChannel = Text(channel);
        m_pKernel->m_strVersion = Text(version);
        m_pKernel->m_byNoName = record.mbyNoName;
        m_pKernel->m_strDeviceId = Text(deviceId);
        m_pKernel->m_iProductId = productId;
        // A name of digits is itself the user id, so "10023" gives 10023 before the server has
        // answered. A name such as "anna" gives 0, and an empty name leaves the earlier id.
        if (AllDigits(strName)) {
            try {
                m_pKernel->m_iUserId = std::stoll(strName);
            } catch (const std::exception&) {
                m_pKernel->m_iUserId = 0;  // beyond a signed 64-bit number
            }
        } else if (!strName.empty()) {
            m_pKernel->m_iUserId = 0;
        }
    }
    AutoSendPack(record, true, 2);
}

// Reads id and token under one lock, so they belong together. The login state is not checked. On
// false the outputs are not written, so callers have to return at once.
bool COBaseKernel::Session(int64_t* userId, uint32_t* token) const {
    COAutoLock lock(&m_pKernel->m_lock);
    if (m_pKernel->m_iUserId <= 0) return false;
    *userId = m_pKernel->m_iUserId;
    *token = m_pKernel->m_iToken;
    return true;
}

void COBaseKernel::GetUserInfo(int64_t userId) {
    int64_t self;
    uint32_t token;
    if (!Session(&self, &token)) return;
    STRU_RX_CL_ACS_GETUSERINFO_RQ record{};
    record.miUserId = userId;
    record.miToken = token;
    AutoSendPack(record, true, 2);
}

void COBaseKernel::ChangeSelfInfo(const ChangeInfoList* list) {
    int64_t self;
    uint32_t token;
    if (list == nullptr || !Session(&self, &token)) return;
    STRU_RX_CL_ACS_CHG_SELF_INFO_ID_390 record{};
    record.miUserId = self;
    record.miToken = token;
    record.mbyCount = static_cast<uint8_t>(list->miCount);
    record.mbyClosing = 8;
    // Returns before the items are allocated, so there is nothing to release.
    if (record.mbyCount > 0 && list->mpItems == nullptr) return;
    // 2 id + 8 + 4 + 1 count + 1 closing, then per item 1 code + 2 count + text.
    int64_t size = 16;
    // The trailing parentheses zero the new items. The record owns the array until Clean below,
    // which runs whether or not the record was sent.
    record.mpItems =
        record.mbyCount > 0 ? new STRU_RX_CL_ACS_SELF_INFO_ITEM[record.mbyCount]() : nullptr;
    for (int i = 0; i < record.mbyCount; ++i) {
        record.mpItems[i].mbyField = static_cast<uint8_t>(list->mpItems[i].miField);
        OCopyText(record.mpItems[i].mszValue, sizeof record.mpItems[i].mszValue,
                  list->mpItems[i].mpValue, 200);
        // The 3 is the code and the count: a text of 3 bytes adds 6, so a change with that one
        // item comes to 22.
        size += 3 + static_cast<int64_t>(std::strlen(record.mpItems[i].mszValue));
    }
    if (size > OPACK_MAX_DATAGRAM - 30)
        OMG_LOG(Warn, "a profile change of %lld bytes does not fit a datagram; not sent",
                static_cast<long long>(size));
    else
        AutoSendPack(record, true, 2);
    record.Clean();
}

void COBaseKernel::GetStoreRoomList() {
    int64_t self;
    uint32_t token;
    if (!Session(&self, &token)) return;
    STRU_RX_CL_ACS_DOWN_HALLROOM_RQ record{};
    record.miToken = token;
    record.miUserId = self;
    AutoSendPack(record, true, 2);
}

void COBaseKernel::GetUserValue(int64_t userId) {
    int64_t self;
    uint32_t token;
    if (!Session(&self, &token)) return;
    STRU_RX_CL_ACS_GETUSERVALUEINFO_RQ record{};
    record.mbyService = 0;
    record.miUserId = userId;
    record.miToken = token;
    AutoSendPack(record, true, 2);
}

void COBaseKernel::StoreRoom(uint8_t operation, int roomId, const char* roomName) {
    int64_t self;
    uint32_t token;
    if (!Session(&self, &token)) return;
    STRU_RX_CL_ACS_STORE_ROOM_ID record{};
    record.miToken = token;
    record.miUserId = self;
    record.mbyOperation = operation;
    record.miRoomId = static_cast<uint32_t>(roomId);
    OCopyText(record.mszRoomName, sizeof record.mszRoomName, roomName, 40);
    AutoSendPack(record, true, 2);
}

void COBaseKernel::ChangeStatus(uint8_t kind, uint8_t value) {
    int64_t self;
    uint32_t token;
    if (!Session(&self, &token)) return;
    STRU_RX_CL_ACS_CHG_STATUS_CM record{};
    record.miUserId = self;
    record.mbyKind = kind;
    record.mbyValue = value;
    record.miToken = token;
    // Set before sending, so a login answer that arrives later is dropped by OnLoginRs. The lock
    // ends with this block and is not held during the send.
    if (value == 0) {
        COAutoLock lock(&m_pKernel->m_lock);
        m_pKernel->m_byLoginState = COMGKernel::kNotLoggedIn;
    }
    AutoSendPack(record, false, 10);  // never tracked
}

// Sends nothing itself. The lock is released before Stop is called, and the stored name, password
// and user id are not cleared here.
void COBaseKernel::Logout() {
    {
        COAutoLock lock(&m_pKernel->m_lock);
        m_pKernel->m_bAwaitingAnswer = 0;
    }
    m_pKernel->Stop();
}
