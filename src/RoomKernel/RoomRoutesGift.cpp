// Routing of the value-added service's messages: gifts, balance, loudspeaker,
// awards and fireworks, with their Dp-coded forms.
#include <memory>

#include "RoomKernel/RoomRoutes.h"
#include "RoomKernel/api/IValueAddedProcess.h"
#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/GiftRecords.h"
#include "platform/foundation/Log.h"

namespace {

template <class R>
std::unique_ptr<R> Decode(const char* data, int length) {
    auto r = std::make_unique<R>();
    if (r->UnpackMessage(data, length) < 0) {
        RC_LOGW("CRoomKernel::DealInner message %u of %d bytes dropped: a text passes its field",
                unsigned(R::kMessageId), length);
        if constexpr (requires { r->Clean(); }) r->Clean();
        return nullptr;
    }
    return r;
}

template <class R>
std::unique_ptr<R> DecodeDp(const char* data, int length) {
    auto r = std::make_unique<R>();
    if (!r->Decode(data, uint32_t(length))) return nullptr;
    return r;
}

// The body texts reach the receivers cut to 1024 bytes.
void CutBodyTexts(ChatBody& body) {
    body.mood[1024] = body.control[1024] = body.content[1024] = 0;
}

}  // namespace

bool RouteGiftMessage(uint16_t id, const char* data, int length, RoomRouteContext& ctx) {
    IValueAddedProcess* va = ctx.valueAdded;
    switch (id) {
        case GiftUseAnswer::ID: {
            if (!va) return true;
            auto r = Decode<GiftUseAnswer>(data, length);
            if (!r) return true;
            if (r->sender == ctx.Self())
                va->OnSendGiftResult(r->result, r->receiver, r->giftId, r->giftName, r->count);
            return true;
        }
        case RoomMessage5525::ID: {
            if (!va) return true;
            auto r = Decode<RoomMessage5525>(data, length);
            if (!r) return true;
            const uint32_t* w = r->values;
            va->OnMessage5525(r->first, r->second, r->value, r->text, w[0], w[2], w[3], w[4], w[1]);
            return true;
        }
        case GiftNoticeEx::ID: {
            if (!va) return true;
            auto r = DecodeDp<GiftNoticeEx>(data, length);
            if (!r) return true;
            va->OnGiftNotify(r->sender, r->receiver, r->giftId, r->giftName.c_str(), r->useCount,
                             r->packMark, r->packBeginNumber, r->field10, r->field7,
                             r->senderName.c_str(), r->receiverName.c_str(), r->field13,
                             r->field14.c_str());
            return true;
        }
        case RoomMessage5528::ID: {
            if (!va) return true;
            auto r = Decode<RoomMessage5528>(data, length);
            if (!r) return true;
            GiftInfo g;
            g.sender = r->sender;
            g.senderName = r->senderName;
            std::memcpy(g.senderLevels, r->senderLevels, 5);
            g.receiver = r->receiver;
            g.receiverName = r->receiverName;
            std::memcpy(g.receiverLevels, r->receiverLevels, 5);
            g.giftId = r->field5;
            g.useCount = r->field7;
            g.giftName = r->text;
            g.value = r->field10;
            g.text = nullptr;
            va->OnMessage5528(&g);
            return true;
        }
        case GiftInfoNoticeEx::ID: {
            if (!va) return true;
            auto r = DecodeDp<GiftInfoNoticeEx>(data, length);
            if (!r) return true;
            GiftInfo g;
            g.sender = r->sender;
            g.senderName = r->senderName.c_str();
            std::memcpy(g.senderLevels, r->senderLevels, 5);
            g.receiver = r->receiver;
            g.receiverName = r->receiverName.c_str();
            std::memcpy(g.receiverLevels, r->receiverLevels, 5);
            g.giftId = r->giftId;
            g.useCount = r->useCount;
            g.giftName = r->giftName.c_str();
            g.value = r->field11;
            g.text = r->field18.c_str();
            va->OnGiftInfoNotify(&g);
            return true;
        }
        case BalanceNotify::ID: {
            if (!va) return true;
            auto r = Decode<BalanceNotify>(data, length);
            if (!r) return true;
            if (r->userId == ctx.Self()) va->OnBalanceNotify(int64_t(r->balance));  // sign-extended
            return true;
        }
        case RoomMessage5531::ID: {
            if (!va) return true;
            auto r = Decode<RoomMessage5531>(data, length);
            if (!r) return true;
            va->OnMessage5531(r->value, "");
            return true;
        }
        case STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY::ID: {
            if (!va) return true;
            auto r = Decode<STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY>(data, length);
            if (!r) return true;
            CutBodyTexts(r->body);
            LoudSpeakerInfo l;
            l.sender = r->sender;
            l.senderName = r->senderName;
            std::memcpy(l.levels, r->levels, 5);
            l.speakerType = r->speakerType;
            l.control = r->body.control;
            l.content = r->body.content;
            va->OnLoudSpeakerNotify(&l);
            return true;
        }
        case RoomMessage5451::ID: {
            if (!va) return true;
            auto r = Decode<RoomMessage5451>(data, length);
            if (!r) return true;
            CutBodyTexts(r->body);
            auto n = std::make_unique<NoticeInfo5451>();
            n->sender = r->sender;
            n->receiver = r->receiver;
            n->receiverName = r->receiverName;
            n->senderName = r->senderName;
            std::memcpy(n->bytes6, r->bytes6, 6);
            std::memcpy(n->text, r->text, std::min<size_t>(r->textLength, 256));
            n->mood = r->body.mood;
            n->control = r->body.control;
            n->content = r->body.content;
            va->OnMessage5451(n.get());
            return true;
        }
        case AwardBigSurpriseNotify::ID: {
            if (!va) return true;
            auto r = Decode<AwardBigSurpriseNotify>(data, length);
            if (!r) return true;
            va->OnAwardBIGsurprise(r->packMark, r->userId, r->userName, r->giftId, r->field5,
                                   int(r->entries.size()), r->entries.data());
            return true;
        }
        case AwardPropListNotify::ID: {
            if (!va) return true;
            auto r = Decode<AwardPropListNotify>(data, length);
            if (!r) return true;
            va->OnAwardPropList(r->packMark, r->userId, r->userName, r->giftId, r->maximumTimes,
                                int(r->entries.size()), r->entries.data());
            return true;
        }
        case FireWorksNotify::ID: {
            if (!va) return true;
            auto r = Decode<FireWorksNotify>(data, length);
            if (!r) return true;
            va->OnFireWorksNotify(r->userId, r->userName, r->giftId, r->useCount, r->gainPoint);
            return true;
        }
        case FireWorksNoticeEx::ID: {
            if (!va) return true;
            auto r = DecodeDp<FireWorksNoticeEx>(data, length);
            if (!r) return true;
            va->OnFireWorksNotifyEx(r->userId, r->userName.c_str(), r->giftId, r->useCount,
                                    r->gainPoint, r->text.c_str());
            return true;
        }
        default:
            return false;
    }
}
