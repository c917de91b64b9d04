// The text entry fields of uictledit.h and their drawing class.
#include "ui/uictledit.h"

#include "base/os/win32/osimerecord.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctledit.h"
#include "engine/event/event.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"
#include "ui/uiint.h"

namespace {

// The engine edit's drawing parts.
const uint32_t UI_EDIT_PART_BACKGROUND = 0;
const uint32_t UI_EDIT_PART_CARET = 1;
const uint32_t UI_EDIT_PART_INDICATOR = 12;
const uint32_t UI_EDIT_PART_SELECTION = 13;

const uint32_t UI_EDIT_ART_FOCUSED = 134717;
const uint32_t UI_EDIT_ART_PLAIN = 134716;
const uint32_t UI_EDIT_CARET_COLOR = 0xFFF0F0F0;
const uint32_t UI_EDIT_SELECTION_COLOR = 0x60A096DC;
const uint32_t UI_EDIT_TEXT_COLOR = 0xFFF0F0F0;
const uint32_t UI_EDIT_TEXT_DISABLED = 0xFFA0A0A0;
const MathRect UI_EDIT_MARGINS = {6, 3, 6, 3};
// The warning that Caps Lock is on.
const uint32_t UI_EDIT_CAPS_TEXT = 42;

// The indicator list: 24 images of 17 x 17 on a 128 x 128 page.
const uint32_t UI_EDIT_IME_ART = 8959;
const uint32_t UI_EDIT_IME_IMAGES = 24;
const uint32_t UI_EDIT_IME_FORMAT = 17;
// From here on the upper 16 bits of the status hold a mode number, so 0x10000 is mode 1.
const uint32_t UI_EDIT_IME_MODES = 0x10000;
// Mode numbers are added to these bases and begin at 1, so the first mode shows image 5 for CHT
// and 16 for CHS.
const uint32_t UI_EDIT_IME_CHT_FIRST = 4;
const uint32_t UI_EDIT_IME_CHS_FIRST = 15;
// Languages without an indicator.
const uint32_t UI_EDIT_IME_HIDDEN_LANGUAGE = 5;

// These three handles are shared by all fields using the drawing class. They are created on class
// init, used by DrawPart, and released on class shutdown.
HGrMaterial s_editCaretMaterial;
HGrMaterial s_editSelectionMaterial;
HFrameImageList s_editImeImages;

void ClassInit() {
    // A second init without a shutdown would overwrite live handles. The caret handle stands for
    // all three, as they are made and released together.
    ASSERT_MSG(!s_editCaretMaterial, "!s_editCaretMaterial");
    s_editCaretMaterial = GrMaterialCreateSolidDefault(UI_EDIT_CARET_COLOR);
    s_editSelectionMaterial = GrMaterialCreateSolidDefault(UI_EDIT_SELECTION_COLOR);
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_EDIT_IME_ART, art);
    s_editImeImages =
        FrameImageListCreate(UI_EDIT_IME_FORMAT, 7, 0, Coord2u(17, 17), Coord2u(128, 128), art, UI_EDIT_IME_IMAGES);
}

void ClassShutdown() {
    IUiRelease(&s_editCaretMaterial);
    IUiRelease(&s_editSelectionMaterial);
    IUiRelease(&s_editImeImages);
}

// The answer starts at 0, so a frame that leaves the message unanswered counts as writable.
bool IsReadOnly(uint32_t frameId) {
    uint32_t readOnly = 0;
    FrameSendMessage(frameId, CTLEDIT_MSG_IS_READ_ONLY, nullptr, &readOnly);
    return readOnly != 0;
}

// Answers whether the part was drawn here.
bool DrawPart(uint32_t frameId, const FrameMsgDrawLayer& request) {
    // The part number arrives in value1. Returning true makes UiCtlEditBoxProc answer 1 and stop
    // there; returning false sends the request on to the engine's drawing.
    switch (request.value1) {
    case UI_EDIT_PART_BACKGROUND: {
        // A read-only field keeps the plain art even while it has the focus.
        bool focused = FrameHasFocus(frameId) && !IsReadOnly(frameId);
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(focused ? UI_EDIT_ART_FOCUSED : UI_EDIT_ART_PLAIN, art);
        FrameContentAddArtBorder(frameId, request.rect, art, FrameArtDims{32, 16}, 7, 0, request.layer,
                                 request.outModel);
        return true;
    }
    case UI_EDIT_PART_CARET:
        FrameContentAddMaterial(frameId, request.rect, s_editCaretMaterial, Vec2{1, 1}, Vec2{0, 0}, request.layer,
                                request.outModel);
        return true;
    case UI_EDIT_PART_SELECTION:
        FrameContentAddMaterial(frameId, request.rect, s_editSelectionMaterial, Vec2{1, 1}, Vec2{0, 0},
                                request.layer, request.outModel);
        return true;
    case UI_EDIT_PART_INDICATOR: {
        uint32_t language = EventGetImeFlag();
        // The indicator is drawn only in the focused field, and only for a language that has one.
        if (FrameHasFocus(frameId) && language != IME_LANG_NONE && language != UI_EDIT_IME_HIDDEN_LANGUAGE)
            FrameContentAddImageListImage(frameId, request.rect, s_editImeImages,
                                          UiCtlEditImeImage(language, EventGetImeCode()), request.layer,
                                          request.outModel);
        // True even when nothing was added, so that a field without an indicator does not fall
        // through to the engine's own.
        return true;
    }
    default: return false;
    }
}

}  // namespace

uint32_t UiCtlEditImeImage(uint32_t language, uint32_t status) {
    // Below 0x10000 the status is only an on/off value: 0 gives image 0, anything else uses the
    // language number as the index. Language 4 with status 1 gives image 4, so the language must
    // itself be a valid index.
    if (status < UI_EDIT_IME_MODES)
        return status ? language : 0;
    // Any other language starts at the image count, which puts every mode past the end and so
    // yields image 0.
    uint32_t first = language == IME_LANG_CHT ? UI_EDIT_IME_CHT_FIRST
                     : language == IME_LANG_CHS ? UI_EDIT_IME_CHS_FIRST
                                                : UI_EDIT_IME_IMAGES;
    // CHT with 0x80000 gives 8 + 4 = 12. CHS with 0x90000 gives 9 + 15 = 24, one past the last
    // image, and so 0. The shifted value is at most 0xFFFF, so the sum cannot overflow.
    uint32_t image = (status >> 16) + first;
    return image < UI_EDIT_IME_IMAGES ? image : 0;
}

// The field is built in two steps: the base query names the engine control that does the editing,
// then creation pushes the drawing class onto the same frame. Messages the drawing class does not
// settle go on through FrameDefProc.
uint32_t UiCtlEditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlEditProc; return 0;
    case FRAME_MSG_CREATE: FramePushClass(hdr->frameId, UiCtlEditBoxProc, 0); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlEditBoxProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: ClassInit(); return 0;
    case FRAME_MSG_CLASS_SHUTDOWN: ClassShutdown(); return 0;
    case FRAME_MSG_DRAW:
        if (DrawPart(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)))
            return 1;
        break;
    // The text colour depends on the enabled state, so a change must cause a redraw. The message
    // still goes on to the classes below.
    case FRAME_MSG_ENABLE: FrameInvalidate(hdr->frameId); break;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = UI_EDIT_MARGINS; return 0;
    case CTLEDIT_MSG_DRAW_TEXT: {
        // Works on a copy because the sender's record is const. Only colour and style are
        // replaced; the engine then draws the text from the copy, which is valid only during this
        // call.
        FrameTextRecord record = *static_cast<const FrameTextRecord*>(data);
        record.layout.color = FrameIsEnabled(hdr->frameId) ? UI_EDIT_TEXT_COLOR : UI_EDIT_TEXT_DISABLED;
        record.layout.style = 0;
        return FrameDefProc(hdr, &record, result);
    }
    case CTLEDIT_MSG_GET_CAPS_NOTICE:
        *static_cast<CtlEditCapsNotice*>(result) =
            CtlEditCapsNotice{const_cast<wchar_t*>(TextEncode(UI_EDIT_CAPS_TEXT)), UiCtlTipProc};
        break;
    // The procs go in by position: candidate list, reading string, scroll control. As with the
    // Caps Lock notice, the message still travels on after the answer is written, so the classes
    // below must leave the record as it is. The margins case ends here instead.
    case CTLEDIT_MSG_GET_CHILD_CLASSES:
        *static_cast<CtlEditChildClasses*>(result) =
            CtlEditChildClasses{UiCtlImeCandProc, UiCtlImeReadingProc, UiCtlSpinnerProc};
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
