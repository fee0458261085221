// Writes the seed corpora of the services' harnesses from the web stand-in's
// own answers (its small service, the other web services, the pay server),
// fetched over loopback, each behind the byte that picks its reader in the
// harness; the header seeds are the stand-in's answer heads.
//   make_services_fuzz_seeds <fuzz/corpus directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "localservice/web/OtherWebServices.h"
#include "localservice/web/PayService.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebStandin.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"
#include "services/purchase/LRInAppPurchaseTransactionItem.h"
#include "services/web/HttpClient.h"

namespace fs = std::filesystem;

namespace {

struct Fetch {
    const char* corpus;
    const char* name;
    // Written as a single byte in front of the body, so it has to match the case number in the
    // harness that reads the corpus.
    int selector;  // -1: none
    const char* path;
};

// Creates the corpus folder when needed and replaces a seed of the same name. Binary mode matters,
// since bodies may be GB 18030 and start with a selector byte.
void write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    ls::web::WebStandin standin;
    // Started before base() is asked for, as the picture links and the request URLs are built from
    // that address. If it can't start, the run ends before a seed is written.
    if (!standin.start()) return 1;
    ls::web::SmallServiceConfig small;
    small.pictureBase = standin.base();
    ls::web::installSmallService(standin, small);
    ls::web::OtherServicesConfig other;
    other.pictureBase = standin.base();
    ls::web::installOtherServices(standin, other);
    ls::web::PayService pay;
    pay.install(standin);

    // Names must differ over the whole table, not just within a corpus, because each answer's head
    // is also saved under its name in the one http_headers folder. The gift list has no selector,
    // since GiftCatalogueFuzz takes its entire input as the answer.
    const std::vector<Fetch> fetches = {
        {"other_web_answers", "egg_state", 0, "/eggmobile/get_useregg.php?uid=80001&rid=776"},
        {"other_web_answers", "egg_check", 1, "/eggmobile/egg_check.php?uid=80001&rid=776"},
        {"other_web_answers", "top_list", 3, "/ios/list/get_recharge_list.php?type=1&date=1"},
        {"other_web_answers", "site_picture", 5, "/html/urlMessage.json"},
        {"other_web_answers", "rose_ranking", 6, "/html/rankingMessage.json"},
        {"other_web_answers", "space_user", 10, "/m/Controller/user/show.php?uid=80001"},
        {"other_web_answers", "space_visitors", 13, "/m/Controller/space/visitors.php?uid=776"},
        {"gift_catalogue", "gifts", -1, "/interface/getgiftlist.php"},
        {"account_answers", "facebook", 0, "/facebook/faceb_reg.php?fb_uid=1&fb_token=t&chk=x"},
        {"account_answers", "twitter", 1, "/twitter/twitter_reg.php?token=a-b&secret=s&chk=x"},
        {"account_answers", "tolvi", 2, "/tolvi/IosApi.php?karvo_uid=1&karvo_token=t&chk=x"},
        {"account_answers", "qq", 3, "/qqApp/mInterface.php?openid=o&access_token=t&sign=x"},
        {"account_answers", "tolvi_sso", 4, "/tolvi/clientsso.php?name=a&pwd=b"},
        {"account_answers", "password", 5, "/api/chkpwd.php?uid=1"},
        {"account_answers", "purchases", 7, "/wireRegList.php?uid=1"},
        {"purchase_answers", "pay_state", 0, "/getPayState.php?user_id=80001"},
        {"purchase_answers", "pay_ready", 0, "/getPayReady.php?user_id=80001"},
        {"purchase_answers", "ios_pay", 0, "/iospayNew.php?user_id=80001"},
    };
    platform::RunLoop loop;
    services::web::HttpClient http(loop);
    std::string heads;
    for (const Fetch& f : fetches) {
        services::web::HttpRequest r;
        r.url = standin.base() + f.path;
        r.timeoutMs = 5000;
        const auto resp = http.sendSync(r);
        std::string bytes;
        // Selector 3 becomes the one byte 0x03, not the digit "3"; AccountAnswersFuzz takes it
        // modulo 11 and reaches its case 3.
        if (f.selector >= 0) bytes.push_back(char(f.selector));
        bytes += resp.body;
        write(out / f.corpus, f.name, bytes);
        // HttpHeadersFuzz takes the first line as the URL's path and the rest as header lines. It
        // splits at the line feed alone, so each header line reaches the parser with its carriage
        // return still on, while the path must end without one.
        std::string head = std::string(f.path) + "\n";
        for (const auto& [name, value] : resp.headers) head += name + ": " + value + "\r\n";
        write(out / "http_headers", f.name, head);
    }
    // The harness puts this path behind the host a.example.com, which the first cookie's Domain
    // covers. The second cookie names no domain, so the jar meets both forms, and the last line
    // gives the length reader a plain number.
    write(out / "http_headers", "cookies",
          "/login\nSet-Cookie: sid=42; Path=/; Domain=example.com\r\nSet-Cookie: a=1\r\n"
          "Content-Length: 12\r\n");

    // A saved transaction list, as the manager archives it.
    LRInAppPurchaseTransactionItem::registerArchiveClass();
    auto t = std::make_shared<LRInAppPurchaseTransactionItem>();
    t->transactionID = "1000000012345678";
    t->theproductIdentifier = "com.LumoraIpad.InAppPurchase.oneExt";
    // The byte 1 in front picks another reader than the three pay answers in the table, which
    // carry 0.
    write(out / "purchase_answers", "transactions",
          std::string(1, '\1') + platform::archiveToString(
                                     platform::Value(platform::Value::Array{platform::Value(t)})));

    // Sign-on callback queries and parameter lists, as the micro-blog's
    // answers carry them.
    write(out / "microblog", "token",
          "access_token=2.00abc&expires_in=157679999&remind_in=157679999&uid=1404376560");
    // The microblog seeds have no selector byte; the text starts at once.
    write(out / "microblog", "cancelled", "sso_error_user_cancelled=1");
    // The escaped part is six bytes that decode to two three-byte UTF-8 characters, so unescaping
    // has to join bytes before the text is valid.
    write(out / "microblog", "error",
          "error=invalid&error_code=21330&error_description=%E6%8B%92%E7%BB%9D");
    write(out / "microblog", "params", "status=hello%20world&pic=PNGDATA&lat=1.5");
    // Stopped before main returns, because pay was declared after standin and is therefore
    // destroyed before it.
    standin.stop();
    return 0;
}
