// The score box container of scorebox.h: which boxes the mission client's messages make and where
// the boxes stand.
#include "ui/game/score/scorebox.h"

#include "base/rtl/log.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionscore.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlbase.h"

namespace {

// Orientation flags: where the container's centre lies from the screen's, and its shape.
const uint32_t ORIENT_RIGHT = 0x1;
const uint32_t ORIENT_BELOW = 0x2;
const uint32_t ORIENT_VERTICAL = 0x4;

const uint32_t BOX_STYLE = 0;
const Vec2 PREFERRED_VERTICAL = {308, 316};
const Vec2 PREFERRED_HORIZONTAL = {466, 208};
// A slot's extent along the container's length and across it, in the horizontal arrangement; the
// vertical one swaps them. Boxes are always measured as in the horizontal one.
const float SLOT_LONG = 150;
const float SLOT_SHORT = 100;
const float SLOT_GAP = 8;

struct Slot {
    uint32_t scoreId;
    float alongSlots;  // the slot's start, in slots from the centre of the length
    float alongGaps;   // and in gaps
    uint32_t row;      // 0 at the screen edge, 1 toward the screen centre
};
// The middle of the first row holds id 0, with 1 and 2 beside it; 4 and 5 share the row for maps
// that keep two scores; 3 stands alone in the row behind.
const Slot SLOTS[] = {
    {1, -1.5f, -1, 0}, {0, -0.5f, 0, 0}, {2, 0.5f, 1, 0}, {4, -1, -0.5f, 0}, {5, 0, 0.5f, 0}, {3, -0.5f, 0, 1},
};

class ScoreBoxContainer : public UiCtlBase {
public:
    void OnCreate(void*) override;
    void OnMoved(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

    void OnScoreUpdated(const MissionCliScoreUpdate& update) const;
    void OnScoreRemoved(uint32_t scoreId) const;

private:
    void PlaceBox(const Slot& slot, Vec2 size) const;

    uint32_t m_orientation = 0;
};

void ScoreBoxContainer::OnCreate(void*) {
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    FrameSubscribe(ThisFrame(), UI_MSG_MISSION_SCORE_UPDATED);
    FrameSubscribe(ThisFrame(), UI_MSG_MISSION_SCORE_REMOVED);
}

void ScoreBoxContainer::OnScoreUpdated(const MissionCliScoreUpdate& update) const {
    if (update.id >= SCORE_BOX_SLOTS) {
        LogMsg(2, "ScoreBox: score %u has no box slot, ignored", update.id);
        return;
    }
    if (const uint32_t box = FrameGetChild(ThisFrame(), update.id)) {
        FrameSendMessage(box, SCORE_BOX_MSG_UPDATE, const_cast<MissionCliScoreUpdate*>(&update), nullptr);
        return;
    }
    FrameCreate(ThisFrame(), BOX_STYLE, update.id, ScoreBoxItemProc, const_cast<MissionCliScoreUpdate*>(&update),
                nullptr);
    FrameInvalidateLayout(ThisFrame());
}

void ScoreBoxContainer::OnScoreRemoved(uint32_t scoreId) const {
    if (scoreId >= SCORE_BOX_SLOTS)
        return;
    if (const uint32_t box = FrameGetChild(ThisFrame(), scoreId))
        FrameDestroy(box);
}

void ScoreBoxContainer::OnMoved(void* data) {
    const auto& moved = *static_cast<const FrameMsgMoved*>(data);
    Vec2 centre = {0, 0};
    FrameConvertPoint(&centre, ThisFrame(), Vec2{moved.width / 2, moved.height / 2}, 0);
    const Vec2 screen = FrameGetRootSize();
    uint32_t orientation = 0;
    if (centre.x > screen.x / 2)
        orientation |= ORIENT_RIGHT;
    if (centre.y < screen.y / 2)
        orientation |= ORIENT_BELOW;
    if (moved.width < moved.height)
        orientation |= ORIENT_VERTICAL;
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    FrameInvalidateLayout(ThisFrame());
}

// The first row lies along the container's edge nearest the screen's; the boxes hang from their
// slot's top, and in the vertical arrangement the length runs from the top down.
void ScoreBoxContainer::PlaceBox(const Slot& slot, Vec2 size) const {
    const uint32_t box = FrameGetChild(ThisFrame(), slot.scoreId);
    if (!box)
        return;
    const bool vertical = m_orientation & ORIENT_VERTICAL;
    const float alongSlot = vertical ? SLOT_SHORT : SLOT_LONG;
    const float acrossSlot = vertical ? SLOT_LONG : SLOT_SHORT;
    const float length = vertical ? size.y : size.x;
    const float along = length / 2 + slot.alongSlots * alongSlot + slot.alongGaps * SLOT_GAP;
    const float rowOffset = slot.row * (acrossSlot + SLOT_GAP);
    Vec2 measured = {0, 0};
    FrameMeasure(&measured, box, Vec2{SLOT_LONG, SLOT_SHORT});
    Vec2 slotCorner;  // the slot's top left
    if (vertical) {
        const float x = m_orientation & ORIENT_RIGHT ? size.x - SLOT_LONG - rowOffset : rowOffset;
        slotCorner = Vec2{x, size.y - along};
    } else {
        const float top = m_orientation & ORIENT_BELOW ? SLOT_SHORT + rowOffset : size.y - rowOffset;
        slotCorner = Vec2{along, top};
    }
    FrameSetRect(box, Vec2{slotCorner.x, slotCorner.y - measured.y}, Vec2{SLOT_LONG, measured.y});
}

void ScoreBoxContainer::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    for (const Slot& slot : SLOTS)
        PlaceBox(slot, Vec2{layout.clientWidth, layout.clientHeight});
}

void ScoreBoxContainer::OnMeasure(void* data) {
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    *measure.result = measure.availWidth < measure.availHeight ? PREFERRED_VERTICAL : PREFERRED_HORIZONTAL;
}

}  // namespace

uint32_t ScoreBoxProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId < FRAME_MSG_EX || hdr->msgId == FRAME_MSG_CREATE || !hdr->param || !*hdr->param)
        return UiCtlInstance<ScoreBoxContainer>(hdr, data, result);
    auto* container = UiCtlInstanceFromParam<ScoreBoxContainer>(hdr);
    switch (hdr->msgId) {
    case UI_MSG_MISSION_SCORE_UPDATED:
        container->OnScoreUpdated(*static_cast<const MissionCliScoreUpdate*>(data));
        return 0;
    case UI_MSG_MISSION_SCORE_REMOVED:
        container->OnScoreRemoved(GmPanelWord(data));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}
