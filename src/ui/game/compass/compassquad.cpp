// The compass quads of compassquad.h.
#include "ui/game/compass/compassquad.h"

// Quad q owns vertices 4q to 4q + 3, so quad 1 gets the indices 4, 5, 6, 6, 5, 7.
void CompassQuadSetIndices(HGrDynaset dynaset, uint32_t quads) {
    static const uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};
    uint16_t* indices = GrDynasetLockIndices(dynaset, quads * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        for (uint32_t i = 0; i < 6; ++i)
            indices[q * 6 + i] = uint16_t(4 * q + QUAD_INDICES[i]);
    }
    GrDynasetUnlockIndices(dynaset);
}
