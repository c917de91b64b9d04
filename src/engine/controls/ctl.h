// The control framework: the two default procedures on which every control and dialog of this
// library stands, keyboard-focus movement between tab stops, and the per-frame instance object of
// a control class. Controls are frame classes (engine/frame/frame.h) that number their own
// messages from FRAME_MSG_EX and their parent notifications from FRAME_NOTIFY_EX; screens create
// them with FrameCreate and drive them through free functions that send one message each.
// Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

// The control takes the keyboard focus by Tab and by a press of mouse button 0.
const uint32_t CTL_STYLE_TABSTOP = 0x1000;

// A descendant that keeps its own enabled state when its dialog is enabled or disabled.
const uint32_t CTL_STYLE_KEEP_ENABLED = 0x20;

// Walk flags of CtlFocusNextTabStop.
const uint32_t CTL_FOCUS_BACKWARDS = 0x1;
const uint32_t CTL_FOCUS_SKIP_START = 0x2;

// The default class of ordinary controls: a control names it as its base in its answer to
// message 4. It moves focus on Tab inside a dialog and takes focus on a press of button 0 for
// CTL_STYLE_TABSTOP; it swallows the background draw request. Never called directly.
uint32_t CtlDefProc(const FrameMsgHdr* hdr, void* data, void* result);

// The default class of dialogs: focus goes to the first tab stop when the dialog is activated,
// pressed or focused, and enabling or disabling it reaches every descendant except subtrees
// rooted at CTL_STYLE_KEEP_ENABLED. Never called directly.
uint32_t CtlDefDlgProc(const FrameMsgHdr* hdr, void* data, void* result);

// Decides whether a candidate frame of a focus walk takes the focus; true stops the walk.
typedef bool (*CtlFocusPredicate)(uint32_t frameId, uintptr_t user);

// The predicate of the Tab walk: a CTL_STYLE_TABSTOP candidate receives the focus.
bool CtlFocusIfTabStop(uint32_t frameId, uintptr_t user);

// Walks the controls (enabled and visible frames whose chain holds CtlDefProc) from `startId` by
// `flags` (CTL_FOCUS_*), children before their parent, wrapping inside the nearest dialog, and
// calls `predicate` on each until it answers true. Answers true when the walk stopped there or
// came back to `startId`'s subtree, false when it ran out of frames.
bool CtlFocusNextTabStop(uint32_t startId, uint32_t flags, CtlFocusPredicate predicate, uintptr_t user);

// --- Per-frame instance objects ---

// Stores a new T in the class's param slot on message 9 ("!*hdr.param" before, the object after).
template <typename T>
T* CtlInstanceCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    T* ptr = MemNewObject<T>(__FILE__, __LINE__);
    *hdr->param = ptr;
    ASSERT_MSG(static_cast<T*>(*hdr->param) == ptr, "Ptr(hdr) == ptr");
    return ptr;
}

// The object of the class's param slot; asserts it is there.
template <typename T>
T* CtlInstanceFromParam(const FrameMsgHdr* hdr) {
    ASSERT_MSG(hdr->param, "hdr.param");
    ASSERT_MSG(*hdr->param, "*hdr.param");
    return static_cast<T*>(*hdr->param);
}

// Deletes the object on message 11 and empties the slot; an empty slot is left alone.
template <typename T>
void CtlInstanceDestroy(const FrameMsgHdr* hdr) {
    MemDeleteObject(static_cast<T*>(*hdr->param));
    *hdr->param = nullptr;
}

// The base of a product panel's per-frame object: it lives from message 9 to message 11 of its
// class and receives the class's messages through CtlInstanceProc. The operations do nothing
// unless a panel overrides them.
class CtlInstance {
public:
    virtual ~CtlInstance() = default;
    // Called once after creation with the frame and the create parameter.
    virtual void OnCreate(void* createParam) { (void)createParam; }
    // A message of the class; answers true with `*answer` set to consume it.
    virtual bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) {
        (void)hdr, (void)data, (void)result, (void)answer;
        return false;
    }

    uint32_t m_frameId = 0;
};

// The frame procedure of a panel class built on T (a CtlInstance) over `BaseProc`: it creates the
// object on message 9, forwards every later message to it, deletes it on 11 and passes on what
// the object leaves.
template <typename T, FrameProc BaseProc = CtlDefProc>
uint32_t CtlInstanceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = BaseProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE: {
        T* object = CtlInstanceCreate<T>(hdr);
        object->m_frameId = hdr->frameId;
        object->OnCreate(*static_cast<void* const*>(data));
        return 0;
    }
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<T>(hdr);
        return 0;
    default:
        break;
    }
    ASSERT_MSG(hdr->param == nullptr || *hdr->param != nullptr, "hdr.param == NULL || *hdr.param != NULL");
    uint32_t answer = 0;
    if (CtlInstanceFromParam<T>(hdr)->OnMessage(hdr, data, result, &answer))
        return answer;
    return FrameDefProc(hdr, data, result);
}

// --- Drawing ---

// Adds a quad of solid `color` over `rect` to `layer` of the frame, which is being drawn (flags
// 992, the texture's corner texel): the controls' boxes. With `out` the caller receives the model.
void CtlContentAddSolid(uint32_t frameId, const MathRect& rect, uint32_t color, uint32_t layer, HGrModel* out);
