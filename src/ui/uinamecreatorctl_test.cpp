/*
 * Drives the real control through frame messages and reads back what its children show. The
 * fixture sets the home territory, which decides the modes on offer, creates the control under a
 * parent that counts change notifications, and puts a recorder on the edit box to catch the marks.
 * Expected texts are encoded the same way the control encodes them, so the comparison is between
 * coded strings and needs no decoded text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/text/text.h"
#include "ui/uinamecreator.h"

namespace {

// The marks the control gave the edit box last.
std::vector<uint32_t> s_nameMarks;

// Stands in front of the edit box procedure and copies the marks out of the message, then passes
// it on so the edit box still gets them.
uint32_t NameMarksRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CTLEDIT_MSG_SET_MARKS) {
        const auto& marks = *static_cast<const CtlEditMarks*>(data);
        s_nameMarks.assign(marks.marks, marks.marks + marks.count);
    }
    return FrameDefProc(hdr, data, result);
}

// Counts the notifications that reach the parent; SetUp clears it, since it outlives a single
// test.
uint32_t s_nameChanges;

uint32_t NameParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY &&
        static_cast<const FrameNotifyRecord*>(data)->notifyId == UI_NAME_CREATOR_NOTIFY_CHANGED)
        ++s_nameChanges;
    return FrameDefProc(hdr, data, result);
}

std::wstring Coded(const wchar_t* coded) {
    return coded;
}

class UiNameCreatorCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_nameMarks.clear();
        s_nameChanges = 0;
        // The home territory belongs to the global login state, so it is saved here and put back
        // in TearDown to keep tests from affecting one another.
        m_savedTerritory = GcGetLoginState()->homeTerritory;
        m_parent = FrameCreate(0, 0, 0, NameParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GcGetLoginState()->homeTerritory = m_savedTerritory;
    }

    void Open(int32_t homeTerritory, uint32_t creatorType = 0) {
        // The territory must be set before the control is created, because the mode list is filled
        // during creation and not refreshed later.
        GcGetLoginState()->homeTerritory = homeTerritory;
        const uint32_t* param = &creatorType;
        m_control = FrameCreate(m_parent, 0x300, 1, UiNameCreatorProc, const_cast<uint32_t*>(param), nullptr);
        // Pushed after creation, so the marks of the control's first check are not recorded and
        // s_nameMarks stays empty until the next one.
        FramePushClass(Child(UI_NAME_CREATOR_CHILD_EDIT), NameMarksRecorderProc, 0);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_control, code); }
    void Type(const wchar_t* text) {
        CtlEditSetText(Child(UI_NAME_CREATOR_CHILD_EDIT), text);
        // The change notification is sent by hand after the text is set. The test that types twice
        // and expects exactly two changes depends on one notification per call.
        FrameNotify(Child(UI_NAME_CREATOR_CHILD_EDIT), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    bool Valid() {
        // Starts as neither 0 nor 1. If the control failed to answer, this would read as valid, so
        // the tests that expect false also prove that an answer came.
        uint32_t valid = 7;
        FrameSendMessage(m_control, UI_NAME_CREATOR_MSG_IS_VALID, nullptr, &valid);
        return valid != 0;
    }
    // The shown rule lines' checks, in child order.
    std::string ShownRules() {
        std::string checks;
        for (uint32_t child = FrameGetRelative(m_control, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_control, FRAME_REL_NEXT_SIBLING, child)) {
            uint32_t code = FrameGetChildCode(child);
            // Hidden lines from an earlier mode are still children, so visibility has to be tested
            // too.
            if (code >= UI_NAME_CREATOR_CHILD_RULES && FrameIsShown(child))
                checks += char('0' + code - UI_NAME_CREATOR_CHILD_RULES);
        }
        return checks;
    }
    std::wstring RuleText(uint32_t check) {
        TArray<wchar_t> text;
        // Child 1 of a rule line is its text; child 0 is the mark.
        CtlTextGetCodedText(FrameGetChild(Child(UI_NAME_CREATOR_CHILD_RULES + check), 1), &text);
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }
    std::wstring Status() {
        TArray<wchar_t> text;
        FrameSendMessage(Child(UI_NAME_CREATOR_CHILD_STATUS), CTLTEXTML_MSG_GET_CODED_TEXT, nullptr, &text);
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }

    int32_t m_savedTerritory = 0;
    uint32_t m_parent = 0;
    uint32_t m_control = 0;
};

}  // namespace

TEST_F(UiNameCreatorCtlTest, ASingleModeShowsNoModeList) {
    Open(0);
    EXPECT_FALSE(FrameIsShown(Child(UI_NAME_CREATOR_CHILD_MODES)));
    EXPECT_FALSE(FrameIsShown(Child(UI_NAME_CREATOR_CHILD_CAPTION)));
    EXPECT_TRUE(FrameIsShown(Child(UI_NAME_CREATOR_CHILD_DESCRIPTION)));
    // English: length limits, two words, letters only, in the table's order.
    EXPECT_EQ(ShownRules(), "0142");

    // Creates a second control under the same parent; from here on m_control, and with it Child,
    // refers to the new one.
    Open(1);
    EXPECT_TRUE(FrameIsShown(Child(UI_NAME_CREATOR_CHILD_MODES)));
    EXPECT_EQ(CtlDropListGetCount(Child(UI_NAME_CREATOR_CHILD_MODES)), 2u);
}

TEST_F(UiNameCreatorCtlTest, RejectedCharactersAreMarkedAndTheirRuleFails) {
    Open(0);
    Type(L"Mira Tand");
    EXPECT_TRUE(Valid());
    EXPECT_EQ(s_nameMarks, std::vector<uint32_t>(9, 0));
    EXPECT_EQ(RuleText(2), Coded(TextEncode(1198)));
    // "Mira Tand" has 9 characters and the limit is 19, which leaves 10.
    EXPECT_EQ(Status(), Coded(TextEncodeArgs(1171, TEXT_PARAM_NUM1, 10u, TEXT_PARAM_END)));

    // A digit rejects the rest of its word.
    Type(L"Alice B0b");
    EXPECT_FALSE(Valid());
    // Positions 7 and 8 are the 0 and the b after it; the B before the digit stays unmarked.
    EXPECT_EQ(s_nameMarks, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(RuleText(2), Coded(TextEncode(1197)));
    // The length rule still passes while check 2 fails, which shows that each line follows its own
    // flags.
    EXPECT_EQ(RuleText(0), Coded(TextEncodeArgs(1180, TEXT_PARAM_NUM1, 19u, TEXT_PARAM_END)));
    EXPECT_EQ(s_nameChanges, 2u);
}

TEST_F(UiNameCreatorCtlTest, ANameTooLongSaysSo) {
    Open(0);
    // 10 + 1 + 10 = 21 characters against a limit of 19, so the marks begin at position 19.
    Type(L"Abcdefghij Klmnopqrst");
    EXPECT_FALSE(Valid());
    std::vector<uint32_t> marks(21, 0);
    marks[19] = marks[20] = 1;
    EXPECT_EQ(s_nameMarks, marks);
    EXPECT_EQ(Status(), Coded(TextEncode(1173)));
    EXPECT_EQ(RuleText(0), Coded(TextEncodeArgs(1179, TEXT_PARAM_NUM1, 19u, TEXT_PARAM_END)));
}

TEST_F(UiNameCreatorCtlTest, SwitchingTheModeRebuildsTheRulesAndChecksAgain) {
    Open(1);
    Type(L"Mira Tand");
    // Korean first: its own script is wanted, a second word is not.
    EXPECT_EQ(ShownRules(), "0132");
    EXPECT_FALSE(Valid());
    EXPECT_FALSE(Child(UI_NAME_CREATOR_CHILD_RULES + 4));
    CtlDropListSetSelection(Child(UI_NAME_CREATOR_CHILD_MODES), 1);
    // Setting the selection is followed by an explicit notification, which is what makes the
    // control refresh. The same text then passes without being typed again.
    FrameNotify(Child(UI_NAME_CREATOR_CHILD_MODES), CTL_DROPLIST_NOTIFY_SELECTED, 0, nullptr);
    EXPECT_EQ(ShownRules(), "0142");
    EXPECT_TRUE(Valid());
}

TEST_F(UiNameCreatorCtlTest, GuildTagsUseTheirOwnRules) {
    Open(0, NAME_CREATOR_GUILD_TAG);
    EXPECT_FALSE(FrameIsShown(Child(UI_NAME_CREATOR_CHILD_DESCRIPTION)));
    // The order comes from the fixed tag rules 0x73, whatever the mode.
    EXPECT_EQ(ShownRules(), "0152");
    Type(L"ABC");
    EXPECT_TRUE(Valid());
}

TEST_F(UiNameCreatorCtlTest, TheChildrenStackFromTheTop) {
    Open(1);
    FrameSetRect(m_control, Vec2{0, 0}, Vec2{400, 600});
    IFrameLayoutPass();
    // Toolkit coordinates grow upward: what comes first stands higher.
    std::vector<uint32_t> order = {UI_NAME_CREATOR_CHILD_CAPTION, UI_NAME_CREATOR_CHILD_MODES,
                                   UI_NAME_CREATOR_CHILD_EDIT,    UI_NAME_CREATOR_CHILD_STATUS,
                                   UI_NAME_CREATOR_CHILD_DESCRIPTION};
    for (char check : std::string("0132"))
        order.push_back(UI_NAME_CREATOR_CHILD_RULES + uint32_t(check - '0'));
    // Begins far above any real position, so the first child passes the comparison.
    float above = 1e9f;
    for (uint32_t code : order) {
        Vec2 position = {}, size = {};
        FrameGetRects(Child(code), &position, &size, nullptr, nullptr);
        // The top edge of each child may touch the bottom edge of the one before it but not rise
        // above it.
        EXPECT_LE(position.y + size.y, above) << code;
        // Texts have no height before they are decoded; the edit box and the marks have theirs.
        if (code == UI_NAME_CREATOR_CHILD_EDIT || code >= UI_NAME_CREATOR_CHILD_RULES) {
            EXPECT_GT(size.y, 0) << code;
        }
        above = position.y;
        if (code == UI_NAME_CREATOR_CHILD_EDIT) {
            EXPECT_EQ(size.x, 250) << code;
        }
    }
    Vec2 measured = {};
    FrameMeasure(&measured, m_control, Vec2{400, 600});
    // After the loop, above is the bottom edge of the last rule line, so 600 minus it is the
    // height used by placing. Measuring the same space has to give the same figure.
    EXPECT_FLOAT_EQ(measured.y, 600 - above);
}
