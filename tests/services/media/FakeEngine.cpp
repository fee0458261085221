/*
 * Stands in for the media engine with a table of functions that share one process-wide state. A
 * table entry appends a line of text to the call log and returns a canned result; the two mic
 * config getters leave no line and copy out what the test stored. Callbacks handed over through
 * SetAvsMsgBus and OpenAvsMic are kept, so a test can fetch them and play the engine's side. A
 * test calls reset() first, sets results, drives the bridge and then reads the log with take().
 */
#include "FakeEngine.h"

#include "RoomKernel/base/pack/MicRecords.h"

namespace mediatest {

// The state is a function-local static, created on first use and shared by the tests of the
// process, so whatever one test sets stays until reset() runs.
FakeEngineState& fakeEngine() {
    static FakeEngineState state;
    return state;
}

// Result 1 is the success answer here. The bus callback and its data are forgotten too, so a test
// cannot call into a bridge from an earlier test.
void FakeEngineState::reset() {
    platform::MutexLock l(mutex);
    calls.clear();
    openResult = connResult = createMicResult = openMicResult = 1;
    bus = nullptr;
    busData = nullptr;
    for (int i = 0; i < 4; ++i) {
        video[i] = nullptr;
        audio[i] = nullptr;
        context[i] = nullptr;
        videoConfig[i] = STRU_VIDEO_SUMMARY{};
        audioConfig[i] = STRU_AUDIO_SUMMARY{};
    }
    bigVideo = 0;
}

std::vector<std::string> FakeEngineState::take() {
    platform::MutexLock l(mutex);
    std::vector<std::string> out;
    // Swapping under the lock hands over the lines and empties the log in one step; a call
    // recorded meanwhile lands in the next take().
    out.swap(calls);
    return out;
}

// Takes the mutex itself, so a table entry that already holds it pushes onto calls directly
// instead.
void FakeEngineState::record(std::string line) {
    platform::MutexLock l(mutex);
    calls.push_back(std::move(line));
}

namespace {

// Widening to int64_t makes a uint8_t index print as a number: 2 gives "2", not a control
// character.
std::string n(int64_t v) {
    return std::to_string(v);
}

}  // namespace

const services::media::AvsEngineTable& fakeEngineTable() {
    // Built once by a lambda that is called on the spot. The entries capture nothing and reach the
    // state through fakeEngine(), so the table stays valid across resets.
    static const services::media::AvsEngineTable table = [] {
        services::media::AvsEngineTable t;
        t.OpenAvsMedia = [] {
            fakeEngine().record("OpenAvsMedia");
            // Locked only after record() has released the mutex.
            platform::MutexLock l(fakeEngine().mutex);
            return fakeEngine().openResult;
        };
        t.CloseAvsMedia = [] { fakeEngine().record("CloseAvsMedia"); };
        t.SetAvsToken = [](uint32_t token) { fakeEngine().record("SetAvsToken " + n(token)); };
        t.SetAvsMsgBus = [](AvsMsgBusCallback cb, void* data) {
            FakeEngineState& s = fakeEngine();
            platform::MutexLock l(s.mutex);
            s.bus = cb;
            s.busData = data;
            // A null callback is logged differently, so a test can tell removing the bus from
            // setting it.
            s.calls.push_back(cb ? "SetAvsMsgBus" : "SetAvsMsgBus none");
            return 1;
        };
        t.ConnAvsMediaServer = [](int64_t user, const char* address, uint16_t port,
                                  const STRU_PROXY_INFO*, int value, int64_t room) {
            fakeEngine().record("ConnAvsMediaServer " + n(user) + " " + address + ":" + n(port) +
                                " " + n(value) + " " + n(room));
            platform::MutexLock l(fakeEngine().mutex);
            return fakeEngine().connResult;
        };
        t.CreateAvsMic = [](uint32_t i) {
            fakeEngine().record("CreateAvsMic " + n(i));
            platform::MutexLock l(fakeEngine().mutex);
            return fakeEngine().createMicResult;
        };
        t.DeleteAvsMic = [](uint32_t i) {
            fakeEngine().record("DeleteAvsMic " + n(i));
            return 1;
        };
        t.OpenAvsMic = [](uint32_t i, AvsVideoCallback v, void* vc, AvsAudioCallback a, void* ac) {
            FakeEngineState& s = fakeEngine();
            platform::MutexLock l(s.mutex);
            // The video context is read as C text, so the caller must pass a pointer to a
            // NUL-terminated string. The last word tells whether audio got the same context
            // pointer.
            s.calls.push_back("OpenAvsMic " + n(i) + " " + static_cast<const char*>(vc) +
                              (vc == ac ? " same" : " differ"));
            // An index of 4 or more is still logged, but has no slot to store its callbacks in.
            if (i < 4) {
                s.video[i] = v;
                s.audio[i] = a;
                s.context[i] = vc;
            }
            return s.openMicResult;
        };
        t.CloseAvsMic = [](uint32_t i) {
            // The callbacks stored by OpenAvsMic stay in their slots until reset() or the next
            // open of that mic.
            fakeEngine().record("CloseAvsMic " + n(i));
            return 1;
        };
        t.SetAvsMicAudioInfo = [](uint32_t i, const STRU_AUDIO_INFO& a) {
            fakeEngine().record("SetAvsMicAudioInfo " + n(i) + " " + n(a.samplesPerSecond) + " " +
                                n(a.channels) + " " + n(a.bitsPerSample) + " ch" + n(a.channelId));
            return 1;
        };
        t.SetAvsMicVideoInfo = [](uint32_t i, const STRU_VIDEO_INFO& v) {
            fakeEngine().record("SetAvsMicVideoInfo " + n(i) + " " + n(v.width) + "x" +
                                n(v.height) + " ch" + n(v.channelId));
            return 1;
        };
        t.SwitchAvsRecvAudio = [](uint8_t i, int on, int local) {
            fakeEngine().record("SwitchAvsRecvAudio " + n(i) + " " + n(on) + " " + n(local));
            return 1;
        };
        t.SwitchAvsRecvVideo = [](uint8_t i, int on, int local) {
            fakeEngine().record("SwitchAvsRecvVideo " + n(i) + " " + n(on) + " " + n(local));
            return 1;
        };
        t.CalcAvsRTT = [](int64_t user, const char* address, uint16_t port, int64_t server) {
            fakeEngine().record("CalcAvsRTT " + n(user) + " " + address + ":" + n(port) + " " +
                                n(server));
            return 1;
        };
        t.SetAvsStrToken = [](uint32_t token, const char* text, uint32_t client) {
            fakeEngine().record("SetAvsStrToken " + n(token) + " " + (text ? text : "(null)") +
                                " " + n(client));
        };
        t.SetAvsRoomMicConfig = [](const char* text, int* count, uint8_t* big) {
            FakeEngineState& s = fakeEngine();
            platform::MutexLock l(s.mutex);
            s.calls.push_back(std::string("SetAvsRoomMicConfig ") + (text ? text : "(null)"));
            // The count is 3 whatever the text says; only the big flag can be set by the test.
            if (count) *count = 3;
            if (big) *big = s.bigVideo;
            return 1;
        };
        t.GetAvsMicAudioConfig = [](uint32_t i, STRU_AUDIO_SUMMARY* out) {
            FakeEngineState& s = fakeEngine();
            platform::MutexLock l(s.mutex);
            // Returning 0 leaves out untouched, for a null target or an index outside the four
            // slots.
            if (i >= 4 || !out) return 0;
            *out = s.audioConfig[i];
            return 1;
        };
        t.GetAvsMicVideoConfig = [](uint32_t i, STRU_VIDEO_SUMMARY* out) {
            FakeEngineState& s = fakeEngine();
            platform::MutexLock l(s.mutex);
            if (i >= 4 || !out) return 0;
            *out = s.videoConfig[i];
            return 1;
        };
        return t;
    }();
    return table;
}

}  // namespace mediatest
