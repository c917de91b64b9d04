#include "ui/game/charcreate/crprofession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "const/constchar.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdevice.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcards.h"
#include "ui/game/charcreate/crchapter.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crsex.h"

namespace {

// The last carousel made: its places, its cards' captions and the cards selected.
struct CarouselSeen {
    uint32_t visibleCards = 0;
    std::vector<std::wstring> captions;
    std::vector<uint32_t> selected;
    std::vector<uint32_t> enabled;
    uint32_t fadeIns = 0;
};
CarouselSeen s_carousel;

uint32_t CarouselRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        s_carousel = CarouselSeen{};
        s_carousel.visibleCards = (*static_cast<const CardSelectParams* const*>(data))->visibleCards;
        break;
    case CARD_SELECT_MSG_CAPTION:
        s_carousel.captions.push_back(static_cast<const CardSelectCaption*>(data)->codedText);
        return 0;
    case CARD_SELECT_MSG_SELECT: s_carousel.selected.push_back(*static_cast<const uint32_t*>(data)); return 0;
    case CARD_SELECT_MSG_FADE_IN: ++s_carousel.fadeIns; return 0;
    case CARD_SELECT_MSG_ENABLE: s_carousel.enabled.push_back(*static_cast<const uint32_t*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

std::vector<uint32_t> s_pageNotes;
uint32_t PageParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6)
        s_pageNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
    return FrameDefProc(hdr, data, result);
}

std::vector<uint32_t> s_pageProfessions;
void PageRecordProfession(uint32_t, uint32_t profession) {
    s_pageProfessions.push_back(profession);
}
void PageNoDye(uint32_t, uint32_t) {}
const CharCreateRequests s_pageRequests = {PageRecordProfession, PageNoDye};

// The card captions expected for the professions `professions`.
std::vector<std::wstring> ProfessionCaptions(std::vector<uint32_t> professions) {
    std::vector<std::wstring> captions;
    for (uint32_t profession : professions)
        captions.push_back(TextEncode(ConstCharGetProfessionText3(profession)));
    return captions;
}

class CharCreateCardPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharCreateCardsTestSetProc(CarouselRecorderProc);
        CharCreateTestSetRequests(&s_pageRequests);
        s_pageNotes.clear();
        s_pageProfessions.clear();
        m_parent = FrameCreate(0, 0, 0, PageParentProc, nullptr, nullptr);
        m_context = new CharCreateContext(m_parent);
        m_context->SetPvp(false);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        delete m_context;
        CharCreateTestSetRequests(nullptr);
        CharCreateCardsTestSetProc(nullptr);
    }
    uint32_t Open(FrameProc proc) { return FrameCreate(m_parent, 0, 3, proc, m_context, nullptr); }
    void Choose(uint32_t page, uint32_t index, bool doubleClick) {
        CardSelectChoice choice = {doubleClick ? 1u : 0u, index};
        FrameNotify(FrameGetChild(page, CHAR_CREATE_CARDS), CARD_SELECT_NOTIFY_CHOSEN,
                    reinterpret_cast<uintptr_t>(&choice), nullptr);
    }

    uint32_t m_parent = 0;
    CharCreateContext* m_context = nullptr;
};

}  // namespace

TEST_F(CharCreateCardPagesTest, TheChapterPageStartsOnTheThirdChapter) {
    uint32_t page = Open(CharCreateChapterProc);
    EXPECT_EQ(s_carousel.captions.size(), 3u);
    EXPECT_EQ(s_carousel.selected, std::vector<uint32_t>{2});
    EXPECT_EQ(m_context->Chapter(), 3u);
    Choose(page, 0, false);
    EXPECT_EQ(m_context->Chapter(), 1u);
    EXPECT_TRUE(s_pageNotes.empty());
    // A double click picks and moves on.
    Choose(page, 1, true);
    EXPECT_EQ(m_context->Chapter(), 2u);
    EXPECT_EQ(s_pageNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CLICK});
    FrameShow(page, false);
    FrameShow(page, true);
    EXPECT_EQ(s_carousel.fadeIns, 1u);
}

TEST_F(CharCreateCardPagesTest, EachChapterOffersItsProfessions) {
    const struct {
        uint32_t chapter;
        uint32_t visibleCards;
        std::vector<uint32_t> professions;
    } cases[] = {
        {1, 8, {1, 2, 3, 4, 5, 6}},
        {2, 10, {1, 2, 3, 4, 5, 6, 7, 8}},
        {3, 10, {1, 2, 3, 4, 5, 6, 9, 10}},
    };
    uint32_t page = Open(CharCreateProfessionProc);
    for (const auto& c : cases) {
        m_context->SetChapter(c.chapter);
        EXPECT_EQ(s_carousel.visibleCards, c.visibleCards) << c.chapter;
        EXPECT_EQ(s_carousel.captions, ProfessionCaptions(c.professions)) << c.chapter;
        // The rebuilt cards always select profession 1's.
        EXPECT_EQ(s_carousel.selected, std::vector<uint32_t>{0}) << c.chapter;
    }
    // The pick reaches the server once the request before it was answered and the picks rest.
    Choose(page, 7, true);
    m_context->OnServerProfession(1);
    TimeAdvance(100);
    m_context->Step();
    ASSERT_FALSE(s_pageProfessions.empty());
    EXPECT_EQ(s_pageProfessions.back(), 10u);
    EXPECT_EQ(s_pageNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CLICK});
}

TEST_F(CharCreateCardPagesTest, TheProfessionNameShowsInSomeLanguagesOnly) {
    uint32_t page = Open(CharCreateProfessionProc);
    uint32_t name = FrameGetChild(page, CHAR_CREATE_PROFESSION_NAME);
    for (uint32_t language : {0u, 1u, 2u, 5u, 6u, 7u, 8u, 9u}) {
        FrameMsgTextLanguage message = {language, 0};
        IFramePublish(FRAME_MSG_TEXT_LANGUAGE, &message, 0);
        EXPECT_EQ(FrameIsShown(name), language == 1 || (language >= 6 && language <= 8)) << language;
    }
}

TEST_F(CharCreateCardPagesTest, TheSexPageOffersBothSexes) {
    m_context->SetSex(1);
    uint32_t page = Open(CharCreateSexProc);
    EXPECT_EQ(s_carousel.captions, (std::vector<std::wstring>{TextEncode(421), TextEncode(420)}));
    EXPECT_EQ(s_carousel.selected, std::vector<uint32_t>{1});
    EXPECT_EQ(s_carousel.enabled, (std::vector<uint32_t>{0, 1}));
    Choose(page, 0, false);
    EXPECT_EQ(m_context->Sex(), 0u);
    Choose(page, 1, true);
    EXPECT_EQ(m_context->Sex(), 1u);
    EXPECT_EQ(s_pageNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CLICK});
    // A profession event brings both portraits up to date at once.
    s_carousel.enabled.clear();
    m_context->OnServerProfession(3);
    EXPECT_EQ(s_carousel.enabled, (std::vector<uint32_t>{0, 1}));
    // The portraits go into the device's frame, which ends before the page does.
    float seconds = 0.1f;
    IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
    GrDevicePresent(nullptr);
}
