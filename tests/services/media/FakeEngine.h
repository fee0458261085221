// A fake engine behind the bridge's function table: records every call as a
// line of text and answers what the test set. Shared by the engine thread
// stand-ins of a test, so it is guarded.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "services/media/AvsEngineTable.h"

namespace mediatest {

struct FakeEngineState {
    platform::Mutex mutex;
    std::vector<std::string> calls GUARDED_BY(mutex);
    int openResult GUARDED_BY(mutex) = 1;
    int connResult GUARDED_BY(mutex) = 1;
    int createMicResult GUARDED_BY(mutex) = 1;
    int openMicResult GUARDED_BY(mutex) = 1;
    AvsMsgBusCallback bus GUARDED_BY(mutex) = nullptr;
    void* busData GUARDED_BY(mutex) = nullptr;
    AvsVideoCallback video[4] GUARDED_BY(mutex) = {};
    AvsAudioCallback audio[4] GUARDED_BY(mutex) = {};
    void* context[4] GUARDED_BY(mutex) = {};
    // What the engine made of the room's mic configuration, per mic.
    STRU_VIDEO_SUMMARY videoConfig[4] GUARDED_BY(mutex) = {};
    STRU_AUDIO_SUMMARY audioConfig[4] GUARDED_BY(mutex) = {};
    uint8_t bigVideo GUARDED_BY(mutex) = 0;

    void reset();
    std::vector<std::string> take();
    void record(std::string line);
};

FakeEngineState& fakeEngine();
const services::media::AvsEngineTable& fakeEngineTable();

}  // namespace mediatest
