/*
 * Checks the keyword filter from single-word matching and masking up to the word file and the
 * manager that joins that file with a built-in list. Words are written through CIllegalDataSet
 * under a Blowfish key and read back through CCheckIllegalWord or LRCheckIllegalManager. One test
 * builds a file by hand, to pin the layout apart from the writer. Results read differently by
 * call: 0 from MatchWord means found, while the manager's checks return true for a hit.
 */
#include <gtest/gtest.h>

#include <thread>

#include "crypto/CBlowfish.h"
#include "keywordfilter/CCheckIllegalWord.h"
#include "keywordfilter/CIllegalDataSet.h"
#include "keywordfilter/CIllegalWord.h"
#include "keywordfilter/LRCheckIllegalManager.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/TextCodec.h"
#include "tests/support/ScratchDir.h"

namespace {

const char* kKey = "Tk7pQ2zM";
const char* kOtherKey = "Zz9xY8wV";

std::string gb(const std::string& utf8) {
    return platform::utf8ToGb(utf8);
}

CIllegalDataSet wordSet(const std::vector<std::string>& gbWords, uint8_t kind = 5) {
    CIllegalDataSet s;
    s.header = 3;
    for (auto& w : gbWords) s.records.push_back(CIllegalData{kind, w});
    return s;
}

}  // namespace

struct MatchCase {
    const char* label;
    std::string word;
    std::string text;
    bool found;
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

// SetWord gives 0 on success, and MatchWord gives 0 for a hit and 1 for a miss, hence the order of
// the choice below.
TEST_P(Matching, Utf8WordsAgainstUtf8Text) {
    CIllegalWord w;
    ASSERT_EQ(w.SetWord(GetParam().word.c_str()), 0);
    EXPECT_EQ(w.MatchWord(GetParam().text.c_str(), WordEncoding::Utf8), GetParam().found ? 0 : 1);
}

// The sound matcher: every banned word present is found.
INSTANTIATE_TEST_SUITE_P(Cases, Matching,
                         ::testing::Values(MatchCase{"caseFolded", "abc", "xABC", true},
                                           MatchCase{"otherCaseFirst", "ab", "Ab x a", true},
                                           MatchCase{"restartAfterPartial", "abac", "ababac", true},
                                           MatchCase{"afterChinese", "中", "一中", true},
                                           MatchCase{"atStart", "中文", "中文abc", true},
                                           MatchCase{"atEnd", "bad", "so bad", true},
                                           MatchCase{"absent", "bad", "good", false},
                                           MatchCase{"partOnly", "abcd", "abc", false},
                                           MatchCase{"mixed", "QQ刷钻", "来qq刷钻吧", true},
                                           MatchCase{"emptyText", "a", "", false}),
                         [](const auto& info) { return std::string(info.param.label); });

class GbMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GbMatching, GbWordsAgainstGbText) {
    CIllegalWord w;
    ASSERT_EQ(w.SetWord(GetParam().word.c_str()), 0);
    EXPECT_EQ(w.MatchWord(GetParam().text.c_str(), WordEncoding::Gb18030),
              GetParam().found ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbMatching,
    ::testing::Values(
        MatchCase{"plain", gb("外挂"), gb("不要用外挂"), true},
        // 说 is D3 B5 (GB); a word starting B5 .. must not match its second byte,
        // yet is still found where it really occurs later.
        MatchCase{"secondByteNotAStart", std::string("\xB5\xC4"), gb("说") + "x" + gb("的"), true},
        MatchCase{"onlyInsideAChar", std::string("\xB5\xC4"), std::string("\xD3\xB5\xC4"), false},
        // 丂 is 81 40: its trail byte is an ASCII "@" and must not fold or match alone.
        MatchCase{"trailByteIsAscii", "@", std::string("\x81\x40"), false},
        MatchCase{"asciiFolds", "spam", gb("有SPAM"), true},
        MatchCase{"fourByte", gb("𠀀"), "a" + gb("𠀀"), true}),
    [](const auto& info) { return std::string(info.param.label); });

// MaskWord overwrites the caller's buffer in place, one asterisk per matched byte, so the length
// stays the same. Its 1 is a flag and not a count: two occurrences are masked here. Unlike
// MatchWord it does not fold case, which is why AB survives. An object whose word was refused with
// -2 answers 1 to both calls.
TEST(Masking, CaseSensitiveExactBytes) {
    CIllegalWord w;
    w.SetWord("ab");
    std::string t = "xabyab AB";
    EXPECT_EQ(w.MaskWord(t.data()), 1);
    EXPECT_EQ(t, "x**y** AB");
    std::string clean = "xyz";
    EXPECT_EQ(w.MaskWord(clean.data()), 0);
    CIllegalWord null;
    EXPECT_EQ(null.SetWord(""), -2);
    EXPECT_EQ(null.MaskWord(clean.data()), 1);
    EXPECT_EQ(null.MatchWord("anything", WordEncoding::Utf8), 1);
}

TEST(WordFile, HandBuiltLayoutAndChecksum) {
    CBlowfish bf(kKey);
    // One record: kind 5, the word "ab" enciphered (2 + 2 bytes -> 8).
    unsigned char cipher[8];
    unsigned short n = 0;
    ASSERT_EQ(bf.Encrypt(reinterpret_cast<const unsigned char*>("ab"), 2, cipher, &n), 1);
    ASSERT_EQ(n, 8);
    // The checksum starts at 7 + 1 + 5 = 13 and adds the enciphered bytes as signed values, so a
    // byte 0xFF counts as -1 and not 255. The record length 8 is not part of the sum.
    int32_t sum = 7 + 1 + 5;  // header 7, N 1, kind 5
    for (unsigned char c : cipher) sum += static_cast<signed char>(c);
    std::string file;
    file += '\x07';                        // header
    file += std::string("\x01\0\0\0", 4);  // N = 1
    file += '\x05';                        // kind
    file += std::string("\x08\0", 2);      // L = 8
    file.append(reinterpret_cast<const char*>(cipher), 8);
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((static_cast<uint32_t>(sum) >> (8 * i)) & 0xFF);
    file += "trailing bytes are ignored";
    CIllegalDataSet set;
    ASSERT_TRUE(
        set.LoadFromBuffer(reinterpret_cast<const unsigned char*>(file.data()), file.size(), bf));
    ASSERT_EQ(set.records.size(), 1u);
    EXPECT_EQ(set.header, 7);
    EXPECT_EQ(set.records[0].text, "ab");
    // The writer produces the same bytes.
    auto written = wordSet({"ab"});
    // wordSet gives header 3, but the byte comparison needs the 7 used above. The 20 bytes
    // compared are 1 header, 4 count, 1 kind, 2 length, 8 cipher and 4 checksum.
    written.header = 7;
    EXPECT_EQ(*written.SaveToBuffer(bf), file.substr(0, 20));
    // A checksum off by one is refused.
    file[16] = static_cast<char>(file[16] + 1);
    EXPECT_FALSE(
        set.LoadFromBuffer(reinterpret_cast<const unsigned char*>(file.data()), file.size(), bf));
}

// A file without records: header 9, a count of zero and the sum 9 + 0, making 1 + 4 + 4 bytes. The
// length passed to the string keeps its zero bytes, which would otherwise end it early.
TEST(WordFile, NineByteFileHasNoWords) {
    CBlowfish bf(kKey);
    std::string file("\x09\0\0\0\0\x09\0\0\0", 9);
    CIllegalDataSet set;
    EXPECT_TRUE(set.LoadFromBuffer(reinterpret_cast<const unsigned char*>(file.data()), 9, bf));
    EXPECT_TRUE(set.records.empty());
}

// One variant of a saved file. make turns the good bytes into what goes on disk, and expected also
// decides survival: 0 keeps the file, another value means it must be gone after the load.
struct FileCase {
    const char* label;
    std::function<std::string(const std::string& good)> make;
    const char* key;
    int expected;
    size_t words;
};

class WordFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(WordFileCases, LoadAndDeleteWhenDamaged) {
    rctest::ScratchDir dir;
    CBlowfish writer(kKey);
    std::string good = *wordSet({gb("外挂"), gb("赌博"), "spam"}).SaveToBuffer(writer);
    std::string path = dir.file("Word_410.rxw");
    ASSERT_TRUE(platform::writeFileAtomically(path, GetParam().make(good)));
    CBlowfish reader(GetParam().key);
    CCheckIllegalWord core(reader);
    EXPECT_EQ(core.LoadWordFile(path.c_str()), GetParam().expected);
    EXPECT_EQ(core.FileWordCount(), GetParam().words);
    EXPECT_EQ(platform::fileExists(path), GetParam().expected == 0);
}

// The count sits at offsets 1 to 4 and the checksum in the last 4 bytes. So truncated loses the
// checksum and two cipher bytes, and cutInHeader stops after two of the four count bytes. wrongKey
// leaves the bytes alone: the sum covers enciphered data and still matches, so the refusal has to
// come from deciphering.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordFileCases,
    ::testing::Values(
        FileCase{"good", [](const std::string& g) { return g; }, kKey, 0, 3},
        FileCase{"truncated", [](const std::string& g) { return g.substr(0, g.size() - 6); }, kKey,
                 -4, 0},
        FileCase{"cutInHeader", [](const std::string& g) { return g.substr(0, 3); }, kKey, -4, 0},
        FileCase{"wrongChecksum",
                 [](const std::string& g) {
                     std::string b = g;
                     // Flips one bit in the lowest checksum byte and leaves the records intact, so
                     // that the sum alone is wrong.
                     b[b.size() - 4] = static_cast<char>(b[b.size() - 4] ^ 1);
                     return b;
                 },
                 kKey, -4, 0},
        FileCase{"hugeCount",
                 [](const std::string& g) {
                     std::string b = g;
                     // Offset 4 is the top byte of the count, so 3 becomes 0x7F000003: over two
                     // billion records claimed by a file of a few dozen bytes.
                     b[4] = '\x7f';
                     return b;
                 },
                 kKey, -4, 0},
        FileCase{"wrongKey", [](const std::string& g) { return g; }, kOtherKey, -4, 0},
        FileCase{"empty", [](const std::string&) { return std::string(); }, kKey, -4, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WordFile, OtherKindsAreSkipped) {
    rctest::ScratchDir dir;
    CBlowfish bf(kKey);
    ASSERT_TRUE(wordSet({"x", "y"}, 3).SaveToFile(dir.file("w"), bf));
    CCheckIllegalWord core(bf);
    EXPECT_EQ(core.LoadWordFile(dir.file("w").c_str()), 0);
    EXPECT_EQ(core.FileWordCount(), 0u);
}

// The file holds GB words while the queries are UTF-8, so a hit shows that the manager bridges the
// two. FREECOINS is in no record written here and has to come from the built-in list.
TEST(Manager, BuiltInListAndWordFileRoundTrip) {
    rctest::ScratchDir dir;
    CBlowfish bf(kKey);
    ASSERT_TRUE(wordSet({gb("测试禁止"), gb("Hello世界")}).SaveToFile(dir.file("w"), bf));
    LRCheckIllegalManager m(kKey, dir.file("w"), true);
    EXPECT_EQ(m.wordFileResult(), 0);
    EXPECT_TRUE(m.checkIllegalWordWithString(std::string("这是测试禁止的话")));  // file, GB
    EXPECT_TRUE(m.checkIllegalWordWithString(std::string("say HELLO世界")));
    EXPECT_TRUE(m.checkIllegalWordWithString(std::string("buy FREECOINS now")));  // built in
    EXPECT_TRUE(m.checkIllegalWordWithString(std::string("有外挂软件吗")));
    EXPECT_FALSE(m.checkIllegalWordWithString(std::string("今天天气很好")));
    EXPECT_FALSE(m.checkIllegalWordWithString(std::nullopt));
    EXPECT_FALSE(m.checkIllegalWordInMenWithC(nullptr));
    EXPECT_FALSE(m.checkIllegalWordInFileWithC(nullptr));
    EXPECT_EQ(LRCheckIllegalManager::exchangeC(std::nullopt), "");
}

TEST(Manager, DamagedFileOutsideDocumentsIsKept) {
    rctest::ScratchDir dir;
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("w"), "garbage"));
    // With false as the last argument a damaged file is reported with -4 but stays on disk,
    // whereas LoadWordFile on the core deletes it in the cases above.
    LRCheckIllegalManager m(kKey, dir.file("w"), false);
    EXPECT_EQ(m.wordFileResult(), -4);
    EXPECT_TRUE(platform::fileExists(dir.file("w")));
    EXPECT_TRUE(m.checkIllegalWordWithString(std::string("spamword")));  // built-in still works
}

TEST(Manager, ConcurrentChecksFromTwoThreads) {
    rctest::ScratchDir dir;
    CBlowfish bf(kKey);
    ASSERT_TRUE(wordSet({gb("并发词")}).SaveToFile(dir.file("w"), bf));
    LRCheckIllegalManager m(kKey, dir.file("w"), true);
    std::atomic<int> hits{0};
    // Each thread should add 1 per round for the banned word, giving 2 x 200 = 400. A false hit on
    // the harmless text adds 1000, so missed hits cannot hide it.
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            if (m.checkIllegalWordWithString(std::string("一个并发词"))) hits.fetch_add(1);
            if (m.checkIllegalWordWithString(std::string("干净的话"))) hits.fetch_add(1000);
        }
    };
    std::thread a(work), b(work);
    // Reloading the word file while checks run.
    for (int i = 0; i < 5; ++i) m.core().LoadWordFile(dir.file("w").c_str());
    a.join();
    b.join();
    EXPECT_EQ(hits.load(), 400);
}
