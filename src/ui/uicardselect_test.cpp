#include "ui/uicardselect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"

namespace {

struct CarouselNote {
    uint32_t id;
    uint32_t flag;
    uint32_t index;
};

std::vector<CarouselNote> s_carouselNotes;
std::vector<uint32_t> s_carouselSounds;

uint32_t CarouselParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == UI_CARD_SELECT_NOTIFY_HOVER) {
            const auto& hover = *reinterpret_cast<const UiCardSelectHover*>(note.value);
            s_carouselNotes.push_back({note.notifyId, hover.underMouse, hover.index});
        } else if (note.notifyId == UI_CARD_SELECT_NOTIFY_SELECT) {
            const auto& choice = *reinterpret_cast<const UiCardSelectChoice*>(note.value);
            s_carouselNotes.push_back({note.notifyId, choice.doubleClick, choice.index});
        } else if (note.notifyId == UI_CARD_SELECT_NOTIFY_DISABLED) {
            s_carouselNotes.push_back({note.notifyId, 0, uint32_t(note.value)});
        }
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

void RecordCarouselSound(uint32_t fileId) {
    s_carouselSounds.push_back(fileId);
}

const float CAROUSEL_STEP = 1.0f / 30;

class UiCardSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_carouselNotes.clear();
        s_carouselSounds.clear();
        UiCardSelectTestSetSound(RecordCarouselSound);
        HGrTexture texture =
            GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(4, 4), 0, GR_TEXTURE_ENABLE_MODIFICATION);
        const uint32_t texOp = 0;
        m_material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0, 0);
        HandleClose(texture);
        m_parent = FrameCreate(0, 0, 0, CarouselParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 400});
    }
    void TearDown() override {
        if (m_parent)
            FrameDestroy(m_parent);
        HandleClose(m_material);
        UiCardSelectTestSetSound(nullptr);
    }

    // A carousel of `count` cards, those in `disabled` not enabled, laid out in an 800 x 400 frame.
    void Make(const UiCardSelectParams& params, uint32_t count, std::vector<uint32_t> disabled = {}) {
        UiCardSelectParams copy = params;
        m_carousel = FrameCreate(m_parent, 0, 1, UiCardSelectProc, &copy, nullptr);
        FrameSetRect(m_carousel, Vec2{0, 0}, Vec2{800, 400});
        for (uint32_t i = 0; i < count; ++i) {
            bool off = std::find(disabled.begin(), disabled.end(), i) != disabled.end();
            UiCardSelectAdd add = {off ? 0u : 1u, m_material, 0, 0, 1, 1};
            FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_ADD, &add, nullptr);
        }
        IFrameLayoutPass();
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += CAROUSEL_STEP) {
            float dt = CAROUSEL_STEP;
            IFrameSend(IFrameGet(m_carousel), FRAME_MSG_RENDER, &dt, nullptr);
        }
    }
    void Key(uint32_t key) {
        FrameMsgKey record = {key, 0, 0};
        IFrameSend(IFrameGet(m_carousel), FRAME_MSG_KEY_DOWN, &record, nullptr);
    }
    void Click(float x, float y, uint32_t doubleClick) {
        FrameMsgMouse mouse = {0, doubleClick, x, y, 1, 1, 0};
        IFrameSend(IFrameGet(m_carousel), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    // Moves the mouse over the carousel at `x` (-1..1 across it), half way up.
    void HoldMouseAt(float x) {
        Vec2 root = FrameGetRootSize();
        EventMouse event = {5, 0, (x + 1) / 2 * 800 / root.x, 200 / root.y, 0, 0};
        EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_MOVE, sizeof(event), nullptr, nullptr};
        IFrameOnMouseMove(&hdr, &event);
    }
    UiCardSelectTestCard Card(uint32_t index) {
        UiCardSelectTestCard card = {};
        EXPECT_TRUE(UiCardSelectTestGetCard(m_carousel, index, &card));
        return card;
    }
    int32_t Selection() {
        int32_t selection = -2;
        FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }
    uint32_t OnPath(uint32_t index) {
        uint32_t answer = 7;
        FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_ON_PATH, reinterpret_cast<void*>(uintptr_t(index)), &answer);
        return answer;
    }
    size_t SoundsOf(uint32_t fileId) { return std::count(s_carouselSounds.begin(), s_carouselSounds.end(), fileId); }

    HGrMaterial m_material = nullptr;
    uint32_t m_parent = 0;
    uint32_t m_carousel = 0;
};

const UiCardSelectParams PORTRAITS = {0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8};

// Holding the mouse near the right edge scrolls a long row to its end and no further; a row
// that fits stays centred.
TEST_F(UiCardSelectTest, EdgeScrollingStopsAtTheRowsEnd) {
    for (uint32_t count : {12u, 6u}) {
        Make(PORTRAITS, count);
        // Short of the edge zone the row stays put.
        HoldMouseAt(0.5f);
        Run(1);
        EXPECT_FLOAT_EQ(Card(0).pathParam + Card(count - 1).pathParam, 1.0f) << count;
        HoldMouseAt(0.95f);
        ASSERT_TRUE(FrameIsMouseOver(m_carousel));
        Run(3);
        float value = 1, target = 1;
        UiCardSelectTestGetScroll(m_carousel, &value, &target);
        float limit = count == 12 ? (0.5f * 11 - (0.5f * 8 - 2)) / 7 : 0;
        EXPECT_FLOAT_EQ(value, -limit) << count;
        EXPECT_FLOAT_EQ(Card(0).pathParam + Card(count - 1).pathParam, 1.0f - 2 * limit) << count;
        FrameDestroy(m_carousel);
    }
}

// Twelve cards on eight places: the last card starts beyond the path and scrolls in when chosen,
// never further than the row's end allows.
TEST_F(UiCardSelectTest, ChoosingACardBeyondThePathScrollsItIn) {
    Make(PORTRAITS, 12);
    EXPECT_EQ(OnPath(11), 0u);
    EXPECT_EQ(OnPath(5), 1u);
    Key(KEY_LEFT);
    ASSERT_EQ(Selection(), 11);
    Run(4);
    EXPECT_EQ(OnPath(11), 1u);
    EXPECT_EQ(OnPath(0), 0u);
    float value = 0, target = 0;
    UiCardSelectTestGetScroll(m_carousel, &value, &target);
    float limit = (0.5f * 11 - (0.5f * 8 - 2)) / 7;
    EXPECT_GE(value, -limit - 1e-6f);
    EXPECT_LT(value, 0);
    EXPECT_NEAR(value, target, 1e-3f);
}

// While a scroll the player asked for runs, holding the mouse at the other edge does not fight it.
TEST_F(UiCardSelectTest, EdgeScrollingWaitsForAScrollToSettle) {
    Make(PORTRAITS, 12);
    HoldMouseAt(-0.95f);
    Key(KEY_LEFT);
    Run(1);
    float value = 0, target = 0;
    UiCardSelectTestGetScroll(m_carousel, &value, &target);
    EXPECT_FLOAT_EQ(target, -(0.5f * 11 - (0.5f * 8 - 2)) / 7);
    EXPECT_LT(value, -0.4f);
}

// Keys with every card disabled do nothing; with one enabled card they select it again each time.
TEST_F(UiCardSelectTest, KeysSkipDisabledCards) {
    Make(PORTRAITS, 3, {0, 1, 2});
    for (uint32_t key : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN})
        Key(key);
    EXPECT_EQ(Selection(), -1);
    EXPECT_TRUE(s_carouselNotes.empty());
    EXPECT_TRUE(s_carouselSounds.empty());

    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_ENABLE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    Key(KEY_RIGHT);
    Key(KEY_LEFT);
    ASSERT_EQ(s_carouselNotes.size(), 2u);
    for (const CarouselNote& note : s_carouselNotes) {
        EXPECT_EQ(note.id, UI_CARD_SELECT_NOTIFY_SELECT);
        EXPECT_EQ(note.flag, 0u);
        EXPECT_EQ(note.index, 1u);
    }
    EXPECT_EQ(SoundsOf(UI_CARD_SOUND_SELECT), 2u);
}

// Disabling the chosen card passes the choice on to the next enabled card, wrapping round.
TEST_F(UiCardSelectTest, DisablingTheSelectionMovesItOn) {
    Make(PORTRAITS, 4, {0});
    Key(KEY_LEFT);
    ASSERT_EQ(Selection(), 3);
    s_carouselNotes.clear();
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_DISABLE, reinterpret_cast<void*>(uintptr_t(3)), nullptr);
    EXPECT_EQ(Selection(), 1);
    ASSERT_EQ(s_carouselNotes.size(), 1u);
    EXPECT_EQ(s_carouselNotes[0].index, 1u);
    EXPECT_FALSE(Card(3).flags & UI_CARD_ENABLED);
}

// Clicks in the middle of the view hit the middle card once it has swung in: a disabled card only
// tells the parent, a double click chooses without enlarging the card.
TEST_F(UiCardSelectTest, ClicksPickTheCardUnderTheMouse) {
    Make(PORTRAITS, 3, {1});
    // Placed but not yet swung in, the cards stand edge-on to the view.
    Run(1.5f * CAROUSEL_STEP);
    Click(0, 0, 0);
    EXPECT_TRUE(s_carouselNotes.empty());
    Run(1.5f);
    s_carouselNotes.clear();
    Click(0, 0, 0);
    ASSERT_EQ(s_carouselNotes.size(), 1u);
    EXPECT_EQ(s_carouselNotes[0].id, UI_CARD_SELECT_NOTIFY_DISABLED);
    EXPECT_EQ(s_carouselNotes[0].index, 1u);
    EXPECT_EQ(Selection(), -1);

    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_ENABLE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    s_carouselNotes.clear();
    Click(0, 0, 1);
    ASSERT_EQ(s_carouselNotes.size(), 1u);
    EXPECT_EQ(s_carouselNotes[0].id, UI_CARD_SELECT_NOTIFY_SELECT);
    EXPECT_EQ(s_carouselNotes[0].flag, 1u);
    EXPECT_EQ(Selection(), 1);
    EXPECT_FALSE(Card(1).flags & UI_CARD_CHOSEN);

    Click(0, 0, 0);
    EXPECT_TRUE(Card(1).flags & UI_CARD_CHOSEN);
    // A click beside the row hits nothing.
    s_carouselNotes.clear();
    Click(0, 0.95f, 0);
    EXPECT_TRUE(s_carouselNotes.empty());
}

// Message 77 makes a card current (1.1) silently; a choice by the player enlarges it to 1.2.
TEST_F(UiCardSelectTest, SetSelectionShowsTheCardAsCurrentOnly) {
    Make(PORTRAITS, 3);
    Run(1);
    s_carouselNotes.clear();
    s_carouselSounds.clear();
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(2)), nullptr);
    EXPECT_EQ(Selection(), 2);
    EXPECT_TRUE(s_carouselNotes.empty());
    Run(1);
    EXPECT_NEAR(Card(2).scale, 1.1f, 1e-3f);
    EXPECT_NEAR(Card(0).scale, 1.0f, 1e-3f);
    EXPECT_TRUE(Card(2).flags & UI_CARD_CURRENT);
    EXPECT_FALSE(Card(2).flags & UI_CARD_CHOSEN);
    // Becoming current is told to the parent and heard, choosing is not yet.
    ASSERT_EQ(s_carouselNotes.size(), 1u);
    EXPECT_EQ(s_carouselNotes[0].id, UI_CARD_SELECT_NOTIFY_HOVER);
    EXPECT_EQ(s_carouselNotes[0].flag, 0u);
    EXPECT_EQ(s_carouselNotes[0].index, 2u);
    EXPECT_EQ(SoundsOf(UI_CARD_SOUND_HOVER), 1u);
    EXPECT_EQ(SoundsOf(UI_CARD_SOUND_SELECT), 0u);

    Key(KEY_RIGHT);
    ASSERT_EQ(Selection(), 0);
    Run(1);
    EXPECT_NEAR(Card(0).scale, 1.2f, 1e-3f);
    EXPECT_NEAR(Card(2).scale, 1.0f, 1e-3f);
}

// A restart makes the cards swing in again one after another over half a second, one sound each;
// the update right after the restart plays no change sound.
TEST_F(UiCardSelectTest, RestartedFadeStaggersTheCards) {
    const uint32_t count = 5;
    Make(PORTRAITS, count);
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(0)), nullptr);
    Run(2);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_NEAR(Card(i).fade, 1, 1e-3f);
    EXPECT_EQ(SoundsOf(UI_CARD_SOUND_FADE_IN), count);

    s_carouselSounds.clear();
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_RESTART_FADE, nullptr, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(Card(i).fade, 0);
        EXPECT_FALSE(Card(i).flags & UI_CARD_FADE_SOUNDED);
    }
    // The choice moves with the restart: the change it makes in the first update is not heard.
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    s_carouselNotes.clear();
    // Two updates count the phases; from the third, card i starts after 0.125 i seconds.
    std::vector<uint32_t> startedAt(count, 0);
    for (uint32_t step = 1; step <= 40; ++step) {
        Run(CAROUSEL_STEP / 2);
        for (uint32_t i = 0; i < count; ++i) {
            if (!startedAt[i] && Card(i).fade > 0)
                startedAt[i] = step;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        float seconds = float(startedAt[i] - 2) * CAROUSEL_STEP;
        EXPECT_GT(seconds, 0.125f * float(i) - 1e-4f) << i;
        EXPECT_LE(seconds, 0.125f * float(i) + CAROUSEL_STEP + 1e-4f) << i;
    }
    EXPECT_EQ(SoundsOf(UI_CARD_SOUND_FADE_IN), count);
    EXPECT_EQ(SoundsOf(UI_CARD_SOUND_HOVER), 0u);
    EXPECT_EQ(s_carouselNotes.size(), 2u);
}

// A lone card swings in at once instead of waiting for a stagger of 0 / 0.
TEST_F(UiCardSelectTest, ALoneCardSwingsIn) {
    Make(PORTRAITS, 1);
    Run(1);
    EXPECT_NEAR(Card(0).fade, 1, 1e-3f);
    EXPECT_TRUE(Card(0).flags & UI_CARD_SHOWN);
    EXPECT_FLOAT_EQ(Card(0).pathParam, 0.5f);
}

// Clearing drops every card but keeps the selection index for the sender to set again.
TEST_F(UiCardSelectTest, ClearKeepsTheSelectionIndex) {
    Make(PORTRAITS, 3);
    Key(KEY_RIGHT);
    ASSERT_EQ(Selection(), 0);
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_CLEAR, nullptr, nullptr);
    UiCardSelectTestCard card;
    EXPECT_FALSE(UiCardSelectTestGetCard(m_carousel, 0, &card));
    EXPECT_EQ(Selection(), 0);
    Key(KEY_RIGHT);
    Run(0.5f);
    EXPECT_EQ(OnPath(0), 0u);
}

// Decoded captions become text models once the frame is laid out; one for a card beyond the row is
// ignored, and a language change drops them until they are decoded again.
TEST_F(UiCardSelectTest, CaptionsBuildFromTheDecodedText) {
    Make(PORTRAITS, 2);
    FrameMsgTextDecoded decoded = {1, L"Ayla"};
    IFrameSend(IFrameGet(m_carousel), FRAME_MSG_TEXT_DECODED, &decoded, nullptr);
    EXPECT_GT(Card(1).captionModels, 0u);
    EXPECT_EQ(Card(0).captionModels, 0u);
    FrameMsgTextDecoded stray = {2, L"Nobody"};
    IFrameSend(IFrameGet(m_carousel), FRAME_MSG_TEXT_DECODED, &stray, nullptr);
    FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_DISABLE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    EXPECT_GT(Card(1).captionModels, 0u);
    FrameMsgTextLanguage language = {0, 0};
    IFrameSend(IFrameGet(m_carousel), FRAME_MSG_TEXT_LANGUAGE, &language, nullptr);
    EXPECT_EQ(Card(1).captionModels, 0u);
}

}  // namespace
