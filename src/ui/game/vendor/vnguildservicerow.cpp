// The service rows of the guild services page (vnguildservices.h): a list row with icon, name and
// price or the owned marker; the detail row adds the description.
#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnguildservices.h"
#include "ui/uictlskins.h"

namespace vnguildservicerow {

// Shows one guild service as a frame, in two forms told apart by a style bit: a selectable list
// row and a taller detail row. Creation builds the children, then SetService and SetOwned fill
// them, and the page's later messages run through the same two functions. The service id lives in
// the name child's user word, the owned flag in a ServiceRow hung on the frame, and the icon
// images in one list shared by the rows from class init to class shutdown. Clicks are only
// reported upward; selection comes back as a list message.
const TextId TEXT_OWNED = 981;
const uint32_t OWNED_TEXT_STYLE = 4, DETAIL_NAME_TEXT_STYLE = 7;
const uint32_t NAME_COLOR = 0xFFF0F0F0, SELECTED_NAME_COLOR = 0xFFFFEAB8;
const uint32_t DETAIL_STYLE_BIT = 4096;
// ICONS must cover the icon indices VnGuildServiceGetLook hands out, which run from 0 to 13.
const uint32_t ICON_ART = 143584, ICONS = 14;
const float ICON = 64, MIN_ROW = 24, DETAIL_HEIGHT = 150, PRICE_WIDTH = 120;

HFrameImageList s_iconImageList;

// Allocated in Create, kept in the frame's parameter and deleted on FRAME_MSG_DESTROY.
struct ServiceRow {
    uint32_t owned = 0;
};

// VN_GUILD_SERVICE_ROW_STYLE_DETAIL is 4352 = 4096 + 256, so a frame created with it passes this
// test.
bool IsDetail(uint32_t row) {
    return FrameTestStyles(row, DETAIL_STYLE_BIT) != 0;
}

uint32_t RowService(uint32_t row) {
    return uint32_t(FrameGetUserData(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_NAME)));
}

// Does nothing when the row already shows this service; otherwise the id is stored first and icon,
// name, price and, on the detail row, description are set from it. The owned flag is left alone,
// so a caller changing the service has to send that too.
void SetService(uint32_t row, uint32_t service) {
    const uint32_t name = FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_NAME);
    if (uint32_t(FrameGetUserData(name)) == service)
        return;
    FrameSetUserData(name, service);
    const VnGuildServiceLook look = VnGuildServiceGetLook(service);
    const uint32_t icon = FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_ICON);
    if (look.icon != VN_GUILD_SERVICE_NO_ICON && s_iconImageList)
        CtlImageListSetImage(icon, CtlImageListImage{s_iconImageList, look.icon});
    FrameShow(icon, look.icon != VN_GUILD_SERVICE_NO_ICON);
    CtlTextSetCodedText(name, TextEncode(look.name));
    // The price table is asked only for ids from 1 up to GUILD_SERVICES; another id shows a price
    // of 0.
    const uint32_t price = service >= 1 && service < GUILD_SERVICES ? ConstGuildGetService(service).price : 0;
    FrameSendMessage(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_PRICE), GM_GOLD_MSG_SET_AMOUNT,
                     reinterpret_cast<void*>(uintptr_t(price)), nullptr);
    // Only the detail row has this child, and its text frame is the page inside the view, not the
    // view itself.
    if (IsDetail(row))
        CtlTextMlSetCodedText(CtlViewGetPageFrame(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_DESCRIPTION)),
                              TextEncode(look.description));
}

// Marker and price share one place, so exactly one is shown. Visibility is set on every call,
// which lets Create establish it even for a flag of 0, while the layout is refreshed only on a
// change.
void SetOwned(uint32_t row, ServiceRow& own, uint32_t owned) {
    const bool changed = own.owned != owned;
    own.owned = owned;
    FrameShow(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_OWNED), owned != 0);
    FrameShow(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_PRICE), owned == 0);
    if (changed)
        FrameUpdateLayout(row);
}

void Select(uint32_t row, bool selected) {
    FrameSendMessage(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_PRESSED,
                     reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
    CtlTextSetColor(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_NAME), selected ? SELECTED_NAME_COLOR : NAME_COLOR);
}

// The row's state and its children must exist before the closing SetService and SetOwned calls,
// which write to them.
void Create(const FrameMsgHdr* hdr, const VnGuildServiceRowCreate& create) {
    const uint32_t row = hdr->frameId;
    auto* own = MemNewObject<ServiceRow>(__FILE__, __LINE__);
    *hdr->param = own;
    FrameShow(FrameCreate(row, 0, VN_GUILD_SERVICE_ROW_CHILD_ICON, CtlImageListProc, nullptr, nullptr), false);
    const uint32_t name = FrameCreate(row, 0, VN_GUILD_SERVICE_ROW_CHILD_NAME, CtlTextProc, nullptr, nullptr);
    // GUILD_SERVICES stands for no service. It makes the first SetService with a real id differ
    // from the stored one and go through; a row created with GUILD_SERVICES returns there early
    // and keeps its icon hidden.
    FrameSetUserData(name, GUILD_SERVICES);
    const uint32_t owned = FrameCreate(row, 0, VN_GUILD_SERVICE_ROW_CHILD_OWNED, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(owned, TextEncode(TEXT_OWNED));
    CtlTextSetTextStyle(owned, OWNED_TEXT_STYLE);
    FrameShow(owned, false);
    FrameCreate(row, 0, VN_GUILD_SERVICE_ROW_CHILD_PRICE, GmGoldProc, nullptr, nullptr);
    if (IsDetail(row)) {
        CtlTextSetTextStyle(name, DETAIL_NAME_TEXT_STYLE);
        CtlViewChild text = {0, CtlTextMlProc, nullptr};
        FrameCreate(row, 0, VN_GUILD_SERVICE_ROW_CHILD_DESCRIPTION, UiCtlViewProc, &text, nullptr);
    } else {
        // The negative depth is meant for the highlight, which covers the whole row, icon and
        // texts included.
        FrameSetDepth(FrameCreate(row, 0, VN_GUILD_SERVICE_ROW_CHILD_HIGHLIGHT, GmCtlSelectionProc, nullptr, nullptr),
                      -1);
        Select(row, false);
    }
    SetService(row, create.service);
    SetOwned(row, *own, create.owned);
}

// Icon beside the name, the price or the owned marker to the right; the detail's description
// below.
void Layout(uint32_t row, const FrameMsgLayout& layout) {
    // Heights count up from the bottom edge. For a detail row of 420 by 150 with a font height of
    // 14, line is 28 and top 122: the icon sits at y 86, the name is 236 wide from x 64, the price
    // starts at x 300, and the description fills the 122 below.
    const float width = layout.clientWidth, height = layout.clientHeight;
    const float icon = IsDetail(row) ? ICON : std::min(ICON, height);
    const float line = std::max(MIN_ROW, FrameGetFontHeight(row) * 2);
    const float top = std::max(height - std::min(line, height), 0.0f);
    FrameSetRect(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_ICON), Vec2{0, std::max(height - icon, 0.0f)},
                 Vec2{icon, icon});
    // In a narrow row the name gives up its width first, down to zero.
    const float nameWidth = std::max(width - icon - PRICE_WIDTH, 0.0f);
    FrameSetRect(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_NAME), Vec2{icon, top}, Vec2{nameWidth, line});
    for (uint32_t code : {VN_GUILD_SERVICE_ROW_CHILD_OWNED, VN_GUILD_SERVICE_ROW_CHILD_PRICE})
        FrameSetRect(FrameGetChild(row, code), Vec2{icon + nameWidth, top}, Vec2{std::min(PRICE_WIDTH, width), line});
    if (uint32_t highlight = FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_HIGHLIGHT))
        FrameSetRect(highlight, Vec2{0, 0}, Vec2{width, height});
    if (uint32_t description = FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_DESCRIPTION))
        FrameSetRect(description, Vec2{icon, 0}, Vec2{std::max(width - icon, 0.0f), top});
}

}  // namespace vnguildservicerow

// Cases that break go on to FrameDefProc as well; those that return 0 end here.
uint32_t VnGuildServiceRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnguildservicerow;
    const uint32_t row = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ICON_ART, art);
        s_iconImageList = FrameImageListCreate(19, 7, 18, Coord2u(64, 64), Coord2u(256, 256), art, ICONS);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_iconImageList);
        s_iconImageList = nullptr;
        break;
    // The creation data points to the create parameter's pointer, hence the double dereference.
    case FRAME_MSG_CREATE: Create(hdr, **static_cast<const VnGuildServiceRowCreate* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(static_cast<ServiceRow*>(*hdr->param));
        *hdr->param = nullptr;
        break;
    case CTL_FRAMELIST_ITEM_DESELECTED: Select(row, false); return 0;
    case CTL_FRAMELIST_ITEM_SELECTED: Select(row, true); return 0;
    case VN_GUILD_SERVICE_ROW_MSG_SET_OWNED:
        // Reduced to 0 or 1, so that SetOwned's comparison sees a change only when the state
        // really differs.
        SetOwned(row, *static_cast<ServiceRow*>(*hdr->param), uint32_t(reinterpret_cast<uintptr_t>(data)) != 0);
        return 0;
    case VN_GUILD_SERVICE_ROW_MSG_SET_SERVICE: SetService(row, uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    case FRAME_MSG_MOUSE_DOWN:
        // A press on the detail row is not reported and takes the default handling.
        if (!IsDetail(row)) {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            FrameNotify(row, (mouse.doubleClick & 1) ? VN_GUILD_SERVICE_ROW_NOTIFY_DOUBLE_PRESSED
                                                     : VN_GUILD_SERVICE_ROW_NOTIFY_PRESSED,
                        0, nullptr);
            return 0;
        }
        break;
    case FRAME_MSG_MOUSE_OVER:
        if (uint32_t highlight = FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_HIGHLIGHT))
            FrameSendMessage(highlight, GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
        break;
    case FRAME_MSG_LAYOUT: Layout(row, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // With a font height of 14 a list row is max(24, 28) + 4 = 32 high.
        const float height = IsDetail(row) ? DETAIL_HEIGHT : std::max(MIN_ROW, 2 * FrameGetFontHeight(row)) + 4;
        *measure.result = Vec2{std::max(measure.availWidth, 0.0f), height};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
