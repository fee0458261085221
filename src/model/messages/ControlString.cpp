/*
 * Finds chat face codes in texts, writes the control strings that place their pictures, and reads
 * such strings back. Outgoing text has its codes replaced by a one-character placeholder while
 * appendRun notes the UTF-16 position and picture name of each. On the reading side, pictureRuns
 * splits a control into positions and names, and pictureSource decides whether a name is a local
 * face or a download. backwardControlImageLocation shifts the positions when the text in front of
 * the pictures changes length.
 */
#include "model/messages/ControlString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "model/items/TextFormat.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"

namespace model {

ChatFaceList loadChatFaceList() {
    ChatFaceList out;
    // Entries whose value is not a string, or is empty, are left out, since an empty code would
    // match at every place.
    for (auto& [picture, value] : LRUitily::defaultUitily().chatFaceList())
        if (auto* code = value.string(); code && !code->empty()) out.emplace_back(picture, *code);
    return out;
}

namespace {

// The face whose code begins at byte pos: the longest, then the first listed.
const std::pair<std::string, std::string>* faceAt(const std::string& t, size_t pos,
                                                  const ChatFaceList& faces) {
    const std::pair<std::string, std::string>* best = nullptr;
    for (auto& f : faces) {
        const std::string& code = f.second;
        // compare stops at the end of t, so a code cut off there does not match. pos must not
        // exceed t.size(), or compare throws.
        if (code.empty() || t.compare(pos, code.size(), code) != 0) continue;
        if (!best || code.size() > best->second.size()) best = &f;
    }
    return best;
}

// n is the number of runs already written: the first is set off from the text part by "|", later
// ones from each other by ";".
void appendRun(std::string& c, int n, size_t position, const std::string& name) {
    c += n == 0 ? "|" : ";";
    c += exchangeTenToSixteen(static_cast<unsigned>(position)) + ":" + name + ".gif";
}

}  // namespace

FaceScan scanChatFaces(const std::string& content, const ChatFaceList& faces) {
    FaceScan r{content, std::nullopt};
    int n = 0;
    size_t s = 0;
    for (;;) {
        const size_t slash = r.text.find('/', s);
        if (slash == std::string::npos) break;
        const auto* face = faceAt(r.text, slash, faces);
        if (!face) {
            s = slash + 1;
            continue;
        }
        if (!r.control) r.control = kFaceControlHead;
        r.text.replace(slash, face->second.size(), kPlaceholder);
        // By now all faces to the left are single placeholders, so the position is final. With the
        // code "/co", "a/co/co" gives positions 1 and 2. Offsets count UTF-16 units, not bytes: in
        // "你/co" the slash is at byte 3 but the position is 1.
        appendRun(*r.control, n++, platform::byteToUtf16Offset(r.text, slash), face->first);
        // The placeholder is one byte, so the search resumes right behind it.
        s = slash + 1;
    }
    return r;
}

OptionalText chatFaceStringControl(const std::string& text, const ChatFaceList& faces) {
    std::string t = text;
    OptionalText c;
    int n = 0;
    // Longest codes first, so a prefix code never takes part of a longer one.
    ChatFaceList ordered = faces;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](auto& a, auto& b) { return a.second.size() > b.second.size(); });
    for (auto& [picture, code] : ordered) {
        if (code.empty()) continue;
        // Runs come out grouped by code, longest code first, not in text order as scanChatFaces
        // gives them.
        for (size_t at = t.find(code); at != std::string::npos; at = t.find(code)) {
            if (!c) c = kFaceControlHead;
            t.replace(at, code.size(), kPlaceholder);
            appendRun(*c, n++, platform::byteToUtf16Offset(t, at), picture);
        }
    }
    return c;
}

OptionalText deleteChatFaceString(const std::string& text, const ChatFaceList& faces) {
    // An empty list gives nil, whereas a text without faces comes back unchanged.
    if (faces.empty()) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Only a "/" can start a face here. Copying the rest byte by byte is sound for UTF-8,
        // where the byte of "/" never occurs inside a longer character.
        const auto* face = text[i] == '/' ? faceAt(text, i, faces) : nullptr;
        if (face) {
            out += kPlaceholder;
            i += face->second.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string backwardControlImageLocation(const std::string& control, int offset, bool hex) {
    const size_t bar = control.find('|');
    // Without a "|", or with nothing behind it, there is no position to move.
    if (bar == std::string::npos || bar + 1 >= control.size()) return control;
    std::string s = control;
    // d is the start of the current run's position. In hex with offset 2, "|F:a.gif;1A:b.gif"
    // becomes "|11:a.gif;1C:b.gif".
    size_t d = bar + 1;
    for (;;) {
        const size_t colon = s.find(':', d);
        if (colon == std::string::npos) break;
        const std::string pos = s.substr(d, colon - d);
        const long long v = std::strtoll(pos.c_str(), nullptr, hex ? 16 : 10);
        // A position too large to move (it names no place in any line) stays
        // as it was written.
        long long sum = 0;
        size_t written = colon - d;
        if (!__builtin_add_overflow(v, static_cast<long long>(offset), &sum)) {
            char buf[32];
            if (hex)
                std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(sum));
            else
                std::snprintf(buf, sizeof buf, "%lld", sum);
            s.replace(d, colon - d, buf);
            written = std::string(buf).size();
        }
        // The new number may be longer or shorter than the old one (F became 11), so the search
        // starts from the length now in s; colon is outdated after the replace.
        const size_t semi = s.find(';', d + written);
        if (semi == std::string::npos || semi + 1 >= s.size()) break;
        d = semi + 1;
    }
    return s;
}

std::vector<PictureRun> pictureRuns(const std::string& control) {
    std::vector<PictureRun> runs;
    const size_t bar = control.find('|');
    if (bar == std::string::npos) return runs;
    size_t d = bar + 1;
    while (d < control.size()) {
        size_t semi = control.find(';', d);
        // The last run has no ";" and ends with the string.
        if (semi == std::string::npos) semi = control.size();
        const std::string run = control.substr(d, semi - d);
        const size_t colon = run.find(':');
        // An empty position is refused here because strtoull would read it as a valid 0.
        if (colon != std::string::npos && colon > 0) {
            char* end = nullptr;
            const std::string pos = run.substr(0, colon);
            const unsigned long long p = std::strtoull(pos.c_str(), &end, 16);
            // The whole position must be hexadecimal, so "1G" is skipped. The upper limit also
            // drops overflow, which strtoull reports as its largest value, and "-1", which wraps
            // to that same value.
            if (end && *end == '\0' && p < (1ull << 31))
                runs.push_back({static_cast<size_t>(p), run.substr(colon + 1)});
        }
        d = semi + 1;
    }
    return runs;
}

bool isSafePictureName(const std::string& name) {
    // Refusing a leading "." covers "." and ".." as well as hidden files. The length limit counts
    // bytes.
    if (name.empty() || name[0] == '.' || name.size() > 255) return false;
    // unsigned char matters: where char is signed, UTF-8 bytes from 0x80 up would be negative,
    // count as below 0x20 and make such names fail.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

namespace {

// Percent-encodes byte by byte: a space becomes %20, "%" becomes %25 and 你 becomes %E4%BD%A0. With
// unsigned bytes, c >> 4 stays within the 16 digits.
std::string escapeSegment(const std::string& s) {
    static const char* hexDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        }
    }
    return out;
}

}  // namespace

std::optional<PictureSource> pictureSource(const std::string& name, const ChatFaceList& faces,
                                           const std::string& emotionsHost) {
    // Checked before anything else, since the name goes on to serve as a file name and as part of
    // a URL.
    if (!isSafePictureName(name)) {
        RC_LOGW("control string: picture name refused (not a plain file name)");
        return std::nullopt;
    }
    PictureSource src;
    // The stem ends at the first dot, so "cool.gif" is looked up as "cool" and, if listed, shown
    // from "cool.png". A name without a dot is its own stem.
    const std::string stem = name.substr(0, name.find('.'));
    for (auto& f : faces) {
        if (f.first == stem) {
            src.local = true;
            src.localName = stem + ".png";
            return src;
        }
    }
    src.downloadUrl = emotionsHost + "/rx/EmotionsImage/" + escapeSegment(name);
    // The file name stays unescaped; only the URL carries the encoded form.
    src.fileName = name;
    return src;
}

}  // namespace model
