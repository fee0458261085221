/*
 * Turns a stream description into the bit-packed bytes that configure an AAC decoder.
 * ChooseObjectType picks the object type from rate, channels and bit rate;
 * BuildAudioSpecificConfig then writes the fields through a local BitWriter, with putRate coding
 * each rate by its table index. Nothing is kept between calls.
 */
#include "media/engine/codecs/AacConfig.h"

namespace aac {
namespace {

// The position in this array is the coded index (44100 is 4), so the order must not change.
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                          22050, 16000, 12000, 11025, 8000,  7350};

class BitWriter {
  public:
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // Each byte starts as zero, so unused low bits of the last one stay zero.
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

void putRate(BitWriter& w, int rate) {
    const int index = SamplingFrequencyIndex(rate);
    w.put(uint32_t(index), 4);
    if (index == 15) w.put(uint32_t(rate) & 0xFFFFFF, 24);
}

}  // namespace

int ChooseObjectType(int sampleRate, int channels, int bitRate) {
    if (sampleRate == 44100 && channels >= 2 && bitRate >= 16000 && bitRate <= 44000) return kPs;
    if (sampleRate == 48000 && channels >= 2) {
        if (bitRate < 64000) return kPs;
        if (bitRate < 320000) return kSbr;
        return kLc;
    }
    return kSbr;
}

int SamplingFrequencyIndex(int sampleRate) {
    for (int i = 0; i < int(sizeof kRates / sizeof kRates[0]); ++i) {
        if (kRates[i] == sampleRate) return i;
    }
    return 15;
}

std::vector<uint8_t> BuildAudioSpecificConfig(int objectType, int sampleRate, int channels) {
    if (channels < 1 || channels > 6 || sampleRate <= 0) return {};
    BitWriter w;
    if (objectType == kSbr || objectType == kPs) {
        // Example: type 5, 44100 Hz, stereo writes 5, 7 (for 22050), 2, 4, 2 and 0 in 25 bits: 2B
        // 92 08 00.
        w.put(uint32_t(objectType), 5);
        putRate(w, sampleRate / 2);
        w.put(objectType == kPs ? 1u : uint32_t(channels), 4);
        putRate(w, sampleRate);
        w.put(kLc, 5);
    } else {
        w.put(uint32_t(objectType), 5);
        putRate(w, sampleRate);
        w.put(uint32_t(channels), 4);
    }
    // GASpecificConfig: 1024-sample frames, no core coder, no extension.
    w.put(0, 3);
    return w.take();
}

}  // namespace aac
