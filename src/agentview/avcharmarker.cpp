// Implements the marker and glow of avcharview.h: the model over the head of characters with a
// quest, and a fixed glow colour.
#include "agentview/avcharview.h"

#include "agentview/avmanager.h"
#include "base/rtl/log.h"
#include "const/constmisc.h"

using IAgentView::LinkObject;

namespace {

const int32_t LINK_KIND_QUEST_MARKER = 3;
// The marker model a character record's flags choose: the third, the first, else the second.
const uint32_t CLASS_FLAG_MARKER_THIRD = 0x40;
const uint32_t CLASS_FLAG_MARKER_FIRST = 0x80;
const uint32_t MODEL_EFFECT_TINT = 10;
const uint32_t MATERIAL_COLOR = 0;

}  // namespace

void CCharView::SetQuestMarker(uint32_t markerId) {
    if (markerId >= CONST_NPC_BANGS) {
        LogMsg(2, "Quest marker %u out of range; none shown", markerId);
        return;
    }
    const ConstNpcBang* marker = ConstNpcBangGet(markerId);
    uint32_t flags = ClassFlags();
    uint32_t fileId = marker->fileId[(flags & CLASS_FLAG_MARKER_THIRD) ? 2 : (flags & CLASS_FLAG_MARKER_FIRST) ? 0 : 1];
    DetachQuestMarkersBut(int32_t(markerId));
    AttachLinkObjectId(LINK_KIND_QUEST_MARKER, int32_t(markerId), fileId, LINK_ONCE | LINK_EVEN_UNLOADED);
    m_viewFlags |= CHAR_VIEW_QUEST_MARKER;
    ManagerApplyTagMasks(this);
}

void CCharView::ClearQuestMarker() {
    DetachQuestMarkersBut(-1);
    m_viewFlags &= ~CHAR_VIEW_QUEST_MARKER;
    ManagerApplyTagMasks(this);
}

// Marker ids are below CONST_NPC_BANGS, so -1 keeps none.
void CCharView::DetachQuestMarkersBut(int32_t keptKey) {
    for (bool found = true; found;) {
        found = false;
        for (LinkObject* link = m_linkObjects.Head(); link; link = m_linkObjects.Next(link)) {
            if (link->kind == LINK_KIND_QUEST_MARKER && !link->fading && link->key != keptKey) {
                DetachLinkObject(LINK_KIND_QUEST_MARKER, link->key);
                found = true;
                break;
            }
        }
    }
}

bool CCharView::SetGlow(uint32_t glowId) {
    if (glowId >= CONST_GLOWS || !m_model) {
        LogMsg(2, "Glow %u out of range or no model; none shown", glowId);
        return false;
    }
    const ConstGlow* glow = ConstEffectGlowGet(glowId);
    m_viewFlags |= CHAR_VIEW_TINTED | CHAR_VIEW_GLOW;
    const float color[4] = {glow->red / 255.0f, glow->green / 255.0f, glow->blue / 255.0f, 1.0f};
    ModelSetMaterialColor(m_model, MATERIAL_COLOR, color);
    ModelEffectAdd(m_model, MODEL_EFFECT_TINT);
    return true;
}
