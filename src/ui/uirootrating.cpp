// The age-rating notice of the root frame (uiroot.h): shown for a few seconds every hour while
// the player of the territory that requires it is signed in.
#include "base/rtl/file.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gc.h"
#include "ui/uiforms.h"
#include "ui/uiroot.h"

namespace {

const float UI_RATING_PERIOD_SECONDS = 3600;
const float UI_RATING_SHOWN_SECONDS = 3.5f;
const float UI_RATING_FADE_SECONDS = 0.25f;
const int32_t UI_RATING_TERRITORY = 1;
const uint32_t UI_PREF_FLAG_RATING_NOTICE = 18;
const uint32_t UI_RATING_STYLE = FRAME_STYLE_POPUP;
const uint32_t UI_RATING_TIMER_HIDE = 0;

// The notice's art, drawn whole over the frame.
const uint32_t UI_RATING_ART = 106033;
const FrameArtDims UI_RATING_ART_DIMS = {256, 256};
const uint32_t UI_RATING_TEX_OP = 4;

// The notice removes itself. Creation arms a timer of 3.5 seconds, and when that fires the frame
// fades from 1 to 0 over 0.25 seconds and is destroyed at the end of the fade, so no other code
// has to track its lifetime.
uint32_t UiRootRatingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
        FrameSetTimer(frameId, UI_RATING_TIMER_HIDE, UI_RATING_SHOWN_SECONDS);
        break;
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // The art is added again only when bit 0 of the invalid layers is set, so a draw that
        // invalidates other layers does not add it a second time.
        if (draw.invalidLayers & 0x1) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(UI_RATING_ART, art);
            FrameContentAddArt(frameId, draw.client, art, UI_RATING_ART_DIMS, Vec2{0, 0},
                               Vec2{float(UI_RATING_ART_DIMS.x), float(UI_RATING_ART_DIMS.y)}, UI_RATING_TEX_OP, 0, 0,
                               nullptr);
        }
        break;
    }
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == UI_RATING_TIMER_HIDE)
            FrameFadeOpacity(frameId, 1, 0, UI_RATING_FADE_SECONDS, FRAME_FADE_DESTROY);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The timer is set again before the tests, so the hourly check goes on even when this round shows
// nothing, and a player who meets the conditions later gets the notice at the next round.
void UiRootOnRatingTimer(uint32_t rootId) {
    FrameSetTimer(rootId, UI_ROOT_TIMER_RATING, UI_RATING_PERIOD_SECONDS);
    if (GcGetHomeTerritory() != UI_RATING_TERRITORY || !PrefGetFlag(UI_PREF_FLAG_RATING_NOTICE))
        return;
    // A notice that still exists is reused, which keeps a single child under this code. Only a new
    // one needs its depth set, while the fade-in and the form load run in both cases.
    uint32_t notice = FrameGetChild(rootId, UI_ROOT_CHILD_RATING);
    if (!notice) {
        notice = FrameCreate(rootId, UI_RATING_STYLE, UI_ROOT_CHILD_RATING, UiRootRatingProc, nullptr, L"RatingKorea");
        FrameSetDepth(notice, 1);
    }
    FrameFadeOpacity(notice, 0, 1, UI_RATING_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    FrameLoadForm(rootId, UI_FORM_UI_ROOT);
}
