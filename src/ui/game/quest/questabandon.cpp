// QuestAbandonConfirmProc of questlog.h: the message box that asks before a quest is abandoned, and
// the quest it asks about.
#include "engine/controls/ctl.h"
#include "ui/game/quest/questlog.h"
#include "ui/uictlskins.h"

namespace questabandon {

class AbandonConfirm : public CtlInstance {
public:
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case QUEST_CONFIRM_MSG_GET_TAG: *static_cast<QuestTag*>(data) = m_tag; break;
        case QUEST_CONFIRM_MSG_SET_TAG: m_tag = *static_cast<const QuestTag*>(data); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    QuestTag m_tag = QUEST_TAG_NONE;
};

}  // namespace questabandon

uint32_t QuestAbandonConfirmProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<questabandon::AbandonConfirm, UiCtlMsgBoxProc>(hdr, data, result);
}
