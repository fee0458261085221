// The key agreement's crypto beside OpenSSL in the same run: AES-128 ECB
// decipherment, 128-bit modular exponentiation and 128-bit probable primes.
// After the benchmarks a line per pair gives "ratio own/openssl" (own rate
// over OpenSSL's: above 1 is faster).
//
// OpenSSL deciphers AES with the processor's AES instructions where it can;
// with --no-aesni the program runs itself again with them masked
// (OPENSSL_ia32cap), which compares against OpenSSL's table-based code.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/session/CRijndael.h"
#include "crypto/session/MyCryptLib.h"

namespace {

std::vector<uint8_t> data(size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = uint8_t(rng());
    return d;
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
BENCHMARK(BM_AesDecrypt_Own)->Arg(16)->Arg(1024)->Arg(6144);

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
BENCHMARK(BM_AesDecrypt_OpenSsl)->Arg(16)->Arg(1024)->Arg(6144);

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
BENCHMARK(BM_ModExp128_Own);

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
BENCHMARK(BM_ModExp128_OpenSsl);

void BM_MakePrime128_Own(benchmark::State& state) {
    MyCryptLib lib;
    lib.MTInit(7);
    uint32_t p[4];
    for (auto _ : state) benchmark::DoNotOptimize(lib.BNMakePrime(p, 4));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MakePrime128_Own);

void BM_MakePrime128_OpenSsl(benchmark::State& state) {
    BIGNUM* p = BN_new();
    for (auto _ : state)
        benchmark::DoNotOptimize(BN_generate_prime_ex(p, 128, 0, nullptr, nullptr, nullptr));
    BN_free(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MakePrime128_OpenSsl);

// Collects the rate of every run and prints the own/OpenSSL ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                auto it = r.counters.find(counter);
                if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* mask = std::getenv("OPENSSL_ia32cap");
        std::printf("OpenSSL AES instructions: %s\n", mask ? "masked" : "as the processor offers");
        for (const auto& [name, rate] : rates_) {
            const auto pos = name.find("_Own");
            if (pos == std::string::npos) continue;
            std::string ref = name;
            ref.replace(pos, 4, "_OpenSsl");
            auto it = rates_.find(ref);
            if (it == rates_.end() || it->second <= 0) continue;
            std::printf("%-30s ratio own/openssl = %.2f\n", name.c_str(), rate / it->second);
        }
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-aesni") == 0) {
            if (!std::getenv("OPENSSL_ia32cap")) {
                // Read by libcrypto when it is loaded: set it and start again.
                setenv("OPENSSL_ia32cap", "~0x200000200000000", 1);
                execv("/proc/self/exe", argv);
            }
            for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
