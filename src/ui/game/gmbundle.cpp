// The bundle button of gmbundle.h.
#include "ui/game/gmbundle.h"

#include <algorithm>

#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictltip.h"

namespace {

// Keeps one button in step with the bundle of the controlled agent. Creation makes the button
// disabled and invisible, asks for the current bundle and then subscribes to the set and cleared
// messages. SetItem is the one place that changes the shown bundle, and it fades the button only
// when the item goes from zero to non-zero or back. A click just asks for the drop; the button
// goes when the cleared message arrives.
const uint32_t BUNDLE_BUTTON_STYLE = 0x20380;
const uint32_t BUNDLE_CAPTION = 762;
const float BUNDLE_FADE_SECONDS = 0.15f;
const uint32_t NOTIFY_CLICKED = 6;

struct Bundle {
    uint32_t frameId;
    uint32_t item;  // the bundle shown, 0 for none
};

uint32_t Button(const Bundle* bundle) {
    return FrameGetChild(bundle->frameId, GM_BUNDLE_CHILD_BUTTON);
}

// The button fades in with a first bundle and out with the last; another bundle keeps it as it is.
void SetItem(Bundle* bundle, uint32_t item) {
    const uint32_t button = Button(bundle);
    if (!bundle->item && item) {
        FrameEnable(button, true);
        FrameFadeOpacity(button, 0, 1, BUNDLE_FADE_SECONDS, 0);
    } else if (bundle->item && !item) {
        FrameEnable(button, false);
        FrameFadeOpacity(button, 1, 0, BUNDLE_FADE_SECONDS, 0);
    }
    // Stored last, because both tests above compare the old item with the new one.
    bundle->item = item;
}

void BundleOnCreate(const FrameMsgHdr* hdr) {
    Bundle* bundle = GmPanelRecordCreate<Bundle>(hdr);
    FrameSetMouseFlags(bundle->frameId, 0, ~0u);
    const uint32_t button = FrameCreate(bundle->frameId, BUNDLE_BUTTON_STYLE, GM_BUNDLE_CHILD_BUTTON, UiCtlTipButtonProc,
                                        const_cast<wchar_t*>(TextEncode(BUNDLE_CAPTION)), nullptr);
    // Disabled and at opacity 0 is the state SetItem fades in from, so this must come before the
    // call below.
    FrameEnable(button, false);
    FrameSetOpacity(button, 0);
    // A bundle taken before this frame existed sends it no message, so the current one is asked
    // for once.
    const AgentId agent = AvGetControlledAgent();
    SetItem(bundle, agent ? CharCliAgentGetBundle(agent) : 0);
    FrameSubscribe(bundle->frameId, UI_MSG_AGENT_BUNDLE_SET);
    FrameSubscribe(bundle->frameId, UI_MSG_AGENT_BUNDLE_CLEARED);
}

// Takes the whole width on offer but only the button's height: with 200 available, a 120 by 30
// button gives 200 by 30, and a 240 wide one gives 240 by 30.
void BundleOnMeasure(const Bundle* bundle, const FrameMsgMeasure& measure) {
    Vec2 button = {0, 0};
    FrameMeasure(&button, Button(bundle), {0, 0});
    *measure.result = {std::max(measure.availWidth, button.x), button.y};
}

}  // namespace

uint32_t GmBundleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        BundleOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    Bundle* bundle = GmPanelRecordGet<Bundle>(hdr);
    if (!bundle)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is gone after this, so nothing below may use the bundle pointer.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Bundle>(hdr); break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode == GM_BUNDLE_CHILD_BUTTON && notify.notifyId == NOTIFY_CLICKED)
            CharCliDropBundle();
        break;
    }
    case FRAME_MSG_MEASURE:
        BundleOnMeasure(bundle, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    // The data is two words, the agent and then its item; other agents' bundles are ignored.
    case UI_MSG_AGENT_BUNDLE_SET: {
        const uint32_t* record = static_cast<const uint32_t*>(data);
        if (record[0] == AvGetControlledAgent())
            SetItem(bundle, record[1]);
        return 0;
    }
    case UI_MSG_AGENT_BUNDLE_CLEARED:
        if (*static_cast<const uint32_t*>(data) == AvGetControlledAgent())
            SetItem(bundle, 0);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
