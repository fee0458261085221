// Every file of each committed corpus through its harness, once: the seeds
// and every input kept after a finding run in the ordinary test run, under
// the address and undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define RC_FUZZ_HARNESS(name) extern "C" int FuzzHarness_##name(const uint8_t* data, size_t size);
#include "FuzzHarnessList.h"
#undef RC_FUZZ_HARNESS

namespace {

namespace fs = std::filesystem;

struct Harness {
    const char* corpus;
    int (*run)(const uint8_t*, size_t);
};

const Harness kHarnesses[] = {
#define RC_FUZZ_HARNESS(name) {#name, &FuzzHarness_##name},
#include "FuzzHarnessList.h"
#undef RC_FUZZ_HARNESS
};

class FuzzReplay : public ::testing::TestWithParam<Harness> {};

TEST_P(FuzzReplay, EveryCorpusFileRunsThrough) {
    const fs::path dir = fs::path(RC_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().corpus;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, ::testing::ValuesIn(kHarnesses),
                         [](const auto& info) { return std::string(info.param.corpus); });

}  // namespace
