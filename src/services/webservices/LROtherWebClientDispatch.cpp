// The answer dispatch of LROtherWebClientManager: which service an answer
// belongs to (by its URL, in a fixed order), how its body is read, and what
// the delegate receives; and the failures.
#include <cctype>

#include "model/items/ItemEnvironment.h"
#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRUserItem.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/TextCodec.h"
#include "services/web/LRWebClientManager.h"
#include "services/webservices/LROtherWebClientManager.h"

namespace services::webservices {

using services::web::WebRole;
namespace mj = model::json;

namespace {

// The key is looked up through model::localized, with the Chinese text passed along as the
// default.
constexpr const char* kNetworkTextKey = "ERROR_NETWORK_SET_NETWORK";
constexpr const char* kNetworkTextDefault = "无法连接网络，请配置您的网络重新尝试！";

// Text that is no JSON gives a discarded value rather than a null. Code that hands the result to a
// delegate therefore tests is_discarded() and passes a null instead.
nlohmann::json parse(const std::string& text) {
    return platform::parseJsonText(text);
}

// A server text converted for display; a JSON null is an empty text; other
// values are written out unconverted.
std::optional<std::string> displayText(const nlohmann::json& v) {
    if (v.is_string()) return model::convertedText(v.get<std::string>());
    if (v.is_null()) return std::string();
    return mj::textValue(v);
}

// Looks for an array under "msg" and gives back a shared null value when there is none, so the
// caller has a valid reference either way. Otherwise the reference may point into the answer,
// which must outlive its use.
const nlohmann::json& listIn(const nlohmann::json& answer, const char* key) {
    static const nlohmann::json none;
    const nlohmann::json& msg = mj::member(answer, "msg");
    if (!msg.is_object()) return none;
    const nlohmann::json& list = mj::member(msg, key);
    return list.is_array() ? list : none;
}

// Keeps the server's order but drops entries that are no objects, so make never has to handle
// them: an object, the number 5 and an object give two items. An answer without the list gives an
// empty vector, which a delegate can't tell from an empty list.
template <class Item, class Make>
std::vector<std::shared_ptr<Item>> buildList(const nlohmann::json& answer, const char* key,
                                             Make make) {
    std::vector<std::shared_ptr<Item>> out;
    const nlohmann::json& list = listIn(answer, key);
    if (!list.is_array()) return out;
    for (const auto& entry : list)
        if (entry.is_object()) out.push_back(make(entry));
    return out;
}

// The counters keep their JSON type; a number stays a number and a text stays a text, so the
// delegate does any conversion.
CommentPage commentPage(const nlohmann::json& answer) {
    CommentPage page;
    page.dataArray = buildList<LRPhotoMessagesItem>(answer, "comments", photoCommentFromJson);
    const nlohmann::json& msg = mj::member(answer, "msg");
    page.pnum = mj::member(msg, "pnum");
    page.cnum = mj::member(msg, "cnum");
    return page;
}

// Shares fromPhotoJson with the photos.php row but clears the date afterwards, so the two lists
// differ in that field.
PhotoList albumPhotos(const nlohmann::json& answer) {
    return buildList<LRPhotoItem>(answer, "photos", [](const nlohmann::json& e) {
        auto p = LRPhotoItem::fromPhotoJson(e);
        p->photo_time.clear();  // only the photo page gives the upload date
        return p;
    });
}

// One row of the space part of the table: the page and what it does with a
// parsed answer. coded: only "A00006" is success.
struct SpaceRow {
    // The part of the path after "/m/Controller/". spaceUrl() completes it both for sending and
    // for recognising the answer, so it must equal the page given to space().
    const char* page;
    bool coded;
    // A plain function pointer, so the lambdas in the tables can't capture anything. runSpaceRow
    // calls it with an existing delegate and a value that is not discarded.
    void (*handle)(LROtherWebClientDelegate&, const nlohmann::json&);
};

// Makes a captureless lambda that passes the whole parsed answer to the named delegate method, for
// pages whose answer is not turned into items.
#define WHOLE(method) [](LROtherWebClientDelegate& d, const nlohmann::json& a) { d.method(a); }

// Tried from the top, and the first page found in the name ends the search. Where coded is false,
// a refusal by the server is not diverted to OnGetSpaceAllErrorCode: the page's own method
// receives the answer and must look at its code.
const SpaceRow kSpaceRowsBeforeRoses[] = {
    {"user/show.php", true, WHOLE(OnGetSpaceUserInfo)},
    {"photo/photos.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpaceUserPhoto(buildList<LRPhotoItem>(a, "photos", LRPhotoItem::fromPhotoJson));
     }},
    {"space/dynamics.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpaceUserMessageContent(
             buildList<LRPhtotDynamicsItem>(a, "dynamics", LRPhtotDynamicsItem::fromJson));
     }},
    {"space/visitors.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpaceUserRection(
             buildList<LRPhotoUserItem>(a, "visitors", [](const nlohmann::json& e) {
                 auto u = LRPhotoUserItem::fromVisitorJson(e);
                 // A space only for the text "1"; the number 1 is not one.
                 const nlohmann::json& s = mj::member(e, "isspace");
                 u->isspace = s.is_string() && s.get<std::string>() == "1";
                 return u;
             }));
     }},
    {"user/create.php", false, WHOLE(OnGetSpaceUserGreateResults)},
    {"user/cancel.php", false, WHOLE(OnGetSpaceUserDelResults)},
    {"user/follows.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpaceUserFollow(
             buildList<LRPhotoUserItem>(a, "follows", LRPhotoUserItem::fromFollowJson));
     }},
    {"user/praise.php", false, WHOLE(OnGetSpaceUserPraiseResults)},
    {"space/messages.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpaceUserMessage(
             buildList<LRPhotoMessagesItem>(a, "messages", photoMessageFromJson));
     }},
    {"space/leavemsg.php", true, WHOLE(OnGetSpaceUserMessageGreate)},
    {"space/delmsg.php", true, WHOLE(OnGetSpaceUserMessageDel)},
    {"space/replymsg.php", true, WHOLE(OnGetSpaceUserMessageReply)},
};

// Continues the first table after the rose services. A new space page needs a row in one of the
// two tables, or its answer ends in dispatch's log line.
const SpaceRow kSpaceRowsAfterRoses[] = {
    {"photo/comments.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpacePhotoComments(commentPage(a));
     }},
    {"photo/praise.php", true, WHOLE(OnGetSpacePhotoCommentsPraiseResults)},
    {"photo/leavecmt.php", true, WHOLE(OnGetSpacePhotoCommentsGreate)},
    {"photo/delcmt.php", true, WHOLE(OnGetSpacePhotoCommentsDel)},
    {"photo/replycmt.php", true, WHOLE(OnGetSpacePhotoCommentsReply)},
    {"blog/comments.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpaceMessageComments(commentPage(a));
     }},
    {"blog/praise.php", true, WHOLE(OnGetSpaceMessageCommentsPraiseResults)},
    {"blog/leavecmt.php", true, WHOLE(OnGetSpaceMessageCommentsGreate)},
    {"blog/delcmt.php", true, WHOLE(OnGetSpaceMessageCommentsDel)},
    {"blog/replycmt.php", true, WHOLE(OnGetSpaceMessageCommentsReply)},
    {"photo/photosofalbum.php", true,
     [](LROtherWebClientDelegate& d, const nlohmann::json& a) {
         d.OnGetSpacePhotoScorll(albumPhotos(a));
     }},
    {"blog/detail.php", false, WHOLE(OnGetSpaceBlockMessage)},
};

#undef WHOLE

// Hands a space answer to its row; a coded page that failed reports the
// answer's code and message instead.
void runSpaceRow(const SpaceRow& row, const std::string& text,
                 const std::shared_ptr<LROtherWebClientDelegate>& d) {
    const nlohmann::json answer = parse(text);
    if (row.coded) {
        const nlohmann::json& code = mj::member(answer, "code");
        // The type is tested before the value because get<std::string>() throws on anything but a
        // string. A success code sent as a number therefore counts as a failure.
        if (!(code.is_string() &&
              code.get<std::string>() == LROtherWebClientManager::kSpaceSuccess)) {
            if (!d) return;
            // A null code becomes nullopt. The message needs its own null test below, since
            // displayText would turn a null into an empty text and the delegate could no longer
            // see that there was none.
            const std::optional<std::string> codeText =
                code.is_null() ? std::nullopt : mj::textValue(code);
            const nlohmann::json& msg = mj::member(answer, "msg");
            d->OnGetSpaceAllErrorCode(codeText, msg.is_null() ? std::nullopt : displayText(msg));
            return;
        }
    }
    // Reached by pages without a code check and by coded ones that succeeded. An unreadable answer
    // of the former arrives here discarded and is handed on as a JSON null.
    if (d) row.handle(*d, answer.is_discarded() ? nlohmann::json() : answer);
}

}  // namespace

// Returns whether a row owns the URL, not whether anyone was told: with no delegate it still
// returns true, so dispatch logs just the URLs that no row knows.
bool LROtherWebClientManager::handleSpace(const std::string& name, const std::string& text,
                                          const std::shared_ptr<LROtherWebClientDelegate>& d) {
    for (const auto& row : kSpaceRowsBeforeRoses)
        if (name.find(spaceUrl(row.page)) != std::string::npos) {
            runSpaceRow(row, text, d);
            return true;
        }
    // The rose rows come between the two halves of the space rows.
    if (contains(name, WebRole::Rose, "/fcgi-bin/QueryRoseRankingList.fcgi?")) {
        // No code check is made for the rose services; whatever the server says, errors included,
        // goes to the method of that service, and unreadable text goes as null.
        if (d) d->OnGetUserFlowerInfo(parse(text).is_discarded() ? nlohmann::json() : parse(text));
        return true;
    }
    // This path and the next have no "?" because their values travel in a form, while
    // getUserFlowerInfo puts its value in the query.
    if (contains(name, WebRole::Rose, "/fcgi-bin/GiveRose.fcgi")) {
        if (d)
            d->OnGetUserFlowerGiveRose(parse(text).is_discarded() ? nlohmann::json() : parse(text));
        return true;
    }
    if (contains(name, WebRole::Rose, "/fcgi-bin/GrabTopRoseRank.fcgi")) {
        if (d)
            d->OnGetUserFlowerGrabTopRoseRank(parse(text).is_discarded() ? nlohmann::json()
                                                                         : parse(text));
        return true;
    }
    for (const auto& row : kSpaceRowsAfterRoses)
        if (name.find(spaceUrl(row.page)) != std::string::npos) {
            runSpaceRow(row, text, d);
            return true;
        }
    return false;
}

// Takes a finished request. It is removed from the hub's list before the delegate runs, so a
// screen that repeats the same request from its callback does not meet its own finished one there.
void LROtherWebClientManager::receiveData(const services::web::LRWebNotification& n) {
    if (!n.request) return;
    // Only the finished request leaves the hub's list: the duplicate check of
    // every other request still running stays.
    env_.hub->removeRequest(n.request);
    dispatch(n.name, *n.request, delegate());
}

// The branches are tried in order and the first match ends the dispatch. The broad folder tests
// for the game and the lists leave the choice of page to their handlers, and handleSpace comes
// last, covering the spaces and the roses.
void LROtherWebClientManager::dispatch(const std::string& name,
                                       const services::web::LRWebRequest& request,
                                       const std::shared_ptr<LROtherWebClientDelegate>& d) {
    const std::string& bytes = request.responseData();
    // The body is converted from the GB encoding before any JSON is parsed. The pay-check branch
    // gets the raw bytes instead and leaves them to the XML parser.
    const std::string text = platform::gbToUtf8(bytes);
    if (contains(name, WebRole::Game, "/eggmobile/")) return handleGame(name, text, d);
    if (contains(name, WebRole::Game, "/ios/list/")) return handleTopList(name, text, d);
    if (contains(name, WebRole::Client, "/chat/paychecks_v_3_xml.php"))
        return handlePayCheck(name, bytes, d);
    // No delegate is passed for the picture answer, unlike in the other branches.
    if (contains(name, WebRole::Site, "/html/urlMessage.json")) return handleSitePicture(text);
    if (contains(name, WebRole::Site, "/html/rankingMessage.json"))
        return handleRoseRanking(text, d);
    // The URL is redacted for the log because queries can carry user and room numbers, as those of
    // the pay checks do.
    if (!handleSpace(name, text, d))
        RC_LOGD("LROtherWebClientManager: no service for %s",
                services::web::redactUrl(name).c_str());
}

// Hands the text on unparsed. Even an empty answer arrives as a present value, since nullopt is
// what receiveErro uses for a failed transfer. A page that matches none of the three is dropped
// without a call.
void LROtherWebClientManager::handleGame(const std::string& name, const std::string& text,
                                         const std::shared_ptr<LROtherWebClientDelegate>& d) {
    if (!d) return;
    if (name.find("get_useregg.php") != std::string::npos)
        d->OnUserEggState(text);
    else if (name.find("egg_check.php") != std::string::npos)
        d->OnBeginEggCheck(text);
    else if (name.find("get_paycash.php") != std::string::npos)
        d->OnEndEggCheck(text);
}

// Turns a ranking answer into users or rooms. The list pointer is set even when the answer is no
// array or the page is unknown, so an empty list means an answer without entries and nullptr, sent
// by receiveErro, means a failed request.
void LROtherWebClientManager::handleTopList(const std::string& name, const std::string& text,
                                            const std::shared_ptr<LROtherWebClientDelegate>& d) {
    auto list = std::make_shared<TopList>();
    const nlohmann::json answer = parse(text);
    // The numbers equal the typeId of getListWithTypeId, whose page names carry the same "?" at
    // the end; change both together.
    const int kind = name.find("get_recharge_list.php?") != std::string::npos      ? 0
                     : name.find("get_giftconsume_list.php?") != std::string::npos ? 1
                     : name.find("get_LoginTimes_list.php?") != std::string::npos  ? 2
                                                                                   : -1;
    if (answer.is_array() && kind >= 0) {
        for (const auto& e : answer) {
            if (!e.is_object()) continue;
            // Kind 2 ranks rooms and the other two rank users, which is why TopList holds pointers
            // to the common base LRBaseItem.
            if (kind == 2) {
                auto room = std::make_shared<LRRoomItem>();
                // The ID must be set before the picture, because the fallback path is made from
                // it: hall 12 without a "pic" gets "/upload/activities/12.jpg" on the picture
                // base.
                room->ID.set(mj::int64At(e, "hall_id"));
                room->curUser.set(mj::intAt(e, "LoginTimes"));
                const nlohmann::json& pic = mj::member(e, "pic");
                if (pic.is_null())
                    room->picURL.set(env_.hub->hosts().url(
                        WebRole::Picture,
                        "/upload/activities/" + std::to_string(room->ID.get()) + ".jpg"));
                else
                    room->picURL.set(mj::textValue(pic));
                room->name.set(displayText(mj::member(e, "name")));
                list->push_back(room);
            } else {
                auto user = std::make_shared<LRUserItem>();
                user->ID.set(mj::int64At(e, "user_id"));
                user->picUrl.set(mj::textAt(e, "pic"));
                user->setName(displayText(mj::member(e, "nick_nm")));
                // Points are read for the gift list alone; for the recharge list usePoint is left
                // untouched.
                if (kind == 1) user->usePoint.set(mj::textAt(e, "point"));
                list->push_back(user);
            }
        }
    }
    if (d) d->OnTopList(list);
}

// Serves two requests that share one page and differ in their query: selectPayChecks sends
// "hall=", getPayChecks sends "hid=". The query in the name therefore decides which delegate
// method is called.
void LROtherWebClientManager::handlePayCheck(const std::string& name, const std::string& bytes,
                                             const std::shared_ptr<LROtherWebClientDelegate>& d) {
    static const char* const kQueryAttributes[] = {
        "total_room_fund",  "can_receive_fund", "today_new_fund", "today_may_receive",
        "yesterday_online", "today_online",     "is_wage",        "is_receive"};
    auto root = model::parseXmlDocument(bytes);
    // A document that can't be parsed gives an empty element list, so the delegate still gets its
    // call, with nullopt values.
    const model::XmlElementList wages =
        root ? root->elementsNamed("wage") : model::XmlElementList{};
    if (name.find("hall=") != std::string::npos) {
        // Every record is built; the last one counts.
        std::optional<PayCheckRecord> record;
        for (const auto& wage : wages) {
            PayCheckRecord r;
            // Each of the eight names gets an entry in the map, so a delegate can look them up
            // without testing for the key.
            for (const char* key : kQueryAttributes) r[key] = wage->attributeText(key);
            record = std::move(r);
        }
        if (d) d->OnSelectPayCheck(record);
        return;
    }
    // As with the records above, the last "wage" element wins; without one, both values stay
    // nullopt.
    std::optional<std::string> code, message;
    for (const auto& wage : wages) {
        code = wage->attribute("recode");
        message = wage->attribute("msg");
    }
    if (d) d->OnGetPayCheck(code, message);
}

void LROtherWebClientManager::handleRoseRanking(
    const std::string& text, const std::shared_ptr<LROtherWebClientDelegate>& d) {
    if (!d) return;
    const nlohmann::json answer = parse(text);
    const std::string period = model::textOrEmpty(mj::textAt(answer, "period"));
    PhotoUserList users;
    // The entries lie under "info" at the top level and not under "msg", so buildList can't be
    // used here; the loop filters non-objects the same way.
    const nlohmann::json& info = mj::member(answer, "info");
    if (info.is_array())
        for (const auto& e : info)
            if (e.is_object()) users.push_back(LRPhotoUserItem::fromPraiseJson(e));
    // The title is there while the delegate reads the list; a delegate that
    // does not take the ranking leaves the title as it was.
    std::optional<std::string> before = currentString_;
    // A period of "12" gives the title "第 12 期". It has to be set before the call, as the delegate
    // may read it while it handles the list.
    currentString_ = model::convertedText("第 " + period + " 期");
    // Must be cleared before the call: the default body sets it and nothing else resets it, so an
    // earlier ignored ranking would otherwise discard this title too. An override that also calls
    // the default body counts as not taking the ranking.
    d->rankIgnored_ = false;
    d->OnGetSpaceUserRank(users);
    if (d->rankIgnored_) currentString_ = std::move(before);
}

// Takes a failed request: drops it from the hub's list, recovers the URL from the name and tells
// the screen. The removal comes before the delegate test, so the list is tidied even when no
// screen is in front.
void LROtherWebClientManager::receiveErro(const services::web::LRWebNotification& n) {
    RC_CHECK_MAIN_THREAD();
    if (n.error && n.error->request) env_.hub->removeRequest(n.error->request);
    // The name of a failure is the URL followed by "Error".
    std::string name = n.name;
    // The size test keeps the unsigned subtraction from wrapping on names shorter than five
    // characters. A name ending in "page.phpError" becomes "page.php" again and can be compared
    // like that of an answer.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, "Error") == 0)
        name.resize(name.size() - 5);
    auto d = delegate();
    if (!d) return;
    // Game and list requests get their own callback with an empty value, so a screen waiting for
    // that answer can stop waiting. Pay checks, roses and spaces have no such branch and learn of
    // the failure through the general call below.
    if (contains(name, WebRole::Game, "/eggmobile/")) {
        if (name.find("get_useregg.php") != std::string::npos)
            d->OnUserEggState(std::nullopt);
        else if (name.find("egg_check.php") != std::string::npos)
            d->OnBeginEggCheck(std::nullopt);
        else if (name.find("get_paycash.php") != std::string::npos)
            d->OnEndEggCheck(std::nullopt);
    } else if (contains(name, WebRole::Game, "/ios/list/")) {
        d->OnTopList(nullptr);
    }
    // Runs after the branches above as well, so a failed game or list request leads to two
    // delegate calls, the specific one first.
    d->OnGetSpaceAllErrorCode(std::string("-1"),
                              model::localized(kNetworkTextKey, kNetworkTextDefault));
}

}  // namespace services::webservices
