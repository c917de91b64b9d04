// The vendor window of vnframe.h.
#include "ui/game/vendor/vnframe.h"

#include "base/rtl/log.h"
#include "engine/controls/ctlpage.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnacctname.h"
#include "ui/game/vendor/vnbuy.h"
#include "ui/game/vendor/vncollect.h"
#include "ui/game/vendor/vncraft.h"
#include "ui/game/vendor/vncustomize.h"
#include "ui/game/vendor/vnguildadjustfaction.h"
#include "ui/game/vendor/vnguildregister.h"
#include "ui/game/vendor/vnguildservices.h"
#include "ui/game/vendor/vnguildtabard.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/game/vendor/vnsell.h"
#include "ui/game/vendor/vntradebuy.h"
#include "ui/game/vendor/vntradesell.h"
#include "ui/game/vendor/vnunlockhero.h"
#include "ui/game/vendor/vnunlockitem.h"
#include "ui/game/vendor/vnunlockskill.h"
#include "ui/uictlbase.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t PAGES_STYLE = 0x2280;

struct ServicePage {
    FrameProc proc;  // null: the kind has no page
    TextId title;
};

const ServicePage s_servicePages[CHAR_TRANSACTIONS] = {
    {VnAcctNameProc, 58765},
    {VnBuyProc, 964},
    {VnCollectProc, 968},
    {VnCraftProc, 972},
    {VnCustomizeProc, 977},
    {VnGuildServicesProc, 980},
    {VnGuildAdjustFactionProc, 1008},
    {nullptr, TEXTSTRS},
    {VnGuildRegisterProc, 1023},
    {VnGuildTabardProc, 1036},
    {VnLearnSkillProc, 1038},
    {VnSellProc, 1045},
    {VnTradeBuyProc, 1049},
    {VnTradeSellProc, 1056},
    {VnUnlockHeroProc, 36206},
    {VnUnlockItemProc, 1071},
    {VnUnlockSkillProc, 1077},
};

class VnFrame : public UiCtlBase {
public:
    void OnCreate(void*) override {
        FrameCreate(ThisFrame(), PAGES_STYLE, VN_FRAME_CHILD_PAGES, UiCtlPagesProc, nullptr, nullptr);
    }

    // Pages are never taken away, so the count names the next page's code.
    void AddService(const VnServiceRecord* record) {
        if (!record) {
            LogMsg(VN_LOG_WARNING, "VnFrame: an offer without its record adds no page");
            return;
        }
        if (record->kind >= CHAR_TRANSACTIONS || !s_servicePages[record->kind].proc) {
            LogMsg(VN_LOG_WARNING, "VnFrame: service kind %u has no page", record->kind);
            return;
        }
        const ServicePage& page = s_servicePages[record->kind];
        // The page reads the record while it is created, within this call.
        CtlPageAddPage(Pages(), CtlPageAdd{TextEncode(page.title), 0, m_pageCount, page.proc,
                                           const_cast<VnServiceRecord*>(record)});
        ++m_pageCount;
        FrameUpdateLayout(ThisFrame());
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode != VN_FRAME_CHILD_PAGES)
            return;
        if (note.notifyId == CTL_PAGE_NOTIFY_CHANGED) {
            // Pages that keep live state (the traders' quotes) learn that the player looked away.
            for (uint32_t code = 0; code < m_pageCount; ++code)
                FrameSendMessage(CtlPageGetPageFrame(Pages(), code), VN_PAGE_MSG_TAB_SWITCHED, nullptr, nullptr);
        } else if (note.notifyId == CTL_PAGE_NOTIFY_PAGE) {
            const auto* page = reinterpret_cast<const CtlPageNotify*>(note.value);
            if (page && page->notifyId == VN_PAGE_NOTIFY_CLOSE)
                FrameDestroy(ThisFrame());
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        FrameSetRect(Pages(), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
    }

    void OnMeasure(void* data) override {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        FrameMeasure(measure.result, Pages(), Vec2{measure.availWidth, measure.availHeight});
    }

private:
    uint32_t Pages() const { return FrameGetChild(ThisFrame(), VN_FRAME_CHILD_PAGES); }

    uint32_t m_pageCount = 0;
};

}  // namespace

uint32_t VnFrameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == VN_FRAME_MSG_ADD_SERVICE && *hdr->param) {
        UiCtlInstanceFromParam<VnFrame>(hdr)->AddService(static_cast<const VnServiceRecord*>(data));
        return 0;
    }
    return UiCtlInstance<VnFrame>(hdr, data, result);
}
