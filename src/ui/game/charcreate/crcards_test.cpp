#include "ui/game/charcreate/crprofession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdevice.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcards.h"
#include "ui/game/charcreate/crchapter.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crsex.h"

namespace {

// The last carousel made, the real one: its places and its cards' captions as the page gave them.
struct CarouselSeen {
    uint32_t frame = 0;
    uint32_t visibleCards = 0;
    std::vector<std::wstring> captions;
    std::vector<uint32_t> enabled;  // the cards the page enabled, in order
};
CarouselSeen s_carousel;

uint32_t CarouselWatchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        s_carousel = CarouselSeen{};
        s_carousel.frame = hdr->frameId;
        s_carousel.visibleCards = (*static_cast<const UiCardSelectParams* const*>(data))->visibleCards;
    } else if (hdr->msgId == UI_CARD_SELECT_MSG_SET_CAPTION) {
        s_carousel.captions.push_back(static_cast<const UiCardSelectCaption*>(data)->codedText);
    } else if (hdr->msgId == UI_CARD_SELECT_MSG_ENABLE) {
        s_carousel.enabled.push_back(uint32_t(uintptr_t(data)));
    }
    return UiCardSelectProc(hdr, data, result);
}

int32_t CarouselSelection() {
    int32_t selection = -1;
    FrameSendMessage(s_carousel.frame, UI_CARD_SELECT_MSG_GET_SELECTION, nullptr, &selection);
    return selection;
}

// The state bits `mask` of each card of the carousel.
std::vector<uint32_t> CarouselCardFlags(uint32_t mask) {
    std::vector<uint32_t> flags;
    UiCardSelectTestCard card = {};
    for (uint32_t i = 0; UiCardSelectTestGetCard(s_carousel.frame, i, &card); ++i)
        flags.push_back(card.flags & mask);
    return flags;
}

// Lets the carousel's cards swing in for `seconds`.
void CarouselRun(float seconds) {
    const float step = 1.0f / 30;
    for (float t = 0; t < seconds; t += step) {
        float dt = step;
        IFrameSend(IFrameGet(s_carousel.frame), FRAME_MSG_RENDER, &dt, nullptr);
    }
}

float CarouselFade(uint32_t index) {
    UiCardSelectTestCard card = {};
    EXPECT_TRUE(UiCardSelectTestGetCard(s_carousel.frame, index, &card));
    return card.fade;
}

void CarouselSilentSound(uint32_t) {}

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
        CharCreateCardsTestSetProc(CarouselWatchProc);
        UiCardSelectTestSetSound(CarouselSilentSound);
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
        UiCardSelectTestSetSound(nullptr);
    }
    uint32_t Open(FrameProc proc) { return FrameCreate(m_parent, 0, 3, proc, m_context, nullptr); }
    void Choose(uint32_t page, uint32_t index, bool doubleClick) {
        UiCardSelectChoice choice = {doubleClick ? 1u : 0u, index};
        FrameNotify(FrameGetChild(page, CHAR_CREATE_CARDS), UI_CARD_SELECT_NOTIFY_SELECT,
                    reinterpret_cast<uintptr_t>(&choice), nullptr);
    }

    uint32_t m_parent = 0;
    CharCreateContext* m_context = nullptr;
};

}  // namespace

TEST_F(CharCreateCardPagesTest, TheChapterPageStartsOnTheThirdChapter) {
    uint32_t page = Open(CharCreateChapterProc);
    EXPECT_EQ(s_carousel.captions.size(), 3u);
    EXPECT_EQ(CarouselCardFlags(UI_CARD_ENABLED | UI_CARD_VERTICAL_CAPTION),
              std::vector<uint32_t>(3, UI_CARD_ENABLED));
    EXPECT_EQ(CarouselSelection(), 2);
    EXPECT_EQ(m_context->Chapter(), 3u);
    Choose(page, 0, false);
    EXPECT_EQ(m_context->Chapter(), 1u);
    EXPECT_TRUE(s_pageNotes.empty());
    // A double click picks and moves on.
    Choose(page, 1, true);
    EXPECT_EQ(m_context->Chapter(), 2u);
    EXPECT_EQ(s_pageNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CLICK});
    // Shown again, the cards swing in again.
    CarouselRun(3);
    EXPECT_GT(CarouselFade(0), 0.99f);
    FrameShow(page, false);
    FrameShow(page, true);
    EXPECT_EQ(CarouselFade(0), 0.0f);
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
        // Captions run up the cards' sides.
        EXPECT_EQ(CarouselCardFlags(UI_CARD_ENABLED | UI_CARD_VERTICAL_CAPTION),
                  std::vector<uint32_t>(c.professions.size(), UI_CARD_ENABLED | UI_CARD_VERTICAL_CAPTION))
            << c.chapter;
        // The rebuilt cards always select profession 1's.
        EXPECT_EQ(CarouselSelection(), 0) << c.chapter;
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
    EXPECT_EQ(CtlTextTestDrawnStyle(name), 8u) << "the name's style";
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
    EXPECT_EQ(CarouselSelection(), 1);
    EXPECT_EQ(CarouselCardFlags(UI_CARD_ENABLED | UI_CARD_VERTICAL_CAPTION),
              (std::vector<uint32_t>{UI_CARD_ENABLED, UI_CARD_ENABLED}));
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
    FrameMsgUpdate update = {0.1f, 0.1f, nullptr};
    IFramePublish(FRAME_MSG_UPDATE, &update, 0);
    GrDevicePresent(nullptr);
}

namespace {

// The root's part of every frame: it clears the screen when the render message comes, before the
// pages that subscribed after it.
uint32_t SexScreenClearProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_RENDER) {
        const uint32_t black = 0;
        GrDeviceClear(nullptr, 2, &black);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The portraits go into their targets before the screen's drawing begins, which a target may not
// interrupt.
TEST_F(CharCreateCardPagesTest, TheSexPortraitsAreDrawnBeforeTheScreenIsCleared) {
    uint32_t screen = FrameCreate(0, 0, 0, SexScreenClearProc, nullptr, nullptr);
    FrameSubscribe(screen, FRAME_MSG_RENDER);
    Open(CharCreateSexProc);
    float seconds = 0.1f;
    FrameMsgUpdate update = {seconds, seconds, nullptr};
    IFramePublish(FRAME_MSG_UPDATE, &update, 0);
    IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
    // The frame ends as the program ends it, so the next test finds the device outside it.
    GrDeviceEndFrame(nullptr);
    GrDevicePresent(nullptr);
    FrameDestroy(screen);
}
