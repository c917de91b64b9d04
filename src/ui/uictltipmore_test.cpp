/*
 * Tests the tooltip button and the tooltip whose content comes from a factory, by watching what
 * the frames send back. The button's parent procedure records notification ids in a shared list
 * that the test clears first. The factory test passes a longer record holding a counter struct and
 * a flag; the factory builds a content from them, and the content counts its text requests,
 * messages and destruction in that struct. The counters belong to the test, so they can still be
 * read once the tooltip and its content are gone.
 */
#include "ui/uictltip.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/mem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "ui/uictlbtn.h"
#include "ui/uiint.h"

namespace {

std::vector<uint32_t> s_tipNotified;

uint32_t TipParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The toolkit's own notifications aside.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId > 5)
        s_tipNotified.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
    return FrameDefProc(hdr, data, result);
}

TEST(UiCtlTipButton, ACompactButtonInATipPanel) {
    s_tipNotified.clear();
    uint32_t parent = FrameCreate(0, 0, 0, TipParentProc, nullptr, nullptr);
    // The art style goes on to the button.
    uint32_t panel = FrameCreate(parent, UI_CTL_BTN_STYLE_ART, 0, UiCtlTipButtonProc,
                                 const_cast<wchar_t*>(IUiLiteralText(L"Trade")), nullptr);
    MathRect margins = IFrameNonClientMargins(IFrameGet(panel));
    // The tooltip panel's own margins of 7 and 9, each reduced by 2.
    EXPECT_EQ(margins.x1, 5);
    EXPECT_EQ(margins.y1, 7);
    EXPECT_EQ(margins.x2, 5);
    EXPECT_EQ(margins.y2, 7);
    uint32_t button = FrameGetChild(panel, 0);
    ASSERT_TRUE(button);
    MathRect compact = UiCtlBtnMargins(UI_CTL_BTN_COMPACT, false);
    // Equal margins show that the compact flag, set after the button was created, took effect.
    EXPECT_EQ(IFrameNonClientMargins(IFrameGet(button)).x1, compact.x1);
    // Control messages reach the button.
    FrameSendMessage(panel, CTLBTN_MSG_SET_CHECKED, reinterpret_cast<void*>(1), nullptr);
    EXPECT_TRUE(CtlBtnIsChecked(button));
    // Its click reaches the panel's parent.
    CtlBtnPress(button);
    // Comparing the whole list shows that the click came through exactly once and that no other id
    // above 5 came with it.
    EXPECT_EQ(s_tipNotified, std::vector<uint32_t>{CTLBTN_NOTIFY_CLICK});
    // Disabled, the inner button is too.
    FrameEnable(panel, false);
    EXPECT_FALSE(FrameIsEnabled(button));
    FrameEnable(panel, true);
    EXPECT_TRUE(FrameIsEnabled(button));
    FrameDestroy(parent);
}

const uint32_t TIP_TEST_MSG = 0x10000F01;

struct TipTestCounts {
    int texts = 0;
    int messages = 0;
    int destroyed = 0;
};

class TipTestContent : public UiTipContent {
public:
    TipTestContent(TipTestCounts* counts, bool listens) : m_counts(counts), m_listens(listens) {}
    // The count is kept outside the object, so the test can check after the frame is destroyed
    // that the content was deleted once.
    ~TipTestContent() override { ++m_counts->destroyed; }
    const wchar_t* Text() override {
        ++m_counts->texts;
        return IUiLiteralText(L"tip");
    }
    bool OnMessage(const FrameMsgHdr* hdr, void*, void*) override {
        if (hdr->msgId != TIP_TEST_MSG)
            return false;
        ++m_counts->messages;
        return true;
    }
    // The tooltip learns from this list which messages to pass on; a content that adds nothing is
    // not asked about the broadcast below.
    void Messages(TArray<uint32_t>* msgIds) override {
        if (m_listens)
            msgIds->Add(TIP_TEST_MSG);
    }

private:
    TipTestCounts* m_counts;
    bool m_listens;
};

struct TipTestRecord {
    // This has to stay the first member: the factory is handed a pointer to it and casts that back
    // to the whole record.
    UiTipFactoryRecord base;
    TipTestCounts* counts;
    bool listens;
};

UiTipContent* TipTestFactory(const UiTipFactoryRecord* record) {
    const auto* own = reinterpret_cast<const TipTestRecord*>(record);
    return MemNewObject<TipTestContent>(__FILE__, __LINE__, own->counts, own->listens);
}

TEST(UiTipFactory, ContentShowsAndRefreshesItsText) {
    for (bool listens : {false, true}) {
        TipTestCounts counts;
        TipTestRecord record = {{TipTestFactory}, &counts, listens};
        uint32_t tip = FrameCreate(0, 0, 0, UiTipFactoryProc, &record, nullptr);
        EXPECT_TRUE(FrameGetChild(tip, 0));
        // Creating the tooltip asks for the text once; the second request comes only after a
        // message the content handled.
        EXPECT_EQ(counts.texts, 1);
        FrameBroadcast(TIP_TEST_MSG, nullptr, 0);
        // Only a content that listed the message hears it, and then shows its text again.
        EXPECT_EQ(counts.messages, listens ? 1 : 0);
        EXPECT_EQ(counts.texts, listens ? 2 : 1);
        FrameDestroy(tip);
        EXPECT_EQ(counts.destroyed, 1);
    }
}

}  // namespace
