// The person notifications: which events merge into one notification, when it falls due and how
// it is worded, and the names from the servers that cannot make one.
#include "ui/game/dialog/gmperson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

namespace {

std::vector<std::wstring>* s_dispatched;

void RecordDispatched(const wchar_t* line) {
    s_dispatched->push_back(line);
}

class PersonTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameRootCreate();
        s_dispatched = &m_dispatched;
        PersonSetDispatchHook(RecordDispatched);
        PersonContextCreate();
    }
    void TearDown() override {
        PersonContextDestroy();
        PersonSetDispatchHook(nullptr);
        s_dispatched = nullptr;
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // The lines dispatched since the last call.
    std::vector<std::wstring> Dispatched() {
        std::vector<std::wstring> dispatched;
        dispatched.swap(m_dispatched);
        return dispatched;
    }

    PropContext* m_context = nullptr;
    std::vector<std::wstring> m_dispatched;
};

// The line that says the person `person` (a coded text) came online or went offline.
std::wstring Line(bool online, const wchar_t* person) {
    return TextEncodeArgs(online ? 70171 : 70172, TEXT_PARAM_SEG1, person, TEXT_PARAM_END);
}

std::wstring OnlineLine(const wchar_t* person) {
    return Line(true, person);
}

}  // namespace

// Events about one character within the delay make one line, which names only the names that
// differ from the character's.
TEST_F(PersonTest, EventsAboutOneCharacterMergeIntoOneLine) {
    enum Event { FRIEND_ON, FRIEND_OFF, MEMBER_ON, MEMBER_OFF };
    struct Notify {
        Event event;
        const wchar_t* name;
    };
    const struct {
        std::vector<Notify> events;
        std::wstring expected;
    } cases[] = {
        {{{FRIEND_ON, L"Aster"}}, OnlineLine(TextEncodeArgs(70167, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_END))},
        {{{FRIEND_ON, L"Kestrel"}},
         OnlineLine(TextEncodeArgs(70168, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Kestrel", TEXT_PARAM_END))},
        {{{MEMBER_ON, L"Mara"}},
         OnlineLine(TextEncodeArgs(70170, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Mara", TEXT_PARAM_END))},
        {{{MEMBER_ON, L"Aster"}}, OnlineLine(TextEncodeArgs(70167, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_END))},
        {{{FRIEND_ON, L"Kestrel"}, {MEMBER_ON, L"Mara"}},
         OnlineLine(TextEncodeArgs(70169, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Kestrel", TEXT_PARAM_STR3,
                                   L"Mara", TEXT_PARAM_END))},
        {{{MEMBER_ON, L"Kestrel"}, {FRIEND_ON, L"Kestrel"}},
         OnlineLine(TextEncodeArgs(70168, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Kestrel", TEXT_PARAM_END))},
        {{{FRIEND_ON, L"Old"}, {FRIEND_ON, L"Kestrel"}},
         OnlineLine(TextEncodeArgs(70168, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Kestrel", TEXT_PARAM_END))},
        {{{FRIEND_OFF, L"Aster"}, {MEMBER_OFF, L"Mara"}},
         Line(false, TextEncodeArgs(70170, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Mara", TEXT_PARAM_END))},
    };
    for (const auto& c : cases) {
        for (const Notify& notify : c.events) {
            switch (notify.event) {
            case FRIEND_ON:
                PersonNotifyFriendOnline(notify.name, L"Aster");
                break;
            case FRIEND_OFF:
                PersonNotifyFriendOffline(notify.name, L"Aster");
                break;
            case MEMBER_ON:
                PersonNotifyGuildMemberOnline(notify.name, L"Aster");
                break;
            case MEMBER_OFF:
                PersonNotifyGuildMemberOffline(notify.name, L"Aster");
                break;
            }
            PersonUpdate(0.5f);
        }
        PersonUpdate(2.0f);
        const std::vector<std::wstring> dispatched = Dispatched();
        ASSERT_EQ(dispatched.size(), 1u) << c.events.size() << " events, first " << c.events[0].name;
        EXPECT_EQ(dispatched[0], c.expected) << c.events[0].name;
    }
}

// A second event does not restart the wait: two came-online events 1.5 seconds apart make one
// line, two seconds after the first.
TEST_F(PersonTest, ALaterEventKeepsTheFirstOnesDelay) {
    PersonNotifyFriendOnline(L"Kestrel", L"Aster");
    PersonUpdate(1.5f);
    PersonNotifyGuildMemberOnline(L"Kestrel", L"Aster");
    PersonUpdate(0.25f);
    EXPECT_TRUE(Dispatched().empty());
    PersonUpdate(0.25f);
    EXPECT_EQ(Dispatched().size(), 1u);
    PersonUpdate(10.0f);
    EXPECT_TRUE(Dispatched().empty());
}

// No time passing dispatches nothing; a long frame dispatches everything pending in the order it came, a
// character's came-online and went-offline lines apart.
TEST_F(PersonTest, ALongFrameDispatchesEveryPendingLineInOrder) {
    PersonNotifyFriendOnline(L"Aster", L"Aster");
    PersonNotifyFriendOffline(L"Aster", L"Aster");
    PersonNotifyGuildMemberOnline(L"Brant", L"Brant");
    PersonUpdate(0);
    EXPECT_TRUE(Dispatched().empty());
    PersonUpdate(60.0f);
    const std::vector<std::wstring> dispatched = Dispatched();
    ASSERT_EQ(dispatched.size(), 3u);
    EXPECT_EQ(dispatched[0], Line(true, TextEncodeArgs(70167, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_END)));
    EXPECT_EQ(dispatched[1], Line(false, TextEncodeArgs(70167, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_END)));
    EXPECT_EQ(dispatched[2], Line(true, TextEncodeArgs(70167, TEXT_PARAM_STR1, L"Brant", TEXT_PARAM_END)));
}

// A reset (another account signs in) drops what is pending without dispatching it.
TEST_F(PersonTest, AResetDropsPendingNotificationsUndispatched) {
    PersonNotifyFriendOnline(L"Kestrel", L"Aster");
    PersonNotifyGuildMemberOffline(L"Mara", L"Brant");
    PersonContextReset();
    PersonUpdate(60.0f);
    EXPECT_TRUE(Dispatched().empty());
    PersonNotifyFriendOnline(L"Kestrel", L"Aster");
    PersonUpdate(2.0f);
    EXPECT_EQ(Dispatched().size(), 1u);
}

// The names come from the servers' lists: a character without a name, or a name with characters
// that a chat line's literal cannot carry, is logged and makes no line.
TEST_F(PersonTest, NamesThatCannotMakeALineAreLoggedAndIgnored) {
    const struct {
        const wchar_t* name;
        const wchar_t* characterName;
        const wchar_t* logged;
    } cases[] = {
        {L"Kestrel", L"", L"Person: a notification without a character name is ignored"},
        {L"Kes\x3trel", L"Aster", L"Person: a name that a chat line cannot carry is ignored"},
        {L"Kestrel", L"As\x1ter", L"Person: a name that a chat line cannot carry is ignored"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        PersonNotifyFriendOnline(c.name, c.characterName);
        PersonNotifyGuildMemberOffline(c.name, c.characterName);
        PersonUpdate(2.0f);
        EXPECT_TRUE(Dispatched().empty()) << c.logged;
        EXPECT_TRUE(log.Has(c.logged));
    }
}
