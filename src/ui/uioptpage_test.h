// For the tests of the options pages: a page of class `Proc` opened on its own, and the player's
// changes told to it as its children tell them.
#pragma once

#include <gtest/gtest.h>

#include "engine/controls/ctldroplist.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

template <FrameProc Proc>
class UiOptPageTest : public ::testing::Test {
protected:
    void TearDown() override {
        Close();
        TextFlushTempBuffers();
    }
    // Opens the page anew.
    void Open() {
        Close();
        m_page = FrameCreate(0, 0, 0, Proc, nullptr, nullptr);
    }
    void Close() {
        if (m_page)
            FrameDestroy(m_page);
        m_page = 0;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_page, code); }
    // Child `code` tells the page `notifyId` with `value`.
    void Tell(uint32_t code, uint32_t notifyId, uintptr_t value = 0) {
        FrameNotify(Child(code), notifyId, value, nullptr);
    }
    // As the player picks item `index` of drop list `code`.
    void Choose(uint32_t code, uint32_t index) {
        CtlDropListSetSelection(Child(code), index);
        Tell(code, CTL_DROPLIST_NOTIFY_SELECTED, index);
    }

    uint32_t m_page = 0;
};
