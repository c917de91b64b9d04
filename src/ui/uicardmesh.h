// The frame every carousel card stands in: one mesh of four corner pieces, shared by all cards of
// all carousels. Each corner is a vertex group placed by a world transform of its own, so moving
// the corners apart stretches the frame to any card size while the corners keep their shape.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// A vertex of the frame: position, corner group, normal and one texture coordinate (the
// layout of vertex format UI_CARD_MESH_FVF).
struct UiCardMeshVertex {
    float x, y, z;
    int32_t group;
    float nx, ny, nz;
    float u, v;
};

const uint32_t UI_CARD_MESH_FVF = 0x107;
const uint32_t UI_CARD_MESH_GROUPS = 4;
const uint32_t UI_CARD_MESH_VERTICES = 24;
const uint32_t UI_CARD_MESH_INDICES = 72;
// How far inside the card's rectangle each corner group's origin is placed.
const float UI_CARD_MESH_CORNER_INSET = 0.18036f;

// The frame's vertices and triangles. Group 0 is the upper left corner, 1 the upper right, 2 the
// lower left, 3 the lower right; every vertex lies 0.0912 to 0.1946 from the centre in x and y.
void UiCardMeshGeometry(UiCardMeshVertex (&vertices)[UI_CARD_MESH_VERTICES],
                        uint16_t (&indices)[UI_CARD_MESH_INDICES]);

// Where corner group `group` goes for a card whose rectangle is `rect`.
Vec3 UiCardMeshCorner(const MathRect& rect, uint32_t group);

// A new instance of the shared frame model, which the first instance creates; null when the
// model cannot be made. Each instance is given back with UiCardMeshRelease, and the last one given
// back releases the shared model.
HGrModel UiCardMeshAcquire();
void UiCardMeshRelease(HGrModel instance);
