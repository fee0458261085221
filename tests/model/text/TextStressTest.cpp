// Conversions from four threads at once: the shared lock, the per-thread
// converters and the character maps built on first use.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "model/text/LanguageConversion.h"
#include "model/text/LocaleTexts.h"
#include "model/text/TextServices.h"

using namespace model;

namespace {

// Four threads with 300 rounds each share one LocaleTexts while its language changes under them.
TEST(TextStress, FourThreadsConvertAtOnce) {
    auto lists = CharacterLists::fromTexts("国门说", "國門說");
    std::atomic<int> language{0};
    LocaleTexts texts(
        [&language] { return std::string(language.load() % 2 ? "zh-Hant" : "zh-Hans"); }, lists);
    // The threads only count their failures. The single check comes after they have all ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads already run. Everything else
        // is shared by reference and must outlive them.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Only the first thread switches the language, at rounds 0, 50 and so on up to
                // 250.
                if (t == 0 && i % 50 == 0) language.fetch_add(1);
                std::string line = "第" + std::to_string(i) + "行 国门说 說門 😀";
                std::string wire = exchangeC(line);
                if (exchangeString(wire) != line) failures.fetch_add(1);
                std::string shown = texts.currentAppLocatiString(line);
                // Either script is right here, since the language may change between the call and
                // the comparison.
                if (shown != gbToBig5(line) && shown != big5ToGb(line)) failures.fetch_add(1);
                std::string ext = texts.currentAppLocatiStringEXT("国門");
                if (ext != "國門" && ext != "国门") failures.fetch_add(1);
                if (texts.currentAppLocatiStringFromBytes(wire).empty()) failures.fetch_add(1);
            }
        });
    }
    // Joining comes before the shared objects go out of scope, and destroying a thread that is
    // still joinable would end the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
