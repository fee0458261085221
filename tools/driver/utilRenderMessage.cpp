// driver util render-message [FILE]: builds one room message item from each
// JSON line (FILE, else stdin) and prints what the room screen would draw:
// the display text (placeholders written \x02), the parties shown, the
// control string, the icon indexes (UTF-16) and the name and content ranges.
// A line that does not read is reported on stderr and skipped.
//
// With --png OUT.png the lines are also drawn by the rich-text label, one row
// under the other as the public chat shows them (chat lines of kind 0 and
// flowers with their badges, names and faces; other kinds as their text);
// each --tap X,Y then taps that point of the picture and prints the tag of
// the name under it. Badges come from "fromSeller", "fromPeer", "fromVip",
// "fromPower" (and the same for "to").
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/items/ItemEnvironment.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRUserItem.h"
#include "model/messages/ControlString.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/TextCodec.h"
#include "tools/driver/RenderMessagePicture.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

using nlohmann::json;

// The room of one line: its "users" (id -> name) and the logged-in "me".
class LineEnvironment : public model::LRItemEnvironment {
  public:
    // Empty when the line has no "me"; currentUserItem() is then null.
    std::optional<int64_t> me;
    // Filled by renderLine before the environment is installed.
    std::map<int64_t, std::shared_ptr<LRUserItem>> users;

    std::optional<int64_t> currentUserID() override { return me; }
    std::shared_ptr<LRUserItem> currentUserItem() override {
        return me ? userItemWithId(*me) : nullptr;
    }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        // find is used and not operator[], which would insert a null user for an unknown id. Such
        // an id yields a null item here and a nil name from nameWithID.
        auto it = users.find(id);
        return it == users.end() ? nullptr : it->second;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto u = userItemWithId(id);
        return u ? u->name() : std::nullopt;
    }
};

// Installs the environment for one scope, so that it is taken out again even when render throws.
struct ScopedEnvironment {
    explicit ScopedEnvironment(std::shared_ptr<LineEnvironment> e) {
        model::setItemEnvironment(std::move(e));
    }
    // Sets null and does not bring back an earlier environment, so these scopes must not be
    // nested.
    ~ScopedEnvironment() { model::setItemEnvironment(nullptr); }
    // A copy would clear the environment when it was destroyed, while the first object still
    // needed it.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
};

// Keeps a message on one output line: a placeholder comes out as \x02 and a line feed as \x0a. A
// missing text is nil without quotes, so it differs from the text "nil".
std::string textOf(const model::OptionalText& t) {
    if (!t) return "nil";
    std::string out = "\"";
    // The unsigned type matters. With a signed char, UTF-8 bytes from 0x80 up would be negative,
    // pass the c < 0x20 test and be escaped.
    for (unsigned char c : *t) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The UTF-16 index of every placeholder of the text.
std::string iconIndexes(const std::string& text) {
    std::string out;
    // Offsets are found in bytes but reported in UTF-16 units. In "é" followed by a placeholder,
    // the placeholder is at byte 2 and index 1 is printed. A text without placeholders gives "-",
    // so the field is never blank.
    for (size_t i = text.find('\x02'); i != std::string::npos; i = text.find('\x02', i + 1)) {
        if (!out.empty()) out += ',';
        out += std::to_string(platform::byteToUtf16Offset(text, i));
    }
    return out.empty() ? "-" : out;
}

// Lists the pictures of the control string as position:name, joined by commas. A name that
// isSafePictureName rejects is still listed, marked "(refused)"; a nil control string counts as an
// empty one.
std::string pictures(const model::OptionalText& control) {
    std::string out;
    for (auto& r : model::pictureRuns(control.value_or(""))) {
        if (!out.empty()) out += ',';
        out += std::to_string(r.position) + ":" + r.name;
        if (!model::isSafePictureName(r.name)) out += "(refused)";
    }
    return out.empty() ? "-" : out;
}

// Carries one message from render to renderLine: the strings for the printed line, and the row for
// the picture. In ranges, "-" means none, and the notice branch tests for it.
struct Rendered {
    std::string kind;
    int chatType = 0;
    model::OptionalText text, from, to, control;
    std::string icons, ranges = "-";
    MessageRow row;  // what --png draws
};

int64_t num(const json& j, const char* key, int64_t def = 0) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_number_integer()) throw std::invalid_argument(std::string(key) + " is no integer");
    return it->get<int64_t>();
}

// Unlike num, this treats null the same as a missing key. Other types than string throw.
model::OptionalText text(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string(key) + " is no string");
    return it->get<std::string>();
}

// Written as start+length, so fromName=3+5 covers the five positions from 3 to 7.
std::string range(const char* name, LRPublicNoticeMessageItem::Range r) {
    return std::string(name) + "=" + std::to_string(r.location) + "+" + std::to_string(r.length);
}

// One party of a row: badges from the line's "<side>Seller", "<side>Peer",
// "<side>Vip" and "<side>Power".
MessageParty party(const json& j, const std::string& side, int64_t id,
                   const model::OptionalText& name, uint32_t at) {
    MessageParty p;
    p.id = id;
    p.nameAt = at;
    // The length is in UTF-16 units, as the positions are. A nil name gives 0, which leaves the
    // joint directly at nameAt.
    p.nameLength = static_cast<uint32_t>(platform::utf16Length(name.value_or("")));
    // A value that is not a boolean makes j.value throw a json exception. That derives from
    // std::exception, so renderLine reports it like the other bad fields.
    if (j.value(side + "Seller", false)) p.badges[0] = std::string("Icon_user_seller.png");
    // One slot serves both levels: levelBadge picks from the peer and vip values, each 0 when the
    // line leaves it out.
    p.badges[1] = levelBadge(static_cast<int>(num(j, (side + "Peer").c_str())),
                             static_cast<int>(num(j, (side + "Vip").c_str())));
    // A power below 1 leaves the slot unset; "fromPower": 3 gives Icon_user_power3.png.
    if (int power = static_cast<int>(num(j, (side + "Power").c_str())); power >= 1)
        p.badges[2] = "Icon_user_power" + std::to_string(power) + ".png";
    return p;
}

// The public chat's head, names and joints: sender badges at 0, name at 3,
// joint after it; the receiver's three after that when there is one.
void publicParties(MessageRow& row, const json& j, int64_t from,
                   const model::OptionalText& fromName, int64_t to,
                   const model::OptionalText& toName) {
    // With a four-unit sender name and a three-unit receiver name, the sender's name is at 3 and
    // the first joint at 3+4=7. The receiver's name is then at 3+4+3+3=13 and the last joint at
    // 13+3=16. These numbers must agree with the text the row is given.
    constexpr uint32_t kSlots = 3, kJoint = 3;
    const MessageParty sender = party(j, "from", from, fromName, kSlots);
    row.parties.push_back(sender);
    row.joints.push_back(kSlots + sender.nameLength);
    // A receiver id of 0 means nobody, and the row keeps one party and one joint.
    if (to != 0) {
        const uint32_t at = kSlots + sender.nameLength + kJoint + kSlots;
        const MessageParty receiver = party(j, "to", to, toName, at);
        row.parties.push_back(receiver);
        row.joints.push_back(at + receiver.nameLength);
    }
}

// Builds the item named by "kind" through its own setters and reads the results back from it.
// Chat, flower and notice items are given ids without names, so the line's environment must be
// installed before this is called. Unusable input is reported by throwing.
Rendered render(const json& j) {
    const std::string kind = text(j, "kind").value_or("");
    Rendered out;
    out.kind = kind;
    const int64_t from = num(j, "from"), to = num(j, "to");
    const bool toShown = to != 0;
    if (kind == "chat") {
        LRMessageItem m;
        // With "mine" the line is treated as typed by the user, and the control string is worked
        // out from the content and the face list. Otherwise both strings are taken from the line,
        // as for a received message.
        if (j.value("mine", false)) {
            m.initWithContent(text(j, "content"), to, static_cast<int>(num(j, "chatType")));
            model::ChatFaceList faces;
            // "faces" maps picture name to code and replaces the standard list entirely, so an
            // empty object means no faces at all. Entries whose code is no string are passed over.
            if (auto f = j.find("faces"); f != j.end() && f->is_object()) {
                for (auto& [picture, code] : f->items())
                    if (code.is_string()) faces.emplace_back(picture, code.get<std::string>());
            } else {
                faces = model::loadChatFaceList();
            }
            // Called for its effect on m, as the result is not used. It has to come before the
            // content and control string are read below.
            m.controlString(faces);
        } else {
            m.setMessageWithChatType(static_cast<int>(num(j, "chatType")), from, to, std::nullopt,
                                     text(j, "control"), text(j, "content"));
        }
        // Taken from the item and not from the line, so what follows goes by the type the item
        // ended up with.
        const int type = m.chatType.get();
        // Types 5 and 7 show the message content alone and report no receiver, even when the line
        // names one. The others show the full text with its parties.
        out.text = (type == 5 || type == 7) ? m.showMessageContent() : m.showAllContent();
        out.from = m.fromName.get();
        if (toShown && type != 5 && type != 7) out.to = m.toName.get();
        out.chatType = type;
        out.control = m.control.get();
        if (type == model::kChatPublic) {
            // The picture's row is the head followed by the content. The control string goes with
            // the content alone, so the head's length, in UTF-16 units and not bytes, is passed on
            // to adapt its positions.
            const std::string head = m.showHeadContent().value_or("");
            out.row.text = head + m.showMessageContent().value_or("");
            if (out.control)
                out.row.control = model::backwardControlImageLocation(
                    *out.control, static_cast<int>(platform::utf16Length(head)), true);
            // The receiver is the item's own toID, which need not be the "to" of the line.
            publicParties(out.row, j, from, m.fromName.get(), m.toID.get(), m.toName.get());
        }
    } else if (kind == "flower") {
        // The picture's place and path come from the item and are used twice, in the printed
        // ranges and in the row. The control string stays nil for this kind.
        LRFlowerMessageItem f;
        f.initWithFromID(from, to, static_cast<int>(num(j, "index")));
        out.text = f.showMessageContent();
        out.from = f.fromName.get();
        if (toShown) out.to = f.toName.get();
        out.chatType = f.chatType.get();
        out.ranges = "flower=" + std::to_string(f.flowerPicLocation()) + " " + f.flowerPath();
        out.row.text = out.text.value_or("");
        publicParties(out.row, j, from, f.fromName.get(), to, f.toName.get());
        constexpr double kFlowerWidth = 288.5, kFlowerHeight = 20;
        // The flower is handed to the row directly with its drawn size, 288.5 by 20, because no
        // control string exists to name it.
        out.row.pictures.push_back({f.flowerPath(),
                                    static_cast<uint32_t>(f.flowerPicLocation()),
                                    {kFlowerWidth, kFlowerHeight}});
    } else if (kind == "gift") {
        auto gift = std::make_shared<LRGiftItem>();
        // Without a "gift" object the message is still built, with a gift that holds its defaults.
        if (auto g = j.find("gift"); g != j.end() && g->is_object()) gift->initWithDic(*g);
        LRGiftMessagetItem g;
        // The type and isMine are set before setFromId, so the item already has them when it
        // receives the parties and the gift.
        g.chatType.set(static_cast<int>(num(j, "chatType", model::kChatPublicGift)));
        g.isMine.set(j.value("mine", false));
        g.setFromId(from, text(j, "fromName"), to, text(j, "toName"), gift,
                    static_cast<int>(num(j, "use")), static_cast<int>(num(j, "recv")));
        out.text = g.showMessageContent();
        // Only the public gift type reports its parties; for other types from and to are printed
        // as nil, though the item was given both.
        if (g.chatType.get() == model::kChatPublicGift) {
            out.from = g.fromName.get();
            out.to = g.toName.get();
        }
        out.chatType = g.chatType.get();
        out.ranges = "gift=" + std::to_string(g.giftPicLocation()) +
                     " jpoint=" + std::to_string(g.getJPoint());
    } else if (kind == "fireworks") {
        LRFireWorksMessageItem f;
        // The gain is passed without a cast to int, unlike the gift and the count.
        f.initWithUserID(from, text(j, "fromName"), static_cast<int>(num(j, "gift")),
                         static_cast<int>(num(j, "count")), num(j, "gain"));
        out.text = f.showMessageContent();  // names nobody
        out.chatType = f.chatType.get();
    } else if (kind == "loudspeak") {
        LRLoudSpeakMessageItem l;
        // Names, levels and flags all come from the line itself here, not from its "users". A
        // missing "type" is passed as 4.
        l.setFromId(from, text(j, "fromName"), static_cast<int>(num(j, "vip")),
                    static_cast<int>(num(j, "peer")), static_cast<int>(num(j, "power")),
                    j.value("weekStar", false), j.value("seller", false),
                    static_cast<int>(num(j, "type", 4)), text(j, "control"), text(j, "content"));
        out.text = l.showMessageContent();
        out.from = l.fromName.get();
        out.chatType = l.chatType.get();
        out.control = l.control.get();
        out.ranges = "content=" + std::to_string(l.backwardControlLocation());
    } else if (kind == "notice") {
        LRPublicNoticeMessageItem n;
        n.initWithManagerID(from, to, static_cast<int>(num(j, "type")), text(j, "reason"));
        out.text = n.showMessageContent();
        // A nil text is how the item answers a type it has no wording for, so it becomes an error
        // for the line.
        if (!out.text)
            throw std::invalid_argument("notice type " + std::to_string(num(j, "type")) +
                                        " is not listed");
        // The sender's and receiver's ranges are asked for only when the notice shows that party.
        if (n.hasFromUserShow()) {
            out.from = n.fromName.get();
            out.ranges = "fromIcon=" + std::to_string(n.localFromUserIcon()) + " " +
                         range("fromName", n.localRangeFromName());
        }
        if (n.hasToUserShow()) {
            out.to = n.toName.get();
            // The "-" is replaced and not appended to, so a notice with just a receiver starts at
            // toIcon=, while one with both parties lists the sender's fields first.
            out.ranges = (out.ranges == "-" ? std::string() : out.ranges + " ") +
                         "toIcon=" + std::to_string(n.localToUserIcon()) + " " +
                         range("toName", n.localRangeToName());
        }
        out.chatType = n.chatType.get();
    } else {
        throw std::invalid_argument("unknown kind " + textOf(kind) +
                                    " (chat, flower, gift, fireworks, loudspeak, notice)");
    }
    // Indexes refer to the display text, which for a public chat is not necessarily the text of
    // the row.
    out.icons = iconIndexes(out.text.value_or(""));
    // Kinds that prepared no row text fall back to the display text and are drawn without parties
    // or badges.
    if (out.row.text.empty()) out.row.text = out.text.value_or("");
    return out;
}

// Each line gets a new environment, so users and "me" do not carry over to the next. rows is null
// when no picture is wanted.
void renderLine(const std::string& line, int number, std::vector<MessageRow>* rows) {
    auto j = platform::parseJsonText(line);
    if (j.is_discarded() || !j.is_object()) {
        std::fprintf(stderr, "driver util render-message: line %d: not a JSON object, skipped\n",
                     number);
        return;
    }
    auto env = std::make_shared<LineEnvironment>();
    try {
        // "me": 0 sets an id of 0, which is not the same as leaving the key out, and "me": null is
        // an error.
        if (j.contains("me")) env->me = num(j, "me");
        if (auto u = j.find("users"); u != j.end() && u->is_object())
            for (auto& [id, name] : u->items()) {
                // A user whose name is no string is passed over, and its id then has no name.
                if (!name.is_string()) continue;
                auto user = std::make_shared<LRUserItem>();
                // JSON keys are strings, so the id is converted here. A key that does not start
                // with a number, or one too large, makes stoll throw, and the whole line is
                // skipped.
                user->ID.set(std::stoll(id));
                user->setName(name.get<std::string>());
                env->users[user->ID.get()] = user;
            }
        // Has to be in place before render runs and stay until it returns. It ends with the try
        // block, on success and on error.
        ScopedEnvironment scoped(env);
        const Rendered r = render(j);
        std::printf("%s chatType=%d text=%s from=%s to=%s control=%s icons=%s pictures=%s %s\n",
                    r.kind.c_str(), r.chatType, textOf(r.text).c_str(), textOf(r.from).c_str(),
                    textOf(r.to).c_str(), textOf(r.control).c_str(), r.icons.c_str(),
                    pictures(r.control).c_str(), r.ranges.c_str());
        // Only lines that rendered get a row, so after a skipped line the rows of the picture no
        // longer match the input line numbers.
        if (rows) rows->push_back(r.row);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "driver util render-message: line %d: %s, skipped\n", number,
                     e.what());
    }
}

int runRenderMessage(const Args& args) {
    const std::string file = args.argument(0);
    const std::string png = args.text("--png");
    std::vector<gfx::Point> taps;
    for (const auto& tap : args.values("--tap")) {
        double x = 0, y = 0;
        char end = 0;
        // The trailing %c catches leftover text. "3,4" fills two fields and passes, "3,4x" fills
        // three and "3" only one, and both are refused.
        if (std::sscanf(tap.c_str(), "%lf,%lf%c", &x, &y, &end) != 2)
            return args.usageError("--tap: '" + tap + "' is not X,Y");
        taps.push_back({x, y});
    }
    // Checked before any input is read, so a misused --tap does not first wait on standard input.
    if (!taps.empty() && png.empty()) return args.usageError("--tap goes with --png OUT.png");
    std::ifstream in;
    if (!file.empty()) {
        in.open(file, std::ios::binary);
        if (!in) return args.failure("cannot read " + file);
    }
    // Both streams are used through one reference. in is declared outside the if so that it is
    // still open while the lines are read.
    std::istream& source = file.empty() ? std::cin : in;
    std::vector<MessageRow> rows;
    std::string line;
    int number = 0;
    while (std::getline(source, line)) {
        ++number;
        // Blank lines are ignored but have already been counted, so the numbers in error messages
        // match the input.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        renderLine(line, number, png.empty() ? nullptr : &rows);
    }
    // Sends the message lines out before the picture is drawn and the taps are reported.
    std::fflush(stdout);
    if (png.empty()) return 0;
    // With --png the exit status is that of the picture. Skipped lines do not affect it here, nor
    // the 0 returned above.
    const int rc = writeMessageRows(rows, png, taps);
    std::fflush(stdout);
    return rc;
}

UtilCommandRegistration utilRenderMessageRegistration({
    .name = "render-message",
    .summary = "room messages as the room screen would draw them",
    .about = "Reads message descriptions, one JSON object a line (kind: chat, flower, gift, "
             "fireworks, loudspeak, notice; from, to, users, me, ...), and prints each message's "
             "display text, the parties shown, its control string, icon indexes and ranges; "
             "--png draws the lines with the rich-text label (badges, names, faces) and --tap "
             "prints the tag of the name at a point. A line that does not read is reported and "
             "skipped.",
    .options = Options()
                   .optionalArgument("FILE", "the descriptions (default: standard input)")
                   .text("--png", "OUT.png", "draws the lines into this picture")
                   .nonEmpty()
                   .text("--tap", "X,Y", "prints the tag of the name at the point (with --png)")
                   .repeatable(),
    .run = runRenderMessage,
});

}  // namespace
}  // namespace driver
