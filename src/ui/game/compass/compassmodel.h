// The compass face: a quad over the compass square whose rose turns with the compass direction.
// Made, placed and turned by the compass frame (compass.cpp).
#pragma once

#include "base/rtl/math.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "ui/game/compass/compasscontent.h"

struct CompassModel {
    HGrModel quad;  // null when the face art does not load
    MathRect square;
};

// A face over `square`; its quad is null when the art cannot be made.
CompassModel* CompassModelCreate(const MathRect& square);
void CompassModelDestroy(CompassModel* model);
// Places the face over `square`.
void CompassModelSetRect(CompassModel* model, const MathRect& square);
// Turns the rose so that unit `direction` points up.
void CompassModelRotate(CompassModel* model, Vec2 direction);
// The texture mapping of a quad that CompassOrientTexture turns: -1 to 1 across it, so that the
// turn goes about the texture's centre and shows the whole picture (0 to 1 would show one quarter,
// turning about a corner).
const uint32_t COMPASS_ORIENTED_MAPPING = GR_BUILD_MAP_CENTRED;

// Texture transform `index` of a quad over the unit square: its texture turned about its centre
// so that unit `direction` points up. The face's rose and ring and the command buttons' ring use it.
void CompassOrientTexture(HGrModel quad, uint32_t index, Vec2 direction);
// Adds the face to the compass frame's content (during its content rebuild).
void CompassModelAddContent(const CompassModel* model, const CompassContent& content);
