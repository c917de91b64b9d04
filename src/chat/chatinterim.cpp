// The interim operations of chatinterim.h.
#include "chat/chatinterim.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"

// Logs each chat log or name refresh call and keeps no state, so the calls need no order.
void ChatLogEnable() {
    LogMsg(0, "ChatLogEnable (interim)");
}

void ChatLogDisable() {
    LogMsg(0, "ChatLogDisable (interim)");
}

void ChatLogReset() {
    LogMsg(0, "ChatLogReset (interim)");
}

void ChatLogResetEntries() {
    LogMsg(0, "ChatLogResetEntries (interim)");
}

void ChatLogAddLine(const wchar_t* text, uint32_t channel) {
    ASSERT(text);
    // Only the channel is logged; the text is checked but left out.
    LogMsg(0, "ChatLogAddLine (interim) channel %u", channel);
}

void ChatEditRefreshNames() {
    LogMsg(0, "ChatEditRefreshNames (interim)");
}
