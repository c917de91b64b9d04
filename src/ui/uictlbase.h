// The base of every product panel: an object per frame class, created with the class (message 9)
// and deleted with it (message 11), that receives the frame messages a panel cares about as calls
// of virtual operations. The frame procedure of a panel class T is UiCtlInstance<T>; a panel that
// handles its own messages (70 and up) reaches its object with UiCtlInstanceFromParam.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"

class UiCtlBase {
public:
    virtual ~UiCtlBase() = default;

    // In the order of the frame messages' slots; each does nothing unless a panel overrides it.
    virtual void OnFrameUpdate(void*) {}
    virtual void OnTime(void*) {}
    virtual void OnDrawLayer(void*) {}
    virtual void OnChar(void*) {}
    virtual void OnCloseQuery(void*) {}
    virtual void OnAfterDraw(void*) {}
    virtual void OnCreate(void*) {}
    virtual void OnDestroy() {}
    virtual void OnEnable(void*) {}
    virtual void OnNcMargins(void*) {}
    virtual void OnKeyDown(void*) {}
    virtual void OnKeyRemap() {}
    virtual void OnUiScale(void*) {}
    virtual void OnMouseDown(void*) {}
    virtual void OnHover(void*) {}
    virtual void OnMouseMove(void*) {}
    virtual void OnMouseUp(void*) {}
    virtual void OnAppMessage(void*) {}
    virtual void OnChildNotify(void*) {}
    virtual void OnNotify(void*, void*) {}
    virtual void OnMoved(void*) {}
    virtual void OnRender(void*) {}
    virtual void OnCacheViewport(void*) {}
    virtual void OnShown(void*) {}
    virtual void OnLayout(void*) {}
    virtual void OnMeasure(void*) {}
    virtual void OnTextDecoded(void*) {}
    virtual void OnTimer(void*) {}

    uint32_t ThisFrame() const { return m_frameId; }

private:
    template <typename T>
    friend uint32_t UiCtlInstance(const FrameMsgHdr* hdr, void* data, void* result);

    uint32_t m_frameId = 0;
};

// Calls the operation of `object` that the message names, then always FrameDefProc.
uint32_t UiCtlBaseDispatch(UiCtlBase* object, const FrameMsgHdr* hdr, void* data, void* result);

// The object in the message's parameter slot, which must hold one.
template <typename T = UiCtlBase>
T* UiCtlInstanceFromParam(const FrameMsgHdr* hdr) {
    ASSERT_MSG(hdr->param, "hdr.param");
    T* object = static_cast<T*>(static_cast<UiCtlBase*>(*hdr->param));
    ASSERT_MSG(object, "ptr");
    return object;
}

// The frame procedure of panel class T: makes the object on message 9, dispatches every message
// while it lives, frees it after message 11. Messages without an object are dropped.
template <typename T>
uint32_t UiCtlInstance(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        T* object = MemNewObject<T>(__FILE__, __LINE__);
        static_cast<UiCtlBase*>(object)->m_frameId = hdr->frameId;
        *hdr->param = static_cast<UiCtlBase*>(object);
    }
    if (!hdr->param || !*hdr->param)
        return 0;
    uint32_t answer = UiCtlBaseDispatch(static_cast<UiCtlBase*>(*hdr->param), hdr, data, result);
    if (hdr->msgId == FRAME_MSG_DESTROY) {
        MemDeleteObject(UiCtlInstanceFromParam<T>(hdr));
        *hdr->param = nullptr;
    }
    return answer;
}
