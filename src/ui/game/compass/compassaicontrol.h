// The crown of hero command buttons around the upper rim of the compass disc: a button for all
// heroes (command 0), one for each of the first three heroes and one that clears every placed
// flag. Choosing a button puts the compass into that command's flag-placing mode. The part hit-
// tests the ring, tracks the hovered button, draws each button in its state and shows a tooltip
// for the hovered one. The compass frame creates it once commands are possible and asks it.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frimglist.h"
#include "ui/game/compass/compass.h"
#include "ui/game/compass/compasscontent.h"
#include "ui/game/compass/compassgeom.h"

struct CompassAiControl;

// The command buttons and none.
const uint32_t COMPASS_BUTTONS = 4;
const uint32_t COMPASS_BUTTON_NONE = COMPASS_COMMANDS;

// A point's meaning to the command buttons: the button (COMPASS_BUTTON_NONE for none), whether it
// is the clear-flags button, and whether what it would do is not available now.
struct CompassButtonHit {
    uint32_t button;
    bool clear;
    bool blocked;
};

// The buttons of a compass of layout `layout`, drawn with image list `images` (27 images of 64 x
// 64, the compass's button images; the control keeps a handle of its own).
CompassAiControl* CompassAiControlCreate(const CompassLayout& layout, HFrameImageList images);
void CompassAiControlDestroy(CompassAiControl* control);
void CompassAiControlSetLayout(CompassAiControl* control, const CompassLayout& layout);
// Adds the ring and the buttons in their states to the compass frame's content and shows the
// hovered button's tooltip (during the frame's content rebuild).
void CompassAiControlDraw(CompassAiControl* control, const CompassContent& content);

// Whether the buttons claim frame point `point`: a button is hovered, or the point is on the ring.
bool CompassAiControlInRing(const CompassAiControl* control, Vec2 point);
// What a press released at `point` of compass frame `frameId` chooses.
CompassButtonHit CompassAiControlHitTest(const CompassAiControl* control, uint32_t frameId, Vec2 point);
// The mouse or a drag moved to `point`: the hovered button follows, the frame is redrawn when it
// changed. Buttons that cannot act now are not hovered.
void CompassAiControlHover(CompassAiControl* control, uint32_t frameId, Vec2 point);
// The mouse left the frame.
void CompassAiControlLeave(CompassAiControl* control, uint32_t frameId);

// Whether the flag of any command is placed.
bool CompassAnyFlagPlaced();
// The image of button `button` (0 to 3): its command's availability, hover, selection and flag;
// of the clear button (`button` COMPASS_BUTTON_NONE): whether a flag is placed and it is hovered.
// For the part's drawing and tests.
uint32_t CompassAiControlImage(uint32_t button, bool available, bool hovered, bool current, bool placed);
