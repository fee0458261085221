// The media preview's calls of a hall environment (the hall's or the login
// home's), recorded in its call log: which room the preview opened (when
// opens says it may) and each mic's video and audio turned on or off.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/CallLog.h"

namespace halltest {

template <class Environment>
class RecordingPreview : public Environment, public rctest::CallLog {
  public:
    bool openAvsMediaWithOurRoom(int64_t roomId, int mic) override {
        calls.push_back("open " + std::to_string(roomId) + " mic " + std::to_string(mic));
        if (opens) mediaRoom = roomId;
        return opens;
    }
    void closeAvsMedia() override {
        calls.push_back("closeAvsMedia");
        mediaRoom = 0;
    }
    int64_t mediaCurrentRoomID() const override { return mediaRoom; }
    void openVideoMicOfIndex(int i) override { calls.push_back("openVideo " + std::to_string(i)); }
    void closeVideoMicOfIndex(int i) override {
        calls.push_back("closeVideo " + std::to_string(i));
    }
    void openAudioMicOfIndex(int i) override { calls.push_back("openAudio " + std::to_string(i)); }
    void closeAudioMicOfIndex(int i) override {
        calls.push_back("closeAudio " + std::to_string(i));
    }

    bool opens = true;
    int64_t mediaRoom = 0;
};

}  // namespace halltest
