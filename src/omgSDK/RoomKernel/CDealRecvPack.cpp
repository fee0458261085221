/*
 * Looks up the handler for a message id, unpacks the payload into a record, updates the kernel's
 * login state where the message affects it and passes the values to the application's receiver.
 * Kernel fields are changed under m_lock; the receiver and m_base are called after it is released.
 * While a login is pending, OnLoginRs settles it and OnRedirect starts it again at another
 * address. Handlers return 1 for a message they dealt with and 0 for one they dropped.
 */
#include "omgSDK/RoomKernel/CDealRecvPack.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "omgSDK/RoomKernel/COMGKernel.h"
#include "omgSDK/RoomKernel/base/OLog.h"
#include "omgSDK/RoomKernel/base/pack/AccountMessages.h"

namespace {

// Reads a record into a zeroed value; false (logged) when it cannot be trusted.
template <class T>
bool Read(T& record, const char* payload, int length) {
    // Makes the list pointers null before unpacking, so a record whose unpacking stops early holds
    // no stray pointer when its handler calls Clean. It overwrites raw bytes, so T has to be a
    // plain struct.
    std::memset(&record, 0, sizeof record);
    if (OUnpackMessage(record, payload, length) < 0) {
        OMG_LOG(
            Warn,
            "drops message %u of %d bytes: its list runs past the end or a text passes its field",
            unsigned(T::kId), length);
        return false;
    }
    return true;
}

}  // namespace

// Only stores the pointer and fills the table, so the kernel may still be under construction. An
// id that is not entered here is ignored by DealPack.
CDealRecvPack::CDealRecvPack(COMGKernel* kernel) : m_pKernel(kernel) {
    m_handlers[OMSG_LOGIN_RS] = &CDealRecvPack::OnLoginRs;
    m_handlers[OMSG_HEARTBEAT_RS] = &CDealRecvPack::OnHeartbeatRs;
    m_handlers[OMSG_GETUSERINFO_RS] = &CDealRecvPack::OnUserInfoRs;
    m_handlers[OMSG_REDIRECT] = &CDealRecvPack::OnRedirect;
    m_handlers[OMSG_DOWN_HALLROOM_RS] = &CDealRecvPack::OnHallRoomRs;
    m_handlers[OMSG_GETUSERVALUE_RS] = &CDealRecvPack::OnUserValueRs;
    m_handlers[OMSG_CHG_SELF_INFO_RS] = &CDealRecvPack::OnChgSelfInfoRs;
    m_handlers[OMSG_STORE_ROOM] = &CDealRecvPack::OnStoreRoom;
    m_handlers[OMSG_CHG_STATUS] = &CDealRecvPack::OnChgStatus;
}

int CDealRecvPack::DealPack(const char* payload, int length, uint16_t messageId,
                            uint16_t /*sequence*/, int64_t /*userId*/, const char* /*host*/,
                            uint16_t /*port*/) {
    RC_CHECK_THREAD(thread_);
    // Uses find, because operator[] would insert a null handler for an unknown id.
    auto it = m_handlers.find(messageId);
    if (it == m_handlers.end()) return 0;
    return (this->*(it->second))(payload, length);
}

int CDealRecvPack::OnLoginRs(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_ACS_CL_LGI_RS record;
    if (!Read(record, payload, length)) return 0;
    {
        COAutoLock lock(&m_pKernel->m_lock);
        // Accepts an answer only while a login is pending. A repeated answer finds kLoggedIn and
        // is dropped, so the receiver is not told twice. Check and change share one lock, so no
        // other thread can alter the state between them.
        if (m_pKernel->m_byLoginState != COMGKernel::kLoggingIn) return 0;
        m_pKernel->m_bAwaitingAnswer = 0;
        // Only result 1 is a success. With any other result the token and user id keep their
        // earlier values.
        if (record.mbyResult == 1) {
            m_pKernel->m_byLoginState = COMGKernel::kLoggedIn;
            m_pKernel->m_iToken = record.miToken;
            m_pKernel->m_iUserId = record.miUserId;
        } else {
            m_pKernel->m_byLoginState = COMGKernel::kNotLoggedIn;
        }
    }
    // Outside the lock, so the receiver may call back into the kernel, for example GetUserInfo,
    // which takes m_lock. The new-user mark is passed on only for a successful login.
    if (IOBaseProcess* p = m_pKernel->BaseProcess())
        p->OnLoginRet(record.mbyResult, record.miUserId, record.mszFailReason,
                      record.mbyResult == 1 ? record.mbyNewUser : 0);
    return 1;
}

// The payload is not read; the arrival alone counts and its time is stored.
int CDealRecvPack::OnHeartbeatRs(const char*, int) {
    RC_CHECK_THREAD(thread_);
    COAutoLock lock(&m_pKernel->m_lock);
    m_pKernel->m_iHeartbeatAnswerTime = m_pKernel->m_clock.nowMs();
    return 1;
}

int CDealRecvPack::OnUserInfoRs(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_ACS_CL_GETUSERINFO_RS r;
    if (!Read(r, payload, length)) return 0;
    // The record lives on this stack frame, so a receiver that wants to keep the texts has to copy
    // them before it returns.
    if (IOBaseProcess* p = m_pKernel->BaseProcess())
        p->OnUserInfo(r.miUserId, r.mszName, r.musPhoto, r.mbySex, r.miTotalOnline, r.musBirthYear,
                      r.mbyBirthMonth, r.mbyBirthDay, r.mbyCountry, r.mszProvince, r.mszCity,
                      r.mszIntro, r.mszMood, r.mszBloodType);
    return 1;
}

int CDealRecvPack::OnRedirect(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_ACS_CL_REDIRECT_ID record;
    if (!Read(record, payload, length)) return 0;
    std::string name, password, version, device, channel;
    int product = 0;
    {
        COAutoLock lock(&m_pKernel->m_lock);
        if (m_pKernel->m_byLoginState != COMGKernel::kLoggingIn) return 0;
        // Ends a chain of servers that redirect to one another. The count survives from one
        // redirect to the next because Login leaves it alone when m_bRedirectLogin is set.
        if (m_pKernel->m_iRedirectHops >= COMGKernel::MAX_REDIRECT_HOPS) {
            OMG_LOG(Warn, "redirect dropped: %d redirects in this login already",
                    m_pKernel->m_iRedirectHops);
            return 0;
        }
        ++m_pKernel->m_iRedirectHops;
        // Has to be set before the Login call below, which reads it to keep the hop count and then
        // clears it.
        m_pKernel->m_bRedirectLogin = true;
        char dotted[INET_ADDRSTRLEN] = {};
        in_addr a{};
        // Stored without conversion, so the record's address has to be in network byte order, as
        // inet_ntop expects.
        a.s_addr = record.miAddress;
        inet_ntop(AF_INET, &a, dotted, sizeof dotted);
        m_pKernel->m_strResolved = dotted;
        // This entry gets an empty host and the new port; the address itself is in m_strResolved
        // as text.
        m_pKernel->m_addresses[2] = STRU_USERADDR_INFO{2, std::string(), record.musPort};
        // Local copies, because Login assigns to these same kernel strings while it still reads
        // its arguments.
        name = m_pKernel->m_strUserName;
        password = m_pKernel->m_strPassword;
        version = m_pKernel->m_strVersion;
        device = m_pKernel->m_strDeviceId;
        channel = m_pKernel->m_strChannel;
        product = m_pKernel->m_iProductId;
        OMG_LOG(Info, "redirected to %s:%u", dotted, unsigned(record.musPort));
    }
    // Called without m_lock: Login takes m_lifecycleLock first and m_lock second, and holding
    // m_lock here would reverse that order.
    m_pKernel->m_base.Login(name.c_str(), password.c_str(), version.c_str(), device.c_str(),
                            channel.c_str(), product);
    return 1;
}

int CDealRecvPack::OnHallRoomRs(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_ACS_CL_DOWN_HALLROOM_RS record;
    if (!Read(record, payload, length)) {
        // Needed on failure too, as unpacking may have allocated the list before it failed.
        record.Clean();
        return 0;
    }
    // With another result the receiver is not called, yet the message counts as handled. A
    // successful answer with no rooms is passed on with a count of 0.
    if (record.mbyResult == 1) {
        std::vector<StoreRoomEntry> entries(record.mbyCount);
        for (int i = 0; i < record.mbyCount; ++i)
            entries[i] = StoreRoomEntry{static_cast<int>(record.mpItems[i].miRoomId),
                                        record.mpItems[i].mszRoomName};
        if (IOBaseProcess* p = m_pKernel->BaseProcess())
            p->OnStoreRoomList(entries.data(), static_cast<int>(entries.size()));
    }
    // Comes after the receiver has returned, since the entries were filled from the items released
    // here.
    record.Clean();
    return 1;
}

int CDealRecvPack::OnUserValueRs(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_ACS_CL_GETUSERVALUEINFO_RS record;
    if (!Read(record, payload, length)) {
        record.Clean();
        return 0;
    }
    std::vector<UserValueEntry> entries(record.musCount);
    for (int i = 0; i < record.musCount; ++i)
        entries[i] =
            UserValueEntry{record.mpItems[i].mbyServiceType, record.mpItems[i].mbyUserLevel,
                           static_cast<int>(record.mpItems[i].miGrowValue)};
    if (IOBaseProcess* p = m_pKernel->BaseProcess())
        p->OnUserValue(record.miUserId, static_cast<int>(record.miValueSum), entries.data(),
                       static_cast<int>(entries.size()));
    record.Clean();
    return 1;
}

int CDealRecvPack::OnChgSelfInfoRs(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_ACS_CL_CHG_SELF_INFO_RS record;
    if (!Read(record, payload, length)) return 0;
    if (IOBaseProcess* p = m_pKernel->BaseProcess())
        p->OnChgUserInfo(record.mbyResult, record.mbyOption, record.miUserId);
    return 1;
}

int CDealRecvPack::OnStoreRoom(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    // The same record type that COBaseKernel::StoreRoom sends, here arriving from the server.
    STRU_RX_CL_ACS_STORE_ROOM_ID record;
    if (!Read(record, payload, length)) return 0;
    if (IOBaseProcess* p = m_pKernel->BaseProcess())
        p->OnStoreRoom(record.miUserId, static_cast<int>(record.miRoomId), record.mbyOperation,
                       record.mszRoomName);
    return 1;
}

int CDealRecvPack::OnChgStatus(const char* payload, int length) {
    RC_CHECK_THREAD(thread_);
    STRU_RX_CL_ACS_CHG_STATUS_CM record;
    if (!Read(record, payload, length)) return 0;
    // Only value 0 ends the login; other values are dropped.
    if (record.mbyValue != 0) return 0;
    {
        COAutoLock lock(&m_pKernel->m_lock);
        // Replaces the ended login's token, so later requests no longer carry it. The user id
        // stays.
        m_pKernel->m_iToken = 0xFFFFFFFFu;
    }
    OMG_LOG(Info, "this login was ended by the server");
    // The receiver is told first, then Logout stops the kernel.
    if (IOBaseProcess* p = m_pKernel->BaseProcess()) p->OnStatusChg(record.miUserId, 0);
    m_pKernel->m_base.Logout();
    return 1;
}
