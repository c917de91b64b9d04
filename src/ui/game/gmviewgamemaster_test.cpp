// A game master's keys as the toolkit routes them to the in-game view, beside a field that has the
// focus: the developer keys take Ctrl and Shift with their letters, and nothing a player types into
// the field.
#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <string>
#include <utility>

#include "client/agent/agentint.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref_test.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctledit.h"
#include "engine/map/map.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postproc.h"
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

namespace {

uint32_t s_devKeyView;

uint32_t Child(uint32_t code) {
    return FrameGetChild(s_devKeyView, code);
}

// The screen effect as the post-processing leaves it after its blend: its blend and wave strength.
std::pair<float, float> SettledScreenEffect() {
    for (int step = 0; step < 100; ++step)
        PostProcEffectUpdate(0.05f);
    const PostProcOutputs& out = PostProcGetOutputs();
    return {out.blend, out.wave[0]};
}

}  // namespace

// A game master's Ctrl+Shift with F3 forces full model detail and a second press lets it go; F5 and
// F6 open and close the developer sound and text dialogs; F7 steps through the screen-effect
// presets 1 to 8 and then turns the effect off; V switches map preference 0.
TEST_F(GmViewGameMasterTest, AGameMastersDeveloperKeysToggleWhatTheyName) {
    const uint32_t F3 = KEY_F1 + 2, F5 = KEY_F1 + 4, F6 = KEY_F1 + 5, F7 = KEY_F1 + 6;
    EnterMap();
    s_devKeyView = View();
    ASSERT_NE(s_devKeyView, 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    const int32_t detail = ModelTestGetFullDetailCount();
    const uint32_t visDebug = MapGetPref(MAP_PREF_VIS_DEBUG);
    const struct {
        const char* what;
        uint32_t key;
        std::function<bool()> done;
    } cases[] = {
        {"F3 forces full detail", F3, [&] { return ModelTestGetFullDetailCount() == detail + 1; }},
        {"F3 again lets it go", F3, [&] { return ModelTestGetFullDetailCount() == detail; }},
        {"F5 opens the sound dialog", F5, [] { return Child(16) != 0; }},
        {"F5 again closes it", F5, [] { return Child(16) == 0; }},
        {"F6 opens the text dialog", F6, [] { return Child(17) != 0; }},
        {"F6 again closes it", F6, [] { return Child(17) == 0; }},
        {"V switches the visibility debug view", 'V', [&] { return MapGetPref(MAP_PREF_VIS_DEBUG) != visDebug; }},
        {"V again switches it back", 'V', [&] { return MapGetPref(MAP_PREF_VIS_DEBUG) == visDebug; }},
    };
    for (const auto& c : cases) {
        Key(c.key, CTRL_SHIFT);
        EXPECT_TRUE(c.done()) << c.what;
    }
    // Presets 1 to 8 by their wave strengths, then off.
    const float waves[] = {0.04f, 0.01f, 0.01f, 0.04f, 0.04f, 0.02f, 0.01f, 0.01f};
    PostProcResetBase();
    for (float wave : waves) {
        Key(F7, CTRL_SHIFT);
        const auto [blend, strength] = SettledScreenEffect();
        EXPECT_NEAR(blend, 1.0f, 1e-3f) << wave;
        EXPECT_NEAR(strength, wave, 1e-4f);
    }
    Key(F7, CTRL_SHIFT);
    EXPECT_NEAR(SettledScreenEffect().first, 0.0f, 1e-3f) << "after the eighth";
}

// A game master's Ctrl+Shift+S puts every agent the client predicts back where the server has it.
TEST_F(GmViewGameMasterTest, AGameMastersCtrlShiftSResynchronisesTheAgents) {
    const AgentId agent = 9;
    EnterMap();
    ASSERT_NE(View(), 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    AddChar(agent, 50, 60);
    IAgentFind(WORLD_ASYNC, agent)->m_point.position = {300, 400};
    Key('S', CTRL_SHIFT);
    const Vec2 predicted = IAgentFind(WORLD_ASYNC, agent)->m_point.position;
    EXPECT_EQ(predicted.x, 50.0f);
    EXPECT_EQ(predicted.y, 60.0f);
}
