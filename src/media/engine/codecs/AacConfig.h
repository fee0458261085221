// The AAC stream configuration the decoder is opened with: which audio
// object type a stream description implies, and the AudioSpecificConfig
// bytes (ISO/IEC 14496-3, 1.6.2.1) for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace aac {

enum ObjectType : int { kLc = 2, kSbr = 5, kPs = 29 };

// HE-AAC (5) by default; 44100 Hz with two or more channels from 16000 to
// 44000 bit/s: HE-AAC v2 (29); 48000 Hz with two or more channels: 29 below
// 64000, 5 below 320000, else AAC-LC (2).
int ChooseObjectType(int sampleRate, int channels, int bitRate);

// Index of a rate in the sampling-frequency table, or 15 (explicit rate).
int SamplingFrequencyIndex(int sampleRate);

// AudioSpecificConfig for an output rate and channel count. For HE-AAC the
// signalling is explicit and hierarchical: object type 5 (or 29), the core
// rate (half the output rate), the channel configuration (1 for 29: the
// parametric-stereo core is mono), the output rate, then the LC core. Empty
// for channel counts outside 1..6 or a rate that is not positive.
std::vector<uint8_t> BuildAudioSpecificConfig(int objectType, int sampleRate, int channels);

}  // namespace aac
