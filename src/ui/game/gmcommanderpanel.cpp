// The command panels' shared panel pieces of gmcommanderint.h.
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmcommanderint.h"
#include "ui/game/gmeffect.h"

namespace {


}  // namespace

uint32_t GmCommanderCreateDoll(uint32_t panel, uint32_t code) {
    const uint32_t doll = FrameCreate(panel, AGENT_DOLL_STYLE_BORDER, code, GmAgentDollProc, nullptr, nullptr);
    // The message parameter is not const, hence the cast on the shared constant.
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&AGENT_DOLL_PANEL_INTERACTION),
                     nullptr);
    return doll;
}

void GmCommanderShowAgent(uint32_t doll, uint32_t agent) {
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, &agent, nullptr);
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_VIEW, const_cast<DollView*>(&AGENT_DOLL_PANEL_VIEW), nullptr);
}

FrameMarginsParams GmCommanderSquare(float side) {
    FrameMarginsParams params = {};
    // The mask names the two fields that are filled in; the others stay zero.
    params.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
    params.width = side;
    params.height = side;
    return params;
}

float GmCommanderPlaceEffects(uint32_t effects, float iconSize, float width, float bottom) {
    // The icon size has to be set before the measuring below, or the row would be measured for its
    // former icons.
    FrameSendMessage(effects, GM_EFFECT_MSG_SET_ICON_SIZE, &iconSize, nullptr);
    Vec2 size = {0, 0};
    FrameMeasure(&size, effects, Vec2{width, 0});
    // y grows downward: a bottom of 100 and a measured height of 24 give 76, which the caller can
    // use as the bottom of a further row.
    const float y = bottom - size.y;
    FrameSetRect(effects, Vec2{0, y}, size);
    return y;
}
