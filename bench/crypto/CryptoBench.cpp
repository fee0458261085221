// Throughput of our cipher and digest beside OpenSSL's on the same data in
// the same run. After the benchmarks a line per pair gives
// "ratio own/openssl = x.xx" (own throughput over OpenSSL's: above 1 is faster).
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/CBlowfish.h"
#include "crypto/MD5.h"

namespace {

// Times each cipher direction and the digest twice, once through our code and once through
// OpenSSL, over several sizes. Both halves of a pair draw the same bytes from data() and prepare
// keys and buffers before the timed loop, so the rates differ only by the work inside it. The
// benchmark names tie the halves together: RatioReporter stores a rate under each run's name and,
// once all have run, finds the _OpenSsl partner of each _Own entry. Renaming one half alone
// therefore drops its ratio line.
const std::string kKey = "Tk7pQ2zM";

// The fixed seed makes every call with the same n return the same bytes, in this run and the next.
std::vector<uint8_t> data(size_t n) {
    std::mt19937 rng(1);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = uint8_t(rng());
    return d;
}

// Little-endian whatever the host: bytes 01 02 03 04 give 0x04030201. The cast on p[3] keeps a top
// byte of 0x80 or more from being shifted into the sign bit of an int.
inline BF_LONG load32(const uint8_t* p) {
    return static_cast<BF_LONG>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}

// OpenSSL's standard Blowfish keyed to the same cipher: the derived key and
// the halves byte-swapped around each block, as the stand-in servers do it.
struct OpenSslBlowfish {
    BF_KEY key;
    // Reads kKey up to index 7, so the key needs at least 8 characters. Characters 0 and 4 are
    // left out, the others move down one place in their half, and a zero closes each half.
    OpenSslBlowfish() {
        const unsigned char k[8] = {uint8_t(kKey[1]), uint8_t(kKey[2]), uint8_t(kKey[3]), 0,
                                    uint8_t(kKey[5]), uint8_t(kKey[6]), uint8_t(kKey[7]), 0};
        BF_set_key(&key, 8, k);
    }
    // Every block of in (little-endian halves: BF_encrypt takes host words).
    void encrypt(const uint8_t* in, size_t n, uint8_t* out) const {
        // n has to be a multiple of 8: a shorter last block would still be read and written in
        // full.
        for (size_t i = 0; i < n; i += 8) {
            BF_LONG w[2] = {load32(&in[i]), load32(&in[i + 4])};
            BF_encrypt(w, &key);
            // Stores both halves low byte first, the reverse of load32.
            for (int k = 0; k < 4; ++k) {
                out[i + k] = uint8_t(w[0] >> (8 * k));
                out[i + 4 + k] = uint8_t(w[1] >> (8 * k));
            }
        }
    }
};

void BM_Blowfish_Encrypt_Own(benchmark::State& state) {
    const CBlowfish bf(kKey);
    const auto in = data(size_t(state.range(0)));
    // The encrypted form is longer than the input, so the buffer is sized by EncryptedLength and
    // not by in.size().
    std::vector<uint8_t> out(CBlowfish::EncryptedLength(uint16_t(in.size())));
    unsigned short n = 0;
    for (auto _ : state) {
        bf.Encrypt(in.data(), uint16_t(in.size()), out.data(), &n);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the payload, not the padded length. The OpenSSL half counts the same way, which keeps
    // the ratio fair.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Blowfish_Encrypt_OpenSsl(benchmark::State& state) {
    const OpenSslBlowfish bf;
    const auto in = data(size_t(state.range(0)));
    const size_t n = CBlowfish::EncryptedLength(uint16_t(in.size()));
    std::vector<uint8_t> work(n), out(n);
    for (auto _ : state) {
        // Same work as the envelope: length, data, zero padding, then the blocks.
        work[0] = uint8_t(in.size());
        // The length goes low byte first: 2542 is 0x09EE, stored as EE 09.
        work[1] = uint8_t(in.size() >> 8);
        std::copy(in.begin(), in.end(), work.begin() + 2);
        std::fill(work.begin() + 2 + std::ptrdiff_t(in.size()), work.end(), 0);
        bf.encrypt(work.data(), n, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Blowfish_Decrypt_Own(benchmark::State& state) {
    const CBlowfish bf(kKey);
    const auto in = data(size_t(state.range(0)));
    std::vector<uint8_t> c(CBlowfish::EncryptedLength(uint16_t(in.size()))), out(c.size());
    unsigned short n = 0, m = 0;
    // Encrypting once before the loop keeps it out of the timing; n then carries the ciphertext
    // length into Decrypt.
    bf.Encrypt(in.data(), uint16_t(in.size()), c.data(), &n);
    for (auto _ : state) {
        bf.Decrypt(c.data(), n, out.data(), &m);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Blowfish_Decrypt_OpenSsl(benchmark::State& state) {
    const OpenSslBlowfish bf;
    const auto in = data(size_t(state.range(0)));
    const size_t n = CBlowfish::EncryptedLength(uint16_t(in.size()));
    std::vector<uint8_t> c(n), out(n);
    unsigned short written = 0;
    // Our own cipher makes the ciphertext, so both decrypt benchmarks work on identical input.
    CBlowfish(kKey).Encrypt(in.data(), uint16_t(in.size()), c.data(), &written);
    for (auto _ : state) {
        // Only the blocks are deciphered here; the length bytes and padding stay in out.
        for (size_t i = 0; i < n; i += 8) {
            BF_LONG w[2] = {load32(&c[i]), load32(&c[i + 4])};
            BF_decrypt(w, &bf.key);
            for (int k = 0; k < 4; ++k) {
                out[i + k] = uint8_t(w[0] >> (8 * k));
                out[i + 4 + k] = uint8_t(w[1] >> (8 * k));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Md5_Own(benchmark::State& state) {
    const auto in = data(size_t(state.range(0)));
    for (auto _ : state) {
        auto d = crypto::md5(in.data(), in.size());
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Md5_OpenSsl(benchmark::State& state) {
    const auto in = data(size_t(state.range(0)));
    unsigned char d[16];
    unsigned int len = 0;
    for (auto _ : state) {
        // The one-shot call sets up and finishes a digest each time, a cost that weighs most at 64
        // bytes.
        EVP_Digest(in.data(), in.size(), d, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Sizes: a chat-line frame, a full room frame, the largest envelope.
BENCHMARK(BM_Blowfish_Encrypt_Own)->Arg(64)->Arg(2542)->Arg(65526);
// With the two length bytes, 64 makes 66 and is padded to 72, 2542 makes 2544, exactly 318 blocks,
// and 65526 makes 65528, the last multiple of 8 that fits in 16 bits.
BENCHMARK(BM_Blowfish_Encrypt_OpenSsl)->Arg(64)->Arg(2542)->Arg(65526);
BENCHMARK(BM_Blowfish_Decrypt_Own)->Arg(64)->Arg(2542)->Arg(65526);
BENCHMARK(BM_Blowfish_Decrypt_OpenSsl)->Arg(64)->Arg(2542)->Arg(65526);
BENCHMARK(BM_Md5_Own)->Arg(64)->Arg(2542)->Arg(1 << 20);
BENCHMARK(BM_Md5_OpenSsl)->Arg(64)->Arg(2542)->Arg(1 << 20);

// Collects bytes per second by run name and prints the own/OpenSSL ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Failed runs and aggregates such as means are left out. With repetitions the last one wins,
    // as they share a name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
        }
    }
    // The size suffix survives the replacement, so BM_Md5_Own/64 is matched with
    // BM_Md5_OpenSsl/64. A partner that is missing, for instance filtered out on the command line,
    // or has no positive rate gives no line.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, rate] : rates_) {
            const auto pos = name.find("_Own");
            if (pos == std::string::npos) continue;
            std::string ref = name;
            ref.replace(pos, 4, "_OpenSsl");
            auto it = rates_.find(ref);
            if (it == rates_.end() || it->second <= 0) continue;
            std::printf("%-34s %8.1f MB/s vs %8.1f MB/s  ratio own/openssl = %.2f\n", name.c_str(),
                        rate / 1e6, it->second / 1e6, rate / it->second);
        }
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

// Written out instead of BENCHMARK_MAIN so that RatioReporter can be passed in; the library calls
// its Finalize after the last benchmark.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
