// The view's trade requests and trade memory of gmviewtrade.h.
#include "ui/game/gmviewtrade.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/trade/tradecli.h"
#include "ui/game/dialog/gmtrade.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmint.h"
#include "ui/game/gmviewint.h"

namespace {

const uint32_t TEXT_DROP_WHILE_TRADING = 1111;
const uint32_t TEXT_DROP_AFTER_TRADE = 1112;

}  // namespace

bool GmViewTradeRequested(uint32_t view, uint32_t, void* data) {
    const AgentId agent = *static_cast<const AgentId*>(data);
    if (!AvValidate(agent)) {
        LogMsg(GM_LOG_WARNING, "GmView: trade request with agent %u, which has no view; ignored", agent);
        return true;
    }
    const uint32_t player = AvCharGetPlayerId(agent);
    // Player 0 means the agent is no player's character. Ruling it out here also keeps the partner
    // comparison below from matching on its initial 0.
    if (!player) {
        LogMsg(GM_LOG_WARNING, "GmView: trade request with agent %u, which has no player; ignored", agent);
        return true;
    }
    if (const uint32_t trade = GmDialogGetFrame(view, DLG_TRADE)) {
        uint32_t partner = 0;
        FrameSendMessage(trade, GM_TRADE_MSG_GET_PARTNER, nullptr, &partner);
        // The partner asked first: asking back takes up their request.
        if (partner == player) {
            FrameSendMessage(trade, GM_TRADE_MSG_PRESS_VIEW, nullptr, nullptr);
            return true;
        }
        // The old trade's window is hidden and the trade closed before the new request goes out,
        // so the two do not overlap.
        GmDialogShow(view, DLG_TRADE, false, nullptr);
        TradeCliClose();
    }
    CharCliRequestTrade(agent);
    return true;
}

// Stores only the time of the end; GmViewTradeDropWarning measures the calm period from it.
void GmViewTradeEnded() {
    IGmViewGet()->lastTradeMs = TimeGetMs();
}

uint32_t GmViewTradeDropWarning(uint32_t view) {
    // Stays 0 when there is no trade window to ask, so the decision then rests on the time since
    // the last trade.
    uint32_t trading = 0;
    if (const uint32_t trade = GmDialogGetFrame(view, DLG_TRADE))
        FrameSendMessage(trade, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &trading);
    // A running trade is tested first and so takes precedence over a recently ended one.
    if (trading)
        return TEXT_DROP_WHILE_TRADING;
    // Compares elapsed time, not clock readings: 59999 ms after the trade still warns, 60000 ms no
    // longer does.
    if (int32_t(TimeGetMs() - IGmViewGet()->lastTradeMs) < int32_t(GM_VIEW_TRADE_CALM_MS))
        return TEXT_DROP_AFTER_TRADE;
    return 0;
}
