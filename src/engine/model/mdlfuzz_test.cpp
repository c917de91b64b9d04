// Mutated model files through expansion and loading, in the heap's guard-page mode; what loads is
// then used as the build and animation would use it (vertices, index lists, groups, key blocks,
// events, tracks), so over-reads that only show later fault too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_test.h"
#include "testkit/fuzz.h"

namespace {

// The first seed yields only a geometry chunk and the second only a skeleton chunk, which Seeds
// insists on. Each fills many kinds of section, so that a mutation has many readers to upset.
const char* SEED_MODELS[] = {
    R"({"textures": ["t.tex"], "amats": ["a.amat"],
        "geometry": {"bound1": 0.5, "bound2": 1.0,
          "layered": [{"render": 2, "blend": 8, "layers": [{"flags": 17, "ref": 0}, {"flags": 16, "slot": -2, "op": 3}]}],
          "binary": [{"textures": [{"ref": 0}], "consts": [{"name": "c"}], "uvs": [{"key": 3}]}],
          "lights": 1, "lightAnims": [{"id": 1, "colors": [[0.5, [1, 2, 3]]], "far": [[1.0, 5.0]]}],
          "lightning": {"systems": [[2, 1]]},
          "geosets": [{"positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "normals": [[0,0,1],[0,0,1],[0,0,1],[0,0,1]],
                       "tangents": [[1,0,0],[1,0,0],[1,0,0],[1,0,0]],
                       "uvs": [[[0,0],[1,0],[0,1],[1,1]], [[0.5,0.5],[0.5,0.5],[2,2],[3,3]]],
                       "indices": [0,1,2,2,1,3], "groups": [[2,[0,1]],[2,[2]]], "seams": [[0,1,2],[3,4,5]]}],
          "collision": [{"indices": [0,1,2], "positions": [[0,0,0],[1,0,0],[0,1,0]]}],
          "block400": [{"indices": [0,1,2], "positions": [[0,0,0],[1,0,0],[0,1,0]]}],
          "streaks": {"systems": [-1, 2], "streaks": [0, 1]},
          "visTracks": [[[1, 2], [3, 4]]],
          "clouds": {"clouds": [{"transform": -1, "material": 0, "emitters": 2, "obstacles": 1}],
                     "emitters": [4, 1], "obstacles": [[0,0,1,0,0.5,2]]}}})",
    R"({"skeleton": {"flags": 3, "cylinders": [[0, 10, 50, 0], [2, 5, 5, 0]], "actionPoints": [[1, 0, 0, 0, 0, 0]],
        "geoAnims": {"flags": 2, "nodes": [{"pos": [[0,[1,1,1]],[100,[2,2,2]],[250,[3,3,3]]],
                                             "rot": [[0,[100,200,300]],[100,[60000,30000,5]]], "scale": [[0,[1,1,1]]]},
                                            {"rest": [1,2,3], "flags": 256}]},
        "events": [[0, 1], [100, 2], [200, 3]],
        "sequences": [{"key": 2, "endEvent": 2}, {"key": 2, "first": 2, "endEvent": 3}, {"key": 9}],
        "nodeRefs": [[0, 2, 0, [1, 2]]],
        "sounds": {"effects": [[1, 2, 1, 0, 1.0, 1, 2, 3], [0, 9, 0, 1, 1.0, 0, 0, 0]], "records": 2},
        "colorTracks": [[1, [[0, [1,2,3,4]], [5, [5,6,7,8]]]]], "scalarTracks": [[2, [[0, 1.5]]]],
        "byteTracks": [[3, [[0, 4], [9, 5]]]], "vectorTracks": [[4, [[0, [1,2,3,4]]]]],
        "cloudScaleTracks": [[5, [[0, 2.0]]]],
        "texAnims": {"anims": [{"pos": [[0,[0,0,0]],[3,[1,1,1]]], "scale": [[0,[1,1,1]]]}]},
        "spawns": [[5, 0, 1], [9, 1, 0]], "visTracks": [[0, 1, [1, 0, 1]]]}})",
};

// Sums are stored here because a volatile write has to happen: without it the compiler could drop
// the very reads that are meant to fault.
volatile float s_sink;
// Points at a list only while the unmutated seeds run; the chunk readers then add their load codes
// to it. Null during the fuzzing itself.
std::vector<uint32_t>* s_seedCodes;

// Touches everything a geometry record holds, as the build would.
void UseGeometry(const CMdlGeom* geom) {
    float sum = 0;
    for (uint32_t g = 0; g < geom->m_geoCount; ++g) {
        const uint8_t* record = geom->m_geoHdrs[g];
        // Headers are copied out, as a record inside the chunk need not be aligned for its type.
        MdlGeoHdr hdr;
        std::memcpy(&hdr, record, sizeof(hdr));
        const uint8_t* at = record + MDL_GEO_HDR_BYTES;
        // A level with as many indices as the one before it is not stored again but shares its
        // list. With counts 6, 6 and 3 the lists take 12 and 6 bytes, and the vertices start 18
        // bytes after the header.
        const uint16_t* levels[3];
        levels[0] = reinterpret_cast<const uint16_t*>(at);
        at += 2 * size_t(hdr.indexCount[0]);
        levels[1] = levels[0];
        if (hdr.indexCount[1] != hdr.indexCount[0]) {
            levels[1] = reinterpret_cast<const uint16_t*>(at);
            at += 2 * size_t(hdr.indexCount[1]);
        }
        levels[2] = levels[1];
        if (hdr.indexCount[2] != hdr.indexCount[1]) {
            levels[2] = reinterpret_cast<const uint16_t*>(at);
            at += 2 * size_t(hdr.indexCount[2]);
        }
        uint32_t stride = GrFvfGetVertexSize(hdr.vertexFormat);
        const uint8_t* vertices = at;
        for (uint32_t level = 0; level < 3; ++level) {
            for (uint32_t i = 0; i < hdr.indexCount[level]; ++i) {
                // The bound is tested before the vertex is read. A failed ASSERT leaves only this
                // function; the caller goes on and still destroys the record.
                uint16_t index = MdlGet<uint16_t>(reinterpret_cast<const uint8_t*>(levels[level] + i));
                ASSERT_LT(index, hdr.vertexCount);
                sum += MdlGet<float>(vertices + size_t(index) * stride);
            }
        }
        at += size_t(hdr.vertexCount) * stride;
        // Behind the vertices come one dword per group, then one per transform. Both are copied
        // into vectors, so the geoset call gets aligned arrays whatever the vertex size was.
        std::vector<uint32_t> blends(hdr.groupCount);
        std::memcpy(blends.data(), at, 4 * size_t(hdr.groupCount));
        std::vector<uint32_t> placements(hdr.transformCount);
        std::memcpy(placements.data(), at + 4 * size_t(hdr.groupCount), 4 * size_t(hdr.transformCount));
        // Make the drawn geoset of level 0, as the build does.
        HGrGeoset geoset = GrGeosetCreateGrouped(hdr.vertexCount, hdr.vertexFormat, vertices, hdr.indexCount[0],
                                                 levels[0], hdr.groupCount, blends.data(), hdr.transformCount,
                                                 placements.data(), 0);
        // No geoset is an accepted outcome; the call is made for the reads it causes.
        if (geoset)
            HandleClose(geoset);
        // Seams follow both dword arrays: with 2 groups and 3 transforms they start 20 bytes after
        // the vertices.
        const uint8_t* seams = at + 4 * size_t(hdr.groupCount + hdr.transformCount);
        for (uint32_t s = 0; s < hdr.seamCount; ++s)
            ASSERT_LT(MdlGet<uint32_t>(seams + MDL_SEAM_BYTES * s), hdr.vertexCount);
    }
    for (uint32_t i = 0; i < geom->m_lightAnimCount; ++i)
        sum += float(MdlGet<uint32_t>(geom->m_lightAnims[i] + 8));
    for (uint32_t e = 0; e < geom->m_emitterCount; ++e) {
        sum += geom->m_emitters[MDL_EMITTER_BYTES * e + 79];
        // An emitter has to name an existing cloud, or a later lookup by that index would run past
        // the clouds.
        ASSERT_LT(geom->m_emitterClouds[e], geom->m_cloudCount);
    }
    if (geom->m_lightningSystemCount) {
        // The last byte of the sources, and below of the targets, is read because a block that is
        // too short would miss it first.
        sum += geom->m_lightningSources[MDL_LIGHTNING_SOURCE_BYTES * geom->m_lightningSourceCount - 1];
        sum += geom->m_lightningTargets[MDL_LIGHTNING_TARGET_BYTES * geom->m_lightningTargetCount - 1];
    }
    // The dword at byte 4 of a streak is an index into the streak systems and is held to their
    // count.
    for (uint32_t s = 0; s < geom->m_streakCount; ++s)
        ASSERT_LT(MdlGet<uint32_t>(geom->m_streaks + MDL_STREAK_BYTES * s + 4), geom->m_streakSystemCount);
    const MdlLayeredMtls& layered = geom->m_layeredMtls;
    for (uint32_t l = 0; l < layered.shaderCount; ++l)
        sum += float(layered.texRef[l] + layered.texOp[l] + layered.texType[l]);
    const MdlBinaryMtls& binary = geom->m_binaryMtls;
    // Measuring the name reads up to its terminator, so a name that lacks one would lead the read
    // on past its field.
    for (uint32_t c = 0; c < binary.constCount; ++c)
        sum += float(StrLenA(binary.consts[c].name));
    for (uint32_t m = 0; m < binary.mtlCount; ++m) {
        // Each material owns the half-open range from firstConst to endConst of the one shared
        // array, so a bad range shows up as a read outside it.
        for (uint32_t c = binary.mtls[m].firstConst; c < binary.mtls[m].endConst; ++c)
            sum += float(binary.consts[c].flags);
    }
    for (uint32_t t = 0; t < geom->m_visTrackCount; ++t)
        sum += float(MdlGet<uint32_t>(geom->m_visTracks[t]));
    s_sink = sum;
}

// Walks a key block of `counts` u16 counts with times and values of `valueBytes` each.
float WalkKeys(const uint8_t* keys, uint32_t counts, const uint32_t* valueBytes) {
    float sum = 0;
    // The counts come first, then for each track its dword times and its values. Counts {2, 1, 0}
    // with value sizes {12, 16, 12} give times at 6, values at 14, the second track's time at 38
    // and its values at 42, ending at 58.
    const uint8_t* at = keys + 2 * counts;
    for (uint32_t c = 0; c < counts; ++c) {
        uint32_t n = MdlGet<uint16_t>(keys + 2 * c);
        for (uint32_t k = 0; k < n; ++k)
            sum += float(MdlGet<uint32_t>(at + 4 * k));
        at += 4 * size_t(n);
        // Only the last value byte is read, which is enough to show that the run is there in full.
        // An empty track has no such byte, and the index would wrap below zero.
        if (n)
            sum += at[size_t(valueBytes[c]) * n - 1];
        at += size_t(valueBytes[c]) * n;
    }
    return sum;
}

// The counterpart of UseGeometry for skeletons: it follows the pointers and counts that the loader
// filled in, mostly to the last byte of each block.
void UseSkeleton(const CMdlSkel* skel) {
    float sum = 0;
    for (uint32_t s = 0; s < skel->m_seqCount; ++s) {
        const MdlSequence& seq = skel->m_seqs[s];
        for (uint32_t e = 0; e < seq.eventCount; ++e)
            sum += seq.events[e].time;
    }
    // Bytes per value in track order. The middle 16, with a 4-byte time, make the 20 bytes that
    // IMdlDecompGeoAnims writes for a rotation key.
    static const uint32_t s_geoAnimValues[3] = {12, 16, 12};
    for (uint32_t n = 0; n < skel->m_geoAnimCount; ++n)
        sum += WalkKeys(skel->m_geoAnims[n].keys, 3, s_geoAnimValues);
    static const uint32_t s_texAnimValues[2] = {12, 12};
    for (uint32_t n = 0; n < skel->m_texAnimCount; ++n)
        sum += WalkKeys(skel->m_texAnims[n].keys, 2, s_texAnimValues);
    const MdlTrackTable* tables[5] = {&skel->m_colorTracks, &skel->m_scalarTracks, &skel->m_cloudScaleTracks,
                                      &skel->m_byteTracks, &skel->m_vectorTracks};
    // Must stay in the order of `tables` above: the byte tracks are fourth, with 1 byte per value,
    // and the vector tracks fifth, with 16.
    const uint32_t valueBytes[5] = {4, 4, 4, 1, 16};
    for (int t = 0; t < 5; ++t) {
        for (uint32_t i = 0; i < tables[t]->count; ++i) {
            const uint8_t* track = tables[t]->tracks[i];
            // The key count is at byte 4 and the keys start at byte 8. Two keys of a byte track
            // take 2 * (4 + 1) = 10 bytes, so the last byte is number 17.
            uint32_t k = MdlGet<uint32_t>(track + 4);
            if (k)
                sum += track[8 + (4 + size_t(valueBytes[t])) * k - 1];
        }
    }
    for (uint32_t e = 0; e < skel->m_soundEffectCount; ++e) {
        uint32_t seq = MdlGet<uint32_t>(skel->m_soundEffects + 4 * e);
        // An effect belongs to a sequence of this skeleton or carries the marker for none; any
        // other number should have been refused by the loader.
        ASSERT_TRUE(seq < skel->m_seqCount || seq == MDL_SOUND_NO_SEQUENCE);
    }
    // Effects and records lie in one block, effects first, so a single read at the end covers
    // both. With neither present the index would wrap, hence the test.
    if (skel->m_soundEffectCount || skel->m_soundRecordCount)
        sum += skel->m_soundEffects[MDL_SOUND_EFFECT_BYTES * skel->m_soundEffectCount +
                                    MDL_SOUND_RECORD_BYTES * skel->m_soundRecordCount - 1];
    for (uint32_t i = 0; i < skel->m_spawnEventCount; ++i)
        sum += float(skel->m_spawnTimes[i] + skel->m_spawnValues[2 * i + 1]);
    for (uint32_t i = 0; i < skel->m_nodeRefCount; ++i)
        sum += float(MdlGet<uint32_t>(skel->m_nodeRefs[i] + 12));
    for (uint32_t i = 0; i < skel->m_visTrackCount; ++i)
        sum += float(MdlGet<uint32_t>(skel->m_visTracks[i] + 4));
    if (skel->m_actionPointCount)
        sum += skel->m_actionPoints[MDL_ACTION_POINT_BYTES * skel->m_actionPointCount - 1];
    s_sink = sum + skel->m_impostorDistance;
}

// Sets up the seed chunks that the tests share and takes care of leftover records between tests.
class MdlFuzz : public MdlTestWorld {
protected:
    void TearDown() override {
        // Runs while the test world is still up; the base class is torn down last.
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    // Writes each seed as a model file and pulls its downloaded chunks out again. An empty chunk
    // string means that the file has none of that kind.
    void Seeds(std::vector<std::string>* geometry, std::vector<std::string>* skeleton,
               std::vector<std::string>* files) {
        for (const char* json : SEED_MODELS) {
            std::string file = MdlTestWrite(json);
            files->push_back(file);
            std::string g = MdlTestChunk(file, MDL_CHUNK_GEOMETRY_DL);
            std::string s = MdlTestChunk(file, MDL_CHUNK_SKELETON_DL);
            if (!g.empty())
                geometry->push_back(g);
            if (!s.empty())
                skeleton->push_back(s);
        }
        // Exactly one of each is required, because LoadingOfMutatedBloatedChunks takes element 0
        // of both lists.
        ASSERT_EQ(1u, geometry->size());
        ASSERT_EQ(1u, skeleton->size());
    }
};

// Takes each input down the full path: expand the downloaded chunk, load the result, use what
// loaded. Refusal at either step is a fine outcome; a fault or a broken bound is not.
TEST_F(MdlFuzz, ExpansionAndLoadingOfMutatedChunks) {
    std::vector<std::string> geometry, skeleton, files;
    Seeds(&geometry, &skeleton, &files);
    uint32_t expanded = 0, loaded = 0;
    auto geometryReader = [&](const uint8_t* data, size_t bytes) {
        TArray<uint8_t> out;
        uint32_t classFlags = 0;
        // Input that cannot be expanded ends here and is not counted, which keeps `expanded` the
        // number of chunks offered to the loader.
        if (!IMdlDecompGeometry(data, data + bytes, &out, &classFlags))
            return;
        ++expanded;
        // Each input gets a record of its own, so a half-filled one from a refused load cannot
        // affect the next.
        CMdlGeom* geom = MdlGeomRecordCreate(L"fuzz");
        uint32_t code = MdlLoadGeometryChunk(geom, out.Ptr(), out.Count());
        if (code == MDL_LOAD_OK) {
            ++loaded;
            UseGeometry(geom);
        }
        if (s_seedCodes)
            s_seedCodes->push_back(code);
        // Reached whatever the load code was: a record that failed to load has to be destroyable
        // too.
        MdlRecordDestroy(geom);
    };
    auto skeletonReader = [&](const uint8_t* data, size_t bytes) {
        TArray<uint8_t> out;
        // An expansion that succeeds with no output is left out as well, since there would be
        // nothing to load.
        if (!IMdlDecompSkeletonAlone(data, data + bytes, &out) || !out.Count())
            return;
        ++expanded;
        CMdlSkel* skel = MdlSkelRecordCreate(L"fuzz");
        uint32_t code = MdlLoadSkeletonChunk(skel, out.Ptr(), out.Count());
        if (code == MDL_LOAD_OK) {
            ++loaded;
            UseSkeleton(skel);
        }
        if (s_seedCodes)
            s_seedCodes->push_back(code);
        MdlRecordDestroy(skel);
    };
    // The seeds themselves go all the way.
    std::vector<uint32_t> codes;
    // Set for the seed runs only and cleared before the fuzzing, so that mutated inputs add no
    // codes to the list compared below.
    s_seedCodes = &codes;
    for (const std::string& g : geometry)
        geometryReader(reinterpret_cast<const uint8_t*>(g.data()), g.size());
    for (const std::string& s : skeleton)
        skeletonReader(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    s_seedCodes = nullptr;
    // Two codes, the geometry's first. A seed refused by the expansion would add none and so fail
    // here too, instead of quietly weakening the fuzzing.
    ASSERT_EQ(std::vector<uint32_t>({MDL_LOAD_OK, MDL_LOAD_OK}), codes);
    TestFuzz(geometry, 39, 250, geometryReader);
    TestFuzz(skeleton, 40, 250, skeletonReader);
    // A good share of the mutations must reach the loader, or the test proves little.
    EXPECT_GT(loaded, 40u);
    // At least one chunk must expand and then be refused, which shows that the loader's own checks
    // were put to work.
    EXPECT_GT(expanded, loaded);
}

// Expands the seeds first and mutates the result, so the loader meets damage directly that the
// expansion might have refused or could not have produced.
TEST_F(MdlFuzz, LoadingOfMutatedBloatedChunks) {
    std::vector<std::string> geometry, skeleton, files;
    Seeds(&geometry, &skeleton, &files);
    std::vector<std::string> bloatedGeometry, bloatedSkeleton;
    TArray<uint8_t> out;
    uint32_t classFlags;
    const uint8_t* g = reinterpret_cast<const uint8_t*>(geometry[0].data());
    ASSERT_TRUE(IMdlDecompGeometry(g, g + geometry[0].size(), &out, &classFlags));
    // The bytes are copied into the string before the array is cleared and used again for the
    // skeleton.
    bloatedGeometry.emplace_back(reinterpret_cast<const char*>(out.Ptr()), out.Count());
    out.Clear();
    const uint8_t* s = reinterpret_cast<const uint8_t*>(skeleton[0].data());
    ASSERT_TRUE(IMdlDecompSkeletonAlone(s, s + skeleton[0].size(), &out));
    bloatedSkeleton.emplace_back(reinterpret_cast<const char*>(out.Ptr()), out.Count());
    uint32_t loaded = 0;
    // Here `data` goes to the loader as it is, and its length is the only bound the loader is
    // given.
    TestFuzz(bloatedGeometry, 41, 250, [&](const uint8_t* data, size_t bytes) {
        CMdlGeom* geom = MdlGeomRecordCreate(L"fuzz");
        if (MdlLoadGeometryChunk(geom, data, uint32_t(bytes)) == MDL_LOAD_OK) {
            ++loaded;
            UseGeometry(geom);
        }
        MdlRecordDestroy(geom);
    });
    TestFuzz(bloatedSkeleton, 42, 250, [&](const uint8_t* data, size_t bytes) {
        CMdlSkel* skel = MdlSkelRecordCreate(L"fuzz");
        if (MdlLoadSkeletonChunk(skel, data, uint32_t(bytes)) == MDL_LOAD_OK) {
            ++loaded;
            UseSkeleton(skel);
        }
        MdlRecordDestroy(skel);
    });
    // Counts both kinds together; too few loads would mean that UseGeometry and UseSkeleton had
    // hardly run.
    EXPECT_GT(loaded, 40u);
}

// Mutates whole files, so that the container's own structure is damaged as well as the chunks in
// it.
TEST_F(MdlFuzz, WholeFilesThroughTheChunkConversion) {
    std::vector<std::string> geometry, skeleton, files;
    Seeds(&geometry, &skeleton, &files);
    // A third file, with kinds of data that the two seeds lack, so the conversion meets those too.
    std::string both = MdlTestWrite(std::string(R"({"anims": [{"id": 9}], "records3002": [[1,2,3,4]], "planes": [[0, [[1,2,3,4]]]],)") +
                                    R"("textures": ["a"], "skeleton": {"sequences": [{"key": 1}]}})");
    files.push_back(both);
    TestFuzz(files, 43, 120, [&](const uint8_t* data, size_t bytes) {
        HRiff source = RiffOpen(RIFF_OPEN_IN_PLACE, uint32_t(bytes), data);
        // Many mutations may spoil the container itself; there is nothing to convert then.
        if (!source)
            return;
        HRiff bloated = RiffCreate(MDL_RIFF_TYPE);
        HRiff collision = RiffCreate(MDL_RIFF_TYPE);
        // No result is looked at: whatever reached the output is saved and loaded below, even
        // after a partial conversion.
        IMdlDecompChunks(L"\x0200\x0100", source, bloated, collision);
        TArray<uint8_t> saved;
        // Saving into an array of its own lets the three handles be closed before the result is
        // opened again.
        RiffSave(bloated, &saved);
        HandleClose(bloated);
        HandleClose(collision);
        HandleClose(source);
        // Load what came out, as the loader would from stream 2.
        HRiff back = RiffOpen(0, saved.Count(), saved.Ptr());
        if (!back)
            return;
        uint32_t chunkBytes = 0;
        // A missing chunk gives null and is passed over. The record is destroyed before the chunk
        // is unlocked, so it does not outlive the bytes it was loaded from.
        if (const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(back, MDL_CHUNK_GEOMETRY, &chunkBytes))) {
            CMdlGeom* geom = MdlGeomRecordCreate(L"fuzz");
            if (MdlLoadGeometryChunk(geom, chunk, chunkBytes) == MDL_LOAD_OK)
                UseGeometry(geom);
            MdlRecordDestroy(geom);
            RiffChunkUnlock(back, MDL_CHUNK_GEOMETRY);
        }
        // Looked for whether or not the geometry loaded, as one file may carry both chunks.
        if (const uint8_t* chunk = static_cast<const uint8_t*>(RiffChunkLock(back, MDL_CHUNK_SKELETON, &chunkBytes))) {
            CMdlSkel* skel = MdlSkelRecordCreate(L"fuzz");
            if (MdlLoadSkeletonChunk(skel, chunk, chunkBytes) == MDL_LOAD_OK)
                UseSkeleton(skel);
            MdlRecordDestroy(skel);
            RiffChunkUnlock(back, MDL_CHUNK_SKELETON);
        }
        // Closed only after both chunks are unlocked, and while `saved`, from which it was opened,
        // still exists.
        HandleClose(back);
    });
}

}  // namespace
