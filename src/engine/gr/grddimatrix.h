// The matrices the back end fetches through the callback table: the core's 3x4 GrMatrix turned
// into Direct3D's 4x4 row-vector form (v' = v · M, element [i][j] at 4i + j), with the core's
// w-based projection becoming depth 0 at w = 1/1024 and 1 at w = 1.
#pragma once

#include <cstdint>

#include "engine/gr/grmatrix.h"

// `m` as an affine 4x4: row i = column i of the 3x4 for i < 3, row 3 = the translation and 1.
void GrMatrixToDdiAffine(const GrMatrix& m, float out[16]);
// A perspective projection as a 4x4 whose third column gives the depth. Its w row must depend on
// view-space z alone (a fatal assertion otherwise).
void GrMatrixToDdiProjection(const GrMatrix& m, float out[16]);
// Callback slot 38: the view and projection of view snapshot `frustumId` and its eye point.
void DdiFrustumGetMatrices(uint32_t frustumId, float view[16], float projection[16], float eye[3]);
