// The fixed web links of uictlurl.h.
#include "ui/uictlurl.h"

#include "base/rtl/assertion.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"

namespace {

struct UrlRow {
    uint32_t urlId;
    uint32_t text;
};

// A link's row is its position here, so reordering would change what existing callers show and
// open. Texts may repeat while ids differ: rows 0 and 5 both show text 40153 but open 26 and 31.
const UrlRow URL_ROWS[UI_CTL_URL_ROWS] = {
    {26, 40153}, {27, 13},    {28, 14},    {29, 16},    {30, 15},    {31, 40153}, {32, 13},
    {33, 89069}, {34, 16},    {35, 15},    {36, 15},    {4, 12},     {8, 31412},  {17, 59044},
    {40, 87515}, {41, 87516}, {42, 87517}, {43, 87518}, {44, 87519}, {45, 87520}, {46, 87521},
    {47, 87522}, {48, 87523}, {49, 87524}, {50, 87524}, {51, 87523},
};

const UrlRow& Row(uint32_t row) {
    ASSERT_MSG(row < UI_CTL_URL_ROWS, "url < arrsize(s_urlInfo)");
    return URL_ROWS[row];
}

uint32_t RowOf(const void* value) {
    return uint32_t(reinterpret_cast<uintptr_t>(value));
}

}  // namespace

uint32_t UiCtlUrlId(uint32_t row) {
    return Row(row).urlId;
}

uint32_t UiCtlUrlProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        // The row arrives as the create parameter, but the text button underneath expects a coded
        // caption, so the base gets the row's text instead. The row itself is stored at creation.
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = CtlTextBtnProc;
        query->baseParam = const_cast<wchar_t*>(TextEncode(Row(RowOf(query->param)).text));
        return 0;
    }
    case FRAME_MSG_CREATE: *hdr->param = *static_cast<void* const*>(data); break;
    case FRAME_MSG_NOTIFY_CHILD: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The link is itself the text button, so the click it reacts to carries its own frame id.
        if (note.childId == hdr->frameId && note.notifyId == CTLTEXTBTN_NOTIFY_CLICK)
            UiOpenUrlId(Row(RowOf(*hdr->param)).urlId);
        break;
    }
    case UI_CTL_URL_MSG_SET_ROW: {
        // Caption and stored row change together, so the next click opens the page that the new
        // caption names.
        uint32_t row = RowOf(data);
        CtlTextBtnSetCodedText(hdr->frameId, TextEncode(Row(row).text));
        *hdr->param = data;
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
