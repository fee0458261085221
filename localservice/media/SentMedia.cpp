/*
 * Rebuilds what a client sent from a list of received datagrams. Each function walks the list,
 * picks its datagrams by the first two bytes, parses them and returns a new list or map, so
 * nothing is shared between calls. The frame builder works on the packet list of one SSRC, which
 * it puts in sequence order first. A datagram that ends too early throws ls::Short while being
 * parsed and is left out, without ending the walk.
 */
#include "localservice/media/SentMedia.h"

#include <algorithm>

namespace ls {

namespace {

// The whole second byte is the RTCP type. Read as RTP, type 200 would be a marker plus payload
// type 72 (200 & 0x7f), which is below 100, so isMedia has to rule RTCP out first.
bool isRtcp(const Bytes& d) {
    return d.size() >= 2 && (d[0] >> 6) == 2 && d[1] >= 200 && d[1] <= 204;
}

bool isMedia(const Bytes& d) {
    return d.size() >= 12 && !isRtcp(d) && (d[1] & 0x7f) < 100;
}

}  // namespace

std::vector<SentPacket> sentPackets(const std::vector<Received>& received, uint32_t ssrc) {
    std::vector<SentPacket> out;
    for (const auto& r : received) {
        if (!isMedia(r.bytes)) continue;
        try {
            SentPacket p;
            p.header = readRtpHeader(r.bytes);
            if (p.header.ssrc != ssrc) continue;
            p.payload.assign(r.bytes.begin() + long(p.header.headerLength), r.bytes.end());
            p.datagram = r.bytes;
            out.push_back(std::move(p));
        } catch (const Short&) {
        }
    }
    return out;
}

std::map<uint32_t, size_t> sentSsrcs(const std::vector<Received>& received) {
    std::map<uint32_t, size_t> out;
    for (const auto& r : received) {
        if (!isMedia(r.bytes)) continue;
        try {
            ++out[readRtpHeader(r.bytes).ssrc];
        } catch (const Short&) {
        }
    }
    return out;
}

std::vector<SentFrame> sentFrames(const std::vector<Received>& received, uint32_t ssrc) {
    std::vector<SentPacket> packets = sentPackets(received, ssrc);
    // Sequence order across the 16-bit wrap, taking the first packet as base.
    if (!packets.empty()) {
        const uint16_t base = packets.front().header.sequence;
        std::stable_sort(
            packets.begin(), packets.end(), [&](const SentPacket& a, const SentPacket& b) {
                // The 16-bit distance from the base keeps order over the wrap: with base 65534,
                // sequence 65535 is at 1 and sequence 1 at 3.
                return uint16_t(a.header.sequence - base) < uint16_t(b.header.sequence - base);
            });
    }
    std::vector<SentFrame> frames;
    for (size_t i = 0; i < packets.size();) {
        const RtpHeader& h = packets[i].header;
        const int n = h.extension ? int(int16_t(h.extensionValue)) : 1;
        // A value of 0 marks a later piece whose opening packet is missing or was rejected, so it
        // is passed over alone.
        if (n <= 0 || i + size_t(n) > packets.size()) {
            ++i;
            continue;
        }
        SentFrame f;
        f.ssrc = ssrc;
        f.payloadType = h.payloadType;
        f.timestamp = h.timestamp;
        f.marker = h.marker;
        f.firstSequence = h.sequence;
        f.pieces = n;
        bool whole = true;
        for (int k = 0; k < n; ++k) {
            const SentPacket& p = packets[i + size_t(k)];
            if (p.header.sequence != uint16_t(h.sequence + k) ||
                p.header.timestamp != h.timestamp ||
                (k > 0 && (!p.header.extension || p.header.extensionValue != 0))) {
                whole = false;
                break;
            }
            f.data.insert(f.data.end(), p.payload.begin(), p.payload.end());
        }
        if (whole) {
            frames.push_back(std::move(f));
            i += size_t(n);
        } else {
            // Only the opening packet is given up, because a following one may open a whole frame
            // of its own.
            ++i;
        }
    }
    return frames;
}

std::vector<SenderReportIn> sentSenderReports(const std::vector<Received>& received) {
    std::vector<SenderReportIn> out;
    for (const auto& r : received) {
        // 28 bytes are the header, the SSRC and the sender information, the least a sender report
        // can hold.
        if (r.bytes.size() < 28 || !isRtcp(r.bytes) || r.bytes[1] != 200) continue;
        try {
            Reader rd(r.bytes, Order::Big);
            SenderReportIn s;
            s.reportCount = rd.u8() & 0x1f;
            rd.u8();
            s.lengthField = rd.u16();
            s.ssrc = rd.u32();
            if (s.ssrc == 0) continue;  // a round-trip probe
            s.ntpSeconds = rd.u32();
            s.ntpFraction = rd.u32();
            s.rtpTimestamp = rd.u32();
            s.packets = rd.u32();
            s.octets = rd.u32();
            for (int i = 0; i < s.reportCount; ++i) {
                // A report block is 24 bytes: its SSRC, then 20 that are not kept.
                s.blockSsrcs.push_back(rd.u32());
                rd.skip(20);
            }
            // Ten bytes cover the SDES header (4), its SSRC (4) and the item's type and length.
            // Item type 1 is the CNAME.
            if (rd.left() >= 10) {
                rd.u8();
                const uint8_t type = rd.u8();
                rd.u16();
                if (type == 202) {
                    s.sdesSsrc = rd.u32();
                    if (rd.u8() == 1) s.cname = rd.str(rd.u8());
                }
            }
            s.bytes = r.bytes.size();
            out.push_back(std::move(s));
        } catch (const Short&) {
        }
    }
    return out;
}

}  // namespace ls
