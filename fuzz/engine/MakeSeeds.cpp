// Writes the seed corpora of the engine's harnesses with the engine's own
// writers (packet buffer, RTCP builders, control records):
//   make_engine_fuzz_seeds <fuzz/corpus directory>
// The stream list and RXSocket.ini seeds are the texts the tests use; the
// settings seeds are config/*.json, copied as they are.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/engine/rtp/RtcpPackets.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/session/CMediaPackStream.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Creates the directory on demand, so callers can write in any order. An existing seed of the same
// name is overwritten, and the temporary stream closes the file when the statement ends.
void Write(const fs::path& dir, const std::string& name, const Bytes& b) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
void WriteText(const fs::path& dir, const std::string& name, const std::string& t) {
    Write(dir, name, Bytes(t.begin(), t.end()));
}

// One packet from the packet buffer, its payload grown until the whole
// packet is `multiple`-aligned past its first 12 bytes.
Bytes Packet(uint8_t type, uint16_t seq, uint32_t ssrc, Bytes payload, bool marker, int ext,
             size_t multiple) {
    // Rebuilds the whole packet with one more zero payload byte until its length fits. Without an
    // extension, a 21-byte payload and a multiple of 8 end at 24 payload bytes, a 36-byte packet.
    for (;;) {
        RtpPacketBuffer p(uint32_t(payload.size() + 64));
        p.SetPayloadType(type);
        p.SetSequenceNumber(seq);
        p.SetTimestamp(1000u + seq * 40u);
        p.SetSSRC(ssrc);
        p.SetMarker(marker);
        // A negative value means no extension at all; 0 is a real extension value, which the first
        // video packet uses.
        if (ext >= 0) {
            p.SetExtension(true);
            p.SetExtensionValue(int16_t(ext));
        }
        p.SetPayloadSize(uint32_t(payload.size()));
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (!payload.empty()) std::memcpy(p.GetPayload(), payload.data(), payload.size());
        // The harnesses' lead bytes count units of 8 or 4 bytes past the first 12, so a packet of
        // another length could not be described exactly and the next lead byte would be read from
        // the wrong place.
        if ((p.GetPacketSize() - 12) % multiple == 0)
            return Bytes(p.GetBuffer(), p.GetBuffer() + p.GetPacketSize());
        payload.push_back(0);
    }
}

void Append(Bytes& out, const Bytes& b) {
    out.insert(out.end(), b.begin(), b.end());
}

// Works for a record type whose Pack takes a buffer and its size and returns the bytes written. A
// result of zero or less gives an empty record, leaving just the three-byte prefix in the seed.
template <class R>
Bytes Record(R r) {
    Bytes b(kMediaPackBufferBytes);
    const int n = r.Pack(b.data(), int(b.size()));
    b.resize(n > 0 ? size_t(n) : 0);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];

    // RTP: lead byte (bit 0 picks the video channel; the rest x 8 + 12 is
    // the length), datagram.
    {
        const fs::path d = root / "rtp_packet";
        Bytes audio, video;
        for (uint16_t s = 0; s < 4; ++s) {
            Bytes p = Packet(29, s, 7, Bytes(20 + s, uint8_t(s)), true, s == 0 ? 3 : -1, 8);
            // The unit count sits above bit 0, which stays 0 for audio. A 36-byte packet gives 24
            // / 8 = 3, stored as 6; the harness turns it back into 3 x 8 + 12 = 36.
            audio.push_back(uint8_t((p.size() - 12) / 8 << 1));
            Append(audio, p);
        }
        for (uint16_t s = 100; s < 104; ++s) {
            // Four consecutive packets, with the marker on the last one, 103.
            Bytes p = Packet(29, s, 7, Bytes(60, uint8_t(s)), s == 103, s == 100 ? 0 : 2, 8);
            video.push_back(uint8_t((p.size() - 12) / 8 << 1 | 1));
            Append(video, p);
        }
        Write(d, "audio_frames", audio);
        Write(d, "video_frame", video);
        // 0xfe announces 127 x 8 + 12 = 1028 bytes on the audio channel. The harness cuts that to
        // what is left, so this packet needs no padding and passes a multiple of 1.
        Bytes control{0xfe};  // the last datagram may be shorter than its lead says
        Append(control, Packet(104, 9, 0, Bytes(16, 1), true, 1, 1));
        Write(d, "control_104", control);
    }

    // RTCP compounds from the engine's builders.
    {
        const fs::path d = root / "rtcp_compound";
        RtcpReportBlock blocks[2];
        // 42 is the id the RTCP harness gives its receive channel, so this block is addressed to
        // it.
        blocks[0].ssrc = 42;
        // The fraction is in 256ths: 64 means a quarter of the packets lost.
        blocks[0].fractionLost = 64;
        blocks[0].cumulativeLost = 3;
        // The upper 16 bits count sequence number wraps: one wrap, then sequence number 9.
        blocks[0].extendedHighest = 0x10009;
        blocks[1].ssrc = 43;
        // A fixed time instead of the current one keeps the seed's bytes the same from run to run.
        // The probe below uses the same instant.
        blocks[1].lastSr = RtcpNtpFromWallMs(1'765'000'000'000).Middle();
        uint8_t out[kRtcpReportCapacity];
        size_t n = RtcpBuildReceiverReport(out, sizeof out, 1, blocks, 2, 0x5001, 0, "127.0.0.1");
        Write(d, "rr_two_blocks_sdes", Bytes(out, out + n));
        uint8_t sdes[268];
        // The description goes in front of the report here, so the walk has to get past another
        // packet type before it meets a report block.
        const size_t s = RtcpBuildSdes(sdes, sizeof sdes, 0, 0, "192.0.2.2");
        Bytes second(sdes, sdes + s);
        n = RtcpBuildReceiverReport(out, sizeof out, 0, blocks, 1, 0, 0, "10.0.0.1");
        Append(second, Bytes(out, out + n));
        Write(d, "sdes_then_rr", second);
        uint8_t probe[kRtcpProbeBytes];
        RtcpBuildProbe(probe, RtcpNtpFromWallMs(1'765'000'000'000));
        Write(d, "probe", Bytes(probe, probe + sizeof probe));
    }

    // Control records: selector byte (bit 0: payload type 106), packet
    // number (u16), then the record.
    {
        const fs::path d = root / "media_control";
        auto put = [&](const std::string& name, uint8_t selector, const Bytes& record) {
            // The packet number is low byte first, so 5, 0 reads as 5. Selector 0 gives payload
            // type 104 and 1 gives 106.
            Bytes b{selector, 5, 0};
            Append(b, record);
            Write(d, name, b);
        };
        STRU_ENTER_RESULT_RS result;
        result.mi64UserID = 770022;
        result.mwResult = 1;
        put("enter_result", 0, Record(result));
        STRU_ENTER_BROADCAST_RS old;
        old.mi64UserID = 770022;
        old.mwResult = 1;
        old.muiToken = 9;
        put("enter_broadcast", 0, Record(old));
        STRU_ENTER_BROADCAST700_RS with;
        with.mi64UserID = 770022;
        std::memcpy(with.mstrToken, "token-abc", 9);
        with.result = 1;
        put("enter_broadcast_700", 0, Record(with));
        STRU_ALIVE_RS alive;
        alive.mi64UserID = 770022;
        alive.mwValue = 100;
        put("alive", 0, Record(alive));
        STRU_ENTER_BROADCAST_TOKEN_RS token;
        token.mi64UserID = 770022;
        token.mwResult = 1;
        put("enter_token", 0, Record(token));
        STRU_REC_AVS_STATE_RS state;
        state.mi64UserID = 770022;
        state.auiMicIndex = 1;
        state.auiChannel = 0x5001;
        state.auiMediaType = 1;
        state.auiState = 1;
        state.ackID = 3;
        put("recv_state_ack", 0, Record(state));
        // A mic notice: u16 0, then user, audio and video channel per mic.
        Bytes notice{0, 0};
        // Each mic adds 8 + 4 + 4 = 16 bytes, 34 in all with the leading u16. The second mic has
        // user 880012 and channels 0x5003 and 0x5004. The values are copied in the host's byte
        // order.
        for (uint32_t mic = 0; mic < 2; ++mic) {
            const int64_t user = 880011 + mic;
            const uint32_t a = 0x5001 + 2 * mic, v = 0x5002 + 2 * mic;
            const uint8_t* u = reinterpret_cast<const uint8_t*>(&user);
            notice.insert(notice.end(), u, u + 8);
            notice.insert(notice.end(), reinterpret_cast<const uint8_t*>(&a),
                          reinterpret_cast<const uint8_t*>(&a) + 4);
            notice.insert(notice.end(), reinterpret_cast<const uint8_t*>(&v),
                          reinterpret_cast<const uint8_t*>(&v) + 4);
        }
        put("mic_notice", 1, notice);
    }

    // Transfer: length byte ((x >> 1) x 4 + 12; bit 0 picks the variant),
    // datagram.
    {
        const fs::path d = root / "transfer_buffer";
        Bytes run;
        // Packets must come in padded to a multiple of 4 past byte 12. The 20-byte resend request
        // gives 8 / 4 = 2, stored as 4.
        auto add = [&](const Bytes& p, bool variant) {
            run.push_back(uint8_t(((p.size() - 12) / 4) << 1 | (variant ? 1 : 0)));
            Append(run, p);
        };
        // The variant bit makes the harness store these as sent packets; 17 is one of its send
        // channels. They come first so that the resend request below has something to find.
        for (uint16_t s = 0; s < 6; ++s)
            add(Packet(29, s, 17, Bytes(16, uint8_t(s)), false, 1, 4), true);
        // Received packets 0, 2 and 4 on receive channel 7; the skipped numbers leave gaps for the
        // receive check.
        for (uint16_t s = 0; s < 6; s += 2)
            add(Packet(29, s, 7, Bytes(16, uint8_t(s)), false, 1, 4), false);
        // The harness reads a u32 channel and a u16 sequence number, here packet 3 of channel 17.
        // The last two bytes are zero and keep the length a multiple of 4.
        Bytes request(8, 0);
        const uint32_t channel = 17;
        std::memcpy(request.data(), &channel, 4);
        request[4] = 3;
        add(Packet(105, 40, 0, request, false, -1, 4), false);
        // Type 110 counts as an acknowledgement in the harness only when the extension is present,
        // hence the value 1 instead of -1.
        add(Packet(110, 1, 0, Bytes{'E', 'C', 'H', 'O'}, false, 1, 4), false);
        Write(d, "stored_received_resend_ack", run);
    }

    {
        const fs::path d = root / "stream_list";
        WriteText(d, "two_mics",
                  "v=0\r\no=- 0 0 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\n"
                  "m=video 1935 RTMP 96\r\na=control:rtmp://h/live/room_12_2\r\na=other:x\r\n"
                  "m=audio 1935 RTMP 97\r\na=control:rtmp://h/live/room_12_0\r\n");
        // A version line alone, with no media section and no line ending.
        WriteText(d, "bare", "v=0");
    }
    {
        const fs::path d = root / "rxsocket_ini";
        // First byte: buffer room (x 4 + 1).
        WriteText(d, "relay",
                  "\x40[RXSocket]\r\nHost = \"10.0.0.1\"\r\nPort=0x1F90\r\n; comment\r\n"
                  "[Other]\nname = a b c \nnumber = 017\n");
        // Room byte 1 gives 1 x 4 + 1 = 5 bytes, just what the names a and b take with their zeros
        // and the list's closing zero. The relay seed's 0x40 gives 257.
        WriteText(d, "small_room", "\x01[a]\nk=v\n[b]\n");
    }
    return 0;
}
