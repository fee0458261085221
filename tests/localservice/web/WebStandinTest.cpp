// The web stand-in on its own: its readers, the request log, signatures and
// the small service, driven with cpp-httplib's client (not the hub's).
#include <gtest/gtest.h>
#include <httplib.h>

#include "localservice/web/OtherWebServices.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebReaders.h"
#include "localservice/web/WebStandin.h"

namespace {

using namespace ls::web;

// Escapes all bytes, letters and digits too, so text in any encoding can be put in a URL. The loop
// variable is unsigned because a negative char would index before the digit table. 0xC4 gives 12
// and 4, hence "%C4".
std::string percentAll(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// A query or form text and the pairs expected from it, in the order they stand in the text.
struct PairsCase {
    const char* text;
    Pairs pairs;
};

class DecodePairs : public ::testing::TestWithParam<PairsCase> {};

TEST_P(DecodePairs, Table) {
    EXPECT_EQ(decodePairs(GetParam().text), GetParam().pairs);
}

// The rows fix the edge cases: '+' and %20 are both spaces, a name without '=' has an empty value,
// and the empty piece in "&&" gives no pair. Escapes that are not two hex digits stay as written.
// Decoded bytes are not converted, so %C4%E3 stays two GB bytes.
INSTANTIATE_TEST_SUITE_P(Table, DecodePairs,
                         ::testing::Values(PairsCase{"", {}},
                                           PairsCase{"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
                                           PairsCase{"a=x+y%20z", {{"a", "x y z"}}},
                                           PairsCase{"flag&&k=", {{"flag", ""}, {"k", ""}}},
                                           PairsCase{"n=%C4%E3", {{"n", "\xC4\xE3"}}},
                                           PairsCase{"bad=%G1%4", {{"bad", "%G1%4"}}}));

// The line break before a boundary belongs to the boundary, so the first body is "1" and not "1"
// with a line break. When no boundary follows, nothing marks the last break as a separator and it
// stays in the body.
TEST(DecodeMultipart, PartsWithAndWithoutTheClosingLine) {
    const std::string body =
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"a\"\r\n\r\n"
        "1\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"pic\"; filename=\"p.png\"\r\n"
        "Content-Type: image/png\r\n\r\n"
        "\x89PNG\r\n"
        "--XyZ--\r\n";
    auto parts = decodeMultipart(body, "XyZ");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "a");
    EXPECT_EQ(parts[0].body, "1");
    EXPECT_EQ(parts[1].filename, "p.png");
    EXPECT_EQ(parts[1].contentType, "image/png");
    EXPECT_EQ(parts[1].body, "\x89PNG");
    // Without the closing line the last part runs to the end.
    parts = decodeMultipart("--B\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n", "B");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].body, "v\r\n");
    // The quotes around the boundary are taken off, and a type other than multipart yields none
    // even if it carries the parameter.
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=\"q1\""), "q1");
    EXPECT_EQ(multipartBoundary("text/plain; boundary=q1"), "");
}

// The signature cases further down build their hashes with this same function, so only fixed
// values here can show that it is really MD5.
TEST(Md5Hex, KnownVector) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

class StandinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", standin.port());
    }
    void TearDown() override {
        // Answers still on hold are let go first, so that no handler is left waiting when the
        // server stops. The client goes next, which closes its connection before the stop.
        standin.release();
        client.reset();
        standin.stop();
    }
    WebStandin standin;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(StandinTest, LogsRawQueryFormAndMultipartAndAnswersScriptsInTurn) {
    // Two answers for three requests: the first two are used in order and the third request gets
    // the second answer again.
    standin.script("/s", std::vector<Answer>{{200, "one"}, {404, "two"}});
    auto r1 = client->Get("/s?n=%C4%E3&x=1");
    auto r2 = client->Post("/s", "a=1&b=%E4%B8%AD", "application/x-www-form-urlencoded");
    // The fields of an item are its name, content, file name and content type; the first item,
    // without a file name, is a plain form field.
    httplib::MultipartFormDataItems items = {{"k", "v", "", ""}, {"f", "bytes", "f.bin", "a/b"}};
    auto r3 = client->Post("/s", items);
    ASSERT_TRUE(r1 && r2 && r3);
    EXPECT_EQ(r1->body, "one");
    EXPECT_EQ(r2->status, 404);
    EXPECT_EQ(r3->status, 404);  // the last answer stays
    const auto log = standin.requests("/s");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rawQuery, "n=%C4%E3&x=1");
    // The log keeps the query both ways: raw as it was sent, and decoded to bytes that are still
    // in the sender's encoding.
    EXPECT_EQ(log[0].value("n"), "\xC4\xE3");
    EXPECT_EQ(log[1].form, (Pairs{{"a", "1"}, {"b", "中"}}));
    ASSERT_EQ(log[2].parts.size(), 2u);
    EXPECT_EQ(log[2].parts[1].filename, "f.bin");
    EXPECT_NE(log[2].body.find("bytes"), std::string::npos);  // the raw body is kept
    // A search from the end that may only start at 0 is a prefix test; the header goes on with the
    // boundary the client chose.
    EXPECT_EQ(log[2].contentType.rfind("multipart/form-data", 0), 0u);
}

TEST_F(StandinTest, HeldAnswersWaitForTheirRelease) {
    Answer a{200, "late"};
    a.hold = true;
    standin.script("/h", a);
    // The request blocks until its answer is released, so it needs a thread of its own while the
    // test goes on.
    std::thread t([&] { EXPECT_EQ(client->Get("/h")->body, "late"); });
    ASSERT_TRUE(standin.waitHeld(1));
    EXPECT_EQ(standin.held("/h"), 1u);
    standin.release("/h");
    t.join();
    EXPECT_EQ(standin.held(), 0u);
}

TEST_F(StandinTest, AnAbortedAnswerBreaksOff) {
    Answer a{200, std::string(1000, 'z')};
    // The connection is broken before the 1000 bytes are complete, so the client has no response
    // at all, not a short one.
    a.abort = true;
    standin.script("/a", a);
    auto r = client->Get("/a");
    EXPECT_FALSE(r);
}

// A signed request and the verdict the log must hold for it. The path decides which key and which
// signing rule apply.
struct SignCase {
    const char* name;
    const char* path;
    std::string query;  // with the signature computed from the test keys
    bool ok;
};

// One letter per service, all different, so that a signature checked with another service's key
// fails.
SigningKeys testKeys() {
    SigningKeys k;
    k.passport = "P";
    k.game = "G";
    k.statistics = "S";
    return k;
}

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class Signatures : public StandinTest, public ::testing::WithParamInterface<SignCase> {};

TEST_P(Signatures, AreCheckedWithTheKeys) {
    standin.setSigningKeys(testKeys());
    auto r = client->Get((std::string(GetParam().path) + "?" + GetParam().query).c_str());
    ASSERT_TRUE(r);
    const auto log = standin.requests(GetParam().path);
    ASSERT_EQ(log.size(), 1u);
    // The verdict is optional, so its presence is checked first: a missing one would mean the
    // request was not checked at all, which is not the same as a bad signature.
    ASSERT_TRUE(log[0].signatureOk.has_value());
    EXPECT_EQ(*log[0].signatureOk, GetParam().ok);
}

// What is hashed differs by path: user id and token run together (5, t and P give "5tP"), the user
// id alone, or the query text in front of the signature, each followed by the key. StatisticsBad
// carries a well-formed hash of another user's query, so checking the form alone would not catch
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, Signatures,
    ::testing::Values(
        SignCase{"TolviGood", "/tolvi/IosApi.php", "karvo_uid=5&karvo_token=t&chk=" + md5Hex("5tP"),
                 true},
        SignCase{"TolviBad", "/tolvi/IosApi.php", "karvo_uid=5&karvo_token=t&chk=00", false},
        SignCase{"GameGood", "/eggmobile/egg_check.php", "user_id=123&md=" + md5Hex("123G"), true},
        SignCase{"StatisticsGood", "/extend.php",
                 "userid=1&mac=m&version=v&m=" + md5Hex("userid=1&mac=m&version=vS"), true},
        SignCase{"StatisticsBad", "/extend.php", "userid=1&m=" + md5Hex("userid=2S"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandinTest, SmallServiceAnswersHangTogether) {
    SmallServiceConfig config;
    // Two different ports, so that an answer giving the media port for the room port, or the
    // reverse, would show.
    config.roomPort = 4100;
    config.mediaPort = 7100;
    installSmallService(standin, config);
    auto tree = client->Get("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0");
    ASSERT_TRUE(tree);
    EXPECT_NE(fromGb18030(tree->body).find("<node id=\"1\" name=\"热门大厅\"/>"),
              std::string::npos);
    // Each step uses an id from the answer before it, as a client would: node 1 from the tree
    // leads to room 10001, and that room's id to its address.
    auto rooms = client->Get("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&node_id=1");
    EXPECT_NE(fromGb18030(rooms->body).find("<room_node id=\"10001\""), std::string::npos);
    auto addr = client->Get("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&room_id=10001");
    EXPECT_NE(addr->body.find("<addr>127.0.0.1</addr><port>4100</port>"), std::string::npos);
    // The service reads the name as GB 18030, so it is converted first and then escaped byte by
    // byte.
    auto search = client->Get(("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&search_name=" +
                               percentAll(toGb18030("音乐")))
                                  .c_str());
    EXPECT_NE(fromGb18030(search->body).find("id=\"10002\""), std::string::npos);
    auto avs = client->Get("/fcgi_bin/get_multavs_crs_info.fcgi?id=10001");
    EXPECT_EQ(avs->body, "count=1;crshall={10001}(127.0.0.1,7100,0,avs-local)");
    // "count=" fills indexes 0 to 5, so the digit is at 6 for a reader that takes it by position.
    EXPECT_EQ(avs->body.substr(6, 1), "1");  // the group count from index 6
    EXPECT_EQ(client->Get("/cgi-bin/query_isp.fcgi")->body, "isp_nu=5");
    EXPECT_EQ(client->Get("/nothing/here")->status, 404);
}

TEST_F(StandinTest, AnUploadedPhotoIsServedUnderItsName) {
    installOtherServices(standin, {});
    // The eight signature bytes of a PNG are enough to count as a picture; what follows need not
    // be image data.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    auto up = client->Post("/FlashImageCropper/upload.php?uid=10001&size=14&name=10001_32000.png",
                           png, "Content-Type:application/x-www-form-urlencoded");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->body, "/upload/uploadimg/10001_32000.png");
    auto back = client->Get("/upload/uploadimg/10001_32000.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body, png);
    // A name that is no photo name, or no picture, is refused.
    EXPECT_EQ(client->Post("/FlashImageCropper/upload.php?name=../x.png", png, "a/b")->body, "0");
    // The name is well formed here, so the refusal rests on the content, which lacks the PNG
    // signature.
    EXPECT_EQ(client->Post("/FlashImageCropper/upload.php?name=1_2.png", "text", "a/b")->body, "0");
    // A refused upload must leave nothing behind under its name.
    EXPECT_EQ(client->Get("/upload/uploadimg/1_2.png")->status, 404);
    // The body is 14 bytes over 1 MiB and otherwise valid, so it is the size that brings this
    // different refusal.
    EXPECT_EQ(client
                  ->Post("/FlashImageCropper/upload.php?name=1_2.png",
                         png + std::string(1 << 20, 'x'), "a/b")
                  ->body,
              "num=5");
}

}  // namespace
