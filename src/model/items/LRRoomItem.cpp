/*
 * Fills room entries from XML, from JSON, from an id and name, or from another room, and orders
 * them for the room list. Each of these init methods starts with initBase(), so fields its source
 * lacks hold defaults instead of old values. setValuesWithAnyamicDic() is the exception: it
 * updates the changing fields of a room already filled. The helpers on top swap the host inside
 * picture URLs.
 */
#include "model/items/LRRoomItem.h"

#include <algorithm>
#include <cctype>

#include "model/items/ItemEnvironment.h"
#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"

namespace mj = model::json;

namespace {

// The host[:port] part of a URL ("http://a.b:80/x" -> "a.b:80").
std::string hostOf(const std::string& url) {
    size_t start = url.find("://");
    // Without "://" the search starts at 0, so "a.b/x" gives "a.b"; with no slash after the host
    // the rest of the text is taken.
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which UTF-8 bytes have where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every occurrence of from (ASCII case ignored) replaced by to.
std::string replaceNoCase(const std::string& text, const std::string& from, const std::string& to) {
    // An empty search text would match at every step without moving pos, and the loop would not
    // end.
    if (from.empty()) return text;
    // The search runs on lowered copies while the output is cut from the original text; lower()
    // keeps the length, so offsets fit both. Replacing "OLD" by "new" in "x.Old/p" hits at 2,
    // continues at 5 and gives "x.new/p".
    const std::string lt = lower(text), lf = lower(from);
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = lt.find(lf, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

void LRRoomItem::initBase() {
    ID.set(0);
    themeID.set(0);
    name.set(std::nullopt);
    adress.set(std::nullopt);
    password.set(std::string());
    picURL.set(std::nullopt);
    maxUser.set(0);
    curUser.set(0);
    port.set(0);
    isLock.set(false);
    ipString.set(std::string());
    isHide.set(false);
    isSupport.set(false);
    isRecommend.set(false);
}

void LRRoomItem::initWithXML(const model::XmlElement& e) {
    initBase();
    ID.set(mj::int64Value(e.attributeText("id")));
    name.set(model::convertedText(e.attribute("name")));
    maxUser.set(mj::intValue(e.attributeText("max_users")));
    picURL.set(e.attribute("pic"));
    curUser.set(mj::intValue(e.attributeText("usercount")));
    // The bit of value 2 marks a locked room: property 3 is locked, 1 or 4 is not.
    isLock.set((mj::intValue(e.attributeText("property")) & 2) != 0);
    isRecommend.set(true);
    isHide.set(false);
}

// Here the picture comes from a separate element, which may be null and then leaves picURL unset.
// The property attribute is not read, so isLock stays false.
void LRRoomItem::initWithXML(const model::XmlElement& e, const model::XmlElement* pic) {
    initBase();
    ID.set(mj::int64Value(e.attributeText("id")));
    name.set(model::convertedText(e.attribute("name")));
    maxUser.set(mj::intValue(e.attributeText("max_users")));
    themeID.set(mj::int64Value(e.attributeText("dynamic_node")));
    if (pic) {
        std::string url = pic->text;
        // remove() only moves the kept characters forward; erase() cuts off the tail left behind.
        // Other white space stays.
        url.erase(std::remove(url.begin(), url.end(), '\n'), url.end());
        picURL.set(url);
    }
    curUser.set(mj::intValue(e.attributeText("usercount")));
    isRecommend.set(false);
}

void LRRoomItem::initWithDic(const nlohmann::json& d) {
    initBase();
    ID.set(mj::int64At(d, "id"));
    maxUser.set(mj::intAt(d, "max_user"));
    themeID.set(mj::int64At(d, "node"));
    name.set(mj::textAt(d, "name"));
    if (auto pic = mj::textAt(d, "pic")) {
        const auto& h = model::itemEnvironment()->hosts();
        // hostOf() drops the scheme and path of activityHost, so just the host within the
        // picture's URL changes.
        picURL.set(replaceNoCase(*pic, h.oldProductSiteHost, hostOf(h.activityHost)));
    }
    isHide.set(mj::boolAt(d, "property"));
    isRecommend.set(false);
}

void LRRoomItem::initWithRoomID(int64_t id, model::OptionalText roomName) {
    initBase();
    ID.set(id);
    name.set(std::move(roomName));
    picURL.set(model::itemEnvironment()->hosts().activityHost + "/upload/activities/" +
               std::to_string(id) + ".jpg");
}

// The source must be a different object, since initBase() would clear its values before they are
// copied. adress, isHide and isSupport are not taken over, and isRecommend ends up false whatever
// the source has.
void LRRoomItem::initWithRoomItem(const LRRoomItem& o) {
    initBase();
    ID.set(o.ID);
    themeID.set(o.themeID);
    name.set(o.name);
    password.set(o.password);
    picURL.set(o.picURL);
    maxUser.set(o.maxUser);
    curUser.set(o.curUser);
    port.set(o.port);
    isLock.set(o.isLock);
    ipString.set(o.ipString);
    isRecommend.set(false);
}

void LRRoomItem::setValuesWithAnyamicDic(const nlohmann::json& d) {
    // No initBase() here: the id, name and picture must survive, while these four fields are
    // overwritten on each call.
    port.set(mj::intAt(d, "port"));
    ipString.set(model::textOrEmpty(mj::textAt(d, "ip")));
    isLock.set(mj::boolAt(d, "lock"));
    curUser.set(mj::intAt(d, "cur_user"));
}

model::Ordering LRRoomItem::sortRoomListSelector(const LRRoomItem& b) const {
    // Each Property is read once into a local, so the test and the result below use the same value
    // even if another thread writes in between.
    const bool aLock = isLock, bLock = b.isLock;
    // The lock outranks the user count: an open room with 3 users comes before a locked one with
    // 50, and among open rooms 8 users come before 3.
    if (aLock != bLock) return aLock ? model::Ordering::Descending : model::Ordering::Ascending;
    const int aUsers = curUser, bUsers = b.curUser;
    if (aUsers != bUsers)
        return aUsers > bUsers ? model::Ordering::Ascending : model::Ordering::Descending;
    return model::Ordering::Same;
}

bool LRRoomItem::sortsBefore(const std::shared_ptr<LRRoomItem>& a,
                             const std::shared_ptr<LRRoomItem>& b) {
    // Null pointers go last, and two nulls are equal; std::sort needs such a strict order, in
    // which nothing sorts before itself.
    if (!a || !b) return a && !b;
    return a->sortRoomListSelector(*b) == model::Ordering::Ascending;
}

std::string LRRoomItem::roomcurUserNumAndMaxNumUser() const {
    // One read, so the number tested is the number shown: 12 gives "［12人］ ", and 0 gives no text.
    const int n = curUser;
    if (n < 1) return std::string();
    return "［" + std::to_string(n) + "人］ ";
}

std::string LRRoomItem::idString() const {
    return std::to_string(ID.get());
}

std::string LRRoomItem::description() const {
    auto n = name.get();
    return idString() + ",Name-" + (n ? *n : std::string("(null)"));
}
