// The decrease and increase buttons of the attribute list's rows and their art (attriblist.h).
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribint.h"
#include "ui/game/attrib/attriblist.h"
#include "ui/game/attrib/gmtipcharattrib.h"

namespace {

const uint32_t BUTTON_STYLE = CTLBTN_STYLE_NO_GLYPH | FRAME_STYLE_FILL_PARENT;
// The caption's text takes one number, the points that SetCaption passes in.
const uint32_t BTN_TEXT_NUMBER = 4;

// The art: 128 x 64 pixels cut into two rows of four 32 x 32 images, a row per button kind and a
// column per state.
const uint32_t ART_FILE = 109042;
const uint32_t ART_FORMAT = 17;
const uint32_t ART_TEX_OP = 7;
const uint32_t ART_LAYER_FLAGS = 18;
const uint32_t ART_IMAGES = 8;
// Also the stride between the two art rows: DrawArt multiplies the row by it and adds the state.
const uint32_t ART_STATES = 4;
const float ART_SIZE = 32;
const uint32_t ART_ROW_DECREASE = 0;
const uint32_t ART_ROW_INCREASE = 1;
const uint32_t ART_STATE_HOT = 1;
const uint32_t ART_STATE_PUSHED = 2;
const uint32_t ART_STATE_DISABLED = 3;
// The engine button's image layer.
const uint32_t ART_LAYER = 4;

const uint32_t CAPTION_COLOR_DISABLED = 0xFFA0A0A0;
const uint32_t CAPTION_COLOR_HOT = 0xFFFFF5DF;
const uint32_t CAPTION_COLOR = 0xFFF0F0F0;

// One image list serves both kinds of button. AttribBtnArtProc creates it at class init and closes
// it at class shutdown; DrawArt draws nothing while it is null.
HFrameImageList s_artList;

// The state and shared behaviour of one button frame. The frame's param slot holds the object,
// AttribBtnDispatch feeds it messages, and the two subclasses supply the cost or refund shown, the
// art row, the click action and the tooltip.
class AttribBtn {
public:
    // Has to be virtual because the dispatcher deletes the object through a pointer to this base
    // class.
    virtual ~AttribBtn() = default;
    // Rereads the attribute and sets visibility, enabling and caption from it. It keeps no copy of
    // the values, so it may be called at any time after the button child exists.
    virtual void Update() = 0;
    virtual uint32_t ArtRow() const = 0;
    virtual void Click() = 0;
    virtual void AttachTooltip() = 0;

    void Create(const FrameMsgHdr* hdr, const void* data);
    uint32_t Button() const { return FrameGetChild(m_frameId, ATTRIB_BTN_CHILD_BUTTON); }

    // The row's own frame, which wraps the button. Update shows or hides this frame, but enables
    // or disables the button inside it.
    uint32_t m_frameId = 0;
    uint32_t m_agent = 0;
    uint32_t m_attribute = 0;

protected:
    void SetCaption(uint32_t points) const {
        CtlBtnSetCodedText(Button(), TextEncodeArgs(BTN_TEXT_NUMBER, TEXT_PARAM_NUM1, points, TEXT_PARAM_END));
    }
    // Ties the tip to the agent and attribute of this button. The style selects the decrease or
    // increase tip, and offsetX shifts it sideways.
    void SetTooltip(uint32_t style, float offsetX) const {
        const GmTipCharAttribParam tip = {m_agent, m_attribute};
        FrameSetTooltip(Button(), style, GmTipCharAttribProc, &tip, sizeof(tip));
        FrameUpdateTooltip(Button(), FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_RIGHT,
                           Vec2{offsetX, 0});
    }
};

// Second stage of construction, run from the create message. It calls virtual methods, which reach
// the subclass because the object is already complete by then.
void AttribBtn::Create(const FrameMsgHdr* hdr, const void* data) {
    // The message data points to the creation parameter, which is itself a pointer to the row's
    // parameters, hence the double indirection.
    const auto* param = *static_cast<const AttribRowParam* const*>(data);
    ASSERT_MSG(param, "msg.createParam");
    m_frameId = hdr->frameId;
    m_agent = param->agent;
    m_attribute = param->attribute;
    const uint32_t button = FrameCreate(m_frameId, BUTTON_STYLE, ATTRIB_BTN_CHILD_BUTTON, CtlBtnProc, nullptr, nullptr);
    // The art row is stored on the button frame because AttribBtnArtProc receives just that frame
    // and has no access to this object. DrawArt and DrawCaption read it back.
    FrameSetUserData(button, ArtRow());
    FramePushClass(button, AttribBtnArtProc, 0);
    // Update and AttachTooltip both go through Button(), so they must follow the creation of the
    // child.
    Update();
    AttachTooltip();
    FrameSubscribe(m_frameId, UI_MSG_CHAR_ATTRIB_POINTS_CHANGED);
    FrameSubscribe(m_frameId, UI_MSG_CHAR_ATTRIB_CHANGED);
}

class AttribBtnDec : public AttribBtn {
public:
    // Offered while a level was bought; points come back only where builds may change.
    void Update() override {
        const CharCliAttribEntry entry = AttribGetEntry(m_agent, m_attribute);
        // With nothing bought the whole frame disappears, and the early return leaves the hidden
        // button's caption and state untouched.
        FrameShow(m_frameId, entry.baseValue != 0);
        if (!entry.baseValue)
            return;
        // A bought level that may not be refunded here keeps its button visible but disabled,
        // still showing the refund.
        FrameEnable(Button(), AttribCanRefund());
        SetCaption(entry.refund);
    }
    uint32_t ArtRow() const override { return ART_ROW_DECREASE; }
    // Asks for the change only if the agent still has the attribute. Nothing is redrawn here; the
    // button follows when a change message makes the dispatcher call Update.
    void Click() override {
        if (CharCliAgentGetAttrib(m_agent, m_attribute))
            CharCliAttribLower(m_agent, m_attribute);
    }
    void AttachTooltip() override { SetTooltip(GM_TIP_CHAR_ATTRIB_DECREASE, -13); }
};

class AttribBtnInc : public AttribBtn {
public:
    // Offered while a next level exists; enabled while the points pay for it and the map allows.
    void Update() override {
        const CharCliAttribEntry entry = AttribGetEntry(m_agent, m_attribute);
        FrameShow(m_frameId, entry.nextCost != CHAR_ATTRIB_COST_NONE);
        // CHAR_ATTRIB_COST_NONE marks a missing next level and is not a price, so it must not
        // reach the comparison or the caption below.
        if (entry.nextCost == CHAR_ATTRIB_COST_NONE)
            return;
        const int64_t unspent = CharCliAgentGetAttribPoints(m_agent);
        // Both sides are compared as signed 64-bit numbers, so signed and unsigned values do not
        // mix. With 5 points unspent a cost of 5 enables the button and a cost of 6 does not.
        FrameEnable(Button(), unspent >= int64_t(entry.nextCost) && !AttribSpendingLocked());
        SetCaption(entry.nextCost);
    }
    uint32_t ArtRow() const override { return ART_ROW_INCREASE; }
    void Click() override {
        if (CharCliAgentGetAttrib(m_agent, m_attribute))
            CharCliAttribRaise(m_agent, m_attribute);
    }
    void AttachTooltip() override { SetTooltip(GM_TIP_CHAR_ATTRIB_INCREASE, -46); }
};

// Returns null both when the message has no param slot and when the slot is empty, as it is after
// destruction.
AttribBtn* BtnOf(const FrameMsgHdr* hdr) {
    return hdr->param ? static_cast<AttribBtn*>(*hdr->param) : nullptr;
}

uint32_t AttribBtnDispatch(const FrameMsgHdr* hdr, void* data, void* result) {
    AttribBtn* btn = BtnOf(hdr);
    if (!btn)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: btn->Create(hdr, data); return 0;
    case FRAME_MSG_DESTROY:
        // The slot is cleared after the delete so that a later message finds no object and goes to
        // FrameDefProc instead of using freed memory.
        MemDeleteObject(btn);
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The button reports to its parent, this wrapper frame. Other notifications are swallowed
        // without effect.
        if (note.childCode == ATTRIB_BTN_CHILD_BUTTON && note.notifyId == CTLBTN_NOTIFY_CLICK)
            btn->Click();
        return 0;
    }
    case UI_MSG_CHAR_ATTRIB_POINTS_CHANGED:
        // The first word names the agent whose points changed. Changes of other agents are
        // ignored, since the button shows just its own.
        if (static_cast<const uint32_t*>(data)[0] == btn->m_agent)
            btn->Update();
        return 0;
    case UI_MSG_CHAR_ATTRIB_CHANGED: {
        const auto& change = *static_cast<const CharCliAttribChange*>(data);
        // A change must match both agent and attribute, so raising one attribute does not make the
        // buttons of its neighbours reread theirs through this message.
        if (change.agent == btn->m_agent && change.entry->id == btn->m_attribute)
            btn->Update();
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Makes the object of the right subclass on creation, then hands over to the common dispatcher,
// whose create case needs the object in the slot already. The pointer is converted to AttribBtn*
// before it is stored as void*, because BtnOf casts it back to exactly that type.
template <typename T>
uint32_t AttribBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        *hdr->param = static_cast<AttribBtn*>(MemNewObject<T>(__FILE__, __LINE__));
    }
    return AttribBtnDispatch(hdr, data, result);
}

// Centres a 32 x 32 square and shifts it by dx and dy. In a 40 x 40 button the square runs from 4
// to 36 on both axes; with dx = -1 it runs from 3 to 35 across.
MathRect CentredSquare(float width, float height, float dx, float dy) {
    const float x = (width - ART_SIZE) / 2 + dx, y = (height - ART_SIZE) / 2 + dy;
    return MathRect{x, y, x + ART_SIZE, y + ART_SIZE};
}

// Keyboard focus lights the button just as the mouse does.
bool IsHot(uint32_t frameId) {
    return FrameIsMouseOver(frameId) || FrameHasFocus(frameId);
}

void DrawArt(uint32_t frameId, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << ART_LAYER)) || !s_artList)
        return;
    // Stays 0, the plain state, if no test below matches. The order sets the priority: disabled
    // beats pushed, and pushed beats hot, so a pressed button under the mouse shows its pushed
    // image.
    uint32_t state = 0;
    if (!FrameIsEnabledInTree(frameId))
        state = ART_STATE_DISABLED;
    else if (CtlBtnIsPushed(frameId))
        state = ART_STATE_PUSHED;
    else if (IsHot(frameId))
        state = ART_STATE_HOT;
    // For example, a pushed increase button takes image 1 * 4 + 2 = 6, and a disabled decrease
    // button 0 * 4 + 3 = 3.
    const uint32_t image = uint32_t(FrameGetUserData(frameId)) * ART_STATES + state;
    const MathRect rect = CentredSquare(draw.client.x2 - draw.client.x1, draw.client.y2 - draw.client.y1, 0, 0);
    FrameContentAddImageListImage(frameId, rect, s_artList, image, ART_LAYER, nullptr);
}

// The caption sits on the art's plate, which the pushed increase art lowers by a unit.
void DrawCaption(uint32_t frameId, const FrameTextMessage& record) {
    if (!record.text || (record.value3 & 1))
        return;
    const bool enabled = FrameIsEnabledInTree(frameId);
    const uint32_t color = !enabled ? CAPTION_COLOR_DISABLED : IsHot(frameId) ? CAPTION_COLOR_HOT : CAPTION_COLOR;
    // The sideways shift follows the mouse alone, while the colour above also follows the focus.
    float dx = FrameIsMouseOver(frameId) ? -1.0f : 0.0f;
    float dy = -1;
    if (FrameGetUserData(frameId) == ART_ROW_INCREASE)
        dy = CtlBtnIsPushed(frameId) ? -3.0f : -2.0f;
    // These shifts add to the ones above: a disabled, unpushed increase button under the mouse
    // ends at dx = -2 and dy = -3.
    if (!enabled) {
        dx -= 1;
        if (FrameGetUserData(frameId) == ART_ROW_INCREASE)
            dy -= 1;
    }
    Vec2 size;
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    // The bits in the control's own record are kept and a few added, while position and colour are
    // replaced by the values worked out here.
    const FrameTextLayout layout = {0xFFFFFFFF, CentredSquare(size.x, size.y, dx, dy), record.value | 5,
                                    FRAME_TEXT_STYLE_DEFAULT, record.value2 | 0x40, color};
    FrameContentAddText(frameId, record.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
}

}  // namespace

uint32_t AttribBtnDecProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return AttribBtnProc<AttribBtnDec>(hdr, data, result);
}

uint32_t AttribBtnIncProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return AttribBtnProc<AttribBtnInc>(hdr, data, result);
}

uint32_t AttribBtnArtProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        // The list must be empty at this point: creating a second one would lose the handle to the
        // first.
        ASSERT_MSG(!s_artList, "!s_artList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ART_FILE, art);
        s_artList = FrameImageListCreate(ART_FORMAT, ART_TEX_OP, ART_LAYER_FLAGS, Coord2u(32, 32), Coord2u(128, 64), art,
                                         ART_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_artList);
        // Clearing the handle keeps DrawArt from using a closed list and lets a later class init
        // pass its assertion.
        s_artList = nullptr;
        return 0;
    // Drawing passes on to FrameDefProc after the art is added, while the caption message ends
    // here because DrawCaption replaces the default caption.
    case FRAME_MSG_DRAWN: DrawArt(hdr->frameId, *static_cast<const FrameMsgDraw*>(data)); break;
    case CTLBTN_MSG_DRAW_CAPTION: DrawCaption(hdr->frameId, *static_cast<const FrameTextMessage*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
