// GmAgentSelectionProc of gmagentstatus.h: the target panel, the manual target's status bar over a
// background in the target's name colour, with a button that clears the target.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmagentstatusint.h"
#include "ui/uictlbase.h"
#include "ui/uictltip.h"

namespace {

// Shows the player's manual target in a panel built from three child frames: a status bar, a
// coloured backing and a clear button. Update pulls the current target, passes it to the status
// bar, recolours the backing and shows or hides all three children together. It runs once at
// creation and again on each UI_MSG_TARGET_CHANGED, which the panel's procedure catches before the
// usual dispatch. A click on the button sets the target to 0. The button has its own frame
// procedure, whose image list is shared by its instances and lives from class init to class
// shutdown.
const uint32_t SELECTION_STATUS_STYLE = AGENT_STATUS_STYLE_SHOW_HEALTH | 0x100;
const uint32_t SELECTION_BACKGROUND_STYLE = 128;
const uint32_t SELECTION_CLEAR_STYLE = 256;
const uint32_t SELECTION_NOTIFY_CLICKED = 6;
const float SELECTION_FADE_FROM = 0.65f;
const float SELECTION_FADE_SECONDS = 0.25f;
const float SELECTION_SIDE_MARGIN = 7;
const float SELECTION_END_MARGIN = 9;
const float SELECTION_HEIGHT_SHARE = 0.2f;
const uint32_t SELECTION_KIND_CHARACTER = 219;
const uint32_t SELECTION_RELATION_ENEMY = 3;
const uint32_t SELECTION_MAP_FLAG_ENEMIES_ONLY = 0x20000;
// Team tokens of agents that belong to no team.
const uint32_t SELECTION_TEAM_NONE_C = 0x6E6F6E63;
const uint32_t SELECTION_TEAM_NONE_N = 0x6E6F6E6E;
// The top byte is the alpha, so 0x80 is about half opaque. A name colour of 0xFF3366CC becomes
// 0x803366CC: its own alpha is masked off and this one put in.
const uint32_t SELECTION_BACKGROUND_ALPHA = 0x80000000;

// The clear button's art: three images of 16 x 16 in 64 x 16, normal, hovered and pushed.
const uint32_t SELECTION_CLEAR_ART = 146355;
const uint32_t SELECTION_CLEAR_IMAGES = 3;
const uint32_t SELECTION_CLEAR_LAYER = 5;
const float SELECTION_CLEAR_SIDE = 16;
HFrameImageList s_selectionClearImages = nullptr;

// Returns the backing colour for a target, or 0 when it gets none: in an outpost, for an id that
// does not validate, for an agent that is no character, or for one without a team. The id is
// validated before the calls that read the agent.
uint32_t SelectionBackground(AgentId target) {
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST || !AvValidate(target) ||
        AvAgentGetKind(target) != SELECTION_KIND_CHARACTER)
        return 0;
    // On maps with this flag, a target whose relation is not the enemy one gets no colour.
    if ((MissionCliGetMapFlags() & SELECTION_MAP_FLAG_ENEMIES_ONLY) && AvCharGetRelation(target) != SELECTION_RELATION_ENEMY)
        return 0;
    const uint32_t token = AgentGetTeamToken(target);
    if (token == SELECTION_TEAM_NONE_C || token == SELECTION_TEAM_NONE_N)
        return 0;
    uint32_t color = 0;
    AvCharGetNameColor(&color, target, 0);
    return (color & 0x00FFFFFF) | SELECTION_BACKGROUND_ALPHA;
}

uint32_t GmAgentSelectionClearProc(const FrameMsgHdr* hdr, void* data, void* result);

class GmAgentSelection : public UiCtlBase {
public:
    void OnCreate(void*) override {
        const uint32_t frame = ThisFrame();
        // Clears every mouse flag of the panel itself; the status bar sets its own when it is
        // given an agent.
        FrameSetMouseFlags(frame, 0, ~0u);
        FrameCreate(frame, SELECTION_STATUS_STYLE, AGENT_SELECTION_CHILD_STATUS, GmAgentStatusProc, nullptr, nullptr);
        const uint32_t background = FrameCreate(frame, SELECTION_BACKGROUND_STYLE, AGENT_SELECTION_CHILD_BACKGROUND,
                                                UiCtlTipProc, nullptr, nullptr);
        // The depths stack the children: the backing at -1 lies behind the status bar and the
        // button at 1 in front of it.
        FrameSetDepth(background, -1);
        const uint32_t clear =
            FrameCreate(frame, SELECTION_CLEAR_STYLE, AGENT_SELECTION_CHILD_CLEAR, GmAgentSelectionClearProc, nullptr, nullptr);
        FrameSetDepth(clear, 1);
        // The children must exist by now, as Update looks them up by code. It also covers a target
        // chosen before the panel was created, for which no change message would come.
        Update();
        FrameSubscribe(frame, UI_MSG_TARGET_CHANGED);
    }

    void Update() const {
        const AgentId target = AvSelectGetTarget();
        // Both must hold: there is a current target and a manual one. Otherwise all three children
        // are hidden.
        const bool shown = target && AvSelectGetManualTarget();
        const uint32_t status = FrameGetChild(ThisFrame(), AGENT_SELECTION_CHILD_STATUS);
        // Sent even when the panel is about to hide, so with no target the status bar is reset to
        // agent 0 and does not keep the old one.
        uint32_t word = target;
        FrameSendMessage(status, AGENT_STATUS_MSG_SET_AGENT, &word, nullptr);
        if (shown) {
            // The fade from 0.65 to 1 marks a switch between targets while the bar is already
            // visible. This test has to come before the FrameShow loop below, which would make it
            // true on first appearance too.
            if (FrameIsShown(status))
                FrameFadeOpacity(status, SELECTION_FADE_FROM, 1, SELECTION_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
            else
                FrameSetOpacity(status, 1);
            uint32_t color = SelectionBackground(target);
            FrameSendMessage(FrameGetChild(ThisFrame(), AGENT_SELECTION_CHILD_BACKGROUND), UI_CTL_TIP_MSG_SET_COLOR,
                             &color, nullptr);
        }
        for (uint32_t code : {AGENT_SELECTION_CHILD_STATUS, AGENT_SELECTION_CHILD_BACKGROUND, AGENT_SELECTION_CHILD_CLEAR})
            FrameShow(FrameGetChild(ThisFrame(), code), shown);
    }

    void OnNcMargins(void* result) override {
        ASSERT_MSG(result, "clientBorder");
        *static_cast<MathRect*>(result) = MathRect{0, 1.0f, 0, 2.0f};
    }

    void OnChildNotify(void* data) override {
        const auto* notify = static_cast<const FrameNotifyRecord*>(data);
        // Just the target is cleared here. Hiding the children is left to Update, which runs on
        // UI_MSG_TARGET_CHANGED.
        if (notify->childCode == AGENT_SELECTION_CHILD_CLEAR && notify->notifyId == SELECTION_NOTIFY_CLICKED)
            AvSelectSetTarget(0);
    }

    void OnLayout(void* data) override {
        const auto* layout = static_cast<const FrameMsgLayout*>(data);
        MathRect margins = {0, 0, layout->clientWidth, layout->clientHeight};
        FrameMarginsAdjust(SELECTION_SIDE_MARGIN, FRAME_EDGE_LEFT | FRAME_EDGE_RIGHT, &margins);
        FrameMarginsAdjust(SELECTION_END_MARGIN, FRAME_EDGE_BOTTOM | FRAME_EDGE_TOP, &margins);
        // The button goes first and takes its width from the margins, then the status bar fills
        // what remains. In a client area of 200 x 40 the margins leave 186 x 22, the button takes
        // 16 of the width and the bar gets 170.
        FrameMarginsPlace(FrameGetChild(ThisFrame(), AGENT_SELECTION_CHILD_CLEAR),
                          FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_RIGHT | FRAME_PLACE_CENTER, &margins, nullptr);
        FrameMarginsPlace(FrameGetChild(ThisFrame(), AGENT_SELECTION_CHILD_STATUS),
                          FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &margins, nullptr);
    }

    // The height is a fifth of the width, capped by the space available: a width of 200 asks for
    // 40, but gets 30 if that is all there is.
    void OnMeasure(void* data) override {
        const auto* measure = static_cast<const FrameMsgMeasure*>(data);
        *measure->result =
            Vec2{measure->availWidth, std::min(SELECTION_HEIGHT_SHARE * measure->availWidth, measure->availHeight)};
    }
};

uint32_t GmAgentSelectionClearProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Naming CtlBtnProc as the base gives this frame a button's behaviour; the cases below replace
    // its margins, art and size.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc; return 0;
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_selectionClearImages, "!s_imageList");
        s_selectionClearImages =
            IGmAgentStatusArtImages(SELECTION_CLEAR_ART, Coord2u(16, 16), Coord2u(64, 16), SELECTION_CLEAR_IMAGES);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(s_selectionClearImages, "s_imageList");
        HandleCloseSafe(s_selectionClearImages);
        s_selectionClearImages = nullptr;
        break;
    case FRAME_MSG_NC_MARGINS: return 0;
    case FRAME_MSG_DRAWN: {
        const auto* draw = static_cast<const FrameMsgDraw*>(data);
        // Layer 5 is bit 0x20 of the mask, so nothing is added unless that layer is being redrawn.
        if (!s_selectionClearImages || !(draw->invalidLayers & (1u << SELECTION_CLEAR_LAYER)))
            break;
        // Pushed is tested first, since a pushed button normally has the mouse over it as well.
        const uint32_t image = CtlBtnIsPushed(hdr->frameId) ? 2 : FrameIsMouseOver(hdr->frameId) ? 1 : 0;
        FrameContentAddImageListImage(hdr->frameId, draw->client, s_selectionClearImages, image, SELECTION_CLEAR_LAYER, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{SELECTION_CLEAR_SIDE, SELECTION_CLEAR_SIDE};
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t GmAgentSelectionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The instance pointer is checked because Update needs a live object. The message still goes
    // on to the normal dispatch afterwards.
    if (hdr->msgId == UI_MSG_TARGET_CHANGED && hdr->param && *hdr->param)
        UiCtlInstanceFromParam<GmAgentSelection>(hdr)->Update();
    return UiCtlInstance<GmAgentSelection>(hdr, data, result);
}
