// The removal confirmation dialog: the message each reason shows with the item's name, the one
// answer its parent hears for each way it ends, the context an opener reads back while the
// answer arrives, and its layout.
#include "ui/game/vendor/marpconfirmremoval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/time.h"
#include "client/item/itemtree_test.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t TARGET_ITEM = 12;
const uint32_t DISPLAY_ITEM = 13;

// What the parent heard, and what it read back from the dialog while hearing it.
struct Heard {
    uint32_t notifyId;
    uint32_t itemId;
    uint32_t readItem;
    uint32_t readAgent;
    uint32_t readSlot[2];
};
std::vector<Heard> s_heard;
bool s_readContext = false;

uint32_t OpenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId < MARP_CONFIRM_REMOVAL_NOTIFY_ACCEPTED)
            return FrameDefProc(hdr, data, result);
        Heard heard = {note.notifyId, uint32_t(note.value), 0, 0, {0, 0}};
        if (s_readContext) {
            FrameSendMessage(note.childId, MARP_CONFIRM_REMOVAL_MSG_GET_ITEM, nullptr, &heard.readItem);
            FrameSendMessage(note.childId, MARP_CONFIRM_REMOVAL_MSG_GET_AGENT, nullptr, &heard.readAgent);
            FrameSendMessage(note.childId, MARP_CONFIRM_REMOVAL_MSG_GET_SLOT, nullptr, heard.readSlot);
        }
        s_heard.push_back(heard);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class MarpConfirmRemovalTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        // The buttons read the interface's preferences and time their hovers against the clock,
        // which a fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        s_heard.clear();
        s_readContext = false;
        // The quantities tell the two items' names apart.
        GmItemTestAdd(TARGET_ITEM, 2, 5);
        GmItemTestAdd(DISPLAY_ITEM, 2, 7);
        m_opener = FrameCreate(0, 0, 0, OpenerProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_opener);
        GmItemWindowTest::TearDown();
    }
    uint32_t Open(uint32_t displayItem, uint32_t reason) {
        MarpConfirmRemovalParam param = {TARGET_ITEM, displayItem, reason};
        m_dialog = FrameCreate(m_opener, 0, 3, MarpConfirmRemovalProc, &param, nullptr);
        return m_dialog;
    }
    std::string Message() const {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(m_dialog, MARP_CONFIRM_REMOVAL_CHILD_TEXT), &coded);
        return coded.Count() ? Tree(coded.Ptr()) : std::string();
    }
    void Press(uint32_t child) { FrameNotify(FrameGetChild(m_dialog, child), 6, 0, nullptr); }

    uint32_t m_opener = 0;
    uint32_t m_dialog = 0;
};

}  // namespace

// Each reason has its text, naming the display item, or the target item when none is given.
TEST_F(MarpConfirmRemovalTest, TheMessageNamesTheItemWithTheReasonsText) {
    const struct {
        uint32_t reason;
        uint32_t displayItem;
        const char* message;
    } cases[] = {
        {0, 0, "78775{c10=[2365{c10=[2357{n1=5 c10=[900]}]}]}"},
        {2, DISPLAY_ITEM, "79421{c10=[2365{c10=[2357{n1=7 c10=[900]}]}]}"},
        {3, 0, "78776{c10=[2365{c10=[2357{n1=5 c10=[900]}]}]}"},
        {4, 0, "78777{c10=[2365{c10=[2357{n1=5 c10=[900]}]}]}"},
        {5, DISPLAY_ITEM, "78778{c10=[2365{c10=[2357{n1=7 c10=[900]}]}]}"},
        {6, 0, "78779{c10=[2365{c10=[2357{n1=5 c10=[900]}]}]}"},
        {9, 0, "78779{c10=[2365{c10=[2357{n1=5 c10=[900]}]}]}"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Open(c.displayItem, c.reason), 0u);
        EXPECT_EQ(Message(), c.message) << c.reason;
        FrameDestroy(m_dialog);
    }
    EXPECT_TRUE(s_heard.empty());
}

// Accept, cancel and a close by the toolkit each reach the opener once, with the target item,
// and leave no dialog; the opener reads the context it stored while the answer arrives.
TEST_F(MarpConfirmRemovalTest, EachEndingIsHeardOnceWithTheStoredContext) {
    const struct {
        uint32_t child;  // MARP_CONFIRM_REMOVAL_CHILD_TEXT: closed by the toolkit
        uint32_t notifyId;
    } cases[] = {
        {MARP_CONFIRM_REMOVAL_CHILD_ACCEPT, MARP_CONFIRM_REMOVAL_NOTIFY_ACCEPTED},
        {MARP_CONFIRM_REMOVAL_CHILD_CANCEL, MARP_CONFIRM_REMOVAL_NOTIFY_CANCELLED},
        {MARP_CONFIRM_REMOVAL_CHILD_TEXT, MARP_CONFIRM_REMOVAL_NOTIFY_CANCELLED},
    };
    s_readContext = true;
    for (const auto& c : cases) {
        s_heard.clear();
        Open(DISPLAY_ITEM, 4);
        // A later store overwrites the first.
        FrameSendMessage(m_dialog, MARP_CONFIRM_REMOVAL_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(40)), nullptr);
        FrameSendMessage(m_dialog, MARP_CONFIRM_REMOVAL_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(41)), nullptr);
        const uint32_t slot[2] = {3, 17};
        FrameSendMessage(m_dialog, MARP_CONFIRM_REMOVAL_MSG_SET_SLOT, const_cast<uint32_t*>(slot), nullptr);
        if (c.child == MARP_CONFIRM_REMOVAL_CHILD_TEXT)
            FrameClose(m_dialog);
        else
            Press(c.child);
        EXPECT_FALSE(FrameIsValid(m_dialog)) << c.child;
        ASSERT_EQ(s_heard.size(), 1u) << c.child;
        const Heard& heard = s_heard[0];
        EXPECT_EQ(heard.notifyId, c.notifyId) << c.child;
        EXPECT_EQ(heard.itemId, TARGET_ITEM) << c.child;
        EXPECT_EQ(heard.readItem, TARGET_ITEM) << c.child;
        EXPECT_EQ(heard.readAgent, 41u) << c.child;
        EXPECT_EQ(heard.readSlot[0], 3u) << c.child;
        EXPECT_EQ(heard.readSlot[1], 17u) << c.child;
    }
}

// Only the buttons' clicks answer: other notifications leave the dialog open and unheard.
TEST_F(MarpConfirmRemovalTest, OtherNotificationsAreIgnored) {
    Open(0, 0);
    FrameNotify(FrameGetChild(m_dialog, MARP_CONFIRM_REMOVAL_CHILD_ACCEPT), 7, 0, nullptr);
    FrameNotify(FrameGetChild(m_dialog, MARP_CONFIRM_REMOVAL_CHILD_TEXT), 6, 0, nullptr);
    EXPECT_TRUE(FrameIsValid(m_dialog));
    EXPECT_TRUE(s_heard.empty());
}

// The text across the top, a font height below it the two buttons side by side; the dialog is as
// wide as the two buttons. The test archive has no strings: the text lays out with no height.
TEST_F(MarpConfirmRemovalTest, TheButtonsStandSideBySideBelowTheText) {
    Open(0, 3);
    Vec2 measured = {};
    FrameMeasure(&measured, m_dialog, Vec2{0, 0});
    FrameSetRect(m_dialog, Vec2{100, 100}, measured);
    IFrameLayoutPass();
    Vec2 textPos, textSize, acceptPos, acceptSize, cancelPos, cancelSize;
    FrameGetRects(FrameGetChild(m_dialog, MARP_CONFIRM_REMOVAL_CHILD_TEXT), &textPos, &textSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(m_dialog, MARP_CONFIRM_REMOVAL_CHILD_ACCEPT), &acceptPos, &acceptSize, nullptr,
                  nullptr);
    FrameGetRects(FrameGetChild(m_dialog, MARP_CONFIRM_REMOVAL_CHILD_CANCEL), &cancelPos, &cancelSize, nullptr,
                  nullptr);
    EXPECT_GT(acceptSize.x, 0);
    EXPECT_GT(acceptSize.y, 0);
    EXPECT_FLOAT_EQ(textSize.x, acceptSize.x + cancelSize.x);
    EXPECT_FLOAT_EQ(cancelPos.x, acceptPos.x + acceptSize.x);
    EXPECT_FLOAT_EQ(acceptPos.y, cancelPos.y);
    const float font = FrameGetFontHeight(m_dialog);
    EXPECT_FLOAT_EQ(textPos.y - (acceptPos.y + std::max(acceptSize.y, cancelSize.y)), font);
}
