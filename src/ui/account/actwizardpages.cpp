// The page engine of actwizardpages.h.
#include "ui/account/actwizardpages.h"

#include "base/rtl/assertion.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "ui/account/actwizard.h"
#include "ui/uiart.h"

namespace {

const float ACT_WIZARD_FADE_SECONDS = 0.25f;

// Makes the child on the first page that needs it and only shows it after that. Text, depth and
// panel art are therefore set once, and later calls do not renew them.
uint32_t ShowRow(uint32_t wizard, const ActWizardRow& row) {
    uint32_t child = FrameGetChild(wizard, row.code);
    if (!child) {
        const wchar_t* text = row.text ? TextEncode(row.text) : nullptr;
        child = FrameCreate(wizard, row.style, row.code, row.proc, const_cast<wchar_t*>(text), row.name);
        FrameSetDepth(child, row.depth);
        if (row.flags & ACT_PAGE_PANEL_ART)
            FramePushClass(child, UiArtPanelProc, row.panelArtWord);
    }
    FrameShow(child, true);
    return child;
}

}  // namespace

void ActWizardShow(uint32_t wizard, const ActWizardRow* rows, uint32_t count, const UiInterfaceState& states,
                   const ActWizardPage& page, uint32_t topBarCode) {
    int32_t state = states.m_current;
    // The state is used as a shift count below, so it has to be a valid page number first.
    ASSERT_MSG(UiInterfaceStateValidate(states, state), "m_state.ValidateState(state)");
    bool hasPrev = UiInterfaceStateGetPrev(states) != UI_INTERFACE_STATE_NONE;
    bool hasNext = UiInterfaceStateGetNext(states) != UI_INTERFACE_STATE_NONE;
    for (uint32_t i = 0; i < count; ++i) {
        const ActWizardRow& row = rows[i];
        // With states 0x5 the row belongs to pages 0 and 2: for page 2, 0x5 >> 2 is 1, and for
        // page 1 the low bit of 2 is 0.
        bool onPage = (row.states >> state) & 1;
        if (!onPage || ((row.flags & ACT_PAGE_WITH_PREV) && !hasPrev)) {
            // A row that is not wanted is hidden if its child exists, but never created just to be
            // hidden.
            if (uint32_t child = FrameGetChild(wizard, row.code))
                FrameShow(child, false);
            continue;
        }
        uint32_t child = ShowRow(wizard, row);
        // Showing the same page again must not pull the focus away from a control inside this
        // child.
        if ((row.flags & ACT_PAGE_FOCUS) && !FrameIsAncestor(child, FrameGetFocus()))
            FrameSetFocus(child);
        if (row.flags & ACT_PAGE_WITH_NEXT)
            FrameEnable(child, hasNext);
    }
    if (uint32_t topBar = FrameGetChild(wizard, topBarCode))
        CtlTextSetCodedText(topBar, TextEncode(page.title));
    // Loaded last, when the children this page needs exist.
    FrameLoadForm(wizard, page.form);
}

void ActWizardEnable(uint32_t wizard, const ActWizardRow* rows, uint32_t count, const UiInterfaceState& states,
                     bool enable) {
    bool hasNext = UiInterfaceStateGetNext(states) != UI_INTERFACE_STATE_NONE;
    for (uint32_t i = 0; i < count; ++i) {
        // With enable true on the last page, a row that needs a next page still stays disabled.
        if (uint32_t child = FrameGetChild(wizard, rows[i].code))
            FrameEnable(child, enable && (hasNext || !(rows[i].flags & ACT_PAGE_WITH_NEXT)));
    }
}

void ActWizardClose(uint32_t wizard) {
    FrameFadeOpacity(wizard, 1, 0, ACT_WIZARD_FADE_SECONDS, FRAME_FADE_DESTROY);
    // The parent hears of the closing as the fade begins, not when the frame is gone.
    FrameNotify(wizard, ACT_WIZARD_NOTIFY_CLOSED, 0, nullptr);
}
