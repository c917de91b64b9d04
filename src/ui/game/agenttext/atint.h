// The layer's inside: the parts of AtInitialize and AtShutdown that live in the kinds' files.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

class CAtFloat;

// Whether the rectangles overlap on both axes; rectangles that only touch do not.
bool IAtRectsOverlap(const MathRect& a, const MathRect& b);

// The avoid table and the sorted lists: set up once; every avoiding text left is deleted.
void IAtAvoidInitialize();
void IAtAvoidShutdown();

// The party marks' icon list: created, respectively released.
void IAtPartyInitialize();
void IAtPartyShutdown();

// The floating texts' list: how many there are, and the first (null when none).
uint32_t IAtFloatCount();
const CAtFloat* IAtFloatFirst();

// The model numbers' and texts' digit materials and skill icon list: made, respectively released.
void IAtModelFloatInitialize();
void IAtModelFloatShutdown();
