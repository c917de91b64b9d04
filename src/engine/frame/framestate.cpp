// Frame state, style and attribute operations of frame.h.
#include "base/rtl/assertion.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcache.h"

namespace {

// Shows and hides of the whole interface: shown while 0 or more.
int32_t s_uiShown;

// True when at least one bit of `mask` is set; the yes/no state getters below go through it.
bool TestState(uint32_t frameId, uint32_t mask) {
    return (IFrameChecked(frameId)->state & mask) != 0;
}

// The three masks of IFrameModifyState are the bits to set, to clear and to flip, so this has the
// same result whatever the bit was.
void SetStateBit(uint32_t frameId, uint32_t bit, bool on) {
    Frame* frame = IFrameChecked(frameId);
    IFrameModifyState(frame, on ? bit : 0, on ? 0 : bit, 0);
}

// Turns the frame's own `bit` (set: off) to `on` and tells it with `msgId`.
uint32_t ChangeFlag(uint32_t frameId, uint32_t bit, uint32_t msgId, bool on) {
    Frame* frame = IFrameChecked(frameId);
    // The bit stands for "off", so it is inverted here: with FRAME_STATE_DISABLED set, `current`
    // is false, and enabling flips the bit to clear.
    bool current = !(frame->state & bit);
    // Asking for the state the frame already has sends no message and returns that state; after a
    // real change the caller gets the message's result instead.
    if (current == on)
        return current;
    IFrameModifyState(frame, 0, 0, bit);
    // The new value travels in the pointer itself, not behind it, so receivers must not
    // dereference it.
    return IFrameSend(frame, msgId, reinterpret_cast<void*>(uintptr_t(on)), nullptr);
}

}  // namespace

bool FrameIsDestroying(uint32_t frameId) {
    return TestState(frameId, FRAME_STATE_DESTROYING);
}

bool FrameIsEnabled(uint32_t frameId) {
    return !TestState(frameId, FRAME_STATE_DISABLED);
}

// Climbs from the frame towards the root and stops after a popup or overlay, so a popup stays
// enabled while the frame that opened it is disabled.
bool FrameIsEnabledInTree(uint32_t frameId) {
    for (const Frame* frame = IFrameChecked(frameId); frame; frame = IFrameParent(frame)) {
        // Tested before the style check below, so a popup's own disabled bit still counts.
        if (frame->state & FRAME_STATE_DISABLED)
            return false;
        if (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            break;
    }
    return true;
}

bool FrameHasFocus(uint32_t frameId) {
    return TestState(frameId, FRAME_STATE_FOCUS);
}

bool FrameIsMouseOver(uint32_t frameId) {
    return TestState(frameId, FRAME_STATE_MOUSE_OVER);
}

bool FrameIsShown(uint32_t frameId) {
    return !TestState(frameId, FRAME_STATE_HIDDEN);
}

// Unlike FrameIsEnabledInTree this climbs to the root without stopping at popups; one unseen
// ancestor is enough to answer false.
bool IFrameVisibleInEffect(const Frame* frame) {
    const uint32_t unseen = FRAME_STATE_OUTSIDE | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;
    for (; frame; frame = IFrameParent(frame)) {
        if (frame->state & unseen)
            return false;
    }
    return true;
}

bool FrameIsVisible(uint32_t frameId) {
    return IFrameVisibleInEffect(IFrameChecked(frameId));
}

// Returns the matching style bits themselves, not 0 or 1.
uint32_t FrameTestStyles(uint32_t frameId, uint32_t mask) {
    return IFrameChecked(frameId)->style & mask;
}

uint32_t FrameGetChildCode(uint32_t frameId) {
    return IFrameChecked(frameId)->msg.childCode;
}

uintptr_t FrameGetUserData(uint32_t frameId) {
    return IFrameChecked(frameId)->userData;
}

uint32_t FrameEnable(uint32_t frameId, bool enable) {
    return ChangeFlag(frameId, FRAME_STATE_DISABLED, FRAME_MSG_ENABLE, enable);
}

uint32_t FrameShow(uint32_t frameId, bool show) {
    return ChangeFlag(frameId, FRAME_STATE_HIDDEN, FRAME_MSG_SHOW, show);
}

void FrameSetHideWithUi(uint32_t frameId, bool on) {
    SetStateBit(frameId, FRAME_STATE_HIDE_WITH_UI, on);
}

void FrameSetOwnAlpha(uint32_t frameId, bool on) {
    SetStateBit(frameId, FRAME_STATE_OWN_ALPHA, on);
}

// The state bit means "do not render", hence the negation.
void FrameSetViewportRender(uint32_t frameId, bool on) {
    SetStateBit(frameId, FRAME_STATE_NO_VIEWPORT_RENDER, !on);
}

void FrameSetUserData(uint32_t frameId, uintptr_t value) {
    IFrameChecked(frameId)->userData = value;
}

void FrameSetTextStyle(uint32_t frameId, int32_t style) {
    Frame* frame = IFrameChecked(frameId);
    // Stored before the message goes out, so a receiver that asks for the style reads the new one.
    frame->textStyle = style;
    IFrameSend(frame, FRAME_MSG_TEXT_STYLE, nullptr, nullptr);
}

int32_t FrameGetTextStyle(uint32_t frameId) {
    Frame* frame = IFrameChecked(frameId);
    return frame ? frame->textStyle : 0;
}

// Hides and shows are counted: from 0, two hides give -2, and one show gives -1, still hidden; the
// second show returns to 0.
bool FrameShowUi(bool show) {
    s_uiShown += show ? 1 : -1;
    // Walk leaves out FRAME_STATE_HIDE_WITH_UI frames while the list is built, so the list must be
    // built again.
    FrameCacheInvalidate();
    return s_uiShown >= 0;
}

bool FrameIsUiShown() {
    return s_uiShown >= 0;
}

Frame* IFrameChecked(uint32_t frameId) {
    ASSERT(frameId);
    return IFrameGet(frameId);
}
