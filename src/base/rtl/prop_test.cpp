/*
 * Checks the order in which creators and destroyers run, which context a slot access reaches, and
 * the teardown at exit. Test creators and destroyers are registered during static initialisation
 * and append to a shared trace string, which the tests that read it clear first. Small integers
 * cast to pointers stand for module state and are never dereferenced.
 */
#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/os/win32/exe/exe.h"

namespace {

// Slots 4, 7 and 13 have no owner in the program; the test registers its own there.
std::string s_trace;
// Incremented before use, so after a reset to 0 the created values are 1, 2, 3 and never null,
// which would count as an empty slot.
int s_created = 0;

// A creator takes no arguments, so the slot number is a template parameter. The "(default)" suffix
// would reveal a creator run without the new context being current.
template <uint32_t SLOT>
void* Create() {
    s_trace += "c" + std::to_string(SLOT) + (PropIsDefault() ? "(default)" : "") + " ";
    return reinterpret_cast<void*>(uintptr_t(++s_created));
}

template <uint32_t SLOT>
void Destroy(void* value) {
    s_trace += "d" + std::to_string(SLOT) + "=" + std::to_string(uintptr_t(value)) + " ";
}

// Writes to stderr because that is the output EXPECT_EXIT matches.
void DestroyAtExit(void* value) {
    std::fprintf(stderr, "destroyed slot 7 holding %u\n", unsigned(uintptr_t(value)));
}

// Registers the creators as 13, 4, 7, so a trace in slot order cannot come from the order of
// registration.
struct Registration {
    Registration() {
        PropRegisterCreate(13, Create<13>);
        PropRegisterCreate(4, Create<4>);
        PropRegisterCreate(7, Create<7>);
        PropRegisterDestroy(4, Destroy<4>);
        PropRegisterDestroy(7, Destroy<7>);
        PropRegisterDestroy(13, Destroy<13>);
    }
} s_registration;

}  // namespace

TEST(PropTest, CreatorsRunInSlotOrderAndDestroyersInReverse) {
    s_trace.clear();
    s_created = 0;
    PropContext* context = PropContextCreate(0);
    EXPECT_EQ(s_trace, "c4 c7 c13 ");  // with the new context current, not the default one
    EXPECT_TRUE(PropIsDefault());
    EXPECT_EQ(context->m_slots[4], reinterpret_cast<void*>(1));
    EXPECT_EQ(context->m_slots[13], reinterpret_cast<void*>(3));
    EXPECT_EQ(context->m_nonInteractive, 1u);

    s_trace.clear();
    context->m_slots[7] = nullptr;  // empty slots are skipped
    PropContextDestroy(context);
    // Slot 7 held 2 and was cleared by hand, so no "d7=2" appears between the two others.
    EXPECT_EQ(s_trace, "d13=3 d4=1 ");
}

TEST(PropTest, WithoutCreatorsEverySlotStaysEmpty) {
    s_trace.clear();
    PropContext* context = PropContextCreate(PROP_CONTEXT_NO_CREATORS | PROP_CONTEXT_INTERACTIVE);
    for (void* slot : context->m_slots)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(context->m_nonInteractive, 0u);
    PropContextDestroy(context);
    // Destroyers are registered for slots 4, 7 and 13, but a null slot never reaches its
    // destroyer.
    EXPECT_EQ(s_trace, "");
}

TEST(PropTest, SlotsBelongToTheCurrentContextOrTheDefaultOne) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_NO_CREATORS);
    PropSet(20, reinterpret_cast<void*>(11));  // no context: the default one
    EXPECT_TRUE(PropIsInteractive());

    PropContextSet(context);
    EXPECT_FALSE(PropIsDefault());
    EXPECT_FALSE(PropIsInteractive());
    EXPECT_EQ(PropGet(20), nullptr);
    PropSet(20, reinterpret_cast<void*>(22));
    EXPECT_EQ(context->m_slots[20], reinterpret_cast<void*>(22));

    // Destroying the current context leaves the thread without one.
    PropContextDestroy(context);
    EXPECT_EQ(PropContextGet(), nullptr);
    // The 11 stored before the switch is untouched by the 22, which went into the other context.
    EXPECT_EQ(PropGet(20), reinterpret_cast<void*>(11));
    // The default context outlives this test, so the slot is emptied again.
    PropSet(20, nullptr);
}

TEST(PropTest, EveryThreadHasItsOwnCurrentContext) {
    PropContext* mine = PropContextCreate(PROP_CONTEXT_NO_CREATORS);
    PropContextSet(mine);
    PropSet(18, reinterpret_cast<void*>(1));

    // A start value that neither thread stores, so an unwritten result cannot pass for a right
    // one.
    void* seenByOther = reinterpret_cast<void*>(99);
    bool otherStartedWithout = false;
    std::thread other([&] {
        otherStartedWithout = PropIsDefault();
        PropContext* theirs = PropContextCreate(PROP_CONTEXT_NO_CREATORS);
        PropContextSet(theirs);
        PropSet(18, reinterpret_cast<void*>(2));
        seenByOther = PropGet(18);
        PropContextSet(nullptr);
        PropContextDestroy(theirs);
    });
    // The results are captured by reference; joining first makes them complete and readable
    // without a race.
    other.join();

    EXPECT_TRUE(otherStartedWithout);
    EXPECT_EQ(seenByOther, reinterpret_cast<void*>(2));
    EXPECT_EQ(PropGet(18), reinterpret_cast<void*>(1));
    // Clearing before destroying is the other permitted order, beside destroying the context while
    // it is current.
    PropContextSet(nullptr);
    PropContextDestroy(mine);
}

TEST(PropTest, DefaultContextIsTornDownAtExit) {
    // The statement runs in a child process, so the replaced destroyer and the stored 5 do not
    // reach the other tests. std::exit runs the static destructors, and with them the teardown.
    EXPECT_EXIT(
        {
            PropRegisterDestroy(7, DestroyAtExit);
            PropSet(7, reinterpret_cast<void*>(5));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "destroyed slot 7 holding 5");
    // A thread that still has a context of its own at exit is a programming error.
    EXPECT_EXIT(
        {
            PropContextSet(PropContextCreate(PROP_CONTEXT_NO_CREATORS));
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "context == &s_defaultContext");
}
