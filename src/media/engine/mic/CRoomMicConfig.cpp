/*
 * Cuts the room's mic text into groups once and answers setting queries from them later. Parse
 * strips blanks, splits the text at its braces and counts the mics; AudioSettings and
 * VideoSettings then find a mic's group through GroupOf and pull each key out with ReadValue.
 * Values are searched and converted anew at each query, so with no groups stored a query returns
 * 0.
 */
#include "media/engine/mic/CRoomMicConfig.h"

#include <cctype>
#include <cstdlib>

void CRoomMicConfig::Clear() {
    text_.clear();
    groups_.clear();
    micTotal_ = 0;
    parsed_ = false;
}

int CRoomMicConfig::Parse(const char* text, int* micCount, uint8_t* bigVideo) {
    if (!text) return 0;
    // Null text has returned above with the previous groups intact; from here on a failure leaves
    // no groups behind.
    Clear();
    std::string copy;
    for (const char* p = text; *p; ++p) {
        if (!std::isspace(static_cast<unsigned char>(*p))) copy.push_back(*p);
    }
    // Searched in the whole text, since the flag may stand before the first group, which the cut
    // below drops.
    uint8_t big = copy.find("big=0") == std::string::npos ? 1 : 0;
    const size_t start = copy.find("{m");
    if (start == std::string::npos) {
        if (micCount) *micCount = 0;
        if (bigVideo) *bigVideo = 0;
        return 0;
    }
    if (bigVideo) *bigVideo = big;
    if (micCount) *micCount = 0;
    text_ = copy.substr(start);
    parsed_ = true;
    if (text_.size() > kMaxText) return 0;

    // The i-th "{" pairs with the i-th "}", which must close it before the
    // next group opens.
    std::vector<size_t> opens, closes;
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '{') opens.push_back(i);
        if (text_[i] == '}') closes.push_back(i);
    }
    if (opens.size() != closes.size()) return 0;
    for (size_t i = 0; i < opens.size(); ++i) {
        // For the last group the text's end stands in for the next opening. In {m1;{m2}} the opens
        // are 0 and 4 and the closes 7 and 8, so 7 > 4 fails the parse.
        const size_t next = i + 1 < opens.size() ? opens[i + 1] : text_.size();
        if (closes[i] < opens[i] || closes[i] > next) return 0;
    }
    for (size_t i = 0; i < opens.size(); ++i) {
        groups_.push_back(text_.substr(opens[i], closes[i] - opens[i] + 1));
    }
    int total = 0;
    for (const auto& g : groups_) {
        const size_t semi = g.find(';');
        const std::string list = g.substr(0, semi);
        // Mics are commas plus one: {m1,2;w=320} has one comma before its semicolon and adds 2. A
        // mic named in two groups counts twice.
        int commas = 0;
        for (char c : list) commas += c == ',';
        total += commas + 1;
    }
    micTotal_ = total;
    if (micCount) *micCount = total;
    return 1;
}

const std::string* CRoomMicConfig::GroupOf(int micIndex) const {
    if (micIndex < 0 || micIndex > kMaxMicIndex) return nullptr;
    // Compared as text with whole list entries, so mic 1 does not match 11. The first group
    // listing the mic wins, and the returned pointer is valid until groups_ is cleared or
    // refilled.
    const std::string wanted = std::to_string(micIndex);
    for (const auto& g : groups_) {
        // "{m" then the list up to the first ";".
        if (g.size() < 2 || g[1] != 'm') continue;
        const size_t semi = g.find(';');
        // Without a semicolon the closing brace ends the list: {m1} has size 4, so substr(2, 1)
        // gives 1.
        const std::string list = g.substr(2, (semi == std::string::npos ? g.size() - 1 : semi) - 2);
        size_t from = 0;
        while (from <= list.size()) {
            size_t comma = list.find(',', from);
            if (comma == std::string::npos) comma = list.size();
            if (list.compare(from, comma - from, wanted) == 0 && comma - from == wanted.size()) {
                return &g;
            }
            from = comma + 1;
        }
    }
    return nullptr;
}

bool CRoomMicConfig::ReadValue(const std::string& group, const char* key, std::string* value) {
    const std::string needle = std::string(key) + "=";
    const size_t at = group.find(needle);
    if (at == std::string::npos) return false;
    const size_t from = at + needle.size();
    size_t end = group.find_first_of(";}", from);
    if (end == std::string::npos) end = group.size();
    *value = group.substr(from, std::min<size_t>(end - from, 15));
    return true;
}

namespace {

int number(const std::string& text) {
    // Text that does not start with a number gives 0, and trailing letters are ignored: 64k reads
    // as 64.
    return int(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

int CRoomMicConfig::AudioSettings(int micIndex, STRU_AUDIO_CONFIG_EX* out) const {
    const std::string* g = GroupOf(micIndex);
    if (!g || !out) return 0;
    std::string v;
    if (!ReadValue(*g, "s", &v)) return 0;
    // The value is in kHz: 48 becomes 48000, but 44 stands for 44100 Hz, not 44000.
    out->miSampleRate = number(v) == 44 ? 44100 : number(v) * 1000;
    if (!ReadValue(*g, "b", &v)) return 0;
    out->miBitsPerSample = number(v);
    if (!ReadValue(*g, "ch", &v)) return 0;
    out->miChannels = number(v);
    if (!ReadValue(*g, "ca", &v)) return 0;
    media::CopyCodecName(out->mszCodecName, v.c_str());
    if (!ReadValue(*g, "ba", &v)) return 0;
    out->miBitRate = number(v);
    if (!ReadValue(*g, "cbr", &v)) return 0;
    out->miCbr = number(v);
    return 1;
}

int CRoomMicConfig::VideoSettings(int micIndex, STRU_VIDEO_CONFIG_EX* out) const {
    const std::string* g = GroupOf(micIndex);
    if (!g || !out) return 0;
    std::string v;
    if (!ReadValue(*g, "w", &v)) return 0;
    out->miWidth = number(v);
    if (!ReadValue(*g, "h", &v)) return 0;
    out->miHeight = number(v);
    if (!ReadValue(*g, "f", &v)) return 0;
    out->miFrameRate = number(v);
    if (!ReadValue(*g, "cv", &v)) return 0;
    media::CopyCodecName(out->mszCodecName, v.c_str());
    if (!ReadValue(*g, "bv", &v)) return 0;
    out->miBitRate = number(v);
    if (!ReadValue(*g, "abr", &v)) return 0;
    out->miAbr = number(v);
    return 1;
}
