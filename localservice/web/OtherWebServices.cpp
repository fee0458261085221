#include "localservice/web/OtherWebServices.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "localservice/web/PrizeGame.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/TestRsaKey.h"

namespace ls::web {

// Each entry is used twice: as the end of the request path and as the key spaceAnswer() compares
// with. An entry that matches no comparison there gets the echo answer, so a name changed here has
// to change there too.
const char* const kSpacePages[24] = {
    "user/show.php",      "photo/photos.php",   "space/dynamics.php",      "space/visitors.php",
    "user/create.php",    "user/cancel.php",    "user/follows.php",        "user/praise.php",
    "space/messages.php", "space/leavemsg.php", "space/delmsg.php",        "space/replymsg.php",
    "photo/comments.php", "photo/praise.php",   "photo/leavecmt.php",      "photo/delcmt.php",
    "photo/replycmt.php", "blog/comments.php",  "blog/praise.php",         "blog/leavecmt.php",
    "blog/delcmt.php",    "blog/replycmt.php",  "photo/photosofalbum.php", "blog/detail.php"};

namespace {

// An uploaded head photo's name: "<user id>_<photo number>.png".
bool isPhotoName(const std::string& name) {
    constexpr size_t kLongestName = 40;
    const size_t bar = name.find('_');
    // The first underscore is the separator, and at position 0 it would leave no user id. These
    // tests also guarantee that the subtraction below cannot go under zero, because the underscore
    // must lie before ".png".
    if (name.size() > kLongestName || bar == 0 || bar == std::string::npos ||
        !name.ends_with(".png"))
        return false;
    const std::string id = name.substr(0, bar);
    // The 4 is the length of ".png". For "776_2.png" the bar is at 3 and the size is 9, so 9 - 3 -
    // 1 - 4 = 1 character, "2", is left. "776_.png" leaves nothing and fails digits(), as does a
    // second underscore.
    const std::string number = name.substr(bar + 1, name.size() - bar - 1 - 4);
    auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    // With digits alone on both sides, the name cannot contain a slash or a further dot, so the
    // path built from it stays directly in the upload folder.
    return digits(id) && digits(number);
}

// These deleters let unique_ptr release the OpenSSL objects, so the many early returns of
// decryptRsaBlocks() need no cleanup of their own.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

// The memory BIO reads the PEM text in place without copying it, so pem must stay alive until the
// key is parsed. Returns null when the text holds no readable private key.
std::unique_ptr<EVP_PKEY, KeyFree> readPrivate(const std::string& pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyFree>(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Expects the body in UTF-8, as the literals here are written; a body already in GB 18030 would be
// converted twice.
Answer json(const std::string& body) {
    Answer a;
    a.contentType = "application/json";
    a.body = toGb18030(body);
    return a;
}

const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x16,
    0xe3, 0x21, 0x70, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xb8,
    0x60, 0x60, 0xc0, 0x00, 0xc4, 0x00, 0x0a, 0xc8, 0x02, 0x61, 0xe7, 0x94, 0x3f, 0x2b, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The canned success answer of a space page.
std::string spaceAnswer(const std::string& page, const LoggedRequest& req,
                        const std::string& pictures) {
    const std::string sid = req.value("sid").value_or("");
    // The number goes into the ids, the path and the day: photo(1, true) gives "a1", "p1",
    // "/photo/p1.png" and "2014-05-01". It has to stay a single digit, since the day is written as
    // "0" plus the number.
    auto photo = [&](int n, bool withDate) {
        std::string s = "{\"aid\":\"a" + std::to_string(n) + "\",\"pid\":\"p" + std::to_string(n) +
                        "\",\"photo_path\":\"" + pictures + "/photo/p" + std::to_string(n) +
                        ".png\"";
        if (withDate) s += ",\"upload_dt\":\"2014-05-0" + std::to_string(n) + "\"";
        return s + "}";
    };
    auto comment = [](int n) {
        return "{\"cid\":\"c" + std::to_string(n) +
               "\",\"user_id\":\"776\",\"user_nick\":\"bob\",\"content\":\"好看 " +
               std::to_string(n) + "\",\"comment_dt\":\"2014-05-0" + std::to_string(n) + "\"}";
    };
    // Leaves the outer object open after "msg":, so every branch must add one JSON value and the
    // closing brace.
    const std::string ok = "{\"code\":\"A00006\",\"msg\":";
    if (page == "user/show.php")
        return ok + "{\"uid\":\"" + sid + "\",\"nick\":\"bob\",\"fans\":\"3\"}}";
    if (page == "photo/photos.php")
        return ok + "{\"photos\":[" + photo(1, true) + "," + photo(2, true) + "]}}";
    if (page == "photo/photosofalbum.php") return ok + "{\"photos\":[" + photo(3, true) + "]}}";
    // The three entries differ in shape: content is a list of objects, a text and a list of
    // numbers, and ispraised comes as a string or a bare number. A reader has to cope with each
    // form.
    if (page == "space/dynamics.php")
        return ok +
               "{\"dynamics\":[{\"type\":2,\"id\":\"d1\",\"content\":[{\"aid\":\"a1\",\"pid\":"
               "\"p1\",\"url\":\"u1\"},{\"aid\":\"a1\",\"pid\":\"p2\",\"url\":\"u2\"},{\"aid\":"
               "\"a1\",\"pid\":\"p3\",\"url\":\"u3\"}],\"time\":\"t1\",\"cnum\":\"2\",\"pnum\":"
               "\"5\",\"ispraised\":\"1\"},{\"type\":1,\"id\":\"d2\",\"content\":\"日记\",\"time\":"
               "\"t2\",\"cnum\":\"0\",\"pnum\":\"0\",\"ispraised\":\"0\"},{\"type\":3,\"id\":"
               "\"d3\",\"content\":[1,2],\"time\":\"t3\",\"cnum\":\"0\",\"pnum\":\"0\","
               "\"ispraised\":0}]}}";
    if (page == "space/visitors.php")
        return ok +
               "{\"visitors\":[{\"uid\":\"776\",\"nick\":\"bob\",\"avatar\":\"v1\",\"isspace\":"
               "\"1\"},{\"uid\":\"777\",\"nick\":\"alice\",\"avatar\":\"v2\",\"isspace\":1}]}}";
    if (page == "user/follows.php")
        return ok +
               "{\"follows\":[{\"uid\":\"778\",\"nick\":\"carol\",\"avatar\":\"f1\",\"isspace\":1,"
               "\"rid\":\"10001\"}]}}";
    if (page == "space/messages.php")
        return ok + "{\"messages\":[{\"message_id\":\"m1\",\"space_user_id\":\"" + sid +
               "\",\"space_user_nick\":\"bob\",\"user_id\":\"777\",\"user_nick\":\"alice\","
               "\"reply_uid\":\"776\",\"reply_uid_nick\":\"bob\",\"reply_uid_avatar\":\"r1\","
               "\"message\":\"你好\",\"message_type\":\"1\",\"publish_dt\":\"2014-05-01\"}]}}";
    // Both comment pages get the same list. The cnum of 17 is fixed and is not the number of
    // comments sent, so a reader cannot take one for the other.
    if (page == "photo/comments.php" || page == "blog/comments.php")
        return ok + "{\"comments\":[" + comment(1) + "," + comment(2) +
               "],\"pnum\":2,\"cnum\":17}}";
    // Changes: what arrived, so a test can see it.
    nlohmann::json echo = nlohmann::json::object();
    // The encrypted password is left out of the echo. The echo starts as an object, so an empty
    // form gives {} rather than null.
    for (const auto& [k, v] : req.form)
        if (k != "pws") echo[k] = v;
    return ok + echo.dump() + "}";
}

}  // namespace

// Built on first use and kept until the program ends, so the reference stays valid. The same bytes
// are served as the logo and hashed for siteUrlMd5.
const std::string& sitePicture() {
    static const std::string bytes(reinterpret_cast<const char*>(kPng), sizeof kPng);
    return bytes;
}

// All or nothing: one bad block discards the pieces already decrypted. The result is not proof of
// the right key or text, so callers compare it with what they expect.
std::optional<std::string> decryptRsaBlocks(const std::string& text, const std::string& pem) {
    auto key = readPrivate(pem);
    if (!key) return std::nullopt;
    const size_t keyBytes = size_t(EVP_PKEY_get_size(key.get()));
    // The Base64 length of one block, padding included. For a 128-byte key: (128 + 2) / 3 = 43
    // groups, times 4 = 172 characters.
    const size_t blockChars = (keyBytes + 2) / 3 * 4;
    std::string b64;
    for (char c : text)
        if (c != '\r' && c != '\n') b64 += c;
    // Empty text is refused, so a missing field passed in as "" does not pass for an empty
    // message. A partial block fails here too.
    if (b64.empty() || b64.size() % blockChars != 0) return std::nullopt;
    std::string out;
    for (size_t at = 0; at < b64.size(); at += blockChars) {
        const std::string chunk = b64.substr(at, blockChars);
        std::vector<unsigned char> cipher(blockChars);
        const int n = EVP_DecodeBlock(
            cipher.data(), reinterpret_cast<const unsigned char*>(chunk.data()), int(chunk.size()));
        if (n < 0) return std::nullopt;
        size_t len = size_t(n);
        // EVP_DecodeBlock counts padding as decoded bytes. With the 128-byte key it returns 129
        // for 172 characters, and the one trailing '=' brings the length back to 128, which the
        // next line requires.
        for (size_t i = chunk.size(); i > 0 && chunk[i - 1] == '='; --i) --len;
        if (len != keyBytes) return std::nullopt;
        std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
        // Without padding OpenSSL returns the whole block and has no structure to check, so a
        // block made with another key may decrypt to meaningless bytes instead of failing.
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0)
            return std::nullopt;
        std::vector<unsigned char> plain(keyBytes);
        size_t plainLen = plain.size();
        if (EVP_PKEY_decrypt(ctx.get(), plain.data(), &plainLen, cipher.data(), len) <= 0)
            return std::nullopt;
        // "local-pass" in a 128-byte block comes back as 10 characters and 118 zero bytes, and the
        // loop below cuts it to 10. Only zeros at the end are dropped; zeros in front would stay
        // in the text.
        std::string piece(reinterpret_cast<const char*>(plain.data()), plainLen);
        while (!piece.empty() && piece.back() == '\0') piece.pop_back();
        out += piece;
    }
    return out;
}

void installOtherServices(WebStandin& s, const OtherServicesConfig& config) {
    const std::string pem =
        config.rsaPrivateKeyPem.empty() ? testRsaPrivateKeyPem() : config.rsaPrivateKeyPem;
    const std::string password = config.userPassword;
    const std::string pictures = config.pictureBase;

    // The head-photo upload: a PNG body is kept and served from then on
    // under the upload folder; the answer names it. A body above the limit
    // answers "num=5" (too big).
    s.respond("/FlashImageCropper/upload.php", [&s](const LoggedRequest& req) {
        // 1048576 bytes; a body of exactly that size is still accepted. The size is tested before
        // the name, so a body that is too big gets "num=5" even under a bad name.
        constexpr size_t kLargestPhoto = 1 << 20;
        const std::string name = req.value("name").value_or("");
        Answer a;
        if (req.body.size() > kLargestPhoto) {
            a.body = "num=5";
        } else if (!isPhotoName(name) || !req.body.starts_with("\x89PNG")) {
            // A bad name and a body without the PNG signature get the same answer. Nothing is
            // stored for either.
            a.body = "0";
        } else {
            Answer picture;
            picture.body = req.body;
            picture.contentType = "image/png";
            s.script("/upload/uploadimg/" + name, picture);
            a.body = "/upload/uploadimg/" + name;
        }
        return a;
    });

    for (const char* page : kSpacePages) {
        const std::string p = page;
        s.respond(std::string("/m/Controller/") + page,
                  [p, pem, password, pictures](const LoggedRequest& req) {
                      // The password is checked when the request carries pws; without it the page
                      // is answered directly. A field that does not decrypt and a wrong password
                      // give the same A00010.
                      if (auto pws = req.value("pws")) {
                          const auto plain = decryptRsaBlocks(*pws, pem);
                          if (!plain || (!password.empty() && *plain != password))
                              return json("{\"code\":\"A00010\",\"msg\":\"密码错误\"}");
                      }
                      return json(spaceAnswer(p, req, pictures));
                  });
    }

    // The prize game with its default script.
    PrizeGameConfig game;
    game.ledger = config.ledger;
    installPrizeGame(s, game);

    s.respond("/chat/paychecks_v_3_xml.php", [](const LoggedRequest& req) {
        Answer a;
        a.contentType = "text/xml";
        // hall is tested first, so a request with both hall and hid gets the figures and not the
        // receipt. The parameter is spelled "recive" on the wire; another spelling ends in the
        // empty root. These bodies declare UTF-8 and therefore do not go through json().
        if (req.value("hall"))
            a.body =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><wage total_room_fund=\"1200\" "
                "can_receive_fund=\"300\" today_new_fund=\"50\" today_may_receive=\"20\" "
                "yesterday_online=\"6\" today_online=\"3\" is_wage=\"1\" "
                "is_receive=\"0\"/></root>";
        else if (req.value("hid") && req.value("recive") == std::optional<std::string>("1"))
            a.body =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><wage recode=\"1\" "
                "msg=\"领取成功\"/></root>";
        else
            a.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root/>";
        return a;
    });

    s.respond("/html/urlMessage.json", [pictures](const LoggedRequest&) {
        // The digest is taken from the very bytes served at logourl, so the two stay in step when
        // the picture changes.
        return json("{\"siteUrlMd5\":\"" + md5Hex(sitePicture()) + "\",\"logourl\":\"" + pictures +
                    "/pic/site_logo.png\"}");
    });
    s.respond("/pic/site_logo.png", [](const LoggedRequest&) {
        Answer a;
        a.contentType = "image/png";
        a.body = sitePicture();
        return a;
    });

    s.respond("/fcgi-bin/QueryRoseRankingList.fcgi", [](const LoggedRequest& req) {
        return json("{\"uid\":\"" + req.value("uid").value_or("") +
                    "\",\"rose_amount\":12,\"rank\":3}");
    });
    for (const char* path : {"/fcgi-bin/GiveRose.fcgi", "/fcgi-bin/GrabTopRoseRank.fcgi"})
        s.respond(path, [pem, password](const LoggedRequest& req) {
            // A missing msg becomes "", which does not decrypt. That gives a null value, and text
            // that is not JSON gives a discarded one because exceptions are turned off; neither is
            // an object, so both end in result -2.
            const auto plain = decryptRsaBlocks(req.value("msg").value_or(""), pem);
            const nlohmann::json m =
                plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json();
            if (!m.is_object()) return json("{\"result\":-2,\"reason\":\"bad msg\"}");
            const auto pwd = m.find("pwd");
            // Here the message carries the MD5 hex of the password, unlike pws, which carries the
            // password itself. The end test must come first, since the iterator may not be read
            // otherwise.
            if (!password.empty() &&
                (pwd == m.end() || !pwd->is_string() || *pwd != md5Hex(password)))
                return json("{\"result\":-1,\"reason\":\"bad pwd\"}");
            // A message without an amount is answered with 0.
            nlohmann::json answer = {{"result", 1}, {"amount", m.value("amount", 0)}};
            return json(answer.dump());
        });
}

}  // namespace ls::web
