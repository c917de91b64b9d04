// The button control of ctlbtn.h.
#include "engine/controls/ctlbtn.h"

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlcodedtext.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"

namespace {

const uint32_t FLAG_CHECKED = 0x1;
// This is the current phase of the blinking, not whether the button blinks; a blinkPeriod above 0
// tells that.
const uint32_t FLAG_BLINK = 0x2;
const uint32_t FLAG_PUSHED = 0x4;
// Two style bits, 20 and 21, which ButtonMeasure shifts down to an index from 0 to 3 into its
// width factors.
const uint32_t WIDTH_STYLES = 0x300000;
const uint32_t BUTTON_IMAGE_LAYER = 4;
// The bit for layer 4, 1 << 4, as used in invalidation masks; it has to change together with the
// layer number.
const uint32_t BUTTON_IMAGE_LAYER_BIT = 0x10;
const uint32_t BLINK_TIMER = 0;
const uint32_t KEY_FLAGS_MNEMONIC_ALT = FRAME_KEY_OVERRIDE | FRAME_KEY_ALT;
const uint32_t MAX_KEYS = 8;
const float BUTTON_FRAME_MARGIN = 4;

// Everything a button keeps between messages. CtlBtnProc creates it with the frame and destroys it
// with the frame. The image list is the button's own duplicate handle and is closed by hand.
struct ButtonState {
    uint32_t flags = 0;
    CCtlCodedText caption;
    HFrameImageList imageList = nullptr;
    uint32_t imageIndex = 0;
    float blinkPeriod = 0;
    uint32_t mnemonic = 0;  // the key registered for the caption, 0 none
    uint32_t keys[MAX_KEYS] = {};
    uint32_t keyCount = 0;
};

// Registers a key and remembers it for IsButtonKey. All key styles together need 7 entries (1 for
// escape, 3 for default, 3 for enter), so the 8 slots suffice. A key beyond them would be
// registered but would not click the button.
void RegisterKey(ButtonState* state, uint32_t frameId, uint32_t key, uint32_t flags) {
    FrameRegisterKey(frameId, key, flags);
    if (state->keyCount < MAX_KEYS)
        state->keys[state->keyCount++] = key;
}

// Only the keys registered for the button click it: Tab passing over a focused button must not.
bool IsButtonKey(const ButtonState* state, uint32_t key) {
    // The test for 0 keeps a button without a mnemonic from matching a key code of 0.
    if (state->mnemonic && key == state->mnemonic)
        return true;
    for (uint32_t i = 0; i < state->keyCount; ++i) {
        if (state->keys[i] == key)
            return true;
    }
    return false;
}

void RegisterStyleKeys(ButtonState* state, uint32_t frameId, uint32_t style) {
    if (style & CTLBTN_STYLE_ESCAPE)
        RegisterKey(state, frameId, KEY_ESCAPE, FRAME_KEY_OVERRIDE);
    // The default and enter styles take the same three keys. They differ in the override flag on
    // the two Enter keys; Space goes without it in both.
    if (style & CTLBTN_STYLE_DEFAULT) {
        RegisterKey(state, frameId, KEY_ENTER, FRAME_KEY_OVERRIDE);
        RegisterKey(state, frameId, KEY_NUMPAD_ENTER, FRAME_KEY_OVERRIDE);
        RegisterKey(state, frameId, KEY_SPACE, 0);
    }
    if (style & CTLBTN_STYLE_ENTER) {
        RegisterKey(state, frameId, KEY_ENTER, 0);
        RegisterKey(state, frameId, KEY_NUMPAD_ENTER, 0);
        RegisterKey(state, frameId, KEY_SPACE, 0);
    }
}

void ReleaseMnemonic(ButtonState* state, uint32_t frameId) {
    if (!state->mnemonic)
        return;
    // Mirrors the two registrations in RegisterMnemonic, flags included. The stored key must be
    // cleared last, since both calls need it.
    FrameUnregisterKey(frameId, state->mnemonic, 0);
    FrameUnregisterKey(frameId, state->mnemonic, KEY_FLAGS_MNEMONIC_ALT);
    state->mnemonic = 0;
}

// The character after the first underscore, when it names a key (a digit or a letter A to Z).
void RegisterMnemonic(ButtonState* state, uint32_t frameId) {
    // The previous caption's key goes first, so a caption without a usable mark leaves the button
    // with no mnemonic.
    ReleaseMnemonic(state, frameId);
    const wchar_t* caption = state->caption.Shown();
    const wchar_t* mark = caption ? StrChr(caption, L'_') : nullptr;
    if (!mark)
        return;
    // If the underscore ends the caption this reads the terminator, which the range test below
    // rejects. "Save _as" gives 'A'. In "a__b" the next character is another underscore, so there
    // is no mnemonic and later marks are not tried.
    wchar_t c = mark[1];
    if (c >= L'a' && c <= L'z')
        c = wchar_t(c - L'a' + L'A');
    if (!((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
        return;
    state->mnemonic = uint32_t(c);
    FrameRegisterKey(frameId, state->mnemonic, 0);
    FrameRegisterKey(frameId, state->mnemonic, KEY_FLAGS_MNEMONIC_ALT);
}

bool Has(const ButtonState* state, uint32_t flag) {
    return (state->flags & flag) != 0;
}

// The one place where a click takes effect, whether it comes from mouse, key, gamepad or
// CTLBTN_MSG_PRESS. A notification may run owner code that destroys the frame, so `state` is not
// touched after the first one and FrameIsValid is asked before going on.
void ButtonClick(ButtonState* state, uint32_t frameId, uint32_t style) {
    if (!FrameIsEnabled(frameId))
        return;
    if (style & CTLBTN_STYLE_CHECKBOX) {
        // The flag flips before the notice goes out, so a handler that queries the button sees the
        // new state. The click notice follows as a second message.
        state->flags ^= FLAG_CHECKED;
        FrameInvalidate(frameId);
        FrameInvalidateLayout(frameId);
        FrameNotify(frameId, Has(state, FLAG_CHECKED) ? CTLBTN_NOTIFY_CHECKED : CTLBTN_NOTIFY_UNCHECKED, 0, nullptr);
    } else if (style & CTLBTN_STYLE_RADIO) {
        // Clicking a radio button that is already checked sends no second checked notice, but its
        // siblings are still cleared and the click notice still follows.
        if (!Has(state, FLAG_CHECKED)) {
            state->flags |= FLAG_CHECKED;
            FrameInvalidate(frameId);
            FrameNotify(frameId, CTLBTN_NOTIFY_CHECKED, 0, nullptr);
        }
        uint32_t parent = FrameGetParent(frameId);
        if (parent && FrameIsValid(frameId)) {
            // Buttons of other kinds inside the run are passed over without ending it.
            // CTLBTN_MSG_SET_CHECKED sends no notice, so the owner hears only of the button that
            // was clicked.
            auto uncheck = [](uint32_t sibling) {
                if (FrameTestStyles(sibling, CTLBTN_STYLE_RADIO))
                    CtlBtnSetChecked(sibling, false);
            };
            // CTLBTN_STYLE_GROUP marks the first button of a radio group. With the style on
            // buttons 1 and 4 of four, a click on 3 walks back over 2 and 1 and stops there,
            // having cleared both. A click on 1 does not walk back at all.
            bool stop = (style & CTLBTN_STYLE_GROUP) != 0;
            for (uint32_t sibling = FrameGetRelative(parent, FRAME_REL_PREV_SIBLING, frameId);
                 !stop && sibling && FrameHasClass(sibling, CtlBtnProc);
                 sibling = FrameGetRelative(parent, FRAME_REL_PREV_SIBLING, sibling)) {
                uncheck(sibling);
                stop = FrameTestStyles(sibling, CTLBTN_STYLE_GROUP) != 0;
            }
            // Going forwards, a button with the group style starts the next group and is left
            // alone, so here the test comes before the uncheck. A sibling that is not a button
            // ends either walk.
            for (uint32_t sibling = FrameGetRelative(parent, FRAME_REL_NEXT_SIBLING, frameId);
                 sibling && FrameHasClass(sibling, CtlBtnProc) && !FrameTestStyles(sibling, CTLBTN_STYLE_GROUP);
                 sibling = FrameGetRelative(parent, FRAME_REL_NEXT_SIBLING, sibling))
                uncheck(sibling);
        }
    }
    if (FrameIsValid(frameId))
        FrameNotify(frameId, CTLBTN_NOTIFY_CLICK, 0, nullptr);
}

// Asks the frame itself for the glyph's size and gap. This class has no case for that message, so
// the zeros stand unless another class in the frame's chain fills them in.
CtlBtnGlyph Glyph(uint32_t frameId, uint32_t style) {
    CtlBtnGlyph glyph = {0, 0, 0};
    if ((style & (CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_RADIO)) && !(style & CTLBTN_STYLE_NO_GLYPH))
        FrameSendMessage(frameId, CTLBTN_MSG_GET_GLYPH, &glyph, nullptr);
    return glyph;
}

// Must keep the same condition as Glyph: drawing and measuring use this answer to decide whether
// the sizes from Glyph count.
bool HasGlyph(uint32_t style) {
    return (style & (CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_RADIO)) && !(style & CTLBTN_STYLE_NO_GLYPH);
}

void ButtonDrawBackground(uint32_t frameId, const FrameMsgDrawLayer& request) {
    uint32_t checked = 0;
    uint32_t pushed = 0;
    // The state is asked for by message, so a class over the button that answers these itself also
    // decides the background. Checked or pushed takes precedence over the mouse being over the
    // button.
    FrameSendMessage(frameId, CTLBTN_MSG_IS_CHECKED, nullptr, &checked);
    FrameSendMessage(frameId, CTLBTN_MSG_IS_PUSHED, nullptr, &pushed);
    uint32_t color = 0xFF404040;
    if (checked || pushed)
        color = 0xFF8080FF;
    else if (FrameIsMouseOver(frameId))
        color = 0xFF808080;
    // Leaves a border of 1 on every side. A rectangle 2 wide shrinks to nothing and is skipped.
    MathRect rect = {request.rect.x1 + 1, request.rect.y1 + 1, request.rect.x2 - 1, request.rect.y2 - 1};
    if (rect.x2 > rect.x1 && rect.y2 > rect.y1)
        CtlContentAddSolid(frameId, rect, color, request.layer, request.outModel);
}

// Places the image or glyph at the left edge, centred vertically, and the caption to its right. An
// image list takes precedence over a glyph. At height 30 an image 20 high spans 5 to 25.
void ButtonDraw(ButtonState* state, const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    uint32_t frameId = hdr->frameId;
    bool glyphShown = HasGlyph(hdr->style);
    CtlBtnGlyph glyph = Glyph(frameId, hdr->style);
    float height = draw.client.y2;
    MathRect box = {0, 0, 0, 0};
    if (state->imageList) {
        Vec2 dims = {0, 0};
        FrameImageListGetImageDims(&dims, state->imageList);
        box = {0, (height - dims.y) / 2, dims.x, (height + dims.y) / 2};
    } else if (glyphShown) {
        box = {0, (height - glyph.height) / 2, glyph.width, (height + glyph.height) / 2};
    }
    // The box above is worked out even if this layer is still valid, because the caption's left
    // edge depends on it.
    if (draw.invalidLayers & BUTTON_IMAGE_LAYER_BIT) {
        if (state->imageList)
            FrameContentAddImageListImage(frameId, box, state->imageList, state->imageIndex, BUTTON_IMAGE_LAYER,
                                          nullptr);
        else if (glyphShown)
            FrameDraw(frameId, 1, 0, box, BUTTON_IMAGE_LAYER, nullptr);
    }
    const wchar_t* caption = state->caption.Shown();
    if (!(draw.invalidLayers & CTL_TEXT_LAYER_BIT) || !caption || !FrameIsValid(frameId))
        return;
    // A glyph 16 wide with a gap of 4 puts the text at 20. With an image list and no glyph there
    // is no gap, and with neither the text starts at 0.
    MathRect rect = {box.x2 + (glyphShown ? glyph.gap : 0), 0, draw.client.x2, height};
    uint32_t layoutFlags = glyphShown ? 4 : 5;
    // The caption is sent to the frame as a message instead of being drawn directly. DrawCaption
    // is this class's own answer to it, and the blink phase travels along as an argument.
    FrameSendTextMessage(frameId, CTLBTN_MSG_DRAW_CAPTION, caption, layoutFlags, rect, 2, Has(state, FLAG_BLINK), 0,
                         nullptr, nullptr);
}

void DrawCaption(uint32_t frameId, const FrameTextMessage& record) {
    // A set low bit means this draw leaves the caption out.
    if (record.value3 & 1)
        return;
    uint32_t color = 0xFF808080;
    if (FrameIsEnabledInTree(frameId))
        color = FrameIsMouseOver(frameId) ? 0xFFFFFFFF : 0xFFDCDCDC;
    FrameTextLayout layout = {0xFFFFFFFF, record.rect, record.value, FRAME_TEXT_STYLE_DEFAULT, 0, color};
    FrameContentAddText(frameId, record.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
}

// The size comes from the caption if there is one, otherwise from the image list, otherwise it is
// a square of the font's height. The width style and the glyph are then applied on top.
void ButtonMeasure(const ButtonState* state, const FrameMsgHdr* hdr, FrameMsgMeasure* measure) {
    bool glyphShown = HasGlyph(hdr->style);
    CtlBtnGlyph glyph = Glyph(hdr->frameId, hdr->style);
    // The glyph's share is taken off the width offered to the text and added back at the end, so
    // text that wraps does so within the space it will really have.
    float textX = glyphShown ? glyph.width + glyph.gap : 0;
    const wchar_t* caption = state->caption.Shown();
    Vec2 size = {0, 0};
    if (!caption) {
        if (state->imageList) {
            FrameImageListGetImageDims(&size, state->imageList);
        } else {
            float height = FrameGetFontHeight(hdr->frameId);
            size = {height, height};
        }
    } else {
        FrameTextLayout layout = {0xFFFFFFFF,
                                  MathRect{textX, 0, measure->availWidth, measure->availHeight},
                                  glyphShown ? 0u : FRAME_TEXT_ONE_LINE,
                                  FRAME_TEXT_STYLE_DEFAULT,
                                  0,
                                  0};
        FrameMeasureText(&size, hdr->frameId, caption, layout, nullptr);
    }
    static const float s_factors[] = {1, 3, 4.5f, 6};
    // The style sets a least width as a multiple of the height: with index 2 and a height of 20 it
    // is 90. A wider caption keeps its width, and a glyph is added beyond this minimum.
    size.x = MathMaxF(size.x, size.y * s_factors[(hdr->style & WIDTH_STYLES) >> 20]);
    if (glyphShown) {
        size.x += glyph.width + glyph.gap;
        size.y = MathMaxF(size.y, glyph.height);
    }
    *measure->result = size;
}

void ButtonSetCoded(ButtonState* state, uint32_t frameId, const wchar_t* coded) {
    // The old key is dropped at once; the new one is registered when FRAME_MSG_TEXT_DECODED
    // delivers the text.
    ReleaseMnemonic(state, frameId);
    state->caption.SetCoded(frameId, coded, 0);
}

// A positive period starts the blinking and null stops it. While it runs, a new period is ignored:
// 0.5 followed by 0.25 stays at 0.5 until a stop comes in between.
void SetBlink(ButtonState* state, uint32_t frameId, const float* period) {
    bool blinking = state->blinkPeriod > 0;
    if (period && *period > 0 && !blinking) {
        state->blinkPeriod = *period;
        // The flag is clear whenever the button is not blinking, so this toggle sets it and the
        // first phase begins at once instead of after one period.
        state->flags ^= FLAG_BLINK;
        FrameSetTimer(frameId, BLINK_TIMER, state->blinkPeriod);
    } else if (!period && blinking) {
        state->blinkPeriod = 0;
        state->flags &= ~FLAG_BLINK;
        FrameKillTimer(frameId, BLINK_TIMER);
    }
    FrameInvalidateLayers(frameId, CTL_TEXT_LAYER_BIT);
}

void SetPushed(ButtonState* state, uint32_t frameId, bool pushed) {
    // Mouse moves call this repeatedly while the button is held, so an unchanged state must not
    // cause a redraw.
    if (pushed == Has(state, FLAG_PUSHED))
        return;
    state->flags = pushed ? state->flags | FLAG_PUSHED : state->flags & ~FLAG_PUSHED;
    FrameInvalidate(frameId);
}

// Answers false for the messages the button ends itself.
bool ButtonOnToolkitMessage(ButtonState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_DRAW:
        // Only a request with value1 of 0 is answered here as the background; others go on to the
        // base class.
        if (static_cast<const FrameMsgDrawLayer*>(data)->value1 != 0)
            return true;
        ButtonDrawBackground(frameId, *static_cast<const FrameMsgDrawLayer*>(data));
        return false;
    case FRAME_MSG_DRAWN:
        ButtonDraw(state, hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    // The colours depend on these conditions, so a change in any of them redraws the button.
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_MOUSE_OVER:
    case FRAME_MSG_SHOW:
        FrameInvalidate(frameId);
        break;
    case FRAME_MSG_GAMEPAD_ACTION:
        if (static_cast<const FrameMsgGamepadAction*>(data)->action == GAMEPAD_ACTION_ENTER) {
            ButtonClick(state, frameId, hdr->style);
            if (result)
                *static_cast<uint32_t*>(result) = 1;
        }
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = {BUTTON_FRAME_MARGIN, BUTTON_FRAME_MARGIN, BUTTON_FRAME_MARGIN,
                                           BUTTON_FRAME_MARGIN};
        break;
    case FRAME_MSG_KEY_DOWN:
        if (IsButtonKey(state, static_cast<const FrameMsgKey*>(data)->key))
            ButtonClick(state, frameId, hdr->style);
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        // Starts the press that the move and up cases continue. Other buttons, a disabled frame
        // and a press already under way are ignored.
        if (mouse->button != 0 || !FrameIsEnabled(frameId) || Has(state, FLAG_PUSHED))
            break;
        // Pushed is set before the click, so a CTLBTN_MSG_PRESS sent from the click's own handlers
        // is ignored.
        SetPushed(state, frameId, true);
        if (hdr->style & CTLBTN_STYLE_ACT_ON_PRESS)
            ButtonClick(state, frameId, hdr->style);
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        // While the button is held, pushed follows the pointer: dragging out releases it and
        // dragging back in pushes it again.
        if ((mouse->buttonState & 1) && FrameIsEnabled(frameId))
            SetPushed(state, frameId, ICtlMouseInside(frameId, *mouse));
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        // A pointer dragged out before the release has already cleared the flag in the move case,
        // so no click follows.
        if (mouse->button != 0 || !Has(state, FLAG_PUSHED))
            break;
        // The flag is cleared before the click because the click may end with the frame destroyed.
        SetPushed(state, frameId, false);
        // With CTLBTN_STYLE_ACT_ON_PRESS the click already happened on the way down; a second one
        // here would toggle a checkbox back.
        if (ICtlMouseInside(frameId, *mouse) && !(hdr->style & CTLBTN_STYLE_ACT_ON_PRESS))
            ButtonClick(state, frameId, hdr->style);
        break;
    }
    case FRAME_MSG_MEASURE:
        ButtonMeasure(state, hdr, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidateLayers(frameId, BUTTON_IMAGE_LAYER_BIT | CTL_TEXT_LAYER_BIT);
        FrameUpdateLayout(frameId);
        break;
    case FRAME_MSG_TEXT_DECODED:
        // The text must be stored first, since both the new layout and the mnemonic are read from
        // it.
        state->caption.OnDecoded(static_cast<const FrameMsgTextDecoded*>(data)->text);
        FrameInvalidateLayers(frameId, CTL_TEXT_LAYER_BIT);
        FrameUpdateLayout(frameId);
        RegisterMnemonic(state, frameId);
        break;
    case FRAME_MSG_TIMER:
        // The timer is armed again on each tick. A tick that arrives after the blinking was
        // stopped finds a period of 0 and does nothing.
        if (state->blinkPeriod > 0) {
            state->flags ^= FLAG_BLINK;
            FrameSetTimer(frameId, BLINK_TIMER, state->blinkPeriod);
            FrameInvalidateLayers(frameId, CTL_TEXT_LAYER_BIT);
        }
        break;
    case FRAME_MSG_TEXT_LANGUAGE:
        // A plain caption does not depend on the language and keeps its mnemonic. A coded one
        // loses its key here and gets a new one once it is decoded again.
        if (state->caption.Stored() && !state->caption.IsPlain()) {
            ReleaseMnemonic(state, frameId);
            state->caption.Redecode(frameId, static_cast<const FrameMsgTextLanguage*>(data)->flag);
        }
        break;
    default:
        break;
    }
    return true;
}

// Handles the messages from FRAME_MSG_EX upwards. For some of them `data` is a pointer to a value,
// for others the value itself packed into the pointer.
void ButtonOnControlMessage(ButtonState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case CTLBTN_MSG_PRESS:
        // A press by message is dropped while the mouse holds the button down, so the two cannot
        // both click.
        if (!Has(state, FLAG_PUSHED))
            ButtonClick(state, frameId, hdr->style);
        break;
    case CTLBTN_MSG_SET_CHECKED: {
        // Any non-null pointer means checked. The toggle runs only on a real change, and no notice
        // is sent, unlike in ButtonClick.
        bool checked = data != nullptr;
        if (checked != Has(state, FLAG_CHECKED)) {
            state->flags ^= FLAG_CHECKED;
            FrameInvalidate(frameId);
            FrameInvalidateLayout(frameId);
        }
        break;
    }
    case CTLBTN_MSG_IS_CHECKED:
        // The sender must supply somewhere to put the answer; a null result is a fatal assertion.
        ASSERT_MSG(result, "checked");
        *static_cast<uint32_t*>(result) = Has(state, FLAG_CHECKED);
        break;
    case CTLBTN_MSG_IS_PUSHED:
        ASSERT_MSG(result, "pushed");
        *static_cast<uint32_t*>(result) = Has(state, FLAG_PUSHED) ? 1 : 0;
        break;
    case CTLBTN_MSG_SET_IMAGE_INDEX:
        state->imageIndex = uint32_t(uintptr_t(data));
        FrameInvalidateLayers(frameId, BUTTON_IMAGE_LAYER_BIT);
        break;
    case CTLBTN_MSG_SET_IMAGE_LIST: {
        HFrameImageList list = static_cast<HFrameImageList>(data);
        // Duplicates the new list before closing the old one, so that setting the same list again
        // does not close it first. The caller keeps its own handle, and null removes the image.
        HFrameImageList kept = list ? HandleDuplicate(list) : nullptr;
        HandleCloseSafe(state->imageList);
        state->imageList = kept;
        FrameInvalidateLayers(frameId, BUTTON_IMAGE_LAYER_BIT);
        FrameUpdateLayout(frameId);
        break;
    }
    case CTLBTN_MSG_SET_CODED_TEXT:
        ButtonSetCoded(state, frameId, static_cast<const wchar_t*>(data));
        break;
    case CTLBTN_MSG_SET_BLINK:
        SetBlink(state, frameId, static_cast<const float*>(data));
        break;
    case CTLBTN_MSG_SET_TEXT:
        // Plain text takes effect at once, so unlike a coded caption its mnemonic can be
        // registered in the same step, after the text is stored.
        ReleaseMnemonic(state, frameId);
        state->caption.SetPlain(static_cast<const wchar_t*>(data));
        FrameInvalidateLayers(frameId, CTL_TEXT_LAYER_BIT);
        FrameUpdateLayout(frameId);
        RegisterMnemonic(state, frameId);
        break;
    case CTLBTN_MSG_DRAW_CAPTION:
        DrawCaption(frameId, *static_cast<const FrameTextMessage*>(data));
        break;
    default:
        break;
    }
}

}  // namespace

// The class procedure. Creation and destruction are answered here and end here. Other messages of
// a frame go to one of the two handlers above and then down to CtlDefProc, except a background
// request the button has drawn itself, which ends with the answer 1.
uint32_t CtlBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        ButtonState* state = CtlInstanceCreate<ButtonState>(hdr);
        // The data points to the create parameter, which is itself the coded text, hence the
        // double pointer. A null parameter makes a button without a caption.
        const wchar_t* coded = *static_cast<const wchar_t* const*>(data);
        if (coded)
            state->caption.SetCoded(hdr->frameId, coded, 0);
        FrameSetGamepadFlags(hdr->frameId, FRAME_GAMEPAD_ACTIONS | FRAME_GAMEPAD_ENABLE_FOCUS, 0);
        // Without this subscription the FRAME_MSG_TEXT_LANGUAGE case above would not be reached,
        // and coded captions would stay in the old language.
        FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
        RegisterStyleKeys(state, hdr->frameId, hdr->style);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The slot may be empty. If it is not, the list is closed while the state that holds its
        // handle still exists.
        if (*hdr->param)
            HandleCloseSafe(static_cast<ButtonState*>(*hdr->param)->imageList);
        CtlInstanceDestroy<ButtonState>(hdr);
        return 0;
    default:
        break;
    }
    // Messages without a frame have no instance to look up, so they go straight down.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    ButtonState* state = CtlInstanceFromParam<ButtonState>(hdr);
    if (hdr->msgId >= FRAME_MSG_EX)
        ButtonOnControlMessage(state, hdr, data, result);
    else if (!ButtonOnToolkitMessage(state, hdr, data, result))
        return 1;
    return FrameDefProc(hdr, data, result);
}

void CtlBtnPress(uint32_t frameId) {
    FrameSendMessage(frameId, CTLBTN_MSG_PRESS, nullptr, nullptr);
}

void CtlBtnSetChecked(uint32_t frameId, bool checked) {
    // True becomes the pointer value 1 and false becomes null, which is how the handler tells them
    // apart.
    FrameSendMessage(frameId, CTLBTN_MSG_SET_CHECKED, reinterpret_cast<void*>(uintptr_t(checked)), nullptr);
}

bool CtlBtnIsChecked(uint32_t frameId) {
    // Starting from 0 makes a frame that does not answer the message count as unchecked.
    uint32_t checked = 0;
    FrameSendMessage(frameId, CTLBTN_MSG_IS_CHECKED, nullptr, &checked);
    return checked != 0;
}

bool CtlBtnIsPushed(uint32_t frameId) {
    uint32_t pushed = 0;
    FrameSendMessage(frameId, CTLBTN_MSG_IS_PUSHED, nullptr, &pushed);
    return pushed != 0;
}

void CtlBtnSetImageIndex(uint32_t frameId, uint32_t index) {
    FrameSendMessage(frameId, CTLBTN_MSG_SET_IMAGE_INDEX, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
}

void CtlBtnSetImageList(uint32_t frameId, HFrameImageList imageList) {
    FrameSendMessage(frameId, CTLBTN_MSG_SET_IMAGE_LIST, imageList, nullptr);
}

void CtlBtnSetBlink(uint32_t frameId, float period) {
    // The address of the parameter is enough, as the handler copies the value during the send. A
    // period of 0 or less is turned into null, the request to stop.
    FrameSendMessage(frameId, CTLBTN_MSG_SET_BLINK, period > 0 ? &period : nullptr, nullptr);
}

void CtlBtnSetCodedText(uint32_t frameId, const wchar_t* codedText) {
    ASSERT(frameId);
    // Null is refused here, although the create parameter may be null.
    ASSERT(codedText);
    FrameSendMessage(frameId, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(codedText), nullptr);
}

void CtlBtnSetText(uint32_t frameId, const wchar_t* text) {
    ASSERT(frameId);
    ASSERT(text);
    FrameSendMessage(frameId, CTLBTN_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
}
