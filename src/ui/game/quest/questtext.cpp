// The helpers of questint.h.
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constmission.h"
#include "engine/text/text.h"
#include "ui/game/quest/questint.h"

// Vets a quest's coded texts and map ids, answering null for what is to be left out. Absent input
// passes silently, bad input is logged with the quest's id, and valid text returns as the caller's
// own pointer.
const wchar_t* QuestCheckedText(const wchar_t* coded, const char* what, uint32_t id) {
    if (!coded || !coded[0])
        return nullptr;
    if (TextValidateCoded(coded))
        return coded;
    LogMsg(QUEST_WARNING, "Quest %u: malformed %s text; left out", id, what);
    return nullptr;
}

const wchar_t* QuestMapName(uint32_t mapId, const char* what, uint32_t id) {
    // MISSIONS itself stands for no map, so only ids above it are logged.
    if (mapId == MISSIONS)
        return nullptr;
    if (mapId > MISSIONS) {
        LogMsg(QUEST_WARNING, "Quest %u: %s map %u is not a map; left out", id, what, mapId);
        return nullptr;
    }
    return TextEncode(ConstMissionGetClientData(mapId)->name);
}

bool QuestChallengeHeld(uint32_t id) {
    uint32_t index = 0;
    // A negative id ends the walk, so the cast sees no negative value.
    for (int32_t held = CharCliChallengeEnum(&index); held >= 0; held = CharCliChallengeEnum(&index))
        if (uint32_t(held) == id)
            return true;
    return false;
}
