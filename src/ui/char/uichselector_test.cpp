#include "ui/char/uichselector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "ui/uicardselect.h"

namespace {

struct SelectorSeen {
    bool named;
    std::wstring name;
    uint32_t activate;
    int32_t index;
};

std::vector<SelectorSeen> s_selectorPicks;

uint32_t SelectorParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == UI_CHAR_SELECTOR_NOTIFY_PICKED) {
            const auto& pick = *reinterpret_cast<const UiCharSelectorPick*>(note.value);
            s_selectorPicks.push_back({pick.name != nullptr, pick.name ? pick.name : L"", pick.activate, pick.index});
        }
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

GcCharacterEntry SelectorRecord(const wchar_t* name) {
    GcCharacterEntry record = {};
    StrCopy(record.name, name, GC_CHARACTER_NAME_CHARS);
    return record;
}

class UiChSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_selectorPicks.clear();
        m_parent = FrameCreate(0, 0, 0, SelectorParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 400});
        m_selector = FrameCreate(m_parent, 0, 21, UiCharSelectorProc, nullptr, nullptr);
        FrameSetRect(m_selector, Vec2{0, 0}, Vec2{800, 400});
        m_carousel = UiCharSelectorTestCarousel(m_selector);
        // Ayla, an empty slot, Brann.
        const GcCharacterEntry ayla = SelectorRecord(L"Ayla");
        const GcCharacterEntry brann = SelectorRecord(L"Brann");
        for (const GcCharacterEntry* record : {&ayla, static_cast<const GcCharacterEntry*>(nullptr), &brann}) {
            UiCharSelectorAdd add = {record, nullptr};
            FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_ADD, &add, nullptr);
        }
        IFrameLayoutPass();
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        // Portraits drawn into render targets leave the device's frame open: the next test starts
        // with none.
        GrDevicePresent(nullptr);
    }

    int32_t CarouselSelection() {
        int32_t index = -2;
        FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_GET_INDEX, nullptr, &index);
        return index;
    }
    void SelectName(const wchar_t* name) {
        FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_SELECT, const_cast<wchar_t*>(name), nullptr);
    }
    // Cael, whose card has a model to draw its portrait from, after the cards there are.
    void AddCaelWithModel() {
        UiCharModel* model = UiCharModelCreate();
        UiCharModelAddRef(model);
        const GcCharacterEntry cael = SelectorRecord(L"Cael");
        UiCharSelectorAdd add = {&cael, model};
        FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_ADD, &add, nullptr);
        UiCharModelRelease(model);
    }
    bool ShowsEmptyCard(uint32_t index) {
        HGrModel face = nullptr, frame = nullptr, ring = nullptr;
        UiCardSelectTestCardModels(m_carousel, index, &face, &frame, &ring);
        return IGrModelGet(face)->m_submodel[0].material == IGrMaterialGet(UiCharSelectorTestEmptyMaterial(m_selector));
    }

    uint32_t m_parent = 0;
    uint32_t m_selector = 0;
    uint32_t m_carousel = 0;
};

TEST_F(UiChSelectorTest, EverySlotGetsACard) {
    UiCardSelectTestCard card;
    EXPECT_TRUE(UiCardSelectTestGetCard(m_carousel, 2, &card));
    EXPECT_FALSE(UiCardSelectTestGetCard(m_carousel, 3, &card));
    EXPECT_EQ(std::wstring(UiCharSelectorTestName(m_selector, 0)), L"Ayla");
    EXPECT_EQ(std::wstring(UiCharSelectorTestName(m_selector, 1)), L"");
    EXPECT_EQ(UiCharSelectorTestName(m_selector, 3), nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ShowsEmptyCard(i)) << i;
}

// Selecting by name: a known name moves the carousel there, no name clears the selection, and a
// name without a card changes nothing.
TEST_F(UiChSelectorTest, SelectsCardsByName) {
    EXPECT_EQ(CarouselSelection(), -1);
    SelectName(L"Brann");
    EXPECT_EQ(CarouselSelection(), 2);
    SelectName(L"Nobody");
    EXPECT_EQ(CarouselSelection(), 2);
    SelectName(nullptr);
    EXPECT_EQ(CarouselSelection(), -1);
    EXPECT_TRUE(s_selectorPicks.empty());
}

// Deleting a character keeps its slot: the carousel still shows an empty card there.
TEST_F(UiChSelectorTest, DeletingKeepsTheSlot) {
    FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_REMOVE, const_cast<wchar_t*>(L"Ayla"), nullptr);
    EXPECT_EQ(std::wstring(UiCharSelectorTestName(m_selector, 0)), L"");
    EXPECT_EQ(std::wstring(UiCharSelectorTestName(m_selector, 2)), L"Brann");
    UiCardSelectTestCard card;
    EXPECT_TRUE(UiCardSelectTestGetCard(m_carousel, 2, &card));
    EXPECT_TRUE(ShowsEmptyCard(0));
    SelectName(L"Ayla");
    EXPECT_EQ(CarouselSelection(), -1);
}

TEST_F(UiChSelectorTest, RenameTakesTheNewName) {
    wchar_t names[2 * GC_CHARACTER_NAME_CHARS] = {};
    StrCopy(names, L"Brann", GC_CHARACTER_NAME_CHARS);
    StrCopy(names + GC_CHARACTER_NAME_CHARS, L"Brannoc", GC_CHARACTER_NAME_CHARS);
    FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_RENAME, names, nullptr);
    EXPECT_EQ(std::wstring(UiCharSelectorTestName(m_selector, 2)), L"Brannoc");
    SelectName(L"Brannoc");
    EXPECT_EQ(CarouselSelection(), 2);
    // A second rename of the old name finds nothing.
    FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_RENAME, names, nullptr);
    EXPECT_EQ(std::wstring(UiCharSelectorTestName(m_selector, 2)), L"Brannoc");
}

// The carousel's choices reach character select with the card's name, none for an empty slot.
TEST_F(UiChSelectorTest, PicksArePassedOnWithTheName) {
    FrameMsgKey right = {KEY_RIGHT, 0, 0};
    IFrameSend(IFrameGet(m_carousel), FRAME_MSG_KEY_DOWN, &right, nullptr);
    IFrameSend(IFrameGet(m_carousel), FRAME_MSG_KEY_DOWN, &right, nullptr);
    ASSERT_EQ(s_selectorPicks.size(), 2u);
    EXPECT_TRUE(s_selectorPicks[0].named);
    EXPECT_EQ(s_selectorPicks[0].name, L"Ayla");
    EXPECT_EQ(s_selectorPicks[0].index, 0);
    EXPECT_FALSE(s_selectorPicks[1].named);
    EXPECT_EQ(s_selectorPicks[1].index, 1);
    EXPECT_EQ(s_selectorPicks[1].activate, 0u);
}

// On a device that renders into textures, a card on the path shows its character's portrait
// (here a model that draws nothing yet); deleting the character puts the empty card back.
TEST_F(UiChSelectorTest, PortraitsReplaceTheEmptyCardUntilDeleted) {
    ASSERT_TRUE(UiCharSelectorTestPortraits(m_selector));
    AddCaelWithModel();
    float dt = 0.1f;
    IFrameSend(IFrameGet(m_selector), FRAME_MSG_RENDER, &dt, nullptr);
    // Only the card with a model has a portrait to show.
    EXPECT_FALSE(ShowsEmptyCard(3));
    EXPECT_TRUE(ShowsEmptyCard(0));
    FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_REMOVE, const_cast<wchar_t*>(L"Cael"), nullptr);
    EXPECT_TRUE(ShowsEmptyCard(3));
    IFrameSend(IFrameGet(m_selector), FRAME_MSG_RENDER, &dt, nullptr);
    EXPECT_TRUE(ShowsEmptyCard(3));
}

// The screen's render message reaches the selector after others drew in the frame (the window's
// clear): the portraits still go into their targets.
TEST_F(UiChSelectorTest, PortraitsFollowWhatTheFrameDrewBefore) {
    ASSERT_TRUE(UiCharSelectorTestPortraits(m_selector));
    AddCaelWithModel();
    const uint32_t clearColor = 0xFF1E2A3A;
    GrDeviceClear(nullptr, 0x3, &clearColor);
    float dt = 0.1f;
    IFrameSend(IFrameGet(m_selector), FRAME_MSG_RENDER, &dt, nullptr);
    EXPECT_FALSE(ShowsEmptyCard(3));
}

// Portraits are rendered only for cards on the path.
TEST_F(UiChSelectorTest, CardsBeyondThePathGetNoPortrait) {
    for (uint32_t i = 0; i < 8; ++i) {
        UiCharSelectorAdd empty = {nullptr, nullptr};
        FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_ADD, &empty, nullptr);
    }
    AddCaelWithModel();
    float dt = 0.1f;
    IFrameSend(IFrameGet(m_selector), FRAME_MSG_RENDER, &dt, nullptr);
    EXPECT_TRUE(ShowsEmptyCard(11));
}

// A hidden selector renders no portraits.
TEST_F(UiChSelectorTest, HiddenSelectorRendersNothing) {
    AddCaelWithModel();
    FrameShow(m_selector, false);
    float dt = 0.1f;
    IFrameSend(IFrameGet(m_selector), FRAME_MSG_RENDER, &dt, nullptr);
    EXPECT_TRUE(ShowsEmptyCard(3));
}

// The band behind the cards is the selector's own art on its lowest layer.
TEST_F(UiChSelectorTest, DrawsTheBandBehindTheCards) {
    IFrameContentPass(0);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(m_selector), 0, &models);
    EXPECT_EQ(models.Count(), 1u);
}

// Clearing drops the cards of the selector and the carousel.
TEST_F(UiChSelectorTest, ClearDropsEveryCard) {
    FrameSendMessage(m_selector, UI_CHAR_SELECTOR_MSG_CLEAR, nullptr, nullptr);
    EXPECT_EQ(UiCharSelectorTestName(m_selector, 0), nullptr);
    UiCardSelectTestCard card;
    EXPECT_FALSE(UiCardSelectTestGetCard(m_carousel, 0, &card));
}

}  // namespace
