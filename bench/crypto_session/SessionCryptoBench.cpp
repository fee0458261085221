// The key agreement's crypto beside OpenSSL in the same run: AES-128 ECB
// decipherment, 128-bit modular exponentiation and 128-bit probable primes.
// After the benchmarks a line per pair gives "ratio own/openssl" (own rate
// over OpenSSL's: above 1 is faster).
//
// Our AES is table code, so the fair reference is OpenSSL's table code, not
// its AES-NI or vpaes (SSSE3) paths. OpenSSL reads OPENSSL_ia32cap once, when
// libcrypto is loaded (before main), so the program runs in two processes:
// the first as started (OpenSSL as the processor offers it: the reference
// figure, and the modular arithmetic), which then sets OPENSSL_ia32cap with
// AES-NI and SSSE3 masked and execs itself again; the second deciphers with
// OpenSSL's table code beside our AES once more and prints every ratio,
// carrying the first process's figures over in the environment. Each
// process names the OpenSSL AES code in effect (as OpenSSL picks it from
// the processor's capabilities and the mask). Each benchmark runs five times
// in random order; the ratios use the medians.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/RateReporter.h"
#include "crypto/session/CRijndael.h"
#include "crypto/session/MyCryptLib.h"

namespace {

// OPENSSL_ia32cap bits (CPUID 1, ECX in the high word): SSSE3, which the
// vpaes code needs, and AES-NI.
constexpr uint64_t kSsse3Bit = uint64_t(1) << 41;
constexpr uint64_t kAesNiBit = uint64_t(1) << 57;
constexpr const char* kCapabilities = "OPENSSL_ia32cap";
// Set in the second process: the first one's figures, "name=rate;..." .
constexpr const char* kFirstRates = "SESSION_CRYPTO_BENCH_FIRST_RATES";
// The first process's OPENSSL_ia32cap, or "-" for none.
constexpr const char* kFirstCapabilities = "SESSION_CRYPTO_BENCH_FIRST_CAPS";
const int kAesSizes[] = {16, 1024, 6144};

std::vector<uint8_t> data(size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = uint8_t(rng());
    return d;
}

// The AES code OpenSSL 3 picks for ECB decipherment, by its own rule: AES-NI
// when the capability bit is on, else vpaes when SSSE3 is, else the table
// code. capabilities: the OPENSSL_ia32cap text in force, or null.
std::string OpenSslAesCode(const char* capabilities) {
    uint64_t caps = 0;
    if (__builtin_cpu_supports("aes")) caps |= kAesNiBit;
    if (__builtin_cpu_supports("ssse3")) caps |= kSsse3Bit;
    std::string how = "as the processor offers";
    if (capabilities && *capabilities && *capabilities != ':') {
        // The first field only: "~mask" clears bits, a bare value replaces.
        if (*capabilities == '~') {
            caps &= ~std::strtoull(capabilities + 1, nullptr, 0);
        } else {
            caps &= std::strtoull(capabilities, nullptr, 0);
        }
        how = std::string(kCapabilities) + "=" + capabilities;
    }
    const char* code = (caps & kAesNiBit)   ? "AES-NI"
                       : (caps & kSsse3Bit) ? "vpaes (SSSE3)"
                                            : "table code";
    return std::string(code) + " (" + how + ")";
}

void BM_AesDecrypt_Own(benchmark::State& state) {
    const auto key = data(16, 2);
    const auto in = data(size_t(state.range(0)));
    std::vector<uint8_t> out(in.size());
    CRijndael aes;
    aes.MakeKey(key.data(), nullptr, 16, 16);
    for (auto _ : state) {
        aes.Decrypt(in.data(), out.data(), in.size(), CRijndael::ECB);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// OpenSSL's AES-128 ECB, whichever code this process's capabilities select.
void BM_AesDecrypt_OpenSsl(benchmark::State& state) {
    const auto key = data(16, 2);
    const auto in = data(size_t(state.range(0)));
    std::vector<uint8_t> out(in.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    for (auto _ : state) {
        EVP_DecryptUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// 2^128 - 159, a full-width exponent and base.
const uint32_t kPrime[4] = {0xFFFFFF61u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
const uint32_t kBase[4] = {0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u};
const uint32_t kExp[4] = {0xDEADBEEFu, 0xCAFEBABEu, 0x8BADF00Du, 0xF00DFACEu};

BIGNUM* bn(const uint32_t w[4]) {
    uint8_t le[16];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) le[4 * i + k] = uint8_t(w[i] >> (8 * k));
    return BN_lebin2bn(le, 16, nullptr);
}

void BM_ModExp128_Own(benchmark::State& state) {
    uint32_t y[4];
    for (auto _ : state) {
        MyCryptLib::BNModExp(y, kBase, kExp, kPrime, 4);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ModExp128_OpenSsl(benchmark::State& state) {
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM *b = bn(kBase), *e = bn(kExp), *m = bn(kPrime), *r = BN_new();
    for (auto _ : state) {
        BN_mod_exp(r, b, e, m, ctx);
        benchmark::DoNotOptimize(r);
    }
    BN_free(b);
    BN_free(e);
    BN_free(m);
    BN_free(r);
    BN_CTX_free(ctx);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_MakePrime128_Own(benchmark::State& state) {
    MyCryptLib lib;
    lib.MTInit(7);
    uint32_t p[4];
    for (auto _ : state) benchmark::DoNotOptimize(lib.BNMakePrime(p, 4));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_MakePrime128_OpenSsl(benchmark::State& state) {
    BIGNUM* p = BN_new();
    for (auto _ : state)
        benchmark::DoNotOptimize(BN_generate_prime_ex(p, 128, 0, nullptr, nullptr, nullptr));
    BN_free(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void RegisterAes(const char* openSslName) {
    auto* own = benchmark::RegisterBenchmark("BM_AesDecrypt_Own", BM_AesDecrypt_Own);
    auto* ref = benchmark::RegisterBenchmark(openSslName, BM_AesDecrypt_OpenSsl);
    for (int n : kAesSizes) {
        own->Arg(n);
        ref->Arg(n);
    }
}

// A benchmark's rate: bytes or items per second.
double Rate(const benchsupport::RateReporter& r, const std::string& name) {
    const double bytes = r.value(name, "bytes_per_second");
    return bytes > 0 ? bytes : r.value(name, "items_per_second");
}

using Rates = std::map<std::string, double>;

std::string Encode(const Rates& rates) {
    std::string out;
    char number[32];
    for (const auto& [name, rate] : rates) {
        std::snprintf(number, sizeof number, "%.17g", rate);
        out += name + "=" + number + ";";
    }
    return out;
}

Rates Decode(const char* text) {
    Rates rates;
    for (const char* p = text; p && *p;) {
        const char* eq = std::strchr(p, '=');
        const char* end = std::strchr(p, ';');
        if (!eq || !end || eq > end) break;
        rates[std::string(p, eq)] = std::strtod(eq + 1, nullptr);
        p = end + 1;
    }
    return rates;
}

// unit: "MB/s" for byte rates, "/s" for items.
void PrintRatio(const std::string& own, double ownRate, const char* reference, double refRate,
                const char* unit) {
    if (ownRate <= 0 || refRate <= 0) return;
    const double scale = std::strcmp(unit, "MB/s") == 0 ? 1e-6 : 1;
    std::printf("%-24s %9.1f %s vs %-26s %9.1f %s  ratio own/openssl = %.2f\n", own.c_str(),
                ownRate * scale, unit, reference, refRate * scale, unit, ownRate / refRate);
}

}  // namespace

int main(int argc, char** argv) {
    const bool second = std::getenv(kFirstRates) != nullptr;
    const char* capabilities = std::getenv(kCapabilities);
    const std::string code = OpenSslAesCode(capabilities);
    if (second) {
        RegisterAes("BM_AesDecrypt_OpenSslTable");
    } else {
        RegisterAes("BM_AesDecrypt_OpenSslAsOffered");
        benchmark::RegisterBenchmark("BM_ModExp128_Own", BM_ModExp128_Own);
        benchmark::RegisterBenchmark("BM_ModExp128_OpenSsl", BM_ModExp128_OpenSsl);
        benchmark::RegisterBenchmark("BM_MakePrime128_Own", BM_MakePrime128_Own);
        benchmark::RegisterBenchmark("BM_MakePrime128_OpenSsl", BM_MakePrime128_OpenSsl);
    }
    benchsupport::WithRatioDefaults args(argc, argv);
    if (!args.initialize()) return 1;
    std::printf("OpenSSL AES in this process: %s\n", code.c_str());
    std::fflush(stdout);
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Rates rates;
    for (const auto& name : reporter.names()) rates[name] = Rate(reporter, name);

    if (!second) {
        // Again with OpenSSL's table code, the figures so far carried over.
        setenv(kFirstRates, Encode(rates).c_str(), 1);
        setenv(kFirstCapabilities, capabilities ? capabilities : "-", 1);
        char mask[32];
        std::snprintf(mask, sizeof mask, "~0x%" PRIx64, kAesNiBit | kSsse3Bit);
        setenv(kCapabilities, mask, 1);
        std::printf("\nAgain with OpenSSL's table code:\n");
        std::fflush(stdout);
        execv("/proc/self/exe", argv);
        std::fprintf(stderr, "could not run again with %s set: %s\n", kCapabilities,
                     std::strerror(errno));
        return 1;
    }

    const Rates first = Decode(std::getenv(kFirstRates));
    const char* firstCaps = std::getenv(kFirstCapabilities);
    const std::string firstCode =
        OpenSslAesCode(firstCaps && std::strcmp(firstCaps, "-") != 0 ? firstCaps : nullptr);
    auto rate = [](const Rates& from, const std::string& name) {
        auto it = from.find(name);
        return it == from.end() ? 0.0 : it->second;
    };
    std::printf("\nOpenSSL AES, first process:  %s\n", firstCode.c_str());
    std::printf("OpenSSL AES, second process: %s\n", code.c_str());
    for (int n : kAesSizes) {
        const std::string own = "BM_AesDecrypt_Own/" + std::to_string(n);
        const std::string size = "/" + std::to_string(n);
        PrintRatio(own, rate(rates, own), "OpenSSL table code",
                   rate(rates, "BM_AesDecrypt_OpenSslTable" + size), "MB/s");
        PrintRatio(own, rate(first, own), "OpenSSL as offered (ref.)",
                   rate(first, "BM_AesDecrypt_OpenSslAsOffered" + size), "MB/s");
    }
    for (const char* what : {"BM_ModExp128", "BM_MakePrime128"}) {
        const std::string own = std::string(what) + "_Own";
        PrintRatio(own, rate(first, own), "OpenSSL", rate(first, std::string(what) + "_OpenSsl"),
                   "/s");
    }
    return 0;
}
