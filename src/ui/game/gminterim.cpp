// The interim operations of gminterim.h.
#include "ui/game/gminterim.h"

#include "base/rtl/log.h"
#include "const/constskill.h"
#include "engine/text/text.h"

void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum) {
    LogMsg(0, "GmPrefGetRange (interim) %u: %u..%u", pref, *minimum, *maximum);
}

const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise) {
    const ConstSkill* skill = ConstSkillGet(skillId);
    return TextEncode(concise ? skill->shortDescription : skill->description);
}
