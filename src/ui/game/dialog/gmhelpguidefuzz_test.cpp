// Seeded mutations of what the help guide is fed from the servers through the client modules:
// maps and skills seen, challenges with their names, alliance guilds with theirs, map records'
// kinds, professions and the skill bar. The open guide is laid out and drawn after each. Nothing
// may crash, hang or assert.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frameint.h"
#include "testkit/fuzz.h"
#include "ui/game/dialog/gmhelpguide_test.h"
#include "ui/uictlgroupheader.h"

namespace {

const uint32_t FUZZ_WORDS = 16;
const uint32_t FUZZ_NAME_CHARS = GUILD_NAME_CHARS - 1;

// The words of a mutated sample, at least FUZZ_WORDS of them (zeros past its end).
std::vector<uint32_t> HelpFuzzWords(const uint8_t* bytes, size_t size) {
    std::vector<uint32_t> words(std::max<size_t>(FUZZ_WORDS, size / 4 + 1), 0);
    std::memcpy(words.data(), bytes, size);
    return words;
}

// A name of the words' low halves from `first` on, as a server may send it: any characters.
std::wstring HelpFuzzName(const std::vector<uint32_t>& words, size_t first) {
    std::wstring name;
    for (size_t i = first; i < words.size() && name.size() < FUZZ_NAME_CHARS && (words[i] & 0xFFFF); ++i)
        name.push_back(wchar_t(words[i] & 0xFFFF));
    return name;
}

}  // namespace

TEST_F(HelpGuideTest, WhatTheGuideIsFedLaysOutAndDraws) {
    // Kind, then the kind's words: map {id, map kind, record kind}, skill {id}, challenge {id,
    // literal name?, name}, guild {index, unused, name}, character {primary, secondary, bar}.
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 10, 1, 5}),
        TestFuzzWords({1, 42}),
        TestFuzzWords({2, 12, 1, 'Q', 'u', 'e', 's', 't', ' ', '1', '0'}),
        TestFuzzWords({3, 4, 0x44, 'a', '1', '0', 'b'}),
        TestFuzzWords({4, 3, 6, 5, 0, 7, 0, 0, 0, 0, 9}),
    };
    uint32_t cases = 0;
    TestFuzz(samples, 0x4E1B, 60, [&](const uint8_t* bytes, size_t size) {
        const std::vector<uint32_t> words = HelpFuzzWords(bytes, size);
        switch (words[0] % 5) {
        case 0:
            // The view's own map keeps its record: only the guide is under test.
            if (words[1] % MISSIONS != OUTPOST_MAP)
                m_maps[words[1] % MISSIONS].kind = words[3] % 32;
            HelpGuideAddMission(words[1] % (MISSIONS + 40), words[2] % 4);
            break;
        case 1: HelpGuideAddSkill(words[1] % (CONST_SKILLS + 40)); break;
        case 2: {
            const std::wstring name = HelpFuzzName(words, 3);
            // A literal of what a literal can carry, or the characters as the coded text itself.
            const std::wstring coded =
                (words[2] & 1) && !TextLiteralUnfit(name.c_str()) ? TextEncodeArgs(8, TEXT_PARAM_STR1, name.c_str(), TEXT_PARAM_END)
                                                                   : name;
            CharCliChallengeAddUnplaced(words[1] % 2000, 0, coded.c_str(), L"", L"", CHAR_CHALLENGE_NO_MAP);
            CharCliQuestAdd(words[1] % 4, 0, TextEncodeArgs(8, TEXT_PARAM_STR1, L"Objective", TEXT_PARAM_END));
            break;
        }
        case 3: {
            // One guid per guild index, as the server keeps them.
            const uint32_t guild = 1 + words[1] % 8;
            AlliedGuild(guild, uint8_t(0x10 * guild), HelpFuzzName(words, 3).c_str());
            break;
        }
        default: {
            CharCliProfessionSet(VIEW_AGENT, words[1] % CHAR_PROFESSIONS, words[2] % CHAR_PROFESSIONS);
            std::vector<uint32_t> bar(8);
            for (uint32_t slot = 0; slot < 8; ++slot)
                bar[slot] = words[3 + slot] % CONST_SKILLS;
            const uint32_t copies[8] = {};
            CharCliSkillbarServerSet(VIEW_AGENT, 8, bar.data(), copies, 1);
            break;
        }
        }
        if (!Guide())
            Open();
        FrameSetRect(Guide(), Vec2{20, 20}, Vec2{float(120 + words[1] % 600), float(100 + words[2] % 500)});
        if (words[4] & 1)
            FrameNotify(FrameGetChild(Group(words[5] % HELP_ENTRY_GROUP_GENERAL), HELP_ENTRY_GROUP_CHILD_HEADER),
                        UI_CTL_GROUP_HEADER_NOTIFY_OPEN, words[6] & 1, nullptr);
        IFrameLayoutPass();
        IFrameContentPass(0);
        if (words[7] % 8 == 0)
            GmDialogShow(m_view, DLG_HELP_GUIDE, false, nullptr);
        ++cases;
    });
    EXPECT_GE(cases, 60u);
}
