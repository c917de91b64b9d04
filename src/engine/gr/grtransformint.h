// The transform module's internal layer: the slots' entries and the multiplication that every
// operation of the module goes through.
#pragma once

#include "engine/gr/grtransform.h"

#include "base/rtl/assertion.h"

// Asserts `transform` is a slot index; inline, as every transform operation checks.
inline void IGrTransformCheck(int32_t transform) {
    ASSERT_MSG(uint32_t(transform) < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
}
// The slot's current matrix times the matrix of rows `op` (flags `flags`) in a new entry. On the
// projection slot the inverse slot takes `inverse` · its matrix (flags or-ed), and on the projection
// and view slots the cached view snapshot is dropped.
void IGrTransformMultiply(int32_t transform, const GrAxis op[3], uint32_t flags, const GrAxis inverse[3]);
// The current matrix of the inverse projection.
const GrMatrix* IGrTransformGetInverseProjection();
