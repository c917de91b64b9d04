// The guild services page of vnguildservices.h.
#include "ui/game/vendor/vnguildservices.h"

#include <algorithm>

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "ui/game/vendor/vnguildrequest.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace vnguildservices {

// Runs the purchase of guild services: the offer's two masks become list rows and the owned state,
// and the selected service drives both the detail row and the Buy button. Selection, gold changes
// and request results all lead back to UpdateButton, which takes its answer from
// VnGuildServicesBuyTip. Buy repeats that check, records the service and sends the request; the
// page then waits for OnRequestDone or OnRequestFailed. GUILD_SERVICES, one past the last id,
// means no service throughout.
const TextId TEXT_HELP = 985, TEXT_BUY = 982, TEXT_EXIT = 967, TEXT_BOUGHT = 1834;
const TextId TEXT_TIP_OWNED = 984, TEXT_TIP_GOLD = 983;
const uint32_t COMM_TYPE_VENDOR = 10;
const uint32_t LIST_PAGE_STYLE = 0x18000;
const float WIDTH = 420, HEIGHT = 520, LINE = 24, BUTTON_WIDTH = 110, HELP_HEIGHT = 48, DETAIL_HEIGHT = 150;

bool IsService(uint32_t service) {
    return service >= 1 && service < GUILD_SERVICES;
}

// The range check comes first and keeps the shift within the mask's width. A mask of 0x0A has bits
// 1 and 3 set, so services 1 and 3 are owned.
bool IsOwned(uint32_t ownedMask, uint32_t service) {
    return IsService(service) && (ownedMask >> service & 1);
}

const wchar_t* ServiceName(uint32_t service) {
    return TextEncode(VnGuildServiceGetLook(service).name);
}

// m_owned is the page's own record of what the guild has; the rows hold copies of the flag that
// must be updated along with it. m_pendingService names a service only between Buy and the
// request's result.
class VnGuildServices : public VnPage {
public:
    VnGuildServices()
        : VnPage(CHAR_TRANSACTION_GUILD_ADD_SERVICE, VN_GUILD_SERVICES_CHILD_ERROR, VN_GUILD_SERVICES_CHILD_BUY, 0) {}

    void OnCreate(void* data) override {
        const auto& offer = *reinterpret_cast<const CharCliDialogMessage<CharCliDialogWordPair>*>(BeginPage(data));
        // Has to be set before AddRows, which reads it for each row's owned flag.
        m_owned = offer.tail.b;
        const uint32_t frame = ThisFrame();
        // The gold message arrives in OnPageMessage, where the button is judged anew against the
        // new amount.
        FrameSubscribe(frame, UI_MSG_ITEM_GOLD_CHANGED);
        CtlTextSetCodedText(FrameCreate(frame, 0, VN_GUILD_SERVICES_CHILD_HELP, CtlTextProc, nullptr, nullptr),
                            TextEncode(TEXT_HELP));
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_GUILD_SERVICES_CHILD_BUY, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_BUY)), nullptr);
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_GUILD_SERVICES_CHILD_EXIT, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_EXIT)), nullptr);
        CtlViewChild page = {LIST_PAGE_STYLE, CtlFrameListSelectProc, nullptr};
        FramePushClass(FrameCreate(frame, 0, VN_GUILD_SERVICES_CHILD_LIST, UiCtlViewProc, &page, nullptr),
                       UiCtlBorderProc, 0);
        // The detail row starts without a service and is filled by UpdateDetail on the first
        // selection.
        VnGuildServiceRowCreate none = {GUILD_SERVICES, 0};
        FrameCreate(frame, VN_GUILD_SERVICE_ROW_STYLE_DETAIL, VN_GUILD_SERVICES_CHILD_DETAIL, VnGuildServiceRowProc,
                    &none, nullptr);
        // The rows come last, so a selection notified while they are added finds the button and
        // the detail row in place.
        AddRows(offer.tail.a);
        // Without a selection there was no notification to set the button, so it is done here;
        // otherwise OnChildNotify takes care of it.
        if (Selection() == GUILD_SERVICES) {
            UpdateButton();
            UpdateDetail();
        }
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void*, void*) override {
        if (hdr->msgId != UI_MSG_ITEM_GOLD_CHANGED)
            return false;
        UpdateButton();
        return true;
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_GUILD_SERVICES_CHILD_EXIT:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_GUILD_SERVICES_CHILD_BUY:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Buy();
            break;
        case VN_GUILD_SERVICES_CHILD_LIST:
            if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED || note.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
                UpdateButton();
                UpdateDetail();
            } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM &&
                       reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId ==
                           VN_GUILD_SERVICE_ROW_NOTIFY_DOUBLE_PRESSED) {
                // A double press goes through the button rather than straight to Buy, so both ways
                // of buying share one path.
                FrameSendMessage(Child(VN_GUILD_SERVICES_CHILD_BUY), CTLBTN_MSG_PRESS, nullptr, nullptr);
            }
            break;
        default: break;
        }
    }

    // Help on top, buttons at the bottom, the detail above the buttons when it needs no more than
    // half of the height between them, the list in the rest.
    void OnLayout(void* data) override {
        // At the page's own height of 520, top is 472 and bottom 30, leaving 442. The detail's 150
        // is within half of that, 221, so it is shown; bottom moves to 186 and the list gets 286.
        // The detail needs 300 between help and buttons, so it disappears below a height of 378.
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, top = std::max(layout.clientHeight - HELP_HEIGHT, 0.0f);
        FrameSetRect(Child(VN_GUILD_SERVICES_CHILD_HELP), Vec2{0, top}, Vec2{width, HELP_HEIGHT});
        FrameSetRect(Child(VN_GUILD_SERVICES_CHILD_EXIT), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
        FrameSetRect(Child(VN_GUILD_SERVICES_CHILD_BUY), Vec2{width - BUTTON_WIDTH, 0}, Vec2{BUTTON_WIDTH, LINE});
        float bottom = LINE * 1.25f;
        const float remaining = std::max(top - bottom, 0.0f);
        const bool detailFits = DETAIL_HEIGHT <= remaining / 2;
        FrameShow(Child(VN_GUILD_SERVICES_CHILD_DETAIL), detailFits);
        if (detailFits) {
            FrameSetRect(Child(VN_GUILD_SERVICES_CHILD_DETAIL), Vec2{0, bottom}, Vec2{width, DETAIL_HEIGHT});
            bottom += DETAIL_HEIGHT + LINE / 4;
        }
        FrameSetRect(Child(VN_GUILD_SERVICES_CHILD_LIST), Vec2{0, bottom}, Vec2{width, std::max(top - bottom, 0.0f)});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    // The list is the page inside the scrolling view; the child with the list code is the view.
    uint32_t List() const { return CtlViewGetPageFrame(Child(VN_GUILD_SERVICES_CHILD_LIST)); }

    // A row per offered service, lowest first; the server's bits outside the services are skipped.
    void AddRows(uint32_t offered) {
        // Each round clears the lowest set bit. An offer of 0x16 gives services 1, 2 and 4; bit 0
        // would be logged and skipped, since ids start at 1.
        for (uint32_t bits = offered; bits; bits &= bits - 1) {
            const uint32_t service = MathLowBitPos(bits);
            if (!IsService(service)) {
                LogMsg(VN_LOG_WARNING, "VnGuildServices: offered service %u is no guild service", service);
                continue;
            }
            VnGuildServiceRowCreate row = {service, IsOwned(m_owned, service)};
            // The service id serves as the item's code, which is what lets Selection and
            // OnRequestDone go between rows and services without a table.
            CtlFrameListAddItem(List(), 0, service, VnGuildServiceRowProc, &row);
        }
    }

    uint32_t Selection() const {
        const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
        return selection.hasSelection && IsService(selection.code) ? selection.code : GUILD_SERVICES;
    }

    // Must be called after any change to the selection, m_owned, the gold or the pending state.
    // While a request is pending no tip is worked out and an earlier one is cleared.
    void UpdateButton() {
        const uint32_t button = Child(VN_GUILD_SERVICES_CHILD_BUY);
        const uint32_t selection = Selection();
        const wchar_t* tip = nullptr;
        if (!IsRequestPending() && selection != GUILD_SERVICES)
            tip = VnGuildServicesBuyTip(selection, m_owned, VnCarriedGold());
        // The size is in bytes and includes the terminating null.
        if (tip)
            FrameSetTooltip(button, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
        else
            FrameClearTooltip(button);
        // A null tip alone is not enough, because VnGuildServicesBuyTip also returns null for no
        // service.
        AllowAction(selection != GUILD_SERVICES && !tip);
    }

    // With nothing selected the detail row is left showing what it had.
    void UpdateDetail() {
        const uint32_t detail = Child(VN_GUILD_SERVICES_CHILD_DETAIL);
        const uint32_t selection = Selection();
        if (selection != GUILD_SERVICES) {
            FrameSendMessage(detail, VN_GUILD_SERVICE_ROW_MSG_SET_SERVICE, reinterpret_cast<void*>(uintptr_t(selection)),
                             nullptr);
            FrameSendMessage(detail, VN_GUILD_SERVICE_ROW_MSG_SET_OWNED,
                             reinterpret_cast<void*>(uintptr_t(IsOwned(m_owned, selection))), nullptr);
        }
    }

    void Buy() {
        const uint32_t selection = Selection();
        // The button is off otherwise; a press message sent while it is off changes nothing.
        if (IsRequestPending() || selection == GUILD_SERVICES ||
            VnGuildServicesBuyTip(selection, m_owned, VnCarriedGold()))
            return;
        // Recorded before the request goes out, because the selection may have moved by the time
        // the result arrives. One field is enough, as Buy returns early while a request is
        // pending.
        m_pendingService = selection;
        RequestSent();
        UpdateButton();
        VnGuildRequestService(selection, ConstGuildGetService(selection).price);
    }

    void OnRequestFailed(uint32_t) override {
        m_pendingService = GUILD_SERVICES;
        UpdateButton();
    }

    // The guild owns the service now: its row says so, the chat tells the player.
    void OnRequestDone() override {
        // Works on the service that was bought, not on the current selection.
        const uint32_t service = m_pendingService;
        m_pendingService = GUILD_SERVICES;
        if (uint32_t row = CtlFrameListGetItemFrameId(List(), service))
            FrameSendMessage(row, VN_GUILD_SERVICE_ROW_MSG_SET_OWNED, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
        CommCliPrint(COMM_TYPE_VENDOR,
                     TextEncodeArgs(TEXT_BOUGHT, TEXT_PARAM_SEG1, ServiceName(service), TEXT_PARAM_END));
        // The detail and the button both read m_owned, so the bit must be set before they are
        // updated; the button then changes to the owned tip if this service is still selected.
        m_owned |= 1u << service;
        if (Selection() == service)
            UpdateDetail();
        UpdateButton();
    }

    uint32_t m_owned = 0;
    uint32_t m_pendingService = GUILD_SERVICES;
};

}  // namespace vnguildservices

// Services 1 to 11 have their texts in pairs, name then description: service 3 gives 990, 991 and
// icon 2. Service 12 takes the first entry of the table, so raising GUILD_SERVICES calls for a new
// entry there.
VnGuildServiceLook VnGuildServiceGetLook(uint32_t service) {
    // Services 12 to 14 came later: their texts and icons stand apart.
    static const VnGuildServiceLook s_later[] = {{79112, 79113, 13}, {79114, 79115, 11}, {79116, 79117, 12}};
    if (service >= 1 && service <= 11)
        return {986 + 2 * (service - 1), 987 + 2 * (service - 1), service - 1};
    if (service >= 12 && service < GUILD_SERVICES)
        return s_later[service - 12];
    return {TEXTSTRS, TEXTSTRS, VN_GUILD_SERVICE_NO_ICON};
}

// Ownership is tested before gold, so an owned service gets the owned tip however little gold is
// carried.
const wchar_t* VnGuildServicesBuyTip(uint32_t service, uint32_t ownedMask, uint32_t carriedGold) {
    using namespace vnguildservices;
    if (!IsService(service))
        return nullptr;
    if (IsOwned(ownedMask, service))
        return TextEncodeArgs(TEXT_TIP_OWNED, TEXT_PARAM_SEG1, ServiceName(service), TEXT_PARAM_END);
    const uint32_t price = ConstGuildGetService(service).price;
    if (carriedGold >= price)
        return nullptr;
    // Carried gold is below the price here, so the unsigned difference cannot wrap: 700 carried
    // against a price of 1000 reports 300 missing.
    return TextEncodeArgs(TEXT_TIP_GOLD, TEXT_PARAM_SEG1, ServiceName(service), TEXT_PARAM_SEG2,
                          ItemCliFormatGold(price - carriedGold, 0), TEXT_PARAM_END);
}

uint32_t VnGuildServicesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnguildservices::VnGuildServices>(hdr, data, result);
}
