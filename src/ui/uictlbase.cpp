// The panel dispatcher of uictlbase.h.
#include "ui/uictlbase.h"

#include "engine/frame/frcache.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"

// Calls the one handler that belongs to the message, then passes the message to FrameDefProc
// whether or not it was handled. A handler therefore cannot hold back the default treatment, which
// runs after it with the same `data` and `result`. `object` must be valid for each message listed
// here, as it is not checked.
uint32_t UiCtlBaseDispatch(UiCtlBase* object, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_UPDATE: object->OnFrameUpdate(data); break;
    case FRAME_MSG_TIME: object->OnTime(data); break;
    case FRAME_MSG_DRAW: object->OnDrawLayer(data); break;
    case FRAME_MSG_CHAR: object->OnChar(data); break;
    // Handlers that only answer, like this one and the margins, get `result` in place of `data`.
    case FRAME_MSG_CLOSE_QUERY: object->OnCloseQuery(result); break;
    case FRAME_MSG_DRAWN: object->OnAfterDraw(data); break;
    case FRAME_MSG_CREATE: object->OnCreate(data); break;
    // `object` is not touched after the switch, so this function still works if the handler
    // deletes it.
    case FRAME_MSG_DESTROY: object->OnDestroy(); break;
    case FRAME_MSG_ENABLE: object->OnEnable(data); break;
    case FRAME_MSG_NC_MARGINS: object->OnNcMargins(result); break;
    case FRAME_MSG_KEY_DOWN: object->OnKeyDown(data); break;
    case FRAME_MSG_KEY_REMAP: object->OnKeyRemap(); break;
    case FRAME_MSG_TEXT_LANGUAGE: object->OnUiScale(data); break;
    case FRAME_MSG_MOUSE_DOWN: object->OnMouseDown(data); break;
    case FRAME_MSG_MOUSE_OVER: object->OnHover(data); break;
    case FRAME_MSG_MOUSE_MOVE: object->OnMouseMove(data); break;
    case FRAME_MSG_MOUSE_UP: object->OnMouseUp(data); break;
    case FRAME_MSG_APP: object->OnAppMessage(data); break;
    // The names cross over here: NOTIFY goes to OnChildNotify, while NOTIFY_CHILD goes to
    // OnNotify, the one handler given both `data` and `result`.
    case FRAME_MSG_NOTIFY: object->OnChildNotify(data); break;
    case FRAME_MSG_NOTIFY_CHILD: object->OnNotify(data, result); break;
    case FRAME_MSG_MOVED: object->OnMoved(data); break;
    case FRAME_MSG_RENDER: object->OnRender(data); break;
    case FRAME_MSG_VIEWPORT_RENDER: object->OnCacheViewport(data); break;
    case FRAME_MSG_SHOW: object->OnShown(data); break;
    case FRAME_MSG_LAYOUT: object->OnLayout(data); break;
    case FRAME_MSG_MEASURE: object->OnMeasure(data); break;
    case FRAME_MSG_TEXT_DECODED: object->OnTextDecoded(data); break;
    case FRAME_MSG_TIMER: object->OnTimer(data); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
