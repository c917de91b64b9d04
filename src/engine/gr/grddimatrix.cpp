// The back end's matrix callbacks of grddimatrix.h.
#include "engine/gr/grddimatrix.h"

#include "base/rtl/assertion.h"
#include "engine/gr/grfrustum.h"

namespace {

// 1024/1023 in single precision: maps w from 1/1024 .. 1 onto depth 0 .. 1.
const float GR_DEPTH_SCALE = 1024.0f / 1023.0f;

}  // namespace

// Transposes the 3x4: its row r becomes column r, so the translation in m[0..2][3] lands in
// out[12] to out[14].
void GrMatrixToDdiAffine(const GrMatrix& m, float out[16]) {
    for (uint32_t i = 0; i < 4; ++i) {
        out[4 * i + 0] = m.m[0][i];
        out[4 * i + 1] = m.m[1][i];
        out[4 * i + 2] = m.m[2][i];
        out[4 * i + 3] = i == 3 ? 1.0f : 0.0f;
    }
}

// Depth comes from w itself: (w - GR_NEAR_W) * GR_DEPTH_SCALE, which the divide by w turns into 0
// at w = 1/1024, about 0.999 at 1/2 and 1 at w = 1.
void GrMatrixToDdiProjection(const GrMatrix& m, float out[16]) {
    for (uint32_t i = 0; i < 4; ++i) {
        out[4 * i + 0] = m.m[0][i];
        out[4 * i + 1] = m.m[1][i];
        out[4 * i + 2] = GR_DEPTH_SCALE * (m.m[2][i] - (i == 3 ? GR_NEAR_W : 0.0f));
        out[4 * i + 3] = m.m[2][i];
    }
    float w = out[4 * 2 + 3];
    // Scaling all 16 elements leaves the divided result unchanged. The element is then set to 1
    // outright, because w * (1 / w) can round off and the assertion below compares exactly.
    if (w != 1.0f) {
        ASSERT_MSG(w != 0.0f, "m[2][3]");
        float k = 1.0f / w;
        for (uint32_t i = 0; i < 16; ++i)
            out[i] *= k;
        out[4 * 2 + 3] = 1.0f;
    }
    ASSERT_MSG(out[0 * 4 + 3] == 0, "m[0][3] == 0");
    ASSERT_MSG(out[1 * 4 + 3] == 0, "m[1][3] == 0");
    ASSERT_MSG(out[2 * 4 + 3] == 1, "m[2][3] == 1");
    ASSERT_MSG(out[3 * 4 + 3] == 0, "m[3][3] == 0");
}

void DdiFrustumGetMatrices(uint32_t frustumId, float view[16], float projection[16], float eye[3]) {
    const CGrFrustum* frustum = static_cast<const CGrFrustum*>(IGrIdDeref(DDI_TYPE_FRUSTUM, frustumId));
    GrMatrixToDdiAffine(frustum->m_view, view);
    if (frustum->m_projection.flags & GR_MATRIX_ORTHOGRAPHIC)
        GrMatrixToDdiAffine(frustum->m_projection, projection);
    else
        GrMatrixToDdiProjection(frustum->m_projection, projection);
    // The eye is the origin of view space, taken back to world space.
    GrVec3 p = GrMatrixInvTransformPoint(frustum->m_view, {0, 0, 0});
    eye[0] = p.x;
    eye[1] = p.y;
    eye[2] = p.z;
}
