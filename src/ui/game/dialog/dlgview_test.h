// For the first in-game dialogs' tests: the in-game view's test world with the game context and
// the view made by entering the map, and the dialogs' frames by their rows.
#pragma once

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frameint.h"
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

// Runs `body` with a frame root of its own inside the program a peer run starts: a fresh
// interactive context over the content archive `archiveName`; the program's context is current
// again afterwards.
template <class Body>
void DlgRunOnOwnRoot(const wchar_t* archiveName, Body body) {
    PropContext* program = PropContextGet();
    PropContextSet(nullptr);
    {
        // The archive and the preferences live outside the world's context.
        CTestContentArchive archive(archiveName);
        PrefTestInitializeOnce();
        PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(context);
        // A fresh context has yet to be given its clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        body();
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    PropContextSet(program);
}
