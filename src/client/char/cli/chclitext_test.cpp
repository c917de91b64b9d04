// Server texts built from fragments, hints and notices, as the interface hears them.
#include "client/char/cli/chcliui_test.h"

#include "base/rtl/file.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "client/pref/pref.h"
#include "engine/text/text.h"
#include "testkit/child.h"

namespace {

// The program's preferences are ready before any server message comes: message 222 stores the
// sealed deck's in them. They live in an archive of their own until a test sets another.
class CharPrefEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"prefs.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                      nullptr, nullptr));
        PrefInitialize();
    }
};

// Registered during static initialisation, so SetUp runs before the first test without a main of
// its own. GoogleTest takes ownership of the environment and deletes it.
const ::testing::Environment* const s_charPrefEnvironment =
    ::testing::AddGlobalTestEnvironment(new CharPrefEnvironment);

const uint32_t UI_SERVER_MESSAGE_TEXT = 0x1000007f;
const uint32_t UI_CHAT_SERVER_TEXT = 0x10000080;

// A coded text of a string with a literal parameter, as the server sends chat texts.
std::wstring CodedLine(const wchar_t* literal) {
    // The result must pass TextValidateCoded, which a plain string such as "plain words" does not;
    // tests that want a line shown start from here.
    return TextEncodeArgs(1234, TEXT_PARAM_STR1, literal, TEXT_PARAM_END);
}

class CharTextTest : public CharUiTest {
protected:
    // Reads accumText alone, not the speech text in accumText2. An empty array has no terminator
    // to stop at, so a count of 0 is answered without touching Ptr().
    static std::wstring Accumulated() {
        const TArray<wchar_t>& text = ICharCliGetContext()->accumText;
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }

    // The id picks the buffer: 92 appends to accumText, another id of the same handler to
    // accumText2. The record's text field has 122 places, so one fragment carries at most 121
    // characters and the terminator.
    static void Fragment(const std::wstring& text, uint32_t id = 92) { Receive(Join({id}, TextSlots(text, 122))); }
};

}  // namespace

TEST_F(CharTextTest, FragmentsJoinIntoOneTerminatedText) {
    // Each fragment overwrites the previous terminator, so the count runs 3, 5, 5, 6. The empty
    // fragment rewrites only the terminator and must neither end the text early nor lengthen it.
    for (const wchar_t* fragment : {L"ab", L"cd", L"", L"e"})
        Fragment(fragment);
    EXPECT_EQ(Accumulated(), L"abcde");
    EXPECT_EQ(ICharCliGetContext()->accumText.Count(), 6u);
    // A text can grow only so far; the rest of it is dropped, the text stays terminated.
    CTestLogCapture log;
    // A fragment that does not fit is dropped whole. From the 5 characters already there, 33
    // fragments bring the count to 5 + 33 * 121 + 1 = 3999; the 34th would need 4120, so it and
    // the six after it are refused.
    for (uint32_t i = 0; i < 40; ++i)
        Fragment(std::wstring(121, L'x'));
    EXPECT_LE(ICharCliGetContext()->accumText.Count(), CHAR_ACCUM_TEXT_MAX);
    // The string made from the array stops at the first terminator, so this equality fails if one
    // is left in the middle of the text.
    EXPECT_EQ(Accumulated().size() + 1, ICharCliGetContext()->accumText.Count());
    EXPECT_TRUE(Logged(log, L"text past 4096 characters dropped"));
}

TEST_F(CharTextTest, AChatLineEndsInThePlayersFormAndClearsTheText) {
    // Player 21 is female.
    Receive(Join({88, 21, 0, CharDataAppearancePack(CHAR_APPEARANCE_SEX, 1), 0, 0, 0}, TextSlots(L"Kest", 32)));
    std::wstring line = CodedLine(L"hello");
    std::vector<std::wstring> heard;
    // The pair stands in for the sender's private payload struct and must keep its order, channel
    // then text. The text is copied at once because the pointer is valid only while the message is
    // handled.
    Listen({UI_MSG_CHAT_PRINT}, [&](uint32_t, const void* data, uintptr_t) {
        const auto* message = static_cast<const std::pair<uint32_t, const wchar_t*>*>(data);
        EXPECT_EQ(message->first, 4u);
        heard.push_back(message->second);
    });
    // The cut falls at an arbitrary place inside the coded text. That is allowed because
    // validation waits until message 93 publishes the joined text, not until each fragment
    // arrives.
    Fragment(line.substr(0, 5));
    Fragment(line.substr(5));
    Receive({93, 21, 4});
    ASSERT_EQ(heard.size(), 1u);
    // Text 10 is the ending for a female player, chosen from the sex bit packed into the
    // appearance word of message 88.
    EXPECT_EQ(heard[0], std::wstring(TextConcat(line.c_str(), 10)));
    EXPECT_EQ(Accumulated(), L"");
    // The server's own line names no player: without a local player it has no ending.
    Fragment(line);
    Receive({93, 0, 4});
    ASSERT_EQ(heard.size(), 2u);
    // Equality also shows that the first line was cleared after its broadcast; otherwise the
    // second would have been appended to it.
    EXPECT_EQ(heard[1], line);
}

TEST_F(CharTextTest, TextsTheChatCannotTakeAreDroppedAndCleared) {
    std::vector<uint32_t> heard;
    // Listens for every message these cases could publish; the handler must never run, which the
    // empty list at the end confirms.
    Listen({UI_MSG_CHAT_PRINT, 0x10000081, UI_SERVER_MESSAGE_TEXT, UI_CHAT_SERVER_TEXT},
           [&](uint32_t id, const void*, uintptr_t) { heard.push_back(id); });
    const std::vector<uint32_t> sender = TextSlots(L"Herald", 32);
    // The cases reach the two places that refuse a text: validation when it is published, and the
    // range checks of the receive entries before that. Channels run from 0 to 14, so 15 is the
    // first one refused, and agents from 1 to 65535. Message 94 checks its agent first, so the
    // channel case needs the valid agent 5.
    const struct {
        std::wstring text;
        std::vector<uint32_t> message;
        const wchar_t* warning;
    } cases[] = {
        {L"plain words", {93, 0, 1}, L"Invalid coded string received from server"},
        {L"plain words", {96, 3, 1}, L"Invalid coded string received from server"},
        {CodedLine(L"x"), {93, 0, 15}, L"Game message 93: channel 15"},
        {CodedLine(L"x"), {96, 0, 200}, L"Game message 96: channel 200"},
        {CodedLine(L"x"), {94, 5, 15}, L"Game message 94: channel 15"},
        {CodedLine(L"x"), {94, 0, 1}, L"Game message 94: agent 0"},
        {CodedLine(L"x"), {94, 65536, 1}, L"Game message 94: agent 65536"},
        {CodedLine(L"x"), Join({95, 15}, sender), L"Game message 95: channel 15"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        Fragment(c.text);
        Receive(c.message);
        EXPECT_TRUE(Logged(log, c.warning)) << c.message[0];
        // A refused text must be cleared as well, or the next case's fragment would be joined to
        // it.
        EXPECT_EQ(Accumulated(), L"");
    }
    EXPECT_TRUE(heard.empty());
}

// A bubble names its agent: an id outside the agents' is refused before it reaches the interface.
TEST_F(CharTextTest, ABubbleOverNoAgentIsRefused) {
    std::vector<uint32_t> agents;
    Listen({UI_MSG_AGENT_TEXT_NOTICE}, [&](uint32_t, const void* data, uintptr_t) {
        agents.push_back(*static_cast<const uint32_t*>(data));
    });
    // The two values just outside the valid range; 65535, sent afterwards, is the highest id
    // accepted and the only one the listener may hear.
    for (uint32_t agent : {0u, 65536u}) {
        CTestLogCapture log;
        Receive(Join({164, agent}, TextSlots(CodedLine(L"x"), 122)));
        EXPECT_TRUE(Logged(log, (L"Game message 164: agent " + std::to_wstring(agent)).c_str())) << agent;
    }
    Receive(Join({164, 65535}, TextSlots(CodedLine(L"x"), 122)));
    EXPECT_EQ(agents, std::vector<uint32_t>{65535});
}

TEST_F(CharTextTest, AHintLastsHalfASecondLongerAndClientIdsAreRefused) {
    // Repeats the layout of the payload that CharCliHint broadcasts, whose struct is private to
    // its source file. The fields must stay in the same order for durationMs to be read from the
    // right place.
    struct Hint {
        uint32_t hintId;
        const wchar_t* text;
        uint32_t d;
        uint32_t durationMs;
        uint32_t e;
    };
    std::vector<uint32_t> durations;
    Listen({UI_MSG_HINT}, [&](uint32_t, const void* data, uintptr_t) {
        durations.push_back(static_cast<const Hint*>(data)->durationMs);
    });
    // Three seconds become 3 * 1000 + 500 = 3500 ms.
    Receive(Join({121, 7}, Join(TextSlots(L"t", 8), {3, 0, 0})));
    // The product is formed in 64 bits and capped at 0xFFFFFFFF; in 32 bits it would wrap.
    Receive(Join({121, 7}, Join(TextSlots(L"t", 8), {0xFFFFFFFF, 0, 0})));
    CTestLogCapture log;
    // The id carries the client's bit, so the receive entry refuses it before CharCliHint, which
    // asserts that the bit is clear.
    Receive(Join({121, 0x10000007}, Join(TextSlots(L"t", 8), {3, 0, 0})));
    EXPECT_EQ(durations, (std::vector<uint32_t>{3500, 0xFFFFFFFF}));
    EXPECT_TRUE(Logged(log, L"Game message 121: hint id"));
}

TEST_F(CharTextTest, ARewardHeadPointsAtItsEntryOnlyWhenTheEntryHoldsSomething) {
    // The quest completion panel's payload: {notes, count, rewards, flags held, flags gained}.
    struct Head {
        const wchar_t* notes;
        uint32_t count;
        const uint32_t* entry;
        uint32_t f2;
        uint32_t f1;
    };
    const struct {
        std::vector<uint32_t> message;
        uint32_t count;
        uint32_t f2;
        uint32_t f1;
    } cases[] = {
        {{107, 0, 0, 0}, 0, 0, 0},
        {{107, 0, 9, 0}, 1, 0, 0},
        {{149, 7, 6, 0, 5, 0}, 0, 2, 3},  // b alone does not count for 149
        {{149, 1, 2, 3, 0, 0}, 1, 2, 1},
    };
    for (const auto& c : cases) {
        bool heard = false;
        Listen({UI_MSG_QUEST_COMPLETE_MISSION, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL}, [&](uint32_t, const void* data, uintptr_t) {
            const Head* head = static_cast<const Head*>(data);
            EXPECT_EQ(head->notes, nullptr) << c.message[0];
            EXPECT_EQ(head->count, c.count) << c.message[0];
            EXPECT_EQ(head->entry != nullptr, c.count == 1) << c.message[0];
            // The entry is null when the count is 0, so its words may be read only behind this
            // test.
            if (head->entry) {
                EXPECT_EQ(head->entry[0], 4u);
                // The fourth word is the message's own value: word 2 of message 107, which is 9
                // here, and word 4 of message 149.
                EXPECT_EQ(head->entry[3], c.message[0] == 107 ? c.message[2] : c.message[4]);
            }
            // The flag words are compared for message 149 only; the zeros in the rows for 107 are
            // not checked.
            if (c.message[0] == 149) {
                EXPECT_EQ(head->f2, c.f2);
                EXPECT_EQ(head->f1, c.f1);
            }
            heard = true;
        });
        Receive(c.message);
        // The expectations above sit inside the handler, so without this a message that was never
        // broadcast would pass unnoticed.
        EXPECT_TRUE(heard);
    }
}

TEST_F(CharTextTest, NoticesKeepTheirStateOnceAndRelayTheirFields) {
    std::vector<std::vector<uint32_t>> heard;
    Listen({UI_MSG_HENCHMAN_ADDED, UI_MSG_SERVER_DIALOG_A, UI_MSG_SERVER_DIALOG_A + 2, UI_MSG_SERVER_DIALOG_A + 5, UI_MSG_MINIMAP_PING},
           [&](uint32_t id, const void* data, uintptr_t) {
               const uint32_t* words = static_cast<const uint32_t*>(data);
               std::vector<uint32_t> entry = {id};
               // UI_MSG_SERVER_DIALOG_A + 5 comes without a payload, and its entry is the id
               // alone. The henchman notice has one word to copy, the others three.
               if (words)
                   entry.insert(entry.end(), words, words + (id == UI_MSG_HENCHMAN_ADDED ? 1 : 3));
               heard.push_back(entry);
           });
    Receive({112, 9});
    // The repeated id adds neither a second entry to idList nor a second broadcast.
    Receive({112, 9});
    Receive({130, 4, 0, 3});
    Receive({130, 4, 2, 3});
    Receive({130, 4, 5, 3});
    Receive({130, 4, 6, 3});
    // The ping's halves are signed: x from the low one.
    Receive({145, 0x8000FFFF, 3});
    // The ping 0x8000FFFF splits into 0xFFFF, which is -1, and 0x8000, which is -32768; widened
    // with their signs they become 0xFFFFFFFF and 0xFFFF8000.
    const std::vector<std::vector<uint32_t>> expected = {
        {UI_MSG_HENCHMAN_ADDED, 9},
        {UI_MSG_SERVER_DIALOG_A, 4, 1, 2},
        {UI_MSG_SERVER_DIALOG_A + 2, 4, 3, 0},
        {UI_MSG_SERVER_DIALOG_A + 5},
        {UI_MSG_MINIMAP_PING, 0xFFFFFFFF, 0xFFFF8000, 3},
    };
    // Asserted rather than expected, since the loop below indexes heard by the expected count.
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(heard[i], expected[i]) << i;
    EXPECT_EQ(ICharCliGetContext()->idList.Count(), 1u);
    Receive({111, 6});
    Receive({123, 8});
    EXPECT_EQ(CharCliGetFormationValue(), 6u);
    EXPECT_EQ(CharCliGetSummaryValue(), 8u);
}

TEST_F(CharTextTest, KnotsAndHeroRowsReachTheInterfaceWidened) {
    std::vector<int32_t> knot;
    std::vector<uint32_t> row;
    Listen({UI_MSG_MINIMAP_DRAW, UI_MSG_VENDOR_UNLOCK_HERO_LIST}, [&](uint32_t id, const void* data, uintptr_t) {
        if (id == UI_MSG_MINIMAP_DRAW) {
            struct Draw {
                uint32_t a, b, count;
                const CharCliKnot* knots;
            };
            const Draw* draw = static_cast<const Draw*>(data);
            // An ASSERT inside the lambda leaves only the lambda, but that is enough to keep
            // knots[0] from being read when the count is wrong.
            ASSERT_EQ(draw->count, 1u);
            knot = {int32_t(draw->a), int32_t(draw->b), draw->knots[0].x, draw->knots[0].y};
        } else {
            struct List {
                uint32_t first, count;
                const uint32_t* rows;
            };
            const List* list = static_cast<const List*>(data);
            ASSERT_EQ(list->count, 1u);
            // A row is nine words, copied out because the payload does not outlive its handling.
            row.assign(list->rows, list->rows + 9);
        }
    });
    // The knot 0xFFFF0001 holds x in its low half and y in its high half, both signed: 1 and -1.
    Receive({144, 1, 2, 1, 0xFFFF0001});
    Receive({119, 1, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(knot, (std::vector<int32_t>{1, 2, 1, -1}));
    EXPECT_EQ(row, (std::vector<uint32_t>{2, 0, 20, 3, 0, 4, 5, 0, 2}));
}

TEST_F(CharTextTest, QuestsAreAddedOnceMarkedDoneRenamedAndClearedWithTheControlledData) {
    uint32_t added = 0;
    Listen({UI_MSG_QUEST_ADDED}, [&](uint32_t, const void*, uintptr_t) { ++added; });
    Receive(Join({186, 30, 1}, TextSlots(L"Ruins", 128)));
    // Quest 30 is already known, so this neither broadcasts nor replaces its text: four messages
    // give three additions, and the name stays "Ruins".
    Receive(Join({186, 30, 1}, TextSlots(L"Again", 128)));
    Receive(Join({186, 10, 1}, TextSlots(L"Gate", 128)));
    Receive(Join({186, 20, 0}, TextSlots(L"Wall", 128)));
    Receive({187, 30});
    Receive(Join({188, 10}, TextSlots(L"Old Gate", 128)));
    // No quest has the id 99; the flags checked below must be unaffected by it.
    Receive({187, 99});
    EXPECT_EQ(added, 3u);
    CharCliIdText quest = {};
    CharCliIdTextGet(30, &quest);
    EXPECT_EQ(std::wstring(quest.text), L"Ruins");
    // Being done is a bit added to the flags the quest came with, not a replacement for them.
    EXPECT_EQ(quest.flags, 1u | CHAR_QUEST_FLAG_DONE);
    CharCliIdTextGet(10, &quest);
    EXPECT_EQ(std::wstring(quest.text), L"Old Gate");
    // Renaming replaces the text and leaves the flags alone.
    EXPECT_EQ(quest.flags, 1u);
    CharCliIdTextGet(20, &quest);
    EXPECT_EQ(quest.flags, 0u);
    Receive(Join({184}, Join(TextSlots(L"line", 128), {5})));
    EXPECT_EQ(ICharCliGetContext()->textList.Count(), 1u);
    // Message 170 empties both the quests and the text lines, so each list is filled before it is
    // sent.
    Receive({170});
    EXPECT_EQ(ICharCliGetContext()->idTextArray.Count(), 0u);
    EXPECT_EQ(ICharCliGetContext()->textList.Count(), 0u);
}
