// The game context: what a reset forgets between accounts.
#include "ui/game/gmcontext.h"

#include <gtest/gtest.h>

// Changes the remembered values away from their defaults, resets the context and checks that the
// defaults are back, reading through the pointer taken before the reset.
TEST(GmContextTest, AResetForgetsWhatTheWindowsRemembered) {
    GmContextCreate();
    GmContext* context = GmContextGet();
    context->deckBuilderPages[3] = 2;
    // Thirty records exceed the seven entries reserved at creation, so the array has to grow
    // before it is emptied.
    for (uint32_t slot = 0; slot < 30; ++slot)
        context->heroCommanders.Add({1, slot, 7});
    context->heroCommanderSlot[4] = 7;
    context->worldMapZoom = 2.5f;
    context->battleKind = 4;
    // Drops the terminating 0 left by creation, which would otherwise stand before the first
    // letter.
    context->nameFilterA.SetCount(0);
    for (wchar_t c : std::wstring(L"Kest"))
        context->nameFilterA.Add(c);
    context->nameFilterA.Add(0);
    context->partySearchTab = 2;
    GmContextReset();
    EXPECT_EQ(context->deckBuilderPages[3], 0u);
    EXPECT_EQ(context->heroCommanders.Count(), 0u);
    EXPECT_EQ(context->heroCommanderSlot[4], 0u);
    EXPECT_EQ(context->worldMapZoom, 1.0f);
    EXPECT_EQ(context->battleKind, GM_BATTLE_KIND_NONE);
    for (const TArray<wchar_t>* filter : {&context->nameFilterA, &context->nameFilterB}) {
        ASSERT_EQ(filter->Count(), 1u);
        EXPECT_EQ((*filter)[0], L'\0');
    }
    EXPECT_EQ(context->partySearchTab, 0u);
    GmContextDestroy();
}
