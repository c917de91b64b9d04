/*
 * Drives the toolkit's input routing, timers, tooltips, interface scale, gamepad navigation and
 * input-method delivery, mostly by handing made-up events straight to the handlers; only the
 * input-method test goes through a window and the input queue. Frames made by the fixture share
 * one procedure that appends the messages it receives to a log. A test acts, takes the log and
 * compares it with the entries it expects, so order usually counts as well as content. Mouse
 * points are interface units of a 1024 x 768 screen with y growing upwards. The key remap, the
 * gamepad maps and the interface scale do not belong to a frame, so tests that change them set
 * them again before they end.
 */
#include "engine/frame/frinput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/os/win32/osime.h"
#include "base/os/win32/osinput.h"
#include "engine/event/event_test.h"
#include "engine/event/eventinput.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtimer.h"
#include "testkit/child.h"

namespace {

// What the frames of a test received: "id:msg:value " for the messages the input parts send.
std::string& Log() {
    // The frame procedure is a plain function that cannot reach the fixture, so the log is a
    // static that both share. The fixture has to clear it between tests.
    static std::string s_log;
    return s_log;
}

// Logs a message before passing it on, so whatever a handler causes is logged after its cause.
// Messages outside the switch leave `entry` empty and add nothing, yet they are dispatched too,
// which lets the handlers a test installs with On see them.
uint32_t LoggingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    char entry[64] = {};
    switch (hdr->msgId) {
    case FRAME_MSG_KEY_DOWN:
    case FRAME_MSG_KEY_UP:
    case FRAME_MSG_CHAR:
        std::snprintf(entry, sizeof(entry), "%u:%u:%u ", hdr->frameId, hdr->msgId,
                      static_cast<FrameMsgKey*>(data)->key);
        break;
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_MOUSE_OVER:
    case FRAME_MSG_DROP_TARGET:
        // These messages carry a flag in the data pointer itself, so the pointer is converted to a
        // number and must not be followed.
        std::snprintf(entry, sizeof(entry), "%u:%u:%u ", hdr->frameId, hdr->msgId, unsigned(uintptr_t(data)));
        break;
    case FRAME_MSG_MOUSE_DOWN:
    case FRAME_MSG_MOUSE_MOVE:
    case FRAME_MSG_MOUSE_UP:
    case FRAME_MSG_WHEEL:
        // The value logged is `over`, so a release with 1 is a click and a release with 0 is one
        // away from the frame.
        std::snprintf(entry, sizeof(entry), "%u:%u:%u ", hdr->frameId, hdr->msgId,
                      static_cast<FrameMsgMouse*>(data)->over);
        break;
    case FRAME_MSG_DRAG_END:
        std::snprintf(entry, sizeof(entry), "%u:%u:%d ", hdr->frameId, hdr->msgId,
                      static_cast<FrameMsgDragSource*>(data)->dropResult);
        break;
    case FRAME_MSG_DROP:
    case FRAME_MSG_TIMER:
    case FRAME_MSG_MOVE_BEGIN:
    case FRAME_MSG_MOVE_END:
        // Entries of these messages have no value, only "id:msg ". Tests that search for them look
        // for text such as ":38 " with the space right after the number.
        std::snprintf(entry, sizeof(entry), "%u:%u ", hdr->frameId, hdr->msgId);
        break;
    default: break;
    }
    Log() += entry;
    return FrameTestDispatch("B", hdr, data, result);
}

EventHdr Hdr(uint32_t id, uint32_t bytes) {
    return {EVENT_MODE_SOURCE, id, bytes, nullptr, nullptr};
}

class FrameInputTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Log().clear();
    }
    void TearDown() override {
        // The focus goes while the frames still exist, so that no focus is carried into the next
        // test. The log is cleared last because this and the base class's clean-up can still write
        // to it.
        FrameSetFocus(0);
        FrameTest::TearDown();
        Log().clear();
    }

    // A frame at (x, y) of w x h under `parent`, laid out.
    uint32_t Make(uint32_t parent, float x, float y, float w, float h, uint32_t style = 0) {
        uint32_t id = FrameCreate(parent, style, 0, LoggingProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{x, y}, Vec2{w, h});
        // Puts the rectangle in force at once, so that events sent right after this call are
        // tested against it.
        IFrameLayoutPass();
        return id;
    }

    // Empties the log as it reads it, so each check covers only what came since the one before. A
    // call whose result is dropped throws away the entries of the set-up.
    std::string Take() {
        std::string log = Log();
        Log().clear();
        return log;
    }

    // The record's order is key, repeat, modifiers, unlike that of the parameters. `repeat` is 0
    // for a first press and 0x4000 for a repeated one.
    void KeyDown(uint32_t key, uint32_t modifiers = 0, uint32_t repeat = 0) {
        EventKey event = {key, repeat, modifiers};
        EventHdr hdr = Hdr(EVENT_KEY_DOWN, sizeof(event));
        IFrameOnKeyDown(&hdr, &event);
    }
    void KeyUp(uint32_t key, uint32_t modifiers = 0) {
        EventKey event = {key, 0, modifiers};
        EventHdr hdr = Hdr(EVENT_KEY_UP, sizeof(event));
        IFrameOnKeyUp(&hdr, &event);
    }
    void Char(uint32_t unit) {
        EventKey event = {unit, 0, 0};
        EventHdr hdr = Hdr(EVENT_CHAR, sizeof(event));
        IFrameOnChar(&hdr, &event);
    }

    // Mouse events at a point in interface units (the screen is 1024 x 768).
    void Mouse(EventHandler handler, uint32_t id, uint32_t code, float x, float y, uint32_t buttons) {
        // The handlers take points as fractions of the screen: (512, 384) becomes (0.5, 0.5).
        // `buttons` is the mask of the buttons held after the event, one bit a button: pressing
        // button 2 while button 0 is held gives 4 | 1 = 5.
        EventMouse event = {code, 0, x / 1024, y / 768, buttons, 0};
        EventHdr hdr = Hdr(id, sizeof(event));
        handler(&hdr, &event);
    }
    void Move(float x, float y, uint32_t buttons = 0) {
        Mouse(IFrameOnMouseMove, EVENT_MOUSE_MOVE, 5, x, y, buttons);
    }
    void Down(uint32_t button, float x, float y, uint32_t buttons) {
        Mouse(IFrameOnButtonDown, EVENT_BUTTON_DOWN, button, x, y, buttons);
    }
    void Up(uint32_t button, float x, float y, uint32_t buttons) {
        Mouse(IFrameOnButtonUp, EVENT_BUTTON_UP, button, x, y, buttons);
    }
};

// Must match the format LoggingProc writes, trailing space included, so that expected entries can
// be joined with + and compared with the whole log.
std::string Entry(uint32_t frame, uint32_t msg, int value) {
    return std::to_string(frame) + ":" + std::to_string(msg) + ":" + std::to_string(value) + " ";
}

// --- Keys ---

TEST_F(FrameInputTest, EachKeyReachesOneFrameByPrecedenceAndItsReleaseTheSameFrame) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t regFlags;  // the window's registration of `key`
        uint32_t modifiers;
        bool window;  // whether the window rather than the focused edit box gets it
    };
    // In the last case the key pressed is Alt itself: its own modifier bit is set in the event
    // although the registration asks for no modifier, and it must match all the same.
    const Case cases[] = {
        {"ctrl shift H to the window", KEY_A + 7, FRAME_KEY_CTRL | FRAME_KEY_SHIFT | FRAME_KEY_OVERRIDE,
         KEY_MOD_CTRL | KEY_MOD_SHIFT, true},
        {"H alone to the edit box", KEY_A + 7, FRAME_KEY_CTRL | FRAME_KEY_SHIFT | FRAME_KEY_OVERRIDE, 0, false},
        {"F1 without flags beats the focus", KEY_F1, 0, 0, true},
        {"A without override loses to the focus", KEY_A, 0, 0, false},
        {"A with override beats the focus", KEY_A, FRAME_KEY_OVERRIDE, 0, true},
        {"any modifiers match with Alt", KEY_A, FRAME_KEY_ANY_MODIFIERS | FRAME_KEY_OVERRIDE, KEY_MOD_ALT, true},
        {"Alt alone matches KEY_ALT without flags", KEY_ALT, FRAME_KEY_OVERRIDE, KEY_MOD_ALT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t edit = Make(0, 0, 0, 100, 20);
        uint32_t window = Make(0, 200, 200, 300, 300);
        FrameSetFocus(edit);
        FrameRegisterKey(window, c.key, c.regFlags);
        Take();
        KeyDown(c.key, c.modifiers);
        uint32_t receiver = c.window ? window : edit;
        // Comparing the whole log with one entry also shows that the other frame heard nothing.
        EXPECT_EQ(Take(), Entry(receiver, FRAME_MSG_KEY_DOWN, int(c.key)));
        // The focus moves while the key is held: the release still goes to the frame that got the down.
        FrameSetFocus(c.window ? edit : window);
        Take();
        KeyUp(c.key, c.modifiers);
        EXPECT_EQ(Take(), Entry(receiver, FRAME_MSG_KEY_UP, int(c.key)));
        // Both frames go after each case. A window left over with its registration would compete
        // for the key in the cases that follow.
        FrameDestroy(edit);
        FrameDestroy(window);
    }
}

TEST_F(FrameInputTest, AnyModifiersLosesToAnExactRegistrationTheOtherRulesDoNotSeparate) {
    uint32_t exact = Make(0, 0, 0, 10, 10);
    uint32_t any = Make(0, 20, 0, 10, 10);
    FrameRegisterKey(exact, KEY_A, FRAME_KEY_CTRL);
    FrameRegisterKey(any, KEY_A, FRAME_KEY_ANY_MODIFIERS);
    // With Ctrl both registrations match and the exact one wins. Without it only the any-modifiers
    // one matches. The release in between is needed because a second down of a held key is
    // swallowed.
    KeyDown(KEY_A, KEY_MOD_CTRL);
    KeyUp(KEY_A, KEY_MOD_CTRL);
    KeyDown(KEY_A, 0);
    KeyUp(KEY_A, 0);
    EXPECT_EQ(Take(), Entry(exact, 30, KEY_A) + Entry(exact, 32, KEY_A) + Entry(any, 30, KEY_A) +
                          Entry(any, 32, KEY_A));
}

TEST_F(FrameInputTest, AmongEqualRegistrationsTheFrameDrawnInFrontTakesTheKey) {
    // Neither frame has the focus and both registered alike: the one of the larger draw depth
    // (a child over its parent, a sibling of a higher depth value) wins, whichever registered
    // first; siblings of one depth value share a draw depth, so the first registered keeps it.
    struct Case {
        const char* name;
        bool child;        // the second frame is the first one's child, else its sibling
        int32_t depth;     // the second frame's depth value
        bool secondFirst;  // the second frame registered first
        bool secondWins;
    };
    const Case cases[] = {
        {"child registered last", true, 0, false, true},
        {"child registered first", true, 0, true, true},
        {"deeper sibling registered last", false, 1, false, true},
        {"deeper sibling registered first", false, 1, true, true},
        {"sibling of one depth registered last", false, 0, false, false},
        {"sibling of one depth registered first", false, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t first = Make(0, 0, 0, 100, 100);
        uint32_t second = Make(c.child ? first : 0, 10, 10, 50, 50);
        // A depth of 0 leaves siblings equal, and a child already draws over its parent without a
        // depth value of its own.
        FrameSetDepth(second, c.depth);
        for (uint32_t frame : c.secondFirst ? std::vector<uint32_t>{second, first} : std::vector<uint32_t>{first, second})
            FrameRegisterKey(frame, KEY_A, 0);
        Take();
        KeyDown(KEY_A);
        KeyUp(KEY_A);
        uint32_t winner = c.secondWins ? second : first;
        EXPECT_EQ(Take(), Entry(winner, 30, KEY_A) + Entry(winner, 32, KEY_A));
        FrameDestroy(first);
        // Destroying the first frame takes its child along, so only a sibling has to be destroyed
        // separately.
        if (!c.child)
            FrameDestroy(second);
    }
}

TEST_F(FrameInputTest, RemappedKeysReachRegisteredFramesAsTheLogicalKey) {
    uint32_t edit = Make(0, 0, 0, 10, 10);
    uint32_t game = Make(0, 20, 0, 10, 10);
    // The remap table has KEYS entries, one for each physical key, so a value from KEYS on is no
    // physical key and can come only from the table in this test.
    const uint32_t logical = KEYS + 3;
    uint32_t table[KEYS];
    FrameGetKeyRemap(KEYS, table);
    uint32_t saved[KEYS];
    // Read a second time because `table` is about to change: this copy is what gets put back.
    FrameGetKeyRemap(KEYS, saved);
    table[KEY_W] = logical;
    FrameSetKeyRemap(KEYS, table);
    FrameRegisterKey(game, logical, 0);

    KeyDown(KEY_W);
    KeyUp(KEY_W);
    FrameSetFocus(edit);
    KeyDown(KEY_W);
    KeyUp(KEY_W);
    // While nobody has the focus, W reaches `game` as the logical key. Once `edit` has it, the
    // registration without override loses, and `edit` hears the physical W, not the logical key.
    EXPECT_EQ(Take(), Entry(game, 30, int(logical)) + Entry(game, 32, int(logical)) + Entry(edit, 31, 1) +
                          Entry(edit, 30, KEY_W) + Entry(edit, 32, KEY_W));
    FrameSetKeyRemap(KEYS, saved);
    uint32_t index = 0;
    uint32_t osKey = 0;
    // In the table put back, only W maps to W. The first call finds it and moves `index` past it,
    // so the second runs to the end of the table and answers false.
    EXPECT_TRUE(FrameKeyEnum(KEY_W, &index, &osKey));
    EXPECT_EQ(osKey, uint32_t(KEY_W));
    EXPECT_FALSE(FrameKeyEnum(KEY_W, &index, &osKey));
}

TEST_F(FrameInputTest, ASecondDownWithoutAnUpIsSwallowedAndRepeatsNeedTheirFlag) {
    uint32_t focus = Make(0, 0, 0, 10, 10);
    uint32_t registered = Make(0, 20, 0, 10, 10);
    FrameSetFocus(focus);
    FrameRegisterKey(registered, KEY_F1, 0);
    Take();
    KeyDown(KEY_F1);
    KeyDown(KEY_F1);
    KeyDown(KEY_F1, 0, 0x4000);
    KeyDown(KEY_A, 0, 0x4000);
    // The second F1 down and the repeated one both vanish: the registration lacks
    // FRAME_KEY_REPEAT, and the key does not fall through to the focus instead. The repeated A
    // reaches the focus even though no first press came before it.
    EXPECT_EQ(Take(), Entry(registered, 30, KEY_F1) + Entry(focus, 30, KEY_A));
    KeyUp(KEY_F1);
    // The first release already let go of F1, so this one has no receiver and adds nothing to the
    // log.
    KeyUp(KEY_F1);
    EXPECT_EQ(Take(), Entry(registered, 32, KEY_F1));
}

TEST_F(FrameInputTest, ModalDialogsTakeTheFocusAndGiveItBack) {
    uint32_t edit = Make(0, 0, 0, 100, 20);
    uint32_t hotkey = Make(0, 300, 0, 100, 20);
    FrameRegisterKey(hotkey, KEY_A, FRAME_KEY_OVERRIDE);
    FrameSetFocus(edit);
    EXPECT_TRUE(FrameHasFocus(edit));
    // Each modal frame remembers the focus at the time it was made. This one saves `edit` and
    // leaves nobody focused, so the second one below has nothing to save.
    uint32_t dialog = Make(0, 100, 100, 200, 200, FRAME_STYLE_MODAL);
    EXPECT_EQ(FrameGetFocus(), 0u);
    EXPECT_FALSE(FrameHasFocus(edit));
    uint32_t inner = Make(dialog, 10, 10, 50, 20);
    uint32_t second = Make(0, 120, 120, 100, 100, FRAME_STYLE_MODAL);
    Take();
    // Keys stay inside the top modal frame: the registered frame outside gets nothing.
    KeyDown(KEY_A);
    KeyUp(KEY_A);
    EXPECT_EQ(Take(), "");
    // The lower dialog goes first: its saved focus comes back, and the upper one stays modal, so
    // only an override reaches it past the focus.
    FrameDestroy(dialog);
    EXPECT_FALSE(FrameIsValid(inner));
    EXPECT_EQ(FrameGetFocus(), edit);
    FrameRegisterKey(second, KEY_A + 1, FRAME_KEY_OVERRIDE);
    Take();
    KeyDown(KEY_A + 1);
    KeyUp(KEY_A + 1);
    EXPECT_EQ(Take(), Entry(second, 30, KEY_A + 1) + Entry(second, 32, KEY_A + 1));
    // The second dialog came while nobody had the focus, so nobody gets it back.
    FrameDestroy(second);
    EXPECT_EQ(FrameGetFocus(), 0u);
    Take();
    // With no modal frame left, the registration outside the dialogs is reached again, although
    // the same key was held back from it while they were open.
    KeyDown(KEY_A);
    KeyUp(KEY_A);
    EXPECT_EQ(Take(), Entry(hotkey, 30, KEY_A) + Entry(hotkey, 32, KEY_A));

    FrameSetFocus(edit);
    uint32_t third = Make(0, 100, 100, 200, 200, FRAME_STYLE_MODAL);
    EXPECT_EQ(FrameGetFocus(), 0u);
    FrameDestroy(third);
    EXPECT_EQ(FrameGetFocus(), edit);
}

TEST_F(FrameInputTest, FocusChangesTellBothFramesAndRefuseHiddenOnes) {
    uint32_t a = Make(0, 0, 0, 10, 10);
    uint32_t b = Make(0, 20, 0, 10, 10);
    uint32_t hidden = Make(0, 40, 0, 10, 10, FRAME_STYLE_HIDDEN);
    FrameSetFocus(a);
    FrameSetFocus(b);
    // The old focus frame hears 0 before the new one hears 1, so two frames never believe they
    // have the focus at the same time.
    EXPECT_EQ(Take(), Entry(a, 31, 1) + Entry(a, 31, 0) + Entry(b, 31, 1));
    EXPECT_EQ(FrameSetFocus(hidden), 0u);
    // A refused request leaves the focus where it was and does not take it from `b`.
    EXPECT_EQ(FrameGetFocus(), b);
    // Hiding the focus frame takes the focus away.
    FrameShow(b, false);
    EXPECT_EQ(FrameGetFocus(), 0u);
    EXPECT_NE(Take().find(Entry(b, 31, 0)), std::string::npos);
}

TEST_F(FrameInputTest, CharactersFollowRegistrationsOrTheFocusFramesOwnKeyDowns) {
    uint32_t edit = Make(0, 0, 0, 100, 20);
    FrameSetFocus(edit);
    Take();
    Char('x');
    EXPECT_EQ(Take(), "");  // no key down of its own produced it
    KeyDown(KEY_A + 23);
    Char('x');
    KeyUp(KEY_A + 23);
    // KEY_A + 23 is the X key. A typed character carries no key of its own, so the focus frame
    // gets it only while a key down that went to that frame is behind it.
    EXPECT_EQ(Take(), Entry(edit, 30, KEY_A + 23) + Entry(edit, 3, 'x') + Entry(edit, 32, KEY_A + 23));
    uint32_t chat = Make(0, 200, 0, 100, 20);
    FrameRegisterChars(chat, 0);
    KeyDown(KEY_A + 23);
    Char('x');
    KeyUp(KEY_A + 23);
    // The character registration takes the character away from the focus frame, but the key down
    // and the key up still go to `edit`.
    EXPECT_EQ(Take(), Entry(edit, 30, KEY_A + 23) + Entry(chat, 3, 'x') + Entry(edit, 32, KEY_A + 23));
    FrameUnregisterChars(chat);
    FrameUnregisterKeys(chat);
}

TEST_F(FrameInputTest, DisablingOrDestroyingTheFrameHoldingAKeySendsItTheKeyUp) {
    uint32_t a = Make(0, 0, 0, 10, 10);
    FrameSetFocus(a);
    KeyDown(KEY_A);
    Take();
    FrameEnable(a, false);
    // The release is delivered when the frame is disabled, without any event. The real key up that
    // follows finds nobody holding the key and is dropped.
    EXPECT_EQ(Take(), Entry(a, 32, KEY_A));
    KeyUp(KEY_A);
    EXPECT_EQ(Take(), "");
}

TEST_F(FrameInputTest, RegistrationsReplaceAndUnregisterByFlags) {
    uint32_t a = Make(0, 0, 0, 10, 10);
    FrameRegisterKey(a, KEY_A, FRAME_KEY_CTRL);
    FrameRegisterKey(a, KEY_A, FRAME_KEY_CTRL);
    FrameRegisterKey(a, KEY_A, FRAME_KEY_SHIFT);
    EXPECT_EQ(IFrameGet(a)->key.registerList.Head() != nullptr, true);
    FrameUnregisterKey(a, KEY_A, FRAME_KEY_CTRL);
    KeyDown(KEY_A, KEY_MOD_CTRL);
    KeyUp(KEY_A, KEY_MOD_CTRL);
    KeyDown(KEY_A, KEY_MOD_SHIFT);
    KeyUp(KEY_A, KEY_MOD_SHIFT);
    // Nobody has the focus, so Ctrl with A reaches no one once its registration is gone. The
    // single pair of entries is the press and release with Shift.
    EXPECT_EQ(Take(), Entry(a, 30, KEY_A) + Entry(a, 32, KEY_A));
    // A registration for any modifiers replaces the frame's others.
    FrameRegisterKey(a, KEY_A, FRAME_KEY_ANY_MODIFIERS);
    uint32_t nodes = 0;
    for (FrameKeyNode* node = IFrameGet(a)->key.registerList.Head(); node;
         node = IFrameGet(a)->key.registerList.Next(node))
        ++nodes;
    EXPECT_EQ(nodes, 1u);
}

// --- Mouse ---

TEST_F(FrameInputTest, PressDragOffAndReleaseGivesNoClickWhileTheFrameKeepsTheMouse) {
    uint32_t button = Make(0, 100, 100, 100, 50);
    uint32_t other = Make(0, 400, 100, 100, 50);
    Move(150, 120);
    EXPECT_EQ(FrameGetPointedFrame(), button);
    Take();
    Down(0, 150, 120, 1);
    Move(450, 120, 1);
    Up(0, 450, 120, 0);
    // The press binds the mouse to `button`: at x 450, over `other`, the move and the release
    // still go to it, with over 0. Neither frame hears message 35 while the button is held.
    EXPECT_EQ(Take(), Entry(button, 34, 1) + Entry(button, 42, 0) + Entry(button, 44, 0));
    // A click is a release over the frame.
    Move(150, 120);
    Take();
    Down(0, 150, 120, 1);
    Up(0, 150, 120, 0);
    EXPECT_EQ(Take(), Entry(button, 34, 1) + Entry(button, 44, 1));
    // A second button pressed elsewhere while the first is held goes to the first frame.
    Down(0, 150, 120, 1);
    Down(2, 450, 120, 5);
    Up(2, 450, 120, 1);
    Up(0, 450, 120, 0);
    // A press is logged with over 1 even though this second one is at x 450, outside the frame.
    // The two releases judge the point and say 0, so neither is a click.
    EXPECT_EQ(Take(), Entry(button, 34, 1) + Entry(button, 34, 1) + Entry(button, 44, 0) + Entry(button, 44, 0));
    (void)other;
}

TEST_F(FrameInputTest, APressOfAHeldButtonIsIgnoredSoOneReleaseLetsGo) {
    uint32_t button = Make(0, 100, 100, 100, 50);
    uint32_t other = Make(0, 400, 100, 100, 50);
    Move(150, 120);
    Take();
    // As a damaged recording replays it: the second press even lands on another frame.
    Down(0, 150, 120, 1);
    Down(0, 150, 120, 1);
    Down(0, 450, 120, 1);
    Up(0, 150, 120, 0);
    EXPECT_EQ(Take(), Entry(button, 34, 1) + Entry(button, 44, 1));
    // The log alone cannot show a button state left behind. Both states are read to show that the
    // dropped presses marked neither frame as held.
    EXPECT_EQ(IFrameGet(button)->mouse.buttonState, 0u);
    EXPECT_EQ(IFrameGet(other)->mouse.buttonState, 0u);
    // The button is free again.
    Down(0, 150, 120, 1);
    Up(0, 150, 120, 0);
    EXPECT_EQ(Take(), Entry(button, 34, 1) + Entry(button, 44, 1));
}

TEST_F(FrameInputTest, TheWheelGoesToTheFrameUnderTheMouseThatTakesIt) {
    uint32_t list = Make(0, 100, 100, 100, 100);
    // The button field carries the wheel delta as an unsigned word, so -120 is stored by
    // conversion. No move comes first: the point in the event itself decides which frame is hit.
    EventMouse wheel = {uint32_t(-120), 0, 150.0f / 1024, 150.0f / 768, 0, 0};
    EventHdr hdr = Hdr(EVENT_WHEEL, sizeof(wheel));
    IFrameOnWheel(&hdr, &wheel);
    EXPECT_EQ(Take(), "");
    FrameSetMouseFlags(list, FRAME_MOUSE_WHEEL, 0);
    IFrameOnWheel(&hdr, &wheel);
    EXPECT_EQ(Take(), Entry(list, 45, 1));
}

TEST_F(FrameInputTest, DragAndDropDropsOnTheTargetThatTakesItAndEscapeCancels) {
    uint32_t source = Make(0, 100, 100, 50, 50);
    uint32_t target = Make(0, 400, 100, 50, 50);
    FrameSetMouseFlags(target, FRAME_MOUSE_DROP, 0);
    // Unless the target writes a nonzero answer, it does not take the drop. The same value comes
    // back to the source as the drop result of message 36.
    On(target, FRAME_MSG_DROP_QUERY, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        *static_cast<FrameMsgDropTarget*>(data)->dropResult = 1;
        return true;
    });
    Move(120, 120);
    Down(0, 120, 120, 1);
    int payload = 7;
    // With a byte count a copy of `payload` travels. The second drag passes null and 0 bytes, in
    // which case the pointer itself is what travels.
    FrameDragDropBegin(source, 0, 0, 3, &payload, sizeof(payload));
    Move(420, 120, 1);
    Take();
    Up(0, 420, 120, 0);
    std::string log = Take();
    // The log is searched, not compared whole, because the move and the drag leave other entries
    // in it.
    EXPECT_NE(log.find(std::to_string(target) + ":38 "), std::string::npos);
    EXPECT_NE(log.find(Entry(source, 36, 1)), std::string::npos);

    // Escape cancels: the source hears drop result 0 and no target a drop.
    Move(120, 120);
    Down(0, 120, 120, 1);
    FrameDragDropBegin(source, 0, 0, 3, nullptr, 0);
    Move(420, 120, 1);
    Take();
    KeyDown(KEY_ESCAPE);
    KeyUp(KEY_ESCAPE);
    log = Take();
    EXPECT_NE(log.find(Entry(source, 36, 0)), std::string::npos);
    EXPECT_EQ(log.find(":38 "), std::string::npos);
    // The button is still held after Escape, so this late release must neither drop nor revive the
    // cancelled drag.
    Up(0, 420, 120, 0);
    EXPECT_EQ(Take().find(":38 "), std::string::npos);
}

TEST_F(FrameInputTest, ADragWithTheDropOnPressFlagDropsOnTheNextPress) {
    uint32_t source = Make(0, 100, 100, 50, 50);
    uint32_t target = Make(0, 400, 100, 50, 50);
    FrameSetMouseFlags(target, FRAME_MOUSE_DROP, 0);
    On(target, FRAME_MSG_DROP_QUERY, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        *static_cast<FrameMsgDropTarget*>(data)->dropResult = 1;
        return true;
    });
    Move(120, 120);
    FrameDragDropBegin(source, 0, FRAME_DRAG_DROP_ON_PRESS, 0, nullptr, 0);
    Move(420, 120);
    // In an ordinary drag this release would drop. With the flag the drag goes on, and the press
    // below does it.
    Up(0, 420, 120, 0);
    EXPECT_EQ(Take().find(":38 "), std::string::npos);
    Down(0, 420, 120, 1);
    EXPECT_NE(Take().find(std::to_string(target) + ":38 "), std::string::npos);
    // Lets go of the button, so that no press is left open when the test ends.
    Up(0, 420, 120, 0);
}

TEST_F(FrameInputTest, AClickOutsideAnEphemeralFrameClosesItButNotOnItsParent) {
    uint32_t opener = Make(0, 100, 100, 100, 30);
    // The menu hangs below its opener and covers (100, 0) to (200, 100). The first click, at (150,
    // 110), is outside the menu but on the opener, so the menu stays; the second, at (800, 600),
    // is on neither.
    uint32_t menu = Make(opener, 0, -100, 100, 100, FRAME_STYLE_EPHEMERAL | FRAME_STYLE_POPUP);
    Move(150, 110);
    Down(0, 150, 110, 1);
    Up(0, 150, 110, 0);
    EXPECT_TRUE(FrameIsValid(menu));
    Move(800, 600);
    Down(0, 800, 600, 1);
    Up(0, 800, 600, 0);
    EXPECT_FALSE(FrameIsValid(menu));
    uint32_t again = Make(0, 100, 100, 100, 100, FRAME_STYLE_EPHEMERAL);
    KeyDown(KEY_ESCAPE);
    KeyUp(KEY_ESCAPE);
    EXPECT_FALSE(FrameIsValid(again));
}

TEST_F(FrameInputTest, HidingTheFrameUnderTheMousePicksANewOneAtTheNextRender) {
    uint32_t back = Make(0, 100, 100, 200, 200);
    uint32_t front = Make(0, 150, 150, 50, 50);
    Move(160, 160);
    EXPECT_EQ(FrameGetPointedFrame(), front);
    FrameShow(front, false);
    // No mouse event follows the hiding. The frame step tests the last mouse point again, after a
    // layout pass, and (160, 160) lies inside `back` as well.
    IFrameLayoutPass();
    IFrameMouseFrameStep();
    EXPECT_EQ(FrameGetPointedFrame(), back);
    EXPECT_TRUE(FrameIsMouseOver(back));
    EXPECT_FALSE(FrameIsMouseOver(front));
}

TEST_F(FrameInputTest, ExtraMouseButtonsArriveAsKeys) {
    uint32_t a = Make(0, 0, 0, 10, 10);
    FrameRegisterKey(a, 110, FRAME_KEY_ANY_MODIFIERS);
    // Button 3 has mask bit 1 << 3 = 8 and arrives as key 110. The frame is nowhere near (500,
    // 500): its key registration brings it the press, not the position of the mouse.
    Down(3, 500, 500, 8);
    Up(3, 500, 500, 0);
    EXPECT_EQ(Take(), Entry(a, 30, 110) + Entry(a, 32, 110));
}

TEST_F(FrameInputTest, NothingBehindAModalFrameIsHit) {
    uint32_t below = Make(0, 0, 0, 1024, 768);
    uint32_t modal = Make(0, 100, 100, 50, 50, FRAME_STYLE_MODAL);
    // This point is inside `below` but outside the modal frame, so the answer is no frame at all
    // and not the one behind.
    Move(500, 500);
    EXPECT_EQ(FrameGetPointedFrame(), 0u);
    Move(120, 120);
    EXPECT_EQ(FrameGetPointedFrame(), modal);
    (void)below;
}

// --- Non-client areas ---

TEST_F(FrameInputTest, ACaptionDragMovesPastFourUnitsAndTheCloseButtonClosesOnlyOnItself) {
    uint32_t dialog = Make(0, 100, 100, 200, 200);
    // The upper 20 units are the caption, a 20-unit square at its upper right the close button.
    On(dialog, FRAME_MSG_HIT_WINDOW, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        auto* test = static_cast<FrameMsgHitTest*>(data);
        // Only a point already counted as a hit (1) is refined, so points outside stay outside. In
        // this 200 x 200 dialog the caption starts at y 180 and the close button at x 180.
        if (*test->result == 1 && test->point.y >= test->height - 20)
            *test->result = test->point.x >= test->width - 20 ? FRAME_NC_CLOSE : FRAME_NC_CAPTION;
        return true;
    });
    Move(150, 290);
    Down(0, 150, 290, 1);
    // Three units are within the tolerance for a press that is not meant as a drag, so the dialog
    // has to stay at x 100.
    Move(153, 290, 1);
    IFrameLayoutPass();
    Vec2 position;
    FrameGetRects(dialog, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.x, 100);
    Move(155, 290, 1);
    IFrameLayoutPass();
    FrameGetRects(dialog, &position, nullptr, nullptr, nullptr);
    // Past the tolerance the dialog follows by the whole distance from the press, 155 - 150 = 5,
    // and not only by the part beyond four units.
    EXPECT_EQ(position.x, 105);
    Up(0, 155, 290, 0);
    std::string log = Take();
    EXPECT_NE(log.find(std::to_string(dialog) + ":56 "), std::string::npos);
    EXPECT_NE(log.find(std::to_string(dialog) + ":57 "), std::string::npos);

    // The close button (now at 285..305): off it at the release does not close; back on it does.
    Move(295, 290);
    Down(0, 295, 290, 1);
    Move(200, 290, 1);
    Up(0, 200, 290, 0);
    EXPECT_TRUE(FrameIsValid(dialog));
    Move(295, 290);
    Down(0, 295, 290, 1);
    Move(200, 290, 1);
    // Leaving the button with the mouse held does not give up the press for good: back on the
    // button, the release counts again.
    Move(295, 290, 1);
    Up(0, 295, 290, 0);
    EXPECT_FALSE(FrameIsValid(dialog));
}

// --- Timers and tooltips ---

TEST_F(FrameInputTest, TimersFireOnceWhenTheirTimeHasPassed) {
    uint32_t a = Make(0, 0, 0, 10, 10);
    std::vector<float> fired;
    On(a, FRAME_MSG_TIMER, [&fired](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        fired.push_back(static_cast<FrameMsgTimer*>(data)->accumulated);
        return true;
    });
    // A delay of 0 does not fire inside this call but at the next tick, which reports the time
    // passed since: 0.016.
    FrameSetTimer(a, 1, 0);
    IFrameTimersTick(0.016f);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FLOAT_EQ(fired[0], 0.016f);
    FrameSetTimer(a, 2, 0.05f);
    // Setting a code again adds a second timer and does not replace the first. Neither is due at
    // 0.03; at 0.06 both pass 0.05 and fire, which makes 1 + 2 = 3.
    FrameSetTimer(a, 2, 0.05f);
    IFrameTimersTick(0.03f);
    EXPECT_EQ(fired.size(), 1u);
    IFrameTimersTick(0.03f);
    EXPECT_EQ(fired.size(), 3u);
    // A timer fires once and is gone, so a long tick afterwards adds nothing.
    IFrameTimersTick(1);
    EXPECT_EQ(fired.size(), 3u);
    FrameSetTimer(a, 3, 0.01f);
    FrameSetTimer(a, 3, 0.01f);
    // One kill removes both timers of this code, so the count stays at 3.
    FrameKillTimer(a, 3);
    IFrameTimersTick(1);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(FrameInputTest, TimersAHandlerSetsOrKillsFollowAndTheOthersKeepFiring) {
    // Frame A holds timers 1 and 2 (due at once) and 3 (after half a second), frame B timer 4
    // (due at once); timer 1's handler acts, then two ticks of 0.25 and 1 second run.
    struct Case {
        const char* name;
        bool onB;  // the action is on frame B
        bool set;  // sets the timer with `code`, due at once; otherwise kills `code`
        uint32_t code;
        const char* fired;  // "a1" is timer 1 of frame A; "|" separates the ticks
    };
    const Case cases[] = {
        {"nothing", false, false, 0, "a1 a2 b4 | a3 "},
        {"kills the next of its frame", false, false, 2, "a1 b4 | a3 "},
        {"kills a later one of its frame", false, false, 3, "a1 a2 b4 | "},
        {"kills a code its frame lacks", false, false, 99, "a1 a2 b4 | a3 "},
        {"kills the timer of a frame yet to come", true, false, 4, "a1 a2 | a3 "},
        {"kills a code another frame lacks", true, false, 99, "a1 a2 b4 | a3 "},
        {"sets one on its frame", false, true, 5, "a1 a2 b4 | a5 a3 "},
        // Setting a timer moves its frame to the end of the list, past this tick's walk.
        {"sets one on a frame yet to come", true, true, 6, "a1 a2 | a3 b4 b6 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t a = Make(0, 0, 0, 10, 10);
        uint32_t b = Make(0, 20, 0, 10, 10);
        std::string fired;
        for (uint32_t frame : {a, b}) {
            // `frame` is captured by value because each of the two handlers needs its own id. The
            // other captures are references to locals that last until the frames are destroyed at
            // the end of the case.
            On(frame, FRAME_MSG_TIMER, [&, frame](const FrameMsgHdr*, void* data, void*, uint32_t*) {
                uint32_t code = static_cast<FrameMsgTimer*>(data)->code;
                fired += (frame == a ? "a" : "b") + std::to_string(code) + " ";
                // Only timer 1 acts, and it fires once, so each case sets or kills a timer exactly
                // once, in the middle of the first tick.
                if (code != 1)
                    return true;
                uint32_t target = c.onB ? b : a;
                if (c.set)
                    FrameSetTimer(target, c.code, 0);
                else
                    FrameKillTimer(target, c.code);
                return true;
            });
        }
        FrameSetTimer(a, 1, 0);
        FrameSetTimer(a, 2, 0);
        FrameSetTimer(a, 3, 0.5f);
        FrameSetTimer(b, 4, 0);
        // After 0.25 seconds timers 1, 2 and 4 are due and timer 3 is not. The second tick brings
        // the total to 1.25 and fires it, together with any timer set during the first.
        IFrameTimersTick(0.25f);
        fired += "| ";
        IFrameTimersTick(1);
        EXPECT_EQ(fired, c.fired);
        FrameDestroy(a);
        FrameDestroy(b);
    }
}

uint32_t TipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The tooltip's size comes from this answer, and the test below finds 80 as the width. The
    // message still goes on to the default procedure.
    if (hdr->msgId == FRAME_MSG_MEASURE)
        *static_cast<FrameMsgMeasure*>(data)->result = {80, 20};
    return FrameDefProc(hdr, data, result);
}

// A tooltip class whose frame shows itself only once its own timer fired, driven by the test's
// clock through the timer tick.
uint32_t DelayedTipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATED) {
        FrameShow(hdr->frameId, false);
        FrameSetTimer(hdr->frameId, 9, 0.5f);
    } else if (hdr->msgId == FRAME_MSG_TIMER) {
        FrameShow(hdr->frameId, true);
    }
    return TipProc(hdr, data, result);
}

TEST_F(FrameInputTest, TooltipsShowForThePointedFrameAndGoWhenAnotherIsPointedAt) {
    uint32_t a = Make(0, 100, 100, 100, 50);
    uint32_t b = Make(0, 400, 100, 100, 50);
    FrameSetTooltip(a, 0, TipProc, nullptr, 0);
    Move(150, 120);
    uint32_t tip = FrameGetTooltipFrame();
    ASSERT_NE(tip, 0u);
    // The position is settled by the layout pass. The owner spans (100, 100) to (200, 150), so the
    // tip's lower left corner belongs at (200, 150).
    IFrameLayoutPass();
    Vec2 position;
    Vec2 size;
    FrameGetRects(tip, &position, &size, nullptr, nullptr);
    // Above and to the right of the owner's upper right corner.
    EXPECT_EQ(position.x, 200);
    EXPECT_EQ(position.y, 150);
    EXPECT_EQ(size.x, 80);
    // Moving within the owner keeps it; onto another frame replaces it at once.
    Move(160, 130);
    EXPECT_EQ(FrameGetTooltipFrame(), tip);
    Move(450, 120);
    EXPECT_EQ(FrameGetTooltipFrame(), 0u);
    // The mouse already rests on `b`, so giving that frame a tooltip shows it at once, without
    // another move.
    FrameSetTooltip(b, 0, TipProc, nullptr, 0);
    EXPECT_NE(FrameGetTooltipFrame(), 0u);

    // A tooltip class with its own delay, on the injected clock of the timer ticks.
    FrameSetTooltip(a, 0, DelayedTipProc, nullptr, 0);
    // The tip frame exists from the moment its owner is pointed at, but its own procedure hides
    // it, so existing and being shown have to be checked separately.
    Move(150, 120);
    tip = FrameGetTooltipFrame();
    ASSERT_NE(tip, 0u);
    EXPECT_FALSE(FrameIsShown(tip));
    IFrameTimersTick(0.25f);
    EXPECT_FALSE(FrameIsShown(tip));
    // The two ticks add up to exactly 0.5, and a timer whose time is just reached fires.
    IFrameTimersTick(0.25f);
    EXPECT_TRUE(FrameIsShown(tip));
    Move(800, 700);
    EXPECT_FALSE(FrameIsValid(tip));
}

// --- Interface scale ---

TEST_F(FrameInputTest, TheInterfaceScaleFollowsTheWindowSize) {
    struct Case {
        uint32_t w, h;
        float width, height, pixel;
    };
    // At 800 x 600 the scale is 0.9: the root is 888.9 x 666.7 units and a pixel 1.11 units. At
    // 640 x 480 a pixel is one unit and the root is 792 x 594, larger than the window.
    const Case cases[] = {
        {1024, 768, 1024, 768, 1},
        {800, 600, 800 / 0.9f, 600 / 0.9f, 1 / 0.9f},
        {640, 480, 792, 594, 1},
        {1280, 1024, 1280, 1024, 1},
        {1152, 864, 1152, 864, 1},
    };
    for (const Case& c : cases) {
        IFrameUiScaleUpdate(c.w, c.h);
        Vec2 root = FrameGetRootSize();
        EXPECT_NEAR(root.x, c.width, 0.01) << c.w;
        EXPECT_NEAR(root.y, c.height, 0.01) << c.w;
        EXPECT_NEAR(FrameGetPixelSize(), c.pixel, 1e-5) << c.w;
    }
    // Back to the size that the fixture's mouse helper divides by. Another scale would shift the
    // points of every test that follows.
    IFrameUiScaleUpdate(1024, 768);
}

// --- Gamepad ---

void Pad(EventHandler handler, uint32_t id, uint32_t button) {
    EventGamepadButton event = {0, button};
    EventHdr hdr = Hdr(id, sizeof(event));
    handler(&hdr, &event);
}

// A whole press, release included, so that no button stays held between two steps of navigation.
void PadPress(uint32_t button) {
    Pad(IFrameOnGamepadDown, EVENT_GAMEPAD_DOWN, button);
    Pad(IFrameOnGamepadUp, EVENT_GAMEPAD_UP, button);
}

TEST_F(FrameInputTest, TheGamepadFocusMovesByTheDpadAmongFocusableFrames) {
    // A row of three buttons and a fourth farther right exactly in line, and one in a hidden panel.
    uint32_t row[4];
    // The gap before the last frame is wider than the others. That frame lies exactly in line, so
    // distance alone must not keep it from being reached.
    const float xs[4] = {100, 250, 400, 900};
    for (uint32_t index = 0; index < 4; ++index) {
        row[index] = Make(0, xs[index], 600, 100, 40);
        FrameSetGamepadFlags(row[index], FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    }
    uint32_t panel = Make(0, 100, 100, 300, 300, FRAME_STYLE_HIDDEN);
    uint32_t hidden = Make(panel, 10, 10, 50, 50);
    FrameSetGamepadFlags(hidden, FRAME_GAMEPAD_ENABLE_FOCUS, 0);

    PadPress(6);  // Back starts navigation on the frame nearest the top left corner
    EXPECT_EQ(FrameGetPointedFrame(), row[0]);
    EXPECT_FALSE(FrameIsCursorShown());
    PadPress(16);
    EXPECT_EQ(FrameGetPointedFrame(), row[1]);
    PadPress(16);
    PadPress(16);
    EXPECT_EQ(FrameGetPointedFrame(), row[3]);
    PadPress(16);  // nothing lies further right
    EXPECT_EQ(FrameGetPointedFrame(), row[3]);
    PadPress(13);  // the hidden panel's frame is never reached
    EXPECT_EQ(FrameGetPointedFrame(), row[3]);
    PadPress(14);
    EXPECT_EQ(FrameGetPointedFrame(), row[2]);
    // Navigation consumed the presses: no key reached anyone.
    EXPECT_EQ(Take().find(":30:"), std::string::npos);
    // The same button that started navigation ends it, and with it the gamepad focus: while still
    // in gamepad mode no frame is pointed at.
    PadPress(6);
    EXPECT_EQ(FrameGetPointedFrame(), 0u);
    // A mouse move leaves gamepad mode and shows the cursor again.
    PadPress(6);
    Move(10, 10);
    EXPECT_TRUE(FrameIsCursorShown());
    // Out of gamepad mode the pointed frame is the one under the mouse, and (10, 10) is not on the
    // first button.
    EXPECT_NE(FrameGetPointedFrame(), row[0]);
}

TEST_F(FrameInputTest, TheHighlightShowsOnTheGamepadFocusWhileNavigationIsOn) {
    uint32_t left = Make(0, 100, 600, 100, 40);
    uint32_t right = Make(0, 250, 600, 100, 40);
    FrameSetGamepadFlags(left, FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    FrameSetGamepadFlags(right, FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    FrameSetGamepadRecord(right, Vec2{10, 30});
    // An art file that does not load still makes a highlight, with the core's placeholder.
    FrameSetGamepadHighlight(L"no such highlight.tga", Vec2{40, 20}, Vec2{5, 3});
    // Setting the highlight answers no id, so the new frame is found as the root's last child. The
    // check that it is not `right`, which was last before, shows that a frame was really added.
    uint32_t highlight = FrameGetRelative(m_root, FRAME_REL_LAST_CHILD, 0);
    ASSERT_NE(highlight, right);
    IFrameLayoutPass();
    EXPECT_FALSE(FrameIsVisible(highlight));

    // Its hotspot on the focus point: the lower left corner at (x - 5, y + 3 - 20).
    struct Step {
        uint32_t button;
        bool shown;
        float x;
        float y;
    };
    // The hotspot counts down from the image's top while y grows upwards. On the left frame's
    // centre (150, 620) the bottom edge is therefore at 620 + 3 - 20 = 603. The right frame's
    // point (10, 30) is (260, 630) on the screen.
    const Step steps[] = {
        {6, true, 150 - 5, 620 + 3 - 20},   // Back: on the left frame's centre
        {16, true, 260 - 5, 630 + 3 - 20},  // right: on the right frame's focus point
        {6, false, 0, 0},                   // Back again: hidden
    };
    for (const Step& step : steps) {
        PadPress(step.button);
        // The highlight takes its new place and visibility in the layout pass, so it is read only
        // afterwards.
        IFrameLayoutPass();
        EXPECT_EQ(FrameIsVisible(highlight), step.shown) << step.button;
        if (!step.shown)
            continue;
        const MathRect& window = IFrameGet(highlight)->rect.window;
        EXPECT_FLOAT_EQ(window.x1, step.x) << step.button;
        EXPECT_FLOAT_EQ(window.y1, step.y) << step.button;
        EXPECT_FLOAT_EQ(window.x2 - window.x1, 40);
        EXPECT_FLOAT_EQ(window.y2 - window.y1, 20);
    }
    FrameSetGamepadHighlight(nullptr, Vec2{0, 0}, Vec2{0, 0});
    EXPECT_FALSE(FrameIsValid(highlight));
    // Leaves gamepad mode, so that the next test starts with the mouse in charge.
    Move(10, 10);
}

TEST_F(FrameInputTest, GamepadButtonsSendTheKeyOfTheMapInForceAtThePress) {
    uint32_t a = Make(0, 0, 0, 10, 10);
    FrameSetFocus(a);
    uint32_t plain[GAMEPAD_BUTTON_COUNT] = {};
    uint32_t right[GAMEPAD_BUTTON_COUNT] = {};
    plain[3] = KEYS + 10;
    right[3] = KEYS + 11;
    FrameSetGamepadButtons(0, GAMEPAD_BUTTON_COUNT, plain);
    FrameSetGamepadButtons(10, GAMEPAD_BUTTON_COUNT, right);
    Take();
    PadPress(3);
    // Button 10, held, brings the second map into force. It is itself mapped to 0 in both maps and
    // leaves no entry in the log.
    Pad(IFrameOnGamepadDown, EVENT_GAMEPAD_DOWN, 10);
    Pad(IFrameOnGamepadDown, EVENT_GAMEPAD_DOWN, 3);
    // The trigger goes up before button 3 does. The release must still send KEYS + 11, the key its
    // press sent, or that key would stay held.
    Pad(IFrameOnGamepadUp, EVENT_GAMEPAD_UP, 10);
    Pad(IFrameOnGamepadUp, EVENT_GAMEPAD_UP, 3);
    EXPECT_EQ(Take(), Entry(a, 30, KEYS + 10) + Entry(a, 32, KEYS + 10) + Entry(a, 30, KEYS + 11) +
                          Entry(a, 32, KEYS + 11));
    // Maps of zeros take the place of the test's own, so that its key values cannot reach the
    // frames of later tests.
    uint32_t none[GAMEPAD_BUTTON_COUNT] = {};
    FrameSetGamepadButtons(0, GAMEPAD_BUTTON_COUNT, none);
    FrameSetGamepadButtons(10, GAMEPAD_BUTTON_COUNT, none);
    Move(10, 10);
}

// --- The input method ---

// The record of frame message 29 (a composition), as the focus frame receives it.
struct ImeCompositionRecord {
    // The record is reached by a cast from the message's data, so the order and types of these
    // fields must match what the toolkit sends.
    uint32_t words[5];  // start, end, cursor, composing, Korean
    const wchar_t* text;
    uint32_t length;  // with the terminator
    const wchar_t* runs;
    uint32_t runCount;
};

std::wstring& ImeSeen() {
    static std::wstring s_seen;
    return s_seen;
}

uint32_t ImeRecordingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == 29) {
        const auto* record = static_cast<const ImeCompositionRecord*>(data);
        // The length counts the text's terminator too.
        ImeSeen() = std::wstring(record->text, record->length - 1) + L"@" + std::to_wstring(record->words[2]);
    }
    return FrameTestDispatch("B", hdr, data, result);
}

LRESULT CALLBACK ImeGameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The input layer sees each message first, and one it consumes ends here with 0. The two
    // destroy messages bypass it and go straight to the default handling.
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The whole road of a composition: the input method's window message, the OS input queue, event 23
// of the input step and the focus frame's message, with a stand-in manager answering the reads.
TEST_F(FrameInputTest, AnInputMethodsCompositionReachesTheFocusFrame) {
    std::wstring standinPath = TestProgramFolder() + L"kv_standin_imm32.dll";
    HMODULE standin = LoadLibraryW(standinPath.c_str());
    ASSERT_TRUE(standin);
    // The cast by way of void* avoids the compiler's warning about converting between unrelated
    // function types.
    auto setString = reinterpret_cast<void(WINAPI*)(DWORD, const void*, DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(standin, "KvStandinImmSetString")));
    ASSERT_TRUE(setString);
    ImeTestUseLibrary(standinPath.c_str());
    ImeTestAllowTextServices(false);
    ImeInit();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ImeGameWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"FrameImeTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"FrameImeTest", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ImeAttachWindow(window);
    ImeEnable();
    CEventQueue discard;
    // Takes out what is waiting in the input queue, such as entries from creating and enabling the
    // window, so that the later step sees this test's events.
    EventInputStep(&discard);

    uint32_t edit = FrameCreate(0, 0, 0, ImeRecordingProc, nullptr, nullptr);
    FrameSetRect(edit, Vec2{0, 0}, Vec2{100, 20});
    IFrameLayoutPass();
    FrameSetFocus(edit);
    // The value has its top bit set, so going through int32_t sign-extends it to the full width of
    // LPARAM.
    SendMessageW(window, WM_INPUTLANGCHANGE, 0, LPARAM(int32_t(0xE0010411)));
    ImeSetText(L"ab", 2);
    ImeSetSelection(2, 2, 2);
    // Lengths are in bytes: two UTF-16 characters are 4. The cursor position has no text, so its
    // number, 1, goes in place of the length.
    setString(GCS_COMPSTR, L"\x304B\x306A", 4);
    setString(GCS_CURSORPOS, nullptr, 1);
    // SendMessageW returns only after the window procedure has run, so the composition has been
    // handled before the input step below.
    SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);

    CEventQueue queue;
    EventInputStep(&queue);
    ImeSeen().clear();
    for (const Message& event : Drain(&queue)) {
        if (event.id != EVENT_IME_COMPOSITION)
            continue;
        EventHdr hdr = Hdr(event.id, uint32_t(event.data.size()));
        // The event is handed to its handler directly, as in the other tests. The bytes taken from
        // the queue must outlive this call, since the handler reads them in place.
        IFrameOnImeComposition(&hdr, event.data.data());
    }
    // The focus frame gets the existing text with the composition inserted at the selection. The
    // cursor counts from the start of the whole: 2 characters before it and 1 inside the
    // composition make 3.
    EXPECT_EQ(ImeSeen(), L"ab\x304B\x306A@3");

    DestroyWindow(window);
    ImeShutdown();
    ImeTestUseLibrary(nullptr);
    ImeTestAllowTextServices(true);
    EventInputStep(&discard);
    FreeLibrary(standin);
}

}  // namespace
