// For the attribute windows' tests: a local player whose character is agent ATTRIB_TEST_AGENT in
// an outpost, its attributes and stats as the character client learns them from its receive
// entries, maps of chosen flags, and the texts the windows' controls hold.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmitem_test.h"

const uint32_t ATTRIB_TEST_PLAYER = 3;
const uint32_t ATTRIB_TEST_AGENT = 10;
const uint32_t ATTRIB_TEST_MAP = 300;
// Attributes of profession 1: its primary attribute and one any holder may raise; one of
// profession 2, which an agent of profession 1 alone cannot raise.
const uint32_t ATTRIB_TEST_PRIMARY = 0;
const uint32_t ATTRIB_TEST_COMMON = 11;
const uint32_t ATTRIB_TEST_FOREIGN = 1;

// The character client's receive entry of `words` (id first, one slot per field).
inline void AttribTestReceive(std::vector<uint32_t> words) {
    GmItemTestReceive(CharMsgGetTables(), words);
}

// The words of a record's name field of 32 characters: two characters to a word, as in memory.
inline void AttribTestAddName(std::vector<uint32_t>* words, const std::wstring& name) {
    std::vector<uint32_t> packed(16, 0);
    for (size_t i = 0; i < name.size() && i < 31; ++i)
        packed[i / 2] |= uint32_t(uint16_t(name[i])) << (16 * (i % 2));
    words->insert(words->end(), packed.begin(), packed.end());
}

// Stat `stat` becomes `value`, announced as the character client announces a change.
inline void AttribTestSetStat(uint32_t stat, uint32_t value) {
    uint32_t values[CHAR_STATS];
    for (uint32_t i = 0; i < CHAR_STATS; ++i)
        values[i] = CharCliGetStat(i);
    const uint32_t old = values[stat];
    values[stat] = value;
    CharCliStatSetAll(values);
    // The client announces a change from a value of 0 only after its next update.
    if (!old && value)
        FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, stat);
}

// The coded text of a text control, respectively of a rich-text control.
inline std::wstring AttribTestText(uint32_t frameId) {
    TArray<wchar_t> text;
    CtlTextGetCodedText(frameId, &text);
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}
inline std::wstring AttribTestRichText(uint32_t frameId) {
    TArray<wchar_t> text;
    FrameSendMessage(frameId, CTLTEXTML_MSG_GET_CODED_TEXT, nullptr, &text);
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}

// Points the mouse at `frameId`; answers the tooltip frame shown for it, 0 when none.
inline uint32_t AttribTestShowTip(uint32_t frameId) {
    if (!frameId)
        return 0;
    IFrameTooltipHover(IFrameGet(frameId));
    return FrameGetTooltipFrame();
}

class AttribTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        AttribTestReceive({88, ATTRIB_TEST_PLAYER, ATTRIB_TEST_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
        for (uint32_t i = 0; i < MISSIONS; ++i)
            m_maps.push_back(*ConstMissionGetClientData(i));
        EnterMap(MISSION_MAP_OUTPOST, 0, 0);
    }
    void TearDown() override {
        ConstMissionTestSetClientData(nullptr);
        GmItemWindowTest::TearDown();
    }

    // The player enters the test map as a map of `kind` with map flags `flags` on world `world`.
    void EnterMap(uint32_t kind, uint32_t flags, uint32_t world) {
        m_maps[ATTRIB_TEST_MAP].flags = flags;
        m_maps[ATTRIB_TEST_MAP].world = world;
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliSetMapInfo(ATTRIB_TEST_PLAYER, ATTRIB_TEST_MAP, kind, 1, 0, 0);
    }
    // The agent gets an attribute state of `points` and professions `primary` and `secondary`.
    static void MakeAttribs(uint32_t points, uint32_t primary = 1, uint32_t secondary = 0) {
        AttribTestReceive({55, ATTRIB_TEST_AGENT, points, 0});
        AttribTestReceive({182, ATTRIB_TEST_AGENT, primary, secondary, 0});
    }
    static void SetLevel(uint32_t attribute, uint32_t base, uint32_t value) {
        AttribTestReceive({59, ATTRIB_TEST_AGENT, attribute, base, value});
    }
    static void SetPoints(uint32_t points) { AttribTestReceive({56, ATTRIB_TEST_AGENT, points}); }
    static CharCliAttribEntry Entry(uint32_t attribute) {
        const CharCliAttribEntry* entry = CharCliAgentGetAttrib(ATTRIB_TEST_AGENT, attribute);
        return entry ? *entry : CharCliAttribEntry{};
    }

    std::vector<ConstMissionClientData> m_maps;
};
