/*
 * Points each entry of the table at the engine's global function of the same name and hands out
 * one constant table for the whole process.
 */
#include "services/media/AvsEngineTable.h"

#include "media/engine/facade/AvsFacade.h"

namespace services::media {

const AvsEngineTable& realAvsEngine() {
    // Built once, on the first call, even if several threads make it together; the reference stays
    // valid until the process ends.
    static const AvsEngineTable table = [] {
        AvsEngineTable t;
        // An entry without a line here stays null, so a new field needs one too.
        t.OpenAvsMedia = &::OpenAvsMedia;
        t.CloseAvsMedia = &::CloseAvsMedia;
        t.SetAvsToken = &::SetAvsToken;
        t.SetAvsMsgBus = &::SetAvsMsgBus;
        t.ConnAvsMediaServer = &::ConnAvsMediaServer;
        t.CreateAvsMic = &::CreateAvsMic;
        t.DeleteAvsMic = &::DeleteAvsMic;
        t.OpenAvsMic = &::OpenAvsMic;
        t.OpenAvsMicPlanes = &::OpenAvsMicPlanes;
        t.CloseAvsMic = &::CloseAvsMic;
        t.SetAvsMicAudioInfo = &::SetAvsMicAudioInfo;
        t.SetAvsMicVideoInfo = &::SetAvsMicVideoInfo;
        t.SwitchAvsRecvAudio = &::SwitchAvsRecvAudio;
        t.SwitchAvsRecvVideo = &::SwitchAvsRecvVideo;
        t.CalcAvsRTT = &::CalcAvsRTT;
        t.SetAvsStrToken = &::SetAvsStrToken;
        t.SetAvsRoomMicConfig = &::SetAvsRoomMicConfig;
        t.GetAvsMicAudioConfig = &::GetAvsMicAudioConfig;
        t.GetAvsMicVideoConfig = &::GetAvsMicVideoConfig;
        return t;
    }();
    return table;
}

}  // namespace services::media
