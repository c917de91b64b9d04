// The developers' text dialog of uidlgdevtext.h.
#include "ui/uidlgdevtext.h"

#include "base/rtl/str.h"
#include "engine/const/consttext.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiint.h"

namespace {

const uint32_t DIALOG_FLAGS = UI_CTL_DLG_CLOSE | UI_CTL_DLG_CORNER_A | UI_CTL_DLG_CORNER_B | UI_CTL_DLG_TITLE;
const uint32_t DEV_TEXT_VIEW_STYLE = 0x20380;
const uint32_t VIEW_CHILD = 0;
const uint32_t SAMPLE_TEXT = 41;
const uint32_t DESCRIPTION_COLOR = 0xFFC7F0FE;
const int32_t COLOR_SAMPLE_STYLE = 9;

// Indexed by style number, so the order is fixed: HEADER_1 is style 7. A style past the twelfth
// name is shown as a question mark.
const wchar_t* const STYLE_NAMES[] = {L"BODY",      L"BODY_EMPHASIS", L"BODY_DEEMPHASIS", L"CONTROL",
                                      L"CONTROL_DISABLED", L"CONTROL_HIGHLIGHT", L"TITLEBAR", L"HEADER_1",
                                      L"HEADER_2",  L"BANNER_SUB",    L"BANNER",          L"CINECAPTION"};
// Indexed by the font number of a style record, which is ordered differently from the styles:
// BANNER is font 7 but style 10.
const wchar_t* const FONT_NAMES[] = {L"BODY",     L"BODY_EMPHASIS", L"TITLEBAR", L"HEADER_1",
                                     L"HEADER_2", L"CINECAPTION",   L"BANNER_SUB", L"BANNER"};
// The position is the bit number: Bold is 0x1, Shadow 0x10, Underline 0x100. Inserting a name
// shifts the meaning of those after it.
const wchar_t* const EFFECT_NAMES[] = {L"Bold",   L"Hotkey",         L"Inverse",     L"Outline",  L"Shadow",
                                       L"Shadow Inverse", L"Shadow Soft", L"Strikeout", L"Underline"};
const wchar_t* const MARKUP_COLORS[] = {L"CinName",      L"ItemCommon",   L"ItemEnhance", L"ItemUncommon",
                                        L"ItemRare",     L"ItemUnique",   L"ItemDull",    L"ItemBasic",
                                        L"ItemBonus",    L"ItemAssign",   L"ItemCustom",  L"ItemRestrict",
                                        L"Label",        L"Quest",        L"Warning"};

// The array length is deduced, so adding a name widens the accepted range by itself.
template <size_t N>
const wchar_t* NameOf(const wchar_t* const (&names)[N], uint32_t index) {
    return index < N ? names[index] : L"?";
}

// Advances the caller's code with each line, so the list's children get consecutive codes in the
// order they are added.
uint32_t AddLine(uint32_t list, uint32_t* code, FrameProc proc, const wchar_t* coded) {
    return CtlFrameListAddItem(list, 0, (*code)++, proc, const_cast<wchar_t*>(coded));
}

// Nests a view in the dialog, a frame list as the view's page, and the lines in that list. Styles
// come first with two lines each, a sample and its description, then one line per markup colour.
void DevTextBuild(uint32_t dialog) {
    uint32_t view = FrameCreate(dialog, DEV_TEXT_VIEW_STYLE, VIEW_CHILD, UiCtlViewProc, nullptr, nullptr);
    CtlViewCreatePage(view, {0, CtlFrameListProc, nullptr});
    uint32_t list = CtlViewGetPageFrame(view);
    uint32_t code = 0;
    for (uint32_t style = 0; style < CONST_TEXT_STYLES; ++style) {
        CtlTextSetTextStyle(AddLine(list, &code, CtlTextProc, TextEncode(SAMPLE_TEXT)), style);
        // Declared inside the loop because the describing functions append; a shared array would
        // carry earlier styles into later descriptions.
        TArray<wchar_t> description;
        DlgDevTextDescribeStyle(style, &description);
        CtlTextSetColor(AddLine(list, &code, CtlTextProc, IUiLiteralArg(description.Ptr())), DESCRIPTION_COLOR);
    }
    for (const wchar_t* color : MARKUP_COLORS) {
        TArray<wchar_t> markup;
        // The name is used twice, once to select the colour and once as the visible text, so each
        // line labels itself.
        StrArrayPrintf(&markup, L"<c=@%s>@%s</c>", color, color);
        // These lines use the markup text class, since plain text lines would not interpret the
        // colour tag. They share style 9, BANNER_SUB, so that only the colour differs.
        FrameSetTextStyle(AddLine(list, &code, CtlTextMlProc, IUiLiteralArg(markup.Ptr())), COLOR_SAMPLE_STYLE);
    }
    FramePushClass(dialog, UiCtlDlgProc, DIALOG_FLAGS);
    FrameSetTitle(dialog, IUiLiteralArg(L"DlgDevText"));
}

}  // namespace

// Writes the raw hexadecimal value, then the names of the set bits in ascending bit order. For
// 0x201, bit 0 gives Bold and bit 9 has no name, so the result ends in a question mark before the
// closing bracket.
void DlgDevTextDescribeEffects(uint32_t flags, TArray<wchar_t>* out) {
    StrArrayPrintf(out, L"%#x (", flags);
    // Empty until the first name is written, so a comma appears only between names.
    const wchar_t* separator = L"";
    for (uint32_t bit = 0; bit < sizeof(EFFECT_NAMES) / sizeof(EFFECT_NAMES[0]); ++bit) {
        if (flags & (1u << bit)) {
            StrArrayPrintf(out, L"%s%s", separator, EFFECT_NAMES[bit]);
            separator = L", ";
        }
    }
    // Nine names give (1 << 9) - 1 = 0x1FF; a flag outside that mask is unnamed.
    const uint32_t known = (1u << (sizeof(EFFECT_NAMES) / sizeof(EFFECT_NAMES[0]))) - 1;
    StrArrayPrintf(out, (flags & ~known) ? L"?)" : L")");
}

// The style must be below CONST_TEXT_STYLES because its record is read directly. It may still lie
// beyond the named styles, in which case only the name becomes a question mark.
void DlgDevTextDescribeStyle(uint32_t style, TArray<wchar_t>* out) {
    const ConstTextStyle& record = *ConstTextStyleGet(style);
    StrArrayPrintf(out, L"    * Style: %s (%d)\n    * Font: %s (%d)\n", NameOf(STYLE_NAMES, style), int32_t(style),
                   NameOf(FONT_NAMES, record.font), int32_t(record.font));
    StrArrayPrintf(out, L"    * Effects: ");
    DlgDevTextDescribeEffects(record.flags, out);
    StrArrayPrintf(out, L"\n    * Color (RGB): 0x%X%X%X (%u, %u, %u)\n", record.red, record.green, record.blue,
                   record.red, record.green, record.blue);
    StrArrayPrintf(out, L"    * Height: %.1f\n\n", double(FrameGetStyleFontHeight(int32_t(style))));
}

uint32_t DlgDevTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_POPUP;
        break;
    case FRAME_MSG_CREATE:
        DevTextBuild(hdr->frameId);
        break;
    // The dialog takes the size its view wants within the available space. This answer is final,
    // whereas the cases above still go on to FrameDefProc.
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        FrameMeasure(measure->result, FrameGetChild(hdr->frameId, VIEW_CHILD),
                     {measure->availWidth, measure->availHeight});
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
