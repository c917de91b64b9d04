// The hero and pet commands of gmviewinput.h and gmkeysint.h: hero skills by commander slot, the
// compass's commander flags, and the hero and pet commander windows.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmkeysint.h"
#include "ui/game/gmpetcommander.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"

namespace {

// Turns key commands for heroes and pets into skill calls, compass messages and window toggles.
// Commands that take a slot first resolve it through GmHeroCommanderBySlot, and those that need
// the hero's agent go on through HeroAgent, where 0 means there is nothing to act on. The compass
// gets its commands as child messages, while the windows are toggled by broadcasts that carry the
// address of a local id.
const uint32_t COMPASS_MSG_COMMANDER_FLAG = 74;
const uint32_t COMPASS_MSG_PARTY_CANCEL = 75;
const uint32_t COMMANDER_FLAG_CANCEL = 8;
const uint32_t KEY_ACTION_CANCEL = 175;
const uint32_t KEY_PARTY_CANCEL = 219;
const uint32_t KEY_FLAGS_LOW = 214;   // flags 0..3
const uint32_t KEY_FLAGS_HIGH = 258;  // flags 4..7
const uint32_t KEY_FLAGS_PER_RANGE = 4;

// The agent of the hero commanded from `slot`; 0 when there is none or it has no agent.
uint32_t HeroAgent(uint32_t slot) {
    const GmHeroCommander* commander = GmHeroCommanderBySlot(slot);
    if (!commander)
        return 0;
    uint32_t index = 0;
    // `index` is the enumeration's cursor, so it must start at 0 and stay untouched between calls.
    while (const CharCliHeroActive* hero = CharCliHeroEnum(&index)) {
        if (hero->hero == commander->heroId)
            return hero->agent;
    }
    return 0;
}

void TogglePetOf(uint32_t owner) {
    if (!owner)
        return;
    uint32_t index = 0;
    CharCliPetData pet;
    while (CharCliPetEnum(&index, &pet)) {
        if (pet.owner == owner) {
            uint32_t agent = pet.agent;
            FrameBroadcast(UI_MSG_PET_COMMANDER_TOGGLE, &agent, 0);
            // Stops at the owner's first pet, so one key press sends a single toggle.
            return;
        }
    }
}

void SendCompass(uint32_t view, uint32_t msgId, uint32_t value) {
    if (uint32_t compass = FrameGetChild(view, GM_VIEW_CHILD_COMPASS))
        FrameSendMessage(compass, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

}  // namespace

void GmViewHeroUseSkill(uint32_t slot, uint32_t hotKey) {
    const uint32_t agent = HeroAgent(slot);
    if (!agent)
        return;
    uint32_t skill = 0;
    uint32_t copy = 0;
    CharCliSkillbarGetSkill(agent, hotKey, &skill, &copy);
    if (!skill)
        return;
    // This branch comes before the map test, so toggling a skill is not limited to game maps as
    // using one is.
    if (IGmViewGet()->flags & GM_VIEW_ACTIONS_SUPPRESSED) {
        CharCliAgentToggleSkill(agent, hotKey);
        return;
    }
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return;
    // The same key both starts and stops a skill: a second press while it is active cancels it
    // instead of using it again.
    if (CharCliSkillbarIsActive(agent, hotKey))
        CharCliSkillbarCancel(agent, hotKey);
    else
        CharCliSkillbarUse(agent, hotKey, AvSelectGetTarget());
}

void IGmKeyCommander(uint32_t view, uint32_t key) {
    if (key >= KEY_FLAGS_LOW && key < KEY_FLAGS_LOW + KEY_FLAGS_PER_RANGE)
        SendCompass(view, COMPASS_MSG_COMMANDER_FLAG, key - KEY_FLAGS_LOW);
    else if (key >= KEY_FLAGS_HIGH && key < KEY_FLAGS_HIGH + KEY_FLAGS_PER_RANGE)
        SendCompass(view, COMPASS_MSG_COMMANDER_FLAG, KEY_FLAGS_PER_RANGE + key - KEY_FLAGS_HIGH);
    else if (key == KEY_ACTION_CANCEL)
        SendCompass(view, COMPASS_MSG_COMMANDER_FLAG, COMMANDER_FLAG_CANCEL);
    else if (key == KEY_PARTY_CANCEL)
        SendCompass(view, COMPASS_MSG_PARTY_CANCEL, 0);
    else
        ASSERT_FAIL("key is CONST_KEY_COMMAND_HENCHMEN..HERO7, ACTION_CANCEL or COMMAND_PARTY_CANCEL");
}

void IGmKeyToggleHeroWindow(uint32_t slot) {
    const GmHeroCommander* commander = GmHeroCommanderBySlot(slot);
    if (!commander)
        return;
    uint32_t hero = commander->heroId;
    FrameBroadcast(UI_MSG_HERO_COMMANDER_TOGGLE, &hero, 0);
}

void IGmKeyTogglePetWindow(uint32_t slot) {
    TogglePetOf(HeroAgent(slot));
}

void IGmKeyToggleOwnPetWindow() {
    TogglePetOf(AvGetControlledAgent());
}
