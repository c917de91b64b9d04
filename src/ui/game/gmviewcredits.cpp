// The view's credits panel and dialog of gmviewcredits.h.
#include "ui/game/gmviewcredits.h"

#include "engine/frame/frame.h"
#include "ui/game/credits/creditsroll.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictldlg.h"

namespace {

const uint32_t CREDITS_STYLE = FRAME_STYLE_FILL_PARENT;
const int32_t CREDITS_DEPTH = -4;

// The dialog is the rolling form.
const uint32_t CREDITS_DIALOG_STYLE = CREDITS_ROLL_STYLE_ROLL | FRAME_STYLE_POPUP;
const uint32_t CREDITS_DIALOG_CLASS = 89;
const uint32_t CREDITS_DIALOG_DEF_SIDE = 300;
const Vec2 CREDITS_DIALOG_POSITION = {300, 362};
const Vec2 CREDITS_DIALOG_SIZE = {234, 234};
const uint32_t CREDITS_DIALOG_CHAPTER = 5;

}  // namespace

bool GmViewCreditsShow(uint32_t view, uint32_t, void* data) {
    uint32_t panel = FrameGetChild(view, GM_VIEW_CHILD_CREDITS);
    if (!panel) {
        panel = FrameCreate(view, CREDITS_STYLE, GM_VIEW_CHILD_CREDITS, CreditsRollProc, nullptr, nullptr);
        FrameSetDepth(panel, CREDITS_DEPTH);
    }
    // A chapter the credits do not have shows an empty list.
    CreditsRollShowChapter(panel, GmPanelWord(data));
    return true;
}

bool GmViewCreditsRoll(uint32_t view, uint32_t, void*) {
    // A second request starts the roll again rather than stacking a second dialog on the code.
    if (uint32_t open = FrameGetChild(view, GM_VIEW_CHILD_CREDITS_DIALOG))
        FrameDestroy(open);
    const uint32_t dialog =
        FrameCreate(view, CREDITS_DIALOG_STYLE, GM_VIEW_CHILD_CREDITS_DIALOG, CreditsRollProc, nullptr, nullptr);
    FramePushClass(dialog, UiCtlDlgProc, CREDITS_DIALOG_CLASS);
    FrameSetDefSize(dialog, CREDITS_DIALOG_DEF_SIDE, CREDITS_DIALOG_DEF_SIDE);
    FrameSetRect(dialog, CREDITS_DIALOG_POSITION, CREDITS_DIALOG_SIZE);
    CreditsRollShowChapter(dialog, CREDITS_DIALOG_CHAPTER);
    return true;
}
