/*
 * Drives the key bindings page through its own controls and checks the outcome against the key-map
 * preference. The fixture stores a known map, the test opens the page on it, then presses keys,
 * selects rows and pushes buttons; results are read back from the child controls, the preference
 * and, once, the toolkit's remapping. The map has to be stored before Open, because the page takes
 * its opening state when it is created. The preference outlives the page, so teardown puts the
 * default map back. The fuzz test sends hand-built and mutated account data through the same
 * steps.
 */
#include "ui/uioptkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pref/pref.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "testkit/fuzz.h"
#include "ui/uioptpage_test.h"

namespace {

const uint32_t FIRST_ACTION = CONST_KEY_FIRST;
// The map the page opens with: every key its own but two that trigger the first action.
const uint32_t BOUND_KEYS[] = {KEY_A, KEY_Q};
const uint32_t UNBOUND_KEY = KEY_Z;

class UiOptKeysTest : public UiOptPageTest<DlgKeyProc> {
protected:
    void SetUp() override {
        // An entry equal to its own index means that the key triggers no action; here KEY_Z holds
        // KEY_Z, while KEY_A and KEY_Q both hold FIRST_ACTION.
        for (uint32_t key = 0; key < KEYS; ++key)
            m_opening[key] = key;
        for (uint32_t key : BOUND_KEYS)
            m_opening[key] = FIRST_ACTION;
        PrefSetKeyMap(KEYS, m_opening);
    }
    void TearDown() override {
        // The base goes first, so that the page is closed before the map is replaced.
        UiOptPageTest::TearDown();
        PrefSetKeyMap(KEYS, ConstKeyGetDefaultMap());
    }

    uint32_t Capture() const { return Child(UI_OPT_KEYS_CAPTURE); }
    bool Enabled(uint32_t code) const { return FrameIsEnabled(Child(code)); }
    // As the player presses `key` in the capture field.
    void PressInField(uint32_t key) {
        FrameMsgKey down = {key, 0, 0};
        IFrameSend(IFrameGet(Capture()), FRAME_MSG_KEY_DOWN, &down, nullptr);
    }
    void Press(uint32_t code) {
        // A fatal assertion leaves only this helper: a disabled button is reported with its code
        // and not pressed, but the calling test carries on.
        ASSERT_TRUE(Enabled(code)) << code;
        CtlBtnPress(Child(code));
    }
    std::vector<uint32_t> BoundKeys() const {
        std::vector<uint32_t> keys;
        uint32_t list = Child(UI_OPT_KEYS_BOUND);
        uint32_t rows = CtlListGetRowCount(list);
        for (uint32_t row = 0; row < rows; ++row) {
            // The index is both request and answer, coming back as CTL_LIST_INDEX_NULL for a row
            // that gives no item, so each row starts from a fresh record.
            CtlListItem item = {};
            item.fieldMask = CtlListItem::FIELD_VALUE;
            item.index = row;
            CtlListGetItem(list, &item);
            if (item.index != CTL_LIST_INDEX_NULL)
                keys.push_back(item.value);
        }
        return keys;
    }
    std::vector<uint32_t> StoredMap() const { return std::vector<uint32_t>(PrefGetKeyMap(), PrefGetKeyMap() + KEYS); }
    void SelectAction(uint32_t action) {
        // The list of actions is the frame inside the scroll view, not the child itself.
        CtlFrameListSelect(CtlViewGetPageFrame(Child(UI_OPT_KEYS_ACTIONS)), action);
    }

    uint32_t m_opening[KEYS] = {};
    const std::vector<uint32_t> m_bound = {std::begin(BOUND_KEYS), std::end(BOUND_KEYS)};
};

TEST_F(UiOptKeysTest, OpensOnTheFirstActionWithItsKeysAndNothingToUndo) {
    Open();
    CtlFrameListSelection selection = CtlFrameListGetSelection(CtlViewGetPageFrame(Child(UI_OPT_KEYS_ACTIONS)));
    EXPECT_TRUE(selection.hasSelection);
    EXPECT_EQ(selection.code, FIRST_ACTION);
    EXPECT_EQ(BoundKeys(), m_bound);
    EXPECT_TRUE(Enabled(UI_OPT_KEYS_DEFAULTS));
    // Nothing is captured, no bound key is selected and the map still equals the opening one, so
    // these three have nothing to act on.
    for (uint32_t code : {UI_OPT_KEYS_ASSIGN, UI_OPT_KEYS_REMOVE, UI_OPT_KEYS_RESTORE})
        EXPECT_FALSE(Enabled(code)) << code;
    // The opposite case for the defaults button: on a page opened with the default map it has
    // nothing to change.
    PrefSetKeyMap(KEYS, ConstKeyGetDefaultMap());
    Open();
    EXPECT_FALSE(Enabled(UI_OPT_KEYS_DEFAULTS));
}

// The actions' order as the list keeps it.
std::vector<uint32_t> ActionOrder(uint32_t list) {
    std::vector<uint32_t> codes;
    uint32_t item = 0, code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    while (item) {
        codes.push_back(code);
        // The current code is passed by value as the place to continue from, then overwritten with
        // the next one; a zero item ends the walk.
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code);
    }
    return codes;
}

// A name that arrives late moves its action to where the name sorts, as a full sort would.
TEST_F(UiOptKeysTest, ALateNameMovesItsActionIntoOrder) {
    Open();
    uint32_t list = CtlViewGetPageFrame(Child(UI_OPT_KEYS_ACTIONS));
    std::vector<uint32_t> before = ActionOrder(list);
    ASSERT_GT(before.size(), 2u);
    const uint32_t moved = before[0];
    // The name is meant to sort behind the others, so the first action has to leave the front.
    FrameMsgTextDecoded decoded = {0, L"\uFFFD\uFFFD late name"};
    IFrameSend(IFrameGet(FrameGetChild(list, moved)), FRAME_MSG_TEXT_DECODED, &decoded, nullptr);
    std::vector<uint32_t> placed = ActionOrder(list);
    EXPECT_NE(placed[0], moved);
    // The order was read before this sort. If the late name was put in its right place, sorting
    // the whole list changes nothing.
    CtlFrameListSort(list);
    EXPECT_EQ(placed, ActionOrder(list));
}

TEST_F(UiOptKeysTest, TheCaptureFieldTakesKeyboardKeysOnly) {
    // KEYS is one past the last index of the key map and CONST_KEY_FIRST is an action's code, so
    // neither counts as a key. Backspace has two roles: an empty field captures it, a filled one
    // is cleared by it.
    const struct {
        uint32_t key;
        bool filledBefore;
        bool captured;
    } cases[] = {
        {UNBOUND_KEY, false, true},
        {KEY_UNKNOWN, false, false},
        {KEYS, false, false},
        {CONST_KEY_FIRST, false, false},
        {KEY_BACKSPACE, false, true},
        {KEY_BACKSPACE, true, false},  // empties the field
        {KEY_ESCAPE, false, true},
    };
    const std::wstring nothing = TextEncode(1);
    // One expected text serves every captured case, because each of those keys is its own entry in
    // the opening map and nothing is assigned in the loop.
    const std::wstring unbound = TextEncodeArgs(164, TEXT_PARAM_SEG1, TextEncode(165), TEXT_PARAM_END);
    for (const auto& c : cases) {
        Open();
        if (c.filledBefore)
            PressInField(UNBOUND_KEY);
        PressInField(c.key);
        EXPECT_EQ(Enabled(UI_OPT_KEYS_ASSIGN), c.captured) << c.key;
        TArray<wchar_t> shown;
        CtlTextGetCodedText(Child(UI_OPT_KEYS_CAPTURED_ACTION), &shown);
        EXPECT_EQ(std::wstring(shown.Ptr()), c.captured ? unbound : nothing) << c.key;
    }
}

TEST_F(UiOptKeysTest, AKeyAlreadyTriggeringTheActionCannotBeAssigned) {
    Open();
    PressInField(BOUND_KEYS[0]);
    EXPECT_FALSE(Enabled(UI_OPT_KEYS_ASSIGN));
}

TEST_F(UiOptKeysTest, AssigningStoresTheMapAndHandsItToTheToolkit) {
    uint32_t key = UNBOUND_KEY;
    Open();
    PressInField(key);
    Press(UI_OPT_KEYS_ASSIGN);
    EXPECT_EQ(PrefGetKeyMap()[key], FIRST_ACTION);
    uint32_t remap[KEYS];
    // The stored map alone would not show that the change reached the toolkit, so its remapping is
    // read back too.
    FrameGetKeyRemap(KEYS, remap);
    EXPECT_EQ(remap[key], FIRST_ACTION);
    std::vector<uint32_t> expected = m_bound;
    expected.push_back(key);
    EXPECT_EQ(BoundKeys(), expected);
    EXPECT_FALSE(Enabled(UI_OPT_KEYS_ASSIGN));
    // Had the field kept the assigned key, backspace would only clear it and the assign button
    // would stay disabled.
    PressInField(KEY_BACKSPACE);  // the emptied field captures it
    EXPECT_TRUE(Enabled(UI_OPT_KEYS_ASSIGN));
    EXPECT_TRUE(Enabled(UI_OPT_KEYS_DEFAULTS));
    EXPECT_TRUE(Enabled(UI_OPT_KEYS_RESTORE));

    // A key moved to another action leaves its first one.
    SelectAction(FIRST_ACTION + 1);
    // The map has one entry per key, so assigning KEY_Z again overwrites FIRST_ACTION with the
    // next action, and the first action is left with KEY_A and KEY_Q.
    PressInField(key);
    Press(UI_OPT_KEYS_ASSIGN);
    EXPECT_EQ(PrefGetKeyMap()[key], FIRST_ACTION + 1);
    SelectAction(FIRST_ACTION);
    EXPECT_EQ(BoundKeys(), m_bound);
}

TEST_F(UiOptKeysTest, RemovingUnbindsTheSelectedKey) {
    Open();
    CtlListSetSelection(Child(UI_OPT_KEYS_BOUND), 0);
    // Setting the selection from code is followed by the notification a player's click would
    // bring, which is how the page hears of it.
    Tell(UI_OPT_KEYS_BOUND, CTL_LIST_NOTIFY_SELECTED, 0);
    Press(UI_OPT_KEYS_REMOVE);
    EXPECT_EQ(PrefGetKeyMap()[BOUND_KEYS[0]], BOUND_KEYS[0]);
    EXPECT_EQ(BoundKeys(), std::vector<uint32_t>(m_bound.begin() + 1, m_bound.end()));
    // Whether a row stays selected after the removal is left open; the button only has to agree
    // with the list.
    EXPECT_EQ(Enabled(UI_OPT_KEYS_REMOVE), CtlListGetSelection(Child(UI_OPT_KEYS_BOUND)) != CTL_LIST_INDEX_NULL);
}

TEST_F(UiOptKeysTest, DefaultsThenBackToOpeningRestoresTheOpeningMap) {
    Open();
    Press(UI_OPT_KEYS_DEFAULTS);
    EXPECT_EQ(StoredMap(), std::vector<uint32_t>(ConstKeyGetDefaultMap(), ConstKeyGetDefaultMap() + KEYS));
    EXPECT_FALSE(Enabled(UI_OPT_KEYS_DEFAULTS));
    Press(UI_OPT_KEYS_RESTORE);
    EXPECT_EQ(StoredMap(), std::vector<uint32_t>(m_opening, m_opening + KEYS));
    EXPECT_EQ(BoundKeys(), m_bound);
    EXPECT_FALSE(Enabled(UI_OPT_KEYS_RESTORE));
    EXPECT_TRUE(Enabled(UI_OPT_KEYS_DEFAULTS));
}

// Stored key maps from outside, entries of every width and edge: the page shows, captures and
// assigns with any of them. Each case builds the whole page under the guard-page heap, which is
// slow: the bounded run keeps a few, `scripts/fuzz` runs more.
// Both columns read from the top in their order; the lists fill what is left below.
TEST_F(UiOptKeysTest, BothColumnsReadFromTheTop) {
    Open();
    FrameSetRect(m_page, Vec2{0, 0}, Vec2{800, 600});
    // The window rectangles compared below are those this pass computes from the new page size.
    IFrameLayoutPass();
    const std::vector<uint32_t> columns[] = {
        {UI_OPT_KEYS_BOUND_LABEL, UI_OPT_KEYS_RESTORE, UI_OPT_KEYS_DEFAULTS, UI_OPT_KEYS_REMOVE, UI_OPT_KEYS_ASSIGN,
         UI_OPT_KEYS_CAPTURED_ACTION, UI_OPT_KEYS_CAPTURE, UI_OPT_KEYS_CAPTURE_LABEL, UI_OPT_KEYS_BOUND},
        {UI_OPT_KEYS_ACTIONS_LABEL, UI_OPT_KEYS_ACTION_NAME, UI_OPT_KEYS_ACTIONS},
    };
    for (const auto& column : columns) {
        for (size_t i = 1; i < column.size(); ++i) {
            const MathRect& above = IFrameGet(Child(column[i - 1]))->rect.window;
            const MathRect& below = IFrameGet(Child(column[i]))->rect.window;
            // Up is y2, so a lower child's top may at most touch the bottom of the one above. The
            // second comparison also catches a rectangle turned inside out, whose y1 lies above
            // its y2.
            EXPECT_LE(below.y2, above.y1) << column[i - 1] << " over " << column[i];
            EXPECT_LE(below.y1, above.y1) << column[i - 1] << " over " << column[i];
        }
        // The last child of each column is the list, which has to reach the page's bottom edge at
        // 0.
        EXPECT_EQ(IFrameGet(Child(column.back()))->rect.window.y1, 0.0f) << column.back();
    }
}

// The page edits its own copy of the key map: a second one while it is open is a programming error.
TEST_F(UiOptKeysTest, ASecondPageIsRefused) {
    Open();
    // The death test runs the statement in a child process and matches the text against its error
    // output, so the page opened here survives for teardown.
    EXPECT_DEATH(FrameCreate(0, 0, 0, DlgKeyProc, nullptr, nullptr), "s_instance");
}

TEST_F(UiOptKeysTest, FuzzStoredKeyMapsThroughThePage) {
    const uint16_t pairs[][2] = {{0, 0}, {KEY_A, CONST_KEY_FIRST}, {KEY_Q, CONST_KEY_TERM - 1},
                                 {KEY_UNKNOWN, KEY_UNKNOWN}, {KEY_Z, KEYS}, {KEY_W, 0xFFFF}};
    // The length counts the two-byte pair count and four bytes for each pair: 2 + 4 * 6 = 26.
    // Length and count are written low byte first, as are the words appended below.
    std::string keys = {'K', char(2 + 4 * std::size(pairs)), 0, char(std::size(pairs)), 0};
    for (const auto& pair : pairs) {
        for (uint16_t word : pair)
            keys.append({char(word & 0xFF), char(word >> 8)});
    }
    // The sizes are given explicitly because the literals contain zero bytes, at which a plain C
    // string would end.
    const std::vector<std::string> samples = {std::string("\x08\x00", 2) + keys,
                                              std::string("\x01\x00" "k\x02\x0A\xC8\x74\x80", 8)};
    auto throughPage = [this](const uint8_t* data, size_t bytes) {
        PrefLoadAccountData(uint32_t(bytes), bytes ? data : nullptr);
        Open();
        // Runs one step past the last key on purpose, to send the field a value outside the map.
        for (uint32_t key = 0; key <= KEYS; ++key)
            PressInField(key);
        PressInField(KEY_A);
        // Loaded data may already bind KEY_A to the selected action, as the first sample does, so
        // a disabled button is no failure here and Press would be too strict.
        if (Enabled(UI_OPT_KEYS_ASSIGN))
            CtlBtnPress(Child(UI_OPT_KEYS_ASSIGN));
        CtlBtnPress(Child(UI_OPT_KEYS_RESTORE));
        Close();
        // Teardown flushes only once per test, so each round releases its own temporary texts
        // after its page is gone.
        TextFlushTempBuffers();
    };
    for (const std::string& sample : samples)
        throughPage(reinterpret_cast<const uint8_t*>(sample.data()), sample.size());
    TestFuzz(samples, 74, 4, throughPage);
    // The fixture's teardown restores only the key map; the other account preferences loaded above
    // are reset here.
    PrefResetServerPrefs();
}

}  // namespace
