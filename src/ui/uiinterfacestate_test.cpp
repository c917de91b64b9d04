/*
 * Checks the page sequence by walking small sets of four pages forward, back and sideways, and
 * reading the links and the current page after each move. The tests build their own value, so no
 * state passes from one to the next. The last test provokes the fatal assertions and tells them
 * apart by their message.
 */
#include "ui/uiinterfacestate.h"

#include <gtest/gtest.h>

namespace {

// The enumerators serve as page indices, and PAGES, being last, is their count, 4.
enum { PAGE_A, PAGE_B, PAGE_C, PAGE_D, PAGES };

TEST(UiInterfaceState, BackRetracesThePathTaken) {
    UiInterfaceState states(PAGES, PAGE_A);
    UiInterfaceStateSetNext(&states, PAGE_C);
    EXPECT_EQ(UiInterfaceStateAdvance(&states), PAGE_C);
    UiInterfaceStateSetNext(&states, PAGE_B);
    EXPECT_EQ(UiInterfaceStateAdvance(&states), PAGE_B);
    // Advancing wrote only the way back of PAGE_B; its way forward was never set.
    EXPECT_EQ(UiInterfaceStateGetNext(states), UI_INTERFACE_STATE_NONE);
    EXPECT_EQ(UiInterfaceStateBack(&states), PAGE_C);
    EXPECT_EQ(UiInterfaceStateBack(&states), PAGE_A);
    // Going back leaves the way forward as it was.
    EXPECT_EQ(UiInterfaceStateGetNext(states), PAGE_C);
}

TEST(UiInterfaceState, AJumpReplacesThePageAndKeepsTheWayBack) {
    UiInterfaceState states(PAGES, PAGE_A);
    UiInterfaceStateSetNext(&states, PAGE_B);
    UiInterfaceStateAdvance(&states);
    EXPECT_TRUE(UiInterfaceStateJump(&states, PAGE_C));
    EXPECT_EQ(states.m_current, PAGE_C);
    EXPECT_EQ(UiInterfaceStateBack(&states), PAGE_A);
    // The jump relinked PAGE_A from PAGE_B to PAGE_C, so going forward again skips the replaced
    // page.
    EXPECT_EQ(UiInterfaceStateGetNext(states), PAGE_C);
}

TEST(UiInterfaceState, AJumpToTheCurrentPageChangesNothing) {
    UiInterfaceState states(PAGES, PAGE_A);
    UiInterfaceStateSetNext(&states, PAGE_B);
    UiInterfaceStateAdvance(&states);
    EXPECT_FALSE(UiInterfaceStateJump(&states, PAGE_B));
    EXPECT_EQ(states.m_current, PAGE_B);
    EXPECT_EQ(UiInterfaceStateGetPrev(states), PAGE_A);
    EXPECT_EQ(states.m_entries[PAGE_A].next, PAGE_B);
}

// From the first page a jump has no previous page to relink.
TEST(UiInterfaceState, AJumpFromTheFirstPageLeavesNoWayBack) {
    UiInterfaceState states(PAGES, PAGE_A);
    EXPECT_TRUE(UiInterfaceStateJump(&states, PAGE_D));
    EXPECT_EQ(UiInterfaceStateGetPrev(states), UI_INTERFACE_STATE_NONE);
}

TEST(UiInterfaceState, CountOnlyStartsWithoutAPage) {
    UiInterfaceState states(PAGES);
    EXPECT_EQ(states.m_current, UI_INTERFACE_STATE_NONE);
    // The count is one past the last page, PAGE_D.
    EXPECT_FALSE(UiInterfaceStateValidate(states, PAGES));
    EXPECT_FALSE(UiInterfaceStateValidate(states, UI_INTERFACE_STATE_NONE));
    EXPECT_TRUE(UiInterfaceStateValidate(states, PAGE_D));
}

TEST(UiInterfaceStateDeathTest, MisuseIsFatal) {
    UiInterfaceState states(PAGES, PAGE_A);
    // The statement runs in a child process, so `states` is unchanged for the next check. PAGE_A
    // has neither link: advancing fails on the source of the back link, going back fails on the
    // new page.
    EXPECT_DEATH(UiInterfaceStateAdvance(&states), "ValidateState\\(fromState\\)");
    EXPECT_DEATH(UiInterfaceStateBack(&states), "ValidateState\\(newState\\)");
}

}  // namespace
