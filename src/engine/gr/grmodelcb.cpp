// What the back end reads of models by graphics id: user data, a part's combined transforms as
// they are, as 4x4 or packed 3x4 matrices, the view's depth plane in each transform's space, and
// the texture transforms the stages of a material name.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grddimatrix.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grmodelint.h"

namespace {

// Results live here until the next call of the same function.
TArray<GrPlane> s_depthPlanes;
TArray<float> s_matrices4x4;
TArray<float> s_matrices3x4;

CIGrModel* ModelOfId(uint32_t modelId) {
    return static_cast<CIGrModel*>(IGrIdDeref(DDI_TYPE_MODEL, modelId));
}

// Entry `index` (its low 8 bits) of a texture-transform set, or null, logged, when the set has no
// such entry: stage records come with material files, which need not match the model's parts.
const GrMatrix* TexTransform(const CIGrModel* model, const TArray<GrMatrix>& set, int32_t index) {
    uint32_t entry = uint32_t(index) & 0xFF;
    if (entry < set.Count())
        return &set[entry];
    LogMsgOnceA(2, __FILE__, __LINE__, "Texture transform %u of model 0x%x beyond its %u", unsigned(entry),
                unsigned(model->m_userData), unsigned(set.Count()));
    return nullptr;
}

void Identity4x4(float* out) {
    for (uint32_t i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace

uint32_t DdiModelGetUserData(uint32_t modelId) {
    return ModelOfId(modelId)->m_userData;
}

void DdiModelGetDepthPlanes(uint32_t frustumId, uint32_t modelId, uint32_t part, const float** planes) {
    const CGrFrustum* frustum = static_cast<const CGrFrustum*>(IGrIdDeref(DDI_TYPE_FRUSTUM, frustumId));
    const GrMatrix& p = frustum->m_projection;
    const GrMatrix& v = frustum->m_view;
    // The projection's w row after the view: the plane of equal w in world space.
    float w[4];
    for (uint32_t j = 0; j < 4; ++j)
        w[j] = p.m[2][0] * v.m[0][j] + p.m[2][1] * v.m[1][j] + p.m[2][2] * v.m[2][j];
    w[3] += p.m[2][3];

    uint32_t count = 0;
    const GrMatrix* matrices = IGrModelGetPartTransforms(ModelOfId(modelId), part, &count);
    s_depthPlanes.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        const GrMatrix& m = matrices[i];
        float record[4];
        for (uint32_t j = 0; j < 4; ++j)
            record[j] = w[0] * m.m[0][j] + w[1] * m.m[1][j] + w[2] * m.m[2][j];
        record[3] += w[3];
        s_depthPlanes[i] = {record[0], record[1], record[2], record[3]};
    }
    *planes = reinterpret_cast<const float*>(s_depthPlanes.Ptr());
}

void DdiModelGetPartMatrices(uint32_t modelId, uint32_t part, const GrMatrix** matrices) {
    uint32_t count = 0;
    *matrices = IGrModelGetPartTransforms(ModelOfId(modelId), part, &count);
}

void DdiModelGetPartMatrices4x4(uint32_t modelId, uint32_t part, uint32_t* count, const float** matrices) {
    const GrMatrix* source = IGrModelGetPartTransforms(ModelOfId(modelId), part, count);
    s_matrices4x4.SetCount(*count * 16);
    for (uint32_t i = 0; i < *count; ++i)
        GrMatrixToDdiAffine(source[i], &s_matrices4x4[i * 16]);
    *matrices = s_matrices4x4.Ptr();
}

void DdiModelGetPartMatrices3x4(uint32_t modelId, uint32_t part, uint32_t* count, const float** matrices) {
    const GrMatrix* source = IGrModelGetPartTransforms(ModelOfId(modelId), part, count);
    s_matrices3x4.SetCount(*count * 12);
    for (uint32_t i = 0; i < *count; ++i)
        MemCopy(&s_matrices3x4[i * 12], source[i].m, 12 * sizeof(float));
    *matrices = s_matrices3x4.Ptr();
}

void DdiModelGetTexMatrices2x2(uint32_t modelId, uint32_t count, const int32_t* indices, float* out) {
    const CIGrModel* model = ModelOfId(modelId);
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        if (indices[i] == -1)
            continue;
        const GrMatrix* m = TexTransform(model, model->m_texTransforms1, indices[i]);
        if (!m) {
            out[0] = 1;
            out[1] = 0;
            out[2] = 0;
            out[3] = 1;
            continue;
        }
        out[0] = m->m[0][0];
        out[1] = m->m[1][0];
        out[2] = m->m[0][1];
        out[3] = m->m[1][1];
    }
}

void DdiModelGetTexMatrices4x4(uint32_t modelId, uint32_t count, const int32_t* indices, const uint32_t* full,
                               float* out) {
    const CIGrModel* model = ModelOfId(modelId);
    for (uint32_t i = 0; i < count; ++i, out += 16) {
        if (indices[i] == -1)
            continue;
        const GrMatrix* m = TexTransform(model, model->m_texTransforms0, indices[i]);
        if (!m) {
            Identity4x4(out);
        } else if (full[i]) {
            GrMatrixToDdiAffine(*m, out);
        } else {
            // The 2-D transform with its offset, for coordinates (u, v, 1).
            const float rows[16] = {m->m[0][0], m->m[1][0], 0, 0, m->m[0][1], m->m[1][1], 0, 0,
                                    m->m[0][3], m->m[1][3], 1, 0, 0,          0,          0, 1};
            MemCopy(out, rows, sizeof(rows));
        }
    }
}
