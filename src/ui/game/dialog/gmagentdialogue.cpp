// The non-player line of gmagentdialogue.h.
#include "ui/game/dialog/gmagentdialogue.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmqueueitem.h"

namespace {

const uint32_t DIALOGUE_TEXT_STYLE = 0x300;
const int32_t DIALOGUE_NAME_STYLE = 8;
const int32_t DIALOGUE_LINE_STYLE = 7;
// A newer line waiting hurries this one: it stays this long at most.
const float DIALOGUE_HURRIED_SECONDS = 4;
const float DIALOGUE_EXTRA_SECONDS = 1;
const uint32_t DIALOGUE_CLICK_BUTTON = 0;

class GmAgentDialogue : public GmQueueItem {
public:
    void OnCreate(void* data) override;
    void OnChildNotify(void* data) override;
    void OnMouseDown(void* data) override;
    void OnNewerWaiting();

private:
    float StaySeconds() override;
    void OnStart() override;
    void CreateText(uint32_t code, int32_t textStyle, const wchar_t* coded);

    uint32_t m_agentId = 0;
    uint32_t m_startMs = 0;
};

void GmAgentDialogue::OnCreate(void* data) {
    const GmAgentDialogueLine* line = *static_cast<const GmAgentDialogueLine* const*>(data);
    ASSERT_MSG(line, "msg.createParam");
    m_agentId = line->agentId;
    SetSeconds(float(line->displayMs) / 1000);
    CreateText(GM_AGENT_DIALOGUE_CHILD_NAME, DIALOGUE_NAME_STYLE, line->codedName);
    CreateText(GM_AGENT_DIALOGUE_CHILD_LINE, DIALOGUE_LINE_STYLE, line->codedLine);
    // Without a line nothing would ever tell its time, and the queue would wait for it forever.
    if (!FrameGetChild(ThisFrame(), GM_AGENT_DIALOGUE_CHILD_LINE) && !Seconds())
        SetSeconds(GmGetTextDisplayTime(L""));
    FrameSetOpacity(ThisFrame(), 0);
}

void GmAgentDialogue::CreateText(uint32_t code, int32_t textStyle, const wchar_t* coded) {
    if (!coded || !coded[0])
        return;
    if (!TextValidateCoded(coded)) {
        LogMsg(1, "GmAgentDialogue: agent %u sent a malformed text; shown without it", m_agentId);
        return;
    }
    const uint32_t child =
        FrameCreate(ThisFrame(), DIALOGUE_TEXT_STYLE, code, CtlTextMlProc, const_cast<wchar_t*>(coded), nullptr);
    FrameSetTextStyle(child, textStyle);
    FrameSetMouseFlags(child, 0, ~0u);
}

// Its time is known once the line is decoded; the queue may have shown it before.
void GmAgentDialogue::OnChildNotify(void* data) {
    const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
    if (notify.childCode != GM_AGENT_DIALOGUE_CHILD_LINE || notify.notifyId != CTLTEXTML_NOTIFY_DECODED || Seconds())
        return;
    TArray<wchar_t> decoded;
    CtlTextMlGetDecodedText(notify.childId, &decoded);
    SetSeconds(GmGetTextDisplayTime(decoded.Count() ? decoded.Ptr() : L""));
    StartIfShown();
}

float GmAgentDialogue::StaySeconds() {
    uint32_t behind = 0;
    FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_IS_BEHIND, 0, &behind);
    if (behind && Seconds() > DIALOGUE_HURRIED_SECONDS)
        SetSeconds(DIALOGUE_HURRIED_SECONDS);
    else
        SetSeconds(Seconds() + DIALOGUE_EXTRA_SECONDS);
    return Seconds();
}

// A double click on the line puts it away.
void GmAgentDialogue::OnMouseDown(void* data) {
    const FrameMsgMouse& mouse = *static_cast<const FrameMsgMouse*>(data);
    if (mouse.button == DIALOGUE_CLICK_BUTTON && (mouse.doubleClick & 1) && mouse.over)
        FrameDestroy(ThisFrame());
}

void GmAgentDialogue::OnStart() {
    m_startMs = TimeGetMs();
}

// A newer line hurries the shown one to end at most its hurried time after its start.
void GmAgentDialogue::OnNewerWaiting() {
    if (!UiFrameQueueIsShown(ThisFrame()))
        return;
    const float elapsed = float(int32_t(TimeGetMs() - m_startMs)) / 1000;
    if (elapsed >= DIALOGUE_HURRIED_SECONDS) {
        End();
        return;
    }
    if (Seconds() <= DIALOGUE_HURRIED_SECONDS)
        return;
    SetSeconds(DIALOGUE_HURRIED_SECONDS - elapsed);
    RestartTimer(Seconds());
}

}  // namespace

uint32_t GmAgentDialogueProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_FRAME_QUEUE_MSG_WAITING) {
        UiCtlInstanceFromParam<GmAgentDialogue>(hdr)->OnNewerWaiting();
        return 0;
    }
    return GmQueueItemProc<GmAgentDialogue>(hdr, data, result);
}
