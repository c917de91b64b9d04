// The channel-width table every converter, colour adjustment and block coder of the image library
// widens and narrows channels through: 4, 5 and 6 bits to 8 by bit replication, 8 to 4, 5 and 6
// with rounding, and the small steps between 4, 5 and 6 bits.
#pragma once

#include <cstdint>

const uint32_t IMG_PREC_4TO5 = 0;
const uint32_t IMG_PREC_4TO6 = 16;
const uint32_t IMG_PREC_4TO8 = 32;
const uint32_t IMG_PREC_5TO4 = 48;
const uint32_t IMG_PREC_5TO6 = 80;
const uint32_t IMG_PREC_5TO8 = 112;
const uint32_t IMG_PREC_6TO4 = 144;
const uint32_t IMG_PREC_6TO5 = 208;
const uint32_t IMG_PREC_6TO8 = 272;
const uint32_t IMG_PREC_8TO4 = 336;
const uint32_t IMG_PREC_8TO5 = 592;
const uint32_t IMG_PREC_8TO6 = 848;
const uint32_t IMG_PREC_ENTRIES = 1104;

extern const uint32_t g_imgPrecTable[IMG_PREC_ENTRIES];

// Widening: n-bit `a` to m bits by bit replication.
#define EQ_UP(m, n, a) (((a) << ((m) - (n))) | ((a) >> (2 * (n) - (m))))
// Narrowing with rounding: m-bit `a` to n bits.
#define EQ_DN(n, m, a) (((a) - ((a) >> (n)) + (1 << ((m) - (n) - 1))) >> ((m) - (n)))

inline uint32_t ImgPrec4To8(uint32_t a) { return g_imgPrecTable[IMG_PREC_4TO8 + a]; }
inline uint32_t ImgPrec5To8(uint32_t a) { return g_imgPrecTable[IMG_PREC_5TO8 + a]; }
inline uint32_t ImgPrec6To8(uint32_t a) { return g_imgPrecTable[IMG_PREC_6TO8 + a]; }
inline uint32_t ImgPrec8To4(uint32_t a) { return g_imgPrecTable[IMG_PREC_8TO4 + a]; }
inline uint32_t ImgPrec8To5(uint32_t a) { return g_imgPrecTable[IMG_PREC_8TO5 + a]; }
inline uint32_t ImgPrec8To6(uint32_t a) { return g_imgPrecTable[IMG_PREC_8TO6 + a]; }

// Compares every entry of g_imgPrecTable with its rule; a mismatch is a fatal assertion naming
// the section. Run once at start-up.
void ImgPrecTableCheck();
