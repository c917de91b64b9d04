// The agent command panel's buttons of gmagentcommander.h: the three AI-mode buttons and the
// target-lock button.
#include "base/rtl/assertion.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmbundle.h"
#include "ui/game/gmcommanderint.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// The modes' tooltips, in mode order.
const uint32_t TEXT_AI_MODE_FIRST = 44156;
// Names the carrying agent and the item; LockTip shows it ahead of the other tips.
const uint32_t TEXT_CARRIES_BUNDLE = 57912;
const uint32_t TEXT_LOCK_IN_OUTPOST = 56288;

// Two pictures per mode: inactive, then active.
GmCommanderArt s_aiArt = {0x0103F0A0, {128, 64}, 2 * CHAR_AI_MODES, nullptr, nullptr};
// The picture number is the GmCommanderLockImage value itself, so the order of that enum and of
// the pictures must stay the same.
GmCommanderArt s_lockArt = {0x0103F0A2, {128, 32}, 4, nullptr, nullptr};

bool IsPrimaryPress(const void* data) {
    return static_cast<const FrameMsgMouse*>(data)->button == 0;
}

// --- AI-mode buttons ---

struct AiButton {
    uint32_t frameId;
    // 0 until the panel sends GM_AGENT_COMMANDER_MSG_SET_AGENT.
    uint32_t agent = 0;
    // CHAR_AI_MODES is one past the last mode. AiDraw draws no picture for it and a press gives no
    // order, so a button without a mode does no harm.
    uint32_t aiMode = CHAR_AI_MODES;  // until the panel sets it
};

void AiSetMode(AiButton* button, uint32_t mode) {
    // The mode is added to the first tooltip id and picks the picture pair, so a larger value
    // would show a foreign text.
    ASSERT_MSG(mode < CHAR_AI_MODES, "aiMode < CHAR_AI_MODES");
    button->aiMode = mode;
    GmCommanderSetTip(button->frameId, TextEncode(TEXT_AI_MODE_FIRST + mode));
    FrameInvalidate(button->frameId);
}

// The active state is read from the hero's record at draw time and isn't kept in the button. A
// change of mode therefore needs no more than a redraw.
void AiDraw(const AiButton& button, const void* draw) {
    if (button.aiMode >= CHAR_AI_MODES)
        return;
    const CharCliHeroActive* hero = CharCliHeroFindAgent(button.agent);
    const bool active = hero && hero->aiMode == button.aiMode;
    // Mode 1 uses picture 2 while inactive and picture 3 while it is the hero's mode.
    GmCommanderArtDraw(button.frameId, s_aiArt, 2 * button.aiMode + (active ? 1 : 0), draw);
}

// --- Target-lock button ---

struct LockButton {
    uint32_t frameId;
    uint32_t agent = 0;
};

// Works for any agent, hero or not. Agent 0 counts as carrying nothing.
uint32_t BundleOf(const LockButton& button) {
    return button.agent ? CharCliAgentGetBundle(button.agent) : 0;
}

// 0 means no lock, and is also the answer for an agent that isn't a commanded hero.
AgentId LockedTargetOf(const LockButton& button) {
    const CharCliHeroActive* hero = CharCliHeroFindAgent(button.agent);
    return hero ? hero->lockedTarget : 0;
}

// Besides a game map and a commanded hero, the button needs something to act on: a bundle to put
// down, a lock to release or a hostile target to lock. A held lock keeps it enabled with nothing
// targeted, since otherwise the lock couldn't be released.
bool LockEnabled(const LockButton& button) {
    if (MissionCliGetMap() != MISSION_MAP_GAME || !CharCliHeroFindAgent(button.agent))
        return false;
    return BundleOf(button) || LockedTargetOf(button) || GmCommanderHostileTarget();
}

// The cases follow the order of LockClick, bundle before target, so that the tip tells what a
// press would do. The outpost text replaces the target text, because LockEnabled refuses outposts.
const wchar_t* LockTip(const LockButton& button) {
    if (!button.agent || !CharCliHeroFindAgent(button.agent))
        return nullptr;
    if (const uint32_t bundle = BundleOf(button)) {
        // The server may name a bundle the item client has no record of.
        const wchar_t* item = ItemCliValidate(bundle) ? ItemCliGetName(bundle, 0, 0) : nullptr;
        return GmCommanderNamedTipText(TEXT_CARRIES_BUNDLE, button.agent, item);
    }
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        return GmCommanderNamedTip(TEXT_LOCK_IN_OUTPOST, button.agent, 0);
    return GmCommanderTargetTip(button.agent, LockedTargetOf(button));
}

// Call this after a change to anything LockEnabled or LockTip reads. LockImage looks at the
// frame's enabled state, so the picture is right only if that state was brought up to date here.
void LockRefresh(const LockButton& button) {
    FrameEnable(button.frameId, LockEnabled(button));
    GmCommanderSetTip(button.frameId, LockTip(button));
    FrameInvalidate(button.frameId);
}

// A bundle goes down first; otherwise the hero's lock is released, or set on the current target.
void LockClick(const LockButton& button) {
    if (BundleOf(button)) {
        if (button.agent == AvGetControlledAgent())
            CharCliDropBundle();
        else
            CharCliAgentBundleRequest(button.agent);
        return;
    }
    if (!CharCliHeroFindAgent(button.agent))
        return;  // only heroes take target orders
    // Target 0 releases the lock. With agent 90 locked a press sends 0, whatever is targeted; with
    // no lock and agent 90 targeted it sends 90.
    CharCliAgentSetCommandTarget(button.agent, LockedTargetOf(button) ? 0 : AvSelectGetTarget());
}

// Disabled wins over everything else, and a bundle hides the lock picture, just as a press deals
// with the bundle first.
uint32_t LockImage(const LockButton& button) {
    if (!FrameIsEnabled(button.frameId))
        return GM_COMMANDER_LOCK_DISABLED;
    if (BundleOf(button))
        return GM_COMMANDER_LOCK_BUNDLE;
    return LockedTargetOf(button) ? GM_COMMANDER_LOCK_LOCKED : GM_COMMANDER_LOCK_NONE;
}

// The art of a button class lives from the class's first frame to after its last.
bool ClassMessage(const FrameMsgHdr* hdr, GmCommanderArt* art) {
    // Class messages belong to no single button, so both procedures ask here before they look for
    // a button's record. The art is shared by all buttons of the class and must not be opened or
    // closed per frame.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT) {
        GmCommanderArtOpen(art);
        return true;
    }
    if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN) {
        GmCommanderArtClose(art);
        return true;
    }
    return false;
}

}  // namespace

uint32_t GmAgentCommanderAiBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (ClassMessage(hdr, &s_aiArt))
        return FrameDefProc(hdr, data, result);
    // Handled ahead of the record lookup, since the record is only made here.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        GmPanelRecordCreate<AiButton>(hdr);
        FrameSubscribe(hdr->frameId, UI_MSG_HERO_AI_MODE_CHANGED);
        return FrameDefProc(hdr, data, result);
    }
    AiButton* button = GmPanelRecordGet<AiButton>(hdr);
    if (!button)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this call; the default handling that follows must not touch
        // button.
        GmPanelRecordDestroy<AiButton>(hdr);
        break;
    case GM_AGENT_COMMANDER_MSG_SET_AGENT:
        if (button->agent != GmPanelWord(data)) {
            button->agent = GmPanelWord(data);
            FrameInvalidate(hdr->frameId);
        }
        return 0;
    case GM_AGENT_COMMANDER_BTN_MSG_SET_MODE:
        AiSetMode(button, GmPanelWord(data));
        return 0;
    case FRAME_MSG_MOUSE_DOWN:
        // The press only sends the order. The picture changes when UI_MSG_HERO_AI_MODE_CHANGED
        // reports the hero's new mode.
        if (IsPrimaryPress(data) && button->aiMode < CHAR_AI_MODES && CharCliHeroFindAgent(button->agent))
            CharCliAgentSetAiMode(button->agent, button->aiMode);
        return 0;
    case FRAME_MSG_MOUSE_OVER:
        FrameInvalidate(hdr->frameId);
        break;
    case UI_MSG_HERO_AI_MODE_CHANGED:
        // The button of the old mode has to redraw as well as that of the new one, so the test is
        // on the agent and not on the mode.
        if (static_cast<const CharCliHeroActive*>(data)->agent == button->agent)
            FrameInvalidate(hdr->frameId);
        return 0;
    case FRAME_MSG_DRAWN: {
        // The default drawing comes first, so that the art lands on top of it.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        AiDraw(*button, data);
        return answer;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmAgentCommanderLockBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (ClassMessage(hdr, &s_lockArt))
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        GmPanelRecordCreate<LockButton>(hdr);
        // Target, bundle and lock changes feed the button's state, tip and picture; the creation
        // of an agent matters to the tip alone.
        for (uint32_t msgId : {UI_MSG_TARGET_CHANGED, UI_MSG_AGENT_BUNDLE_SET, UI_MSG_AGENT_BUNDLE_CLEARED,
                               UI_MSG_HERO_TARGET_CHANGED, UI_MSG_AGENT_CHAR_CREATED})
            FrameSubscribe(hdr->frameId, msgId);
        return FrameDefProc(hdr, data, result);
    }
    LockButton* button = GmPanelRecordGet<LockButton>(hdr);
    if (!button)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<LockButton>(hdr);
        break;
    case GM_AGENT_COMMANDER_MSG_SET_AGENT:
        button->agent = GmPanelWord(data);
        LockRefresh(*button);
        return 0;
    case FRAME_MSG_MOUSE_DOWN:
        // A press while disabled gives no order, but the button is still redrawn.
        if (IsPrimaryPress(data) && FrameIsEnabled(hdr->frameId))
            LockClick(*button);
        FrameInvalidate(hdr->frameId);
        return 0;
    case FRAME_MSG_MOUSE_OVER:
        FrameInvalidate(hdr->frameId);
        break;
    case UI_MSG_TARGET_CHANGED:
        LockRefresh(*button);
        return 0;
    case UI_MSG_AGENT_BUNDLE_SET:
    case UI_MSG_AGENT_BUNDLE_CLEARED:
        if (GmPanelWord(data) == button->agent)
            LockRefresh(*button);
        return 0;
    case UI_MSG_HERO_TARGET_CHANGED:
        if (static_cast<const CharCliHeroActive*>(data)->agent == button->agent)
            LockRefresh(*button);
        return 0;
    // The test for a nonzero id keeps a message with agent 0 from matching the 0 that
    // LockedTargetOf gives for no lock.
    case UI_MSG_AGENT_CHAR_CREATED:
        // The locked target's name has come into view.
        if (GmPanelWord(data) && GmPanelWord(data) == LockedTargetOf(*button))
            GmCommanderSetTip(hdr->frameId, LockTip(*button));
        return 0;
    case FRAME_MSG_DRAWN: {
        const uint32_t answer = FrameDefProc(hdr, data, result);
        GmCommanderArtDraw(hdr->frameId, s_lockArt, LockImage(*button), data);
        return answer;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
