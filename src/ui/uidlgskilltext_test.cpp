/*
 * Opens the concise skill offer under a parent that records its notifications, then checks the
 * example texts, the effect of each choice and the vertical order of the rows. Choices are made by
 * raising a button's click notification directly. Preferences are global, so the tests set the
 * flags they depend on before each choice.
 */
#include "ui/uidlgskilltext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"

namespace {

std::vector<uint32_t> s_offerNotes;

// Records the offer's answer but still passes it on, so the parent's default handling runs too.
uint32_t OfferParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6)
        s_offerNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
    return FrameDefProc(hdr, data, result);
}

class UiSkillTextOfferTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_offerNotes.clear();
        PrefSetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS, 1);
        m_parent = FrameCreate(0, 0, 0, OfferParentProc, nullptr, nullptr);
        m_offer = FrameCreate(m_parent, 0, 7, ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }

    // Asks for the coded text rather than the decoded one, so it can be compared directly with
    // what TextEncodeArgs returns.
    std::wstring Coded(uint32_t child) {
        TArray<wchar_t> coded;
        FrameSendMessage(FrameGetChild(m_offer, child), CTLTEXTML_MSG_GET_CODED_TEXT, nullptr, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    // The example of text `text` with skill 345's description as the game's interface words it.
    static std::wstring Example(TextId text, uint32_t concise) {
        // Both parts are copied into strings of their own before the final encoding uses them.
        std::wstring name = TextEncode(ConstSkillGet(345)->name);
        std::wstring shown = GmGetSkillDescription(345, concise);
        return TextEncodeArgs(text, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_SEG2, shown.c_str(), TEXT_PARAM_END);
    }

    uint32_t m_parent = 0;
    uint32_t m_offer = 0;
};

}  // namespace

TEST_F(UiSkillTextOfferTest, TheExamplesShowOneSkillInBothForms) {
    EXPECT_EQ(Coded(UI_SKILL_TEXT_CONCISE_EXAMPLE), Example(81868, 1));
    EXPECT_EQ(Coded(UI_SKILL_TEXT_FULL_EXAMPLE), Example(81869, 0));
}

// Runs both choices in turn. Each must store its form, withdraw the offer, send exactly one
// notification and end the dialog.
TEST_F(UiSkillTextOfferTest, EitherChoiceEndsTheOffer) {
    const struct {
        uint32_t button;
        uint32_t concise;
        uint32_t note;
    } cases[] = {{UI_SKILL_TEXT_CONCISE, 1, 6}, {UI_SKILL_TEXT_FULL, 0, 7}};
    for (const auto& c : cases) {
        s_offerNotes.clear();
        PrefSetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS, 1);
        // Starts from the opposite value, so the later check can pass only if the choice really
        // wrote the preference.
        PrefSetFlag(UI_PREF_FLAG_CONCISE_SKILLS, 1 - c.concise);
        // The first pass uses the offer made by SetUp; once that is gone, the next pass creates
        // its own under the same child code.
        uint32_t offer = FrameGetChild(m_parent, 7);
        if (!offer)
            offer = FrameCreate(m_parent, 0, 7, ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
        FrameNotify(FrameGetChild(offer, c.button), 6, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(UI_PREF_FLAG_CONCISE_SKILLS), c.concise) << c.button;
        EXPECT_EQ(PrefGetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS), 0u) << c.button;
        EXPECT_EQ(s_offerNotes, std::vector<uint32_t>{c.note}) << c.button;
        // A dialog still in the course of being destroyed counts as closed.
        EXPECT_FALSE(FrameIsValid(offer) && !FrameIsDestroying(offer)) << c.button;
    }
}

// Vertical positions grow upwards, so going down the dialog each child must have a smaller y than
// the one before.
TEST_F(UiSkillTextOfferTest, TheQuestionOnTopTheConciseChoiceAtTheBottom) {
    FrameSetRect(m_offer, Vec2{0, 0}, Vec2{500, 600});
    // Child positions are read only after a layout pass has applied the new size.
    IFrameLayoutPass();
    // Larger than any position in a dialog 600 high, so the first comparison holds.
    float previous = 1e9f;
    for (uint32_t child : {UI_SKILL_TEXT_QUESTION, UI_SKILL_TEXT_FULL_EXAMPLE, UI_SKILL_TEXT_FULL,
                           UI_SKILL_TEXT_CONCISE_EXAMPLE, UI_SKILL_TEXT_CONCISE}) {
        Vec2 position = {};
        FrameGetRects(FrameGetChild(m_offer, child), &position, nullptr, nullptr, nullptr);
        EXPECT_LT(position.y, previous) << child;
        previous = position.y;
    }
    Vec2 measured;
    FrameMeasure(&measured, m_offer, Vec2{2000, 2000});
    // 400 is the least width the dialog asks for, however short its texts and buttons are.
    EXPECT_GE(measured.x, 400.0f);
}
