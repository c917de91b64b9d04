// Vertex formats and ConvertFvf of grfvf.h, with the fast paths registered at start-up.
#include "engine/gr/grfvf.h"

#include <emmintrin.h>

#include <cstring>
#include <type_traits>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

namespace {

const uint32_t GR_FVF_TEXCOORD_SETS = 8;
const GrMatrix s_identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};

// Element sizes of bits 0-3, bits 4-6 and each nibble of the texture-coordinate bits, so that a
// texture set above a gap counts too.
const uint8_t s_sizeLow[16] = {0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32};
const uint8_t s_sizeMid[8] = {0, 12, 12, 24, 12, 24, 24, 36};
const uint8_t s_sizeTex[16] = {0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32};

// The formats of one conversion, known at run time (the general path). It transforms with the
// scalar arithmetic that defines the results.
struct RuntimeFormats {
    static constexpr bool columns = false;
    uint32_t dest;
    uint32_t source;
    uint32_t transform;
};

// The formats of a fast path, known when it is compiled, so every element test folds away. It
// transforms by matrix columns (FvfColumns).
template <uint32_t D, uint32_t S, uint32_t T>
struct StaticFormats {
    static constexpr bool columns = true;
    static constexpr uint32_t dest = D;
    static constexpr uint32_t source = S;
    static constexpr uint32_t transform = T;
};

// Element accesses go through std::memcpy, which the compiler turns into plain loads and stores:
// a call per element would cost the fast paths most of their speed.
inline GrVec3 Read3(const uint8_t* p) {
    GrVec3 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Write3(uint8_t* p, const GrVec3& v) {
    std::memcpy(p, &v, sizeof(v));
}

inline uint32_t Read4(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

inline void Write4(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, sizeof(value));
}

// A matrix as its columns (m[0][c], m[1][c], m[2][c]) and its offsets, so that a point or a
// direction takes three products and their sums across SSE lanes. Lane i does what row i of
// GrMatrixTransformPoint and GrMatrixTransformVector does, the same operations in the same order, so the fast
// paths give the general path's bits.
struct FvfColumns {
    __m128 x, y, z, offset;

    explicit FvfColumns(const GrMatrix& m) {
        x = _mm_loadu_ps(m.m[0]);
        y = _mm_loadu_ps(m.m[1]);
        z = _mm_loadu_ps(m.m[2]);
        offset = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(x, y, z, offset);
    }

    static __m128 Broadcast(const uint8_t* p) {
        float f;
        std::memcpy(&f, p, sizeof(f));
        return _mm_set1_ps(f);
    }

    __m128 Vector(const uint8_t* p) const {
        __m128 v = _mm_add_ps(_mm_mul_ps(x, Broadcast(p)), _mm_mul_ps(y, Broadcast(p + 4)));
        return _mm_add_ps(v, _mm_mul_ps(z, Broadcast(p + 8)));
    }

    __m128 Point(const uint8_t* p) const { return _mm_add_ps(Vector(p), offset); }
};

// Lanes 0 to 2 of `v` as three floats at `p`.
inline void Store3(uint8_t* p, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// Three floats at `p` in lanes 0 to 2, lane 3 zero.
inline __m128 Load3(const uint8_t* p) {
    __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    return _mm_movelh_ps(xy, _mm_load_ss(reinterpret_cast<const float*>(p + 8)));
}

// A direction in SSE lanes, as the fast paths hold it.
struct FvfLanes {
    __m128 v;
};

// A direction as the general path holds it, or in lanes on the fast paths.
template <class F>
using FvfDirection = std::conditional_t<F::columns, FvfLanes, GrVec3>;

// One direction element (normal, tangent, bitangent): copied, transformed, or zero when the source
// lacks it; the source pointer moves past it when the source has it. `read` receives it when the
// destination packs the directions into a tangent frame.
template <class F>
void Direction(const F& f, uint32_t bit, uint8_t** d, const uint8_t** s, const GrMatrix* m, const FvfColumns* c,
               FvfDirection<F>* read) {
    const uint32_t frameSource = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
    bool packs = (f.dest & GR_FVF_TANGENT_FRAME) && !(f.source & GR_FVF_TANGENT_FRAME) &&
                 (f.source & frameSource) == frameSource;
    if constexpr (F::columns) {
        __m128 v = _mm_setzero_ps();
        if (f.source & bit) {
            v = f.transform ? c->Vector(*s) : Load3(*s);
            *s += 12;
        }
        if (packs)
            read->v = v;
        if (f.dest & bit) {
            Store3(*d, v);
            *d += 12;
        }
    } else {
        GrVec3 v = {0, 0, 0};
        if (f.source & bit) {
            v = Read3(*s);
            if (f.transform)
                v = GrMatrixTransformVector(*m, v);
            *s += 12;
        }
        if (packs)
            *read = v;
        if (f.dest & bit) {
            Write3(*d, v);
            *d += 12;
        }
    }
}

// The direction packing of GrFvfPackVector, inline for the conversions that pack a tangent frame
// per vertex.
inline uint32_t PackVector(const GrVec3& v) {
    // c / 2 + 1.5 lies in 1..2, where the top eight fraction bits are the byte.
    auto pack = [](float c) {
        float biased = c * 0.4999995231628418f + 1.5f;
        uint32_t bits;
        std::memcpy(&bits, &biased, sizeof(bits));
        return (bits >> 15) & 0xFF;
    };
    return pack(v.x) << 16 | pack(v.y) << 8 | pack(v.z);
}

// PackVector of three directions in SSE lanes at once, written as the frame's three words: lane
// for lane the same product, sum and bits, each word's bytes z, y, x, 0 from the low end.
inline void PackFrame(uint8_t* d, __m128 normal, __m128 tangent, __m128 bitangent) {
    const __m128 half = _mm_set1_ps(0.4999995231628418f);
    const __m128 bias = _mm_set1_ps(1.5f);
    const __m128i bytes = _mm_setr_epi32(0xFF, 0xFF, 0xFF, 0);
    auto lanes = [&](__m128 v) {
        __m128 zyx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
        __m128 biased = _mm_add_ps(_mm_mul_ps(zyx, half), bias);
        return _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(biased), 15), bytes);
    };
    __m128i words = _mm_packs_epi32(lanes(normal), lanes(tangent));
    __m128i words2 = _mm_packs_epi32(lanes(bitangent), _mm_setzero_si128());
    __m128i packed = _mm_packus_epi16(words, words2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), packed);
    uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    Write4(d + 8, last);
}

// Converts `count` vertices element by element in layout order; answers the destination end.
template <class F>
uint8_t* ConvertVertices(const F& f, uint8_t* d, const uint8_t* s, uint32_t count, const GrMatrix* matrices) {
    // One matrix for all vertices of an ungrouped source, in columns once for the whole run.
    const bool oneMatrix = F::columns && f.transform && !(f.source & GR_FVF_GROUP);
    const bool columns = F::columns && f.transform;
    FvfColumns shared = oneMatrix ? FvfColumns(*matrices) : FvfColumns(s_identity);
    for (uint32_t i = 0; i < count; ++i) {
        const GrMatrix* m = f.transform ? matrices : nullptr;
        GrVec3 position = {0, 0, 0};
        if (f.source & GR_FVF_POSITION)
            position = Read3(s);
        const uint8_t* afterPosition = s + ((f.source & GR_FVF_POSITION) ? 12 : 0);
        uint32_t group = 0;
        if (f.source & GR_FVF_GROUP)
            group = Read4(afterPosition);
        if (f.transform && (f.source & GR_FVF_GROUP))
            m = matrices + (group & 0xFF);
        FvfColumns c = columns && !oneMatrix ? FvfColumns(*m) : shared;
        if (f.dest & GR_FVF_POSITION) {
            if (columns && (f.source & GR_FVF_POSITION))
                Store3(d, c.Point(s));
            else
                Write3(d, (f.transform && (f.source & GR_FVF_POSITION)) ? GrMatrixTransformPoint(*m, position) : position);
            d += 12;
        }
        s = afterPosition;
        if (f.source & GR_FVF_GROUP)
            s += 4;
        if (f.dest & GR_FVF_GROUP) {
            ASSERT_MSG(!f.transform, "!(destFvf & GR_FVF_GROUP)");
            Write4(d, group);
            d += 4;
        }
        FvfDirection<F> normal, tangent, bitangent;
        Direction(f, GR_FVF_NORMAL, &d, &s, m, &c, &normal);
        uint32_t diffuse = 0;
        if (f.source & GR_FVF_DIFFUSE) {
            diffuse = Read4(s);
            s += 4;
        }
        if (f.dest & GR_FVF_DIFFUSE) {
            Write4(d, diffuse);
            d += 4;
        }
        Direction(f, GR_FVF_TANGENT, &d, &s, m, &c, &tangent);
        Direction(f, GR_FVF_BITANGENT, &d, &s, m, &c, &bitangent);
        if (f.dest & GR_FVF_TANGENT_FRAME) {
            const uint32_t frameSource = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
            if (f.source & GR_FVF_TANGENT_FRAME) {
                std::memcpy(d, s, 12);
            } else if ((f.source & frameSource) == frameSource) {
                if constexpr (F::columns) {
                    PackFrame(d, normal.v, tangent.v, bitangent.v);
                } else {
                    Write4(d, PackVector(normal));
                    Write4(d + 4, PackVector(tangent));
                    Write4(d + 8, PackVector(bitangent));
                }
            } else {
                std::memset(d, 0, 12);
            }
            d += 12;
        }
        if (f.source & GR_FVF_TANGENT_FRAME)
            s += 12;
        // Unrolled, the tests of a fast path's sets fold into straight copies.
#pragma GCC unroll 8
        for (uint32_t set = 0; set < GR_FVF_TEXCOORD_SETS; ++set) {
            uint32_t bit = 0x100u << set;
            if (f.dest & bit) {
                if (f.source & bit)
                    std::memcpy(d, s, 8);
                else
                    std::memset(d, 0, 8);
                d += 8;
            }
            if (f.source & bit)
                s += 8;
        }
    }
    return d;
}

typedef void (*FvfConvertProc)(uint8_t* dest, uint8_t* destTerm, const uint8_t* source, uint32_t count,
                               const GrMatrix* matrices);

struct FvfKey {
    using Arg = const FvfKey&;
    uint32_t dest;
    uint32_t source;
    uint32_t transform;

    static uint32_t Hash(const FvfKey& key) {
        return (key.source << 1) ^ (key.dest >> 4) ^ key.transform ^ key.dest;
    }
    bool Equals(const FvfKey& key) const {
        return dest == key.dest && source == key.source && transform == key.transform;
    }
};

// A registered fast path; the key comes first, where the registry looks for it.
struct FvfFastPath {
    FvfKey key;
    FvfConvertProc convert;
    THashLink<FvfFastPath> link;
};

using FvfRegistry = THashTable<FvfFastPath, FvfKey>;

FvfRegistry& FastPaths() {
    static FvfRegistry s_fvfConverters(int32_t(offsetof(FvfFastPath, link)));
    return s_fvfConverters;
}

template <uint32_t D, uint32_t S, uint32_t T>
void FastConvert(uint8_t* dest, uint8_t* destTerm, const uint8_t* source, uint32_t count,
                 const GrMatrix* matrices) {
    dest = ConvertVertices(StaticFormats<D, S, T>(), dest, source, count, matrices);
    ASSERT(dest == destTerm);
}

#define GR_FAST_PATH(dest, source, transform) \
    {{dest, source, transform}, FastConvert<dest, source, transform>, {}}

// The registered triples (destination, source, transform), in registration order.
struct FastPathRegistrar {
    FvfFastPath paths[44] = {
        GR_FAST_PATH(0x0001, 0x0005, 0), GR_FAST_PATH(0x0005, 0x0001, 0), GR_FAST_PATH(0x0005, 0x0007, 1),
        GR_FAST_PATH(0x0101, 0x0105, 0), GR_FAST_PATH(0x0105, 0x0101, 0), GR_FAST_PATH(0x0105, 0x0105, 1),
        GR_FAST_PATH(0x0101, 0x0103, 1), GR_FAST_PATH(0x0105, 0x0107, 1), GR_FAST_PATH(0x0301, 0x0305, 0),
        GR_FAST_PATH(0x0305, 0x0301, 0), GR_FAST_PATH(0x0305, 0x0305, 1), GR_FAST_PATH(0x0305, 0x0307, 1),
        GR_FAST_PATH(0x0701, 0x0705, 0), GR_FAST_PATH(0x0705, 0x0701, 0), GR_FAST_PATH(0x0705, 0x0705, 1),
        GR_FAST_PATH(0x0705, 0x0707, 1), GR_FAST_PATH(0x0F01, 0x0F05, 0), GR_FAST_PATH(0x0F05, 0x0F01, 0),
        GR_FAST_PATH(0x0F05, 0x0F05, 1), GR_FAST_PATH(0x0F05, 0x0F07, 1), GR_FAST_PATH(0x0005, 0x0105, 0),
        GR_FAST_PATH(0x0005, 0x0305, 0), GR_FAST_PATH(0x0005, 0x0705, 0), GR_FAST_PATH(0x0005, 0x0F05, 0),
        GR_FAST_PATH(0x0005, 0x0107, 1), GR_FAST_PATH(0x0005, 0x0307, 1), GR_FAST_PATH(0x0005, 0x0707, 1),
        GR_FAST_PATH(0x0005, 0x0F07, 1), GR_FAST_PATH(0x0705, 0x0105, 0), GR_FAST_PATH(0x0705, 0x0305, 0),
        GR_FAST_PATH(0x0105, 0x0305, 0), GR_FAST_PATH(0x0705, 0x0105, 1), GR_FAST_PATH(0x0705, 0x0305, 1),
        GR_FAST_PATH(0x0105, 0x0305, 1), GR_FAST_PATH(0x0141, 0x0135, 0), GR_FAST_PATH(0x0341, 0x0335, 0),
        GR_FAST_PATH(0x0341, 0x0337, 1), GR_FAST_PATH(0x0343, 0x0337, 0), GR_FAST_PATH(0x0741, 0x0735, 0),
        GR_FAST_PATH(0x0741, 0x0737, 1), GR_FAST_PATH(0x0743, 0x0737, 0), GR_FAST_PATH(0x0F41, 0x0F37, 1),
        GR_FAST_PATH(0x0F43, 0x0F37, 0), GR_FAST_PATH(0x0F41, 0x0F35, 0),
    };

    FastPathRegistrar() {
        for (FvfFastPath& path : paths) {
            const FvfKey& key = path.key;
            ASSERT_MSG(key.transform || (key.dest & GR_FVF_GROUP) || !(key.source & GR_FVF_GROUP),
                       "transform || (destFvf & GR_FVF_GROUP) || !(sourceFvf & GR_FVF_GROUP)");
            FastPaths().Add(&path, FvfKey::Hash(key));
        }
    }
    ~FastPathRegistrar() {
        for (FvfFastPath& path : paths)
            FastPaths().Remove(&path);
    }
} s_fastPathRegistrar;

#undef GR_FAST_PATH

uint32_t EffectiveTransform(uint32_t destFormat, uint32_t sourceFormat, bool transform) {
    ASSERT_MSG(!transform || !(destFormat & GR_FVF_GROUP), "!transform || !(destFvf & GR_FVF_GROUP)");
    // Grouped vertices lose their groups only by going into one common space.
    return transform || ((sourceFormat & GR_FVF_GROUP) && !(destFormat & GR_FVF_GROUP));
}

}  // namespace

uint32_t GR_FVF_TEXCOORD_COUNT(uint32_t format) {
    uint32_t sets = format & GR_FVF_TEXCOORD_MASK;
    return sets ? MathHighBitPos(sets) - 7 : 0;
}

uint32_t GrFvfGetVertexSize(uint32_t format) {
    return s_sizeLow[format & 0xF] + s_sizeMid[(format >> 4) & 0x7] + s_sizeTex[(format >> 8) & 0xF] +
           s_sizeTex[(format >> 12) & 0xF];
}

uint32_t GrFvfMake(uint32_t normal, uint32_t texCoordSets, uint32_t groupCount, uint32_t* vertexSize) {
    uint32_t format = GR_FVF_POSITION | GR_FVF_TEXCOORDS(texCoordSets);
    if (normal)
        format |= GR_FVF_NORMAL;
    if (groupCount > 1)
        format |= GR_FVF_GROUP;
    if (vertexSize)
        *vertexSize = GrFvfGetVertexSize(format);
    return format;
}

uint32_t GrFvfGetTexCoordOffset(uint32_t format, uint32_t texCoord) {
    return GrFvfGetVertexSize(format & ~GR_FVF_TEXCOORD_MASK) + 8 * texCoord;
}

uint32_t GrFvfPackVector(const GrVec3& v) {
    return PackVector(v);
}

void ConvertFvf(void* dest, uint32_t destFirst, uint32_t destFormat, const void* source, uint32_t sourceFormat,
                uint32_t count, const GrMatrix* matrices, bool transform) {
    uint32_t size = GrFvfGetVertexSize(destFormat);
    uint8_t* start = static_cast<uint8_t*>(dest) + size_t(destFirst) * size;
    uint8_t* term = start + size_t(count) * size;
    if (!transform && destFormat == sourceFormat) {
        MemCopy(start, source, size_t(count) * size);
        return;
    }
    uint32_t effective = EffectiveTransform(destFormat, sourceFormat, transform);
    const FvfFastPath* path = FastPaths().Find({destFormat, sourceFormat, effective});
    if (path) {
        path->convert(start, term, static_cast<const uint8_t*>(source), count, matrices);
        return;
    }
    ConvertVertices(RuntimeFormats{destFormat, sourceFormat, effective}, start, static_cast<const uint8_t*>(source),
                    count, matrices);
}

void DdiConvertFvf(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                   const GrMatrix* matrices) {
    ConvertFvf(dest, 0, destFormat, source, sourceFormat, count, matrices, false);
}

void GrFvfCalcVertexDepths(float* depths, const void* vertices, uint32_t format, uint32_t count,
                           const float* planes) {
    uint32_t size = GrFvfGetVertexSize(format);
    const uint8_t* vertex = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < count; ++i, vertex += size) {
        GrVec3 p = Read3(vertex);
        const float* plane = (format & GR_FVF_GROUP) ? planes + 4 * size_t(Read4(vertex + 12)) : planes;
        depths[i] = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
    }
}

void GrFvfTransformTexCoords(void* vertices, uint32_t first, uint32_t format, uint32_t texCoord, uint32_t count,
                             const GrMatrix& matrix) {
    ASSERT_MSG(texCoord < GR_FVF_TEXCOORD_COUNT(format), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
    const float(*m)[4] = matrix.m;
    if (!matrix.flags && !m[0][3] && !m[1][3])
        return;
    uint32_t size = GrFvfGetVertexSize(format);
    uint8_t* vertex = static_cast<uint8_t*>(vertices) + size_t(first) * size + GrFvfGetTexCoordOffset(format, texCoord);
    for (uint32_t i = 0; i < count; ++i, vertex += size) {
        float uv[2];
        MemCopy(uv, vertex, sizeof(uv));
        float u = uv[0];
        float v = uv[1];
        if (!matrix.flags) {
            uv[0] = u + m[0][3];
            uv[1] = v + m[1][3];
        } else if (matrix.flags == GR_MATRIX_SCALE) {
            uv[0] = m[0][0] * u + m[0][3];
            uv[1] = m[1][1] * v + m[1][3];
        } else {
            uv[0] = m[0][0] * u + m[0][1] * v + m[0][3];
            uv[1] = m[1][0] * u + m[1][1] * v + m[1][3];
        }
        MemCopy(vertex, uv, sizeof(uv));
    }
}

void GrFvfTestConvertGeneral(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat,
                             uint32_t count, const GrMatrix* matrices, bool transform) {
    uint32_t effective = EffectiveTransform(destFormat, sourceFormat, transform);
    ConvertVertices(RuntimeFormats{destFormat, sourceFormat, effective}, static_cast<uint8_t*>(dest),
                    static_cast<const uint8_t*>(source), count, matrices);
}

bool GrFvfTestHasFastPath(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform) {
    return FastPaths().Find({destFormat, sourceFormat, transform}) != nullptr;
}
