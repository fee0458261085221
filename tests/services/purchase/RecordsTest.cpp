// The records and texts of the purchase path, without a server: transaction
// items through the archive, the price text by the product's locale, and the
// pay server's signatures against digests computed by hand (md5sum).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "platform/foundation/KeyedArchive.h"
#include "platform/store/PriceFormat.h"
#include "services/purchase/LRInAppPurchaseTransactionItem.h"
#include "services/purchase/PaySignature.h"
#include "services/purchase/SKProductLocalizedPrice.h"

using namespace services::purchase;
using platform::Value;

namespace {

struct ArchiveCase {
    const char* name;
    int64_t userID;
    int64_t hallID;
    std::string receipt;
    std::string transactionID;
    std::string productID;
};
void PrintTo(const ArchiveCase& c, std::ostream* os) {
    *os << c.name;
}

class TransactionArchive : public ::testing::TestWithParam<ArchiveCase> {};

// The item goes the way the saved list goes: into a dictionary under its transaction id, through
// the archive text, and back out by the same id.
TEST_P(TransactionArchive, EveryFieldSurvivesTheKeyedArchive) {
    const auto& c = GetParam();
    auto item = std::make_shared<LRInAppPurchaseTransactionItem>();
    // The receipt is held as bytes, not as a string, hence the copy by iterators here and the
    // string built from them further down.
    item->transactionReciept.assign(c.receipt.begin(), c.receipt.end());
    item->transactionID = c.transactionID;
    item->theproductIdentifier = c.productID;
    item->setUserID(c.userID);
    item->setHallID(c.hallID);
    platform::ValueDict list;
    list.set(c.transactionID, Value(item));

    const std::string text = platform::archiveToString(Value(list));
    auto back = platform::unarchiveFromString(text);
    // Covers both ways the reading can go wrong, no value at all and a value that is not a
    // dictionary. Either would make the next line dereference null.
    ASSERT_TRUE(back && back->dict());
    const Value* v = back->dict()->find(c.transactionID);
    ASSERT_NE(v, nullptr);
    // The typed read gives null if the archive brought back an object of another class, so it is
    // asserted before the fields are read.
    auto read = v->object<LRInAppPurchaseTransactionItem>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->userID, c.userID);
    EXPECT_EQ(read->hallID, c.hallID);
    EXPECT_EQ(std::string(read->transactionReciept.begin(), read->transactionReciept.end()),
              c.receipt);
    EXPECT_EQ(read->transactionID, c.transactionID);
    EXPECT_EQ(read->theproductIdentifier, c.productID);

    // The form without keys keeps the same fields in its own order.
    auto unkeyed = LRInAppPurchaseTransactionItem::initWithUnkeyed(item->encodeUnkeyed());
    ASSERT_TRUE(unkeyed);
    EXPECT_EQ(unkeyed->userID, c.userID);
    EXPECT_EQ(unkeyed->hallID, c.hallID);
    EXPECT_EQ(unkeyed->transactionID, c.transactionID);
}

// The ids aim at places where 64 bits get cut. 2^32 + 1 would come back as 1 from a 32-bit field.
// 0x80000000 and 0xFFFFFFFF fit into 32 bits but turn negative when read as signed ones. The empty
// transaction id is also the key in the list, so an empty key has to be found again as well.
INSTANTIATE_TEST_SUITE_P(
    Ids, TransactionArchive,
    ::testing::Values(ArchiveCase{"Zero", 0, 0, "r", "1", "p"},
                      ArchiveCase{"Above32Bits", (int64_t(1) << 32) + 1, (int64_t(1) << 40) + 7,
                                  "receipt", "5000000000000000001",
                                  "com.LumoraIpad.InAppPurchase.oneExt"},
                      ArchiveCase{"Extremes", std::numeric_limits<int64_t>::max(),
                                  std::numeric_limits<int64_t>::min(), "x", "2", "p"},
                      ArchiveCase{"HighBitOfLowWord", 0x80000000LL, 0xFFFFFFFFLL, "x", "3", "p"},
                      ArchiveCase{"EmptyReceiptAndId", 123456789012, 9876543210123, "", "", "p"}),
    [](const auto& info) { return std::string(info.param.name); });

// An archive that lacks a key still gives an item: texts and receipt are empty, ids are 0. A
// caller cannot tell such a 0 from a stored one.
TEST(TransactionArchiveKeys, MissingKeysReadAsEmptyOrZero) {
    platform::ValueDict fields;
    fields.set("transactionID", Value("77"));
    platform::KeyedDecoder d(fields);
    auto item = LRInAppPurchaseTransactionItem::initWithCoder(d);
    EXPECT_EQ(item->transactionID, "77");
    EXPECT_TRUE(item->transactionReciept.empty());
    EXPECT_EQ(item->theproductIdentifier, "");
    EXPECT_EQ(item->userID, 0);
    EXPECT_EQ(item->hallID, 0);

    auto full = std::make_shared<LRInAppPurchaseTransactionItem>();
    full->setUserID(5);
    platform::KeyedEncoder e;
    full->encodeWithCoder(e);
    // These names are the stored format. Two of them differ from the members they hold:
    // transactionReciept is stored as paymentTransaction and theproductIdentifier as
    // productIdentifier. Renaming a key would make lists saved earlier read as empty or zero in
    // that field.
    EXPECT_EQ(e.fields().keys(),
              (std::vector<std::string>{"paymentTransaction", "transactionID", "productIdentifier",
                                        "userID", "hallID"}));
    // Without keys a short list cannot be matched to the fields, so the result is null and not a
    // half-filled item.
    EXPECT_FALSE(LRInAppPurchaseTransactionItem::initWithUnkeyed({Value(1), Value(2)}));
}

// The price is text, as in the product, so a case can hold a value that no double represents
// exactly, or no number at all.
struct PriceCase {
    const char* name;
    const char* price;
    const char* locale;
    const char* text;
};
void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalizedPrice : public ::testing::TestWithParam<PriceCase> {};

// The product is built by position: id, title text, description text, price, locale. The locale
// comes from the product, so the result does not hang on the settings of the machine that runs the
// test.
TEST_P(LocalizedPrice, TheProductsOwnLocaleDecides) {
    const auto& c = GetParam();
    platform::store::Product p{"id", "t", "d", c.price, c.locale};
    EXPECT_EQ(localizedPrice(p), c.text);
}

// 9.995 has to become 10.00, although the nearest double lies a little below 9.995 and would round
// down to 9.99. -0.001 rounds to zero and loses its sign, while -5 keeps it in front of the
// currency sign. Yen and won have no decimals. An unknown locale gets the general sign ¤, and a
// price that is no number comes back unchanged. The space before € is U+00A0, which does not break
// and does not compare equal to a plain space.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocalizedPrice,
    ::testing::Values(PriceCase{"China", "12", "zh_CN", "¥12.00"},
                      PriceCase{"ChinaGrouped", "1234567.891", "zh_CN", "¥1,234,567.89"},
                      PriceCase{"UnitedStates", "0.99", "en_US", "$0.99"},
                      PriceCase{"RoundsHalfUp", "9.995", "en_US", "$10.00"},
                      PriceCase{"Britain", "0.79", "en_GB", "£0.79"},
                      PriceCase{"JapanNoDecimals", "120", "ja_JP", "￥120"},
                      PriceCase{"KoreaGrouped", "1200", "ko_KR", "₩1,200"},
                      PriceCase{"Germany", "1234.5", "de_DE", "1.234,50\u00A0€"},
                      PriceCase{"FranceSpaceGroups", "1234.5", "fr_FR", "1\u00A0234,50\u00A0€"},
                      PriceCase{"DashAndCurrencyTag", "0.99", "de-de@currency=EUR", "0,99\u00A0€"},
                      PriceCase{"Taiwan", "30", "zh_TW", "NT$30.00"},
                      PriceCase{"UnknownLocale", "1", "xx_YY", "¤1.00"},
                      PriceCase{"NoNegativeZero", "-0.001", "en_US", "$0.00"},
                      PriceCase{"Negative", "-5", "en_US", "-$5.00"},
                      PriceCase{"NotANumberKept", "abc", "en_US", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The digests were computed by hand: printf '%s' TEXT | md5sum.
struct SignCase {
    const char* name;
    std::string text;
    // Lower-case hex, compared letter by letter, so an upper-case digest would fail.
    const char* digest;
};
void PrintTo(const SignCase& c, std::ostream* os) {
    *os << c.name;
}

class PaySignatures : public ::testing::TestWithParam<SignCase> {};

// The texts come from the functions that build them for the requests, so a digest fails if either
// the joining or the hashing changes. PaySignatureTexts below tells which of the two it was.
TEST_P(PaySignatures, GoldenDigests) {
    EXPECT_EQ(paySign(GetParam().text), GetParam().digest);
}

// Ends the signed text in all four cases, so another key here needs four new digests.
const std::string kKey = "Py3Wq7Er1Ty5Ui9Op2As6Df0Gh4Jk8Lz";
const std::string kMac = "0A:1B:2C:3D:4E:5F";

// IosPayAbove32Bits signs for user 8589934593, which is 2^33 + 1. Cut to 32 bits it would be
// signed as user 1 and give another digest.
INSTANTIATE_TEST_SUITE_P(
    Interfaces, PaySignatures,
    ::testing::Values(SignCase{"PayReady",
                               payReadySignText(123456789012, kMac, "19",
                                                "com.LumoraIpad.InAppPurchase.oneExt", kKey),
                               "ca4a982889a7fe550de82c025de98a05"},
                      SignCase{"PayState", payStateSignText(123456789012, kMac, "19", kKey),
                               "82df9a282c0b5305860f84e6adb6e8e0"},
                      SignCase{"IosPay", iosPaySignText(123456789012, "19", "card", kKey),
                               "da5c2d109cb1f14d6d365f0dc31f9875"},
                      SignCase{"IosPayAbove32Bits", iosPaySignText(8589934593, "19", "card", kKey),
                               "78ab74ec95a2300cefbe3714fc65e2aa"}),
    [](const auto& info) { return std::string(info.param.name); });

// With one-letter fields the order can be read off: user 7, M, 19, P and the key K give "7M19PK".
// The state text is the same without the product. Nothing marks where a field ends, so 7 and 19
// run together as "719", and a moved or added separator changes the digest.
TEST(PaySignatureTexts, FieldsJoinedWithoutSeparators) {
    EXPECT_EQ(payReadySignText(7, "M", "19", "P", "K"), "7M19PK");
    EXPECT_EQ(payStateSignText(7, "M", "19", "K"), "7M19K");
    EXPECT_EQ(iosPaySignText(7, "19", "card", "K"), "719cardK");
}

}  // namespace
