// Checks what `driver client` wrote, for its end-to-end test:
//   client_output_check png W H FILE...   each file a W x H PNG that is not blank
//   client_output_check screen W H FILE... each file a W x H screen picture with
//                                         something drawn on it (text, a box)
//   client_output_check wave WAV PCM      the rendered file holds sound, and a
//                                         piece of it is found in the reference
//                                         decode PCM (16-bit stereo)
//   client_output_check moving A B X,Y,R... in the square of half side R
//                                         around each point the two pictures
//                                         differ (a tile's video moved)
// Prints one line per check; exit status 0 when every check held.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "tests/support/WaveFile.h"

using rctest::readAll;
using rctest::waveSamples;

namespace {

// A video picture has many colours; a screen of text on a plain background
// fewer, from its anti-aliased edges.
constexpr size_t kPictureColours = 64;
constexpr size_t kScreenColours = 8;

bool checkPng(int width, int height, const std::string& path, size_t minColours) {
    auto image = gfx::Image::fromFile(path);
    if (!image) {
        std::printf("png %s: not a picture\n", path.c_str());
        return false;
    }
    if (image->pixelWidth() != width || image->pixelHeight() != height) {
        std::printf("png %s: %dx%d, not %dx%d\n", path.c_str(), image->pixelWidth(),
                    image->pixelHeight(), width, height);
        return false;
    }
    // Not blank: many colours, and light and dark both present.
    std::set<uint32_t> colours;
    double lo = 1, hi = 0;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const auto c = image->pixel(x, y);
            const double l = (c.r + c.g + c.b) / 3;
            lo = std::min(lo, l);
            hi = std::max(hi, l);
            colours.insert(uint32_t(c.r * 255) << 16 | uint32_t(c.g * 255) << 8 |
                           uint32_t(c.b * 255));
        }
    const bool ok = colours.size() >= minColours && hi - lo >= 0.25;
    std::printf("png %s: %dx%d, %zu colours, luma %.2f..%.2f%s\n", path.c_str(), width, height,
                colours.size(), lo, hi, ok ? "" : " (blank)");
    return ok;
}

// One channel (0 left, 1 right) of interleaved stereo.
std::vector<double> channel(const std::vector<int16_t>& s, size_t which) {
    std::vector<double> m(s.size() / 2);
    for (size_t i = 0; i < m.size(); ++i) m[i] = double(s[2 * i + which]);
    return m;
}

// The best normalised correlation of a piece of out (every quarter second
// after start) with the first seconds of ref; stops at the first above 0.95.
double bestCorrelation(const std::vector<double>& out, const std::vector<double>& ref,
                       size_t start) {
    const size_t window = 2048;
    if (ref.size() < window * 2) return -1;
    const size_t span = std::min(ref.size() - window, size_t(3 * 44100));
    double best = -1;
    for (size_t from = start + 4096; from + window <= out.size() && best <= 0.95;
         from += 44100 / 4) {
        for (size_t lag = 0; lag < span; ++lag) {
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < window; i += 4) {
                const double x = out[from + i], y = ref[lag + i];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
            if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
        }
    }
    return best;
}

bool checkWave(const std::string& wavePath, const std::string& pcmPath) {
    const std::vector<int16_t> samples = waveSamples(wavePath);
    const std::string refBytes = readAll(pcmPath);
    std::vector<int16_t> refSamples(refBytes.size() / 2);
    if (!refSamples.empty()) std::memcpy(refSamples.data(), refBytes.data(), refSamples.size() * 2);
    // Channel by channel: the mixer may render one channel far quieter than
    // the other, which a sum of the two would not survive.
    double best = -1, rms = 0, seconds = 0;
    for (size_t which = 0; which < 2; ++which) {
        const std::vector<double> out = channel(samples, which);
        const std::vector<double> ref = channel(refSamples, which);
        size_t start = 0;
        while (start < out.size() && std::fabs(out[start]) < 32) ++start;
        if (start + 44100 > out.size()) continue;
        double energy = 0;
        for (size_t i = start; i < out.size(); ++i) energy += out[i] * out[i];
        rms = std::max(rms, std::sqrt(energy / double(out.size() - start)));
        seconds = std::max(seconds, double(out.size() - start) / 44100);
        if (best <= 0.95) best = std::max(best, bestCorrelation(out, ref, start));
    }
    if (rms < 50) {
        std::printf("wave %s: silent (%zu samples, rms %.0f)\n", wavePath.c_str(), samples.size(),
                    rms);
        return false;
    }
    const bool ok = best > 0.95;
    std::printf("wave %s: %.1f s of sound, rms %.0f, correlation with the stream %.3f%s\n",
                wavePath.c_str(), seconds, rms, best, ok ? "" : " (not the stream)");
    return ok;
}

// The least change of one channel that counts as the picture having moved.
constexpr double kMovedChannel = 0.08;

bool checkMoving(const std::string& first, const std::string& second,
                 const std::vector<std::string>& points) {
    auto a = gfx::Image::fromFile(first);
    auto b = gfx::Image::fromFile(second);
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) {
        std::printf("moving %s %s: not two pictures of one size\n", first.c_str(), second.c_str());
        return false;
    }
    bool ok = !points.empty();
    for (const std::string& point : points) {
        int x = -1, y = -1, half = -1;
        if (std::sscanf(point.c_str(), "%d,%d,%d", &x, &y, &half) != 3 || half < 0 || x < half ||
            y < half || x + half >= a->pixelWidth() || y + half >= a->pixelHeight()) {
            std::printf("moving: no point %s on the pictures\n", point.c_str());
            ok = false;
            continue;
        }
        double most = 0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) {
                const auto p = a->pixel(x + dx, y + dy), q = b->pixel(x + dx, y + dy);
                most = std::max(
                    {most, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b)});
            }
        const bool moved = most >= kMovedChannel;
        std::printf("moving within %d of %d,%d: largest change %.2f%s\n", half, x, y, most,
                    moved ? "" : " (still)");
        ok = ok && moved;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() >= 4 && (a[0] == "png" || a[0] == "screen")) {
        const size_t colours = a[0] == "png" ? kPictureColours : kScreenColours;
        bool ok = true;
        for (size_t i = 3; i < a.size(); ++i)
            ok = checkPng(std::atoi(a[1].c_str()), std::atoi(a[2].c_str()), a[i], colours) && ok;
        return ok ? 0 : 1;
    }
    if (a.size() == 3 && a[0] == "wave") return checkWave(a[1], a[2]) ? 0 : 1;
    if (a.size() >= 4 && a[0] == "moving")
        return checkMoving(a[1], a[2], std::vector<std::string>(a.begin() + 3, a.end())) ? 0 : 1;
    std::fprintf(stderr,
                 "usage: client_output_check png|screen W H FILE... | wave WAV PCM | "
                 "moving A B X,Y,R...\n");
    return 2;
}
