// The agent command panel of gmagentcommander.h: its children, its title and its layout.
#include "ui/game/gmagentcommander.h"

#include <algorithm>
#include <string>

#include "base/rtl/log.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmcommanderint.h"
#include "ui/game/gmeffect.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmskbar.h"

namespace {

// Runs a command panel for one agent at a time. On creation it makes its children, subscribes to
// agent messages and then tells its owner; the agent itself arrives later by a message, and
// SetAgent hands it to the children in the form each one takes. The Commander record kept for the
// frame holds the current agent, and agent messages are compared with it so that a panel reacts
// only to its own. The layout places the lock and skill bar first, because their height decides
// what is left for the rest.
const uint32_t TEXT_TITLE_HERO = 50497;
const uint32_t TEXT_TITLE_AGENT = 44155;

const uint32_t SKILL_BAR_STYLE = SKILL_BAR_STYLE_SINGLE_ROW | SKILL_BAR_STYLE_USABLE | 0x100;
const uint32_t ENERGY_STYLE = 0x90100;
// The children told of a new agent by message 70, in the order they learn it.
const uint32_t AGENT_CHILDREN[] = {GM_AGENT_COMMANDER_EFFECTS, GM_AGENT_COMMANDER_ENERGY,
                                   GM_AGENT_COMMANDER_HEALTH,  GM_AGENT_COMMANDER_EFFECTS_TOP,
                                   GM_AGENT_COMMANDER_LOCK,    GM_AGENT_COMMANDER_AI_FIRST,
                                   GM_AGENT_COMMANDER_AI_FIRST + 1, GM_AGENT_COMMANDER_AI_FIRST + 2};

// Layout measures: the lock button's side, the gaps around the doll and the bars, the largest
// icon of the upper effects row, and how far the effect rows float above the panel.
const float BUTTON_SIDE = 32;
const float BUTTON_INSET = 4;
const float TOP_ICON_MAX = 26;

// Pieces placed with TAKE_WIDTH use up part of the margins and the next piece gets the remainder,
// so the order of the calls in CommanderLayout is part of the layout.
const uint32_t PLACE_LOCK = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;
const uint32_t PLACE_SKILL_BAR = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_BOTTOM;
const uint32_t PLACE_DOLL = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const uint32_t PLACE_AI = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_RIGHT | FRAME_PLACE_CENTER;

// The panel's state between messages. An agent of 0 means that none has been set yet.
struct Commander {
    uint32_t frameId;
    uint32_t agent = 0;
};

uint32_t CommanderChild(const Commander& commander, uint32_t code) {
    return FrameGetChild(commander.frameId, code);
}

void CreateChildren(Commander* commander) {
    const uint32_t frame = commander->frameId;
    // The codes of these buttons run on from GM_AGENT_COMMANDER_AI_FIRST, one for each mode.
    // AGENT_CHILDREN lists them one by one, so a change in the number of modes has to be made
    // there too.
    for (uint32_t mode = 0; mode < CHAR_AI_MODES; ++mode) {
        const uint32_t button = FrameCreate(frame, GM_COMMANDER_BUTTON_STYLE, GM_AGENT_COMMANDER_AI_FIRST + mode,
                                            GmAgentCommanderAiBtnProc, nullptr, nullptr);
        // The button gets a pointer to the loop variable, so the mode has to be read while the
        // message is handled.
        FrameSendMessage(button, GM_AGENT_COMMANDER_BTN_MSG_SET_MODE, &mode, nullptr);
    }
    GmCommanderCreateDoll(frame, GM_AGENT_COMMANDER_DOLL);
    FrameCreate(frame, GM_COMMANDER_EFFECTS_STYLE, GM_AGENT_COMMANDER_EFFECTS, GmEffectProc, nullptr, nullptr);
    // In an outpost the hero's bar also leads to the deck builder.
    const uint32_t barStyle =
        SKILL_BAR_STYLE | (MissionCliGetMap() == MISSION_MAP_GAME ? 0 : SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON);
    // The style is settled here, from the map at creation; nothing later in the panel changes it.
    FrameCreate(frame, barStyle, GM_AGENT_COMMANDER_SKILL_BAR, GmSkBarProc, nullptr, nullptr);
    FrameCreate(frame, ENERGY_STYLE, GM_AGENT_COMMANDER_ENERGY, GmAgentStatusProc, nullptr, nullptr);
    FrameCreate(frame, GM_COMMANDER_HEALTH_STYLE, GM_AGENT_COMMANDER_HEALTH, GmAgentStatusProc, nullptr, nullptr);
    FrameCreate(frame, GM_COMMANDER_BUTTON_STYLE, GM_AGENT_COMMANDER_LOCK, GmAgentCommanderLockBtnProc, nullptr,
                nullptr);
    FrameCreate(frame, GM_COMMANDER_EFFECTS_TOP_STYLE, GM_AGENT_COMMANDER_EFFECTS_TOP, GmEffectProc, nullptr, nullptr);
}

void CommanderOnCreate(const FrameMsgHdr* hdr) {
    Commander* commander = GmPanelRecordCreate<Commander>(hdr);
    // The children come before the subscriptions and the notification, so an owner that sets an
    // agent as soon as it is notified finds them all in place.
    CreateChildren(commander);
    for (uint32_t msgId : {UI_MSG_AGENT_LEVEL, UI_MSG_AGENT_PROFESSIONS, UI_MSG_AGENT_NAME_CHANGED,
                           UI_MSG_AGENT_COMMANDER_QUERY_OPEN, UI_MSG_AGENT_COMMANDER_REFRESH})
        FrameSubscribe(hdr->frameId, msgId);
    FrameNotify(hdr->frameId, GM_AGENT_COMMANDER_NOTIFY_CREATED, 0, nullptr);
}

void SetAgent(Commander* commander, uint32_t agent) {
    // Setting the same agent again does nothing: no new title, no messages to the children and no
    // second broadcast.
    if (commander->agent == agent)
        return;
    // The record changes before anything is sent, so a message that comes back to the panel
    // meanwhile is compared with the new agent.
    commander->agent = agent;
    FrameSetTitle(commander->frameId, GmAgentCommanderTitle(agent));
    for (uint32_t code : AGENT_CHILDREN)
        FrameSendMessage(CommanderChild(*commander, code), GM_AGENT_COMMANDER_MSG_SET_AGENT, &agent, nullptr);
    // The skill bar takes the agent's number in the data pointer itself, while the children above
    // get a pointer to the number. This is why the bar is not in AGENT_CHILDREN.
    FrameSendMessage(CommanderChild(*commander, GM_AGENT_COMMANDER_SKILL_BAR), GM_SK_BAR_MSG_SET_AGENT,
                     reinterpret_cast<void*>(uintptr_t(agent)), nullptr);
    GmCommanderShowAgent(CommanderChild(*commander, GM_AGENT_COMMANDER_DOLL), agent);
    // The broadcast comes last, when the title and the children already show the new agent.
    FrameBroadcast(UI_MSG_AGENT_COMMANDER_OPENED, &agent, 0);
}

// The skill bar and the lock button make the first row; the doll, the AI buttons and the two
// bars share the rest; the effect rows float above the panel.
void CommanderLayout(const Commander& commander, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth, h = layout.clientHeight;
    MathRect margins = {0, 0, w, h};
    // The params carry the wanted size in and the resulting height out; resultHeight is only
    // meaningful after FrameMarginsPlace.
    FrameMarginsParams lock = GmCommanderSquare(BUTTON_SIDE);
    FrameMarginsPlace(CommanderChild(commander, GM_AGENT_COMMANDER_LOCK), PLACE_LOCK, &margins, &lock);
    FrameMarginsAdjust(GM_COMMANDER_EDGE_GAP, FRAME_EDGE_LEFT, &margins);
    FrameMarginsParams bar = {};
    // The bar fills the width left beside the lock, so it has to be placed after it.
    FrameMarginsPlace(CommanderChild(commander, GM_AGENT_COMMANDER_SKILL_BAR), PLACE_SKILL_BAR, &margins, &bar);
    // The higher of the two sets the row: a lock of 32 beside a bar of 40 gives 40.
    const float rowHeight = std::max(lock.resultHeight, bar.resultHeight);

    // The first row has used up the margins, so they start again from the whole panel and the row
    // is cut off at the bottom. With a height of 100 and a row of 40, the doll gets 60 less the
    // gap.
    margins = {0, 0, w, h};
    FrameMarginsAdjust(rowHeight, FRAME_EDGE_BOTTOM, &margins);
    FrameMarginsAdjust(GM_COMMANDER_ROW_GAP, FRAME_EDGE_BOTTOM, &margins);
    FrameMarginsAdjust(GM_COMMANDER_ROW_GAP, FRAME_EDGE_LEFT, &margins);
    // The doll is a square as high as the remaining space, so a higher panel also makes it wider
    // and leaves less for the bars.
    FrameMarginsParams doll = GmCommanderSquare(margins.y2 - margins.y1);
    FrameMarginsPlace(CommanderChild(commander, GM_AGENT_COMMANDER_DOLL), PLACE_DOLL, &margins, &doll);
    FrameMarginsAdjust(GM_COMMANDER_EDGE_GAP, FRAME_EDGE_BOTTOM | FRAME_EDGE_TOP, &margins);

    // The buttons are 4 lower than the space: 46 for a space of 50. In a very low panel the side
    // stops at 0 instead of turning negative.
    FrameMarginsParams button = GmCommanderSquare(std::max(0.0f, margins.y2 - margins.y1 - BUTTON_INSET));
    // Each button takes its place from the right, so going from the last mode down to 0 leaves
    // them in rising order from left to right. The test comes before the decrement, which keeps
    // the unsigned counter from wrapping inside the loop.
    for (uint32_t mode = CHAR_AI_MODES; mode-- > 0;)
        FrameMarginsPlace(CommanderChild(commander, GM_AGENT_COMMANDER_AI_FIRST + mode), PLACE_AI, &margins, &button);

    FrameMarginsAdjust(BUTTON_INSET, FRAME_EDGE_LEFT, &margins);
    FrameMarginsAdjust(GM_COMMANDER_EDGE_GAP, FRAME_EDGE_RIGHT, &margins);
    // The margins now span only the room between the doll and the buttons. Energy and health share
    // its height equally: 40 gives 20 each.
    const float half = (margins.y2 - margins.y1) / 2;
    const Vec2 barSize = {margins.x2 - margins.x1, half};
    FrameSetRect(CommanderChild(commander, GM_AGENT_COMMANDER_ENERGY), Vec2{margins.x1, margins.y1}, barSize);
    FrameSetRect(CommanderChild(commander, GM_AGENT_COMMANDER_HEALTH), Vec2{margins.x1, margins.y1 + half}, barSize);

    // The upper row is placed first because its result positions the other one. Its icons follow
    // the skill bar's height up to 26: a bar of 40 gives 26, a bar of 20 gives 20.
    const float top = GmCommanderPlaceEffects(CommanderChild(commander, GM_AGENT_COMMANDER_EFFECTS_TOP),
                                              std::min(bar.resultHeight, TOP_ICON_MAX), w, -GM_COMMANDER_EFFECTS_LIFT);
    GmCommanderPlaceEffects(CommanderChild(commander, GM_AGENT_COMMANDER_EFFECTS), bar.resultHeight, w,
                            top - GM_COMMANDER_ROW_GAP);
}

bool IsOwnAgentMessage(const Commander& commander, const void* data) {
    // The first test keeps a panel without an agent from matching a message that carries 0.
    return commander.agent && GmPanelWord(data) == commander.agent;
}

}  // namespace

// Builds the title from profession and name. A hero with a commander also gets its number in the
// roster, counted from 1: rosterIndex 0 shows as 1.
const wchar_t* GmAgentCommanderTitle(uint32_t agent) {
    std::wstring profession = GmGetAgentProfessionText(agent, true);
    const wchar_t* name = CharCliAgentGetName(agent);
    // An agent without a name gets an empty segment, so the title never receives a null text.
    std::wstring shownName = name ? name : L"";
    if (const CharCliHeroActive* hero = CharCliHeroFindAgent(agent)) {
        if (const GmHeroCommander* commander = GmHeroCommanderFind(hero->hero)) {
            return TextEncodeArgs(TEXT_TITLE_HERO, TEXT_PARAM_NUM1, commander->rosterIndex + 1, TEXT_PARAM_SEG1,
                                  profession.c_str(), TEXT_PARAM_SEG2, shownName.c_str(), TEXT_PARAM_END);
        }
        // A hero without a commander is logged and then falls through to the title of an ordinary
        // agent, so the panel still has one.
        LogMsg(2, "GmAgentCommander: hero %u of agent %u has no commander (commander)", hero->hero, agent);
    }
    return TextEncodeArgs(TEXT_TITLE_AGENT, TEXT_PARAM_SEG1, profession.c_str(), TEXT_PARAM_SEG2, shownName.c_str(),
                          TEXT_PARAM_END);
}

uint32_t GmAgentCommanderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation is handled before the record is looked up, because this message is what makes the
    // record.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        CommanderOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    Commander* commander = GmPanelRecordGet<Commander>(hdr);
    // Messages that find no record, such as those before creation, get the default handling.
    if (!commander)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this; the code that follows uses only the message's own
        // arguments.
        GmPanelRecordDestroy<Commander>(hdr);
        break;
    case FRAME_MSG_CLOSE_QUERY: {
        // Listeners get a pointer to this copy, not into the record. The panel does not destroy
        // itself here: it announces the closing, notifies its owner and skips the default
        // handling.
        uint32_t agent = commander->agent;
        FrameBroadcast(UI_MSG_AGENT_COMMANDER_CLOSED, &agent, 0);
        FrameNotify(hdr->frameId, GM_AGENT_COMMANDER_NOTIFY_CLOSED, 0, nullptr);
        return 0;
    }
    case FRAME_MSG_LAYOUT:
        CommanderLayout(*commander, *static_cast<const FrameMsgLayout*>(data));
        break;
    case GM_AGENT_COMMANDER_MSG_SET_AGENT:
        SetAgent(commander, GmPanelWord(data));
        return 0;
    // These change what the title shows, so it is built again, but only in the panel of the agent
    // concerned.
    case UI_MSG_AGENT_LEVEL:
    case UI_MSG_AGENT_PROFESSIONS:
    case UI_MSG_AGENT_NAME_CHANGED:
    case UI_MSG_AGENT_COMMANDER_REFRESH:
        if (IsOwnAgentMessage(*commander, data))
            FrameSetTitle(hdr->frameId, GmAgentCommanderTitle(commander->agent));
        return 0;
    case UI_MSG_AGENT_COMMANDER_QUERY_OPEN:
        // Only the panel that shows the agent writes the answer; the others leave it as the asker
        // set it. The agent is read from the start of the same data that is then used as the
        // query.
        if (IsOwnAgentMessage(*commander, data))
            *static_cast<const GmCommanderQuery*>(data)->answer = 1;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
