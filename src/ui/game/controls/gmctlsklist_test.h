// For the skill list's tests only: a controlled character and heroes as the character client
// holds them after the server described them, and a frame that counts the group changes.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/gmapi.h"

const uint32_t SK_LIST_TEST_PLAYER = 21;
const uint32_t SK_LIST_TEST_AGENT = 5;

// The controlled character `SK_LIST_TEST_AGENT` and any heroes made, all gone at the end.
class SkListTestCharacters {
public:
    SkListTestCharacters() {
        const CharCliClassInfo info = {};
        CharCliPlayerSet(SK_LIST_TEST_PLAYER, SK_LIST_TEST_AGENT, &info, L"Lister");
        IMissionCliGetContext()->playerId = SK_LIST_TEST_PLAYER;
        CharCliAttribCreate(SK_LIST_TEST_AGENT, 100, 0);
    }
    ~SkListTestCharacters() {
        for (uint32_t agent : m_heroAgents)
            HeroRemoveAgent(agent);
        IMissionCliGetContext()->playerId = 0;
        CharCliContextReset();
        SkillListContextReset();
    }
    // Activates hero `hero` (1 to CHAR_HEROES) as `agent`, with an attribute state.
    void AddHero(uint32_t hero, uint32_t agent) {
        CharCliHeroData data = {};
        data.hero = hero;
        HeroDataAdd(&data);
        HeroActivate(hero, agent, 0, 0);
        CharCliAttribCreate(agent, 100, 0);
        m_heroAgents.push_back(agent);
    }

private:
    std::vector<uint32_t> m_heroAgents;
};

// Records every group change broadcast while it lives.
class SkListTestGroupChanges {
public:
    SkListTestGroupChanges() {
        s_changes = &m_changes;
        m_frame = FrameCreate(0, 0, 0, Proc, nullptr, nullptr);
        FrameSubscribe(m_frame, UI_MSG_SKILL_LIST_GROUP_OPEN);
    }
    ~SkListTestGroupChanges() {
        FrameDestroy(m_frame);
        s_changes = nullptr;
    }
    const std::vector<GmCtlSkListGroupOpen>& Changes() const { return m_changes; }

private:
    static uint32_t Proc(const FrameMsgHdr* hdr, void* data, void* result) {
        if (hdr->msgId == UI_MSG_SKILL_LIST_GROUP_OPEN && s_changes)
            s_changes->push_back(*static_cast<const GmCtlSkListGroupOpen*>(data));
        return FrameDefProc(hdr, data, result);
    }
    static inline std::vector<GmCtlSkListGroupOpen>* s_changes = nullptr;
    std::vector<GmCtlSkListGroupOpen> m_changes;
    uint32_t m_frame = 0;
};

// The skill list's preference choices while it lives, as the interface's start-up registers them
// for the program (the test programs do not link the start-up).
class SkListTestChoices {
public:
    SkListTestChoices() {
        PrefSetMappingProc(PREF_VALUE_SKILL_LIST_SORT_METHOD, Choices<PREF_VALUE_SKILL_LIST_SORT_METHOD>);
        PrefSetMappingProc(PREF_VALUE_SKILL_LIST_VIEW_MODE, Choices<PREF_VALUE_SKILL_LIST_VIEW_MODE>);
    }
    ~SkListTestChoices() {
        PrefSetMappingProc(PREF_VALUE_SKILL_LIST_SORT_METHOD, nullptr);
        PrefSetMappingProc(PREF_VALUE_SKILL_LIST_VIEW_MODE, nullptr);
    }

private:
    template <uint32_t PREF>
    static void Choices(const PrefMapping** table, uint32_t* count) {
        GmGetPrefChoices(PREF, table, count);
    }
};
