// HelpEntryGroupProc of gmhelpguideint.h: a group of reference links, filled from the client
// modules and filled again whenever they announce a change of what it lists.
#include <iterator>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/bitarray.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextsel.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/dialog/gmhelpguideint.h"
#include "ui/uictlgroupheader.h"
#include "ui/uictlweblink.h"

namespace gmhelpguidegroup {

// Used both to list the bar's skills and to leave them out of the recent ones.
const uint32_t SKILL_BAR_SLOTS = 8;
const uint32_t RECENT_SKILLS_SHOWN = 10;
// The reference site names challenges below this; the link refuses others.
const uint32_t CHALLENGES = 1440;
const uint32_t CAPTION_CHARS = 128;
const float ENTRIES_INDENT = 18;
// The header's text and the entries decide the group's height: their changes reach the page.
const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;

const uint32_t TEXT_NEUTRAL = 3;
const uint32_t TEXT_LITERAL = 8;
const uint32_t TEXT_PROFESSION = 70157;
const uint32_t TEXT_MAP = 70139;
const uint32_t TEXT_NONE = 0;

// Header captions, indexed by m_groupType: the order has to follow the group type values.
const uint32_t GROUP_NAMES[HELP_ENTRY_GROUP_TYPES] = {69095, 70159, 70160, 70161, 70162, 69096};

// The general pages: their captions and the fixed pages they open.
const struct {
    uint32_t text;
    uint32_t urlId;
} GENERAL_PAGES[] = {{69093, 4}, {69091, 5}, {70158, 19}, {69090, 3}, {91435, 39}};

// The kind of a map for its caption, by mission type: on the map beyond the outpost (column 1) and
// in the outpost (column 0). TEXT_NONE: the combination has no kind text.
const uint32_t MAP_KIND_TEXTS[][MISSION_MAPS] = {
    {70144, 70143},        // 0
    {70151, 70150},        // 1
    {TEXT_NONE, 70145},    // 2
    {TEXT_NONE, 70146},    // 3
    {70147, TEXT_NONE},    // 4
    {70149, 70148},        // 5
    {70149, 70148},        // 6
    {70149, 70148},        // 7
    {70149, 70148},        // 8
    {70149, 70148},        // 9
    {70152, TEXT_NONE},    // 10
    {70154, 70153},        // 11
    {70151, 70150},        // 12
    {70155, TEXT_NONE},    // 13
    {TEXT_NONE, TEXT_NONE},  // 14
    {70142, TEXT_NONE},    // 15
    {70141, 70140},        // 16
    {TEXT_NONE, TEXT_NONE},  // 17
    {TEXT_NONE, 71286},    // 18
    {77604, TEXT_NONE},    // 19
    {TEXT_NONE, 3},        // 20
};

// Which messages refill which group types.
const struct {
    // The table is read twice: OnCreate subscribes to the rows of its own type, and IsRefreshOf
    // matches incoming messages against them, so one new row does both. A message that concerns
    // two types takes two rows. HELP_ENTRY_GROUP_GENERAL has none, as its pages are fixed.
    uint32_t msgId;
    uint32_t groupType;
} REFRESHES[] = {
    {UI_MSG_CHALLENGE_UPDATED, HELP_ENTRY_GROUP_CHALLENGES},
    {UI_MSG_CHALLENGE_REMOVED, HELP_ENTRY_GROUP_CHALLENGES},
    {UI_MSG_QUEST_ADDED, HELP_ENTRY_GROUP_CHALLENGES},
    {UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_ALLIANCE_CLEARED, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_PLAYER_GUILD, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_CHANGED, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_READY, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_INVITE_ADDED, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_GUILD_INVITE_REMOVED, HELP_ENTRY_GROUP_ALLIANCE},
    {UI_MSG_HELP_GUIDE_MAPS_CHANGED, HELP_ENTRY_GROUP_MAPS},
    {UI_MSG_HELP_GUIDE_SKILLS_CHANGED, HELP_ENTRY_GROUP_SKILLS},
    {UI_MSG_SKILLBAR_CHANGED, HELP_ENTRY_GROUP_SKILLS},
    {UI_MSG_SKILLBAR_CHANGED, HELP_ENTRY_GROUP_CHARACTER},
    {UI_MSG_CHAR_PROFESSION_CHANGED, HELP_ENTRY_GROUP_CHARACTER},
};

// One state per group type, shared by every group while any lives.
TBitArray* s_groupTypeOpenBits;

// Groups 0 and 1 keep their entries in the natural order of their shown texts.
uint32_t CompareEntries(uint32_t frameA, uint32_t frameB) {
    // The buffers start zeroed, so a caption that is not filled in compares as an empty text.
    wchar_t textA[CAPTION_CHARS] = {};
    wchar_t textB[CAPTION_CHARS] = {};
    UiCtlWebLinkCaption captionA = {textA, CAPTION_CHARS};
    UiCtlWebLinkCaption captionB = {textB, CAPTION_CHARS};
    FrameSendMessage(frameA, UI_CTL_WEB_LINK_MSG_GET_CAPTION, &captionA, nullptr);
    FrameSendMessage(frameB, UI_CTL_WEB_LINK_MSG_GET_CAPTION, &captionB, nullptr);
    // 1 means that A belongs after B. Equal texts answer 0 in both directions.
    return CtlTextSelectableCompare(textA, textB) > 0;
}

bool IsRefreshOf(uint32_t msgId, uint32_t groupType) {
    for (const auto& refresh : REFRESHES)
        if (refresh.msgId == msgId && refresh.groupType == groupType)
            return true;
    return false;
}

// Decides both whether the list gets a sort handler and whether a decoded caption sorts it again.
bool IsSorted(uint32_t groupType) {
    return groupType == HELP_ENTRY_GROUP_CHALLENGES || groupType == HELP_ENTRY_GROUP_ALLIANCE;
}

// Agent 0 is refused on purpose: AgentOf answers 0 for a null payload, which would otherwise match
// when no agent is controlled.
bool IsControlled(uint32_t agent) {
    const uint32_t controlled = CharCliAgentGetControlled();
    return controlled && agent == controlled;
}

// The agent of a skill-bar or profession message: its payload's first word.
uint32_t AgentOf(const void* payload) {
    return payload ? *static_cast<const uint32_t*>(payload) : 0;
}

// One group of links, rebuilt as a whole rather than patched: OnCreate and the subscribed messages
// call Refill, which clears the list and reads the client modules again. The ways of filling it
// all end in AddEntry, which counts the entries that have a page; the parent is notified when that
// count leaves or reaches 0. The open state lives in s_groupTypeOpenBits, outside the instance, so
// it outlasts a single group. Place and Measure share Measured and EntriesWidth, so the height
// asked for matches the height used.
class HelpEntryGroup : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The type is carried in the pointer value itself; nothing is dereferenced. It is checked
        // before it indexes GROUP_NAMES.
        m_groupType = uint32_t(uintptr_t(createParam));
        ASSERT_MSG(m_groupType < HELP_ENTRY_GROUP_TYPES, "m_groupType < HELP_ENTRY_GROUP_TYPES");
        // The header is optional. Without the style Child answers 0 for it, which Measured and
        // Place allow for.
        if (FrameTestStyles(m_frameId, HELP_ENTRY_GROUP_STYLE_HEADER)) {
            const uint32_t header = FrameCreate(m_frameId, CHILD_STYLE, HELP_ENTRY_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc,
                                                const_cast<wchar_t*>(TextEncode(GROUP_NAMES[m_groupType])), nullptr);
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN,
                             reinterpret_cast<void*>(uintptr_t(HelpEntryGroupTypeIsOpen(m_groupType))), nullptr);
        }
        const uint32_t entries =
            FrameCreate(m_frameId, CHILD_STYLE, HELP_ENTRY_GROUP_CHILD_ENTRIES, CtlFrameListProc, nullptr, nullptr);
        // A closed group hides its list but still fills it, so the page count does not depend on
        // the open state.
        FrameShow(entries, HelpEntryGroupTypeIsOpen(m_groupType));
        // Set before the first Refill, so that the handler is in place when entries arrive.
        if (IsSorted(m_groupType))
            CtlFrameListSetSortHandler(entries, CompareEntries);
        for (const auto& refresh : REFRESHES)
            if (refresh.groupType == m_groupType)
                FrameSubscribe(m_frameId, refresh.msgId);
        // Comes last because it needs the entries child. It can already send
        // HELP_ENTRY_GROUP_NOTIFY_PAGES to the parent while this group is still being created.
        Refill();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case HELP_ENTRY_GROUP_MSG_PAGES_ARE_AVAILABLE:
            *static_cast<uint32_t*>(result) = m_availablePageCount != 0;
            return true;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE:
            Measure(static_cast<FrameMsgMeasure*>(data));
            *answer = 0;
            return true;
        case UI_MSG_SKILLBAR_CHANGED:
        case UI_MSG_CHAR_PROFESSION_CHANGED:
            // These two messages carry an agent, and another agent's bar or profession changes
            // nothing shown here. No type check is needed, since a group subscribes to them just
            // when REFRESHES pairs them with its type.
            if (IsControlled(AgentOf(data)))
                Refill();
            return false;
        default:
            // Other frame messages end up here too; without a row for this group type they change
            // nothing.
            if (IsRefreshOf(hdr->msgId, m_groupType))
                Refill();
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Entries() const { return Child(HELP_ENTRY_GROUP_CHILD_ENTRIES); }

    static bool HasPage(uint32_t entry) {
        // Starts at 0, so a link that leaves the result alone counts as having no page.
        uint32_t available = 0;
        FrameSendMessage(entry, UI_CTL_WEB_LINK_MSG_IS_AVAILABLE, nullptr, &available);
        return available != 0;
    }

    // Removes the first item until none is left, keeping the page count in step. With three
    // entries of which two have pages, the count goes 2, 1, 0 and the parent is told once, at 0. A
    // refill that has pages before and after therefore sends 0 and then 1.
    void Clear() {
        for (;;) {
            uint32_t entry = 0, code = 0;
            // On an empty list entry stays 0, which ends the loop.
            CtlFrameListGetItemRelative(Entries(), CTL_FRAMELIST_FIRST, 0, &entry, &code);
            if (!entry)
                break;
            // Asked before the removal, while the link's frame still exists.
            if (HasPage(entry) && --m_availablePageCount == 0)
                FrameNotify(m_frameId, HELP_ENTRY_GROUP_NOTIFY_PAGES, 0, nullptr);
            CtlFrameListRemoveItem(Entries(), code);
        }
        ASSERT_MSG(!m_availablePageCount, "!m_availablePageCount");
    }

    // Answers the new entry for its one set-up message.
    uint32_t AddEntry(const wchar_t* coded) {
        // The code keeps counting across refills, so a new entry does not take the code of one
        // just removed.
        const uint32_t code = m_nextEntryCode++;
        const uint32_t entry = CtlFrameListAddItem(Entries(), UI_CTL_WEB_LINK_STYLE_TALL, code, UiCtlWebLinkProc, nullptr);
        // The link is asked before it has a caption or a target, and Clear asks again once it has
        // both. The two answers must agree, or the count no longer returns to 0 and the assertion
        // in Clear fires.
        const bool page = HasPage(entry);
        if (page && ++m_availablePageCount == 1)
            FrameNotify(m_frameId, HELP_ENTRY_GROUP_NOTIFY_PAGES, 1, nullptr);
        // An entry without a page stays in the list, hidden, and Clear removes it like the others.
        CtlFrameListShowItem(Entries(), code, page);
        FrameSendMessage(entry, UI_CTL_WEB_LINK_MSG_SET_CAPTION, const_cast<wchar_t*>(coded), nullptr);
        return entry;
    }

    // The value is a plain number for pages, skills, professions and challenges, and an address
    // for maps and guilds, depending on the set-up message.
    void AddEntry(const wchar_t* coded, uint32_t setUp, uintptr_t value) {
        FrameSendMessage(AddEntry(coded), setUp, reinterpret_cast<void*>(value), nullptr);
    }

    void Refill() {
        Clear();
        switch (m_groupType) {
        case HELP_ENTRY_GROUP_CHALLENGES: AddChallenges(); break;
        case HELP_ENTRY_GROUP_ALLIANCE: AddAllianceGuilds(); break;
        case HELP_ENTRY_GROUP_MAPS:
            // Maps are not sorted by caption: they are added as the context holds them, most
            // recent first.
            for (const HelpGuideMission* map = HelpGuideMissionNext(nullptr); map; map = HelpGuideMissionNext(map))
                AddMapEntry(map->missionId, map->missionMap);
            break;
        case HELP_ENTRY_GROUP_SKILLS: AddRecentSkills(); break;
        case HELP_ENTRY_GROUP_CHARACTER: AddOwnCharacter(); break;
        case HELP_ENTRY_GROUP_GENERAL:
            for (const auto& page : GENERAL_PAGES)
                AddEntry(TextEncode(page.text), UI_CTL_WEB_LINK_MSG_SET_URL, page.urlId);
            break;
        default: ASSERT_NO_SWITCH_CASE(m_groupType);
        }
    }

    // The challenges and their names come from the server.
    void AddChallenges() {
        uint32_t index = 0;
        // A negative id ends the enumeration, so the casts to unsigned below see non-negative ids.
        // The index is the enumerator's own position, not a challenge id.
        for (int32_t id = CharCliChallengeEnum(&index); id >= 0; id = CharCliChallengeEnum(&index)) {
            CharCliChallengeText text = {};
            CharCliChallengeGetText(uint32_t(id), &text);
            // Id 1439 can pass and 1440 is skipped. The name is used directly as coded text, so it
            // must validate before it becomes a caption.
            if (uint32_t(id) >= CHALLENGES || !TextValidateCoded(text.name)) {
                LogMsg(HELP_GUIDE_WARNING, "HelpGuide: challenge %d has no page or no name; skipped", id);
                continue;
            }
            AddEntry(text.name, UI_CTL_WEB_LINK_MSG_SET_QUEST, uint32_t(id));
        }
        uint32_t objective = 0;
        // A single step is enough, as it just tests whether any objective text exists. If so, the
        // current map gets one link among the challenges and is sorted with them by caption.
        if (CharCliIdTextEnum(&objective) != CHAR_ID_TEXT_END)
            AddMapEntry(MissionCliGetMapId(), MissionCliGetMap());
    }

    // Each guild of the alliance once: the same name twice would be the same page twice.
    void AddAllianceGuilds() {
        // Holds borrowed name pointers for the length of this fill.
        TArray<const wchar_t*> added;
        for (const GuildCliAllianceEntry* entry = GuildCliAllianceNext(nullptr); entry;
             entry = GuildCliAllianceNext(entry)) {
            // Guild index 0 would read the own guild: the entry's guild has no record on this map.
            if (!entry->guildIndex)
                continue;
            const wchar_t* name = GuildCliGuildGetName(entry->guildIndex);
            // The name goes into a TEXT_LITERAL argument, so it has to be fit for a literal as
            // well as non-empty.
            if (!name || !name[0] || TextLiteralUnfit(name)) {
                LogMsg(HELP_GUIDE_WARNING, "HelpGuide: guild %u has no name a link can carry; skipped",
                       entry->guildIndex);
                continue;
            }
            // Names are compared by content, not by address or guild index: two entries with
            // different indices and equal names give one link.
            bool seen = false;
            for (const wchar_t* other : added)
                seen |= !StrCmp(other, name);
            if (seen)
                continue;
            added.Add(name);
            // The caption takes the name wrapped as coded text, while the link's target takes the
            // plain name.
            AddEntry(TextEncodeArgs(TEXT_LITERAL, TEXT_PARAM_STR1, name, TEXT_PARAM_END), UI_CTL_WEB_LINK_MSG_SET_GUILD,
                     reinterpret_cast<uintptr_t>(name));
        }
    }

    // The map's name and its kind; the current map's ids come from the server.
    void AddMapEntry(uint32_t missionId, uint32_t missionMap) {
        // Maps from the context have passed the same test in HelpGuideAddMission, but the current
        // map from AddChallenges has not. It guards the record lookup and the column of
        // MAP_KIND_TEXTS.
        if (missionId >= MISSIONS || missionMap >= MISSION_MAPS) {
            LogMsg(HELP_GUIDE_WARNING, "HelpGuide: map %u of kind %u is no map the guide can show; skipped", missionId,
                   missionMap);
            return;
        }
        const ConstMissionClientData* record = ConstMissionGetClientData(missionId);
        // Kind 11 with missionMap 1 gives 70153, and with missionMap 0 gives 70154. The table ends
        // at kind 20, so kind 21 gives TEXT_NONE instead of reading past it.
        uint32_t kindText = record->kind < std::size(MAP_KIND_TEXTS) ? MAP_KIND_TEXTS[record->kind][missionMap]
                                                                     : TEXT_NONE;
        // A missing kind text does not drop the entry: the map is still listed, with TEXT_NEUTRAL
        // in place of its kind. Kind 20 with missionMap 1 holds that same id in the table and so
        // gets there without the warning.
        if (kindText == TEXT_NONE) {
            LogMsgUnicode(HELP_GUIDE_WARNING,
                    L"CHelpEntryGroupFrame::CreateEntryForWikiMission() ERROR: There's no type string for missionId %u "
                    L"and missionMap (%u)",
                    missionId, missionMap);
            kindText = TEXT_NEUTRAL;
        }
        // Each segment has its own buffer, and both must live until the outer TextEncodeArgs has
        // read them.
        TArray<wchar_t> name, kind;
        const wchar_t* coded = TextEncodeArgs(TEXT_MAP, TEXT_PARAM_SEG1, TextEncodeTo(&name, record->name),
                                              TEXT_PARAM_SEG2, TextEncodeTo(&kind, kindText), TEXT_PARAM_END);
        // A local whose address is good only until this method returns, long enough for the set-up
        // message sent below.
        UiCtlWebLinkMission mission = {missionId, missionMap};
        AddEntry(coded, UI_CTL_WEB_LINK_MSG_SET_MISSION, reinterpret_cast<uintptr_t>(&mission));
    }

    // Does no range check: the id must be below CONST_SKILLS. AddOwnCharacter tests it, and the
    // recent skills were tested when HelpGuideAddSkill took them in.
    void AddSkillEntry(uint32_t skillId) {
        AddEntry(TextEncode(ConstSkillGet(skillId)->name), UI_CTL_WEB_LINK_MSG_SET_SKILL, skillId);
    }

    static bool IsOnSkillBar(uint32_t agent, uint32_t skillId) {
        // With no controlled agent nothing counts as on the bar, so no recent skill is left out.
        if (!agent)
            return false;
        // Tests before it decrements, so the unsigned slot runs from 7 down to 0 without wrapping
        // below zero.
        for (uint32_t slot = SKILL_BAR_SLOTS; slot-- > 0;) {
            uint32_t skill = 0, copy = 0;
            CharCliSkillbarGetSkill(agent, slot, &skill, &copy);
            if (skill == skillId)
                return true;
        }
        return false;
    }

    void AddRecentSkills() {
        const uint32_t agent = CharCliAgentGetControlled();
        uint32_t added = 0;
        // The limit counts added entries, not visited ones: if the two newest skills are on the
        // bar, the ten places go to the third newest onwards. As the choice depends on the bar,
        // UI_MSG_SKILLBAR_CHANGED refills this group too.
        for (const HelpGuideSkill* skill = HelpGuideSkillNext(nullptr); skill && added < RECENT_SKILLS_SHOWN;
             skill = HelpGuideSkillNext(skill)) {
            if (IsOnSkillBar(agent, skill->skillId))
                continue;
            AddSkillEntry(skill->skillId);
            ++added;
        }
    }

    void AddProfession(uint32_t profession) {
        // The server's profession record; 11 and above name none.
        if (profession >= CHAR_PROFESSIONS) {
            LogMsg(HELP_GUIDE_WARNING, "HelpGuide: profession %u has no page; skipped", profession);
            return;
        }
        TArray<wchar_t> name;
        AddEntry(TextEncodeArgs(TEXT_PROFESSION, TEXT_PARAM_SEG1,
                                TextEncodeTo(&name, ConstCharGetProfessionName(profession)), TEXT_PARAM_END),
                 UI_CTL_WEB_LINK_MSG_SET_PROFESSION, profession);
    }

    // Unsorted, so the order of the calls is the order of adding: primary profession, secondary
    // profession, then the bar from slot 0 to 7. Without a controlled agent the group stays empty.
    void AddOwnCharacter() {
        const uint32_t agent = CharCliAgentGetControlled();
        if (!agent)
            return;
        AddProfession(CharCliAgentGetPrimaryProfession(agent));
        // A secondary of 0 means there is none and adds no entry, whereas the primary is passed on
        // whatever its value.
        if (const uint32_t secondary = CharCliAgentGetSecondaryProfession(agent))
            AddProfession(secondary);
        for (uint32_t slot = 0; slot < SKILL_BAR_SLOTS; ++slot) {
            uint32_t skill = 0, copy = 0;
            CharCliSkillbarGetSkill(agent, slot, &skill, &copy);
            // 0 is an empty slot, an ordinary state that is skipped without a warning.
            if (!skill)
                continue;
            if (skill >= CONST_SKILLS) {
                LogMsg(HELP_GUIDE_WARNING, "HelpGuide: skill %u of the bar has no page; skipped", skill);
                continue;
            }
            AddSkillEntry(skill);
        }
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == HELP_ENTRY_GROUP_CHILD_HEADER && note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
            SetOpen(note.value != 0);
            return;
        }
        // A caption read before it was decoded sorted as empty: the entry takes its place again.
        if (note.childCode != HELP_ENTRY_GROUP_CHILD_ENTRIES || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM ||
            !IsSorted(m_groupType))
            return;
        // The list wraps its items' notifications: the outer value is the address of the link's
        // own record, which tells what happened.
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (item.notifyId == UI_CTL_WEB_LINK_NOTIFY_DECODED)
            CtlFrameListSort(Entries());
    }

    // Records the state for the whole type but shows or hides just this group's entries; other
    // groups of the type read the bit when they are created.
    void SetOpen(bool open) {
        ASSERT_MSG(s_groupTypeOpenBits, "sm_groupTypeOpenBits");
        if (open)
            BitArraySet(s_groupTypeOpenBits, m_groupType);
        else
            BitArrayClear(s_groupTypeOpenBits, m_groupType);
        FrameShow(Entries(), open);
        // Hiding the entries changes the height that Measure answers, so the layout has to be done
        // again.
        FrameUpdateLayout(m_frameId);
        FrameInvalidateLayout(m_frameId);
    }

    // A missing or hidden child measures 0 by 0. That is how a closed group shrinks to its header
    // and a group without a header leaves no gap for one.
    Vec2 Measured(uint32_t child, float width) const {
        Vec2 size = {0, 0};
        if (child && FrameIsShown(child))
            FrameMeasure(&size, child, Vec2{width, 0});
        return size;
    }

    // Clamped at 0: a width of 100 leaves 82 for the entries, and a width of 10 leaves 0 rather
    // than -8.
    float EntriesWidth(float width) const { return width > ENTRIES_INDENT ? width - ENTRIES_INDENT : 0; }

    // The header at the top left, the entries below it, indented.
    void Place(const FrameMsgLayout& layout) const {
        // Positions count up from the bottom edge. In a height of 100 with a header of 20, the
        // header sits at y 80 and the entries fill 0 to 80.
        const float width = layout.clientWidth, height = layout.clientHeight;
        const uint32_t header = Child(HELP_ENTRY_GROUP_CHILD_HEADER);
        const Vec2 headerSize = Measured(header, width);
        if (header)
            FrameSetRect(header, Vec2{0, height - headerSize.y}, Vec2{headerSize.x, headerSize.y});
        // If the header is taller than the space given, the entries get no height instead of a
        // negative one.
        const float below = height > headerSize.y ? height - headerSize.y : 0;
        FrameSetRect(Entries(), Vec2{ENTRIES_INDENT, 0}, Vec2{EntriesWidth(width), below});
    }

    // The entries are measured at the indented width Place will give them. For 300 available, a
    // header of 20 and entries that need 60 at width 282, the answer is 300 by 80.
    void Measure(FrameMsgMeasure* measure) const {
        const Vec2 headerSize = Measured(Child(HELP_ENTRY_GROUP_CHILD_HEADER), measure->availWidth);
        const Vec2 entriesSize = Measured(Entries(), EntriesWidth(measure->availWidth));
        *measure->result = Vec2{measure->availWidth, headerSize.y + entriesSize.y};
    }

    uint32_t m_groupType = 0;
    uint32_t m_nextEntryCode = 0;
    // The entries in the list that have a page, counted in a closed group as well. AddEntry raises
    // it and Clear brings it back to 0.
    uint32_t m_availablePageCount = 0;
};

}  // namespace gmhelpguidegroup

// Valid only between the class's init and shutdown messages, as the bits do not exist outside that
// span.
bool HelpEntryGroupTypeIsOpen(uint32_t groupType) {
    ASSERT_MSG(gmhelpguidegroup::s_groupTypeOpenBits, "sm_groupTypeOpenBits");
    return BitArrayTest(*gmhelpguidegroup::s_groupTypeOpenBits, groupType);
}

uint32_t HelpEntryGroupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The bits belong to the frame class, not to an instance, and must exist before the first
    // OnCreate reads them.
    case FRAME_MSG_CLASS_INIT:
        ASSERT_MSG(!gmhelpguidegroup::s_groupTypeOpenBits, "!sm_groupTypeOpenBits");
        gmhelpguidegroup::s_groupTypeOpenBits = MemNewObject<TBitArray>(__FILE__, __LINE__);
        for (uint32_t groupType = 0; groupType < HELP_ENTRY_GROUP_TYPES; ++groupType)
            BitArraySet(gmhelpguidegroup::s_groupTypeOpenBits, groupType);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        MemDeleteObject(gmhelpguidegroup::s_groupTypeOpenBits);
        // Cleared so that the next class init passes its assertion; it then starts with each type
        // open again.
        gmhelpguidegroup::s_groupTypeOpenBits = nullptr;
        return 0;
    default: return CtlInstanceProc<gmhelpguidegroup::HelpEntryGroup>(hdr, data, result);
    }
}
