// Validation of a cloth mesh: every locked vertex is used and every edge hangs, through other
// edges, from a locked vertex. Cloth decomposition drops a lighter level of detail that fails.
#pragma once

#include <cstdint>

// True when the mesh of `indexCount` indices over `vertexCount` vertices, whose first `lockCount`
// are locked, passes; false (the first unconnected edge logged) otherwise. A mesh without
// triangles or without locked vertices fails.
bool MdlClothValidate(uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices, uint32_t lockCount);
