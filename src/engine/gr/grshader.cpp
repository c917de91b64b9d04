// Shaders of grmaterialint.h built in code — from layers, explicit passes and material programs —
// with their interning, the flags they derive from their stages, the pass query and the back end's
// shader callbacks.
#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grmaterialint.h"

namespace {

// One table, built on first use, serves layered, pass and program shaders alike, so the equality
// callbacks have to test the kind before they cast an entry.
CGrInternTable& Shaders() {
    static CGrInternTable s_shaders;
    return s_shaders;
}

// The pass bits a stage passes on to the stages after it.
const uint32_t GR_STAGE_PASS_BITS = GR_TEXFLAG_PASS_19 | GR_TEXFLAG_NEW_PASS;

class CIGrShaderLayered : public CIGrShader {
public:
    CIGrShaderLayered() : CIGrShader(GR_SHADER_LAYERED) {}

    // IGrStagePack splits the layers into passes. The records it fills then get their argument
    // masks, coordinate sets and transforms from IGrShaderFixPackedRecords, which uses each
    // record's texLayer as an index into this shader's layer arrays.
    bool GetPass(uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast) override {
        if (!IGrStagePack(m_texOp.Count(), m_texOp.Ptr(), m_texFlags.Ptr(), pass, stageCounts, stages, isLast))
            return false;
        IGrShaderFixPackedRecords(stages, stageCounts[pass], m_texArray.Ptr(), m_texTransform.Ptr(), m_texOp.Count());
        return true;
    }

    TArray<uint32_t> m_texOp;
    TArray<int32_t> m_texArray;
    TArray<int32_t> m_texTransform;
    TArray<uint32_t> m_texFlags;
};

// Passes and program shaders keep their records and copy them out.
class CIGrShaderRecords : public CIGrShader {
public:
    explicit CIGrShaderRecords(uint32_t kind) : CIGrShader(kind) {}

    // On entry stageCounts[pass] is the room in `stages`, counted in records; on success it
    // becomes the number of records written, terminator included. A pass out of range or too
    // little room returns false with the outputs untouched.
    bool GetPass(uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast) override {
        if (pass >= m_passRecords.Count() || stageCounts[pass] < m_passRecords[pass])
            return false;
        // Passes lie back to back in m_records, so a pass starts at the sum of the counts before
        // it: with counts 3 and 2, pass 1 starts at record 3.
        uint32_t first = 0;
        for (uint32_t p = 0; p < pass; ++p)
            first += m_passRecords[p];
        MemCopy(stages, &m_records[first], m_passRecords[pass] * sizeof(DdiStageDef));
        stageCounts[pass] = m_passRecords[pass];
        *isLast = pass + 1 == m_passRecords.Count();
        return true;
    }

    TArray<uint32_t> m_passRecords;  // stage count + 1 of each pass
    TArray<DdiStageDef> m_records;
    // Program shaders hold their programs.
    TArray<CIGrMaterialProgram*> m_programs;

    // Each entry holds one reference taken in IGrShaderCreateProgram. A candidate that Intern
    // discards as a duplicate gives its references back here as well.
    ~CIGrShaderRecords() override {
        for (CIGrMaterialProgram* program : m_programs)
            IGrMaterialProgramRelease(program);
    }
};

// Lookup key handed through the table's untyped pointer. It lives on the creator's stack and
// points at the candidate, so it is good for one lookup only.
struct LayeredWanted {
    uint32_t flags;
    const CIGrShaderLayered* layers;
};

template <class T>
bool SameArray(const TArray<T>& a, const TArray<T>& b) {
    // The counts are compared first because the byte count of `a` alone bounds the comparison.
    return a.Count() == b.Count() && !MemCmp(a.Ptr(), b.Ptr(), a.Bytes());
}

// The stored flags are masked because analysis has added derived flags to a stored shader, while
// the wanted flags were taken from a candidate not yet analysed.
bool LayeredEquals(const void* object, const void* wanted) {
    const CIGrShader* shader = static_cast<const CIGrShader*>(object);
    const LayeredWanted* w = static_cast<const LayeredWanted*>(wanted);
    if (shader->m_kind != GR_SHADER_LAYERED || (shader->m_flags & GR_SHADER_INTERN_MASK) != w->flags)
        return false;
    const CIGrShaderLayered* layered = static_cast<const CIGrShaderLayered*>(shader);
    return SameArray(layered->m_texOp, w->layers->m_texOp) && SameArray(layered->m_texArray, w->layers->m_texArray) &&
           SameArray(layered->m_texTransform, w->layers->m_texTransform) &&
           SameArray(layered->m_texFlags, w->layers->m_texFlags);
}

// Carries the kind too, since pass shaders and program shaders use the same class and differ only
// in m_kind.
struct RecordsWanted {
    uint32_t kind;
    uint32_t flags;
    const CIGrShaderRecords* records;
};

// Compares program shaders by program identity and by the record fields that can vary.
// RecordsEquals has already matched the pass sizes, so the terminators sit at the same positions
// on both sides.
bool SameProgramRecords(const CIGrShaderRecords& a, const CIGrShaderRecords& b) {
    if (a.m_records.Count() != b.m_records.Count() || a.m_programs.Count() != b.m_programs.Count())
        return false;
    // Programs are compared by pointer, so two separate program objects with the same content make
    // different shaders.
    for (uint32_t i = 0; i < a.m_programs.Count(); ++i) {
        if (a.m_programs[i] != b.m_programs[i])
            return false;
    }
    // argMask, alphaOp and texLayer are skipped because IGrShaderCreateProgram derives them from a
    // record's position alone; the program ids come from the programs compared above.
    for (uint32_t i = 0; i < a.m_records.Count(); ++i) {
        const DdiStageDef& x = a.m_records[i];
        const DdiStageDef& y = b.m_records[i];
        if (x.colorOp != y.colorOp || x.texFlags != y.texFlags || x.texArray != y.texArray ||
            x.texTransform != y.texTransform)
            return false;
    }
    return true;
}

bool RecordsEquals(const void* object, const void* wanted) {
    const CIGrShader* shader = static_cast<const CIGrShader*>(object);
    const RecordsWanted* w = static_cast<const RecordsWanted*>(wanted);
    if (shader->m_kind != w->kind || (shader->m_flags & GR_SHADER_INTERN_MASK) != w->flags)
        return false;
    const CIGrShaderRecords* records = static_cast<const CIGrShaderRecords*>(shader);
    // Equal pass sizes have to be established first: the same flat run of records could otherwise
    // be divided into passes differently.
    if (!SameArray(records->m_passRecords, w->records->m_passRecords))
        return false;
    // Explicit passes take every stage field from the caller, so the whole records are compared
    // byte by byte.
    if (w->kind == GR_SHADER_PASSES)
        return SameArray(records->m_records, w->records->m_records);
    return SameProgramRecords(*records, *w->records);
}

// Interns `candidate`; the live equal shader (with a reference) replaces it, else it gets its id
// and `analyse` runs on it.
template <class T>
CIGrShader* Intern(T* candidate, uint32_t hash, bool (*equals)(const void*, const void*), const void* wanted,
                   void (*analyse)(T*)) {
    // The hash only narrows the search and `equals` decides. The lookup runs before analysis,
    // while the candidate's flags are still those that were hashed.
    if (CIGrShader* found = static_cast<CIGrShader*>(Shaders().Find({hash, equals, wanted}))) {
        found->AddRef();
        // `wanted` points into the candidate, so it must not be used after this; the caller gets
        // the stored shader and has to drop its own pointer.
        MemDeleteObject(candidate);
        return found;
    }
    // This reference belongs to the caller, just as the one added to a found shader does.
    candidate->AddRef();
    candidate->AssignId(DDI_TYPE_MATERIAL);
    Shaders().Add(&candidate->m_intern, candidate, hash);
    // Runs once per stored shader. It changes m_flags, which is why the hash has to be computed
    // before it.
    analyse(candidate);
    return candidate;
}

// Flags a stage or layer adds by itself.
uint32_t StageFlags(uint32_t colorOp, uint32_t alphaOp, uint32_t texFlags, int32_t texArray) {
    // Layers have a single operation, so AnalyseLayered passes 0 as alphaOp and only the colour
    // operation can then match 23.
    uint32_t flags = 0;
    if (colorOp == 23 || alphaOp == 23)
        flags |= IGrMaterialBit(14);
    if (texFlags & GR_TEXFLAG_DXTL)
        flags |= IGrMaterialBit(18);
    if (texArray == -2 || texArray == -3)
        flags |= IGrMaterialBit(20);
    if (texFlags & GR_TEXFLAG_NEW_PASS)
        flags |= IGrMaterialBit(30);
    return flags;
}

// Keeps `range` one above the highest value seen and ignores negative values: 0, 2 and -1 leave it
// at 3.
void Widen(uint32_t* range, int32_t value) {
    if (value >= 0 && uint32_t(value) + 1 > *range)
        *range = uint32_t(value) + 1;
}

// Needs at least one layer, because the first and last operations are read without a count check.
void AnalyseLayered(CIGrShaderLayered* shader) {
    uint32_t count = shader->m_texOp.Count();
    bool anyTransparentLayer = false;
    for (uint32_t layer = 0; layer < count; ++layer) {
        uint32_t flags = shader->m_texFlags[layer];
        Widen(&shader->m_texArrayRange, shader->m_texArray[layer]);
        if (flags & GR_TEXFLAG_TRANSFORM)
            Widen(&shader->m_transformRange, shader->m_texTransform[layer]);
        shader->m_flags |= StageFlags(shader->m_texOp[layer], 0, flags, shader->m_texArray[layer]);
        // A constant argument counts only on a layer without GR_TEXFLAG_DXTL.
        if ((flags & GR_TEXFLAG_ARG_CONSTANT) && !(flags & GR_TEXFLAG_DXTL))
            shader->m_flags |= IGrMaterialBit(17);
        if (flags & GR_TEXFLAG_ARG_DIFFUSE)
            shader->m_flags |= IGrMaterialBit(19);
        // IGrShaderCreateLayered has already cleared the opaque flag on operations that do not
        // cover what lies below, so such layers count as transparent here.
        anyTransparentLayer = anyTransparentLayer || !(flags & GR_TEXFLAG_OPAQUE);
    }
    uint32_t first = shader->m_texOp[0];
    uint32_t last = shader->m_texOp[count - 1];
    if (first != 0)
        shader->m_flags |= IGrMaterialBit(27);
    // Both ends of the stack matter: operations 3, 3 with a non-opaque layer are translucent,
    // whereas 4, 1 are not, because the last layer has operation 1.
    if (first > 2 && last != 1 && last != 2 && anyTransparentLayer) {
        shader->m_flags |= GR_SHADER_TRANSLUCENT;
        // Only stacks made wholly of operation 3 or wholly of 13 escape the mixed flag. A single
        // translucent layer with operation 7 gets it, and so does the pair 3, 7.
        bool uniform = first == 3 || first == 13;
        for (uint32_t layer = 0; layer < count; ++layer)
            uniform = uniform && shader->m_texOp[layer] == first;
        if (!uniform)
            shader->m_flags |= GR_SHADER_MIXED_BLEND;
    }
}

// Walks the flat record list, in which a terminator closes each pass and holds its frame blend in
// colorOp. State gathered from the stages of a pass is therefore judged at the terminator that
// follows them.
void AnalysePasses(CIGrShaderRecords* shader) {
    uint32_t texArrayBits = 0;
    bool everyPassBlends = true;
    bool translucent = false;
    // Stays true until a pass with blend 0; later passes can no longer make the shader
    // translucent. Blends 3, 0 give a translucent shader, but 0, 3 do not.
    bool walking = true;
    bool opaqueStage = false;
    bool allThree = true;
    bool allThirteen = true;
    for (const DdiStageDef& record : shader->m_records) {
        if (record.alphaOp == DDI_STAGE_TERMINATOR) {
            uint32_t op = uint32_t(record.colorOp);
            // These three tests cover every pass, including those after `walking` has ended.
            everyPassBlends = everyPassBlends && op != 0;
            allThree = allThree && op == 3;
            allThirteen = allThirteen && op == 13;
            if (walking) {
                if (op == 0)
                    walking = false;
                else if (!(op == 1 || op == 2 || op == 16 || op == 17 || op == 18 || opaqueStage))
                    translucent = true;
            }
            // Reset so that an opaque stage in one pass does not excuse the blend of the next.
            opaqueStage = false;
            continue;
        }
        Widen(&shader->m_texArrayRange, record.texArray);
        // Collects the sets in use for the assertion below the loop. Sets 0 and 1 give range 2 and
        // bits 3, which agree; sets 0 and 2 give range 3, which expects 7, but bits 5. The limit
        // of 32 keeps the shift within the word.
        if (record.texArray >= 0 && record.texArray < 32)
            texArrayBits |= IGrMaterialBit(uint32_t(record.texArray));
        if (record.texFlags & int32_t(GR_TEXFLAG_TRANSFORM))
            Widen(&shader->m_transformRange, record.texTransform);
        shader->m_flags |= StageFlags(uint32_t(record.colorOp), uint32_t(record.alphaOp), uint32_t(record.texFlags),
                                      record.texArray);
        // The first group holds the argument bits IGrShaderFixPackedRecords derives from texture
        // flag bits 3 and 4 (and GR_TEXFLAG_DXTL), the second those from bits 5 and 6. They lead
        // to the same shader flags, 17 and 19, that AnalyseLayered sets from the texture flags.
        uint32_t argMask = uint32_t(record.argMask);
        if (argMask & (IGrMaterialBit(2) | IGrMaterialBit(3) | IGrMaterialBit(8) | IGrMaterialBit(9)))
            shader->m_flags |= IGrMaterialBit(17);
        if (argMask & (IGrMaterialBit(4) | IGrMaterialBit(5) | IGrMaterialBit(10) | IGrMaterialBit(11)))
            shader->m_flags |= IGrMaterialBit(19);
        // A stage with alpha operation 16 leaves the verdict of the stage before it standing, so
        // the last stage with another alpha operation decides for the pass.
        if (record.alphaOp != 16)
            opaqueStage = (record.texFlags & int32_t(GR_TEXFLAG_OPAQUE)) != 0;
    }
    // The coordinate sets used are 0 to n - 1 without gaps.
    ASSERT_MSG((1u << shader->m_texArrayRange) - 1 == texArrayBits, "(1u << m_texArrayRange) - 1 == texArrayBits");
    if (everyPassBlends)
        shader->m_flags |= IGrMaterialBit(27);
    if (translucent) {
        shader->m_flags |= GR_SHADER_TRANSLUCENT;
        // The blends of all passes must be the same, either 3 or 13; one pass of each counts as
        // mixed.
        if (!allThree && !allThirteen)
            shader->m_flags |= GR_SHADER_MIXED_BLEND;
    }
}

// Here the blend of the first pass alone decides translucency; later passes only affect whether
// the blending counts as mixed.
void AnalyseProgram(CIGrShaderRecords* shader) {
    bool firstPass = true;
    bool uniform = true;
    for (const DdiStageDef& record : shader->m_records) {
        if (record.alphaOp == DDI_STAGE_TERMINATOR) {
            uint32_t blend = uint32_t(record.colorOp);
            if (firstPass && blend > 2)
                shader->m_flags |= GR_SHADER_TRANSLUCENT;
            // Unlike in AnalysePasses, 3 and 13 may occur side by side and still count as uniform.
            uniform = uniform && (blend == 3 || blend == 13);
            firstPass = false;
            continue;
        }
        Widen(&shader->m_texArrayRange, record.texArray);
        if (record.texFlags & int32_t(GR_TEXFLAG_TRANSFORM))
            Widen(&shader->m_transformRange, record.texTransform);
        if (record.texFlags & int32_t(GR_TEXFLAG_OP_23))
            shader->m_flags |= IGrMaterialBit(14);
    }
    if ((shader->m_flags & GR_SHADER_TRANSLUCENT) && !uniform)
        shader->m_flags |= GR_SHADER_MIXED_BLEND;
}

// The texture-flag rules a layer built in code must follow.
void CheckLayerFlags(uint32_t count, const uint32_t* texFlags) {
    // Gathered over all layers, because the final rule spans the shader: a DXTL layer and a
    // constant argument may not occur together even on different layers.
    bool anyDxtl = false;
    bool anyConstant = false;
    for (uint32_t layer = 0; layer < count; ++layer) {
        uint32_t flags = texFlags[layer];
        uint32_t opArg = flags & GR_TEXFLAG_OP_ARG_MASK;
        uint32_t args = flags & (GR_TEXFLAG_ARG_COLOR_MASK | GR_TEXFLAG_ARG_ALPHA_MASK);
        ASSERT_MSG(!(flags & GR_TEXFLAG_TEXTURE_IDENTITY) || opArg,
                   "!(texFlags & GR_TEXFLAG_TEXTURE_IDENTITY) || (texFlags & GR_TEXFLAG_OP_ARG_MASK)");
        // An operation argument and its sources come together: either both groups are zero or
        // neither is.
        ASSERT_MSG(!opArg == !args, "!(texFlags & GR_TEXFLAG_OP_ARG_MASK) == !(texFlags & argMask)");
        uint32_t color = flags & GR_TEXFLAG_ARG_COLOR_MASK;
        uint32_t alpha = flags & GR_TEXFLAG_ARG_ALPHA_MASK;
        // x & (0 - x) keeps the lowest set bit, so equality means at most one source is chosen: 4
        // gives 4 and passes, 6 gives 2 and fails, 0 passes.
        ASSERT_MSG(color == (color & (0u - color)), "MathLowBitValue(texFlags & GR_TEXFLAG_ARG_COLOR_MASK)");
        ASSERT_MSG(alpha == (alpha & (0u - alpha)), "MathLowBitValue(texFlags & GR_TEXFLAG_ARG_ALPHA_MASK)");
        ASSERT_MSG(!(flags & GR_TEXFLAG_DXTL) || !opArg, "!(texFlags & GR_TEXFLAG_DXTL) || !opArg");
        anyDxtl = anyDxtl || (flags & GR_TEXFLAG_DXTL);
        anyConstant = anyConstant || (flags & GR_TEXFLAG_ARG_CONSTANT);
    }
    ASSERT(!anyDxtl || !anyConstant);
}

// A stage's own flags: bit 24 for generated coordinates, else bit 12 cleared.
uint32_t CoordinateFlags(uint32_t flags, int32_t texArray) {
    return texArray < 0 ? flags | GR_TEXFLAG_NO_COORDINATES : flags & ~GR_TEXFLAG_BIT12;
}

}  // namespace

// Translates material creation flags into shader flags. In the table the first number of a pair is
// the creation bit and the second the shader bit, so creation bit 24 becomes shader bit 19.
uint32_t IGrShaderMapFlags(uint32_t creation, uint32_t sortOrder) {
    uint32_t flags = 0;
    const uint32_t direct[][2] = {{0, 1}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {24, 19}, {23, 17}};
    for (const auto& map : direct) {
        if (creation & IGrMaterialBit(map[0]))
            flags |= IGrMaterialBit(map[1]);
    }
    // Exactly one of bits 2, 3 and 4 is produced here, and disabled culling wins over creation bit
    // 21.
    if (creation & GR_MATERIAL_DISABLE_CULLING)
        flags |= IGrMaterialBit(4);
    else if (creation & IGrMaterialBit(21))
        flags |= IGrMaterialBit(3);
    else
        flags |= IGrMaterialBit(2);
    // At most one of these is taken, in this order of precedence. Creation bit 21 is tested a
    // second time, so alone it yields both bit 3 and bit 24.
    if (creation & IGrMaterialBit(20))
        flags |= IGrMaterialBit(23);
    else if (creation & IGrMaterialBit(21))
        flags |= IGrMaterialBit(24);
    else if (creation & IGrMaterialBit(22))
        flags |= IGrMaterialBit(25);
    else if (creation & IGrMaterialBit(16))
        flags |= IGrMaterialBit(16);
    if (creation & IGrMaterialBit(10))
        flags |= IGrMaterialBit(11) | IGrMaterialBit(29);
    if (creation & IGrMaterialBit(15))
        flags |= IGrMaterialBit(15) | IGrMaterialBit(29);
    if (sortOrder == 1)
        flags |= IGrMaterialBit(13);
    // Keeps just the bits that take part in interning; the creators apply the same mask to the
    // flags they are given.
    return flags & GR_SHADER_INTERN_MASK;
}

// Completes packed records in place. `count` includes the terminator, and texLayer must already be
// set, because it selects both the kind of argument mask and the array entries copied at the end.
void IGrShaderFixPackedRecords(DdiStageDef* stages, uint32_t count, const int32_t* texArray,
                               const int32_t* texTransform, uint32_t layerCount) {
    for (uint32_t i = 0; i < count; ++i) {
        DdiStageDef& record = stages[i];
        record.pixelProgram = -1;
        record.vertexProgram = -1;
        record.argMask = 0;
        uint32_t flags = uint32_t(record.texFlags);
        bool first = i == 0;
        // The last record is the terminator: it keeps argument mask 0, and its operations are left
        // alone since colorOp there is the frame blend.
        if (i + 1 < count) {
            uint32_t mask;
            if (record.texLayer >= 0) {
                // The first stage needs a second argument named by its flags, or its operation
                // falls back to 0. With a layer, flag bit 5 alone and alpha operation 7, the mask
                // is 1 | 1024 | 2 = 1027 and alphaOp becomes 0.
                mask = IGrMaterialBit(0);
                if (first && (flags & IGrMaterialBit(5)))
                    mask |= IGrMaterialBit(10);
                else if (first && (flags & (IGrMaterialBit(3) | GR_TEXFLAG_DXTL)))
                    mask |= IGrMaterialBit(8);
                else if (first)
                    record.colorOp = 0;
                if (record.alphaOp != 16) {
                    mask |= IGrMaterialBit(1);
                    if (first && (flags & IGrMaterialBit(6)))
                        mask |= IGrMaterialBit(11);
                    else if (first && (flags & IGrMaterialBit(4)))
                        mask |= IGrMaterialBit(9);
                    else if (first)
                        record.alphaOp = 0;
                }
            } else {
                // Without a layer the arguments can come only from the flags, and a channel with
                // none gets operation 16. Flag bit 3 alone gives mask 4, colorOp unchanged and
                // alphaOp 16.
                mask = 0;
                if (flags & IGrMaterialBit(5))
                    mask |= IGrMaterialBit(4);
                else if (flags & IGrMaterialBit(3))
                    mask |= IGrMaterialBit(2);
                else
                    record.colorOp = 16;
                if (record.alphaOp != 16) {
                    if (flags & IGrMaterialBit(6))
                        mask |= IGrMaterialBit(5);
                    else if (flags & IGrMaterialBit(4))
                        mask |= IGrMaterialBit(3);
                    else
                        record.alphaOp = 16;
                }
            }
            record.argMask = int32_t(mask);
        }
        if (record.texLayer >= 0) {
            // Checked before texLayer indexes the two arrays, which hold layerCount entries each.
            ASSERT_MSG(uint32_t(record.texLayer) < layerCount, "curr->texLayer < m_data->normal.texArray.Count()");
            record.texArray = texArray[record.texLayer];
            record.texTransform = texTransform[record.texLayer];
        } else {
            record.texArray = GR_STAGE_NONE;
            record.texTransform = -1;
        }
    }
}

// layerCount must be at least 1 and texOp is required. The other arrays may be null, standing for
// flags 0, coordinate set 0 and transform -1 on each layer.
CIGrShader* IGrShaderCreateLayered(uint32_t layerCount, const uint32_t* texOp, const uint32_t* texFlags,
                                   const int32_t* texArray, const int32_t* texTransform, uint32_t shaderFlags) {
    if (texFlags)
        CheckLayerFlags(layerCount, texFlags);
    CIGrShaderLayered* shader = MemNewObject<CIGrShaderLayered>(__FILE__, __LINE__);
    shader->m_flags = shaderFlags & GR_SHADER_INTERN_MASK;
    for (uint32_t layer = 0; layer < layerCount; ++layer) {
        uint32_t op = texOp[layer];
        int32_t set = texArray ? texArray[layer] : 0;
        uint32_t flags = CoordinateFlags(texFlags ? texFlags[layer] : 0, set);
        int32_t transform = (flags & GR_TEXFLAG_TRANSFORM) && texTransform ? texTransform[layer] : -1;
        // Without the transform flag the caller's index is dropped, so that a stray value cannot
        // keep two otherwise equal shaders apart when they are interned.
        if (!(flags & GR_TEXFLAG_TRANSFORM))
            transform = -1;
        // Only layers whose operation covers what lies below can count as opaque.
        bool coverOp = op == 1 || op == 2 || op == 4 || op == 5 || op == 7 || op == 8;
        // Operation 0 is not in the list either, so it loses the flag too; AnalyseLayered never
        // marks a stack that starts with 0 as translucent, whatever the flag.
        if (!coverOp)
            flags &= ~GR_TEXFLAG_OPAQUE;
        shader->m_texOp.Add(op);
        shader->m_texArray.Add(set);
        shader->m_texTransform.Add(transform);
        shader->m_texFlags.Add(flags);
    }
    // Hashes the same data that LayeredEquals compares, so equal shaders get equal hashes. The
    // flags hold only interning bits at this point.
    uint32_t hash = GrHashBytes(HASH_SEED, &shader->m_flags, sizeof(shader->m_flags));
    hash = GrHashBytes(hash, shader->m_texOp.Ptr(), shader->m_texOp.Bytes());
    hash = GrHashBytes(hash, shader->m_texArray.Ptr(), shader->m_texArray.Bytes());
    hash = GrHashBytes(hash, shader->m_texTransform.Ptr(), shader->m_texTransform.Bytes());
    hash = GrHashBytes(hash, shader->m_texFlags.Ptr(), shader->m_texFlags.Bytes());
    LayeredWanted wanted = {shader->m_flags, shader};
    return Intern(shader, hash, LayeredEquals, &wanted, AnalyseLayered);
}

// The stage arrays are flat across passes: stageCount[pass] says how many entries each pass uses,
// and `stage` runs on without restarting.
CIGrShader* IGrShaderCreatePasses(uint32_t passCount, const uint32_t* bufferOp, const uint32_t* stageCount,
                                  const uint32_t* argMask, const int32_t* texLayer, const uint32_t* texColorOp,
                                  const uint32_t* texAlphaOp, const uint32_t* texFlags, const int32_t* texArray,
                                  const int32_t* texTransform, uint32_t shaderFlags) {
    CIGrShaderRecords* shader = MemNewObject<CIGrShaderRecords>(__FILE__, __LINE__, uint32_t(GR_SHADER_PASSES));
    shader->m_flags = shaderFlags & GR_SHADER_INTERN_MASK;
    uint32_t stage = 0;
    for (uint32_t pass = 0; pass < passCount; ++pass) {
        // Restarts for each pass, so the bits handed on never cross into the next one.
        uint32_t passBits = 0;
        for (uint32_t i = 0; i < stageCount[pass]; ++i, ++stage) {
            int32_t set = texArray ? texArray[stage] : 0;
            uint32_t flags = CoordinateFlags((texFlags ? texFlags[stage] : 0) | passBits, set);
            if (texColorOp[stage] == 23 || texAlphaOp[stage] == 23)
                flags |= GR_TEXFLAG_OP_23;
            // Carries the pass bits forward: if stage 0 has GR_TEXFLAG_NEW_PASS, stage 1 and the
            // terminator get it as well, but stages before the one that set it do not.
            passBits |= flags & GR_STAGE_PASS_BITS;
            int32_t transform = (flags & GR_TEXFLAG_TRANSFORM) && texTransform ? texTransform[stage] : -1;
            shader->m_records.Add({argMask ? int32_t(argMask[stage]) : 0, int32_t(texColorOp[stage]),
                                   int32_t(texAlphaOp[stage]), int32_t(flags), texLayer[stage], set, transform, -1,
                                   -1});
        }
        // Buffer operations 17 to 22 name the frame blends 1, 2, 4, 5, 7 and 8.
        const uint32_t blends[6] = {1, 2, 4, 5, 7, 8};
        // Buffer operation 19 becomes blends[2], which is 4; values outside 17 to 22 are kept as
        // they are.
        uint32_t op = bufferOp[pass] >= 17 && bufferOp[pass] <= 22 ? blends[bufferOp[pass] - 17] : bufferOp[pass];
        shader->m_records.Add({GR_STAGE_NONE, int32_t(op), DDI_STAGE_TERMINATOR, int32_t(passBits), -1, GR_STAGE_NONE,
                               GR_STAGE_NONE, -1, -1});
        // The extra one is the terminator, which GetPass copies out with the stages.
        shader->m_passRecords.Add(stageCount[pass] + 1);
    }
    uint32_t hash = GrHashBytes(HASH_SEED, &shader->m_flags, sizeof(shader->m_flags));
    hash = GrHashBytes(hash, shader->m_passRecords.Ptr(), shader->m_passRecords.Bytes());
    hash = GrHashBytes(hash, shader->m_records.Ptr(), shader->m_records.Bytes());
    RecordsWanted wanted = {GR_SHADER_PASSES, shader->m_flags, shader};
    return Intern(shader, hash, RecordsEquals, &wanted, AnalysePasses);
}

// pixelPrograms needs a program for each pass. vertexPrograms may be null as a whole or hold null
// entries, while the vertex-program flag depends only on the array being given.
CIGrShader* IGrShaderCreateProgram(uint32_t passCount, CIGrMaterialProgram* const* pixelPrograms,
                                   CIGrMaterialProgram* const* vertexPrograms, const uint32_t* textureCount,
                                   const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                                   const uint32_t* frameBlend, uint32_t shaderFlags) {
    CIGrShaderRecords* shader =
        MemNewObject<CIGrShaderRecords>(__FILE__, __LINE__, uint32_t(GR_SHADER_PROGRAM_KIND));
    shader->m_flags = (shaderFlags & GR_SHADER_INTERN_MASK & ~GR_SHADER_PROGRAM) | GR_SHADER_PROGRAM;
    if (vertexPrograms)
        shader->m_flags |= GR_SHADER_VERTEX_PROGRAMS;
    uint32_t texture = 0;
    for (uint32_t pass = 0; pass < passCount; ++pass) {
        for (uint32_t i = 0; i < textureCount[pass]; ++i, ++texture) {
            int32_t set = texArray ? texArray[texture] : 0;
            uint32_t flags = texFlags ? texFlags[texture] : 0;
            if (set < 0)
                flags |= GR_TEXFLAG_NO_COORDINATES;
            int32_t transform = (flags & GR_TEXFLAG_TRANSFORM) && texTransform ? texTransform[texture] : -1;
            // The running texture index is stored as texLayer and continues across passes: with
            // texture counts 2 and 1, the texture of pass 1 has index 2.
            shader->m_records.Add({3, 0, 16, int32_t(flags), int32_t(texture), set, transform, -1, -1});
        }
        CIGrMaterialProgram* vertex = vertexPrograms ? vertexPrograms[pass] : nullptr;
        // References are taken before interning, since the candidate's destructor releases every
        // program in the list even when an equal shader is found.
        IGrMaterialProgramAddRef(pixelPrograms[pass]);
        shader->m_programs.Add(pixelPrograms[pass]);
        if (vertex) {
            IGrMaterialProgramAddRef(vertex);
            shader->m_programs.Add(vertex);
        }
        // The terminator holds the ids of the pass's programs, with -1 for no vertex program; this
        // is how GetPass hands them to the back end.
        shader->m_records.Add({GR_STAGE_NONE, int32_t(frameBlend[pass]), DDI_STAGE_TERMINATOR, 0, -1, GR_STAGE_NONE,
                               GR_STAGE_NONE, int32_t(IGrMaterialProgramGetId(pixelPrograms[pass])),
                               vertex ? int32_t(IGrMaterialProgramGetId(vertex)) : -1});
        shader->m_passRecords.Add(textureCount[pass] + 1);
    }
    // Only flags and pass sizes are hashed, so shaders with different programs can share a hash;
    // RecordsEquals tells them apart.
    uint32_t hash = GrHashBytes(HASH_SEED, &shader->m_flags, sizeof(shader->m_flags));
    hash = GrHashBytes(hash, shader->m_passRecords.Ptr(), shader->m_passRecords.Bytes());
    RecordsWanted wanted = {GR_SHADER_PROGRAM_KIND, shader->m_flags, shader};
    return Intern(shader, hash, RecordsEquals, &wanted, AnalyseProgram);
}

// Returns 1 with the stored pass, or 0 with a substitute pass. The id must name a live shader,
// because the result of the lookup is used without a test, and the shader flags are written in
// both cases.
uint32_t DdiShaderGetPass(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages,
                          uint32_t* shaderFlags, uint32_t* isLast) {
    CIGrShader* shader = static_cast<CIGrShader*>(IGrIdDeref(DDI_TYPE_MATERIAL, shaderId));
    *shaderFlags = shader->m_flags;
    if (shader->GetPass(pass, stageCounts, stages, isLast))
        return 1;
    // The substitute is one stage without a texture layer plus a terminator with blend 0, so
    // `stages` needs room for two records whatever count was passed in.
    stageCounts[pass] = 2;
    stages[0] = {int32_t(IGrMaterialBit(4)), 0, 16, 0, -1, -1, -1, -1, -1};
    stages[1] = {0, 0, DDI_STAGE_TERMINATOR, 0, -1, -1, -1, -1, -1};
    return 0;
}

// Has the same precondition as DdiShaderGetPass: the id must belong to a live shader.
uint32_t DdiShaderIsBinary(uint32_t shaderId) {
    return static_cast<CIGrShader*>(IGrIdDeref(DDI_TYPE_MATERIAL, shaderId))->IsBinary();
}
