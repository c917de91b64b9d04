// The small image button and the ready menu art of ptbuttons.h.
#include "base/rtl/assertion.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/party/ptart.h"
#include "ui/game/party/ptbuttons.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictldropmenu.h"

namespace {

// Draws two controls: a square button that tells its parent when it is clicked, and the art of a
// drop menu for the ready state. Both procs first offer a message to PtArtClassMessage with their
// table of image lists and handle it themselves only if it was not taken. The button keeps just a
// pressed flag and reads its other states while drawing, so a change of state needs no more than
// an invalidation. The ready art stores nothing per frame: it asks the party client at each draw
// of the current label and is redrawn when the local player's flag changes.
const float SMALL_BUTTON_SIDE = 22;
const uint32_t TEXT_INVITE_TIP = 68602;
const uint32_t IMAGE_INVITE = 6;
const uint32_t IMAGE_INVITE_PRESSED = 7;
const uint32_t IMAGE_INVITE_DISABLED = 8;
// The layer numbers are also bit positions in invalidLayers: layer 0 is tested with 1, layer 5
// with 32.
const uint32_t LAYER_BUTTON = 0;
const uint32_t LAYER_HIGHLIGHT = 5;

const float READY_ART_SIDE = 23;
// Indexes into the same PT_ART_SMALL_BUTTONS art that holds the invite images, though the menu
// reaches it through its own list.
const uint32_t IMAGE_READY = 19;
const uint32_t IMAGE_NOT_READY = 20;
const uint32_t SMALL_BUTTON_TEXT_READY = 65933;
const uint32_t SMALL_BUTTON_TEXT_NOT_READY = 68603;
// The art's label states: the button follows the local player; the menu's entries show one each.
const uint32_t READY_LABEL_CURRENT = 0;
// The label state arrives as value2 of the draw message.
const uint32_t READY_LABEL_READY = 1;
const uint32_t READY_LABEL_NOT_READY = 2;

// Shared by all frames of a proc, not owned by one; the tables below hand their addresses to
// PtArtClassMessage.
HFrameImageList s_smallButtonImageList;
HFrameImageList s_smallHighlightImageList;
HFrameImageList s_readyButtonImageList;
HFrameImageList s_readyHighlightImageList;
HFrameImageList s_readyBackgroundImageList;

class PtSmallButton : public CtlInstance {
public:
    void OnCreate(void*) override { PtSetTipText(m_frameId, TEXT_INVITE_TIP); }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{SMALL_BUTTON_SIDE, SMALL_BUTTON_SIDE};
            return true;
        case FRAME_MSG_DRAWN: Draw(*static_cast<const FrameMsgDraw*>(data)); break;
        case FRAME_MSG_ENABLE:
        // Draw reads both states from the frame, so nothing has to be stored here.
        case FRAME_MSG_MOUSE_OVER: FrameInvalidate(m_frameId); break;
        case FRAME_MSG_MOUSE_DOWN:
            if (static_cast<const FrameMsgMouse*>(data)->button == 0)
                SetPressed(true);
            break;
        case FRAME_MSG_MOUSE_UP:
            // A release counts only if the press began on this button. The flag is cleared before
            // the notification, so the parent finds the button already released.
            if (static_cast<const FrameMsgMouse*>(data)->button == 0 && m_pressed) {
                SetPressed(false);
                FrameNotify(m_frameId, PT_BUTTON_NOTIFY_ACTED, 0, nullptr);
            }
            break;
        // Lets code trigger the button: the parent gets the same notification as for a click,
        // while the pressed look stays untouched.
        case PT_BUTTON_MSG_PRESS: FrameNotify(m_frameId, PT_BUTTON_NOTIFY_ACTED, 0, nullptr); return true;
        default: break;
        }
        return false;
    }

private:
    void SetPressed(bool pressed) {
        m_pressed = pressed;
        FrameInvalidate(m_frameId);
    }
    void Draw(const FrameMsgDraw& draw) const {
        bool enabled = FrameIsEnabled(m_frameId);
        if (draw.invalidLayers & 1u << LAYER_BUTTON) {
            // Disabled wins over pressed, so a button disabled while held down shows the disabled
            // image.
            uint32_t image = !enabled ? IMAGE_INVITE_DISABLED : m_pressed ? IMAGE_INVITE_PRESSED : IMAGE_INVITE;
            FrameContentAddImageListImage(m_frameId, draw.client, s_smallButtonImageList, image, LAYER_BUTTON, nullptr);
        }
        // The highlight fills the window rectangle, while the button image above keeps to the
        // client rectangle. A disabled button gets no highlight even under the mouse.
        if ((draw.invalidLayers & 1u << LAYER_HIGHLIGHT) && enabled && FrameIsMouseOver(m_frameId))
            FrameContentAddImageListImage(m_frameId, draw.window, s_smallHighlightImageList, 0, LAYER_HIGHLIGHT,
                                          nullptr);
    }

    bool m_pressed = false;
};

bool LocalPlayerIsReady() {
    return PartyCliPartyIsPlayerFlagged(0, MissionCliGetPlayerId()) != 0;
}

void ReadyArtDraw(uint32_t frameId, const FrameMsgDrawLayer& draw) {
    switch (draw.value1) {
    case UI_CTL_DROP_MENU_PART_CLOSED:
    case UI_CTL_DROP_MENU_PART_OPEN: {
        // Only the button itself has a background; the menu's two entries draw just their label
        // image.
        if (draw.value2 != READY_LABEL_CURRENT)
            return;
        // Image 0 is the disabled background, 1 the open one and 2 the closed one.
        uint32_t image = !FrameIsEnabled(frameId) ? 0 : draw.value1 == UI_CTL_DROP_MENU_PART_CLOSED ? 2 : 1;
        FrameContentAddImageListImage(frameId, draw.rect, s_readyBackgroundImageList, image, draw.layer, draw.outModel);
        return;
    }
    case UI_CTL_DROP_MENU_PART_HOVER:
        FrameContentAddImageListImage(frameId, draw.rect, s_readyHighlightImageList, 0, draw.layer, draw.outModel);
        return;
    case UI_CTL_DROP_MENU_PART_LABEL_CLOSED:
    case UI_CTL_DROP_MENU_PART_LABEL_OPEN: {
        uint32_t image = IMAGE_NOT_READY;
        switch (draw.value2) {
        case READY_LABEL_CURRENT: {
            bool ready = LocalPlayerIsReady();
            image = ready ? IMAGE_READY : IMAGE_NOT_READY;
            // The tip is set while drawing, so the redraw that follows a change of the ready flag
            // also brings the tip up to date.
            PtSetTipText(frameId, ready ? SMALL_BUTTON_TEXT_READY : SMALL_BUTTON_TEXT_NOT_READY);
            break;
        }
        case READY_LABEL_READY: image = IMAGE_READY; break;
        case READY_LABEL_NOT_READY: image = IMAGE_NOT_READY; break;
        // An unknown label state asserts and draws nothing.
        default: ASSERT_FAIL("offset != (unsigned)-1"); return;
        }
        FrameContentAddImageListImage(frameId, draw.rect, s_readyButtonImageList, image, draw.layer, draw.outModel);
        return;
    }
    default: return;
    }
}

const PtArtClassList READY_ART_LISTS[] = {
    {&s_readyButtonImageList, &PT_ART_SMALL_BUTTONS, "!sm_buttonImageList", "sm_buttonImageList"},
    {&s_readyHighlightImageList, &PT_ART_HIGHLIGHT, "!sm_highlightImageList", "sm_highlightImageList"},
    {&s_readyBackgroundImageList, &PT_ART_READY_BACKGROUND, "!sm_backgroundImageList", "sm_backgroundImageList"},
};

// Names the same art and class names as the first two rows above but fills separate handles, so
// each proc has its own lists.
const PtArtClassList SMALL_BUTTON_LISTS[] = {
    {&s_smallButtonImageList, &PT_ART_SMALL_BUTTONS, "!sm_buttonImageList", "sm_buttonImageList"},
    {&s_smallHighlightImageList, &PT_ART_HIGHLIGHT, "!sm_highlightImageList", "sm_highlightImageList"},
};

}  // namespace

uint32_t PtSmallButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (PtArtClassMessage(hdr->msgId, SMALL_BUTTON_LISTS))
        return 0;
    switch (hdr->msgId) {
    default: return CtlInstanceProc<PtSmallButton>(hdr, data, result);
    }
}

uint32_t PtReadyMenuArtProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (PtArtClassMessage(hdr->msgId, READY_ART_LISTS))
        return 0;
    switch (hdr->msgId) {
    // The art sits on top of the drop menu button's proc, which supplies the menu's behaviour;
    // this proc replaces the measuring and drawing.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc; return 0;
    case FRAME_MSG_CREATE:
        // Creation still continues to FrameDefProc after the subscription, and without a frame
        // there is nothing to subscribe.
        if (hdr->frameId)
            FrameSubscribe(hdr->frameId, UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{READY_ART_SIDE, READY_ART_SIDE};
        return 0;
    case FRAME_MSG_DRAW: ReadyArtDraw(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)); return 0;
    case UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED: {
        const auto* entry = static_cast<const PartyCliUiEntry*>(data);
        // The message comes for any player's toggle, but the art shows only the local player's
        // state.
        if (static_cast<const PartyCliPlayer*>(entry->entry)->playerId == MissionCliGetPlayerId())
            FrameInvalidate(hdr->frameId);
        return 0;
    }
    default: return FrameDefProc(hdr, data, result);
    }
}
