/*
 * Plays the server side of a media session over control records. The constructor registers a
 * handler per pack type with the MediaService; each handler reads the payload, notes what it saw
 * and, for most types, sends an answer. Joins run through a policy that decides between accepting,
 * refusing and silence, and accepted users become the members that keep-alives are checked
 * against. All state is under one mutex, which is released before the service or a listener is
 * called, and the answers share one sequence counter.
 */
#include "localservice/media/session/MediaSessionScript.h"

#include <random>

namespace ls {

namespace {
uint32_t drawSession() {
    std::random_device device;
    // Zero is drawn again, so a drawn session number is never 0.
    uint32_t s = 0;
    while (s == 0) s = device();
    return s;
}
}  // namespace

// A session is drawn only when none is given; an explicit 0 is used as it is. Both join types go
// to onJoin, which tells them apart by the pack type at the head of the payload.
MediaSessionScript::MediaSessionScript(MediaService& service, std::optional<uint32_t> session)
    : service_(service), session_(session ? *session : drawSession()) {
    service_.onControl(11, [this](const ControlRecord& r) { onJoin(r); });
    service_.onControl(103, [this](const ControlRecord& r) { onJoin(r); });
    service_.onControl(1, [this](const ControlRecord& r) {
        Reader in(r.payload);
        in.u16();
        const int64_t user = in.i64();
        const uint16_t value = in.u16();
        bool answer;
        uint16_t seq;
        uint32_t session;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            alives_.push_back(value);
            // A user who has not joined, or has left, gets no answer unless strangers are to be
            // answered.
            answer = answerAlive_ && (answerStrangers_ || members_.count(user) != 0);
            // The number is taken even when no answer follows, so the sequence numbers sent can
            // have gaps.
            seq = nextSequence_++;
            session = session_;
        }
        if (answer)
            service_.sendControl(seq,
                                 Writer().u16(70).i64(user).u16(value).u32(session).u32(0).take(),
                                 false, false);
    });
    service_.onControl(30, [this](const ControlRecord& r) {
        Reader in(r.payload);
        in.u16();
        const int64_t user = in.i64();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++leaves_;
            members_.erase(user);
        }
        // Media stops here until a later join sets the client again.
        service_.forgetClient();
    });
    service_.onControl(104, [this](const ControlRecord& r) {
        Reader in(r.payload);
        // The pack type and the user id are read only to reach the id behind them.
        in.u16();
        in.i64();
        std::lock_guard<std::mutex> lock(mutex_);
        micNoticeAcks_.push_back(in.u32());
    });
    service_.onControl(100, [this](const ControlRecord& r) {
        Reader in(r.payload);
        in.u16();
        RecvStateSeen s;
        s.userId = in.i64();
        s.mic = in.u32();
        s.channel = in.u32();
        s.mediaType = in.u32();
        s.state = in.u32();
        s.ackId = in.u32();
        std::function<void(const RecvStateSeen&)> listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Copied so that it can be called without the lock: the mutex is not recursive, and a
            // listener that calls back into this class would otherwise block for ever.
            listener = recvStateListener_;
        }
        // The listener acts first: whoever waits for the change to be seen
        // then finds its effect in place too.
        if (listener) listener(s);
        uint16_t seq;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            recvStates_.push_back(s);
            seq = nextSequence_++;
        }
        // The answer repeats every field of the request, ackId included, and asks for no
        // acknowledgement.
        service_.sendControl(seq,
                             Writer()
                                 .u16(101)
                                 .i64(s.userId)
                                 .u32(s.mic)
                                 .u32(s.channel)
                                 .u32(s.mediaType)
                                 .u32(s.state)
                                 .u32(s.ackId)
                                 .take(),
                             false, false);
    });
}

void MediaSessionScript::setJoinPolicy(JoinPolicy policy, uint16_t refuseCode,
                                       uint32_t otherToken) {
    std::lock_guard<std::mutex> lock(mutex_);
    policy_ = policy;
    refuseCode_ = refuseCode;
    otherToken_ = otherToken;
}

uint32_t MediaSessionScript::serverSession() {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_;
}

void MediaSessionScript::setAnswerAlive(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerAlive_ = on;
}

void MediaSessionScript::requireToken(uint32_t token, uint16_t refuseCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    tokenRequired_ = true;
    requiredToken_ = token;
    // The same code serves setJoinPolicy, so whichever of the two was called last decides it.
    refuseCode_ = refuseCode;
}

void MediaSessionScript::onRecvState(std::function<void(const RecvStateSeen&)> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    recvStateListener_ = std::move(fn);
}

void MediaSessionScript::onAcceptedJoin(std::function<void(const JoinSeen&)> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    joinListener_ = std::move(fn);
}

void MediaSessionScript::onJoin(const ControlRecord& r) {
    JoinSeen j;
    Reader in(r.payload);
    j.packType = in.u16();
    j.userId = in.i64();
    j.version = in.u16();
    j.token = in.u32();
    // Only type 103 carries the 64-byte string token and the client id; type 11 ends after the
    // number token.
    if (j.packType == 103) {
        j.strToken = in.fixed(64);
        j.clientId = in.u32();
    }
    j.address = r.address;
    j.port = r.port;
    JoinPolicy policy;
    uint16_t code;
    uint32_t other;
    std::function<void(const JoinSeen&)> joined;
    {
        // Policy, code, token and listener are copied in one go, so a setter called meanwhile
        // cannot mix old and new values within this join.
        std::lock_guard<std::mutex> lock(mutex_);
        policy = policy_;
        code = refuseCode_;
        other = otherToken_;
        joined = joinListener_;
        // A string-token join is a preview from outside the room: it carries
        // the device's identifier instead of the room's token.
        const bool preview = j.packType == 103 && !j.strToken.empty();
        // Only Accept can turn into Refuse; the other policies ignore the required token. With 7
        // required, a type 11 join with token 5 is refused.
        if (policy == JoinPolicy::Accept && tokenRequired_ && !preview && j.token != requiredToken_)
            policy = JoinPolicy::Refuse;
    }
    // The answer, and what follows, goes to the client that asked.
    if (policy != JoinPolicy::Silence) service_.setClient(j.address, j.port);
    // Runs before the join is recorded and answered, so whoever sees the join in joins() or gets
    // the answer finds the listener's effect in place. OtherToken counts as accepted, since its
    // answer also carries result 1.
    if (joined && (policy == JoinPolicy::Accept || policy == JoinPolicy::OtherToken)) joined(j);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Refused and unanswered joins are recorded too, but only accepted ones make a member.
        joins_.push_back(j);
        if (policy == JoinPolicy::Accept || policy == JoinPolicy::OtherToken)
            members_.insert(j.userId);
    }
    switch (policy) {
        case JoinPolicy::Accept: {
            answer(j, 1, j.token);
            bool tokenAnswer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // With the Pack71 form the answer itself is already a type 71 record, so a second
                // one is not sent.
                tokenAnswer = tokenAnswer_ && form_ != JoinAnswerForm::Pack71;
            }
            if (tokenAnswer) {
                uint16_t seq;
                uint32_t session;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seq = nextSequence_++;
                    session = session_;
                }
                service_.sendControl(
                    seq,
                    Writer().u16(71).i64(j.userId).u16(1).u32(j.token).u32(session).u32(0).take(),
                    true);
            }
            break;
        }
        case JoinPolicy::Refuse:
            answer(j, code, j.token);
            break;
        case JoinPolicy::OtherToken:
            answer(j, 1, other);
            break;
        case JoinPolicy::Silence:
            break;
    }
}

// Writes the join answer in the form chosen for the script and sends it under the next sequence
// number, asking for acknowledgement. Form and session are read together under the lock; the
// record is then built without it.
void MediaSessionScript::answer(const JoinSeen& join, uint16_t result, uint32_t token) {
    Writer w;
    JoinAnswerForm form;
    uint32_t session;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        form = form_;
        session = session_;
    }
    switch (form) {
        case JoinAnswerForm::Pack20:
            // This form has no room for a token, so the one passed in is not sent.
            w.u16(20).i64(join.userId).u16(result);
            break;
        case JoinAnswerForm::Pack71:
            w.u16(71).i64(join.userId).u16(result).u32(token).u32(session).u32(0);
            break;
        case JoinAnswerForm::Pack21:
        case JoinAnswerForm::Pack102: {
            const uint16_t type = form == JoinAnswerForm::Pack21 ? 21 : 102;
            // The layout follows the join, not the answer type. A type 103 join gets 84 bytes (2 +
            // 8 + 2 + 4 + 64 + 4), with zeros where the short form has result and token, its
            // string token repeated and the result last; the number token is not sent. Other joins
            // get the 16-byte short form.
            if (join.packType == 103)
                w.u16(type).i64(join.userId).u16(0).u32(0).fixed(join.strToken, 64).u32(result);
            else
                w.u16(type).i64(join.userId).u16(result).u32(token);
            break;
        }
    }
    uint16_t seq;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seq = nextSequence_++;
    }
    service_.sendControl(seq, w.take(), true);
}

// Goes out as a plain RTP datagram of payload type 106, not as a control record, under a sequence
// number the caller picks, so nextSequence_ is untouched. Each mic takes 16 bytes after a two-byte
// head: two mics make a payload of 34, an empty list one of 2.
void MediaSessionScript::sendMicNotice(uint16_t sequence, const std::vector<MicNoticeEntry>& mics) {
    Writer payload;
    payload.u16(0);
    for (const auto& m : mics) payload.i64(m.userId).u32(m.audioChannel).u32(m.videoChannel);
    RtpHeader h;
    h.payloadType = 106;
    h.sequence = sequence;
    service_.sendRaw(makeRtp(h, payload.bytes()));
}

// Returns a copy, as do the other list getters, because handlers may append while the caller
// reads.
std::vector<JoinSeen> MediaSessionScript::joins() {
    std::lock_guard<std::mutex> lock(mutex_);
    return joins_;
}
std::vector<uint16_t> MediaSessionScript::alives() {
    std::lock_guard<std::mutex> lock(mutex_);
    return alives_;
}
size_t MediaSessionScript::leaves() {
    std::lock_guard<std::mutex> lock(mutex_);
    return leaves_;
}
std::vector<RecvStateSeen> MediaSessionScript::recvStates() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recvStates_;
}
// Ids stand in arrival order, and one acknowledged twice appears twice.
std::vector<uint32_t> MediaSessionScript::micNoticeAcks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return micNoticeAcks_;
}

}  // namespace ls
