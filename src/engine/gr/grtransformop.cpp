// The multiplying operations, projections and queries of grtransform.h. Each builds its three rows
// and, for the projection slot, the closed-form inverse rows.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/gr/grddimatrix.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransformint.h"
#include "engine/gr/ddi.h"

namespace {

const float GR_WIDEST_DIAGONAL_ASPECT = 1.777778f;  // 16:9

// The queries map back through the view as a rotation with uniform scale, so a non-uniform scale
// or a projection in that slot would make their results wrong.
void CheckNotView(int32_t transform) {
    ASSERT(transform != GR_TRANSFORM_VIEW);
}

float Reciprocal(int32_t transform, float value, const char* text) {
    // Only the projection slot keeps an inverse, so only there must the value be non-zero.
    // Elsewhere a zero gives an infinity in inverse rows that the multiplication does not use.
    if (transform == GR_TRANSFORM_PROJECTION)
        ASSERT_MSG(value != 0.0f, text);
    return 1.0f / value;
}

// Zero and negative factors fail here, and so does NaN, for which the comparison is false.
void CheckPositive(const GrVec3& scale) {
    ASSERT(scale.x > 0);
    ASSERT(scale.y > 0);
    ASSERT(scale.z > 0);
}

// The transposed 3x3 part of `rows`, offsets -(transpose · offsets).
void TransposeRows(const GrAxis rows[3], GrAxis out[3]) {
    // The result is the inverse only if the 3x3 part is orthonormal: y = R · x + t gives x = Rᵀ ·
    // y - Rᵀ · t. Rows {0, 1, 0, 1}, {-1, 0, 0, 2}, {0, 0, 1, 3} give a first row of {0, -1, 0,
    // 2}. The indexing needs GrAxis to be four consecutive floats.
    const float* r[3] = {&rows[0].x, &rows[1].x, &rows[2].x};
    for (uint32_t i = 0; i < 3; ++i)
        out[i] = {r[0][i], r[1][i], r[2][i], -(r[0][i] * r[0][3] + r[1][i] * r[1][3] + r[2][i] * r[2][3])};
}

GrVec3 Normalise(const GrVec3& v) {
    // A zero vector makes this infinite and the result NaN, so callers must pass a vector with
    // length.
    float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * k, v.y * k, v.z * k};
}

// Maps `p` by the inverse of the slot's matrix: the inverse projection on slot 0, else the matrix
// taken as a rotation with uniform scale.
GrVec3 InversePoint(int32_t transform, const GrVec3& p, bool isPoint) {
    // A projection can hold non-uniform scale and shear, which the rotation-style inverse below
    // cannot undo, so it uses the inverse kept beside it.
    if (transform == GR_TRANSFORM_PROJECTION) {
        const GrMatrix& inverse = *IGrTransformGetInverseProjection();
        return isPoint ? GrMatrixTransformPoint(inverse, p) : GrMatrixTransformVector(inverse, p);
    }
    const GrMatrix& matrix = *GrTransformGetCurrent(transform);
    return isPoint ? GrMatrixInvTransformPoint(matrix, p) : GrMatrixInvTransformVector(matrix, p);
}

void MapInPlace(int32_t transform, int32_t inverse, uint32_t count, GrVec3* points, bool isPoint) {
    IGrTransformCheck(transform);
    const GrMatrix& matrix = *GrTransformGetCurrent(transform);
    for (uint32_t i = 0; i < count; ++i) {
        if (inverse)
            points[i] = InversePoint(transform, points[i], isPoint);
        else
            points[i] = isPoint ? GrMatrixTransformPoint(matrix, points[i]) : GrMatrixTransformVector(matrix, points[i]);
    }
}

void ScaleTranslate(int32_t transform, const GrVec3& scale, const GrVec3& t) {
    float rx = Reciprocal(transform, scale.x, "scale.x");
    float ry = Reciprocal(transform, scale.y, "scale.y");
    float rz = Reciprocal(transform, scale.z, "scale.z");
    GrAxis op[3] = {{scale.x, 0, 0, t.x}, {0, scale.y, 0, t.y}, {0, 0, scale.z, t.z}};
    // From y = s · x + t follows x = y / s - t / s: scale 2 with offset 0.5 inverts to scale 0.5
    // with offset -0.25.
    GrAxis inverse[3] = {{rx, 0, 0, -t.x * rx}, {0, ry, 0, -t.y * ry}, {0, 0, rz, -t.z * rz}};
    IGrTransformMultiply(transform, op, GrMatrixScaleFlags(scale), inverse);
}

}  // namespace

void GrTransformRotate(int32_t transform, float angle, const GrVec3& axis) {
    // The tolerance is on the squared length, so 0.02 here is about 1 % of the length: 1.01
    // squared is 1.0201 and just fails.
    float magSq = GrVec3Dot(axis, axis);
    ASSERT_MSG(std::fabs(magSq - 1.0f) < 0.02f, "fabs(magSq - 1.0f) < 0.02f");
    float c = std::cos(angle);
    float s = std::sin(angle);
    float k = 1.0f - c;
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;
    // For a quarter turn about z, c is 0 and s is 1, so the rows are {0, 1, 0}, {-1, 0, 0} and {0,
    // 0, 1}.
    GrAxis op[3] = {{c + k * x * x, k * x * y + s * z, k * x * z - s * y, 0},
                    {k * x * y - s * z, c + k * y * y, k * y * z + s * x, 0},
                    {k * x * z + s * y, k * y * z - s * x, c + k * z * z, 0}};
    GrAxis inverse[3];
    TransposeRows(op, inverse);
    IGrTransformMultiply(transform, op, GR_MATRIX_ROTATE, inverse);
}

void GrTransformScale(int32_t transform, float scale) {
    CheckNotView(transform);
    if (transform != GR_TRANSFORM_TEXTURE0) {
        ASSERT(scale > 0);
        ASSERT(scale < 10000.0f);
    }
    float r = Reciprocal(transform, scale, "scale");
    GrAxis op[3] = {{scale, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, scale, 0}};
    GrAxis inverse[3] = {{r, 0, 0, 0}, {0, r, 0, 0}, {0, 0, r, 0}};
    IGrTransformMultiply(transform, op, GR_MATRIX_SCALE, inverse);
}

void GrTransformScaleXyz(int32_t transform, const GrVec3& scale) {
    CheckNotView(transform);
    if (transform != GR_TRANSFORM_TEXTURE0 && transform != GR_TRANSFORM_TEXTURE1)
        CheckPositive(scale);
    ScaleTranslate(transform, scale, {0, 0, 0});
}

void GrTransformScaleTranslate(int32_t transform, const GrVec3& scale, const GrVec3& t) {
    CheckNotView(transform);
    if (transform != GR_TRANSFORM_TEXTURE0)
        CheckPositive(scale);
    ScaleTranslate(transform, scale, t);
}

void GrTransformMultiplyAxes(int32_t transform, const GrAxis& r0, const GrAxis& r1, const GrAxis& r2) {
    GrAxis op[3] = {r0, r1, r2};
    // Only the projection slot keeps an inverse; the bone pass multiplies here for every bone.
    GrAxis inverse[3];
    if (transform == GR_TRANSFORM_PROJECTION)
        TransposeRows(op, inverse);
    IGrTransformMultiply(transform, op, GR_MATRIX_ROTATE, transform == GR_TRANSFORM_PROJECTION ? inverse : nullptr);
}

void GrTransformLookAt(int32_t transform, const GrVec3& eye, const GrVec3& target, const GrVec3& up) {
    float upMag = std::sqrt(GrVec3Dot(up, up));
    ASSERT_MSG(std::fabs(upMag - 1.0f) < 0.01f, "fabs(upMag - 1.0f) < 0.01f");
    // The axes depend on each other in this order: forward from the two points, side from `up` and
    // forward, then the true up from both, so `up` need not be perpendicular to the view. The
    // target must differ from the eye and `up` must not be parallel to forward, or a zero vector
    // is normalised.
    GrVec3 f = Normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    GrVec3 s = Normalise(GrVec3Cross(up, f));
    GrVec3 u = Normalise(GrVec3Cross(f, s));
    GrAxis op[3] = {{s.x, s.y, s.z, -GrVec3Dot(s, eye)}, {u.x, u.y, u.z, -GrVec3Dot(u, eye)}, {f.x, f.y, f.z, -GrVec3Dot(f, eye)}};
    // The inverse is the transposed axes with the eye as offset, because the view moves the eye to
    // the origin.
    GrAxis inverse[3] = {{s.x, u.x, f.x, eye.x}, {s.y, u.y, f.y, eye.y}, {s.z, u.z, f.z, eye.z}};
    IGrTransformMultiply(transform, op, GR_MATRIX_ROTATE, inverse);
}

void GrTransformFrustum(int32_t transform, const GrRect& r, float distance) {
    CheckNotView(transform);
    float w = r.x1 - r.x0;
    float h = r.y1 - r.y0;
    // The shear is divided by the distance because it is multiplied by z. At the far plane z
    // cancels it: for x from -1 to 3, x = 3 gives 2 · 3 / 4 - 2 / 4 = 1.
    float a = -(r.x1 + r.x0) / (w * distance);
    float b = -(r.y1 + r.y0) / (h * distance);
    uint32_t flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    // A rectangle centred on the axis gives exact zeros here, so the shear flag marks off-centre
    // frustums only.
    if (a != 0.0f || b != 0.0f)
        flags |= GR_MATRIX_SHEAR;
    GrAxis op[3] = {{2.0f / w, 0, a, 0}, {0, 2.0f / h, b, 0}, {0, 0, 1.0f / distance, 0}};
    GrAxis inverse[3] = {
        {w / 2, 0, (r.x0 + r.x1) / 2, 0}, {0, h / 2, (r.y0 + r.y1) / 2, 0}, {0, 0, distance, 0}};
    IGrTransformMultiply(transform, op, flags, inverse);
}

void GrTransformOrtho(int32_t transform, const GrRect& r, float depth) {
    float w = r.x1 - r.x0;
    float h = r.y1 - r.y0;
    // No row depends on z except the depth row, so the offsets sit in the fourth column. x1 maps
    // to (2 · x1 - x1 - x0) / w = 1, and depth runs from 0 to 1 at `depth`.
    GrAxis op[3] = {{2.0f / w, 0, 0, -(r.x1 + r.x0) / w}, {0, 2.0f / h, 0, -(r.y1 + r.y0) / h}, {0, 0, 1.0f / depth, 0}};
    GrAxis inverse[3] = {{w / 2, 0, 0, (r.x0 + r.x1) / 2}, {0, h / 2, 0, (r.y0 + r.y1) / 2}, {0, 0, depth, 0}};
    IGrTransformMultiply(transform, op, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_ORTHOGRAPHIC, inverse);
}

void GrTransformMapRect(int32_t transform, const GrRect& from, const GrRect& to, const GrVec2& offset,
                        const GrVec2& scale, int32_t asProjection) {
    CheckNotView(transform);
    float sx = (to.x1 - to.x0) / (from.x1 - from.x0) * scale.x;
    float sy = (to.y1 - to.y0) / (from.y1 - from.y0) * scale.y;
    float tx = ((to.x1 + to.x0) - (from.x1 + from.x0)) / 2 + offset.x;
    float ty = ((to.y1 + to.y0) - (from.y1 + from.y0)) / 2 + offset.y;
    uint32_t flags = 0;
    // The comparison with 1 is exact, so a mapping that only moves gets no scale flag.
    if (sx != 1.0f || sy != 1.0f)
        flags = sx == sy ? GR_MATRIX_SCALE : GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    if (asProjection && (tx != 0.0f || ty != 0.0f))
        flags |= GR_MATRIX_SHEAR;
    float rx = 1.0f / sx;
    float ry = 1.0f / sy;
    // As a projection the offset rides on the third input component, so it survives the division.
    uint32_t column = asProjection ? 2 : 3;
    GrAxis op[3] = {{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 1, 0}};
    GrAxis inverse[3] = {{rx, 0, 0, 0}, {0, ry, 0, 0}, {0, 0, 1, 0}};
    (&op[0].x)[column] = tx;
    (&op[1].x)[column] = ty;
    (&inverse[0].x)[column] = -tx * rx;
    (&inverse[1].x)[column] = -ty * ry;
    IGrTransformMultiply(transform, op, flags, inverse);
}

void GrTransformMultiplyInverseView(int32_t transform) {
    // Copied because the inversion works in place and the view slot must keep its matrix. The
    // untouched copy then serves as the inverse of the operation, and its flags hold for both
    // directions.
    GrMatrix view = *GrTransformGetCurrent(GR_TRANSFORM_VIEW);
    GrMatrix inverse = view;
    GrMatrixInvertOrthogonal(&inverse);
    IGrTransformMultiply(transform, reinterpret_cast<const GrAxis*>(inverse.m), view.flags,
                         reinterpret_cast<const GrAxis*>(view.m));
}

void GrTransformPerspective(int32_t transform, float fov, float distance, float aspect, int32_t type) {
    float t = std::tan(fov / 2);
    float h;
    float g;
    switch (type) {
        case GR_PERSPECTIVE_DIAGONAL: {
            // Up to 16:9 the diagonal of the half sides is distance · t: at 4:3 they are 0.8 and
            // 0.6 of it. A wider screen keeps the 16:9 height, about 0.49 of it, and only gains
            // width.
            float clamped = aspect < GR_WIDEST_DIAGONAL_ASPECT ? aspect : GR_WIDEST_DIAGONAL_ASPECT;
            g = distance * t / std::sqrt(clamped * clamped + 1);
            h = g * aspect;
            break;
        }
        case GR_PERSPECTIVE_HORIZONTAL:
            h = distance * t;
            g = h / aspect;
            break;
        case GR_PERSPECTIVE_VERTICAL:
            g = distance * t;
            h = g * aspect;
            break;
        default:
            ASSERT_NO_SWITCH_CASE(EGrPerspectiveType);
    }
    GrTransformFrustum(transform, {-h, -g, h, g}, distance);
}

void GrTransformPerspectiveDevice(int32_t transform, float fov, float distance, int32_t type) {
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    // Converted before dividing, as integer division would turn 800 / 600 into 1.
    float aspect = width && height ? float(width) / float(height) : 1.0f;
    GrTransformPerspective(transform, fov, distance, aspect, type);
}

float GrPerspectiveConvertFov(float fov, float aspect, int32_t from, int32_t to) {
    // The unsigned cast makes negative measures large, so one comparison per argument covers both
    // ends.
    if (uint32_t(from) > GR_PERSPECTIVE_VERTICAL || uint32_t(to) > GR_PERSPECTIVE_VERTICAL)
        ASSERT_NO_SWITCH_CASE(EGrPerspectiveType);
    if (from == to)
        return fov;
    float diagonal = std::sqrt(1 + aspect * aspect);
    // (d, n) per (from, to): the side lengths of the screen rectangle in each measure.
    const float sides[3] = {diagonal, aspect, 1.0f};
    float d = sides[from];
    float n = sides[to];
    // Both measures share one distance, so the half-angle tangents are in the ratio n : d.
    // Vertical 90 degrees at aspect 2 gives 2 · atan(2), about 127 degrees. With atan2 an angle
    // above pi keeps its quadrant.
    return 2 * std::atan2(n, d / std::tan(fov / 2));
}

void GrTransformPoints(int32_t transform, int32_t inverse, uint32_t count, GrVec3* points) {
    MapInPlace(transform, inverse, count, points, true);
}

void GrTransformVectors(int32_t transform, int32_t inverse, uint32_t count, GrVec3* vectors) {
    MapInPlace(transform, inverse, count, vectors, false);
}

GrVec3 GrTransformScreenToWorld(float x, float y, int32_t atFar) {
    // The inverse projection expects coordinates from before the division by w. As w equals the
    // third component, x and y are multiplied by the plane's w first: 1 on the far plane,
    // GR_NEAR_W on the near one.
    float v = atFar ? 1.0f : GR_NEAR_W;
    GrVec3 q = GrMatrixTransformPoint(*IGrTransformGetInverseProjection(), {x * v, y * v, v});
    return GrMatrixInvTransformPoint(*GrTransformGetCurrent(GR_TRANSFORM_VIEW), q);
}

GrVec3 GrTransformScreenToRay(float x, float y) {
    // Mapped as a vector, so the eye position stays out and only the direction towards the
    // far-plane point remains.
    GrVec3 d = GrMatrixTransformVector(*IGrTransformGetInverseProjection(), {x, y, 1});
    d = GrMatrixInvTransformVector(*GrTransformGetCurrent(GR_TRANSFORM_VIEW), d);
    float k = MathRsqrtFast(GrVec3Dot(d, d));
    return {d.x * k, d.y * k, d.z * k};
}

GrVec2 GrTransformGetViewTangents() {
    const GrMatrix& p = *GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
    // For a frustum this is (1 / D) / (2 / w) = w / (2 · D), half the width over the distance; the
    // distance cancels out of the field of view.
    return {p.m[2][2] / p.m[0][0], p.m[2][2] / p.m[1][1]};
}

void GrTransformProjectPoints(uint32_t count, GrVec4* points) {
    float m[16];
    const GrMatrix& projection = *GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
    // The affine form keeps w, while the projection form would replace it with the depth and so
    // bring perspective into an orthographic view.
    if (projection.flags & GR_MATRIX_ORTHOGRAPHIC)
        GrMatrixToDdiAffine(projection, m);
    else
        GrMatrixToDdiProjection(projection, m);
    for (uint32_t i = 0; i < count; ++i) {
        const float p[4] = {points[i].x, points[i].y, points[i].z, points[i].w};
        float out[4];
        // Each output sums over a column of `m`, as the point is a row vector. The results are
        // collected in `out` and stored once all four are done.
        for (uint32_t j = 0; j < 4; ++j)
            out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
        points[i] = {out[0], out[1], out[2], out[3]};
    }
}
