// The account client's framework: its lock, event, thread group and digest
// helpers. They are the room client's classes under the account client's
// names, with the account client's choices fixed here:
// - COMutex is recursive (CMutex already is).
// - COEvent picks its reset mode at construction.
// - COThreadGroup ignores thread names and its threads are joinable, so every
//   Stop of the account client waits for the threads it ended.
#pragma once

#include "RoomKernel/base/CCommon.h"
#include "RoomKernel/base/CEvent.h"
#include "RoomKernel/base/CMutex.h"
#include "RoomKernel/base/CThreadGroup.h"
#include "omgSDK/RoomKernel/base/OLog.h"

using COMutex = CMutex;
using COAutoLock = CAutoLock;
using COCommon = CCommon;

class COEvent : public CEvent {
  public:
    explicit COEvent(Mode mode) : CEvent(mode) {}
};

class COThreadGroup : public CThreadGroup {
  public:
    COThreadGroup() : CThreadGroup(CThreadGroup::Joinable) {}
    // The name is not kept (the records carry none). Failures are logged,
    // not retried.
    int Start(std::function<void(STRU_THREAD_CONTEXT*)> func, void* data, int count,
              const char* /*name*/, int extra) {
        const size_t before = Records().size();
        const int started = CThreadGroup::Start(std::move(func), data, count, nullptr, extra);
        if (started == 0 && count > 0) {
            OMG_LOG(Error, "\nCOThreadGroup::Initialize 创建事件失败。");
            return 0;
        }
        const size_t made = Records().size() - before;
        for (size_t i = made; i < static_cast<size_t>(count); ++i)
            OMG_LOG(Error, "\nCOThreadGroup::StartThread 创建线程失败。原因:%d", -1);
        return started;
    }
};
