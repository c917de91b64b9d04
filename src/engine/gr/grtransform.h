// The graphics core's five transform slots (projection, view, world, two texture transforms),
// shared by every device, and the operations through which cameras, models, text and animation
// change them and map between screen, view and world space. Each change takes a new entry, so a
// pointer to the current matrix stays valid for the drawing pass. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grmatrix.h"

enum EGrTransform : int32_t {
    GR_TRANSFORM_PROJECTION = 0,
    GR_TRANSFORM_VIEW = 1,
    GR_TRANSFORM_WORLD = 2,
    GR_TRANSFORM_TEXTURE0 = 3,
    GR_TRANSFORM_TEXTURE1 = 4,
    GR_TRANSFORMS = 5,
};

// How a field of view is measured.
enum EGrPerspectiveType : int32_t {
    GR_PERSPECTIVE_DIAGONAL = 0,  // the diagonal of a screen no wider than 16:9
    GR_PERSPECTIVE_HORIZONTAL = 1,
    GR_PERSPECTIVE_VERTICAL = 2,
};

// x0, y0, x1, y1: x0 maps to -1 and x1 to +1, likewise y.
struct GrRect {
    float x0;
    float y0;
    float x1;
    float y1;
};

struct GrVec4 {
    float x;
    float y;
    float z;
    float w;
};

// A slot index of 5 or more is a fatal assertion in every function that takes one.

// --- Slots ---

// The slot's current matrix; valid until the slot moves back below it and takes it again.
const GrMatrix* GrTransformGetCurrent(int32_t transform);
// The current matrix becomes a fresh identity just above the innermost push.
void GrTransformIdentity(int32_t transform);
// The current matrix becomes a copy of `matrix` just above the innermost push. Leaves the inverse
// projection and the cached view snapshot alone.
void GrTransformLoad(int32_t transform, const GrMatrix* matrix);
// Saves the current matrix as a new push level; a 30th level is a fatal assertion.
void GrTransformPush(int32_t transform);
// Removes `popCount` push levels and returns to the matrix current when the first was pushed.
// Popping zero levels or more than are open is a fatal assertion.
void GrTransformPop(int32_t transform, uint32_t popCount);
// Pushes, then removes `popCount` levels and returns to the matrix of the level left innermost.
void GrTransformPushPop(int32_t transform, uint32_t popCount);
// Pops one level; the new current matrix is the inverse of the old one times the restored one.
void GrTransformPopInverse(int32_t transform);
// Removes the GR_STRIP_* components from the current matrix (in place unless it was pushed).
void GrTransformStrip(int32_t transform, uint32_t what);

// --- Multiplying operations: the slot takes Current · Op in a new entry ---

// In place unless the current matrix was pushed.
void GrTransformTranslate(int32_t transform, const GrVec3& p);
// About unit `axis` by `angle` radians; an axis off unit length by 1 % is a fatal assertion.
void GrTransformRotate(int32_t transform, float angle, const GrVec3& axis);
// Scale factors must be positive (and below 10000 for the uniform scale) except on the texture
// slots; none of these applies to the view slot.
void GrTransformScale(int32_t transform, float scale);
void GrTransformScaleXyz(int32_t transform, const GrVec3& scale);
void GrTransformScaleTranslate(int32_t transform, const GrVec3& scale, const GrVec3& translate);
void GrTransformMultiplyAxes(int32_t transform, const GrAxis& r0, const GrAxis& r1, const GrAxis& r2);
// A left-handed camera at `eye` looking at `target`; `up` must be of unit length.
void GrTransformLookAt(int32_t transform, const GrVec3& eye, const GrVec3& target, const GrVec3& up);
// The perspective frustum whose rectangle `rect` lies on the far plane at `distance`; w' = z / D.
void GrTransformFrustum(int32_t transform, const GrRect& rect, float distance);
void GrTransformOrtho(int32_t transform, const GrRect& rect, float depth);
void GrTransformMapRect(int32_t transform, const GrRect& from, const GrRect& to, const GrVec2& offset,
                        const GrVec2& scale, int32_t asProjection);
// Multiplies by the inverse of the current view (a rotation with uniform scale).
void GrTransformMultiplyInverseView(int32_t transform);

// --- Projections from a field of view ---

void GrTransformPerspective(int32_t transform, float fov, float distance, float aspect, int32_t type);
// The same with the aspect of the default device's current mode (1 when unknown).
void GrTransformPerspectiveDevice(int32_t transform, float fov, float distance, int32_t type);
// The angle `fov` measured as `from` converted to the measure `to` for `aspect`.
float GrPerspectiveConvertFov(float fov, float aspect, int32_t from, int32_t to);

// --- Queries; no slot changes ---

// Maps `count` points (vectors: without translation) in place by the slot's matrix or its inverse.
void GrTransformPoints(int32_t transform, int32_t inverse, uint32_t count, GrVec3* points);
void GrTransformVectors(int32_t transform, int32_t inverse, uint32_t count, GrVec3* vectors);
// The world point under projection-space (x, y) on the far plane, or on the near plane.
GrVec3 GrTransformScreenToWorld(float x, float y, int32_t atFar);
// The (approximately) unit world direction of the view ray through (x, y).
GrVec3 GrTransformScreenToRay(float x, float y);
// m[2][2]/m[0][0] and m[2][2]/m[1][1] of the current projection.
GrVec2 GrTransformGetViewTangents();
// Multiplies `count` homogeneous points in place, as row vectors, by the back end's 4x4 form of
// the current projection.
void GrTransformProjectPoints(uint32_t count, GrVec4* points);
