// The game context of gmcontext.h.
#include "ui/game/gmcontext.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "ui/game/autotourn/atncontext.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/dialog/gmperson.h"
#include "ui/game/guild/guildcontext.h"
#include "ui/game/observe/obcontext.h"
#include "ui/game/quest/questgroup.h"

namespace {

const uint32_t HERO_COMMANDERS_RESERVED = 7;
const uint32_t HERO_COMMANDERS_CHUNK = 21;
const uint32_t NAME_FILTER_CHUNK = 128;

GmContext* s_context;

// The filter ends up with one element, not none, so its data can be read as an empty string at any
// time.
void EmptyFilter(TArray<wchar_t>* filter) {
    filter->SetCount(0);
    filter->Add(0);
}

// Works on the context it is given because GmContextCreate calls it before s_context is set. The
// object is emptied in place, so pointers to it stay valid across a reset.
void Reset(GmContext* context) {
    for (uint32_t& page : context->deckBuilderPages)
        page = 0;
    context->heroCommanders.SetCount(0);
    for (uint32_t& hero : context->heroCommanderSlot)
        hero = 0;
    context->worldMapZoom = 1.0f;
    context->battleKind = GM_BATTLE_KIND_NONE;
    EmptyFilter(&context->nameFilterA);
    EmptyFilter(&context->nameFilterB);
    context->partySearchTab = 0;
}

}  // namespace

void GmContextCreate() {
    ASSERT_MSG(!s_context, "!s_context");
    GmContext* context = MemNewObject<GmContext>(__FILE__, __LINE__);
    context->heroCommanders.SetChunk(HERO_COMMANDERS_CHUNK);
    // These seven entries are no heroes: Reset, called below, takes the count back to 0.
    context->heroCommanders.SetCount(HERO_COMMANDERS_RESERVED);
    context->nameFilterA.SetChunk(NAME_FILTER_CHUNK);
    context->nameFilterB.SetChunk(NAME_FILTER_CHUNK);
    Reset(context);
    // Set before the windows' memories are made, so GmContextGet already works while they are
    // being created.
    s_context = context;
    AtnContextCreate();
    GuildContextCreate();
    HelpGuideContextCreate();
    ObContextCreate();
    PersonContextCreate();
    QuestGroupsCreate();
}

void GmContextDestroy() {
    // The windows' memories go first, while the context still exists. Clearing the pointer at the
    // end lets GmContextCreate pass its assertion again.
    AtnContextDestroy();
    GuildContextDestroy();
    HelpGuideContextDestroy();
    ObContextDestroy();
    PersonContextDestroy();
    QuestGroupsDestroy();
    MemDeleteObject(s_context);
    s_context = nullptr;
}

void GmContextReset() {
    AtnContextReset();
    GuildContextReset();
    HelpGuideContextReset();
    ObContextReset();
    PersonContextReset();
    // The skill lists are only reset here, not made or ended with the context. The quest groups
    // are left out, so they carry over.
    SkillListContextReset();
    Reset(GmContextGet());
}

GmContext* GmContextGet() {
    ASSERT_MSG(s_context, "s_context");
    return s_context;
}
