// Flat interface content as small textured models: quads, pieces of interface art, nine-slice art
// borders and dashed outlines, each a geoset of a few quads in interface coordinates with a
// material, tagged as the frame toolkit's (user data 'frme', model group 6). Interface art files
// are loaded once and kept until FrameModelReleaseAll. The content layers, image lists, the modal
// backdrop and the toolkit's public content operations build on it. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

// The user data of every model the toolkit makes.
const uint32_t FRAME_MODEL_TAG = HandleKey("frme");
const uint32_t FRAME_MODEL_GROUP = 6;

// Art dims: width and height of an art file in texels.
struct FrameArtDims {
    uint32_t x;
    uint32_t y;
};

// Textures made from art files, one per name compared without case, each kept until the cache is
// emptied. The interface art and the cursors keep one each.
struct FrameArtRecord {
    THashKeyStrI key;  // owns a copy of the name
    HGrTexture texture;
    THashLink<FrameArtRecord> link;
};
typedef THashTable<FrameArtRecord, THashKeyStrI> FrameArtCache;

// The texture of `artFile` in `cache`, made with `textureFlags` on the name's first use. A file
// that does not load still gives the graphics core's placeholder texture.
HGrTexture FrameArtCacheFind(FrameArtCache* cache, const wchar_t* artFile, uint32_t textureFlags);

// Closes every texture of `cache` and empties it.
void FrameArtCacheRelease(FrameArtCache* cache);

// A one-layer material over the art file `artFile` (loaded on its first use, names compared
// without case) with `texOp` and `layerFlags` (0x12 added unless they hold 0x100000). The caller
// closes it. An art file that does not load is a fatal assertion.
HGrMaterial FrameModelArtMaterial(const wchar_t* artFile, uint32_t texOp, uint32_t layerFlags);

// A quad over `rect` with `material`: texture coordinate `tex1` at the upper left corner (x1, y2)
// and `tex2` at the lower right one (x2, y1), so a texture (0, 0) to (1, 1) stands upright. The
// caller owns the model; failure is the fatal assertion "model".
HGrModel FrameModelQuad(const MathRect& rect, Vec2 tex1, Vec2 tex2, HGrMaterial material);

// A quad of the art's texel rectangle at `texPos` of `texSize`, each edge half a texel inside.
HGrModel FrameModelArtPiece(const MathRect& rect, const wchar_t* artFile, FrameArtDims artDims, Vec2 texPos,
                            Vec2 texSize, uint32_t texOp, uint32_t layerFlags);

// A nine-slice model of the art framing `rect`: `insets` {x1, y1, x2, y2} are the widths of the
// strips along each edge; a rectangle narrower than two insets splits its space between them in
// proportion.
HGrModel FrameModelArtBorder(const MathRect& rect, const MathRect& insets, const wchar_t* artFile,
                             FrameArtDims artDims, uint32_t texOp, uint32_t layerFlags);

// An outline of `rect` in ARGB `color`, dashed by the 32 bits of `dashPattern` repeating every 32
// units (-1: solid).
HGrModel FrameModelOutline(const MathRect& rect, uint32_t color, uint32_t dashPattern);

// Releases every loaded art file; the next use loads it again.
void FrameModelReleaseAll();
