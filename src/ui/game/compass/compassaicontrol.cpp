// The compass's hero command buttons of compassaicontrol.h.
#include "ui/game/compass/compassaicontrol.h"

#include <cmath>
#include <cwchar>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/text/text.h"
#include "ui/game/compass/compassint.h"
#include "ui/game/compass/compassmodel.h"
#include "ui/uictltip.h"

namespace {

// The ring of buttons, in squared units of the button size around its centre, and its upper half.
const float BUTTON_RING_INNER_SQUARED = 0.129150390625f;
const float BUTTON_RING_OUTER_SQUARED = 0.234619140625f;
// Sector bounds by the cosine of a point's angle: buttons 0 to 3, then the clear button.
const float BUTTON_SECTOR_BOUNDS[COMPASS_BUTTONS + 2] = {-0.5206670165f, -0.2511129975f, 0.0528228990f,
                                                         0.3379789889f,  0.6195610166f,  0.8874809742f};
const uint32_t BUTTON_CLEAR_SECTOR = COMPASS_BUTTONS;

// Button rectangles in 256ths of the button size, from the frame's top-left corner, y downward.
const float BUTTON_UNITS = 256;
const float BUTTON_FIRST_LEFT = 53;
const float BUTTON_STEP = 32;
const float BUTTON_SIDE = 64;
const float BUTTON_TOP = -1;
const Vec2 BUTTON_CLEAR_TOP_LEFT = {165, 14};

// Images of the button list by state: a button's image is its index plus one of these.
const uint32_t BUTTON_IMAGE_HOVERED = 4;
const uint32_t BUTTON_IMAGE_PLACED = 8;
const uint32_t BUTTON_IMAGE_HOVERED_SET = 12;
const uint32_t BUTTON_IMAGE_CURRENT = 16;
const uint32_t BUTTON_IMAGE_UNAVAILABLE = 20;
const uint32_t BUTTON_IMAGE_CLEAR = 24;
const uint32_t BUTTON_IMAGE_CLEAR_HOVERED = 25;
const uint32_t BUTTON_IMAGE_CLEAR_IDLE = 26;

const uint32_t BUTTON_RING_ART = 256680;
const uint32_t BUTTON_RING_TEXTURE_FLAGS = 16;
const uint32_t BUTTON_RING_TEX_OP = 7;
const uint32_t BUTTON_RING_LAYER_FLAGS = 2432;
const int32_t BUTTON_RING_TEX_TRANSFORM = 0;
const uint32_t BUTTON_RING_SORT_ORDER = 15;
const uint32_t BUTTON_MODEL_GROUP = 6;
const uint32_t BUTTON_RING_LAYER = 4;
const uint32_t BUTTON_LAYER = 5;
const uint32_t BUTTON_CLEAR_LAYER = 2;

// Tooltips: their index, and the text of each.
enum ButtonTip : uint32_t {
    BUTTON_TIP_CLEAR,
    BUTTON_TIP_PLACED,
    BUTTON_TIP_ALL,
    BUTTON_TIP_ALL_LEADER,
    BUTTON_TIP_HERO1,
    BUTTON_TIP_HERO2,
    BUTTON_TIP_HERO3,
    BUTTON_TIP_NONE
};
const uint32_t BUTTON_TIP_TEXTS[BUTTON_TIP_NONE] = {24, 51741, 50495, 51766, 50496, 50496, 50496};

}  // namespace

struct CompassAiControl {
    uint32_t hovered = COMPASS_BUTTON_NONE;
    uint32_t tooltipIndex = BUTTON_TIP_NONE;
    HFrameImageList images = nullptr;
    bool clearHovered = false;
    CompassLayout layout = {};
    HGrModel ringModel = nullptr;
};

namespace {

float ButtonUnit(const CompassAiControl* control) {
    return control->layout.buttonSize.x / BUTTON_UNITS;
}

// A rectangle given from the frame's top-left corner (y downward) in the frame's coordinates.
MathRect ButtonRect(const CompassAiControl* control, Vec2 topLeft, float side) {
    const float f = ButtonUnit(control), top = control->layout.square.y2;
    return {topLeft.x * f, top - (topLeft.y + side) * f, (topLeft.x + side) * f, top - topLeft.y * f};
}

struct ButtonPick {
    uint32_t button;
    bool clear;
};

// Whether frame point `point` lies on the ring, the upper half of a band around the disc's centre;
// the cosine of its angle there in `*cosine`.
bool RingContains(const CompassAiControl* control, Vec2 point, float* cosine) {
    const float s = control->layout.buttonSize.x;
    if (!(s > 0))
        return false;
    float a = point.x / s - 0.5f;
    float b = (control->layout.square.y2 - point.y) / s - 0.5f;
    float d = a * a + b * b;
    if (!(d > BUTTON_RING_INNER_SQUARED && d < BUTTON_RING_OUTER_SQUARED && b < 0))
        return false;
    *cosine = a / std::sqrt(d);
    return true;
}

ButtonPick ButtonPickAt(const CompassAiControl* control, Vec2 point) {
    float c = 0;
    if (!RingContains(control, point, &c))
        return {COMPASS_BUTTON_NONE, false};
    for (uint32_t sector = 0; sector <= BUTTON_CLEAR_SECTOR; ++sector) {
        if (c > BUTTON_SECTOR_BOUNDS[sector] && c < BUTTON_SECTOR_BOUNDS[sector + 1]) {
            if (sector == BUTTON_CLEAR_SECTOR)
                return {COMPASS_BUTTON_NONE, CompassAnyFlagPlaced()};
            return {sector, false};
        }
    }
    return {COMPASS_BUTTON_NONE, false};
}

bool AnyButtonFlagPlaced() {
    for (uint32_t command = 0; command < COMPASS_BUTTONS; ++command) {
        if (CompassIsFlagPlaced(command))
            return true;
    }
    return false;
}

HGrModel RingCreate() {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(BUTTON_RING_ART, art);
    HGrTexture texture = GrTextureCreateFromFile(art, BUTTON_RING_TEXTURE_FLAGS);
    HGrMaterial material = GrMaterialCreate(1, &texture, &BUTTON_RING_TEX_OP, &BUTTON_RING_LAYER_FLAGS, nullptr,
                                            &BUTTON_RING_TEX_TRANSFORM, 0, BUTTON_RING_SORT_ORDER);
    HGrModel ring = material ? GrBuildQuadModel(MathRect{0, 0, 1, 1}, 0, COMPASS_ORIENTED_MAPPING, material) : nullptr;
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    if (!ring)
        return nullptr;
    GrModelSetGroup(ring, BUTTON_MODEL_GROUP);
    CompassOrientTexture(ring, 0, Vec2{0, 1});
    return ring;
}

// The tooltip of the hovered button: index and coded text; BUTTON_TIP_NONE for none.
uint32_t ButtonTipIndex(const CompassAiControl* control) {
    if (control->clearHovered)
        return BUTTON_TIP_CLEAR;
    if (control->hovered >= COMPASS_BUTTONS)
        return BUTTON_TIP_NONE;
    if (CompassIsFlagPlaced(control->hovered))
        return BUTTON_TIP_PLACED;
    if (control->hovered == 0)
        return PartyCliIsLeader() ? BUTTON_TIP_ALL_LEADER : BUTTON_TIP_ALL;
    return BUTTON_TIP_HERO1 + control->hovered - 1;
}

const wchar_t* ButtonTipText(const CompassAiControl* control, uint32_t index) {
    if (index < BUTTON_TIP_HERO1)
        return TextEncode(BUTTON_TIP_TEXTS[index]);
    const wchar_t* name = CharCliAgentGetName(CompassHeroAgent(control->hovered));
    return name ? TextEncodeArgs(BUTTON_TIP_TEXTS[index], TEXT_PARAM_SEG1, name, TEXT_PARAM_END) : nullptr;
}

// The tooltip stands beside the buttons, toward the middle of the screen.
void ButtonPlaceTip(const CompassAiControl* control, uint32_t frameId) {
    Vec2 origin, screen;
    FrameConvertPoint(&origin, frameId, Vec2{0, 0}, 0);
    FrameGetRects(0, nullptr, &screen, nullptr, nullptr);
    const float s = control->layout.buttonSize.x;
    if (origin.x > screen.x / 4)
        FrameUpdateTooltip(frameId, FRAME_TIP_LOWER | FRAME_TIP_LEFT, FRAME_TIP_RIGHT | FRAME_TIP_UPPER,
                           Vec2{s / 4, s / 10});
    else
        FrameUpdateTooltip(frameId, FRAME_TIP_LOWER | FRAME_TIP_RIGHT, FRAME_TIP_LEFT | FRAME_TIP_UPPER,
                           Vec2{-s / 4, s / 10});
}

void ButtonShowTip(CompassAiControl* control, uint32_t frameId) {
    if (!control->clearHovered && control->hovered == COMPASS_BUTTON_NONE) {
        FrameClearTooltip(frameId);
        return;
    }
    uint32_t index = ButtonTipIndex(control);
    if (index == BUTTON_TIP_NONE) {
        FrameClearTooltip(frameId);
        return;
    }
    if (index == control->tooltipIndex && FrameHasTooltip(frameId))
        return;
    control->tooltipIndex = index;
    const wchar_t* text = ButtonTipText(control, index);
    if (!text) {
        FrameClearTooltip(frameId);
        return;
    }
    FrameSetTooltip(frameId, 0, UiTipProc, text, uint32_t((std::wcslen(text) + 1) * sizeof(wchar_t)));
    ButtonPlaceTip(control, frameId);
}

}  // namespace

bool CompassAnyFlagPlaced() {
    for (uint32_t command = 0; command < COMPASS_COMMANDS; ++command) {
        if (CompassIsFlagPlaced(command))
            return true;
    }
    return false;
}

uint32_t CompassAiControlImage(uint32_t button, bool available, bool hovered, bool current, bool placed) {
    if (button >= COMPASS_BUTTONS) {
        if (!placed)
            return BUTTON_IMAGE_CLEAR_IDLE;
        return hovered ? BUTTON_IMAGE_CLEAR_HOVERED : BUTTON_IMAGE_CLEAR;
    }
    if (!available)
        return button + BUTTON_IMAGE_UNAVAILABLE;
    if (hovered)
        return button + (placed || current ? BUTTON_IMAGE_HOVERED_SET : BUTTON_IMAGE_HOVERED);
    if (current)
        return button + BUTTON_IMAGE_CURRENT;
    return button + (placed ? BUTTON_IMAGE_PLACED : 0);
}

CompassAiControl* CompassAiControlCreate(const CompassLayout& layout, HFrameImageList images) {
    auto* control = MemNewObject<CompassAiControl>(__FILE__, __LINE__);
    control->images = images ? HandleDuplicate(images) : nullptr;
    control->ringModel = RingCreate();
    CompassAiControlSetLayout(control, layout);
    return control;
}

void CompassAiControlDestroy(CompassAiControl* control) {
    HandleCloseSafe(control->ringModel);
    HandleCloseSafe(control->images);
    MemDeleteObject(control);
}

void CompassAiControlSetLayout(CompassAiControl* control, const CompassLayout& layout) {
    control->layout = layout;
    const float s = std::min(layout.buttonSize.x, layout.buttonSize.y);
    if (!control->ringModel || !(s > 0))
        return;
    // The ring lies over the disc's square, as the buttons do.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{0, layout.square.y2 - s, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, s);
    GrModelSetTransform(control->ringModel, 0);
}

void CompassAiControlDraw(CompassAiControl* control, const CompassContent& content) {
    if (control->ringModel)
        CompassContentAdd(content, 1, &control->ringModel, BUTTON_RING_LAYER);
    if (control->images) {
        uint32_t current = FrameSendMessage(content.frameId, COMPASS_MSG_GET_COMMAND, nullptr, nullptr);
        for (uint32_t button = 0; button < COMPASS_BUTTONS; ++button) {
            uint32_t image = CompassAiControlImage(button, CompassCommandAvailable(button), control->hovered == button,
                                                   current == button, CompassIsFlagPlaced(button));
            Vec2 topLeft = {BUTTON_STEP * float(button) + BUTTON_FIRST_LEFT, BUTTON_TOP};
            CompassContentAddImage(content, ButtonRect(control, topLeft, BUTTON_SIDE), control->images, image,
                                   BUTTON_LAYER);
        }
        uint32_t clear = CompassAiControlImage(COMPASS_BUTTON_NONE, true, control->clearHovered, false,
                                               AnyButtonFlagPlaced());
        CompassContentAddImage(content, ButtonRect(control, BUTTON_CLEAR_TOP_LEFT, BUTTON_SIDE), control->images,
                               clear, BUTTON_CLEAR_LAYER);
    }
    ButtonShowTip(control, content.frameId);
}

bool CompassAiControlInRing(const CompassAiControl* control, Vec2 point) {
    if (control->hovered != COMPASS_BUTTON_NONE || control->clearHovered)
        return true;
    float cosine = 0;
    return RingContains(control, point, &cosine);
}

CompassButtonHit CompassAiControlHitTest(const CompassAiControl* control, uint32_t, Vec2 point) {
    ButtonPick pick = ButtonPickAt(control, point);
    CompassButtonHit hit = {pick.button, pick.clear, false};
    if (pick.button < COMPASS_BUTTONS)
        hit.blocked = !CompassCommandAvailable(pick.button);
    else if (pick.clear)
        hit.blocked = !CompassAnyFlagPlaced();
    return hit;
}

void CompassAiControlHover(CompassAiControl* control, uint32_t frameId, Vec2 point) {
    ButtonPick pick = ButtonPickAt(control, point);
    if (pick.button < COMPASS_BUTTONS && !CompassCommandAvailable(pick.button))
        return;
    if (pick.button == control->hovered && pick.clear == control->clearHovered)
        return;
    control->hovered = pick.button;
    control->clearHovered = pick.clear;
    FrameInvalidate(frameId);
}

void CompassAiControlLeave(CompassAiControl* control, uint32_t frameId) {
    control->hovered = COMPASS_BUTTON_NONE;
    control->clearHovered = false;
    FrameInvalidate(frameId);
}
