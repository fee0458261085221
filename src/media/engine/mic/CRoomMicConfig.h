// The room's mic-configuration text ("av_property"): blanks do not count; an
// optional "big=0" anywhere; then groups such as
//   {m1,2;w=320;h=240;f=15;cv=x264;bv=300;abr=0;s=44;b=16;ch=2;ca=aac;ba=64;cbr=0}
// each naming the mics it serves before its first ";" and the settings after.
//
// Written by the caller's thread (SetAvsRoomMicConfig) and read when mics are
// created; the caller keeps the two apart (the engine's lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/engine/common/MicConfigRecords.h"

class CRoomMicConfig {
  public:
    static constexpr size_t kMaxText = 1024;
    static constexpr int kMaxMicIndex = 16;

    // 1 when at least one group was found; micCount and bigVideo are left
    // untouched for no text.
    int Parse(const char* text, int* micCount, uint8_t* bigVideo);
    // 1 when every key was found; keys read before a missing one keep their
    // values in out.
    int AudioSettings(int micIndex, STRU_AUDIO_CONFIG_EX* out) const;
    int VideoSettings(int micIndex, STRU_VIDEO_CONFIG_EX* out) const;

    bool IsParsed() const { return parsed_; }
    const std::vector<std::string>& Groups() const { return groups_; }
    void Clear();

    // The group that serves a mic, or null.
    const std::string* GroupOf(int micIndex) const;
    // The value of key in group: the text after "key=" up to ";" or "}",
    // at most 15 characters. False when the key is absent.
    static bool ReadValue(const std::string& group, const char* key, std::string* value);

  private:
    std::string text_;  // from the first "{m" on, blanks removed
    std::vector<std::string> groups_;
    int micTotal_ = 0;
    bool parsed_ = false;
};
