// For the first in-game dialogs' tests: the in-game view's test world with the game context and
// the view made by entering the map, and the dialogs' frames by their rows.
#pragma once

#include "engine/frame/frameint.h"
#include "pref/pref_test.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmview_test.h"

class DlgViewTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        PrefTestInitializeOnce();
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        LeaveMap();
        GmViewTest::TearDown();
    }
    uint32_t Dialog(uint32_t row) const { return GmDialogGetFrame(m_view, row); }
    // The toolkit's layout pass, as the next frame runs it.
    static void Layout() { IFrameLayoutPass(); }

    uint32_t m_view = 0;
};
