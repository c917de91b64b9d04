// Model textures: the geometry record's own textures (one per texture path of the file), the blit
// source textures an instance gets when it has no blit texture of its own, the mip-view textures
// of draw mode 1, and the texture state shared by every model (solid textures, debug materials,
// the glow program). The material tables and the debug views call it. Models' thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlrecord.h"

// A texture reference's path number, and a texture type's slot: slots from the first plain one up
// are the file's own textures, those below are blit slots.
const uint32_t MDL_TEX_REF_PATH_MASK = 0x7F;
const uint32_t MDL_TEX_TYPE_MASK = 0x1F;
const uint32_t MDL_TEX_TYPE_FIRST_PLAIN = 6;

// The solid textures of the state.
enum MdlTexSolid : uint32_t {
    MDL_TEX_TRANSPARENT,
    MDL_TEX_PLACEHOLDER,
    MDL_TEX_WHITE,
    MDL_TEX_TRANSLUCENT_RED,
    MDL_TEX_TRANSLUCENT_GREEN,
    MDL_TEX_TRANSLUCENT_BLUE,
    MDL_TEX_RED,
    MDL_TEX_GREEN,
    MDL_TEX_SOLIDS
};

// The debug materials of the state.
enum MdlTexMaterial : uint32_t {
    MDL_MTL_RED,
    MDL_MTL_GREEN,
    MDL_MTL_WHITE,
    MDL_MTL_LINE,
    MDL_MTL_ERROR,
    MDL_MTL_TRANSLUCENT_RED,
    MDL_MTL_TRANSLUCENT_GREEN,
    MDL_MTL_TRANSLUCENT_BLUE,
    MDL_MTL_FLAT,
    MDL_MTL_MATERIALS
};

// Makes the state; it must not exist ("!s_texInitialized"). The first material table build calls it.
void MdlTexInit();
bool MdlTexIsInitialized();
// Closes every handle of the state, resets both effect tables and destroys every idle material
// table. ModelShutdown and the end of the last live instance call it.
void MdlTexShutdown();

// The state's solid texture and debug material (the state must exist); stored handles, not
// references.
HGrTexture MdlTexGetSolid(MdlTexSolid which);
HGrMaterial MdlTexGetMaterial(MdlTexMaterial which);
// The state's glow program (the state must exist); a stored handle.
HGrMaterialProgram MdlTexGetGlowProgram();
// A new handle to the error material, which stands in for a material that cannot be made.
HGrMaterial MdlTexErrorMaterial();

// The texture `name` named by the model file `modelFile` (a cube texture with `cube`), loaded with
// `flags`; null, logged, when the model may not name it.
HGrTexture MdlTexLoad(const wchar_t* modelFile, const wchar_t* name, bool cube, uint32_t flags);

// Loads the record's textures its materials need, and gives the instance's empty blit slots
// (`blitTexs`, six) handles to the record's blit source textures. `flag80` is the instance's
// state bit 0x80, `state` its state word.
void MdlTexLoadMissing(CMdlGeom* geom, bool flag80, HGrTexture* blitTexs, uint32_t state);

// The mip-view texture of texture `name` of `modelFile`: its levels below the top recoloured red,
// green, then blue; a new handle to the white texture for what cannot be shown so.
HGrTexture MdlTex(const wchar_t* modelFile, const wchar_t* name);

// Recolours the block-compressed levels below the top of an image of `levels` levels; the level
// count the walk down to a side of 0 reaches, at most `levels`.
uint32_t MdlTexRecolorLevels(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels);

// The record's mip-view texture of texture path `index` (made for every path on first use), or
// the placeholder for an index beyond the paths.
HGrTexture MdlTexGetMipView(CMdlGeom* geom, uint32_t index);

// A 4 x 4 white DXT1 texture of three levels, made with `flags`.
HGrTexture MdlTexCreateBlank(uint32_t flags);
