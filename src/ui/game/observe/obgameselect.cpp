/*
 * Builds the observer's camera panel: a bordered frame that fades with the pointer and holds two
 * check boxes, which start from the camera mode and the preferences. A press on a box comes back
 * as a checked or unchecked notification, and the panel stores the new state in the preferences;
 * for the camera box it also sends a request and sets the camera mode. Measuring and layout share
 * one stacking routine, so the reported height and the boxes' places agree. The panel keeps no
 * state of its own, so a new one reads everything again.
 */
#include "ui/game/observe/obgameselect.h"

#include "client/char/cli/chcliapi.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "ui/game/gmcam.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlhideui.h"
#include "ui/uictlhoverfade.h"

namespace {

const uint32_t AUTO_CHILD_CAMERA = 0;
const uint32_t AUTO_CHILD_HIDE_UI = 1;
const uint32_t AUTO_CAMERA_STYLE = 0x8300;
const uint32_t AUTO_HIDE_UI_STYLE = 0x300;
const uint32_t AUTO_BORDER_PARAM = 4;
const uint32_t TEXT_AUTO_CAMERA = 828;
const float AUTO_PANEL_WIDTH = 130;

// The observer's choices: the camera follows the action, the interface hides itself.
const uint32_t PREF_FLAG_OBSERVER_AUTO_CAMERA = 24;
const uint32_t PREF_FLAG_OBSERVER_HIDE_UI = 25;

class ObGameSelectAuto : public CtlInstance {
public:
    void OnCreate(void*) override {
        FramePushClass(m_frameId, UiCtlBorderProc, AUTO_BORDER_PARAM);
        FramePushClass(m_frameId, UiCtlHoverFadeProc, 0);
        const uint32_t camera = FrameCreate(m_frameId, AUTO_CAMERA_STYLE, AUTO_CHILD_CAMERA, UiCtlBtnProc,
                                            const_cast<wchar_t*>(TextEncode(TEXT_AUTO_CAMERA)), nullptr);
        // The camera follows by itself only while both the mode and the player's choice say so.
        CtlBtnSetChecked(camera, GmCamGetMode(GM_CAM_MODE_OBSERVER_OVERVIEW) && PrefGetFlag(PREF_FLAG_OBSERVER_AUTO_CAMERA));
        const uint32_t hideUi = FrameCreate(m_frameId, AUTO_HIDE_UI_STYLE, AUTO_CHILD_HIDE_UI, UiCtlHideUiProc, nullptr, nullptr);
        CtlBtnSetChecked(hideUi, PrefGetFlag(PREF_FLAG_OBSERVER_HIDE_UI) != 0);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            Stack(layout.clientWidth, layout.clientHeight, true);
            return true;
        }
        case FRAME_MSG_MEASURE: {
            // A top of 0 will do here: Stack answers the sum of the box heights wherever it
            // starts.
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{AUTO_PANEL_WIDTH, Stack(AUTO_PANEL_WIDTH, 0, false)};
            return true;
        }
        default: return false;
        }
    }

private:
    void OnChildNotify(const FrameNotifyRecord& note) const {
        if (note.notifyId != CTLBTN_NOTIFY_CHECKED && note.notifyId != CTLBTN_NOTIFY_UNCHECKED)
            return;
        const uint32_t on = note.notifyId == CTLBTN_NOTIFY_CHECKED ? 1 : 0;
        if (note.childCode == AUTO_CHILD_CAMERA) {
            // The request, the mode and the preference get the same 0 or 1. Mode and preference
            // must change together, because OnCreate checks the box only when both are set.
            CharCliRequestByte(on);
            GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, on);
            PrefSetFlag(PREF_FLAG_OBSERVER_AUTO_CAMERA, on);
        } else if (note.childCode == AUTO_CHILD_HIDE_UI) {
            PrefSetFlag(PREF_FLAG_OBSERVER_HIDE_UI, on);
        }
    }

    // Places (or only measures) both check boxes one below the other from the top left; answers
    // the height they take.
    float Stack(float width, float top, bool place) const {
        // y runs upward, so each box lowers y by its own height before it is placed. With a client
        // height of 50 and boxes 20 and 18 high, they lie at y 30 and 12, and the answer is 38.
        float y = top;
        for (uint32_t code : {AUTO_CHILD_CAMERA, AUTO_CHILD_HIDE_UI}) {
            const uint32_t child = FrameGetChild(m_frameId, code);
            Vec2 size;
            FrameMeasure(&size, child, Vec2{width, 0});
            y -= size.y;
            if (place)
                FrameSetRect(child, Vec2{0, y}, size);
        }
        return top - y;
    }
};

}  // namespace

uint32_t ObGameSelectAutoProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ObGameSelectAuto>(hdr, data, result);
}
