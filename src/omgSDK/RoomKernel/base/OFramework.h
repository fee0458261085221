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
    // The name is not kept (the records carry none).
    int Start(std::function<void(STRU_THREAD_CONTEXT*)> func, void* data, int count,
              const char* /*name*/, int extra) {
        return CThreadGroup::Start(std::move(func), data, count, nullptr, extra);
    }
};
