// The layer's inside: the parts of AtInitialize and AtShutdown that live in the kinds' files.
#pragma once

#include "base/rtl/math.h"

// Whether the rectangles overlap on both axes; rectangles that only touch do not.
bool IAtRectsOverlap(const MathRect& a, const MathRect& b);

// The avoid table and the sorted lists: set up once; every avoiding text left is deleted.
void IAtAvoidInitialize();
void IAtAvoidShutdown();

// The party marks' icon list: created, respectively released.
void IAtPartyInitialize();
void IAtPartyShutdown();
