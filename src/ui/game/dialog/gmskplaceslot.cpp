// The skill placement dialog's slot icons (gmskplace.h).
#include "base/rtl/math.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/dialog/gmskplace.h"
#include "ui/game/gmtipskill.h"

namespace gmskplaceslot {

// The tooltip hangs from the icon's upper right corner by its own lower left one.
const uint32_t TIP_ANCHOR = FRAME_TIP_UPPER | FRAME_TIP_RIGHT;
const uint32_t TIP_ALIGN = FRAME_TIP_LOWER | FRAME_TIP_LEFT;
const Vec2 TIP_OFFSET = {-4, -4};
// The pointed icon grows by this part of its size on each side and rises above its neighbours.
const float HOVER_GROWTH = 0.1f;
const int32_t HOVER_DEPTH = 1;

// Sits on top of the skill image and adds two things to it: a tooltip that follows the skill being
// set, and growth while the pointer is over the icon.
class PlaceSlot : public CtlInstance {
public:
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        if (hdr->msgId == GM_CTL_SKILL_IMAGE_MSG_SET_SKILL)
            RefreshTooltip(uint32_t(reinterpret_cast<uintptr_t>(data)));
        else if (hdr->msgId == FRAME_MSG_MOUSE_OVER)
            SetPointed(reinterpret_cast<uintptr_t>(data) != 0);
        // Both messages are only observed. Claiming the skill message would keep it from the image
        // underneath, which has to show the skill.
        return false;
    }

private:
    void RefreshTooltip(uint32_t skillId) {
        // Skill 0 is an empty slot; clearing removes the tooltip of the skill that stood here
        // before.
        if (!skillId) {
            FrameClearTooltip(m_frameId);
            return;
        }
        const TipSkillMsgCreate create = {skillId, 0, GM_TIP_SKILL_POWER_AGENT, CharCliAgentGetControlled(), 0};
        FrameSetTooltip(m_frameId, 0, GmTipSkillProc, &create, sizeof(create));
        FrameUpdateTooltip(m_frameId, TIP_ANCHOR, TIP_ALIGN, TIP_OFFSET);
    }

    void SetPointed(bool pointed) {
        // A repeated message must stop here: a second pass would save the grown rectangle as the
        // resting one, and a 40 wide icon would go to 48 and then 57.6.
        if (pointed == m_pointed)
            return;
        m_pointed = pointed;
        if (pointed) {
            FrameGetRects(m_frameId, &m_restPosition, &m_restSize, nullptr, nullptr);
            const Vec2 growth = {m_restSize.x * HOVER_GROWTH, m_restSize.y * HOVER_GROWTH};
            // Moving the corner by one growth and adding two to the size keeps the centre in
            // place: 40 by 40 at (100, 50) becomes 48 by 48 at (96, 46).
            FrameSetRect(m_frameId, Vec2{m_restPosition.x - growth.x, m_restPosition.y - growth.y},
                         Vec2{m_restSize.x + 2 * growth.x, m_restSize.y + 2 * growth.y});
            FrameSetDepth(m_frameId, HOVER_DEPTH);
        } else {
            FrameSetRect(m_frameId, m_restPosition, m_restSize);
            FrameSetDepth(m_frameId, 0);
        }
    }

    bool m_pointed = false;
    // The rectangle to go back to, saved on entry and meaningful only while m_pointed is true.
    Vec2 m_restPosition = {0, 0};
    Vec2 m_restSize = {0, 0};
};

}  // namespace gmskplaceslot

uint32_t GmSkillPlaceSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmskplaceslot::PlaceSlot, GmCtlSkImageProc>(hdr, data, result);
}
