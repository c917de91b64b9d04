// Implements the marker, tint and glow of avcharview.h: the model over the head of characters
// with a quest, the team colour a character is tinted in or the tabard a player wears, and a fixed
// glow colour.
#include "client/agentview/avcharview.h"

#include "base/rtl/log.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmapinfo.h"
#include "client/guild/guildcli.h"
#include "engine/const/constcolor.h"
#include "engine/const/constmisc.h"

using IAgentView::LinkObject;

namespace {

// Shows a character's quest marker as a link object and its tint or glow as a material colour with
// a model effect. Tint and glow share that effect and CHAR_VIEW_TINTED; CHAR_VIEW_GLOW tells them
// apart and keeps RefreshTint from removing a glow. Players take their colour through the
// composite's tabard instead. Marker changes end by applying the manager's tag masks, and a tint
// refresh by refreshing the tag.
const int32_t LINK_KIND_QUEST_MARKER = 3;
// The marker model a character record's flags choose: the third, the first, else the second.
const uint32_t CLASS_FLAG_MARKER_THIRD = 0x40;
const uint32_t CLASS_FLAG_MARKER_FIRST = 0x80;
const uint32_t MODEL_EFFECT_TINT = 10;
const uint32_t MATERIAL_COLOR = 0;
// Maps whose characters show their team colours whatever the tint setting.
const uint32_t MAP_FLAG_TEAM_COLORS = 0x40000;

// Reorders packed ARGB into red, green, blue, alpha floats from 0 to 1: 0xFF804000 gives about
// 0.50, 0.25, 0 and 1.
void SetMaterialColor(HModel model, uint32_t argb) {
    const float color[4] = {float(argb >> 16 & 0xFF) / 255.0f, float(argb >> 8 & 0xFF) / 255.0f,
                            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
    ModelSetMaterialColor(model, MATERIAL_COLOR, color);
}

}  // namespace

// A team colour counts only on a team map and is 0 elsewhere; the emblem passes through, null
// included.
CharTabard CharTabardOf(bool teamMap, uint8_t teamColor, const GuildCliEmblem* emblem) {
    return {emblem, teamMap ? teamColor : uint8_t(0)};
}

void CCharView::SetQuestMarker(uint32_t markerId) {
    // Refused before anything is detached, so a marker already showing stays.
    if (markerId >= CONST_NPC_BANGS) {
        LogMsg(2, "Quest marker %u out of range; none shown", markerId);
        return;
    }
    const ConstNpcBang* marker = ConstNpcBangGet(markerId);
    uint32_t flags = ClassFlags();
    // Flag 0x40 is tested first and wins when both are set: 0x40 or 0xC0 picks entry 2, 0x80 alone
    // entry 0, neither entry 1.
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
    // Detaching may free the record the loop stands on, so the search restarts from the head each
    // time. It ends because every detach removes the record or marks it fading, and fading ones
    // are skipped.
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

void CCharView::RefreshTint() {
    if (!(m_flags & VIEW_FLAG_DRAWN))
        return;
    bool teamMap = (AvMapGetFlags() & MAP_FLAG_TEAM_COLORS) != 0;
    uint8_t teamColor = m_dataVisible.teamColor;
    // A team map overrides the switched-off tint for characters that have a colour: with the tint
    // off, colour 3 is still shown there but becomes 0 elsewhere.
    bool show = !(m_viewFlags & CHAR_VIEW_TINT_OFF) || (teamMap && teamColor);
    uint8_t color = show ? teamColor : 0;
    if (!m_playerId) {
        if (!color || !teamMap) {
            if ((m_viewFlags & CHAR_VIEW_TINTED) && !(m_viewFlags & CHAR_VIEW_GLOW)) {
                if (m_model)
                    ModelEffectRemove(m_model, MODEL_EFFECT_TINT);
                m_viewFlags &= ~CHAR_VIEW_TINTED;
            }
        } else if (m_model) {
            // The effect is added once, while the colour is written on each refresh so that a
            // change of team shows.
            if (!(m_viewFlags & CHAR_VIEW_TINTED)) {
                ModelEffectAdd(m_model, MODEL_EFFECT_TINT);
                m_viewFlags |= CHAR_VIEW_TINTED;
            }
            SetMaterialColor(m_model, ConstColorGetArgb(color));
        }
    } else if (m_composite) {
        // Cleared first, so a player with the tint off, or with neither emblem nor colour, is left
        // without a tabard.
        CompositeClearTabard(m_composite);
        if (show) {
            CharTabard tabard = CharTabardOf(teamMap, color, GuildCliGuildGetEmblem(m_dataVisible.guild));
            if (tabard.emblem) {
                const uint32_t* w = tabard.emblem->words;
                const CompositeTabard emblem = {w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
                CompositeSetTabard(m_composite, &emblem, tabard.color);
            } else if (tabard.color) {
                CompositeSetTeamColor(m_composite, tabard.color);
            }
        }
    }
    RefreshTag();
}

bool CCharView::SetGlow(uint32_t glowId) {
    if (glowId >= CONST_GLOWS || !m_model) {
        LogMsg(2, "Glow %u out of range or no model; none shown", glowId);
        return false;
    }
    const ConstGlow* glow = ConstEffectGlowGet(glowId);
    // Both flags are needed: RefreshTint removes the effect from a tinted character unless the
    // glow flag is set too.
    m_viewFlags |= CHAR_VIEW_TINTED | CHAR_VIEW_GLOW;
    // Alpha is always full: red 255, green 128, blue 0 packs to 0xFFFF8000.
    SetMaterialColor(m_model, 0xFF000000 | uint32_t(glow->red) << 16 | uint32_t(glow->green) << 8 | glow->blue);
    ModelEffectAdd(m_model, MODEL_EFFECT_TINT);
    return true;
}
