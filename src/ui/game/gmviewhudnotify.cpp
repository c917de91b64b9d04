// The heads-up panels' notifications of gmviewhudnotify.h.
#include "ui/game/gmviewhudnotify.h"

#include "client/agentview/avapi.h"
#include "engine/controls/ctlbtn.h"
#include "engine/event/event.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmlevelprogress.h"
#include "ui/game/gmviewint.h"

bool GmViewHudNotify(uint32_t view, const FrameNotifyRecord& notify) {
    // The tip after a level-up: the points are spent in the deck builder.
    if (notify.childCode == GM_VIEW_CHILD_LEVEL_PROGRESS && notify.notifyId == GM_LEVEL_PROGRESS_NOTIFY_TIP_CLICKED) {
        GmDialogShow(view, DLG_DECK_BUILDER, true, nullptr);
        return true;
    }
    if (notify.childCode == GM_VIEW_CHILD_TRADE_BUTTON && notify.notifyId == CTLBTN_NOTIFY_CLICK) {
        AgentId target = AvSelectGetTarget();
        FrameBroadcast(UI_MSG_TRADE_REQUEST, &target, 0);
        return true;
    }
    if (notify.childCode == GM_VIEW_CHILD_NOTICES && notify.notifyId == GM_VIEW_NOTICES_NOTIFY_QUIT) {
        EventQuitAll();
        return true;
    }
    return false;
}
