// The player's socket thread: waits on every registered mic connection at
// once, reads RTMP packets into the mics' rings and sends their pending
// NetStream commands. Registration and removal come from the mics' decoding
// threads; the list is guarded by one mutex, and a wake-up descriptor cuts
// the wait short whenever the list or a pending command changes.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "media/micplayer/MicContext.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/WakeEvent.h"

namespace micplayer {

class MicSocketThread {
  public:
    MicSocketThread();
    ~MicSocketThread();
    MicSocketThread(const MicSocketThread&) = delete;
    MicSocketThread& operator=(const MicSocketThread&) = delete;

    // Adds the mic's connection at the front; starts the thread on the first call.
    void Register(MicContext* mic);
    // Forgets the mic's connection; after it returns the socket thread no
    // longer touches the mic's RTMP state.
    void Unregister(MicContext* mic);
    void Wake();
    // Ends the thread and joins it.
    void Stop();

  private:
    struct Entry {
        int fd;
        RTMP* rtmp;
        MicContext* mic;
    };
    void Run();
    // Reads one packet (and any already buffered); false when reading failed.
    bool ReadPackets(Entry& e) REQUIRES(mutex_);
    void SendPending(Entry& e) REQUIRES(mutex_);
    void Drop(Entry& e) REQUIRES(mutex_);

    platform::Mutex mutex_;
    std::vector<Entry> entries_ GUARDED_BY(mutex_);
    bool started_ GUARDED_BY(mutex_) = false;
    std::atomic<bool> running_{true};
    platform::WakeEvent wake_;
    std::thread thread_;
};

// Called when a mic's connection changes: 0 it is playing (register it), 6
// it failed (tell the application).
void micplayer_on_conn_event(MicContext* mic, int event);

}  // namespace micplayer
