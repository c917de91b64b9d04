// The licence agreement dialog of actlogin.h: the agreement of the home territory in the text
// language, wrapped into a scrolled list of lines, accepted or declined.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"
#include "ui/uilanguage.h"

namespace {

// Codes by which the dialog finds its children and tells which button a notification came from.
enum EulaChild : uint32_t {
    EULA_CHILD_TITLE = 0,
    EULA_CHILD_TEXT = 1,
    EULA_CHILD_ACCEPT = 2,
    EULA_CHILD_DECLINE = 3,
};

const uint32_t EULA_TEXT_TITLE = 82;
const uint32_t TEXT_ACCEPT = 83;
const uint32_t TEXT_DECLINE = 84;
const uint32_t EULA_TITLE_TEXT_STYLE = 8;
const uint32_t VIEW_STYLE = 0x20000;
const uint32_t ACCEPT_STYLE = 0x24000;
const uint32_t DECLINE_STYLE = 0x22000;
// Taken off the client width before wrapping: a dialog 400 wide wraps its text at 380.
const float WRAP_MARGIN = 20;
// Far higher than the dialog, so the wrapping is bounded by the width and the list does the
// scrolling.
const float WRAP_HEIGHT = 100000;
const float LINE_GAP = 2;
const uint32_t NOTIFY_ACCEPTED = 6;
const uint32_t NOTIFY_DECLINED = 7;

// State of one dialog, kept in the frame's param from create to destroy. A locked m_text belongs
// to m_file, and the entries of m_lines point into m_text. The list items in turn point at those
// entries, so teardown goes the other way: items, text, file.
struct EulaDialog {
    HFile m_file = nullptr;
    uint32_t m_territory = 0;
    const wchar_t* m_text = nullptr;
    uint32_t m_version = 0;
    TArray<FrameTextLine> m_lines;
};

EulaDialog* EulaDialogOf(const FrameMsgHdr* hdr) {
    return static_cast<EulaDialog*>(*hdr->param);
}

// One wrapped line: it draws its part of the text and is as high as the line and a gap.
uint32_t ActDlgEulaLineProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The create data holds a pointer to the FrameTextLine. The item keeps that pointer without
    // owning the line, which lives in EulaDialog::m_lines.
    case FRAME_MSG_CREATE: *hdr->param = *static_cast<void* const*>(data); break;
    case FRAME_MSG_DRAWN: {
        const auto* line = static_cast<const FrameTextLine*>(*hdr->param);
        ASSERT_MSG(line && line->start, "m_lineData.text");
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & (1u << FRAME_CONTENT_LAYER_TEXT)) {
            // line->start points into the whole agreement, so line->drawn has to limit the drawing
            // to this line.
            FrameTextLayout layout = {line->drawn, draw.client, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0xFFF0F0F0};
            FrameContentAddText(hdr->frameId, line->start, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
        }
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto* line = static_cast<const FrameTextLine*>(*hdr->param);
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        measure->result->x = line->box.x2 - line->box.x1;
        // A line box 14 high gives an item 16 high. The answer is complete here, so the default
        // handling is skipped.
        measure->result->y = line->box.y2 - line->box.y1 + LINE_GAP;
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// The lines point into the text: they go with it.
void CloseAgreement(uint32_t dialog, EulaDialog* eula) {
    // The items go first, while the lines and the text they point to still exist.
    if (uint32_t view = FrameGetChild(dialog, EULA_CHILD_TEXT))
        CtlFrameListClear(CtlViewGetPageFrame(view));
    // Unlocking needs the open handle, so it comes before HandleClose.
    if (eula->m_text)
        FileUnlockData(eula->m_file, eula->m_text);
    if (eula->m_file)
        HandleClose(eula->m_file);
    // Cleared pointers let OpenAgreement run again after a language change, since it asserts that
    // both are null.
    eula->m_text = nullptr;
    eula->m_file = nullptr;
}

// Loads the text without showing it; Wrap fills the list at the next layout. If the file cannot be
// opened, the accept button is left as it is and the list gets no lines. If it opens but its text
// cannot be locked, accepting is switched off.
void OpenAgreement(uint32_t dialog, EulaDialog* eula) {
    ASSERT_MSG(!eula->m_file, "!m_file");
    ASSERT_MSG(!eula->m_text, "!m_text");
    eula->m_file = FileOpen(ActEulaFile(eula->m_territory, UiGetCurrentLanguage(0)), FILE_OPEN_READ, nullptr);
    if (!eula->m_file)
        return;
    uint32_t bytes = 0;
    eula->m_text = FileLockText(eula->m_file, &bytes);
    if (!eula->m_text)
        FrameEnable(FrameGetChild(dialog, EULA_CHILD_ACCEPT), false);
}

uint32_t Page(uint32_t dialog) {
    return CtlViewGetPageFrame(FrameGetChild(dialog, EULA_CHILD_TEXT));
}

// Rebuilds all the list items for the given width. It runs after every layout of the dialog,
// because a new width moves the line breaks.
void Wrap(uint32_t dialog, EulaDialog* eula, float width) {
    if (!eula->m_text)
        return;
    uint32_t page = Page(dialog);
    // The old items point at entries of m_lines, so they are removed before the array is emptied
    // and refilled.
    CtlFrameListClear(page);
    // A leading 0xFEFF is the byte order mark of the file and not part of the agreement.
    const wchar_t* text = eula->m_text[0] == 0xFEFF ? eula->m_text + 1 : eula->m_text;
    eula->m_lines.SetCount(0);
    FrameTextOutput output = {FRAME_TEXT_OUT_LINES, nullptr, nullptr, &eula->m_lines, nullptr};
    FrameTextLayout layout = {0xFFFFFFFF, MathRect{0, 0, width - WRAP_MARGIN, WRAP_HEIGHT}, 0,
                              FRAME_TEXT_STYLE_DEFAULT, 0, 0xFFFFFFFF};
    FrameLayoutText(page, text, layout, &output);
    // Items are added once the layout is finished: the array no longer grows, so the addresses of
    // its entries stay good. The line index serves as the item code.
    for (uint32_t i = 0; i < eula->m_lines.Count(); ++i)
        CtlFrameListAddItem(page, 0, i, ActDlgEulaLineProc, &eula->m_lines[i]);
}

void EulaCreate(const FrameMsgHdr* hdr, uint32_t territory) {
    // The territory picks a row of the agreement table, so it is checked before ConstEulaGet uses
    // it.
    ASSERT_MSG(territory < uint32_t(ACT_EULA_TERRITORIES), "m_territory < TERRITORIES");
    uint32_t dialog = hdr->frameId;
    EulaDialog* eula = MemNewObject<EulaDialog>(__FILE__, __LINE__);
    *hdr->param = eula;
    eula->m_territory = territory;
    // The version accepted is the row's, whether or not its file can be shown.
    eula->m_version = ConstEulaGet(territory)->version;
    uint32_t title = FrameCreate(dialog, 0, EULA_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle");
    CtlTextSetTextStyle(title, EULA_TITLE_TEXT_STYLE);
    CtlTextSetCodedText(title, TextEncode(EULA_TEXT_TITLE));
    static const CtlViewChild s_page = {0, CtlFrameListProc, nullptr};
    FrameCreate(dialog, VIEW_STYLE, EULA_CHILD_TEXT, UiCtlViewProc, const_cast<CtlViewChild*>(&s_page), L"TxtEula");
    uint32_t accept = FrameCreate(dialog, ACCEPT_STYLE, EULA_CHILD_ACCEPT, UiCtlBtnProc, nullptr, L"BtnAccept");
    CtlBtnSetCodedText(accept, TextEncode(TEXT_ACCEPT));
    uint32_t decline = FrameCreate(dialog, DECLINE_STYLE, EULA_CHILD_DECLINE, UiCtlBtnProc, nullptr, L"BtnDecline");
    CtlBtnSetCodedText(decline, TextEncode(TEXT_DECLINE));
    FrameLoadForm(dialog, UI_FORM_ACT_DLG_EULA);
    FrameSubscribe(dialog, FRAME_MSG_TEXT_LANGUAGE);
    // The children must exist by now, because a failed lock switches off the accept button.
    OpenAgreement(dialog, eula);
}

// Both buttons are disabled before the parent is told, so the dialog gives one answer. Accepting
// sends the version read at creation, declining sends 0.
void EulaOnNotify(const FrameMsgHdr* hdr, const FrameNotifyRecord& note) {
    if (note.notifyId != ACT_NOTIFY_CLICKED ||
        (note.childCode != EULA_CHILD_ACCEPT && note.childCode != EULA_CHILD_DECLINE))
        return;
    uint32_t dialog = hdr->frameId;
    FrameEnable(FrameGetChild(dialog, EULA_CHILD_ACCEPT), false);
    FrameEnable(FrameGetChild(dialog, EULA_CHILD_DECLINE), false);
    if (note.childCode == EULA_CHILD_ACCEPT)
        FrameNotify(dialog, NOTIFY_ACCEPTED, EulaDialogOf(hdr)->m_version, nullptr);
    else
        FrameNotify(dialog, NOTIFY_DECLINED, 0, nullptr);
}

}  // namespace

// A language beyond the row falls back to its first file, so a language without an agreement of
// its own still gets one. The territory is not checked here and must be valid.
const wchar_t* ActEulaFile(uint32_t territory, uint32_t language) {
    return ConstEulaGet(territory)->file[language < CONST_EULA_LANGUAGES ? language : 0];
}

uint32_t ActDlgEulaProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The create parameter is the territory number itself carried in a pointer, not the
        // address of one.
        EulaCreate(hdr, uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data))));
        break;
    case FRAME_MSG_DESTROY:
        // Closing needs the record for its file and text, so the record is deleted afterwards.
        CloseAgreement(hdr->frameId, EulaDialogOf(hdr));
        MemDeleteObject(EulaDialogOf(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        EulaOnNotify(hdr, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT: {
        // The default layout runs first and its answer is the one returned. The wrap then refills
        // the list for the client width in this message.
        uint32_t answer = FrameDefProc(hdr, data, result);
        Wrap(hdr->frameId, EulaDialogOf(hdr), static_cast<const FrameMsgLayout*>(data)->clientWidth);
        return answer;
    }
    case FRAME_MSG_TEXT_LANGUAGE:
        CloseAgreement(hdr->frameId, EulaDialogOf(hdr));
        OpenAgreement(hdr->frameId, EulaDialogOf(hdr));
        // OpenAgreement has replaced the text but made no lines. The new layout leads to Wrap,
        // which shows the text in the new language.
        FrameInvalidateLayout(hdr->frameId);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
