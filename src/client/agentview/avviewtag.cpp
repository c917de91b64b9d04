// Implements avview.h: the selection states, the name-tag reports and the floating texts of the
// base view.
#include "client/agentview/avview.h"

#include "client/agentview/avmanager.h"
#include "client/agentview/avselect.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

namespace {

// Any of these bits shows the tag whatever the distance.
const uint32_t AV_TAG_BITS =
    VIEW_FLAG_HOVERED | VIEW_FLAG_HIGHLIGHTED | VIEW_FLAG_TARGETED | VIEW_FLAG_SECOND_TARGET | VIEW_FLAG_TAG_KINDS;
// The one number serves to add and to remove the effect, so both calls in SetHighlighted must keep
// using it.
const uint32_t AV_HIGHLIGHT_EFFECT = 5;
// Measured from the camera and inclusive: a view at exactly 5000 still shows its texts.
const float AV_FLOAT_TEXT_RANGE = 5000.0f;

}  // namespace

// Works from the flags alone, so ReportTag can compute the state before and after a change and
// compare the two.
AvTagState AvTagStateOf(uint32_t flags) {
    AvTagState state = {};
    // Suspension leaves tagged and proximityOnly false, but the priority below is still worked out
    // from the other flags.
    if (!(flags & VIEW_FLAG_SUSPENDED)) {
        bool near = (flags & VIEW_FLAG_NEAR_FOCUS) && (flags & VIEW_FLAG_NEAR_TAG_KINDS) &&
                    !(flags & VIEW_FLAG_NO_NEAR_TAG);
        state.tagged = (flags & AV_TAG_BITS) || near;
        // True only when nearness alone holds the tag up; one bit of AV_TAG_BITS is enough to make
        // it an ordinary tag.
        state.proximityOnly = state.tagged && !(flags & AV_TAG_BITS);
    }
    // The highlight is tested first, so a view both highlighted and targeted gets -4, not -5.
    state.priority = (flags & VIEW_FLAG_HIGHLIGHTED) ? -4 : (flags & VIEW_FLAG_TARGETED) ? -5 : -6;
    return state;
}

// The id itself travels in the pointer argument; receivers must cast it back and not dereference
// it.
void AvPostTagRemoved(AgentId agent) {
    FrameBroadcast(UI_MSG_AGENT_TAG_REMOVED, reinterpret_cast<void*>(uintptr_t(agent)), 0);
}

// The new flags are stored before the report, so GetTagInfo already sees them. Setting bits that
// are already set reports nothing.
void CAgentView::SetFlag(uint32_t bits, bool on) {
    uint32_t old = m_flags;
    m_flags = on ? m_flags | bits : m_flags & ~bits;
    if (m_flags != old)
        ReportTag(old, m_flags, false);
}

// Compares the tag states of both flag sets and broadcasts a removal, an addition or a change.
// Flags that do not alter the state, such as a second target on a hovered view, send nothing
// unless forced.
void CAgentView::ReportTag(uint32_t oldFlags, uint32_t newFlags, bool force) {
    AvTagState before = AvTagStateOf(oldFlags);
    AvTagState after = AvTagStateOf(newFlags);
    if (before.tagged && !after.tagged) {
        AvPostTagRemoved(m_agentId);
        // Makes the next report an addition again.
        m_tagAdded = false;
        return;
    }
    if (!force && before.priority == after.priority && before.tagged == after.tagged &&
        before.proximityOnly == after.proximityOnly)
        return;
    bool highlighted = (newFlags & VIEW_FLAG_HIGHLIGHTED) != 0;
    // Zeroed first, so a kind that fills in nothing has a null text and gets no tag.
    AvTagInfo primary = {};
    AvTagInfo secondary = {};
    // The second record is asked for only under a highlight; GetTagInfo must accept null in its
    // place.
    GetTagInfo(&primary, highlighted ? &secondary : nullptr);
    // A character the server has not named yet answers an empty name, which a plate cannot
    // decode: no tag, as for a kind without names.
    if (!primary.text || !primary.text[0])
        return;
    bool targeted = (newFlags & VIEW_FLAG_TARGETED) != 0;
    // A tag held up by nearness alone goes out with show 0 and the dim colour, unless the kind
    // forces it to show.
    uint32_t show = primary.forceShow || !after.proximityOnly || targeted;
    // A local whose address is broadcast: it is valid only until this method returns.
    AvTagRecord record = {m_agentId,
                          show,
                          show,
                          primary.text,
                          after.priority,
                          after.proximityOnly && !targeted ? primary.dimColor : primary.color,
                          primary.extra,
                          highlighted ? 0x100u : 0u,
                          highlighted ? secondary.text : nullptr,
                          highlighted ? secondary.color : 0,
                          highlighted ? secondary.extra : 0};
    FrameBroadcast(m_tagAdded ? UI_MSG_AGENT_TAG_CHANGED : UI_MSG_AGENT_TAG_ADDED, &record, 0);
    m_tagAdded = true;
}

void CAgentView::RefreshTag() {
    // Equal flags would stop at the comparison in ReportTag, so force is what gets a changed name
    // or colour through.
    if (IsTagged())
        ReportTag(m_flags, m_flags, true);
}

void CAgentView::SetHighlighted(bool on) {
    // Repeated calls must stop here: a second pass would add the effect twice and overwrite the
    // ring's handle without closing it.
    if (((m_flags & VIEW_FLAG_HIGHLIGHTED) != 0) == on)
        return;
    bool controlled = ManagerGetControlledAgent() == m_agentId;
    bool targeted = (m_flags & VIEW_FLAG_TARGETED) != 0;
    if (on) {
        if (!controlled && m_model)
            ModelEffectAdd(m_model, AV_HIGHLIGHT_EFFECT);
        // A target already has its own ring, which stays through the highlight's coming and going.
        if (!targeted)
            CreateSelectArt(0);
    } else {
        if (!controlled && m_model)
            ModelEffectRemove(m_model, AV_HIGHLIGHT_EFFECT);
        if (!targeted) {
            HandleCloseSafe(m_selectArt);
            m_selectArt = nullptr;
        }
    }
    SetFlag(VIEW_FLAG_HIGHLIGHTED, on);
}

// One handle holds the ring, and the target's replaces the highlight's. Highlight, target, then
// untarget gives ring state 0, then 1, then 0 again.
void CAgentView::SetTargeted(bool on) {
    if (((m_flags & VIEW_FLAG_TARGETED) != 0) == on)
        return;
    bool highlighted = (m_flags & VIEW_FLAG_HIGHLIGHTED) != 0;
    if (on) {
        if (highlighted) {
            HandleCloseSafe(m_selectArt);
            m_selectArt = nullptr;
        }
        // The flag is not set yet, so GetSelectArt has to go by the state passed to it.
        CreateSelectArt(1);
        SetFlag(VIEW_FLAG_TARGETED, true);
        return;
    }
    SetFlag(VIEW_FLAG_TARGETED, false);
    HandleCloseSafe(m_selectArt);
    m_selectArt = nullptr;
    if (highlighted)
        CreateSelectArt(0);
}

void CAgentView::SetSecondTarget(bool on) {
    SetFlag(VIEW_FLAG_SECOND_TARGET, on);
}

// State 0 is the highlight's ring and 1 the target's. The old handle is overwritten, so callers
// close it first.
void CAgentView::CreateSelectArt(uint32_t state) {
    if (!ManagerIsActive())
        return;
    uint32_t color = 0;
    uint32_t art = 0;
    GetSelectArt(state, &color, &art);
    m_selectArt = SelectArtCreate(BodyRadius(), art);
    // Without a ring there is nothing to place or colour, and the handle stays null.
    if (!m_selectArt)
        return;
    MapOverlayUpdate(m_selectArt, {{m_position.x, m_position.y}, m_plane, 0}, m_facing);
    MapOverlaySetColor(m_selectArt, color);
}

bool CAgentView::ShowsFloatText() const {
    // Alpha 0 and 1 count as invisible here; this is the view's own alpha, not its distance fade.
    return ManagerIsActive() && AvGetCameraDistance(m_position) <= AV_FLOAT_TEXT_RANGE && m_alpha >= 2;
}

void CAgentView::PostFloatText(uint32_t a, const wchar_t* text, uint32_t color, uint32_t b, uint32_t c) {
    // Checked before the range, so a null text is caught even for a view too far away to show it.
    ASSERT(text);
    if (!ShowsFloatText())
        return;
    AvFloatTextRecord record = {m_agentId, a, text, color, b, c};
    FrameBroadcast(UI_MSG_AGENT_FLOAT_TEXT, &record, 0);
}

void CAgentView::PostFloatNumber(int32_t value, uint32_t source, uint32_t flag) {
    if (!ShowsFloatText())
        return;
    // The fields not set below stay zero; kind 0 tells this number from a skill's, which shares
    // the message with kind 7.
    AvFloatRecord record = {};
    record.agent = m_agentId;
    record.flag = flag;
    record.source = source;
    record.value = value;
    FrameBroadcast(UI_MSG_AGENT_FLOAT_NUMBER, &record, 0);
}

void CAgentView::PostFloatSkillNumber(uint32_t skillId, int32_t value, uint32_t source, uint32_t flag) {
    if (!ShowsFloatText())
        return;
    AvFloatRecord record = {};
    record.agent = m_agentId;
    record.flag = flag;
    // The record is dereferenced unchecked, so skillId must name an existing skill.
    record.text = TextEncode(ConstSkillGet(skillId)->name);
    record.kind = 7;
    record.skill = skillId;
    // 1 or 2, so that 0 remains the value of numbers without a skill.
    record.noticeMode = ManagerGetSkillNoticeMode() ? 2 : 1;
    record.source = source;
    record.value = value;
    FrameBroadcast(UI_MSG_AGENT_FLOAT_NUMBER, &record, 0);
}

void CAgentView::PostFloatMessage(const wchar_t* text, uint32_t color, uint32_t kind, uint32_t d) {
    if (!ShowsFloatText())
        return;
    AvFloatRecord record = {};
    record.agent = m_agentId;
    // The last argument travels as the flag; source, value and skill stay zero.
    record.flag = d;
    record.text = text;
    record.color = color;
    record.kind = kind;
    FrameBroadcast(UI_MSG_AGENT_FLOAT_MESSAGE, &record, 0);
}
