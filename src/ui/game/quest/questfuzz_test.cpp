// Seeded mutations of what the quest pages take from the server: a quest's caption, description
// and objectives (coded, and as the decoded text the page splits), the caption's map id, and a
// mission objective's text and flags. Each case runs through the character client into the pages,
// which are laid out as the next frame would; nothing may crash, hang or assert. The quest log
// takes mutated quest ids, flags, group names and names the same way.
#include <string>
#include <vector>

#include "testkit/fuzz.h"
#include "ui/game/quest/questlog.h"
#include "ui/game/quest/questpage_test.h"

namespace {

const size_t FUZZ_CASES = 60;
const size_t CASES_PER_MISSION_PAGE = 16;
const uint32_t FIRST_QUEST = 100;
const wchar_t FIELD_SEPARATOR = L'|';

std::string Bytes(const std::vector<uint32_t>& words, const std::wstring& fields) {
    std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t));
    for (wchar_t unit : fields) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

uint32_t Word(const uint8_t* data, size_t bytes, size_t at) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && at + i < bytes; ++i)
        word |= uint32_t(data[at + i]) << (8 * i);
    return word;
}

// The fields after the two header words, split at the separator; missing ones are empty.
std::vector<std::wstring> Fields(const uint8_t* data, size_t bytes, size_t count) {
    std::vector<std::wstring> fields(1);
    for (size_t at = 8; at + 1 < bytes; at += 2) {
        const wchar_t unit = wchar_t(data[at] | (data[at + 1] << 8));
        if (unit == FIELD_SEPARATOR)
            fields.emplace_back();
        else
            fields.back() += unit;
    }
    fields.resize(count);
    return fields;
}

class QuestFuzzTest : public QuestPageTest {};

}  // namespace

TEST_F(QuestFuzzTest, ServerTextsNeverBreakTheQuestPages) {
    const std::wstring sep(1, FIELD_SEPARATOR);
    const std::vector<std::string> samples = {
        Bytes({12, 0x1}, QuestLiteral(L"Ruins") + sep + QuestLiteral(L"Walk north.") + sep +
                             QuestLiteral(L"{s}Find the key{sc}Open the door") + sep + L"{s}Find the key{sc}Open" +
                             sep + QuestLiteral(L"Reach the gate")),
        Bytes({877, 0x3}, sep + sep + QuestLiteral(L"{S}<b>{x}") + sep + L"<quote=1><{SC}\n{" + sep),
        Bytes({878, 0x2}, TextEncodeArgs(1127, TEXT_PARAM_SEG1, QuestLiteral(L"a").c_str(), TEXT_PARAM_END) + sep +
                              TextEncode(1) + sep + sep + L"Before{s}After{" + sep + TextEncode(9)),
    };
    uint32_t mission = 0;
    size_t cases = 0;
    TestFuzz(samples, 0x9E57, FUZZ_CASES, [&](const uint8_t* data, size_t bytes) {
        if (cases++ % CASES_PER_MISSION_PAGE == 0) {
            if (mission)
                FrameDestroy(mission);
            ICharCliClearTexts(ICharCliGetContext(), true);
            mission = MakePage(QuestMissionPageProc, nullptr);
        }
        const uint32_t id = FIRST_QUEST + uint32_t(cases);
        const uint32_t map = Word(data, bytes, 0);
        const uint32_t objectiveFlags = Word(data, bytes, 4);
        const std::vector<std::wstring> fields = Fields(data, bytes, 5);
        CharCliChallengeAddUnplaced(id, 0, QuestLiteral(L"g").c_str(), QuestLiteral(L"n").c_str(), fields[0].c_str(),
                                    map);
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, id};
        const uint32_t page = MakePage(QuestChallengePageProc, &tag);
        CharCliChallengeSetDetails(id, fields[1].c_str(), fields[2].c_str());
        DeliverObjectives(page, fields[3].c_str());
        CharCliChallengeSetDetail2(id, fields[4].c_str());
        CharCliQuestAdd(id, objectiveFlags, fields[4].c_str());
        CharCliQuestRename(id, fields[2].c_str());
        CharCliQuestSetDone(id);
        Layout();
        FrameDestroy(page);
        CharCliChallengeRemove(id);
        TextFlushTempBuffers();
    });
    Layout();
    FrameDestroy(mission);
}

// Quests of any id, flags, group name and name reach an open log, which lays them out, selects
// them, makes one current and loses them again.
TEST_F(QuestFuzzTest, ServerQuestsNeverBreakTheQuestLog) {
    const std::wstring sep(1, FIELD_SEPARATOR);
    const std::vector<std::string> samples = {
        Bytes({7, 0x4}, QuestLiteral(L"Ruins") + sep + QuestLiteral(L"Find the key")),
        Bytes({0x7FFFFFFF, 0x7E}, sep + TextEncodeArgs(1121, TEXT_PARAM_SEG1, QuestLiteral(L"x").c_str(), TEXT_PARAM_END)),
        Bytes({0x80000000, 0x10}, L"<b>" + sep + TextEncode(9)),
    };
    const uint32_t log = FrameCreate(m_view, 0, PAGE_CODE, GmQuestLogProc, nullptr, nullptr);
    FrameSetRect(log, Vec2{0, 0}, Vec2{300, 400});
    CharCliQuestAdd(1, 0x1, QuestLiteral(L"Reach the gate").c_str());
    size_t cases = 0;
    TestFuzz(samples, 0x9E58, FUZZ_CASES, [&](const uint8_t* data, size_t bytes) {
        const uint32_t id = Word(data, bytes, 0);
        // The message's receive entry refuses the flag that says the details arrived.
        const uint32_t flags = Word(data, bytes, 4) & ~CHAR_CHALLENGE_FLAG_DESC_FILLED;
        const std::vector<std::wstring> fields = Fields(data, bytes, 2);
        CharCliChallengeAddUnplaced(id, flags, fields[0].c_str(), fields[1].c_str(), L"", CHAR_CHALLENGE_NO_MAP);
        if (++cases % 2) {
            const CharCliMsgPoint point = {1, 1, 0, 0};
            CharCliChallengeMakeCurrent(id, &point, CHAR_CHALLENGE_NO_MAP);
        }
        Layout();
        if (cases % 3 == 0)
            CharCliChallengeRemove(id);
        TextFlushTempBuffers();
    });
    Layout();
    FrameDestroy(log);
}
