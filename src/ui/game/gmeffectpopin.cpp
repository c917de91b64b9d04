// The pieces every icon of the effect monitor uses (gmeffectint.h): tooltip placement, clicks and
// the pop-in floater.
#include "base/rtl/handle.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmeffect.h"
#include "ui/game/gmeffectfloater.h"
#include "ui/game/gmeffectint.h"

namespace {

const uint32_t EFFECT_POP_IN_FLOATER_STYLE = GM_EFFECT_FLOATER_STYLE_RELATIVE | FRAME_STYLE_FILL_PARENT;
const float EFFECT_POP_IN_GROW_SECONDS = 0.2f;
const float EFFECT_POP_IN_SETTLE_SECONDS = 0.3f;
// Peak scale of the pop-in; icons of a large panel swell less, to 1.6 times their size instead of
// 4.
const float EFFECT_POP_IN_OVERSHOOT_LARGE = 1.6f;
const float EFFECT_POP_IN_OVERSHOOT = 4.0f;

}  // namespace

void GmEffectTooltipSides(uint32_t icon, uint32_t orientation) {
    const bool right = orientation & GM_EFFECT_ORIENT_RIGHT;
    const bool lower = orientation & GM_EFFECT_ORIENT_LOWER;
    // The anchor ignores the panel's shape; only the alignment depends on it. For right and lower
    // the anchor is left and upper; the alignment is left and lower in a wide panel, right and
    // upper in a high one.
    const uint32_t anchor = (right ? FRAME_TIP_LEFT : FRAME_TIP_RIGHT) | (lower ? FRAME_TIP_UPPER : FRAME_TIP_LOWER);
    const uint32_t align =
        (orientation & GM_EFFECT_ORIENT_VERTICAL)
            ? (right ? FRAME_TIP_RIGHT : FRAME_TIP_LEFT) | (lower ? FRAME_TIP_UPPER : FRAME_TIP_LOWER)
            : (right ? FRAME_TIP_LEFT : FRAME_TIP_RIGHT) | (lower ? FRAME_TIP_LOWER : FRAME_TIP_UPPER);
    FrameUpdateTooltip(icon, anchor, align, Vec2{0, 0});
}

// The style is read from the parent, so the icon must be a direct child of the panel.
bool GmEffectIsLarge(uint32_t icon) {
    return FrameTestStyles(FrameGetParent(icon), GM_EFFECT_STYLE_LARGE) != 0;
}

bool GmEffectIsClick(const FrameMsgMouse& mouse) {
    return mouse.button == 0 && mouse.buttonState != 0;
}

void GmEffectStartFloater(uint32_t icon, uint32_t code, int32_t depth, HGrModel model, const MathRect& rect) {
    if (!model)
        return;
    // The key arrays live only during this call, and the create record merely points at them.
    // Opacity reaches 1 on the same key as the scale's peak; the scale goes from 0.25 to the
    // overshoot and back to 1.
    const GmEffectFloaterKey opacity[] = {{0, 0, 0}, {EFFECT_POP_IN_GROW_SECONDS, GM_EFFECT_FLOATER_EASE_CUBE_ROOT, 1}};
    const GmEffectFloaterPointKey position[] = {{0, 0, 0.5f, 0.5f}};
    const float overshoot = GmEffectIsLarge(icon) ? EFFECT_POP_IN_OVERSHOOT_LARGE : EFFECT_POP_IN_OVERSHOOT;
    const GmEffectFloaterKey scale[] = {{0, 0, 0.25f},
                                        {EFFECT_POP_IN_GROW_SECONDS, GM_EFFECT_FLOATER_EASE_CUBE_ROOT, overshoot},
                                        {EFFECT_POP_IN_SETTLE_SECONDS, GM_EFFECT_FLOATER_EASE_CUBIC, 1.0f}};
    // The numbers after the arrays are their key counts, 2, 1 and 3, and must follow any change to
    // them.
    GmEffectFloaterCreate create = {model, rect, 1, 1, opacity, 2, position, 1, scale, 3};
    uint32_t floater = FrameCreate(icon, EFFECT_POP_IN_FLOATER_STYLE, code, GmEffectFloaterProc, &create, nullptr);
    FrameSetDepth(floater, depth);
}

void GmEffectPopInSkillImage(uint32_t icon, uint32_t image, uint32_t code, int32_t depth) {
    if (FrameGetChild(icon, code))
        return;
    // Zeroed so that an image which does not answer leaves the model null, and the image then
    // stays visible.
    GmCtlSkImageIconModel copy = {};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &copy);
    if (!copy.model)
        return;
    FrameShow(image, false);
    GmEffectStartFloater(icon, code, depth, copy.model,
                         MathRect{copy.x, copy.y, copy.x + copy.width, copy.y + copy.height});
    // The handle from the message is this function's to close, after the floater has been created.
    HandleClose(copy.model);
}

bool GmEffectEndPopIn(const FrameNotifyRecord& note, uint32_t floaterCode, uint32_t image) {
    // Both the child and the notification must match, since the icon's other children notify
    // through the same message.
    if (note.childCode != floaterCode || note.notifyId != GM_EFFECT_FLOATER_NOTIFY_DONE)
        return false;
    FrameShow(image, true);
    FrameDestroy(note.childId);
    return true;
}
