// The one fuzzing program of every harness: the name it is started under (a
// link fuzz_NAME in the harness's folder of the build tree) picks the
// harness, whose corpus is fuzz/corpus/NAME. The harnesses' code is compiled
// and linked once, for this program and for the corpus replay test alike.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define RC_FUZZ_HARNESS(name) extern "C" int FuzzHarness_##name(const uint8_t* data, size_t size);
#include "FuzzHarnessList.h"
#undef RC_FUZZ_HARNESS

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Harness {
    const char* name;
    Entry run;
};

const Harness kHarnesses[] = {
#define RC_FUZZ_HARNESS(name) {#name, &FuzzHarness_##name},
#include "FuzzHarnessList.h"
#undef RC_FUZZ_HARNESS
};

constexpr char kPrefix[] = "fuzz_";

Entry chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::string self = *argc > 0 ? (*argv)[0] : "";
    self = self.substr(self.find_last_of('/') + 1);
    const std::string name =
        self.rfind(kPrefix, 0) == 0 ? self.substr(sizeof(kPrefix) - 1) : std::string();
    for (const Harness& h : kHarnesses) {
        if (name == h.name) {
            chosen = h.run;
            return 0;
        }
    }
    std::fprintf(stderr, "%s: no harness of that name; start it as fuzz_NAME, NAME one of:\n",
                 self.c_str());
    for (const Harness& h : kHarnesses) std::fprintf(stderr, "  %s\n", h.name);
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return chosen(data, size);
}
