// Interim: the sight data's line query, until the sight module lands.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

struct SightData;

// Interim: no placed solid blocks a line yet; false.
bool SightQueryLine(SightData* sight, const Vec3& from, const Vec3& to, uint32_t mask, float* fraction, float radius);
