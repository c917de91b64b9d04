// The effect monitor's panel of gmeffect.h: which icons it holds, their order and their places.
#include "ui/game/gmeffect.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/const/constskill.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmeffectint.h"
#include "ui/uictlbase.h"

namespace {

// Shows the effects on one agent, or the upkeeps it holds, as a sorted panel of icon frames.
// Setting the agent rebuilds the panel from the agent's current records; after that, subscribed
// messages add icons and notes from the icons re-sort or destroy them. The child frames are the
// only list of icons: the child code tells which effect an icon stands for, its user word holds
// the sort group, and the sibling order is the order in which layout places them.
const float EFFECT_ICON_SIZE = 52;
const uint32_t EFFECT_ICON_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t EFFECT_ICON_STYLE_BIT = 0x1000;
// The skill that shows the mission status instead of an effect icon of its own.
const uint32_t EFFECT_MISSION_SKILL = 1912;
// Effects of skills of this type are not worth a help guide entry.
const uint32_t EFFECT_NO_GUIDE_TYPE = 8;

// Sort groups, kept in each icon's user word; an icon not sorted yet has the last.
const uint32_t EFFECT_GROUP_MISSION = 0;
const uint32_t EFFECT_GROUP_MORALE = 1;
const uint32_t EFFECT_GROUP_VALUE = 2;
const uint32_t EFFECT_GROUP_UPKEEP = 3;
const uint32_t EFFECT_GROUP_OTHER_SKILL = 13;
// Must stay above the other groups, so that an icon still waiting to be sorted never counts as
// belonging before a sorted one.
const uint32_t EFFECT_GROUP_UNSORTED = 14;
const uint32_t EFFECT_SKILL_TYPES = 30;
// Groups 4 to 12 fill the gap between upkeep and the other skills. The lookup goes by type, so the
// order of the rows has no effect.
const struct {
    uint32_t type;
    uint32_t group;
} EFFECT_SKILL_GROUPS[] = {{8, 4}, {4, 5}, {22, 6}, {5, 7}, {10, 8}, {3, 9}, {19, 10}, {12, 11}, {6, 12}};

// Tells icons from other children of the panel. Code 0 passes too, which is why EffectSortGroup
// checks for it separately.
bool EffectIsIcon(uint32_t code) {
    return code < CTL_EFFECT_UPKEEP_TERM;
}

// The skill must be a valid table id. Type 22 gives group 6 from the table; type 7 is not listed
// but below 30, so it gives 13; type 0 or 30 is logged and stays unsorted.
uint32_t EffectSkillGroup(uint32_t skill) {
    uint32_t type = ConstSkillGet(skill)->type;
    for (const auto& entry : EFFECT_SKILL_GROUPS) {
        if (entry.type == type)
            return entry.group;
    }
    if (type != 0 && type < EFFECT_SKILL_TYPES)
        return EFFECT_GROUP_OTHER_SKILL;
    LogMsg(2,
           "GmEffect::ActivateEffect() ERROR: Skill type %u could not be assigned to a sort group. (Skill: %u) \n "
           "PLEASE REPORT THIS ERROR IN THE FORUMS!",
           type, skill);
    return EFFECT_GROUP_UNSORTED;
}

uint32_t EffectSortGroup(uint32_t code) {
    ASSERT_MSG(code && EffectIsIcon(code), "effectCode && effectCode < CTL_EFFECT_UPKEEP_TERM");
    // The single codes are taken out first, because the range test below would treat them as
    // upkeeps or skills.
    switch (code) {
    case CTL_EFFECT_MISSION:
        return EFFECT_GROUP_MISSION;
    case CTL_EFFECT_MORALE:
        return EFFECT_GROUP_MORALE;
    case CTL_EFFECT_VALUE:
        return EFFECT_GROUP_VALUE;
    default:
        break;
    }
    return code >= CTL_EFFECT_UPKEEP_FIRST ? EFFECT_GROUP_UPKEEP : EffectSkillGroup(code - CTL_EFFECT_SKILL_FIRST);
}

// Where icons go: the side of one, how many fit along each axis.
struct EffectGrid {
    float side;
    uint32_t nx;
    uint32_t ny;
};

// A panel of 200 by 60 with icons of 52 gives side 52, three across and one down. The side is at
// least 1, so an empty panel causes no division by zero, though its counts may be 0.
EffectGrid EffectGridOf(float width, float height, float iconSize) {
    float side = std::max(1.0f, std::min({width, height, iconSize}));
    return {side, uint32_t(std::max(0.0f, std::floor(width / side))),
            uint32_t(std::max(0.0f, std::floor(height / side)))};
}

class GmEffect : public UiCtlBase {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(ThisFrame(), 0, ~0u);
        // These messages arrive for other agents as well; OnMessage drops those that are not about
        // the panel's agent.
        for (uint32_t msgId : {UI_MSG_AGENT_KEY_VALUE, UI_MSG_CHAR_MORALE_CHANGED, UI_MSG_BUFF_TARGET_ADDED,
                               UI_MSG_BUFF_SOURCE_ADDED})
            FrameSubscribe(ThisFrame(), msgId);
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (!EffectIsIcon(note.childCode))
            return;
        // Activating may move the icon to the end of its group. Removing destroys the frame, which
        // frees its code, so the same effect can get a new icon later.
        if (note.notifyId == GM_EFFECT_NOTIFY_ACTIVATE)
            ActivateEffect(note.childId, note.childCode);
        else if (note.notifyId == GM_EFFECT_NOTIFY_REMOVE)
            FrameDestroy(note.childId);
    }

    // Works out which half of the screen the panel's centre lies in, y growing upwards. With a
    // root of 1000 by 800, a centre at (700, 100) is right and lower, so icons start at the bottom
    // right and run left and up.
    void OnMoved(void* data) override {
        const auto& moved = *static_cast<const FrameMsgMoved*>(data);
        Vec2 centre;
        FrameConvertPoint(&centre, ThisFrame(), Vec2{moved.width / 2, moved.height / 2}, 0);
        Vec2 root = FrameGetRootSize();
        uint32_t flags = (centre.x >= root.x / 2 ? GM_EFFECT_ORIENT_RIGHT : 0) |
                         (centre.y < root.y / 2 ? GM_EFFECT_ORIENT_LOWER : 0) |
                         (moved.width < moved.height ? GM_EFFECT_ORIENT_VERTICAL : 0);
        // Moves that keep the orientation stop here, sparing the icons a message and the panel a
        // new layout.
        if (flags == m_orientation)
            return;
        m_orientation = flags;
        for (uint32_t icon = FirstIcon(); icon; icon = NextIcon(icon))
            FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ORIENT, reinterpret_cast<void*>(uintptr_t(flags)), nullptr);
        FrameInvalidateLayout(ThisFrame());
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth;
        const float height = layout.clientHeight;
        const EffectGrid grid = EffectGridOf(width, height, m_iconSize);
        const float s = grid.side;
        // Icons grow away from the nearer screen edges.
        const Vec2 start = {m_orientation & GM_EFFECT_ORIENT_RIGHT ? width - s : 0,
                            m_orientation & GM_EFFECT_ORIENT_LOWER ? 0 : height - s};
        const Vec2 step = {m_orientation & GM_EFFECT_ORIENT_RIGHT ? -s : s,
                           m_orientation & GM_EFFECT_ORIENT_LOWER ? s : -s};
        // A square panel counts as horizontal, as it does in OnMeasure and in the orientation
        // flags; the three tests must agree.
        const bool horizontal = height <= width;
        const uint32_t perLine = std::max(1u, horizontal ? grid.nx : grid.ny);
        // With room for one line only, icons run on past the edge instead of wrapping. At 200 by
        // 60 the fourth icon from the left starts at 156 and ends at 208.
        const bool wraps = (horizontal ? grid.ny : grid.nx) > 1;
        Vec2 point = start;
        uint32_t inLine = 0;
        for (uint32_t icon = FirstIcon(); icon; icon = NextIcon(icon)) {
            // Wrapping waits until another icon needs a place. The coordinate along the line
            // returns to the start and the other moves on by one icon.
            if (inLine == perLine && wraps) {
                inLine = 0;
                (horizontal ? point.x : point.y) = horizontal ? start.x : start.y;
                (horizontal ? point.y : point.x) += horizontal ? step.y : step.x;
            }
            FrameSetSize(icon, Vec2{s, s});
            FrameSetPosition(icon, point);
            (horizontal ? point.x : point.y) += horizontal ? step.x : step.y;
            ++inLine;
        }
    }

    // Fills the short side first and asks for only as much of the long side as the icons need.
    // Five icons offered 400 by 110 make two rows of 52 and three columns, so the result is 156 by
    // 104, which OnLayout fills with three icons and then two.
    void OnMeasure(void* data) override {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        const float w = measure.availWidth;
        const float h = measure.availHeight;
        if (FrameTestStyles(ThisFrame(), GM_EFFECT_STYLE_LARGE)) {
            *measure.result = {w, h};
            return;
        }
        const EffectGrid grid = EffectGridOf(w, h, m_iconSize);
        uint32_t n = 0;
        for (uint32_t icon = FirstIcon(); icon; icon = NextIcon(icon))
            ++n;
        const bool wide = w >= h;
        // A side offered below one icon still holds one, else no count of lines follows.
        const uint32_t a = std::max(1u, wide ? grid.ny : grid.nx);
        const uint32_t b = wide ? grid.nx : grid.ny;
        const float first = float(std::min(n, a)) * grid.side;
        const float lines = float(b > 1 ? (n + a - 1) / a : 1) * grid.side;
        *measure.result = wide ? Vec2{lines, first} : Vec2{first, lines};
    }

    // The panel's own messages and the UI messages it reads; false for others.
    bool OnMessage(uint32_t msgId, void* data);

private:
    uint32_t FirstIcon() const { return SkipOthers(FrameGetRelative(ThisFrame(), FRAME_REL_FIRST_CHILD, 0)); }
    uint32_t NextIcon(uint32_t icon) const {
        return SkipOthers(FrameGetRelative(ThisFrame(), FRAME_REL_NEXT_SIBLING, icon));
    }
    // Returns the child itself if it is an icon, otherwise the next sibling that is one, or 0 at
    // the end, which stops the icon loops.
    uint32_t SkipOthers(uint32_t child) const {
        while (child && !EffectIsIcon(FrameGetChildCode(child)))
            child = FrameGetRelative(ThisFrame(), FRAME_REL_NEXT_SIBLING, child);
        return child;
    }

    void OnAgentMessage(uint32_t msgId, const void* data);
    void SetAgent(uint32_t agent);
    void SetIconSize(float size);
    void CreateIcon(uint32_t code, FrameProc proc, void* param);
    void ActivateEffect(uint32_t icon, uint32_t code);
    void AddSkill(const CharCliBuffTarget& record);
    void AddUpkeep(const CharCliBuffSource& record);
    void EnsureValueIcon();
    void EnsureMoraleIcon();
    bool IsUpkeep() const { return FrameTestStyles(ThisFrame(), GM_EFFECT_STYLE_UPKEEP) != 0; }

    // 0 means no agent: the panel is then empty and agent messages are ignored.
    uint32_t m_agentId = 0;
    // Only ever counts up, so the icon created or moved last gets the highest depth.
    int32_t m_depth = 0;
    float m_iconSize = EFFECT_ICON_SIZE;
    // The flags last sent to the icons; CreateIcon hands them to new icons, which missed that
    // message.
    uint32_t m_orientation = 0;
};

void GmEffect::SetAgent(uint32_t agent) {
    if (agent == m_agentId)
        return;
    // Stored before the refill, because the functions that add icons read it. The old children go
    // first, since their codes would otherwise block the new agent's icons.
    m_agentId = agent;
    FrameDestroyChildren(ThisFrame());
    if (!agent)
        return;
    uint32_t iterator = 0;
    if (IsUpkeep()) {
        while (const CharCliBuffSource* record = CharCliBuffSourceEnum(agent, &iterator))
            AddUpkeep(*record);
        return;
    }
    EnsureValueIcon();
    EnsureMoraleIcon();
    while (const CharCliBuffTarget* record = CharCliBuffTargetEnum(agent, &iterator))
        AddSkill(*record);
}

void GmEffect::SetIconSize(float size) {
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    FrameInvalidateLayout(ThisFrame());
    FrameUpdateLayout(ThisFrame());
}

// The code must not be in use yet, so callers look for an existing child first. A frame that
// cannot be created is dropped silently.
void GmEffect::CreateIcon(uint32_t code, FrameProc proc, void* param) {
    ASSERT_MSG(!FrameGetChild(ThisFrame(), code), "!FrameGetChild(ThisFrame(), effectCode)");
    uint32_t style =
        EFFECT_ICON_STYLE | (FrameTestStyles(ThisFrame(), GM_EFFECT_STYLE_ICON_BIT) ? EFFECT_ICON_STYLE_BIT : 0);
    uint32_t icon = FrameCreate(ThisFrame(), style, code, proc, param, nullptr);
    if (!FrameIsValid(icon))
        return;
    FrameSetDepth(icon, m_depth++);
    FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ORIENT, reinterpret_cast<void*>(uintptr_t(m_orientation)), nullptr);
    // Marks the icon as new for ActivateEffect below, which then sorts it and lets it pop in even
    // if it is already in the right place.
    FrameSetUserData(icon, EFFECT_GROUP_UNSORTED);
    FrameMoveRelative(icon, 0, 0);
    ActivateEffect(icon, code);
}

void GmEffect::ActivateEffect(uint32_t icon, uint32_t code) {
    uint32_t group = uint32_t(FrameGetUserData(icon));
    const bool first = group == EFFECT_GROUP_UNSORTED;
    if (first) {
        group = EffectSortGroup(code);
        // Stored before the walk below, which passes over this icon too: with the unsorted value
        // still in place, the walk could stop at the icon itself.
        FrameSetUserData(icon, group);
    }
    // Finds the first icon of a later group, so the icon goes last within its own. With groups 0,
    // 3, 3 and 5, one of group 3 goes right before the 5.
    uint32_t before = FirstIcon();
    while (before && uint32_t(FrameGetUserData(before)) <= group)
        before = NextIcon(before);
    // An icon already in place is not moved, and unless it is new it does not pop in again either.
    if (FrameGetRelative(ThisFrame(), FRAME_REL_NEXT_SIBLING, icon) != before) {
        FrameMoveRelative(icon, 1, before);
        FrameInvalidateLayout(ThisFrame());
    } else if (!first) {
        return;
    }
    FrameSendMessage(icon, GM_EFFECT_ICON_MSG_POP_IN, nullptr, nullptr);
    FrameSetDepth(icon, m_depth++);
}

void GmEffect::AddSkill(const CharCliBuffTarget& record) {
    // Skill ids come from the server: only those of the skill table have an icon.
    if (!record.skill || record.skill >= CONST_SKILLS) {
        LogMsg(2, "GmEffect: effect of skill %u on agent %u ignored", record.skill, m_agentId);
        return;
    }
    // This skill shares the mission icon, so the skill's own code stays unused.
    if (record.skill == EFFECT_MISSION_SKILL) {
        if (!FrameGetChild(ThisFrame(), CTL_EFFECT_MISSION))
            CreateIcon(CTL_EFFECT_MISSION, GmEffectMissionIconProc, reinterpret_cast<void*>(uintptr_t(m_agentId)));
    } else if (!FrameGetChild(ThisFrame(), CTL_EFFECT_SKILL_FIRST + record.skill)) {
        // Lives only until this block ends, so the icon has to take what it needs from it while
        // being created.
        GmEffectSkillIconCreate create = {m_agentId, record.skill};
        CreateIcon(CTL_EFFECT_SKILL_FIRST + record.skill, GmEffectSkillIconProc, &create);
        // Looked up again because CreateIcon reports no failure; without an icon there is nothing
        // to send the record to.
        if (uint32_t icon = FrameGetChild(ThisFrame(), CTL_EFFECT_SKILL_FIRST + record.skill))
            FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ADD_EFFECT, const_cast<CharCliBuffTarget*>(&record), nullptr);
    }
    if (ConstSkillGet(record.skill)->type != EFFECT_NO_GUIDE_TYPE)
        HelpGuideAddSkill(record.skill);
}

// The id is tested before it is added to the first upkeep code, so a huge id cannot wrap around
// into another icon's code. Unlike in AddSkill, skill 0 is accepted.
void GmEffect::AddUpkeep(const CharCliBuffSource& record) {
    // Buff and skill ids come from the server: a buff id must fit the icons' codes.
    if (!record.buffId || record.buffId >= CTL_EFFECT_UPKEEP_TERM - CTL_EFFECT_UPKEEP_FIRST ||
        record.skill >= CONST_SKILLS) {
        LogMsg(2, "GmEffect: upkeep %u of skill %u by agent %u ignored", record.buffId, record.skill, m_agentId);
        return;
    }
    // Each buff id has one icon, and CreateIcon asserts that its code is free, so a repeated
    // record stops here.
    if (FrameGetChild(ThisFrame(), CTL_EFFECT_UPKEEP_FIRST + record.buffId)) {
        LogMsg(2, "GmEffect: upkeep %u of agent %u shown already", record.buffId, m_agentId);
        return;
    }
    GmEffectUpkeepIconCreate create = {m_agentId, record};
    CreateIcon(CTL_EFFECT_UPKEEP_FIRST + record.buffId, GmEffectUpkeepIconProc, &create);
}

// Called on every change of the value but creates the icon only once, when the value is not zero.
// Taking it away is left to the remove note in OnChildNotify.
void GmEffect::EnsureValueIcon() {
    ASSERT_MSG(m_agentId, "m_agentId");
    if (CharCliAgentGetKeyValue(m_agentId) && !FrameGetChild(ThisFrame(), CTL_EFFECT_VALUE))
        CreateIcon(CTL_EFFECT_VALUE, GmEffectValueIconProc, reinterpret_cast<void*>(uintptr_t(m_agentId)));
}

void GmEffect::EnsureMoraleIcon() {
    if (GmEffectMoraleShown(CharCliAgentGetMorale(m_agentId)) && !FrameGetChild(ThisFrame(), CTL_EFFECT_MORALE))
        CreateIcon(CTL_EFFECT_MORALE, GmEffectMoraleIconProc, reinterpret_cast<void*>(uintptr_t(m_agentId)));
}

bool GmEffect::OnMessage(uint32_t msgId, void* data) {
    switch (msgId) {
    case GM_EFFECT_MSG_SET_AGENT:
        SetAgent(*static_cast<const uint32_t*>(data));
        return true;
    case GM_EFFECT_MSG_SET_ICON_SIZE:
        SetIconSize(*static_cast<const float*>(data));
        return true;
    case UI_MSG_AGENT_KEY_VALUE:
    case UI_MSG_CHAR_MORALE_CHANGED:
    case UI_MSG_BUFF_TARGET_ADDED:
    case UI_MSG_BUFF_SOURCE_ADDED:
        // Relies on the data of all four messages starting with the agent id. The test for 0 keeps
        // a panel without an agent from matching a message about agent 0.
        if (m_agentId && *static_cast<const uint32_t*>(data) == m_agentId)
            OnAgentMessage(msgId, data);
        return true;
    default:
        return false;
    }
}

void GmEffect::OnAgentMessage(uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_MSG_AGENT_KEY_VALUE:
        if (!IsUpkeep())
            EnsureValueIcon();
        break;
    case UI_MSG_CHAR_MORALE_CHANGED:
        if (!IsUpkeep())
            EnsureMoraleIcon();
        break;
    case UI_MSG_BUFF_TARGET_ADDED:
        if (!IsUpkeep())
            AddSkill(*static_cast<const CharCliBuffMessage<CharCliBuffTarget>*>(data)->record);
        break;
    // Only the added buff source is left here, as OnMessage passes on just four messages. An
    // upkeep panel takes this one alone, other panels the three above.
    default:
        if (IsUpkeep())
            AddUpkeep(*static_cast<const CharCliBuffMessage<CharCliBuffSource>*>(data)->record);
        break;
    }
}

}  // namespace

// Extended messages go to the panel first, but only while an instance exists; whatever it does not
// handle takes the usual control path.
uint32_t GmEffectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId >= FRAME_MSG_EX && hdr->param && *hdr->param &&
        UiCtlInstanceFromParam<GmEffect>(hdr)->OnMessage(hdr->msgId, data))
        return 0;
    return UiCtlInstance<GmEffect>(hdr, data, result);
}
