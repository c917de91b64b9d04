// A game master's keys as the toolkit routes them to the in-game view, beside a field that has the
// focus: the developer keys take Ctrl and Shift with their letters, and nothing a player types into
// the field.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "client/mission/missioncli.h"
#include "client/pref/pref_test.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctledit.h"
#include "ui/game/gmview_test.h"
#include "ui/uictledit.h"

namespace {

const uint32_t PREF_CONCISE = 50;
const uint32_t SERVER_FLAGS_GAME_MASTER = 4;
const uint32_t SERVER_FLAGS_PLAYER = 0;
const uint32_t CTRL_SHIFT = KEY_MOD_CTRL | KEY_MOD_SHIFT;
const wchar_t TYPED_NAME[] = L"Wren Ashdown";

// The Enter notifications of its one child, an edit line.
uint32_t s_enters;

uint32_t FieldParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId == CTLEDIT_NOTIFY_ENTER)
        ++s_enters;
    return FrameDefProc(hdr, data, result);
}

class GmViewGameMasterTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        PrefTestInitializeOnce();
        // Every key also counts as the action the default key map binds to it, as in the program.
        FrameGetKeyRemap(KEYS, m_remap);
        FrameSetKeyRemap(KEYS, ConstKeyGetDefaultMap());
        s_enters = 0;
    }
    void TearDown() override {
        MissionCliSetServerFlags(SERVER_FLAGS_PLAYER);
        LeaveMap();
        FrameSetKeyRemap(KEYS, m_remap);
        GmViewTest::TearDown();
    }

    // An edit line in a frame of the view's, laid out where nothing covers it.
    uint32_t Field() {
        const uint32_t parent = FrameCreate(View(), 0, 0, FieldParentProc, nullptr, nullptr);
        FrameSetRect(parent, Vec2{100, 100}, Vec2{300, 40});
        const uint32_t field = FrameCreate(parent, 0, 0, UiCtlEditProc, nullptr, nullptr);
        FrameSetRect(field, Vec2{0, 0}, Vec2{300, 40});
        IFrameLayoutPass();
        return field;
    }
    // Key `key` pressed with `modifiers`, its character `typed` (none for 0) and its release, as
    // the window's input brings them.
    static void Key(uint32_t key, uint32_t modifiers, wchar_t typed = 0) {
        const EventKey event = {key, 0, modifiers};
        const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(event), nullptr, nullptr};
        IFrameOnKeyDown(&hdr, &event);
        if (typed) {
            const EventKey character = {uint32_t(typed), 0, modifiers};
            IFrameOnChar(&hdr, &character);
        }
        IFrameOnKeyUp(&hdr, &event);
    }
    // `text` typed letter by letter, capitals with Shift, then Return.
    static void TypeAndReturn(const std::wstring& text) {
        for (wchar_t c : text) {
            if (c == L' ')
                Key(KEY_SPACE, 0, c);
            else
                Key(uint32_t(std::towupper(c)), std::iswupper(c) ? KEY_MOD_SHIFT : 0, c);
        }
        Key(KEY_ENTER, 0);
    }
    static std::wstring Text(uint32_t field) {
        std::wstring text(CtlEditGetTextLength(field) + 1, L'\0');
        CtlEditGetText(field, text.data(), uint32_t(text.size()));
        text.resize(text.size() - 1);
        return text;
    }

    uint32_t m_remap[KEYS] = {};
};

}  // namespace

// The game server makes the player a game master; Ctrl+Shift+D held flips the concise skill texts
// and its release flips them back; the server makes him a player again. At each step a name typed
// into the focused field, Ctrl+Shift's letters among them, stays whole there and its Return reaches
// the field.
TEST_F(GmViewGameMasterTest, AGameMastersKeysLeaveAFocusedFieldItsLettersAndReturn) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    PrefSetFlag(PREF_CONCISE, 0);
    const uint32_t field = Field();
    const struct {
        uint32_t serverFlags;
        bool quickToggle;
    } steps[] = {
        {SERVER_FLAGS_GAME_MASTER, false},
        {SERVER_FLAGS_GAME_MASTER, true},
        {SERVER_FLAGS_PLAYER, false},
    };
    uint32_t enters = 0;
    for (const auto& step : steps) {
        MissionCliSetServerFlags(step.serverFlags);
        if (step.quickToggle) {
            const EventKey d = {'D', 0, CTRL_SHIFT};
            const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(d), nullptr, nullptr};
            IFrameOnKeyDown(&hdr, &d);
            EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 1u) << "Ctrl+Shift+D held";
            IFrameOnKeyUp(&hdr, &d);
            EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 0u) << "Ctrl+Shift+D released";
        }
        FrameSendMessage(field, CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L""), nullptr);
        FrameSetFocus(field);
        ASSERT_EQ(FrameGetFocus(), field);
        TypeAndReturn(TYPED_NAME);
        EXPECT_EQ(Text(field), TYPED_NAME)
            << "server flags " << step.serverFlags << " quick toggle " << step.quickToggle;
        EXPECT_EQ(s_enters, ++enters) << "server flags " << step.serverFlags << " quick toggle " << step.quickToggle;
    }
}
