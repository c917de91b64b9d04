// GmBlurbProc of gmblurb.h: the card that lists the blurb lines and comes and goes with them.
#include "ui/game/gmblurb.h"

#include <algorithm>

#include "base/rtl/log.h"
#include "client/char/cli/chcliblurb.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/uiapi.h"
#include "ui/uictlbase.h"
#include "ui/uictltip.h"
#include "ui/uiframequeue.h"

namespace {

// Collects blurb lines in a list and asks the frame queue for screen time. A new line enqueues the
// card, the queue's shown message runs Show, and two timers lead from the shown time through the
// fade to the final hide notice. The card outlives each showing, so its flags carry work over to
// the next one: a postponed clearing of the list and a sound still to be played.
const uint32_t BLURB_CLASS_FLAGS = 0x20;
const uint32_t BLURB_LIST_STYLE = 0x4280;
const uint32_t BLURB_LINE_STYLE = 0;
const float BLURB_FADE_SECONDS = 1;
// Counted from the start of the fade-in. A card shown at second 0 is fully visible at 1, starts to
// fade at 21 and is reported hidden at 22.
const float BLURB_SHOWN_SECONDS = 21;
const float BLURB_MAX_WIDTH = 500;
const uint32_t SOUND_BLURB = 144773;

// Card flags.
const uint32_t FLAG_CLEAR_BEFORE_NEXT = 0x1;
// Set when a line starts an empty list or arrives while the card is off screen; Show plays the
// sound once and takes the flag back.
const uint32_t FLAG_SOUND_DUE = 0x2;

// The shown time, then the fade's end, after which the card leaves the screen.
enum BlurbTimer : uint32_t { TIMER_SHOWN, TIMER_FADED };

class GmBlurb : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnCloseQuery(void* result) override;
    void OnMouseDown(void* data) override;
    void OnMeasure(void* data) override;
    void OnTimer(void* data) override;

    void OnLineAdded(const CharCliBlurbLine& line);
    void OnCleared();
    void Show();
    void OnMayHide(uint32_t* result);

private:
    uint32_t List() const { return FrameGetChild(ThisFrame(), GM_BLURB_CHILD_LIST); }
    bool AddLine(const CharCliBlurbLine& line);
    void StopTimers() const;
    void FadeOut() const;
    void PutAway() const;

    uint32_t m_flags = 0;
    // Not reset when the list is cleared, so a new line does not reuse an earlier key.
    uint32_t m_nextLine = 0;  // the list's key of the next line
};

void GmBlurb::OnCreate(void*) {
    const uint32_t frame = ThisFrame();
    const uint32_t list = FrameCreate(frame, BLURB_LIST_STYLE, GM_BLURB_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
    FrameSetMouseFlags(list, 0, ~0u);
    FramePushClass(frame, UiCtlTipProc, UI_CTL_TIP_CLOSE_BOX);
    FrameSubscribe(frame, UI_MSG_BLURB_ADDED);
    FrameSubscribe(frame, UI_MSG_BLURB_CLEARED);
    CharCliBlurbLine line = {};
    // Takes over the lines the character client already holds. The list child must exist by now,
    // since AddLine looks it up.
    for (uint32_t index = 0; CharCliBlurbEnum(&index, &line);)
        AddLine(line);
    // With nothing to show, the card gives up its place so that later queue items are not held up.
    if (CtlFrameListIsEmpty(list))
        FrameNotify(frame, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
    FrameSetOpacity(frame, 0);
}

// Bullets mark lines only while there are two or more. False for a line without a text to show.
bool GmBlurb::AddLine(const CharCliBlurbLine& line) {
    // The null test comes first because the later ones read the text. A rejected line returns
    // before any pending clearing, so the old lines stay.
    if (!line.codedText || !line.codedText[0] || !TextValidateCoded(line.codedText)) {
        LogMsg(1, "GmBlurb: an empty or malformed blurb line; skipped");
        return false;
    }
    const uint32_t list = List();
    if ((m_flags & FLAG_CLEAR_BEFORE_NEXT) || (line.flags & CHAR_CLI_BLURB_CLEARS)) {
        CtlFrameListClear(list);
        m_flags &= ~FLAG_CLEAR_BEFORE_NEXT;
    }
    // Has to be read before the new line goes in, as the list is not empty afterwards.
    const bool first = CtlFrameListIsEmpty(list);
    if (first)
        m_flags |= FLAG_SOUND_DUE;
    CtlFrameListAddItem(list, BLURB_LINE_STYLE, m_nextLine++, GmBlurbLineProc, const_cast<CharCliBlurbLine*>(&line));
    uint32_t firstLine = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &firstLine, nullptr);
    // Only the first line is told. It gets 0 when it is alone and 1 once a second line joins it.
    FrameSendMessage(firstLine, GM_BLURB_LINE_MSG_SHOW_BULLET, reinterpret_cast<void*>(uintptr_t(!first)), nullptr);
    return true;
}

void GmBlurb::OnLineAdded(const CharCliBlurbLine& line) {
    if (!AddLine(line))
        return;
    // A card already on screen starts its time again. The sound then plays only if this line began
    // an empty list.
    if (UiFrameQueueIsShown(ThisFrame())) {
        Show();
        return;
    }
    m_flags |= FLAG_SOUND_DUE;
    FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_ENQUEUE, 0, nullptr);
}

void GmBlurb::StopTimers() const {
    FrameKillTimer(ThisFrame(), TIMER_SHOWN);
    FrameKillTimer(ThisFrame(), TIMER_FADED);
}

void GmBlurb::Show() {
    const uint32_t frame = ThisFrame();
    // A fade timer left from an earlier showing would otherwise hide the renewed card after a
    // second.
    StopTimers();
    FrameFadeOpacity(frame, 0, 1, BLURB_FADE_SECONDS, 0);
    FrameSetTimer(frame, TIMER_SHOWN, BLURB_SHOWN_SECONDS);
    if (m_flags & FLAG_SOUND_DUE) {
        m_flags &= ~FLAG_SOUND_DUE;
        UiPlaySound(SOUND_BLURB, false);
    }
    FrameActivate(frame);
}

// The card lives on after its fade, waiting for the next line.
void GmBlurb::FadeOut() const {
    StopTimers();
    FrameFadeOpacity(ThisFrame(), 1, 0, BLURB_FADE_SECONDS, 0);
    FrameSetTimer(ThisFrame(), TIMER_FADED, BLURB_FADE_SECONDS);
}

void GmBlurb::OnCleared() {
    // The old lines stay in the list so that they remain readable during the fade; AddLine removes
    // them when the next line comes.
    m_flags |= FLAG_CLEAR_BEFORE_NEXT;
    FadeOut();
    FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_LEAVE, 0, nullptr);
}

void GmBlurb::OnMayHide(uint32_t* result) {
    *result = 0;
    // Answers 0 for not yet and starts the fade; the hide notice follows from TIMER_FADED.
    FadeOut();
}

void GmBlurb::OnTimer(void* data) {
    switch (static_cast<const FrameMsgTimer*>(data)->code) {
    case TIMER_SHOWN:
        FadeOut();
        // Gives notice of leaving as the fade begins; the hide notice waits for the second timer.
        FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_LEAVE, 0, nullptr);
        break;
    case TIMER_FADED: FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_HIDE, 0, nullptr); break;
    default: break;
    }
}

void GmBlurb::PutAway() const {
    // Skips the fade, so a pending timer must not send its notices after the card is done.
    StopTimers();
    FrameSetOpacity(ThisFrame(), 0);
    FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
}

void GmBlurb::OnMouseDown(void* data) {
    const FrameMsgMouse& mouse = *static_cast<const FrameMsgMouse*>(data);
    if (mouse.button == GM_MOUSE_BUTTON_LEFT && (mouse.doubleClick & 1))
        PutAway();
}

// Closing only puts the card away: it stays to take the next line.
void GmBlurb::OnCloseQuery(void* result) {
    *static_cast<uint32_t*>(result) = 1;
    PutAway();
}

void GmBlurb::OnMeasure(void* data) {
    const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
    // With 800 available the card is 500 wide, with 300 it is 300; the height is what the list
    // needs at that width.
    const float width = std::min(measure.availWidth, BLURB_MAX_WIDTH);
    Vec2 list = {0, 0};
    FrameMeasure(&list, List(), Vec2{width, measure.availHeight});
    *measure.result = Vec2{width, list.y};
}

}  // namespace

uint32_t GmBlurbProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseFlags = BLURB_CLASS_FLAGS; break;
    // Queue and blurb messages are handled here and return 0; the others, creation and timers
    // among them, go on to UiCtlInstance.
    case UI_FRAME_QUEUE_MSG_SHOWN: UiCtlInstanceFromParam<GmBlurb>(hdr)->Show(); return 0;
    case UI_FRAME_QUEUE_MSG_MAY_HIDE:
        UiCtlInstanceFromParam<GmBlurb>(hdr)->OnMayHide(static_cast<uint32_t*>(result));
        return 0;
    case UI_MSG_BLURB_ADDED:
        if (data)
            UiCtlInstanceFromParam<GmBlurb>(hdr)->OnLineAdded(*static_cast<const CharCliBlurbLine*>(data));
        return 0;
    case UI_MSG_BLURB_CLEARED: UiCtlInstanceFromParam<GmBlurb>(hdr)->OnCleared(); return 0;
    default: break;
    }
    return UiCtlInstance<GmBlurb>(hdr, data, result);
}
