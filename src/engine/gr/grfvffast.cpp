// The fast paths of ConvertFvf and their registry (grfvfint.h): one loop per registered triple,
// compiled with both formats known, so that every element is a fixed load, store or SSE transform
// at a fixed offset and no vertex tests a format.
#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "engine/gr/grfvfint.h"

namespace {

const uint32_t FVF_DIRECTIONS = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
// A group value's low byte picks its matrix.
const uint32_t FVF_GROUP_MATRICES = 256;

// A matrix as SSE columns: lane r of x, y, z and offset holds m[r][0], m[r][1], m[r][2] and
// m[r][3], so that a point or a direction takes three products and their sums across the lanes.
// Lane r does what row r of GrMatrixTransformPoint and GrMatrixTransformVector does, the same
// operations in the same order, so the fast paths give the general path's bits.
struct FvfColumns {
    __m128 x, y, z, offset;
};

// The lanes of a vertex's matrix: its columns, and for a path that packs transformed directions,
// the columns in packing order, rows 2, 1, 0: the order of a packed word's bytes from the low end.
struct FvfMatrixLanes {
    FvfColumns columns;
    FvfColumns packing;
};

__m128 PackingOrder(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
}

template <bool Packing>
FvfMatrixLanes MakeLanes(const GrMatrix& m) {
    FvfColumns c = {_mm_loadu_ps(m.m[0]), _mm_loadu_ps(m.m[1]), _mm_loadu_ps(m.m[2]), _mm_setzero_ps()};
    _MM_TRANSPOSE4_PS(c.x, c.y, c.z, c.offset);
    FvfMatrixLanes lanes = {c, {}};
    if constexpr (Packing)
        lanes.packing = {PackingOrder(c.x), PackingOrder(c.y), PackingOrder(c.z), _mm_setzero_ps()};
    return lanes;
}

// For a path that transforms a position and three directions only to pack the directions into a
// frame: every element of the matrix in all four lanes. The four vectors, transposed so that
// lane j holds vector j (the directions in lanes 0 to 2, the position in lane 3), then take one
// product per element for all four, where each vector on its own took three broadcasts and three
// products. Lane j of row r is row r of Point or Vector for vector j, the same operations in the
// same order.
struct FvfFrameLanes {
    __m128 element[3][3];  // m[r][c]
    __m128 offset;         // m[r][3] in lane r
};

FvfFrameLanes MakeFrameLanes(const GrMatrix& m) {
    FvfFrameLanes lanes;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            lanes.element[r][c] = _mm_set1_ps(m.m[r][c]);
    }
    lanes.offset = _mm_setr_ps(m.m[0][3], m.m[1][3], m.m[2][3], 0.0f);
    return lanes;
}

// The matrix lanes of a run of grouped vertices, made for each group when it first comes up: the
// caller supplies only the matrices of the groups its vertices use, and a vertex then loads its
// lanes instead of turning its matrix into lanes.
template <class Lanes, Lanes (*Make)(const GrMatrix&)>
class FvfGroupLanes {
public:
    explicit FvfGroupLanes(const GrMatrix* matrices) : m_matrices(matrices) {}

    const Lanes& Get(uint8_t group) {
        if (!m_made[group]) {
            m_lanes[group] = Make(m_matrices[group]);
            m_made[group] = true;
        }
        return m_lanes[group];
    }

private:
    const GrMatrix* m_matrices;
    bool m_made[FVF_GROUP_MATRICES] = {};
    Lanes m_lanes[FVF_GROUP_MATRICES];
};

// Lane `Lane` of `v` in every lane, by the integer shuffle: its separate destination spares the
// register copy that the float shuffle needs to keep `v`.
template <int Lane>
__m128 Broadcast(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
}

// Lanes 0 to 2 of `v` as a direction mapped by `c`.
inline __m128 Vector(const FvfColumns& c, __m128 v) {
    __m128 sum = _mm_add_ps(_mm_mul_ps(c.x, Broadcast<0>(v)), _mm_mul_ps(c.y, Broadcast<1>(v)));
    return _mm_add_ps(sum, _mm_mul_ps(c.z, Broadcast<2>(v)));
}

inline __m128 Point(const FvfColumns& c, __m128 v) {
    return _mm_add_ps(Vector(c, v), c.offset);
}

// Whether lanes 0 to 2 of any of three vectors hold a NaN. A compare's true lanes are all ones,
// which is a NaN too, so the second compare sees the first one's lanes as well.
inline bool AnyNaN(__m128 a, __m128 b, __m128 c) {
    return (_mm_movemask_ps(_mm_cmpunord_ps(_mm_cmpunord_ps(a, b), c)) & 7) != 0;
}

// `v` with its NaN lanes zero, as IGrFvfPackVector takes them.
inline __m128 ZeroNaNs(__m128 v) {
    return _mm_and_ps(v, _mm_cmpord_ps(v, v));
}

// The three words of PackFrame from directions without NaNs.
inline __m128i PackNumbers(__m128 normal, __m128 tangent, __m128 bitangent) {
    const __m128 half = _mm_set1_ps(0.4999995231628418f);
    const __m128 bias = _mm_set1_ps(1.5f);
    const __m128i bytes = _mm_setr_epi32(0xFF, 0xFF, 0xFF, 0);
    auto lanes = [&](__m128 v) {
        __m128 biased = _mm_add_ps(_mm_mul_ps(v, half), bias);
        return _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(biased), 15), bytes);
    };
    __m128i words = _mm_packs_epi32(lanes(normal), lanes(tangent));
    return _mm_packus_epi16(words, _mm_packs_epi32(lanes(bitangent), _mm_setzero_si128()));
}

// Three directions in packing order as a tangent frame's three words, lane for lane the product,
// sum and bits of IGrFvfPackVector; the four bytes after the words are zero. NaNs are rare, so
// they are looked for once a vertex rather than cleared in every lane.
inline __m128i PackFrame(__m128 normal, __m128 tangent, __m128 bitangent) {
    if (AnyNaN(normal, tangent, bitangent)) [[unlikely]]
        return PackNumbers(ZeroNaNs(normal), ZeroNaNs(tangent), ZeroNaNs(bitangent));
    return PackNumbers(normal, tangent, bitangent);
}

// The words of PackRows from rows without NaNs.
inline __m128i PackRowNumbers(__m128 row0, __m128 row1, __m128 row2) {
    const __m128 half = _mm_set1_ps(0.4999995231628418f);
    const __m128 bias = _mm_set1_ps(1.5f);
    auto bits = [&](__m128 v) { return _mm_castps_si128(_mm_add_ps(_mm_mul_ps(v, half), bias)); };
    // Each row's byte is bits 15 to 22 of its biased value, taken out and moved straight to its place
    // in the word.
    const __m128i byte = _mm_set1_epi32(0x7F8000);
    __m128i x = _mm_slli_epi32(_mm_and_si128(bits(row0), byte), 1);
    __m128i y = _mm_srli_epi32(_mm_and_si128(bits(row1), byte), 7);
    __m128i z = _mm_srli_epi32(_mm_and_si128(bits(row2), byte), 15);
    return _mm_or_si128(_mm_or_si128(x, y), z);
}

// PackFrame of three transformed rows, lane j of row r being component r of direction j: word j is
// direction j's, the bytes of rows 0, 1 and 2 from its high end down. Lane 3's word is not one.
inline __m128i PackRows(__m128 row0, __m128 row1, __m128 row2) {
    if (AnyNaN(row0, row1, row2)) [[unlikely]]
        return PackRowNumbers(ZeroNaNs(row0), ZeroNaNs(row1), ZeroNaNs(row2));
    return PackRowNumbers(row0, row1, row2);
}

// One registered triple's conversion. Where a vertex goes on past an element, the element moves
// as sixteen bytes instead of its eight or twelve: a load takes the next element's first bytes
// into lanes it ignores, and a store writes lanes over the next element, which the conversion
// writes afterwards, in layout order. Only a vertex's last bytes move at their own size.
template <uint32_t D, uint32_t S, uint32_t T>
struct FvfFastPath {
    // What the 44 triples have in common, which keeps the loop short: a position in both, no
    // diffuse, a group kept only as it is, texture sets numbered from 0 without gaps.
    static_assert((D & S & GR_FVF_POSITION) && !((D | S) & GR_FVF_DIFFUSE));
    static_assert(!(D & GR_FVF_GROUP) || ((S & GR_FVF_GROUP) && !T));
    static_assert(std::has_single_bit(((D & GR_FVF_TEXCOORD_MASK) >> 8) + 1));
    static_assert(std::has_single_bit(((S & GR_FVF_TEXCOORD_MASK) >> 8) + 1));

    static constexpr uint32_t DEST_SIZE = IGrFvfSize(D);
    static constexpr uint32_t SOURCE_SIZE = IGrFvfSize(S);
    static constexpr bool PACKS =
        (D & GR_FVF_TANGENT_FRAME) && !(S & GR_FVF_TANGENT_FRAME) && (S & FVF_DIRECTIONS) == FVF_DIRECTIONS;
    // Transforms grouped directions only to pack them (every such triple registered): all four
    // vectors of a vertex go through its group's matrix at once.
    static constexpr bool FRAME_ONLY = T && PACKS && !(D & FVF_DIRECTIONS) && (S & GR_FVF_GROUP) != 0;

    static void Convert(uint8_t* dest, uint8_t* destTerm, const uint8_t* source, uint32_t count,
                        const GrMatrix* matrices) {
        if constexpr (!T) {
            for (uint32_t i = 0; i < count; ++i, dest += DEST_SIZE, source += SOURCE_SIZE)
                Vertex(dest, source, nullptr);
        } else if constexpr (FRAME_ONLY) {
            FvfGroupLanes<FvfFrameLanes, MakeFrameLanes> groups(matrices);
            for (uint32_t i = 0; i < count; ++i, dest += DEST_SIZE, source += SOURCE_SIZE)
                FrameVertex(dest, source, groups.Get(source[IGrFvfOffset(S, GR_FVF_GROUP)]));
        } else if constexpr (S & GR_FVF_GROUP) {
            FvfGroupLanes<FvfMatrixLanes, MakeLanes<PACKS>> groups(matrices);
            for (uint32_t i = 0; i < count; ++i, dest += DEST_SIZE, source += SOURCE_SIZE)
                Vertex(dest, source, &groups.Get(source[IGrFvfOffset(S, GR_FVF_GROUP)]));
        } else {
            const FvfMatrixLanes lanes = MakeLanes<PACKS>(*matrices);
            for (uint32_t i = 0; i < count; ++i, dest += DEST_SIZE, source += SOURCE_SIZE)
                Vertex(dest, source, &lanes);
        }
        ASSERT(dest == destTerm);
    }

    template <uint32_t At, uint32_t Size>
    static constexpr bool WIDE = At + 16 <= Size;

    template <uint32_t At>
    static __m128 Load12(const uint8_t* s) {
        if constexpr (WIDE<At, SOURCE_SIZE>)
            return _mm_loadu_ps(reinterpret_cast<const float*>(s + At));
        __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + At)));
        return _mm_movelh_ps(xy, _mm_load_ss(reinterpret_cast<const float*>(s + At + 8)));
    }

    template <uint32_t At>
    static void Store12(uint8_t* d, __m128 v) {
        if constexpr (WIDE<At, DEST_SIZE>) {
            _mm_storeu_ps(reinterpret_cast<float*>(d + At), v);
        } else {
            _mm_storel_pi(reinterpret_cast<__m64*>(d + At), v);
            _mm_store_ss(reinterpret_cast<float*>(d + At + 8), _mm_movehl_ps(v, v));
        }
    }

    // `Bytes` (a multiple of 4) from `SourceAt` to `DestAt`.
    template <uint32_t DestAt, uint32_t SourceAt, uint32_t Bytes>
    static void Copy(uint8_t* d, const uint8_t* s) {
        if constexpr (Bytes >= 16 || (Bytes > 0 && WIDE<DestAt, DEST_SIZE> && WIDE<SourceAt, SOURCE_SIZE>)) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + SourceAt));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + DestAt), v);
            if constexpr (Bytes > 16)
                Copy<DestAt + 16, SourceAt + 16, Bytes - 16>(d, s);
        } else if constexpr (Bytes >= 8) {
            __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + SourceAt));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + DestAt), v);
            Copy<DestAt + 8, SourceAt + 8, Bytes - 8>(d, s);
        } else if constexpr (Bytes == 4) {
            std::memcpy(d + DestAt, s + SourceAt, 4);
        }
    }

    // `Bytes` (a multiple of 4) of zeros from `DestAt`.
    template <uint32_t DestAt, uint32_t Bytes>
    static void Zero(uint8_t* d) {
        if constexpr (Bytes >= 16 || (Bytes > 0 && WIDE<DestAt, DEST_SIZE>)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + DestAt), _mm_setzero_si128());
            if constexpr (Bytes > 16)
                Zero<DestAt + 16, Bytes - 16>(d);
        } else if constexpr (Bytes >= 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + DestAt), _mm_setzero_si128());
            Zero<DestAt + 8, Bytes - 8>(d);
        } else if constexpr (Bytes == 4) {
            std::memset(d + DestAt, 0, 4);
        }
    }

    // Direction `Bit` into the destination's element: copied, transformed or zero. Answers it in
    // packing order for a destination that packs it into a frame.
    template <uint32_t Bit>
    static __m128 Direction(uint8_t* d, const uint8_t* s, const FvfMatrixLanes* m) {
        constexpr uint32_t OUT = IGrFvfOffset(D, Bit);
        if constexpr (!(S & Bit)) {
            if constexpr ((D & Bit) != 0)
                Zero<OUT, 12>(d);
            return _mm_setzero_ps();
        } else {
            __m128 v = Load12<IGrFvfOffset(S, Bit)>(s);
            if constexpr ((D & Bit) != 0)
                Store12<OUT>(d, T ? Vector(m->columns, v) : v);
            if constexpr (!PACKS)
                return v;
            else if constexpr (T != 0)
                return Vector(m->packing, v);
            else
                return PackingOrder(v);
        }
    }

    static void Vertex(uint8_t* d, const uint8_t* s, const FvfMatrixLanes* m) {
        if constexpr (T != 0)
            Store12<0>(d, Point(m->columns, Load12<0>(s)));
        else
            Copy<0, 0, (D & GR_FVF_GROUP) ? 16 : 12>(d, s);  // the group follows the position in both
        __m128 normal = Direction<GR_FVF_NORMAL>(d, s, m);
        __m128 tangent = Direction<GR_FVF_TANGENT>(d, s, m);
        __m128 bitangent = Direction<GR_FVF_BITANGENT>(d, s, m);
        if constexpr ((D & GR_FVF_TANGENT_FRAME) != 0) {
            constexpr uint32_t OUT = IGrFvfOffset(D, GR_FVF_TANGENT_FRAME);
            if constexpr ((S & GR_FVF_TANGENT_FRAME) != 0)
                Copy<OUT, IGrFvfOffset(S, GR_FVF_TANGENT_FRAME), 12>(d, s);
            else if constexpr (PACKS)
                Store12<OUT>(d, _mm_castsi128_ps(PackFrame(normal, tangent, bitangent)));
            else
                Zero<OUT, 12>(d);
        }
        TexCoords(d, s);
    }

    // The position and the packed frame of a FRAME_ONLY path. The four vectors are transposed
    // mostly by where they are loaded from: the directions lie one after another, so the loads at
    // the normal and 4 and 8 bytes on hold the normal's and the tangent's x, y and z in lanes 0 and
    // 3, and one shuffle with the bitangent and the position interleaved completes each row.
    static void FrameVertex(uint8_t* d, const uint8_t* s, const FvfFrameLanes& m) {
        constexpr uint32_t NORMAL = IGrFvfOffset(S, GR_FVF_NORMAL);
        constexpr uint32_t BITANGENT = IGrFvfOffset(S, GR_FVF_BITANGENT);
        static_assert(IGrFvfOffset(S, GR_FVF_TANGENT) == NORMAL + 12 && BITANGENT == NORMAL + 24);
        static_assert(WIDE<BITANGENT, SOURCE_SIZE>);
        auto load = [s](uint32_t at) { return _mm_loadu_ps(reinterpret_cast<const float*>(s + at)); };
        const __m128 bpLow = _mm_unpacklo_ps(load(BITANGENT), load(0));   // b.x p.x b.y p.y
        const __m128 bpHigh = _mm_unpackhi_ps(load(BITANGENT), load(0));  // b.z p.z
        const __m128 x = _mm_shuffle_ps(load(NORMAL), bpLow, _MM_SHUFFLE(1, 0, 3, 0));
        const __m128 y = _mm_shuffle_ps(load(NORMAL + 4), bpLow, _MM_SHUFFLE(3, 2, 3, 0));
        const __m128 z = _mm_shuffle_ps(load(NORMAL + 8), bpHigh, _MM_SHUFFLE(1, 0, 3, 0));
        // Named rows rather than a loop over an array, which the compiler keeps in memory.
        auto row = [&](int r) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(m.element[r][0], x), _mm_mul_ps(m.element[r][1], y));
            return _mm_add_ps(sum, _mm_mul_ps(m.element[r][2], z));
        };
        const __m128 row0 = row(0), row1 = row(1), row2 = row(2);
        // The position is lane 3 of the rows, gathered before its offset is added; its fourth lane
        // goes under the frame stored next.
        const __m128 xy = _mm_unpackhi_ps(row0, row1);
        const __m128 position = _mm_shuffle_ps(xy, row2, _MM_SHUFFLE(3, 3, 3, 2));
        Store12<0>(d, _mm_add_ps(position, m.offset));
        Store12<IGrFvfOffset(D, GR_FVF_TANGENT_FRAME)>(d, _mm_castsi128_ps(PackRows(row0, row1, row2)));
        TexCoords(d, s);
    }

    static void TexCoords(uint8_t* d, const uint8_t* s) {
        const uint32_t texCoords = IGrFvfOffset(D, 0x100);
        const uint32_t sharedBytes = 8 * std::popcount(D & S & GR_FVF_TEXCOORD_MASK);
        const uint32_t destBytes = 8 * std::popcount(D & GR_FVF_TEXCOORD_MASK);
        Copy<texCoords, IGrFvfOffset(S, 0x100), sharedBytes>(d, s);
        Zero<texCoords + sharedBytes, destBytes - sharedBytes>(d);
    }
};

struct FvfKey {
    using Arg = const FvfKey&;
    uint32_t dest;
    uint32_t source;
    uint32_t transform;

    static uint32_t Hash(const FvfKey& key) { return (key.source << 1) ^ (key.dest >> 4) ^ key.transform ^ key.dest; }
    bool Equals(const FvfKey& key) const {
        return dest == key.dest && source == key.source && transform == key.transform;
    }
};

// A registered fast path; the key comes first, where the registry looks for it.
struct FvfRegistered {
    FvfKey key;
    IGrFvfConvertProc convert;
    THashLink<FvfRegistered> link;
};

using FvfRegistry = THashTable<FvfRegistered, FvfKey>;

FvfRegistry& FastPaths() {
    static FvfRegistry s_fvfConverters(int32_t(offsetof(FvfRegistered, link)));
    return s_fvfConverters;
}

#define GR_FAST_PATH(dest, source, transform)                                        \
    {                                                                                \
        {dest, source, transform}, FvfFastPath<dest, source, transform>::Convert, {} \
    }

// The registered triples (destination, source, transform), in registration order.
struct FastPathRegistrar {
    FvfRegistered paths[44] = {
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
        for (FvfRegistered& path : paths) {
            const FvfKey& key = path.key;
            ASSERT_MSG(key.transform || (key.dest & GR_FVF_GROUP) || !(key.source & GR_FVF_GROUP),
                       "transform || (destFvf & GR_FVF_GROUP) || !(sourceFvf & GR_FVF_GROUP)");
            FastPaths().Add(&path, FvfKey::Hash(key));
        }
    }
    ~FastPathRegistrar() {
        for (FvfRegistered& path : paths)
            FastPaths().Remove(&path);
    }
} s_fastPathRegistrar;

#undef GR_FAST_PATH

}  // namespace

IGrFvfConvertProc IGrFvfFindFastPath(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform) {
    const FvfRegistered* path = FastPaths().Find({destFormat, sourceFormat, transform});
    return path ? path->convert : nullptr;
}
