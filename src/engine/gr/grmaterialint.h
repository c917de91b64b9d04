// The material module's internal layer: collages (a material's texture set), shaders of the four
// kinds, materials, compiled material sources and material programs, and what models, devices and
// the back end ask of them.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grid.h"
#include "engine/gr/grintern.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtextureint.h"

// Shader flag bits that take part in comparing shaders, and the only ones creation keeps.
const uint32_t GR_SHADER_INTERN_MASK = 0x3381B9FE;
const uint32_t GR_SHADER_MIXED_BLEND = 1u << 22;
const uint32_t GR_SHADER_TRANSLUCENT = 1u << 26;
const uint32_t GR_SHADER_SECOND_TEXTURE_TRANSFORMS = 1u << 14;
const uint32_t GR_SHADER_LIT = 1u << 19;
const uint32_t GR_SHADER_PROGRAM = 1u << 28;
const uint32_t GR_SHADER_VERTEX_PROGRAMS = 1u << 29;

// A stage record's terminator value of its coordinate set and transform.
const int32_t GR_STAGE_NONE = 0x7FFFFFFF;

// Flag number `n` as a mask: shader and material file flags are read and mapped by number.
inline uint32_t IGrMaterialBit(uint32_t n) {
    return 1u << n;
}

// The texture set of a material; a graphics id of type 0.
class CIGrCollage : public CIGrIdObject {
public:
    CIGrCollage();
    ~CIGrCollage() override;

    TArray<CIGrTexture*> m_textures;
    TArray<uint32_t> m_ids;
    uint32_t m_generation = 0xFFFFFFFF;
    uint32_t m_cubeMask = 0;
    uint32_t m_allReady = 0;
    GrInternNode m_intern;
};

// The collage of `count` texture objects (null entries left out), one reference for the caller.
CIGrCollage* IGrCollageIntern(uint32_t count, CIGrTexture* const* textures);
// Refreshes the texture ids when a texture object changed its data since the last refresh.
void IGrCollageRefresh(CIGrCollage* collage);

enum EGrShaderKind : uint32_t {
    GR_SHADER_LAYERED,
    GR_SHADER_PASSES,
    GR_SHADER_PROGRAM_KIND,
    GR_SHADER_COMPILED,
};

// The shared description of a material's passes; a graphics id of type 7.
class CIGrShader : public CIGrIdObject {
public:
    explicit CIGrShader(uint32_t kind) : m_kind(kind) {}
    ~CIGrShader() override = default;

    // The stage records of pass `pass` (stageCounts[pass]: room on entry, records on return,
    // terminator included); false when the pass cannot be made in that room.
    virtual bool GetPass(uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast) = 0;
    // The texture mask of shader quality `index`: -1 (all) except for compiled shaders.
    virtual uint32_t GetParam(uint32_t) { return 0xFFFFFFFF; }
    virtual bool IsBinary() const { return false; }

    uint32_t m_kind;
    uint32_t m_flags = 0;
    uint32_t m_texArrayRange = 0;
    uint32_t m_transformRange = 0;
    GrInternNode m_intern;
};

// The shader flags that creation flags and a sort order give, kept to GR_SHADER_INTERN_MASK.
uint32_t IGrShaderMapFlags(uint32_t creationFlags, uint32_t sortOrder);
// The interned shaders of the kinds built in code, one reference for the caller.
CIGrShader* IGrShaderCreateLayered(uint32_t layerCount, const uint32_t* texOp, const uint32_t* texFlags,
                                   const int32_t* texArray, const int32_t* texTransform, uint32_t shaderFlags);
CIGrShader* IGrShaderCreatePasses(uint32_t passCount, const uint32_t* bufferOp, const uint32_t* stageCount,
                                  const uint32_t* argMask, const int32_t* texLayer, const uint32_t* texColorOp,
                                  const uint32_t* texAlphaOp, const uint32_t* texFlags, const int32_t* texArray,
                                  const int32_t* texTransform, uint32_t shaderFlags);
class CIGrMaterialProgram;
CIGrShader* IGrShaderCreateProgram(uint32_t passCount, CIGrMaterialProgram* const* pixelPrograms,
                                   CIGrMaterialProgram* const* vertexPrograms, const uint32_t* textureCount,
                                   const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                                   const uint32_t* frameBlend, uint32_t shaderFlags);
// Fixes the records the stage packer made for a pass of layers: argument masks, coordinate sets
// and transforms from each record's layer (`texArray`, `texTransform`).
void IGrShaderFixPackedRecords(DdiStageDef* stages, uint32_t count, const int32_t* texArray,
                               const int32_t* texTransform, uint32_t layerCount);

// A compiled material's source: its material data and the file it comes from.
class CIGrMaterialSource;

class CIGrMaterial : public CHandleObject {
public:
    CIGrMaterial() = default;
    ~CIGrMaterial() override;

    CIGrCollage* m_collage = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_resolved = 1;
    CIGrShader* m_shader = nullptr;
    uint32_t m_sortOrder = 0;
    uint32_t m_valid = 1;
    bool m_compiled = false;
    GrInternNode m_intern;
};

// The material of a collage, shader, flags and sort order, taking over one reference of each
// given object; one reference for the caller.
CIGrMaterial* IGrMaterialIntern(CIGrCollage* collage, CIGrShader* shader, uint32_t flags, uint32_t sortOrder,
                                bool compiled);
// GrMaterialCreate over texture objects instead of handles, without dropping hidden layers.
CIGrMaterial* IGrMaterialCreate(uint32_t layerCount, CIGrTexture* const* textures, const uint32_t* texOp,
                                const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                                uint32_t flags, uint32_t sortOrder);
CIGrMaterial* IGrMaterialGet(HGrMaterial material);
// Resolves a compiled material, then whether it is valid.
bool IGrMaterialIsValid(CIGrMaterial* material);
bool IGrMaterialIsReady(CIGrMaterial* material);

struct GrMaterialInfo {
    uint32_t shaderId;
    uint32_t shaderFlags;
    uint32_t collageId;
    uint32_t materialFlags;
    uint32_t sortOrder;
};

void IGrMaterialGetInfo(CIGrMaterial* material, GrMaterialInfo* info);
uint32_t IGrMaterialGetTexArrayRange(CIGrMaterial* material);
uint32_t IGrMaterialGetTransformRange(CIGrMaterial* material);
// Marks the textures the material draws at `quality` as used on device `deviceId`, so the device's
// next flush announces them to the back end.
void IGrMaterialPreload(CIGrMaterial* material, uint32_t deviceId, uint32_t quality, float viewDistance);
// Reads what a compiled material's data says of it (once; at its first use).
void IGrMaterialResolve(CIGrMaterial* material);
// Reads every pending material file whose data has arrived (each end of frame).
void IGrMaterialPollFiles();
// The chunk `tag` of a source's material data (its tag first), or null; reads a pending file first.
const uint8_t* IGrMaterialFindChunk(CIGrMaterialSource* source, uint32_t tag, uint32_t* bytes);

// A precompiled pixel or vertex program; a graphics id of type 8 or 9.
CIGrMaterialProgram* IGrMaterialProgramGet(HGrMaterialProgram program);
uint32_t IGrMaterialProgramGetId(const CIGrMaterialProgram* program);
void IGrMaterialProgramAddRef(CIGrMaterialProgram* program);
void IGrMaterialProgramRelease(CIGrMaterialProgram* program);

// --- Callback slots 0, 23 and 26 to 29 ---

void DdiCollageGetTextures(uint32_t collageId, uint32_t* count, const uint32_t** ids);
uint32_t DdiShaderGetPass(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages,
                          uint32_t* shaderFlags, uint32_t* isLast);
const void* DdiShaderGetChunk(uint32_t shaderId, uint32_t tag, uint32_t* shaderFlags, uint32_t* transformCount,
                              const uint32_t** transformIndices);
void DdiPixelProgramGet(uint32_t id, uint32_t* bytes, const void** data, uint32_t* constantCount,
                        const char* const** constantNames);
void DdiVertexProgramGet(uint32_t id, uint32_t* bytes, const void** data, uint32_t* constantCount,
                         const char* const** constantNames);
uint32_t DdiShaderIsBinary(uint32_t shaderId);
