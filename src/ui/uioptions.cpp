// The options dialog of uioptions.h.
#include "ui/uioptions.h"

#include "base/rtl/product.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/uictlplace.h"
#include "ui/uictlskins.h"
#include "ui/uioptcustomize.h"
#include "ui/uioptgeneral.h"
#include "ui/uioptgraphics.h"
#include "ui/uioptkeys.h"
#include "ui/uioptsound.h"

namespace {

const uint32_t PAGES_STYLE = CTL_PAGE_STYLE_WRAP;
const uint32_t VIEW_PAGE_STYLE = 0x20000;
const uint32_t VERSION_TEXT = 1346;
const uint32_t VERSION_TEXT_STYLE = 16;
// Each child sits at the bottom left of what is left and takes its height off the rest.
const uint32_t CHILD_PLACEMENT = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;
// The gamepad walks the pages' own controls, never the dialog as one stop.
const uint32_t DIALOG_GAMEPAD_CLEAR = FRAME_GAMEPAD_ENABLE_FOCUS;
// A stored position the dialog honours: anchored by its left and upper edges, open or not.
const uint32_t STORED_WINDOW_FLAGS = PREF_WINDOW_LEFT | PREF_WINDOW_UPPER;

// What AddPage needs to build one page; the title is a text id, encoded when the page is added.
struct OptionsPage {
    uint32_t title;
    FrameProc proc;
    bool inView;  // inside a scrolling view, else the page frame is the procedure's own
    bool inMenu;  // offered before entering the game
};

// Indexed by UiOptionsPage, so the rows must keep the order of that enum: code 3 is the key
// bindings page.
const OptionsPage PAGES[UI_OPTIONS_PAGES] = {
    {38697, DlgOptGeneralProc, true, true},
    {38700, DlgOptGrProc, true, true},
    {38701, DlgOptSoundProc, true, true},
    {38699, DlgKeyProc, false, false},
    {38698, DlgCustomizeProc, false, false},
};

// The page the player last switched to; it outlives the dialog until the program ends.
uint32_t s_rememberedPage = UI_OPTIONS_PAGE_GENERAL;

// Sends 1 when the customization page is the one shown, else 0. Listeners get a pointer to a local
// variable, so they must copy the value while they handle the message.
void PublishCustomizeShown(uint32_t page) {
    uint32_t shown = page == UI_OPTIONS_PAGE_CUSTOMIZE ? 1 : 0;
    FrameBroadcast(UI_MSG_CUSTOMIZE_SHOWN, &shown, 0);
}

// Both reading and storing the position go through this choice, so the dialog before the game and
// the one in it never overwrite each other's place.
uint32_t WindowPref(uint32_t dialog) {
    return FrameTestStyles(dialog, UI_OPTIONS_STYLE_MENU) ? UI_OPTIONS_WINDOW_PREF_MENU : UI_OPTIONS_WINDOW_PREF;
}

void AddPage(uint32_t pages, uint32_t code, bool menu) {
    const OptionsPage& page = PAGES[code];
    // A page not offered before the game is still added, without a procedure, so that its tab and
    // code exist; it is disabled below.
    FrameProc proc = menu && !page.inMenu ? nullptr : page.proc;
    const wchar_t* title = TextEncode(page.title);
    if (!page.inView) {
        CtlPageAddPage(pages, {title, 0, code, proc, nullptr});
    } else {
        // A scrolling page is nested: the page control holds a view, the view's page is a frame
        // list, and the list's single item runs the page procedure. The view's page must be
        // created before CtlViewGetPageFrame can hand out the list.
        uint32_t view = CtlPageAddPage(pages, {title, VIEW_PAGE_STYLE, code, UiCtlViewProc, nullptr});
        CtlViewCreatePage(view, {0, CtlFrameListProc, nullptr});
        CtlFrameListAddItem(CtlViewGetPageFrame(view), 0, 0, proc, nullptr);
    }
    if (!proc)
        CtlPageEnablePage(pages, code, false);
}

// Picks the page shown on opening and broadcasts it itself, because OnPageChanged runs only on the
// page control's notification.
void SelectFirstPage(uint32_t dialog, uint32_t pages) {
    if (FrameTestStyles(dialog, UI_OPTIONS_STYLE_CUSTOMIZE)) {
        CtlPageShowPage(pages, UI_OPTIONS_PAGE_CUSTOMIZE);
        PublishCustomizeShown(UI_OPTIONS_PAGE_CUSTOMIZE);
        return;
    }
    // Key bindings remembered in the game are disabled in the menu variant. The page control then
    // keeps the page it already shows, and nothing is broadcast.
    if (!CtlPageIsPageEnabled(pages, s_rememberedPage))
        return;
    CtlPageShowPage(pages, s_rememberedPage);
    PublishCustomizeShown(s_rememberedPage);
}

void PlaceAtStoredWindow(uint32_t dialog) {
    PrefWindow window;
    PrefGetWindow(WindowPref(dialog), &window);
    // The open bit is ignored, so left, upper and open passes. Other anchors, such as right and
    // upper, leave the dialog where its creator put it.
    if ((window.flags & ~PREF_WINDOW_OPEN) != STORED_WINDOW_FLAGS)
        return;
    FramePosition position;
    PrefWindowToPosition(window, &position);
    FrameSetAnchors(dialog, position);
}

void OptionsCreate(uint32_t dialog) {
    FrameSetGamepadFlags(dialog, 0, DIALOG_GAMEPAD_CLEAR);
    const wchar_t* version = TextEncodeArgs(VERSION_TEXT, TEXT_PARAM_NUM1, ProductGetBuild(), TEXT_PARAM_STR1,
                                            ProductGetAbbrev(), TEXT_PARAM_END);
    uint32_t text = FrameCreate(dialog, 0, UI_OPTIONS_CHILD_VERSION, CtlTextProc, const_cast<wchar_t*>(version),
                                nullptr);
    CtlTextSetTextStyle(text, VERSION_TEXT_STYLE);
    uint32_t pages = FrameCreate(dialog, PAGES_STYLE, UI_OPTIONS_CHILD_PAGES, UiCtlPagesProc, nullptr, nullptr);
    bool menu = FrameTestStyles(dialog, UI_OPTIONS_STYLE_MENU) != 0;
    for (uint32_t code = 0; code < UI_OPTIONS_PAGES; ++code)
        AddPage(pages, code, menu);
    // Needs all the pages added, since it asks whether the remembered one is enabled.
    SelectFirstPage(dialog, pages);
    PlaceAtStoredWindow(dialog);
}

void OnPageChanged(uint32_t dialog, uint32_t page) {
    // The customization variant skips the remembering but still broadcasts, so listeners follow
    // its page switches as well.
    if (!FrameTestStyles(dialog, UI_OPTIONS_STYLE_CUSTOMIZE)) {
        int32_t current = CtlPageGetCurrent(FrameGetChild(dialog, UI_OPTIONS_CHILD_PAGES));
        // A negative index means no current page, and the remembered one is then kept.
        if (current >= 0)
            s_rememberedPage = uint32_t(current);
    }
    PublishCustomizeShown(page);
}

void Layout(uint32_t dialog, const FrameMsgLayout& layout) {
    // Starts as the whole client area and shrinks with each placed child, so the order of the two
    // calls matters.
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(FrameGetChild(dialog, UI_OPTIONS_CHILD_VERSION), CHILD_PLACEMENT, &margins, nullptr);
    // Reads the margins after the version line has taken its share: in a client area 400 high with
    // a version line of 20, the pages get 380.
    FrameMarginsParams params = {FRAME_MARGINS_HEIGHT, 0, margins.y2 - margins.y1, 0, 0, 0, 0};
    FrameMarginsPlace(FrameGetChild(dialog, UI_OPTIONS_CHILD_PAGES), CHILD_PLACEMENT, &margins, &params);
}

// Anchored by its left and upper edges, the dialog keeps its place however the screen is sized.
void StoreWindow(uint32_t dialog) {
    Vec2 position = {0, 0}, size = {0, 0};
    FrameGetRects(dialog, &position, &size, nullptr, nullptr);
    // Re-anchors the dialog to its present rectangle first, so that the position read back has the
    // left and upper form PlaceAtStoredWindow accepts.
    FrameSetRectAnchored(dialog, position, size, FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP);
    FramePosition anchored;
    FrameGetPosition(dialog, &anchored);
    uint32_t pref = WindowPref(dialog);
    PrefWindow window;
    PrefBuildWindow(pref, anchored, &window);
    PrefSetWindow(pref, window);
}

}  // namespace

// Handled messages also go on to FrameDefProc, so the handlers here add to the default behaviour
// and do not replace it.
uint32_t DlgOptionsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        OptionsCreate(hdr->frameId);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == UI_OPTIONS_CHILD_PAGES && note.notifyId == CTL_PAGE_NOTIFY_CHANGED)
            OnPageChanged(hdr->frameId, uint32_t(note.value));
        break;
    }
    case FRAME_MSG_LAYOUT: Layout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    // Stored once when a move or resize ends, not at each step of the drag.
    case FRAME_MSG_MOVE_END:
    case FRAME_MSG_SIZE_END: StoreWindow(hdr->frameId); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

void DlgOptionsTestResetPage() {
    // The remembered page outlives each dialog, so one test's choice would otherwise decide the
    // page the next one opens on.
    s_rememberedPage = UI_OPTIONS_PAGE_GENERAL;
}
