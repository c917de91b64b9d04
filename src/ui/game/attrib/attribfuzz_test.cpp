// Character messages from the server, mutated, through the attribute window's pages and panels
// and an attribute list: attribute states and levels, points, professions, stats, faction maxima, titles with
// tiers and texts of any kind, displayed titles and account counters. The windows follow them,
// are laid out and drawn and show their tooltips. Nothing may crash or assert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/pref/pref_test.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/game/attrib/attribframe.h"
#include "ui/game/attrib/attriblist.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/game/gmdoll_test.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t FUZZ_RECORD_WORDS = 6;
// Titles and tiers the records name: 16 of them, spread past the titles the constant tables hold.
const uint32_t FUZZ_TITLE_MASK = 15;
const uint32_t FUZZ_TITLE_SPREAD = 5;
const uint32_t FUZZ_RECORD_KINDS = 9;

class AttribFuzzTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        PrefTestInitializeOnce();
        AttribTestReceive({88, ATTRIB_TEST_PLAYER, ATTRIB_TEST_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(ATTRIB_TEST_PLAYER, ATTRIB_TEST_MAP, MISSION_MAP_GAME, 1, 0, 0);
        AttribTestReceive({55, ATTRIB_TEST_AGENT, 30, 0});
        AttribTestReceive({182, ATTRIB_TEST_AGENT, 1, 2, 0});
        std::vector<uint32_t> account = {48};
        AttribTestAddName(&account, L"");
        account.resize(account.size() + 6, 0);
        AttribTestReceive(account);
        m_names.push_back(L"");
        m_names.push_back(TextEncode(33));
        m_names.push_back(TextEncodeArgs(31262, TEXT_PARAM_NUM1, 3, TEXT_PARAM_END));
        // Texts no valid coded text is: a lone literal run, an id without its end, a parameter mark.
        m_names.push_back(std::wstring(1, wchar_t(12)));
        m_names.push_back(std::wstring(1, wchar_t(0x8101)));
        m_names.push_back(std::wstring{wchar_t(0x101), wchar_t(1), wchar_t(1)});
        // The window's parts but its doll, whose model the run does not need to draw each case.
        static CtlViewChild s_account = {0, AttribAccountPageProc, nullptr};
        const struct {
            FrameProc proc;
            void* param;
        } parts[] = {{AttribFactionPageProc, nullptr}, {AttribTitlesProc, nullptr}, {AttribStatsProc, nullptr},
                     {UiCtlViewProc, &s_account}};
        for (const auto& part : parts) {
            const uint32_t frame = FrameCreate(0, 0, 0, part.proc, part.param, nullptr);
            FrameSetRect(frame, Vec2{0, 0}, Vec2{300, 420});
            m_parts.push_back(frame);
        }
        m_list = FrameCreate(0, 0, 0, AttribListProc, nullptr, nullptr);
        FrameSetRect(m_list, Vec2{300, 0}, Vec2{260, 420});
        FrameSendMessage(m_list, ATTRIB_LIST_MSG_SHOW_AGENT, reinterpret_cast<void*>(uintptr_t(ATTRIB_TEST_AGENT)),
                         nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_list);
        for (uint32_t frame : m_parts)
            FrameDestroy(frame);
        GmDollWindowTest::TearDown();
    }

    const wchar_t* Name(uint32_t word) const { return m_names[word % m_names.size()].c_str(); }
    // A character message of scalar fields as the wire could carry it: each cut to its width.
    static void ReceiveWire(std::vector<uint32_t> record) {
        const MsgRecvDef* entry = GmItemTestFindEntry(CharMsgGetTables(), record[0]);
        ASSERT_NE(entry, nullptr) << record[0];
        AttribTestReceive(GmItemTestWireWords(*entry, record.data(), uint32_t(record.size())));
    }

    void Apply(const uint32_t* w) {
        const uint32_t agent = ATTRIB_TEST_AGENT + (w[1] & 1);
        switch (w[0] % FUZZ_RECORD_KINDS) {
        case 0: {
            // Messages 54 to 59 of the attribute states; 58 carries at most 48 words.
            const uint32_t id = 54 + (w[0] >> 8) % 6;
            std::vector<uint32_t> record = {id, agent, w[2], w[3], w[4], w[5]};
            if (id == 58)
                record[2] %= 49;
            ReceiveWire(record);
            break;
        }
        case 1: ReceiveWire({182, agent, w[2], w[3], w[4]}); break;
        case 2: {
            uint32_t values[CHAR_STATS];
            for (uint32_t i = 0; i < CHAR_STATS; ++i)
                values[i] = CharCliGetStat(i);
            values[w[2] % CHAR_STATS] = w[3];
            CharCliStatSetAll(values);
            FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, w[2] % CHAR_STATS);
            break;
        }
        case 3: CharCliFactionSetMax(w[2] % CHAR_FACTION_TYPES, w[3]); break;
        case 4: {
            // Message 245: the title's block and its two texts, as the server may send them.
            const uint32_t block[CHAR_TITLE_WORDS] = {w[2] & 7,        w[3],     w[4] & 0xFF, w[5] >> 4,
                                                      (w[4] >> 8) & FUZZ_TITLE_MASK, w[5], 0, (w[3] >> 24) & FUZZ_TITLE_MASK};
            CharCliTitleSet((w[1] & FUZZ_TITLE_MASK) * FUZZ_TITLE_SPREAD, block, Name(w[2] >> 8), Name(w[3] >> 8));
            break;
        }
        case 5: {
            // Message 242 takes only tier names that are valid coded texts.
            const uint32_t values[2] = {w[2] & 3, w[3] % 2000};
            CharCliTitleTierSet(w[1] & FUZZ_TITLE_MASK, values, m_names[(w[4] & 1) + ((w[4] >> 1) & 1)].c_str());
            break;
        }
        case 6: ReceiveWire({243, ATTRIB_TEST_PLAYER, w[2] & FUZZ_TITLE_MASK}); break;
        case 7: ReceiveWire({244, (w[1] & FUZZ_TITLE_MASK) * FUZZ_TITLE_SPREAD, w[2]}); break;
        default: {
            // Messages 50 and 49: the account's counters and its name.
            ReceiveWire({50, w[1], w[2], w[3], w[4], w[5], w[0]});
            std::vector<uint32_t> name = {49};
            AttribTestAddName(&name, Name(w[2]));
            AttribTestReceive(name);
            break;
        }
        }
    }

    // Every eighth row of the list of `view` from the `pick`th shows its tooltip, and each part of
    // the row its own.
    static void ShowTips(uint32_t view, uint32_t pick) {
        const uint32_t rows = CtlViewGetPageFrame(view);
        uint32_t item = 0, code = 0, index = 0;
        CtlFrameListGetItemRelative(rows, CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(rows, CTL_FRAMELIST_NEXT, code, &item, &code)) {
            if ((index++ + pick) % 8)
                continue;
            AttribTestShowTip(item);
            for (uint32_t part = 0; part < 4; ++part) {
                const uint32_t child = FrameGetChild(item, part);
                AttribTestShowTip(child);
                AttribTestShowTip(FrameGetChild(child, 0));
            }
        }
    }

    std::vector<std::wstring> m_names;
    std::vector<uint32_t> m_parts;  // the faction and title pages, the stats and the account page
    uint32_t m_list = 0;
};

TEST_F(AttribFuzzTest, CharacterMessagesThroughTheAttributeWindowsNeverAssert) {
    // Records of six words: {kind, then the kind's words}.
    const std::vector<std::string> samples = {
        TestFuzzWords({0 | 5 << 8, 0, 11, 2, 2, 0, 1, 0, 1, 2, 0, 0, 2, 0, 2, 4, 0, 0, 3, 0, 1, 500, 0, 0}),
        TestFuzzWords({5, 3, 0, 2, 1, 0, 4, 4, 0x102, 60, 0x203, 100, 6, 0, 3, 0, 0, 0, 7, 4, 80, 0, 0, 0}),
        TestFuzzWords({4, 5, 1, 1700, 5, 0xFFFFFFFF, 5, 5, 1, 25, 3, 0, 2, 0, 9, 0xFFFFFFF0, 0, 0, 8, 1, 2, 3, 4, 5}),
    };
    TestFuzz(samples, 0xA771, 60, [&](const uint8_t* data, size_t bytes) {
        const size_t recordBytes = FUZZ_RECORD_WORDS * sizeof(uint32_t);
        for (size_t at = 0; at + recordBytes <= bytes; at += recordBytes) {
            uint32_t words[FUZZ_RECORD_WORDS];
            std::memcpy(words, data + at, recordBytes);
            Apply(words);
        }
        const uint32_t pick = bytes ? data[0] : 0;
        for (uint32_t page : {m_parts[0], m_parts[1]})
            ShowTips(FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW), pick);
        ShowTips(FrameGetChild(m_list, ATTRIB_LIST_CHILD_VIEW), pick);
        AttribTestShowTip(FrameGetChild(m_parts[2], ATTRIB_STATS_CHILD_BAR));
        IFrameLayoutPass();
        IFrameContentPass(0);
        TextFlushTempBuffers();
    });
}

}  // namespace
