/*
 * Turns the raw answers of the hall services into rooms, a room address, an ISP digit, a sorted
 * activity list and an escaped search name. XML goes through selectPath, which collects elements
 * by a chain of names; roomsOfHalls and roomAddressOf read the attributes and text of elements.
 * The JSON and plain text readers work on the answer text or a parsed value directly. Input that
 * lacks what a reader needs gives nullopt or nullptr, or a default where the reader has one.
 * Nothing is kept between calls.
 */
#include "services/web/HallAnswers.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"
#include "model/items/LRRoomItem.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextCodec.h"

namespace services::web::hall {

namespace mj = model::json;

namespace {
// Bit value 2 of a room's property: locked by a password.
constexpr int kLockBit = 2;

// One open element of the walk in selectPath. The pointer does not own its element; the tree held
// by root keeps it alive while the walk runs.
struct Frame {
    const model::XmlElement* element;
    size_t matched;  // path names matched by this element and its ancestors
    size_t child;    // next child to visit
};
}  // namespace

model::XmlElementList selectPath(const std::shared_ptr<model::XmlElement>& root,
                                 const std::vector<std::string_view>& path) {
    model::XmlElementList out;
    if (path.empty() || !root) return out;
    // Walks the tree without recursion (a deep document cannot exhaust the
    // stack). An element is selected when it bears the last name and its
    // ancestors matched all names before it; greedy matching of the chain
    // from the top is exact for a subsequence test.
    const size_t last = path.size() - 1;
    std::vector<Frame> stack;
    // Tests an element when it is entered, before its children, which gives document order. The
    // last name never raises matched, so nested elements of that name are each selected: for the
    // path a, b and the tree a/b/b, a raises matched to 1 and both b elements then meet
    // parentMatched == last.
    auto enter = [&](const model::XmlElement* e, size_t parentMatched,
                     const std::shared_ptr<model::XmlElement>& shared) {
        if (parentMatched == last && e->name == path[last] && shared) {
            if (out.size() < kMaxElements) out.push_back(shared);
        }
        size_t matched = parentMatched;
        if (matched < last && e->name == path[matched]) ++matched;
        stack.push_back({e, matched, 0});
    };
    enter(root.get(), 0, root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.child >= f.element->children.size()) {
            stack.pop_back();
            continue;
        }
        const auto& c = f.element->children[f.child++];
        if (!c) continue;
        // Copied out of the frame because enter pushes onto the stack, which may move the frame f
        // refers to; f must not be used after that call.
        const size_t matched = f.matched;
        enter(c.get(), matched, c);
    }
    if (out.size() >= kMaxElements)
        RC_LOGW("hall answer: more than %zu elements for //%.*s; the rest dropped", kMaxElements,
                int(path[last].size()), path[last].data());
    return out;
}

std::shared_ptr<LRRoomItem> roomOfHall(const model::XmlElement& hall, bool convertName) {
    auto room = std::make_shared<LRRoomItem>();
    room->ID.set(mj::int64Value(hall.attributeText("id")));
    // A missing name or pic leaves that field unset, whereas the other fields are set whether the
    // attribute is there or not.
    if (auto name = hall.attribute("name"))
        room->name.set(convertName ? model::convertedText(*name) : *name);
    room->curUser.set(mj::intValue(hall.attributeText("usercount")));
    room->port.set(mj::intValue(hall.attributeText("port")));
    room->ipString.set(hall.attributeText("ip"));
    if (auto pic = hall.attribute("pic")) room->picURL.set(*pic);
    // Only the one bit counts: property 6 (binary 110) is locked, property 5 (binary 101) is not.
    room->isLock.set((mj::intValue(hall.attributeText("property")) & kLockBit) != 0);
    return room;
}

std::shared_ptr<std::vector<std::shared_ptr<LRRoomItem>>> roomsOfHalls(
    const model::XmlElementList* halls, bool convertNames) {
    // A null list and an empty one give the same nullptr, as does a list that holds only null
    // entries (see the return at the end), so callers never get an empty vector.
    if (!halls || halls->empty()) return nullptr;
    auto rooms = std::make_shared<std::vector<std::shared_ptr<LRRoomItem>>>();
    rooms->reserve(std::min(halls->size(), kMaxElements));
    for (const auto& h : *halls) {
        if (!h) continue;
        if (rooms->size() >= kMaxElements) {
            RC_LOGW("hall answer: more than %zu rooms; the rest dropped", kMaxElements);
            break;
        }
        rooms->push_back(roomOfHall(*h, convertNames));
    }
    return rooms->empty() ? nullptr : rooms;
}

std::optional<nlohmann::json> roomAddressOf(const std::shared_ptr<model::XmlElement>& root) {
    // Each list is searched on its own from the root and only its first element is used, so the
    // four values come from the first match of each path in document order.
    const auto addr = selectPath(root, {"addr_info", "addr"});
    const auto port = selectPath(root, {"addr_info", "port"});
    const auto property = selectPath(root, {"addr_info", "property"});
    const auto info = selectPath(root, {"addr_info"});
    if (addr.empty() || port.empty() || property.empty() || info.empty()) return std::nullopt;
    const bool locked = (mj::intValue(property.front()->text) & kLockBit) != 0;
    nlohmann::json dic = nlohmann::json::object();
    dic["ip"] = addr.front()->text;
    dic["port"] = port.front()->text;
    dic["lock"] = locked ? "1" : "0";
    dic["roomName"] = info.front()->attributeText("name");
    return dic;
}

std::optional<nlohmann::json> roomAddressOfText(std::string_view text) {
    // The parse only proves that the text is an object and supplies its other members; the
    // positions below are found in the text itself.
    auto value = platform::parseJsonText(text);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    constexpr std::string_view kIp = "\"ip\":";
    constexpr std::string_view kLock = "\"lock\"";
    const size_t ip = text.find(kIp);
    if (ip == std::string_view::npos) return std::nullopt;
    const size_t start = ip + kIp.size();
    const size_t lock = text.find(kLock, start);
    if (lock == std::string_view::npos) return std::nullopt;
    const size_t comma = text.rfind(',', lock);
    // A comma before start belongs to an earlier member. Without this test comma - start would
    // wrap around to a huge length.
    if (comma == std::string_view::npos || comma < start) return std::nullopt;
    // The slice is raw, so a string value keeps its quotation marks: {"ip":"h","lock":"0"} stores
    // "h" with the quotes as part of the value.
    value["ip"] = std::string(text.substr(start, comma - start));
    return value;
}

std::optional<int> ispCodeOf(std::string_view text) {
    constexpr std::string_view kKey = "isp_nu=";
    const size_t at = text.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t digit = at + kKey.size();
    // The one character after the key, read as an integer ("" and letters: 0).
    if (digit >= text.size()) return 0;
    const char c = text[digit];
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

std::string networkTypeName(int code) {
    return (code == 4 || code == 5) ? "联通" : "电信";
}

// Ascending means that self goes first, so with ids 9 and 4 the entry with 9 precedes the other
// although its number is higher.
model::Ordering sortActivityList(const nlohmann::json& self, const nlohmann::json& other) {
    const int64_t x = mj::int64At(self, "id");
    const int64_t y = mj::int64At(other, "id");
    if (y < x) return model::Ordering::Ascending;
    if (x < y) return model::Ordering::Descending;
    return model::Ordering::Same;
}

std::optional<nlohmann::json> sortedActivities(const nlohmann::json& list) {
    if (!list.is_array()) return std::nullopt;
    std::vector<nlohmann::json> entries;
    size_t dropped = 0;
    for (const auto& e : list) {
        if (!e.is_object()) {
            ++dropped;
            continue;
        }
        // Entries past the cap are counted and skipped before the sort, so the cap keeps the first
        // ones received, not those with the highest ids.
        if (entries.size() >= kMaxElements) {
            ++dropped;
            continue;
        }
        entries.push_back(e);
    }
    if (dropped) RC_LOGW("activity list: %zu entries that are not activities dropped", dropped);
    // The comparison is true only for a strictly higher id, as the sort requires; entries with
    // equal ids stay in the order received.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return sortActivityList(a, b) == model::Ordering::Ascending;
    });
    nlohmann::json out = nlohmann::json::array();
    for (auto& e : entries) out.push_back(std::move(e));
    return out;
}

// With no earlier list, a list with at least one entry counts as new, whatever the entry holds.
// Otherwise only names are compared, so a changed entry under a known name is not new, and an
// entry without a name is passed over.
bool hasNewActivity(const std::optional<nlohmann::json>& earlier, const nlohmann::json& now) {
    const bool nowHas = now.is_array() && !now.empty();
    if (!earlier) return nowHas;
    if (!nowHas) return false;
    std::unordered_set<std::string> names;
    if (earlier->is_array())
        for (const auto& e : *earlier)
            if (auto n = mj::textAt(e, "name")) names.insert(*n);
    for (const auto& e : now)
        if (auto n = mj::textAt(e, "name"); n && !names.count(*n)) return true;
    return false;
}

std::string gb18030QueryEscape(std::string_view utf8) {
    const std::string gb = platform::utf8ToGb(utf8);
    std::string out;
    out.reserve(gb.size() * 3);
    // The byte must be unsigned: a negative char would be widened to int and print more than two
    // hex digits, overflowing the three characters that hex has room for.
    for (unsigned char c : gb) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(char(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// A JSON null is a valid value and is returned as such; only text that fails to parse gives
// nullopt, so callers still have to check the type.
std::optional<nlohmann::json> jsonOf(std::string_view text, const char* service) {
    auto value = platform::parseJsonText(text);
    if (value.is_discarded()) {
        RC_LOGW("%s: answer is not JSON; dropped", service);
        return std::nullopt;
    }
    return value;
}

}  // namespace services::web::hall
