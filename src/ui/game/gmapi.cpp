// The services of gmapi.h.
#include "ui/game/gmapi.h"

#include "const/constskill.h"
#include "ui/game/gmskhelpers.h"

namespace {

// A skill whose title byte is this belongs to no title: its values stop at level 12.
const uint8_t SKILL_TITLE_NONE = '0';
const uint32_t LEVEL_TOP = 15;
const uint32_t LEVEL_TOP_NO_TITLE = 12;

}  // namespace

const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise) {
    const uint32_t top = ConstSkillGet(skillId)->group == SKILL_TITLE_NONE ? LEVEL_TOP_NO_TITLE : LEVEL_TOP;
    return GmSkBuildDescription(skillId, 0, top, concise);
}
