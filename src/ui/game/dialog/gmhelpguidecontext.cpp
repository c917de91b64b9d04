// The help guide's memory of recent maps and skills (gmhelpguide.h).
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/dialog/gmhelpguideint.h"

namespace gmhelpguidecontext {

// The guide's memory, one per process through s_context and owning both lists. HelpGuideAddMission
// and HelpGuideAddSkill check their ids and hand them to MakeMostRecent, so each list runs from
// the most recent entry at the head to the least recent at the tail; HelpGuideMissionNext and
// HelpGuideSkillNext walk them in that order.
struct HelpGuideContext {
    TList<HelpGuideMission> missions{PriqLinkOffset(&HelpGuideMission::link)};
    TList<HelpGuideSkill> skills{PriqLinkOffset(&HelpGuideSkill::link)};
};

HelpGuideContext* s_context;

// Asserts on a call before HelpGuideContextCreate or after HelpGuideContextDestroy.
HelpGuideContext* Context() {
    ASSERT_MSG(s_context, "HelpGuide::s_context");
    return s_context;
}

template <class Entry>
void FreeAll(TList<Entry>* list) {
    // The loop relies on a deleted entry leaving its list through its link: Head then answers the
    // next one, until null ends it.
    while (Entry* entry = list->Head())
        MemDeleteObject(entry);
}

// Most recent first: a repeat of the first entry changes nothing and publishes nothing; any other
// key moves or joins at the front, pushing out the least recent one when the list is full.
template <class Entry, class Matches, class Fill>
const Entry* MakeMostRecent(TList<Entry>* list, uint32_t limit, uint32_t changedMsg, Matches matches, Fill fill) {
    Entry* first = list->Head();
    if (first && matches(*first))
        return first;
    Entry* found = first;
    // When the search runs off the end, this is the list's length; after a hit it is a partial
    // count that nothing reads.
    uint32_t count = 0;
    for (; found && !matches(*found); found = list->Next(found))
        ++count;
    if (!found) {
        // With a limit of 3 and the list C B A, a new D deletes A first and is then linked in
        // front: D C B.
        if (count == limit)
            MemDeleteObject(list->Tail());
        found = MemNewObject<Entry>(__FILE__, __LINE__);
        fill(found);
    }
    list->Link(found, LIST_LINK_AFTER);
    // Sent after the link, because the groups refill inside their handlers and must read the new
    // order.
    FrameBroadcast(changedMsg, nullptr, 0);
    return found;
}

}  // namespace gmhelpguidecontext

void HelpGuideContextCreate() {
    ASSERT_MSG(!gmhelpguidecontext::s_context, "!HelpGuide::s_context");
    gmhelpguidecontext::s_context = MemNewObject<gmhelpguidecontext::HelpGuideContext>(__FILE__, __LINE__);
}

void HelpGuideContextDestroy() {
    HelpGuideContextReset();
    MemDeleteObject(gmhelpguidecontext::s_context);
    gmhelpguidecontext::s_context = nullptr;
}

// Broadcasts nothing: groups already filled keep their entries until another message refills them.
void HelpGuideContextReset() {
    gmhelpguidecontext::FreeAll(&gmhelpguidecontext::Context()->missions);
    gmhelpguidecontext::FreeAll(&gmhelpguidecontext::Context()->skills);
}

// The answered entry belongs to the list and is gone once it is pushed out or the context is
// reset. Both ids form the key, so one missionId with two missionMap values makes two entries.
const HelpGuideMission* HelpGuideAddMission(uint32_t missionId, uint32_t missionMap) {
    gmhelpguidecontext::HelpGuideContext* context = gmhelpguidecontext::Context();
    // Both come from the server's map records.
    if (missionId >= MISSIONS || missionMap >= MISSION_MAPS) {
        LogMsg(HELP_GUIDE_WARNING, "HelpGuide: map %u of kind %u is no map the guide can show; skipped", missionId,
               missionMap);
        return nullptr;
    }
    return gmhelpguidecontext::MakeMostRecent(
        &context->missions, HELP_GUIDE_RECENT_MAPS, UI_MSG_HELP_GUIDE_MAPS_CHANGED,
        [&](const HelpGuideMission& entry) { return entry.missionId == missionId && entry.missionMap == missionMap; },
        [&](HelpGuideMission* entry) {
            entry->missionId = missionId;
            entry->missionMap = missionMap;
        });
}

const HelpGuideSkill* HelpGuideAddSkill(uint32_t skillId) {
    gmhelpguidecontext::HelpGuideContext* context = gmhelpguidecontext::Context();
    // The skills group passes remembered ids to ConstSkillGet without another check, so this test
    // is what keeps them in range.
    if (skillId >= CONST_SKILLS) {
        LogMsg(HELP_GUIDE_WARNING, "HelpGuide: skill %u is no skill the guide can show; skipped", skillId);
        return nullptr;
    }
    return gmhelpguidecontext::MakeMostRecent(
        &context->skills, HELP_GUIDE_RECENT_SKILLS, UI_MSG_HELP_GUIDE_SKILLS_CHANGED,
        [&](const HelpGuideSkill& entry) { return entry.skillId == skillId; },
        [&](HelpGuideSkill* entry) { entry->skillId = skillId; });
}

// Null starts the walk at the head, and null is answered past the last entry. The entry passed in
// must still be in the list.
const HelpGuideMission* HelpGuideMissionNext(const HelpGuideMission* entry) {
    const TList<HelpGuideMission>& list = gmhelpguidecontext::Context()->missions;
    return entry ? list.Next(entry) : list.Head();
}

const HelpGuideSkill* HelpGuideSkillNext(const HelpGuideSkill* entry) {
    const TList<HelpGuideSkill>& list = gmhelpguidecontext::Context()->skills;
    return entry ? list.Next(entry) : list.Head();
}
