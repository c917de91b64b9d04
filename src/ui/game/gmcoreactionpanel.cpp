// The core action panel of gmcoreaction.h: a drop-down menu of what the player can do with the
// panel's target, rebuilt each time it opens.
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "ui/game/gmcoreaction.h"
#include "ui/game/gmcoreactionint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictldropmenu.h"

namespace {

// Runs the window procedure of a panel that holds one target and a child drop-down menu. Messages
// set the target in the panel's CorePanel record and ask the menu to refill. When the menu asks
// for entries, the codes allowed for the target are worked out and added. When an entry is chosen,
// its code comes back and is carried out on the target the record holds at that moment. The
// button's colour materials are shared by the class, apart from any single panel.
const uint32_t CORE_PANEL_CHILD_MENU = 0;
const uint32_t CORE_PANEL_MENU_STYLE = 0x80;
// Counts the terminator, so the longest name kept has 19 characters.
const uint32_t CORE_PANEL_NAME_CHARS = 20;
const uint32_t CORE_PANEL_CALLOUT_DEAD = 0;
const uint32_t CORE_PANEL_CALLOUT_TARGET = 10;

// Menu texts by code.
const uint32_t CORE_PANEL_TEXT_CALLOUT = 38888;
const uint32_t CORE_PANEL_TEXT_PLACEHOLDER = 38889;
const uint32_t CORE_PANEL_TEXT_GO_TO_CHARACTER = 38890;
const uint32_t CORE_PANEL_TEXT_GO_TO = 38891;
// Indexed by menu code minus CORE_ACTION_WORLD_FIRST. The 0 at index 1 is no text: it tells
// CorePanelText to pick one of the two go-to texts by looking at the target.
const uint32_t CORE_PANEL_TEXT_WORLD[WORLD_ACTIONS] = {38887, 0, 38892, 38893, 38894, 38895};

// The menu button's parts, painted as solid colours.
const uint32_t CORE_PANEL_PART_COLORS[] = {0, 0xFF404040, 0xFF808080, 0x80FFFFFF, 0x808080FF, 0x8080FF80};
const uint32_t CORE_PANEL_PARTS = sizeof(CORE_PANEL_PART_COLORS) / sizeof(CORE_PANEL_PART_COLORS[0]);
// Filled at class init and closed at class shutdown. Slot 0 gets no material, because part 0 is
// not painted.
HGrMaterial s_partMaterials[CORE_PANEL_PARTS];

// At most one of agent, name, wordA and wordB is set: each setter clears all four before it stores
// its own. Zero or an empty name means unset.
struct CorePanel {
    uint32_t frameId;
    AgentId agent;
    wchar_t name[CORE_PANEL_NAME_CHARS];
    uint32_t wordA;
    uint32_t wordB;
};

// Leaves frameId alone, since the record still belongs to the same frame, and does not refill the
// menu; setters do that once the new target is stored.
void CorePanelClear(CorePanel* panel) {
    panel->agent = 0;
    panel->name[0] = 0;
    panel->wordA = 0;
    panel->wordB = 0;
}

uint32_t CorePanelMenu(const CorePanel* panel) {
    return FrameGetChild(panel->frameId, CORE_PANEL_CHILD_MENU);
}

void CorePanelRefresh(const CorePanel* panel) {
    FrameSendMessage(CorePanelMenu(panel), UI_CTL_DROP_MENU_MSG_REFILL, nullptr, nullptr);
}

// An agent that left the world gives the empty menu rather than an error.
void CorePanelSetAgent(CorePanel* panel, AgentId agent) {
    // Setting the same agent again must not clear the record or disturb the menu.
    if (agent == panel->agent)
        return;
    // Clearing comes before the validity check, so a refused agent leaves the panel without a
    // target instead of with the previous one.
    CorePanelClear(panel);
    if (!agent)
        return;
    if (!AvValidate(agent)) {
        LogMsg(2, "GmCoreActionProc: agent %u is not in the world (AvValidate)", agent);
        return;
    }
    panel->agent = agent;
    CorePanelRefresh(panel);
}

// Null and the empty string both stand for no name; they clear the target without a refill.
void CorePanelSetName(CorePanel* panel, const wchar_t* name) {
    if (name && !StrCmp(name, panel->name))
        return;
    // Checked before the clear, unlike the agent's validity: a refused name leaves the current
    // target in place. 19 characters pass and fit with their terminator, 20 are refused.
    if (name && StrLen(name) >= CORE_PANEL_NAME_CHARS) {
        LogMsg(2, "GmCoreActionProc: target name of %u characters ignored", uint32_t(StrLen(name)));
        return;
    }
    CorePanelClear(panel);
    if (!name || !*name)
        return;
    StrCopy(panel->name, name, CORE_PANEL_NAME_CHARS);
    CorePanelRefresh(panel);
}

// `field` must be wordA or wordB of the same `panel`, because the clear relies on covering it.
void CorePanelSetWord(CorePanel* panel, uint32_t* field, uint32_t word) {
    if (word == *field)
        return;
    // The clear also zeroes `*field`, so the new word has to be stored after it or it would be
    // lost.
    CorePanelClear(panel);
    *field = word;
    if (word)
        CorePanelRefresh(panel);
}

// The codes offered for the target: none for a target that is no agent of the world or for an
// observer, only the call-out while the player's character is the target or dead.
uint32_t CorePanelBuildList(const CorePanel* panel, uint32_t* codes) {
    if (!AvValidate(panel->agent) || MissionCliIsObserver())
        return 0;
    const AgentId controlled = CharCliAgentGetControlled();
    if (panel->agent == controlled || (AvCharGetFlags(controlled) & CHAR_STATUS_DEAD)) {
        codes[0] = CORE_ACTION_CALLOUT;
        return 1;
    }
    // The validity check at the top is what permits this call, as IGmCoreActionFacts needs a valid
    // agent. For an enemy and a usable weapon the list is 24, 25, 3.
    return IGmCoreActionListOf(IGmCoreActionFacts(panel->agent), codes);
}

// Takes the call-out or a world code, not the placeholder. Code 27 gives action 3 and text 38893;
// code 25 gives action 1, whose table entry is 0, so the target decides between 38890 and 38891.
uint32_t CorePanelText(const CorePanel* panel, uint32_t code) {
    if (code == CORE_ACTION_CALLOUT)
        return CORE_PANEL_TEXT_CALLOUT;
    ASSERT_MSG(code >= CORE_ACTION_WORLD_FIRST && code < CORE_ACTION_WORLD_TERM,
               "No valid case for switch variable '\"\"'");
    const uint32_t action = code - CORE_ACTION_WORLD_FIRST;
    if (CORE_PANEL_TEXT_WORLD[action])
        return CORE_PANEL_TEXT_WORLD[action];
    // The kind is tested first so that character flags are read only for characters; gadgets,
    // items and the dead get the plain go-to text.
    const bool living = AvAgentGetKind(panel->agent) == AV_KIND_CHAR &&
                        !(AvCharGetFlags(panel->agent) & CHAR_STATUS_DEAD);
    return living ? CORE_PANEL_TEXT_GO_TO_CHARACTER : CORE_PANEL_TEXT_GO_TO;
}

void CorePanelFillMenu(const CorePanel* panel, uint32_t menu) {
    uint32_t codes[CORE_ACTIONS];
    const uint32_t count = CorePanelBuildList(panel, codes);
    for (uint32_t i = 0; i < count; ++i) {
        UiCtlDropMenuAdd add = {codes[i], {nullptr, nullptr, nullptr, TextEncode(CorePanelText(panel, codes[i]))}};
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD, &add, nullptr);
    }
    if (count)
        return;
    // The placeholder's value 31 equals CORE_ACTIONS, just outside what CorePanelExecute accepts,
    // so this entry has to be added disabled.
    UiCtlDropMenuAdd placeholder = {CORE_ACTION_PLACEHOLDER,
                                    {nullptr, nullptr, nullptr, TextEncode(CORE_PANEL_TEXT_PLACEHOLDER)}};
    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_DISABLED, &placeholder, nullptr);
}

// The world may have changed since the menu was filled, so the target is not assumed to be there
// still.
void CorePanelExecute(const CorePanel* panel, uint32_t code) {
    ASSERT_MSG(code < CORE_ACTIONS, "action < CORE_ACTIONS");
    const AgentId target = panel->agent;
    if (code == CORE_ACTION_CALLOUT) {
        // The AvIsAgent test guards the flag read. A target that is gone counts as not dead and
        // gets notice 10.
        const bool dead = AvIsAgent(target) && (AvCharGetFlags(target) & CHAR_STATUS_DEAD);
        CharCliPanelNotice(dead ? CORE_PANEL_CALLOUT_DEAD : CORE_PANEL_CALLOUT_TARGET, target);
        return;
    }
    ASSERT_MSG(code >= CORE_ACTION_WORLD_FIRST && code < CORE_ACTION_WORLD_TERM,
               "No valid case for switch variable '\"\"'");
    // Codes 24 to 29 become actions 0 to 5. The last argument 0 lets the call-out key add a
    // call-out, and GmCoreActionPerform itself skips an agent that left the world.
    GmCoreActionPerform(code - CORE_ACTION_WORLD_FIRST, target, 0);
}

void CorePanelOnNotify(const CorePanel* panel, const FrameNotifyRecord& notify) {
    if (notify.childCode != CORE_PANEL_CHILD_MENU)
        return;
    if (notify.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
        CorePanelFillMenu(panel, notify.childId);
    else if (notify.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN)
        CorePanelExecute(panel, uint32_t(notify.value));
}

// The menu's button: the drop menu's button skeleton, its parts painted in flat colours.
uint32_t CorePanelButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
        for (uint32_t part = 1; part < CORE_PANEL_PARTS; ++part)
            s_partMaterials[part] = GrMaterialCreateSolid(CORE_PANEL_PART_COLORS[part], 0, 0);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        // Each slot is nulled after closing so that no stale handle remains for a later draw or
        // class init.
        for (HGrMaterial& material : s_partMaterials) {
            HandleCloseSafe(material);
            material = nullptr;
        }
        return 0;
    case FRAME_MSG_DRAW: {
        const auto& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Part 0 and numbers from 6 up add nothing; the upper bound keeps the index inside the
        // array.
        if (request.value1 && request.value1 < CORE_PANEL_PARTS)
            FrameContentAddMaterial(hdr->frameId, request.rect, s_partMaterials[request.value1], Vec2{1, 1}, Vec2{0, 0},
                                    request.layer, request.outModel);
        return 0;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}

void CorePanelCreate(const FrameMsgHdr* hdr) {
    // The record is made before the child menu, because GmCoreActionProc answers notifications
    // only when it finds a record.
    GmPanelRecordCreate<CorePanel>(hdr);
    UiCtlDropMenuCreate create = {CorePanelButtonProc, nullptr};
    FrameCreate(hdr->frameId, CORE_PANEL_MENU_STYLE, CORE_PANEL_CHILD_MENU, UiCtlDropMenuProc, &create, nullptr);
}

}  // namespace

// Creation is handled ahead of the record lookup, since no record exists yet. Messages that find
// no record get the default handling.
uint32_t GmCoreActionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        CorePanelCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    auto* panel = GmPanelRecordGet<CorePanel>(hdr);
    if (!panel)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this call, so `panel` must not be used on the way to
        // FrameDefProc.
        GmPanelRecordDestroy<CorePanel>(hdr);
        break;
    case FRAME_MSG_NOTIFY:
        CorePanelOnNotify(panel, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The panel takes its size from its menu alone.
        FrameMeasure(measure->result, CorePanelMenu(panel), Vec2{measure->availWidth, measure->availHeight});
        return 0;
    }
    case GM_CORE_ACTION_MSG_SET_AGENT:
        CorePanelSetAgent(panel, GmPanelWord(data));
        return 0;
    case GM_CORE_ACTION_MSG_SET_NAME:
        CorePanelSetName(panel, static_cast<const wchar_t*>(data));
        return 0;
    case GM_CORE_ACTION_MSG_SET_WORD_A:
        CorePanelSetWord(panel, &panel->wordA, GmPanelWord(data));
        return 0;
    case GM_CORE_ACTION_MSG_SET_WORD_B:
        CorePanelSetWord(panel, &panel->wordB, GmPanelWord(data));
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
