// The non-player line of gmagentdialogue.h.
#include "ui/game/dialog/gmagentdialogue.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmqueueitem.h"
#include "ui/uiapi.h"
#include "ui/uictlborder.h"
#include "ui/uictltip.h"

namespace {

const uint32_t DIALOGUE_TIP_FLAGS = 1;
const uint32_t DIALOGUE_TEXT_STYLE = 0x300;
const int32_t DIALOGUE_NAME_STYLE = 8;
const int32_t DIALOGUE_LINE_STYLE = 7;
// A newer line waiting hurries this one: it stays this long at most.
const float DIALOGUE_HURRIED_SECONDS = 4;
const float DIALOGUE_EXTRA_SECONDS = 1;
const uint32_t DIALOGUE_CLICK_BUTTON = 0;
const uint32_t DIALOGUE_SOUND = 175322;
const uint32_t DIALOGUE_CHAT_CHANNEL = 11;
// The chat records the line without a speech balloon over the speaker: this window shows it.
const uint32_t DIALOGUE_CHAT_QUIET = 1;

const float PORTRAIT_SIZE = 70;
const float PORTRAIT_GAP = 4;
const uint32_t PORTRAIT_BORDER_FLAGS = 1;
// A player's portrait composite already wears the items of its view: the doll dresses none of its own.
const uint32_t PORTRAIT_STYLE = DOLL_STYLE_OWN_BACKGROUND;
const uint32_t PORTRAIT_STYLE_PLAYER = DOLL_STYLE_OWN_BACKGROUND | DOLL_STYLE_NO_EQUIPMENT;
const DollInteraction PORTRAIT_STILL = {0, 0, DOLL_VIEWS};
const DollView PORTRAIT_VIEW = {DOLL_VIEW_WHOLE, 1};

class GmAgentDialogue : public GmQueueItem {
public:
    void OnCreate(void* data) override;
    void OnChildNotify(void* data) override;
    void OnMouseDown(void* data) override;
    void OnTime(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;
    void OnNewerWaiting();

private:
    float StaySeconds() override;
    void OnStart() override;
    void CreateText(uint32_t code, int32_t textStyle, const wchar_t* coded);
    void MakePortrait();
    void TellPortraitOpacity(uint32_t portrait) const;
    void RecordInChat() const;
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    float PortraitColumn() const;
    Vec2 Measured(uint32_t code, float width) const;
    Vec2 TextsSize(float width) const;

    uint32_t m_agentId = 0;
    uint32_t m_startMs = 0;
};

void GmAgentDialogue::OnCreate(void* data) {
    const CharCliGameDialogLine* line = *static_cast<const CharCliGameDialogLine* const*>(data);
    ASSERT_MSG(line, "msg.createParam");
    m_agentId = line->agent;
    SetSeconds(float(line->displayMs) / 1000);
    CreateText(GM_AGENT_DIALOGUE_CHILD_NAME, DIALOGUE_NAME_STYLE, line->name);
    CreateText(GM_AGENT_DIALOGUE_CHILD_LINE, DIALOGUE_LINE_STYLE, line->text);
    // Without a line nothing would ever tell its time, and the queue would wait for it forever.
    if (!Child(GM_AGENT_DIALOGUE_CHILD_LINE) && !Seconds())
        SetSeconds(GmGetTextDisplayTime(L""));
    FrameSetOpacity(ThisFrame(), 0);
    MakePortrait();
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

// A speaker without a character view shows the line without a portrait.
void GmAgentDialogue::MakePortrait() {
    const uint32_t frame = ThisFrame();
    if (Child(GM_AGENT_DIALOGUE_CHILD_PORTRAIT))
        return;
    HComposite composite = GmAgentPortraitComposite(m_agentId);
    if (!composite) {
        FrameUnsubscribe(frame, FRAME_MSG_TIME);
        return;
    }
    const uint32_t style = AvCharIsPlayer(m_agentId) ? PORTRAIT_STYLE_PLAYER : PORTRAIT_STYLE;
    const uint32_t portrait = FrameCreate(frame, style, GM_AGENT_DIALOGUE_CHILD_PORTRAIT, GmDollProc, nullptr, nullptr);
    FramePushClass(portrait, UiCtlBorderProc, PORTRAIT_BORDER_FLAGS);
    FrameSendMessage(portrait, DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&PORTRAIT_STILL), nullptr);
    if (!GmDollDressAsRecorded(portrait, m_agentId)) {
        DollComposite figure = {composite};
        FrameSendMessage(portrait, DOLL_MSG_SET_COMPOSITE, &figure, nullptr);
    }
    HandleClose(composite);
    FrameSendMessage(portrait, DOLL_MSG_SET_VIEW, const_cast<DollView*>(&PORTRAIT_VIEW), nullptr);
    TellPortraitOpacity(portrait);
    FrameSubscribe(frame, FRAME_MSG_TIME);
}

// The portrait draws in 3D, past the window's fades: it follows the window's opacity.
void GmAgentDialogue::TellPortraitOpacity(uint32_t portrait) const {
    float opacity = FrameGetOpacity(ThisFrame());
    FrameSendMessage(portrait, DOLL_MSG_SET_OPACITY, &opacity, nullptr);
}

void GmAgentDialogue::OnTime(void*) {
    if (const uint32_t portrait = Child(GM_AGENT_DIALOGUE_CHILD_PORTRAIT))
        TellPortraitOpacity(portrait);
}

// Its time is known once the line is decoded; the queue may have shown it before.
void GmAgentDialogue::OnChildNotify(void* data) {
    TakeReadingTime(data, GM_AGENT_DIALOGUE_CHILD_LINE);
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

void GmAgentDialogue::OnStart() {
    MakePortrait();
    UiPlaySound(DIALOGUE_SOUND, false);
    RecordInChat();
    m_startMs = TimeGetMs();
}

// The chat gets the texts as shown: a malformed one was left out, and a line left out is not
// written at all.
void GmAgentDialogue::RecordInChat() const {
    const uint32_t lineText = Child(GM_AGENT_DIALOGUE_CHILD_LINE);
    if (!lineText)
        return;
    TArray<wchar_t> line;
    CtlTextMlGetCodedText(lineText, &line);
    TArray<wchar_t> name;
    if (const uint32_t nameText = Child(GM_AGENT_DIALOGUE_CHILD_NAME))
        CtlTextMlGetCodedText(nameText, &name);
    CharCliChatServerMessageLine chat = {DIALOGUE_CHAT_CHANNEL, line.Ptr(), name.Count() ? name.Ptr() : L"", m_agentId,
                                         DIALOGUE_CHAT_QUIET};
    FrameBroadcast(UI_MSG_CHAT_SERVER_MESSAGE, &chat, 0);
}

// A double click on the line puts it away.
void GmAgentDialogue::OnMouseDown(void* data) {
    const FrameMsgMouse& mouse = *static_cast<const FrameMsgMouse*>(data);
    if (mouse.button == DIALOGUE_CLICK_BUTTON && (mouse.doubleClick & 1) && mouse.over)
        FrameDestroy(ThisFrame());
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

// The portrait and the gap after it; nothing without a portrait.
float GmAgentDialogue::PortraitColumn() const {
    return Child(GM_AGENT_DIALOGUE_CHILD_PORTRAIT) ? PORTRAIT_SIZE + PORTRAIT_GAP : 0;
}

Vec2 GmAgentDialogue::Measured(uint32_t code, float width) const {
    Vec2 size = {0, 0};
    if (const uint32_t child = Child(code))
        FrameMeasure(&size, child, Vec2{std::max(width, 0.0f), 0});
    return size;
}

// The name above the line, a font height between them.
Vec2 GmAgentDialogue::TextsSize(float width) const {
    const Vec2 name = Measured(GM_AGENT_DIALOGUE_CHILD_NAME, width);
    const Vec2 line = Measured(GM_AGENT_DIALOGUE_CHILD_LINE, width);
    const float gap = name.y > 0 && line.y > 0 ? FrameGetFontHeight(ThisFrame()) : 0;
    return Vec2{std::max(name.x, line.x), name.y + gap + line.y};
}

void GmAgentDialogue::OnMeasure(void* data) {
    const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
    const float column = PortraitColumn();
    const Vec2 texts = TextsSize(measure.availWidth > 0 ? std::max(measure.availWidth - column, 0.0f) : 0);
    *measure.result = {column + texts.x, std::max(column ? PORTRAIT_SIZE : 0, texts.y)};
}

// The portrait at the top of its side, the texts from the top in the rest.
void GmAgentDialogue::OnLayout(void* data) {
    const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
    const float column = PortraitColumn();
    const bool right = FrameTestStyles(ThisFrame(), GM_AGENT_DIALOGUE_STYLE_PORTRAIT_RIGHT) != 0;
    const float textWidth = std::max(layout.clientWidth - column, 0.0f);
    const float textLeft = right ? 0 : column;
    if (const uint32_t portrait = Child(GM_AGENT_DIALOGUE_CHILD_PORTRAIT)) {
        FrameSetRect(portrait,
                     Vec2{right ? layout.clientWidth - PORTRAIT_SIZE : 0, layout.clientHeight - PORTRAIT_SIZE},
                     Vec2{PORTRAIT_SIZE, PORTRAIT_SIZE});
    }
    float top = layout.clientHeight;
    if (const uint32_t name = Child(GM_AGENT_DIALOGUE_CHILD_NAME)) {
        const Vec2 size = Measured(GM_AGENT_DIALOGUE_CHILD_NAME, textWidth);
        FrameSetRect(name, Vec2{textLeft, top - size.y}, Vec2{textWidth, size.y});
        top -= size.y + FrameGetFontHeight(ThisFrame());
    }
    if (const uint32_t line = Child(GM_AGENT_DIALOGUE_CHILD_LINE)) {
        const Vec2 size = Measured(GM_AGENT_DIALOGUE_CHILD_LINE, textWidth);
        FrameSetRect(line, Vec2{textLeft, top - size.y}, Vec2{textWidth, size.y});
    }
}

}  // namespace

uint32_t GmAgentDialogueProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        FrameBaseQuery* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlTipProc;
        query->baseFlags = DIALOGUE_TIP_FLAGS;
        break;
    }
    case UI_FRAME_QUEUE_MSG_WAITING:
        UiCtlInstanceFromParam<GmAgentDialogue>(hdr)->OnNewerWaiting();
        return 0;
    default:
        break;
    }
    return GmQueueItemProc<GmAgentDialogue>(hdr, data, result);
}
