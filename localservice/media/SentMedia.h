// What a client sent to the media stand-in, read back from its record of
// received datagrams with the stand-in's own byte reader: the media packets
// (payload types below 100) by SSRC, the frames they make up, and the
// client's sender reports.
//
// Frames: a packet without the extension is a frame of its own; a packet
// whose extension value is n > 0 opens a frame of n pieces, which the next
// n - 1 sequence numbers (extension value 0, same timestamp) complete.
// Pieces missing or out of place drop the frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "localservice/media/MediaService.h"

namespace ls {

struct SentPacket {
    RtpHeader header;
    Bytes payload;
    Bytes datagram;
};

struct SentFrame {
    uint32_t ssrc = 0;
    uint8_t payloadType = 0;
    uint32_t timestamp = 0;
    bool marker = false;
    uint16_t firstSequence = 0;
    int pieces = 0;
    Bytes data;
};

struct SenderReportIn {
    uint8_t reportCount = 0;
    uint16_t lengthField = 0;
    uint32_t ssrc = 0;
    uint32_t ntpSeconds = 0;
    uint32_t ntpFraction = 0;
    uint32_t rtpTimestamp = 0;
    uint32_t packets = 0;
    uint32_t octets = 0;
    std::vector<uint32_t> blockSsrcs;
    // The SDES packet behind it.
    uint32_t sdesSsrc = 0;
    std::string cname;
    size_t bytes = 0;
};

// Media packets of one SSRC, in arrival order.
std::vector<SentPacket> sentPackets(const std::vector<Received>& received, uint32_t ssrc);
// Every SSRC that sent media, with its packet count.
std::map<uint32_t, size_t> sentSsrcs(const std::vector<Received>& received);
// The frames of one SSRC, in sequence order.
std::vector<SentFrame> sentFrames(const std::vector<Received>& received, uint32_t ssrc);
// The client's sender reports (type 200 with the SSRC of a send channel).
std::vector<SenderReportIn> sentSenderReports(const std::vector<Received>& received);

}  // namespace ls
