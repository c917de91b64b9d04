// For the deck builder's tests: the in-game view with the player's warrior in an outpost, a hero
// at hand, and the deck builder's parts by their child codes.
#pragma once

#include <vector>

#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctldroplist.h"
#include "engine/frame/frameint.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/deck/deckbuilder.h"
#include "ui/game/dialog/dlgview_test.h"

const uint32_t DECK_WARRIOR = 1;
const uint32_t DECK_MONK = 3;
const uint32_t DECK_HERO = 4;
const AgentId DECK_HERO_AGENT = 50;
const uint32_t DECK_UI_MSG_OPEN = 0x1000018D;
const uint32_t DECK_PREF_LIST_MODE = 12;
const uint32_t DECK_PREF_ATTRIB_OPEN = 11;
// The sealed deck the account stores.
const uint32_t DECK_PREF_SEALED_SEED = 34;
const uint32_t DECK_PREF_SEALED_SIZE = 35;
const uint32_t DECK_PREF_SEALED_OPTION_FIRST = 73;

class DeckTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        SetMapKind(MISSION_MAP_OUTPOST);
        CharCliProfessionSet(VIEW_AGENT, DECK_WARRIOR, 0);
        PrefSetFlag(DECK_PREF_LIST_MODE, 1);
        PrefSetFlag(DECK_PREF_ATTRIB_OPEN, 1);
    }
    void TearDown() override {
        // Closed as the player closes it: the view remembers the window's open state for the
        // next map, which the next test's view would restore before its map is set.
        if (Dialog(DLG_DECK_BUILDER))
            GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
        if (m_hero)
            HeroRemoveAgent(DECK_HERO_AGENT);
        AccountCliSkillUnlocksSet(0, nullptr);
        DlgViewTest::TearDown();
    }

    static void SetMapKind(uint32_t kind, uint32_t map = OUTPOST_MAP) {
        MissionCliSetMapInfo(VIEW_PLAYER, map, kind, 1, 0, 0);
    }
    // The hero `DECK_HERO`, a monk, activated as `DECK_HERO_AGENT`; `active` sets its flag word.
    void AddHero(uint32_t flags = 0) {
        CharCliHeroData data = {};
        data.hero = DECK_HERO;
        data.primary = DECK_MONK;
        data.flags = flags;
        HeroDataAdd(&data);
        HeroActivate(DECK_HERO, DECK_HERO_AGENT, 0, 0);
        CharCliProfessionSet(DECK_HERO_AGENT, DECK_MONK, 0);
        m_hero = true;
    }

    uint32_t Open(uint32_t agent) {
        FrameBroadcast(DECK_UI_MSG_OPEN, &agent, agent);
        return Dialog(DLG_DECK_BUILDER);
    }
    static uint32_t Editor(uint32_t dialog) { return FrameGetChild(dialog, GM_DECK_CHILD_EDITOR); }
    static uint32_t EditorChild(uint32_t dialog, uint32_t code) { return FrameGetChild(Editor(dialog), code); }
    static uint32_t List(uint32_t dialog) { return EditorChild(dialog, GM_DECK_EDITOR_CHILD_LIST); }
    static uint32_t Copies(uint32_t dialog, uint32_t skill) {
        GmCtlSkListEntry entry = {skill, 0};
        uint32_t copies = 0;
        FrameSendMessage(List(dialog), GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, &entry, &copies);
        return copies;
    }
    static uint32_t EditedAgent() {
        uint32_t agent = 0xFFFFFFFF;
        FrameBroadcast(UI_MSG_DECK_BUILDER_QUERY_AGENT, &agent, 0);
        return agent;
    }
    // The values of the profession list's items in order.
    static std::vector<uint32_t> Professions(uint32_t dialog) {
        const uint32_t list = FrameGetChild(dialog, GM_DECK_CHILD_PROFESSIONS);
        uint32_t count = 0;
        FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
        std::vector<uint32_t> values;
        for (uint32_t index = 0; index < count; ++index) {
            CtlDropListItemValue item = {index, 0};
            FrameSendMessage(list, CTL_DROPLIST_MSG_GET_ITEM_VALUE, &item, nullptr);
            values.push_back(item.value);
        }
        return values;
    }
    static uint32_t SelectedProfession(uint32_t dialog) {
        const uint32_t list = FrameGetChild(dialog, GM_DECK_CHILD_PROFESSIONS);
        uint32_t selected = CTL_DROPLIST_INDEX_NULL;
        FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &selected, nullptr);
        CtlDropListItemValue item = {selected, 0xFFFFFFFF};
        FrameSendMessage(list, CTL_DROPLIST_MSG_GET_ITEM_VALUE, &item, nullptr);
        return item.value;
    }
    // Gives the window a size, lays the open windows out and has every frame's content drawn.
    static void LayOutAndDraw(uint32_t dialog) {
        FrameSetRect(dialog, Vec2{100, 40}, Vec2{560, 700});
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
    }

    bool m_hero = false;
};
