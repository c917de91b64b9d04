// Sprites of the interface's short effects: textured quads, one vertex group each, that an effect
// frame scales, turns and fades about its centre. The skill capture burst and the compass's quest
// flash are made of them.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// The part of the art a quad shows.
struct GmSpriteTexRect {
    float s0, t0, s1, t1;
};

// A model of `parts` quads from (-1, -1) to (1, 1), quad i showing `texRects[i]` of art file
// `artFile` in the interface's additive sprite material; null when the geometry or the material
// cannot be made.
HGrModel GmSpriteCreate(uint32_t parts, const GmSpriteTexRect* texRects, uint32_t artFile);
// The opacity (0 to 1) at `progress` (0 to 1) of an effect that fades in over the first `band` of
// its time and out over the last.
float GmSpriteFade(float progress, float band);
// Places quad `part` at `centre`, `scale` times its size and turned by `angle` radians clockwise.
void GmSpritePlace(HGrModel model, uint32_t part, Vec2 centre, float scale, float angle);
