// Rich-text control strings: the second text every room message carries,
// saying where pictures (chat faces) stand in the content and how runs of
// characters are styled:
//   TEXT-RUNS [ "|" PICTURE-RUNS ]
//   text run:    LEN ":" FONT "," SIZE "," SPARE "," COLOUR   (";"-separated)
//   picture run: POS ":" NAME                                  (";"-separated)
// LEN and POS are hexadecimal and count UTF-16 units of the displayed text;
// each picture stands on one placeholder U+0002. The client's own face
// controls begin with the run "ff:,B,0,0".
//
// Face codes: where several codes of the list begin at the same "/", the
// longest wins (then the list's order), so "/cool" is never read as "/co"
// followed by "ol".
//
// Picture names come from other clients: a name is shown only when it is one
// plain file name (pictureSource), never a path out of its folder.
//
// No state: any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/items/ItemConventions.h"
#include "model/text/TextServices.h"

namespace model {

// picture name (without extension) -> code, in the list's order.
using ChatFaceList = std::vector<std::pair<std::string, std::string>>;

// The application's "LRChatFaceList" (through LRUitily), read at each call.
ChatFaceList loadChatFaceList();

inline constexpr const char* kFaceControlHead = "ff:,B,0,0";

struct FaceScan {
    std::string text;      // the content with each face code turned into U+0002
    OptionalText control;  // nil when no face was found
};
// The left-to-right scan of an outgoing line (LRMessageItem::controlString).
FaceScan scanChatFaces(const std::string& content, const ChatFaceList& faces);

// The code-by-code face control of a text; nil when no code occurs.
OptionalText chatFaceStringControl(const std::string& text, const ChatFaceList& faces);
// The text with every face code replaced by U+0002; nil for an empty list.
OptionalText deleteChatFaceString(const std::string& text, const ChatFaceList& faces);

// Every picture position of the control moved by offset (read and written in
// upper-case hexadecimal when hex, else decimal). The text part stays.
std::string backwardControlImageLocation(const std::string& control, int offset, bool hex);

struct PictureRun {
    size_t position;  // UTF-16 index of its placeholder
    std::string name;
};
// The picture runs of a control; runs that do not read are skipped.
std::vector<PictureRun> pictureRuns(const std::string& control);

// A picture name from a control string is one plain file name: not empty, no
// "/", "\\", NUL or control characters, not "." / ".." nor starting with ".".
bool isSafePictureName(const std::string& name);

struct PictureSource {
    bool local = false;
    std::string localName;    // "<face>.png" for a face of the list
    std::string downloadUrl;  // emotions host + "/rx/EmotionsImage/" + escaped name
    std::string fileName;     // where a download is kept (the name itself)
};
// Where the picture of a run comes from; nullopt (logged) for a hostile name.
std::optional<PictureSource> pictureSource(const std::string& name, const ChatFaceList& faces,
                                           const std::string& emotionsHost);

}  // namespace model
