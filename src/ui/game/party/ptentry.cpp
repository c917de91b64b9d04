// The entries' shared status bar of ptentryint.h.
#include "engine/frame/frinput.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/party/ptentryint.h"
#include "ui/game/party/ptutil.h"

namespace {

const uint32_t ENTRY_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;

}  // namespace

// The bits of clearStyle are removed last, so they win over the shared style as well: a clearStyle
// of 0x100 leaves 0x200 of PT_ENTRY_STATUS_STYLE.
uint32_t IPtEntryCreateStatus(uint32_t frameId, uint32_t agent, uint32_t clearStyle) {
    uint32_t style = (PtGetAgentStatusStyle(frameId) | PT_ENTRY_STATUS_STYLE) & ~clearStyle;
    return FrameCreate(frameId, style, PT_ENTRY_CHILD_STATUS, PtAgentStatusProc, reinterpret_cast<void*>(uintptr_t(agent)),
                       nullptr);
}

// Disabling clears every mouse flag, not just the two that enabling sets.
void IPtEntryEnable(uint32_t frameId, bool enabled) {
    if (enabled)
        FrameSetMouseFlags(frameId, ENTRY_MOUSE_FLAGS, 0);
    else
        FrameSetMouseFlags(frameId, 0, ~0u);
    FrameEnable(FrameGetChild(frameId, PT_ENTRY_CHILD_STATUS), enabled);
}

void IPtEntryShowSelected(uint32_t frameId, uint32_t selected) {
    FrameSendMessage(FrameGetChild(frameId, PT_ENTRY_CHILD_STATUS), AGENT_STATUS_MSG_SET_TARGETED, &selected, nullptr);
}

// The selection lives on this stack frame and is passed by address: a receiver that wants it after
// the notification returns must copy it.
void IPtEntryRequestSelection(uint32_t frameId, uint32_t memberType, uint32_t selected, uint32_t id) {
    PtSelection selection = {memberType, selected, id};
    FrameNotify(frameId, PT_ITEM_NOTIFY_SELECT, uintptr_t(&selection), nullptr);
}
