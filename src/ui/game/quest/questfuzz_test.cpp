// A seeded fuzz of what the quest pages take from the server: mutated coded texts for a quest's
// description, caption and objectives, map ids past the map table, decoded objectives of any
// characters, and mission objectives of any text and flags. The pages are laid out after each
// case, as the next frame would; nothing may crash, hang or assert.
#include <random>
#include <string>

#include "ui/game/quest/questpage_test.h"

namespace {

const int FUZZ_CASES = 60;
const wchar_t* const OBJECTIVE_PIECES[] = {L"{s}", L"{sc}", L"{SC}", L"{S}", L"{", L"}", L"<", L"<quote=1><",
                                           L"Find", L" ", L"\n", L"\x01", L"\x09", L"\xFFFF", L"{s"};

// Words a literal can carry, markers and markup characters among them.
const wchar_t* const LITERAL_WORDS[] = {L"{s}Find the key{sc}Open the door", L"{S}<b>{", L"x", L"{sc}", L"a\nb"};

class QuestFuzzTest : public QuestPageTest {
protected:
    std::mt19937 m_random{0x51E57};

    uint32_t Pick(uint32_t count) { return uint32_t(m_random() % count); }

    // A server text: a coded literal, mutated in a few words now and then, or nothing.
    std::wstring ServerText() {
        if (!Pick(5))
            return L"";
        std::wstring text = QuestLiteral(LITERAL_WORDS[Pick(sizeof(LITERAL_WORDS) / sizeof(LITERAL_WORDS[0]))]);
        const uint32_t mutations = Pick(3) ? 0 : 1 + Pick(3);
        for (uint32_t i = 0; i < mutations && !text.empty(); ++i)
            text[Pick(uint32_t(text.size()))] = wchar_t(1 + Pick(0xFFFE));
        if (!Pick(8))
            text.resize(Pick(uint32_t(text.size()) + 1));
        return text;
    }

    // Objectives text of any pieces, markers, braces and characters no literal carries included.
    std::wstring Objectives() {
        std::wstring text;
        const uint32_t count = Pick(10);
        for (uint32_t i = 0; i < count; ++i)
            text += OBJECTIVE_PIECES[Pick(sizeof(OBJECTIVE_PIECES) / sizeof(OBJECTIVE_PIECES[0]))];
        return text;
    }

    uint32_t MapId() {
        const uint32_t ids[] = {0, 12, 876, 877, 878, 0xFFFF, uint32_t(m_random())};
        return ids[Pick(sizeof(ids) / sizeof(ids[0]))];
    }
};

}  // namespace

TEST_F(QuestFuzzTest, ServerTextsNeverBreakTheQuestPages) {
    const uint32_t mission = MakePage(QuestMissionPageProc, nullptr);
    for (int round = 0; round < FUZZ_CASES; ++round) {
        const uint32_t id = 100 + uint32_t(round);
        const std::wstring caption = ServerText();
        CharCliChallengeAddUnplaced(id, uint32_t(m_random()) & ~CHAR_CHALLENGE_FLAG_DESC_FILLED, QuestLiteral(L"g").c_str(),
                                    QuestLiteral(L"n").c_str(), caption.c_str(), MapId());
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, id};
        const uint32_t page = MakePage(QuestChallengePageProc, &tag);
        const std::wstring description = ServerText();
        const std::wstring objectives = ServerText();
        CharCliChallengeSetDetails(id, description.c_str(), objectives.c_str());
        DeliverObjectives(page, Objectives().c_str());
        if (!Pick(3))
            CharCliChallengeSetDetail2(id, ServerText().c_str());
        const std::wstring objective = ServerText();
        CharCliQuestAdd(id, uint32_t(m_random()), objective.c_str());
        if (!Pick(2))
            CharCliQuestSetDone(id);
        if (!Pick(2))
            CharCliQuestRename(id, ServerText().c_str());
        Layout();
        FrameDestroy(page);
    }
    Layout();
    FrameDestroy(mission);
}
