// The henchman entry of ptentries.h.
#include "base/rtl/assertion.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "ui/game/party/ptentries.h"
#include "ui/game/party/ptentryint.h"
#include "ui/game/party/ptutil.h"

namespace {

// Wraps the shared status child: it fills the whole frame, its clicks become selection requests
// for this henchman, and the selection messages that come back drive the highlight.
class PtHenchman : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const auto* msg = static_cast<const PartyCliUiEntry*>(createParam);
        ASSERT_MSG(msg, "msg.createParam");
        const auto* henchman = static_cast<const PartyCliHenchman*>(msg->entry);
        ASSERT_MSG(henchman, "uiMsg.henchman");
        // Only the agent id is copied out of the create message; later messages need nothing else
        // from it.
        m_agentId = henchman->agent;
        IPtEntryCreateStatus(m_frameId, m_agentId, 0);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        // The enable state travels in the data pointer itself: null means disabled, anything else
        // enabled.
        case FRAME_MSG_ENABLE: IPtEntryEnable(m_frameId, data != nullptr); break;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            if (note.childCode == PT_ENTRY_CHILD_STATUS && note.notifyId == PT_ENTRY_STATUS_NOTIFY_CLICK)
                IPtEntryRequestSelection(m_frameId, MEMBER_TYPE_HENCHMAN, uint32_t(note.value), m_agentId);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(FrameGetChild(m_frameId, PT_ENTRY_CHILD_STATUS), Vec2{0, 0},
                         Vec2{layout.clientWidth, layout.clientHeight});
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            // The entry's size is whatever the status child wants in the space offered, which
            // matches the layout above, where that child gets the full client area.
            FrameMeasure(measure.result, FrameGetChild(m_frameId, PT_ENTRY_CHILD_STATUS),
                         Vec2{measure.availWidth, measure.availHeight});
            return true;
        }
        case PT_ITEM_MSG_SELECTION: {
            const auto& selection = *static_cast<const PtSelection*>(data);
            // Type and id must both match, because a member of another type may carry the same
            // number as its id. A record for another member changes nothing here, yet still counts
            // as answered.
            if (selection.memberType == MEMBER_TYPE_HENCHMAN && selection.id == m_agentId)
                IPtEntryShowSelected(m_frameId, selection.selected);
            return true;
        }
        default: return false;
        }
        return false;
    }

private:
    uint32_t m_agentId = 0;
};

}  // namespace

uint32_t PtHenchmanProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtHenchman>(hdr, data, result);
}
