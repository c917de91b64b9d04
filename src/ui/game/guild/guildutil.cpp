// The guild pages' shared answers of guildutil.h.
#include "ui/game/guild/guildutil.h"

#include "base/os/win32/ostime.h"
#include "const/constmission.h"
#include "const/consttime.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "mission/missioncli.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t WORLD_WITHOUT_HALL_TRAVEL = 1;
const uint32_t DATE_LONG_FORM = 1;
const uint32_t TEXT_YES = 25;
const uint32_t TEXT_NO = 26;

}  // namespace

uint32_t GuildGetPlayerWorld() {
    if (!MissionCliIsObserver())
        return MissionCliGetWorldMap();
    uint32_t map = MissionCliGetParticipantMapId();
    return map < MISSIONS ? ConstMissionGetClientData(map)->world : WORLDS;
}

bool GuildCanTravelFromHere() {
    return GuildGetPlayerWorld() != WORLD_WITHOUT_HALL_TRAVEL;
}

uint32_t GuildConfirmCreate(uint32_t parent, uint32_t code, uint32_t style, const wchar_t* codedText) {
    DlgMsgCreate create = {codedText};
    uint32_t box = FrameCreate(parent, style, code, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_NO)), nullptr);
    return box;
}

const wchar_t* GuildGetDateText(uint32_t packedDate) {
    return ConstTimeGetDateText(OsTimeFromPackedDate(packedDate), DATE_LONG_FORM);
}
