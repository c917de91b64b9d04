// The vendor item row: its name by the shown quantity and the row's own flags, the detail
// variant's description, the clicks its parent hears, the item changes it follows, and rows of
// items the server never described.
#include "ui/game/vendor/vnitem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/item/itemtree_test.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "testkit/logcapture.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t ROW_SWORD = 12, ROW_SHIELD = 13, ROW_UNDESCRIBED = 14;

std::vector<uint32_t> s_rowHeard;
std::vector<bool> s_textUpdates;  // each UpdateText call's itemWasSet
uint32_t s_extraShowFlags = 0;

// A derived row as the pages build theirs: its own object, flags of its own, its updates noted.
class RecordingRow : public VnItem {
public:
    void CheckShowFlags(uint32_t* itemShowFlags) override {
        VnItem::CheckShowFlags(itemShowFlags);
        *itemShowFlags |= s_extraShowFlags;
    }
    void UpdateText(bool itemWasSet) override {
        s_textUpdates.push_back(itemWasSet);
        VnItem::UpdateText(itemWasSet);
    }
};

uint32_t RecordingRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        auto* row = MemNewObject<RecordingRow>(__FILE__, __LINE__);
        *hdr->param = static_cast<VnItem*>(row);
        VnItemBuild(row, hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    return VnItemProc(hdr, data, result);
}

uint32_t RowParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Below 6 the toolkit's own notes of children coming and going.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_rowHeard.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::string Coded(uint32_t frameId) {
    TArray<wchar_t> coded;
    CtlTextMlGetCodedText(frameId, &coded);
    return coded.Count() && coded[0] ? Tree(coded.Ptr()) : std::string();
}

class VnItemTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        s_rowHeard.clear();
        s_textUpdates.clear();
        s_extraShowFlags = 0;
        GmItemTestAdd(ROW_SWORD, 2, 5);
        GmItemTestAdd(ROW_SHIELD, 2, 7);
        GmItemTestReceive(ItemMsgGetTables(), {349, ROW_UNDESCRIBED, 0x80000001, 2, 0, 0, 0, 0, 0, 0});
        m_parent = FrameCreate(0, 0, 0, RowParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    uint32_t Open(uint32_t style, uint32_t itemId, FrameProc proc = VnItemProc) {
        uint32_t* param = itemId ? &itemId : nullptr;
        return FrameCreate(m_parent, style, 1 + m_rows++, proc, param, nullptr);
    }
    static std::string Name(uint32_t row) { return Coded(FrameGetChild(row, VN_ITEM_CHILD_NAME)); }
    static std::string Description(uint32_t row) {
        return Coded(CtlViewGetPageFrame(FrameGetChild(row, VN_ITEM_CHILD_DESCRIPTION)));
    }
    static std::string Built(uint32_t itemId, uint32_t flags, uint32_t quantity, bool full) {
        const wchar_t* name = nullptr;
        const wchar_t* fullName = nullptr;
        ItemCliBuildName(itemId, flags, quantity, 0, &name, &fullName);
        const wchar_t* shown = full ? fullName : name;
        return shown ? Tree(shown) : std::string();
    }
    static uint32_t ItemOf(uint32_t row) {
        uint32_t item = 0;
        FrameSendMessage(row, VN_ITEM_MSG_GET_ITEM, nullptr, &item);
        return item;
    }
    static void Press(uint32_t row, uint32_t button, uint32_t doubleClick) {
        FrameMsgMouse mouse = {button, doubleClick, 1, 1, 1, 0, 0};
        IFrameSend(IFrameGet(row), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_rows = 0;
};

}  // namespace

// A row names its item for one, or with the quantity its page shows; the tooltip hangs on list
// rows only.
TEST_F(VnItemTest, TheNameShowsTheQuantityThePageSets) {
    const uint32_t row = Open(0, ROW_SWORD);
    EXPECT_EQ(ItemOf(row), ROW_SWORD);
    EXPECT_EQ(Name(row), Built(ROW_SWORD, 0x4D, 0, false));
    EXPECT_EQ(Name(row).find("n1="), std::string::npos);
    FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, reinterpret_cast<void*>(uintptr_t(3)), nullptr);
    EXPECT_EQ(Name(row), Built(ROW_SWORD, 0x4F, 3, false));
    EXPECT_NE(Name(row).find("n1=3"), std::string::npos);
    EXPECT_TRUE(FrameHasTooltip(row));
    EXPECT_FALSE(FrameHasTooltip(Open(VN_ITEM_STYLE_DETAIL, ROW_SWORD)));
}

// The detail variant shows the description of the item's own name even when the row adjusted
// the flags of the name it shows: here the row asks for the closing line the item has, which
// its own description lacks; an item without a description shows the empty text (text 1).
TEST_F(VnItemTest, TheDetailDescribesTheItemAsItIs) {
    const uint32_t closingLineFlag = 0x40000000;
    GmItemTestReceive(ItemMsgGetTables(), {349, ROW_SWORD, 0x80000001, 2, 0, 0, 0, 1, closingLineFlag, 0});
    GmItemTestReceive(ItemMsgGetTables(), {351, ROW_SWORD, 900, 5, 0x100 + 900});
    s_extraShowFlags = 0x10;
    const uint32_t detail = Open(VN_ITEM_STYLE_DETAIL, ROW_SWORD, RecordingRowProc);
    EXPECT_EQ(Name(detail), Built(ROW_SWORD, 0x5D, 0, false));
    // Only the adjusted flags give the item a description, which the detail does not show.
    ASSERT_NE(Built(ROW_SWORD, 0x5D, 0, true), "");
    EXPECT_EQ(Built(ROW_SWORD, 0x4D, 0, true), "");
    EXPECT_EQ(Description(detail), "1");
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(detail, VN_ITEM_CHILD_NAME)), 7);
}

// The row writes its text when its item is set, when the shown quantity changes and when the
// item client reports its own item changed, and not otherwise.
TEST_F(VnItemTest, TheRowFollowsItsOwnItemsChanges) {
    const uint32_t row = Open(0, 0, RecordingRowProc);
    EXPECT_TRUE(s_textUpdates.empty());
    uint32_t item = ROW_SWORD;
    FrameSendMessage(row, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
    FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, nullptr, nullptr);
    FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, reinterpret_cast<void*>(uintptr_t(2)), nullptr);
    uint32_t other = ROW_SHIELD;
    FrameBroadcast(UI_MSG_ITEM_CHANGED, &other, 0);
    GmItemTestReceive(ItemMsgGetTables(), {312, ROW_SWORD, 9});
    EXPECT_EQ(s_textUpdates, (std::vector<bool>{true, false, false}));
    FrameSendMessage(row, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
    EXPECT_EQ(ItemOf(row), 0u);
    FrameBroadcast(UI_MSG_ITEM_CHANGED, &item, 0);
    EXPECT_EQ(s_textUpdates.size(), 3u);
}

// A press of the first button tells the parent, a double click as such; other buttons do not.
TEST_F(VnItemTest, PressesReachTheParent) {
    const uint32_t row = Open(0, ROW_SWORD);
    Press(row, 0, 0);
    Press(row, 0, 1);
    Press(row, 1, 0);
    EXPECT_EQ(s_rowHeard, (std::vector<uint32_t>{VN_ITEM_NOTIFY_PRESSED, VN_ITEM_NOTIFY_DOUBLE_CLICKED}));
}

// An item the server listed but never described makes a blank row and a warning, not a failure.
TEST_F(VnItemTest, AnItemWithoutDetailsLeavesTheRowBlank) {
    CTestLogCapture log;
    const uint32_t row = Open(VN_ITEM_STYLE_DETAIL, ROW_UNDESCRIBED);
    const uint32_t missing = Open(0, 99);
    EXPECT_EQ(Name(row), "1");
    EXPECT_EQ(Description(row), "1");
    EXPECT_EQ(Name(missing), "1");
    EXPECT_EQ(log.Count(L"VnItem: item 14 has no details to show"), 1u);
    EXPECT_EQ(log.Count(L"VnItem: item 99 has no details to show"), 1u);
}
