// The transform combiner of grmodelint.h. Each combined transform is one world transform or the
// plain average of two to four; the combiner compiles, once per geometry change, a short program
// of combine instructions over one array of matrix slots, and a world matrix lives in the slot of
// a combined transform wherever it can, so a bone that a part uses alone costs no copy.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grmatrixcols.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtransform.h"

namespace {

// Ends a block of the program; during a build it also marks a world transform that no part places.
const uint32_t GR_COMBINER_END = 0xFFFFFFFF;
// The highest key a world transform placed alone can have: (1 << 24) - c with c = 0.
const uint32_t GR_COMBINER_ALONE = 0x1000000;
// The first bad matrices of a run are logged, the rest replaced silently.
const uint32_t GR_COMBINER_LOGGED_BAD = 8;
const uint32_t GR_COMBINER_SHOWN_WORDS = 8;

TArray<uint32_t> s_keys;
TArray<uint32_t> s_lowest;
// One set for all combiners: a second save replaces the first.
TArray<GrMatrix> s_saved;
uint32_t s_badMatrices;

// The placements run on without gaps: counts 1, 2 over placements 5, 3, 4 make the first combined
// transform world 5 and the second the average of worlds 3 and 4. Both arrays are borrowed from
// the geoset or the dynamic geometry.
struct PartGeometry {
    uint32_t worldCount;
    uint32_t groupCount;
    const uint32_t* counts;
    const uint32_t* placements;
};

PartGeometry PartGeometryOf(const GrSubmodel& part) {
    PartGeometry geometry;
    if (part.geoset) {
        geometry.worldCount = IGrGeosetGetTransformCount(part.geoset);
        geometry.groupCount = IGrGeosetGetGroupCount(part.geoset);
        IGrGeosetGetPlacements(part.geoset, &geometry.counts, &geometry.placements);
    } else {
        geometry.worldCount = part.dynamic->m_boneRange;
        geometry.groupCount = part.dynamic->m_groupCount;
        IGrDynGetGroups(part.dynamic, &geometry.counts, &geometry.placements);
    }
    return geometry;
}

bool TranslationOnly(const GrMatrix& m) {
    return !(m.flags & (GR_MATRIX_ROTATE | GR_MATRIX_SCALE));
}

// Calls `visit`(combined transform, placement count, its world indices) for every combined
// transform of every part, in order.
template <class Visit>
void ForEachPlacement(const GrCombiner& combiner, uint32_t partCount, const GrSubmodel* parts, Visit visit) {
    for (uint32_t i = 0; i < partCount; ++i) {
        PartGeometry geometry = PartGeometryOf(parts[i]);
        const uint32_t* placement = geometry.placements;
        for (uint32_t group = 0; group < geometry.groupCount; ++group) {
            uint32_t n = geometry.counts[group];
            // The numbering comes from m_ranges, which must be filled beforehand, as the build
            // does ahead of its first pass.
            visit(combiner.m_ranges[i] + group, n, placement);
            placement += n;
        }
    }
}

// words[0] is the destination slot and the next n are the sources. When a source shares the
// destination, the average overwrites its world matrix, which then has to be set again before the
// program next runs.
void Blend(GrCombiner* combiner, const uint32_t* words, uint32_t n) {
    GrMatrix* slots = combiner->m_matrices.Ptr();
    GrMatrix& dest = slots[words[0]];
    if (n == 1) {
        dest = slots[words[1]];
        return;
    }
    const float factor = n == 4 ? 0.25f : n == 3 ? 0.33333334f : 0.5f;
    // The union of the source flags: one rotated source makes the average count as rotated.
    uint32_t flags = 0;
    for (uint32_t k = 1; k <= n; ++k)
        flags |= slots[words[k]].flags;
    // Each float of every source is read before the same float of the destination is written,
    // so a source may live in the destination's slot.
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            float sum = 0;
            for (uint32_t k = 1; k <= n; ++k)
                sum += slots[words[k]].m[r][c];
            dest.m[r][c] = sum * factor;
        }
    }
    dest.flags = flags;
}

void ReportInvalid(GrCombiner* combiner, uint32_t at, uint32_t partCount, GrSubmodel* parts, uint32_t userData) {
    uint32_t length = combiner->m_instructions.Count();
    LogMsg(2, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", unsigned(at), unsigned(length),
           unsigned(userData));
    TArray<char> line;
    line.Add(0);
    // A program under eight words is shown whole, a longer one from the bad instruction on: at 20
    // of 24, words 20 to 23 are shown.
    uint32_t first = length < GR_COMBINER_SHOWN_WORDS ? 0 : at;
    uint32_t end = length < GR_COMBINER_SHOWN_WORDS ? length
                                                    : (at + GR_COMBINER_SHOWN_WORDS < length ? at + GR_COMBINER_SHOWN_WORDS
                                                                                            : length);
    StrArrayPrintfA(&line, length < GR_COMBINER_SHOWN_WORDS ? "GrCombiner: All instructions: "
                                                            : "GrCombiner: Instructions: ");
    for (uint32_t i = first; i < end; ++i)
        StrArrayPrintfA(&line, "%08x ", unsigned(combiner->m_instructions[i]));
    LogMsg(2, "%s", line.Ptr());
    // The rebuild replaces the program, zeroes the matrices and raises m_combinedDirty, so the
    // next refresh runs the new program; the world transforms have to be set anew.
    GrCombinerBuild(combiner, partCount, parts);
}

// Runs the program; false when an instruction names a slot beyond the matrices.
bool RunProgram(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts, uint32_t userData) {
    const uint32_t* words = combiner->m_instructions.Ptr();
    uint32_t length = combiner->m_instructions.Count();
    uint32_t slots = combiner->m_matrices.Count();
    uint32_t at = 0;
    // An instruction carries no length: the block it stands in, from the 4-blends down to the
    // copies, tells how many sources follow the destination.
    for (uint32_t n = 4; n >= 1; --n) {
        while (at < length && words[at] != GR_COMBINER_END) {
            // Destination and sources are all checked before the blend writes. A marker is beyond
            // the slots too, which catches an instruction cut short.
            for (uint32_t k = 0; k <= n; ++k) {
                if (at + k >= length || words[at + k] >= slots) {
                    ReportInvalid(combiner, at, partCount, parts, userData);
                    return false;
                }
            }
            Blend(combiner, words + at, n);
            at += n + 1;
        }
        ++at;
    }
    return true;
}

}  // namespace

// Lays out the slots: combined transforms first, in part order, then the world transforms that
// need a place of their own. The matrices start at zero, so the world transforms have to be set
// after a build. Take one part with world 0 alone and the average of worlds 0 and 1: the worlds
// live in slots 0 and 1, and the program has the single blend 1 0 1.
void GrCombinerBuild(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts) {
    uint32_t worlds = 0;
    combiner->m_ranges.SetCount(partCount + 1);
    combiner->m_ranges[0] = 0;
    for (uint32_t i = 0; i < partCount; ++i) {
        PartGeometry geometry = PartGeometryOf(parts[i]);
        // Parts index one common set of world transforms, so the largest count covers them all.
        worlds = geometry.worldCount > worlds ? geometry.worldCount : worlds;
        // Running totals: parts with 2 and 3 groups give 0, 2, 5, so part 1 owns slots 2 to 4.
        combiner->m_ranges[i + 1] = combiner->m_ranges[i] + geometry.groupCount;
    }
    uint32_t range = combiner->m_ranges[partCount];
    ASSERT_MSG(range, "combinedTransformRange");

    // First pass: each world transform's home is the combined transform that blends the fewest,
    // the highest such among equals.
    s_keys.SetCount(worlds);
    combiner->m_worldToCombined.SetCount(worlds);
    for (uint32_t w = 0; w < worlds; ++w)
        s_keys[w] = combiner->m_worldToCombined[w] = GR_COMBINER_END;
    uint32_t total = 0;
    ForEachPlacement(*combiner, partCount, parts, [&](uint32_t c, uint32_t n, const uint32_t* placement) {
        total += n;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t w = placement[k];
            // The source count sits in the top byte, so fewer sources win, and subtracting c lets
            // the highest of equals win. With c = 5, one source gives 0xFFFFFB and two give
            // 0x1FFFFFB. This holds while c stays below 2^24.
            uint32_t key = (n << 24) - c;
            if (key < s_keys[w]) {
                s_keys[w] = key;
                combiner->m_worldToCombined[w] = c;
            }
        }
    });

    // Second pass: world transforms that are not placed alone get a slot of their own unless they
    // are the lowest index of the blend whose slot they can share.
    s_lowest.SetCount(range);
    for (uint32_t c = 0; c < range; ++c)
        s_lowest[c] = GR_COMBINER_END;
    for (uint32_t w = worlds; w-- > 0;) {
        uint32_t m = combiner->m_worldToCombined[w];
        if (m != GR_COMBINER_END)
            s_lowest[m] = w;
    }
    uint32_t next = range;
    uint32_t direct = 0;
    for (uint32_t w = worlds; w-- > 0;) {
        uint32_t& slot = combiner->m_worldToCombined[w];
        // A world placed alone keeps its home and needs no instruction there. One that is placed
        // nowhere still gets a slot, so that setting it has somewhere to write.
        if (s_keys[w] <= GR_COMBINER_ALONE)
            ++direct;
        else if (slot == GR_COMBINER_END || s_lowest[slot] < w)
            slot = next++;
    }
    combiner->m_matrices.SetCount(next);
    combiner->m_matrices.ZeroRange(0, next);
    ASSERT_MSG(range >= direct, "combinedTransformRange >= directPlacements");
    ASSERT_MSG(total >= range, "totalTransformCount >= combinedTransformRange");

    // The program: the 4-blends, 3-blends, 2-blends and copies, each block ended by a marker.
    uint32_t instructionCount = range + total - 2 * direct + 4;
    combiner->m_instructions.SetCount(0);
    // The order protects shared slots. A world's home has the fewest sources and, among equals,
    // the highest index, so it is the last blend to read that world; the blends before it still
    // find the matrix intact.
    for (uint32_t n = 4; n >= 1; --n) {
        ForEachPlacement(*combiner, partCount, parts, [&](uint32_t c, uint32_t count, const uint32_t* placement) {
            ASSERT_MSG(count, "transformCount");
            ASSERT_MSG(count <= 4, "transformCount <= 4");
            if (count != n || (n == 1 && combiner->m_worldToCombined[placement[0]] == c))
                return;
            combiner->m_instructions.Add(c);
            for (uint32_t k = 0; k < n; ++k)
                combiner->m_instructions.Add(combiner->m_worldToCombined[placement[k]]);
        });
        combiner->m_instructions.Add(GR_COMBINER_END);
    }
    // Each combined transform costs its destination and its sources, a world already in place
    // saves two words, and four markers close the blocks: range 2, total 3 and direct 1 give 7.
    ASSERT_MSG(combiner->m_instructions.Count() == instructionCount, "instruction == instructionCount");

    combiner->m_combinedBound.SetCount(range);
    combiner->m_combinedTransformedBound.SetCount(range);
    combiner->m_dynasetToBound.SetCount(0);
    for (uint32_t i = 0; i < partCount; ++i) {
        uint32_t first = combiner->m_ranges[i];
        if (parts[i].geoset) {
            IGrGeosetGetGroupBounds(parts[i].geoset, &combiner->m_combinedBound[first]);
            const GrBound& bound = combiner->m_combinedBound[first];
            combiner->m_combinedTransformedBound[first] = {bound.m_center.x, bound.m_center.y, bound.m_center.z,
                                                           bound.m_sphereRadius};
        } else {
            IGrDynGetGroupBounds(parts[i].dynamic, &combiner->m_combinedBound[first]);
            // Dynamic bounds can change without a rebuild, so the pair is kept and
            // GrCombinerCombine fetches them again.
            combiner->m_dynasetToBound.Add({parts[i].dynamic, first});
        }
    }
    combiner->m_combinedDirty = 1;
}

void GrCombinerCombine(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts, uint32_t userData) {
    ASSERT_MSG(combiner->m_combinedDirty || combiner->m_dynasetToBound.Count(),
               "m_combinedDirty || m_dynasetToBound.Count()");
    if (combiner->m_combinedDirty) {
        // Cleared before the run, because a rejected program is rebuilt inside it and the flag
        // which that raises must stay up.
        combiner->m_combinedDirty = 0;
        if (!RunProgram(combiner, partCount, parts, userData))
            return;
    }
    for (const GrCombiner::DynamicBound& pair : combiner->m_dynasetToBound)
        IGrDynGetGroupBounds(pair.dynamic, &combiner->m_combinedBound[pair.first]);
    uint32_t range = combiner->m_combinedBound.Count();
    for (uint32_t c = range; c-- > 0;) {
        const GrBound& bound = combiner->m_combinedBound[c];
        const GrMatrix& m = combiner->m_matrices[c];
        GrSphere& sphere = combiner->m_combinedTransformedBound[c];
        if (TranslationOnly(m)) {
            sphere = {bound.m_center.x + m.m[0][3], bound.m_center.y + m.m[1][3], bound.m_center.z + m.m[2][3],
                      bound.m_sphereRadius};
        } else {
            GrVec3 centre = GrMatrixTransformPoint(m, bound.m_center);
            sphere = {centre.x, centre.y, centre.z, bound.m_sphereRadius * GrMatrixGetScale(m)};
        }
    }
    for (uint32_t i = 0; i < partCount; ++i) {
        uint32_t first = combiner->m_ranges[i];
        uint32_t count = combiner->m_ranges[i + 1] - first;
        const GrMatrix& m = combiner->m_matrices[first];
        // With a single unrotated, unscaled transform the part keeps its own bound, merely
        // shifted; otherwise the bound is made from the spheres, which carry just centres and
        // radii.
        if (count == 1 && TranslationOnly(m)) {
            parts[i].bound = combiner->m_combinedBound[first];
            parts[i].bound.m_center = {parts[i].bound.m_center.x + m.m[0][3], parts[i].bound.m_center.y + m.m[1][3],
                                       parts[i].bound.m_center.z + m.m[2][3]};
        } else {
            GrBoundFromSpheres(&parts[i].bound, count, &combiner->m_combinedTransformedBound[first]);
        }
    }
}

// The test matches the assertion in GrCombinerCombine, so a call with nothing to do returns at
// once. One part with a dynamic geometry is enough to make each call recompute the bounds.
void GrCombinerRefresh(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts, uint32_t userData) {
    if (combiner->m_combinedDirty || combiner->m_dynasetToBound.Count())
        GrCombinerCombine(combiner, partCount, parts, userData);
}

namespace {

// `stored` holds `cols`, which has an infinite row or a translation beyond reach: it becomes the
// identity; the first of a run are logged.
[[gnu::noinline]] void ReplaceBadTransform(GrMatrix* stored, uint32_t index, const GrMatrixCols& cols,
                                           uint32_t userData) {
    if (s_badMatrices++ < GR_COMBINER_LOGGED_BAD) {
        float lengths[4];
        // Lane by lane this adds the squares of the three columns, leaving the squared length of
        // each row; no root is taken before logging.
        __m128 squares = _mm_add_ps(_mm_mul_ps(cols.c[0], cols.c[0]), _mm_mul_ps(cols.c[1], cols.c[1]));
        _mm_storeu_ps(lengths, _mm_add_ps(squares, _mm_mul_ps(cols.c[2], cols.c[2])));
        LogMsg(2, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", int(index), unsigned(userData),
               double(lengths[0]), double(lengths[1]), double(lengths[2]));
        for (uint32_t r = 0; r < 3; ++r)
            LogMsg(2, "(%f, %f, %f, %f)", double(stored->m[r][0]), double(stored->m[r][1]), double(stored->m[r][2]),
                   double(stored->m[r][3]));
    }
    GrMatrixIdentity(stored);
}

}  // namespace

void IGrCombinerSetTransform(GrCombiner* combiner, uint32_t index, const GrMatrixCols& cols, uint32_t flags,
                             uint32_t userData) {
    ASSERT_MSG(!(flags & GR_MATRIX_SHEAR), "!(m.flags & GR_MATRIX_SHEAR)");
    ASSERT_MSG(index < combiner->m_worldToCombined.Count(), "index < m_worldToCombined.Count()");
    GrMatrix* stored = &combiner->m_matrices[combiner->m_worldToCombined[index]];
    // Stored before the check, because ReplaceBadTransform logs the stored matrix and then
    // overwrites it with the identity.
    GrMatrixColsStore(cols, flags, stored);
    if (!GrMatrixColsSound(cols))
        ReplaceBadTransform(stored, index, cols, userData);
    // The program runs later, on the next refresh, so many transforms can be set for one combine.
    combiner->m_combinedDirty = 1;
}

void IGrCombinerSetTransformIdentity(GrCombiner* combiner, uint32_t index) {
    ASSERT_MSG(index < combiner->m_worldToCombined.Count(), "index < m_worldToCombined.Count()");
    GrMatrixIdentity(&combiner->m_matrices[combiner->m_worldToCombined[index]]);
    combiner->m_combinedDirty = 1;
}

// Points into m_matrices, so a build can make it stale. For a world that shares a blend's slot it
// shows the average once the program has run.
const GrMatrix* IGrCombinerGetWorld(const GrCombiner* combiner, uint32_t index) {
    ASSERT_MSG(index < combiner->m_worldToCombined.Count(), "index < m_worldToCombined.Count()");
    return &combiner->m_matrices[combiner->m_worldToCombined[index]];
}

// A part's combined transforms are neighbours in m_matrices, so a pointer and a count describe
// them. They are current after a combine; before it, a blend's slot may still hold a world matrix.
const GrMatrix* IGrCombinerGetPartTransforms(const GrCombiner* combiner, uint32_t part, uint32_t* count) {
    uint32_t offset = combiner->m_ranges[part];
    *count = combiner->m_ranges[part + 1] - offset;
    ASSERT_MSG(offset + *count <= combiner->m_combinedBound.Count(), "offset + count <= m_combinedBound.Count()");
    return &combiner->m_matrices[offset];
}

// Call it before the combine, while slots shared with a blend still hold their world matrices.
void IGrCombinerSave(const GrCombiner* combiner) {
    uint32_t worlds = combiner->m_worldToCombined.Count();
    s_saved.SetCount(worlds);
    for (uint32_t w = worlds; w-- > 0;)
        s_saved[w] = combiner->m_matrices[combiner->m_worldToCombined[w]];
}

void IGrCombinerRestore(GrCombiner* combiner) {
    uint32_t worlds = combiner->m_worldToCombined.Count();
    // If the number of world transforms has changed since the save, the common ones are restored
    // and any others keep their values.
    uint32_t count = s_saved.Count() < worlds ? s_saved.Count() : worlds;
    for (uint32_t w = count; w-- > 0;)
        combiner->m_matrices[combiner->m_worldToCombined[w]] = s_saved[w];
    // The shared slots hold world matrices again, so the blends have to be run anew.
    combiner->m_combinedDirty = 1;
}
