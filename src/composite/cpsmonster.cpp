// Composites of a model file (cpsint.h).
#include "composite/cpsint.h"

#include "base/rtl/assertion.h"

CICompositeMonster::CICompositeMonster(uint32_t modelFileId, uint32_t geometryFileId, const float position[3]) {
    ICompositeFileName modelName(modelFileId);
    if (geometryFileId) {
        m_model = ModelCreateFromSkeleton(modelName.text, position, 0, nullptr);
        if (m_model)
            ModelAddGeometryIds(m_model, 1, &geometryFileId, nullptr);
    }
    // Reached without a geometry file, and also when the skeleton gave no model; the model then
    // comes from the model file alone, without the extra geometry.
    if (!m_model)
        m_model = ModelCreate(modelName.text, position, 0, nullptr);
    ASSERT_MSG(m_model, "model");
    ModelSetRenderGroup(m_model, 1);
}
