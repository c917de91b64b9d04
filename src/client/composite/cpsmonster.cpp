// Composites of a model file or of a monster class (cpsint.h).
#include "client/composite/cpsint.h"

#include "base/rtl/assertion.h"
#include "client/composite/cpscache.h"

namespace {

// The size byte of the model parameters, in percent.
const uint32_t SIZE_SHIFT = 24;
const uint32_t SIZE_UNSCALED = 100;

}  // namespace

CICompositeMonster::CICompositeMonster(uint32_t modelFileId, uint32_t geometryFileId, const float position[3]) {
    ICompositeFileName modelName(modelFileId);
    if (geometryFileId) {
        m_model = ModelCreateFromSkeleton(modelName.text, position, 0, nullptr);
        if (m_model)
            ModelAddGeometryIds(m_model, 1, &geometryFileId, nullptr);
    }
    if (!m_model)
        m_model = ModelCreate(modelName.text, position, 0, nullptr);
    ASSERT_MSG(m_model, "model");
    ModelSetRenderGroup(m_model, 1);
}

CICompositeMonster::CICompositeMonster(uint32_t agent, uint32_t monsterClass, const float position[3],
                                       float* scale) {
    m_model = CompositeCacheCreateMonsterModel(agent, monsterClass, position);
    ASSERT_MSG(m_model, "model");
    uint32_t size = ICompositeGetModelParams(agent) >> SIZE_SHIFT;
    // A size the server left at 0 would shrink the monster to nothing: it stands for unscaled.
    if (!size)
        size = SIZE_UNSCALED;
    *scale = float(size) * 0.01f;
    if (size != SIZE_UNSCALED)
        ModelSetScale(m_model, *scale);
}
