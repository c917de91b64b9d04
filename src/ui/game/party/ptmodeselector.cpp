// The party mode selector and its mode buttons of ptbuttons.h.
#include "base/rtl/handle.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/party/ptart.h"
#include "ui/game/party/ptbuttons.h"
#include "ui/game/party/ptutil.h"

namespace {

// The child codes run against the modes: the button that sets mode 1 is child 0, and the one for
// mode 0 is child 1.
const uint32_t CHILD_MODE_1 = 0;
const uint32_t CHILD_MODE_0 = 1;
const uint32_t CHILD_TEXT = 2;
// The order in which the children take their width from the left: the button of mode 0, that of
// mode 1, then the mode's name. It is independent of the child codes and of the order of creation.
const uint32_t SELECTOR_ORDER[] = {CHILD_MODE_0, CHILD_MODE_1, CHILD_TEXT};
const uint32_t SELECTOR_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_CENTER;

// The modes' names, also the mode buttons' tooltips.
const uint32_t TEXT_MODE[2] = {64897, 61769};

const float MODE_BUTTON_SIDE = 24;
// Layer numbers double as bit positions in a draw message's invalidLayers, here bits 0 and 5.
const uint32_t LAYER_BUTTON = 0;
const uint32_t LAYER_HIGHLIGHT = 5;
// The images of mode 0; mode 1's follow them.
const uint32_t IMAGE_CURRENT = 1;
const uint32_t IMAGE_UNAVAILABLE = 2;
const uint32_t IMAGE_AVAILABLE = 0;
const uint32_t IMAGES_PER_MODE = 3;

// Shared by all mode buttons. MODE_BUTTON_LISTS hands both to PtArtClassMessage, so the buttons
// only draw from them and own neither.
HFrameImageList s_buttonImageList;
HFrameImageList s_highlightImageList;

// One walk serves both measuring and layout, so the size asked for and the places given follow the
// same order and flags. With `occupied` the children's sizes are gathered there and nothing moves;
// without it they are placed. `margins` is a copy that is updated from child to child.
void SelectorPlace(uint32_t frameId, MathRect margins, Vec2* occupied) {
    for (uint32_t code : SELECTOR_ORDER) {
        uint32_t child = FrameGetChild(frameId, code);
        if (occupied)
            FrameMarginsAdd(child, SELECTOR_PLACE, &margins, occupied, nullptr);
        else
            FrameMarginsPlace(child, SELECTOR_PLACE, &margins, nullptr);
    }
}

class PtModeSelector : public CtlInstance {
public:
    void OnCreate(void*) override {
        // The create parameter is the mode itself and not a pointer to it; the null given to the
        // other button stands for mode 0.
        FrameCreate(m_frameId, 0, CHILD_MODE_1, PtModeButtonProc, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
        FrameCreate(m_frameId, 0, CHILD_MODE_0, PtModeButtonProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        // The selector subscribes to nothing, so the mode's name changes only when this message
        // arrives. The text child is created empty and gets its first name here too. The buttons
        // hold no copy of the current mode and merely need a repaint, while the layout has to be
        // redone because the two names can differ in width.
        case PT_MODE_SELECTOR_MSG_REFRESH:
            CtlTextSetCodedText(FrameGetChild(m_frameId, CHILD_TEXT), TextEncode(TEXT_MODE[PartyCliGetModeFlag() ? 1 : 0]));
            FrameInvalidate(FrameGetChild(m_frameId, CHILD_MODE_0));
            FrameInvalidate(FrameGetChild(m_frameId, CHILD_MODE_1));
            FrameInvalidateLayout(m_frameId);
            return true;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            SelectorPlace(m_frameId, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            Vec2 occupied = {0, 0};
            SelectorPlace(m_frameId, MathRect{0, 0, measure.availWidth, measure.availHeight}, &occupied);
            *measure.result = occupied;
            return true;
        }
        default: return false;
        }
    }
};

// A button stores only which mode it stands for. Whether that mode is current, available or
// unavailable is asked of the party client at each drawing through PtModeButtonImage, so a change
// of state needs no more than an invalidation.
class PtModeButton : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // Reduced to 0 or 1, which keeps it a valid index into TEXT_MODE.
        m_mode = createParam ? 1 : 0;
        PtSetTipText(m_frameId, TEXT_MODE[m_mode]);
        // The lock decides between the available and the unavailable image, so the button must
        // repaint when it changes.
        FrameSubscribe(m_frameId, UI_MSG_PARTY_MEMBERSHIP_LOCK);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{MODE_BUTTON_SIDE, MODE_BUTTON_SIDE};
            return true;
        case FRAME_MSG_DRAWN: Draw(*static_cast<const FrameMsgDraw*>(data)); break;
        // The highlight is drawn only while the mouse is over the button, so the hover message has
        // to trigger a drawing.
        case FRAME_MSG_MOUSE_OVER: FrameInvalidate(m_frameId); break;
        case FRAME_MSG_MOUSE_DOWN:
            // The mode belongs to the own party, which a map change can end before the press.
            if (static_cast<const FrameMsgMouse*>(data)->button == 0 && PartyCliGetPlayerPartyId())
                PartyCliSetModeFlag(m_mode);
            break;
        case UI_MSG_PARTY_MEMBERSHIP_LOCK: FrameInvalidate(m_frameId); break;
        default: break;
        }
        return false;
    }

private:
    void Draw(const FrameMsgDraw& draw) const {
        if (!(draw.invalidLayers & (1u << LAYER_BUTTON | 1u << LAYER_HIGHLIGHT)))
            return;
        // Each layer is refilled only if it was invalidated. The button's image fills the client
        // rectangle, the highlight the whole window rectangle.
        if (draw.invalidLayers & 1u << LAYER_BUTTON)
            FrameContentAddImageListImage(m_frameId, draw.client, s_buttonImageList, PtModeButtonImage(m_mode),
                                          LAYER_BUTTON, nullptr);
        if ((draw.invalidLayers & 1u << LAYER_HIGHLIGHT) && FrameIsMouseOver(m_frameId))
            FrameContentAddImageListImage(m_frameId, draw.window, s_highlightImageList, 0, LAYER_HIGHLIGHT, nullptr);
    }

    uint32_t m_mode = 0;
};

const PtArtClassList MODE_BUTTON_LISTS[] = {
    {&s_buttonImageList, &PT_ART_MODE_BUTTONS, "!sm_buttonImageList", "sm_buttonImageList"},
    {&s_highlightImageList, &PT_ART_HIGHLIGHT, "!sm_highlightImageList", "sm_highlightImageList"},
};

}  // namespace

// Being current is tested first, so a member who may not change the mode still sees which one is
// set. With mode 1 set and a player who is not the leader, mode 1 gives 1 + 3 = 4 and mode 0 gives
// 2; for a leader without the lock, mode 0 gives 0.
uint32_t PtModeButtonImage(uint32_t mode) {
    uint32_t image = IMAGE_AVAILABLE;
    if (PartyCliGetModeFlag() == mode)
        image = IMAGE_CURRENT;
    else if (!PartyCliIsLeader() || PartyCliIsMembershipLocked())
        image = IMAGE_UNAVAILABLE;
    return mode ? image + IMAGES_PER_MODE : image;
}

uint32_t PtModeSelectorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtModeSelector>(hdr, data, result);
}

uint32_t PtModeButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Messages that concern the shared image lists are finished here and do not reach a button
    // instance.
    if (PtArtClassMessage(hdr->msgId, MODE_BUTTON_LISTS))
        return 0;
    switch (hdr->msgId) {
    default: return CtlInstanceProc<PtModeButton>(hdr, data, result);
    }
}
