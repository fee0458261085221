// The session half of the media stand-in: answers the client's control
// records on one MediaService by script, written from the record tables with
// ls::Writer/Reader only:
// - joins (pack 11, or 103 with the string token): accept, refuse with a
//   code, grant another token, or stay silent; the answer form is chosen too;
// - keep-alives (pack 1) answered with pack 70 unless silent (or, when
//   asked, only those of users that joined this server: a server that
//   restarted knows nobody);
// - a session number drawn when the script starts (a server start), said in
//   the keep-alive answer and the token answer: a restarted server says
//   another one;
// - an accepted join followed by the token answer (pack 71), and handed to a
//   listener (the streamer starts that client's receive choices afresh);
// - leaves (pack 30) recorded, and media no longer sent to a client that left;
// - mic-notice acknowledgements (pack 104) recorded;
// - receive-state changes (pack 100) answered with pack 101 echoing the ack
//   id, and handed to a listener (the streamer stops or resumes the stream);
// - mic notices (payload type 106) sent on demand.
// Handlers run on the MediaService's receive thread; the public calls are
// thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "localservice/media/MediaService.h"

namespace ls {

enum class JoinPolicy { Accept, Refuse, OtherToken, Silence };
// How a join is answered: pack 21 (16 bytes, or 84 after a string-token
// join), 102 (the same), 20 (12 bytes) or 71 (24 bytes, carries a token).
enum class JoinAnswerForm { Pack21, Pack102, Pack20, Pack71 };

struct JoinSeen {
    uint16_t packType = 0;
    int64_t userId = 0;
    uint16_t version = 0;
    uint32_t token = 0;
    std::string strToken;
    uint32_t clientId = 0;
    std::string address;
    uint16_t port = 0;
};

struct RecvStateSeen {
    int64_t userId = 0;
    uint32_t mic = 0, channel = 0, mediaType = 0, state = 0, ackId = 0;
};

struct MicNoticeEntry {
    int64_t userId = 0;
    uint32_t audioChannel = 0;
    uint32_t videoChannel = 0;
};

class MediaSessionScript {
  public:
    // session: the number said in answers; none: one drawn at random (0:
    // say none, as an older server).
    explicit MediaSessionScript(MediaService& service,
                                std::optional<uint32_t> session = std::nullopt);
    // The handlers live here: the service's thread stops first.
    ~MediaSessionScript() { service_.stop(); }

    void setJoinPolicy(JoinPolicy policy, uint16_t refuseCode = 5, uint32_t otherToken = 0);
    void setAnswerForm(JoinAnswerForm form) {
        std::lock_guard<std::mutex> lock(mutex_);
        form_ = form;
    }
    void setAnswerAlive(bool on);
    // Off: a keep-alive from a user without an accepted join here (since the
    // script started, and not left since) goes unanswered.
    void setAnswerStrangers(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        answerStrangers_ = on;
    }
    uint32_t serverSession();
    // An accepted join is followed by the token answer (pack 71) carrying the
    // token in use, as the server does; on by default.
    void setTokenAnswer(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        tokenAnswer_ = on;
    }
    // While accepting: a join that carries another room token is refused with
    // refuseCode (a real server checks the token the room server issued). A
    // string-token join (a preview, with the device identifier) is accepted.
    void requireToken(uint32_t token, uint16_t refuseCode = 5);
    // Called for every receive-state change taken (first copy only).
    void onRecvState(std::function<void(const RecvStateSeen&)> fn);
    // Called for every accepted join, before its answer goes out: a new
    // membership of the client that asked.
    void onAcceptedJoin(std::function<void(const JoinSeen&)> fn);

    // A mic notice with this RTP sequence number.
    void sendMicNotice(uint16_t sequence, const std::vector<MicNoticeEntry>& mics);

    std::vector<JoinSeen> joins();
    std::vector<uint16_t> alives();  // the alive values, in order
    size_t leaves();
    std::vector<RecvStateSeen> recvStates();
    std::vector<uint32_t> micNoticeAcks();

  private:
    void onJoin(const ControlRecord& r);
    void answer(const JoinSeen& join, uint16_t result, uint32_t token);

    MediaService& service_;
    std::mutex mutex_;
    JoinPolicy policy_ = JoinPolicy::Accept;
    JoinAnswerForm form_ = JoinAnswerForm::Pack21;
    uint16_t refuseCode_ = 5;
    uint32_t otherToken_ = 0;
    bool tokenRequired_ = false;
    uint32_t requiredToken_ = 0;
    bool answerAlive_ = true;
    bool answerStrangers_ = true;
    std::set<int64_t> members_;
    uint32_t session_ = 0;
    bool tokenAnswer_ = true;
    uint16_t nextSequence_ = 1000;
    std::function<void(const RecvStateSeen&)> recvStateListener_;
    std::function<void(const JoinSeen&)> joinListener_;
    std::vector<JoinSeen> joins_;
    std::vector<uint16_t> alives_;
    size_t leaves_ = 0;
    std::vector<RecvStateSeen> recvStates_;
    std::vector<uint32_t> micNoticeAcks_;
};

}  // namespace ls
