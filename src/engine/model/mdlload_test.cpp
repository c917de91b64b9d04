// Model files written by the outside writer, expanded and loaded: what the writer wrote arrives in
// the records, and files that break the format's rules are refused with a log line, never asserted on.
#include "engine/model/mdlload.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// One model that fills almost every chunk kind, so a single load can check them together.
// Materials are numbered across both lists, layered first: with one layered and one binary
// material, the geoset's and the cloud's material 1 is the binary one. Group counts must add up to
// the vertex count (3 + 1 = 4), the keys of the sequences must rise (5, 9), and "endEvent" is
// exclusive. Changing a number here usually means changing an expectation in the first test.
const char* RICH_MODEL = R"({
 "textures": ["t.tex"], "soundPaths": ["s.wav", "s2.wav"], "amats": ["m.amat"], "spawnFiles": ["x.mdl"],
 "records3002": [[1, 2, 3, 4]], "planes": [[1, [[0, 0, 1, 5]]]],
 "geometry": {"signature": 4242, "classFlags": 4096,
   "layered": [{"render": 2, "blend": 8, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "binary": [{"render": 1, "amat": 0, "textures": [{"flags": 1, "ref": 0}], "consts": [{"name": "lightAmbient"}],
               "uvs": [{"key": 0}]}],
   "lights": 2, "lightAnims": [{"id": 1, "colors": [[0.5, [1, 2, 3]]], "intensity": [[1.25, 2.0]]}],
   "lightning": {"systems": [[1, 2]]},
   "geosets": [{"material": 1, "flags": 32,
                "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0], [10, 10, 0.5]],
                "normals": [[0, 0, 1], [0, 0, -1], [0.6, 0, 0.8], [0, 0.6, -0.8]],
                "tangents": [[1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0]],
                "uvs": [[[0.5, 0.25], [1.5, 0.75], [-2.0, 3.125], [0, 0]], [[7, 7], [7, 7], [7, 7], [7.5, 7]]],
                "indices": [0, 1, 2, 2, 1, 3],
                "groups": [[3, [0, 1]], [1, [2]]], "seams": [[1, 0, 0], [3, 0, 0]]}],
   "collision": [{"indices": [0, 1, 2], "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]}],
   "block400": [{"word": 9, "indices": [0, 1, 2], "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]}],
   "streaks": {"systems": [-1], "streaks": [0]},
   "visTracks": [[[1, 2]]],
   "clouds": {"clouds": [{"transform": 3, "material": 1, "emitters": 2}], "emitters": [5, 2],
              "obstacles": [[0, 0, 1, 0, 0.5, 7]]}},
 "skeleton": {"flags": 2, "signature": 4242, "classFlags": 77, "cylinders": [[1, 10, 100, 0]],
   "actionPoints": [[7, 1, 2, 3, 0, 0]],
   "geoAnims": {"flags": 1, "nodes": [{"rest": [1, 2, 3], "pos": [[0, [1, 1, 1]], [5000, [2, 2, 2]]],
                                        "rot": [[0, [32768, 32768, 32768]], [5000, [49151, 32768, 32768]]],
                                        "scale": [[0, [1, 1, 1]]]}]},
   "events": [[100000, 3], [200000, 4]],
   "sequences": [{"key": 5, "first": 0, "endEvent": 2, "start": 0, "end": 10000, "value": 1.5},
                 {"key": 9, "start": 10000, "end": 20000}],
   "nodeRefs": [[0, 5, 0, [1]]],
   "sounds": {"effects": [[10, 5, 0, 1, 2.5, 1, 2, 3], [0, 3552441033, 0, 0, 1, 0, 0, 0],
                          [20, 9, 1, 0, 1, 0, 0, 0], [5, 5, 0, 0, 1, 0, 0, 0]], "records": 1},
   "colorTracks": [[11, [[0, [1, 2, 3, 4]]]]], "scalarTracks": [[12, [[0, 0.5]]]], "byteTracks": [[13, [[0, 9]]]],
   "vectorTracks": [[14, [[0, [1, 2, 3, 4]]]]], "cloudScaleTracks": [[15, [[0, 2.0]]]],
   "texAnims": {"word": 3, "anims": [{"words": [1, 2, 3, 4, 5], "pos": [[0, [0, 0, 0]], [10, [1, 0, 0]]]}]},
   "spawns": [[100, 1, 0]], "visTracks": [[0, 0, [1, 0]]]}})";

// Puts model files into a test archive and loads them through the public entry point, so expansion
// and loading run together. The class also gives tests a way to look for logged lines.
class MdlLoadWorld : public MdlTestWorld {
protected:
    // The cache finds records by file name, so one left behind would be handed to a later test
    // that uses the same id. This does happen: ids 951 and 952 serve both the cut-short files and
    // the openscad shapes. The records go before the base fixture takes its own state down.
    void TearDown() override {
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    // Writes `json` as archive file `id` and loads both records.
    void Load(uint32_t id, const std::string& json, CMdlGeom** geom, CMdlSkel** skel) {
        // Only the downloaded stage is written, so MdlLoad finds no bloated stage and has to
        // expand the file first. Rules enforced by the expansion are therefore exercised as well
        // as those of the loader.
        Put(id, 0, MdlTestWrite(json));
        MdlLoad(IdName(id).c_str(), geom, skel, nullptr);
    }
    // Matches a fragment anywhere in a line, so a test need not spell out the file name or the
    // read code around it.
    static bool HasLine(const CTestLogCapture& log, const std::wstring& part) {
        for (const std::wstring& line : log.Lines()) {
            if (line.find(part) != std::wstring::npos)
                return true;
        }
        return false;
    }
};

// Takes a byte address because record fields need not lie on a multiple of four: the rotation keys
// checked below start 6 bytes plus whole words into their block.
float FloatAt(const uint8_t* at) {
    return MdlGet<float>(at);
}

TEST_F(MdlLoadWorld, WhatTheWriterWroteArrivesInTheRecords) {
    CTestLogCapture log;
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    Load(400, RICH_MODEL, &geom, &skel);
    ASSERT_TRUE(geom && skel);

    // Geometry.
    ASSERT_EQ(1u, geom->m_geoCount) << "the geometry was refused";
    const MdlGeoHdr* hdr = reinterpret_cast<const MdlGeoHdr*>(geom->m_geoHdrs[0]);
    // The material number sits in the low 16 bits and the flag bits above it, so material 1 with
    // flag 0x10000 reads as one combined word.
    EXPECT_EQ(1u | 0x10000u, hdr->mtlAndFlags);
    EXPECT_EQ(6u, hdr->indexCount[0]);
    EXPECT_EQ(6u, hdr->indexCount[2]);   // nothing to reduce without error bounds
    EXPECT_EQ(4u, hdr->vertexCount);
    const uint32_t format = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_TEXCOORDS(2);
    EXPECT_EQ(format, hdr->vertexFormat);
    // Two groups were written: 3 vertices using transforms 0 and 1, and 1 vertex using transform
    // 2. The transform count is the sum over the groups, 2 + 1 = 3.
    EXPECT_EQ(2u, hdr->groupCount);
    EXPECT_EQ(3u, hdr->transformCount);
    EXPECT_EQ(2u, hdr->seamCount);
    const uint32_t stride = GrFvfGetVertexSize(format);
    // The vertices follow the index arrays. Levels 1 and 2 equal level 0 here and are not stored
    // again, so just 6 indices of 2 bytes, 12 bytes, lie between the header and the first vertex.
    const uint8_t* vertices = geom->m_geoHdrs[0] + MDL_GEO_HDR_BYTES + 12;
    const float positions[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0.5f}};
    const float normals[4][3] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {0, 0.6f, -0.8f}};
    const float uv0[4][2] = {{0.5f, 0.25f}, {1.5f, 0.75f}, {-2.0f, 3.125f}, {0, 0}};
    // The group index of a vertex follows from the group sizes: the first group covers vertices 0
    // to 2, the second covers vertex 3.
    const uint32_t groups[4] = {0, 0, 0, 1};
    for (uint32_t v = 0; v < 4; ++v) {
        // Offsets within a vertex of this format: position 0, group 12, normal 16, tangent 28,
        // first coordinate set 40, second set 48. Without the group word everything after the
        // position moves down by 4, as in the openscad test, where the normal is at 12.
        const uint8_t* vertex = vertices + v * stride;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(positions[v][c], FloatAt(vertex + 4 * c));
            // Positions must match exactly, while normals, tangents and texture coordinates pass
            // through a packed form and come back only approximately, hence the tolerances.
            EXPECT_NEAR(normals[v][c], FloatAt(vertex + 16 + 4 * c), 2e-4f) << v;
            EXPECT_NEAR(c == 0 ? 1.0f : 0.0f, FloatAt(vertex + 28 + 4 * c), 2e-4f);
        }
        EXPECT_EQ(groups[v], MdlGet<uint32_t>(vertex + 12));
        EXPECT_NEAR(uv0[v][0], FloatAt(vertex + 40), 2e-5f) << v;
        EXPECT_NEAR(uv0[v][1], FloatAt(vertex + 44), 2e-5f) << v;
        EXPECT_NEAR(v == 3 ? 7.5f : 7.0f, FloatAt(vertex + 48), 2e-5f);
    }
    // The count is one more than the highest transform used. The groups reach transform 2, which
    // would give 3, but the cloud names transform 3 and raises it to 4.
    EXPECT_EQ(4u, geom->m_transformCount);   // the cloud's transform 3
    EXPECT_EQ(MODEL_GEOMETRY_FLAG_ROOT_ATTACHED | MODEL_GEOMETRY_FLAG_SIMULATED |
                  MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM | MODEL_GEOMETRY_FLAG_CLASS_1000,
              geom->m_geometryFlags);
    EXPECT_EQ(4242u, geom->m_modelSignature);
    EXPECT_EQ(2u, geom->m_lightCount);
    ASSERT_EQ(1u, geom->m_lightAnimCount);
    // Key times are stored as integers in units of 1/100000: 0.5 becomes 50000 and 1.25 becomes
    // 125000. The colour key takes 7 bytes, a four-byte time and three colour bytes, so the
    // intensity key after it starts at the odd offset 24 + 7.
    EXPECT_EQ(50000, MdlGet<int32_t>(geom->m_lightAnims[0] + 24));
    EXPECT_EQ(125000, MdlGet<int32_t>(geom->m_lightAnims[0] + 24 + 7));
    EXPECT_EQ(1u, geom->m_lightningSystemCount);
    // The single system [1, 2] accounts for two targets. The totals must agree with the sums over
    // the systems; a file where they differ is refused, as the "lightning sums" case shows.
    EXPECT_EQ(2u, geom->m_lightningTargetCount);
    EXPECT_EQ(1u, geom->m_collisionCount);
    EXPECT_NE(nullptr, geom->m_collisionGeosets[0]);
    EXPECT_EQ(1u, geom->m_block400Count);
    EXPECT_EQ(9u, MdlGet<uint32_t>(geom->m_block400));
    EXPECT_EQ(1u, geom->m_streakCount);
    EXPECT_EQ(1u, geom->m_visTrackCount);
    // Emitters sorted by key, with their cloud and their place in it; obstacle type 7 becomes 0.
    ASSERT_EQ(2u, geom->m_emitterCount);
    // Written as 5, 2 and stored as 2, 5. The parallel arrays of cloud and ordinal have to follow
    // the same sorting, which the checks at index 1 cover.
    EXPECT_EQ(2, geom->m_emitters[16]);
    EXPECT_EQ(5, geom->m_emitters[MDL_EMITTER_BYTES + 16]);
    EXPECT_EQ(0, geom->m_emitterClouds[1]);
    EXPECT_EQ(1, geom->m_emitterOrdinals[1]);
    // The obstacles share the block with the emitters and start right after the two of them. The
    // type word comes after five four-byte values, at 16 + 4 = 20.
    EXPECT_EQ(0u, MdlGet<uint32_t>(geom->m_emitters + 2 * MDL_EMITTER_BYTES + 16 + 4));
    // The cloud's material 1 is binary material 0.
    EXPECT_EQ(1u | 8u, geom->m_binaryMtls.mtls[0].flags);
    // Material values are translated on load, not copied: blend 8 in the file arrives as 11, and
    // render byte 2 as the flag 0x20000.
    EXPECT_EQ(11u, geom->m_layeredMtls.mtls[0].blendMode);
    EXPECT_EQ(0x20000u, geom->m_layeredMtls.mtls[0].renderFlags);
    EXPECT_STREQ("lightAmbient", geom->m_binaryMtls.consts[0].name);
    // The layered and the binary material both refer to texture 0, yet the name is held once.
    ASSERT_EQ(1u, geom->m_baseTexCount);
    EXPECT_STREQ(L"t.tex", geom->m_baseTexs[0]);
    ASSERT_EQ(1u, geom->m_amatPathCount);

    // Skeleton.
    ASSERT_EQ(2u, skel->m_seqCount) << "the skeleton was refused";
    EXPECT_EQ(5u, skel->m_seqs[0].key);
    // The sequence names events 0 up to but not including 2, hence two events. The second sequence
    // names none and gets a count of 0.
    EXPECT_EQ(2u, skel->m_seqs[0].eventCount);
    EXPECT_FLOAT_EQ(1.5f, skel->m_seqs[0].value);
    // Event times become seconds as floats: 200000 / 100000 = 2.0.
    EXPECT_FLOAT_EQ(2.0f, skel->m_seqs[0].events[1].time);
    EXPECT_EQ(4u, skel->m_seqs[0].events[1].value);
    EXPECT_EQ(0u, skel->m_seqs[1].eventCount);
    // The file holds a single cylinder, and every slot of the record takes its values. Slots that
    // were left at the default would show 36 in the first value.
    for (const auto& cylinder : skel->m_cylinders) {
        EXPECT_EQ(10.0f, cylinder[0]);
        EXPECT_EQ(100.0f, cylinder[1]);
    }
    EXPECT_EQ(3000.0f, skel->m_impostorDistance);
    EXPECT_EQ(MODEL_SKELETON_FLAG_IMPOSTOR | MODEL_SKELETON_FLAG_ANIMATED, skel->m_skeletonFlags);
    EXPECT_EQ(77u, skel->m_classFlags);
    ASSERT_EQ(1u, skel->m_geoAnimCount);
    EXPECT_EQ(1, skel->m_geoAnimFlags);
    // The key block starts with three 16-bit counts (positions 2, rotations 2, scales 1), 6 bytes
    // in all. Then come the position times (2 × 4 bytes), the position values (2 × 12), and the
    // rotation times and quaternions in the same manner. The second position time is therefore at
    // 6 + 4.
    const uint8_t* keys = skel->m_geoAnims[0].keys;
    EXPECT_EQ(2u, MdlGet<uint16_t>(keys));
    EXPECT_EQ(2u, MdlGet<uint16_t>(keys + 2));
    EXPECT_EQ(5000u, MdlGet<uint32_t>(keys + 6 + 4));
    const uint8_t* rotations = keys + 6 + 2 * 4 + 2 * 12;
    EXPECT_EQ(5000u, MdlGet<uint32_t>(rotations + 4));
    // The second key turns by about π/2 about x: its quaternion is (sin π/4, 0, 0, cos π/4).
    const uint8_t* quat = rotations + 8 + 16;
    // Signs are dropped because a quaternion and its negative describe the same rotation. The
    // stored 49151 lies 16383 above the midpoint 32768, half of the range on that side, which
    // stands for half of π.
    EXPECT_NEAR(0.70711f, std::fabs(FloatAt(quat)), 1e-3f);
    EXPECT_NEAR(0.70711f, std::fabs(FloatAt(quat + 12)), 1e-3f);
    // Sound effects: the one of variant 1 of key 9 has no sequence; the rest sorted by sequence, time.
    EXPECT_TRUE(HasLine(log, L"Sound effect missing sequence 9:1"));
    // Four effects were written and one dropped. The block begins with one sequence index per
    // effect, 3 × 4 = 12 bytes, and then holds records of 18 bytes in the same order. The two
    // effects of key 5 come first with index 0. The one whose key matches no sequence is kept,
    // marked MDL_SOUND_NO_SEQUENCE, and sorts last.
    ASSERT_EQ(3u, skel->m_soundEffectCount);
    EXPECT_EQ(1u, skel->m_soundRecordCount);
    EXPECT_EQ(0u, MdlGet<uint32_t>(skel->m_soundEffects));
    EXPECT_EQ(0u, MdlGet<uint32_t>(skel->m_soundEffects + 4));
    EXPECT_EQ(MDL_SOUND_NO_SEQUENCE, MdlGet<uint32_t>(skel->m_soundEffects + 8));
    EXPECT_EQ(5u, MdlGet<uint32_t>(skel->m_soundEffects + 12));    // time 5 before time 10
    EXPECT_EQ(10u, MdlGet<uint32_t>(skel->m_soundEffects + 12 + 18));
    EXPECT_EQ(1u, MdlGet<uint32_t>(skel->m_soundEffects + 12 + 18 + 4));
    EXPECT_EQ(1u, skel->m_colorTracks.count);
    EXPECT_EQ(1u, skel->m_scalarTracks.count);
    EXPECT_EQ(1u, skel->m_byteTracks.count);
    EXPECT_EQ(1u, skel->m_vectorTracks.count);
    EXPECT_EQ(1u, skel->m_cloudScaleTracks.count);
    EXPECT_EQ(1u, skel->m_texAnimCount);
    // Four bytes come before the times, and the times 0 and 10 lie next to each other, so the
    // second is at 4 + 4.
    EXPECT_EQ(10u, MdlGet<uint32_t>(skel->m_texAnims[0].keys + 4 + 4));
    EXPECT_EQ(1u, skel->m_spawnEventCount);
    EXPECT_EQ(1u, skel->m_spawnValues[0]);
    EXPECT_EQ(1u, skel->m_visTrackCount);
    EXPECT_EQ(1u, skel->m_nodeRefCount);
    EXPECT_EQ(1u, skel->m_actionPointCount);
    EXPECT_EQ(2u, skel->m_soundPathCount);
    EXPECT_EQ(1u, skel->m_spawnFileCount);

    // The collision-data stream.
    std::string collision = Get(400, MDL_STREAM_COLLISION);
    std::string info = MdlTestChunk(collision, MDL_CHUNK_INFO);
    ASSERT_EQ(12u, info.size());
    EXPECT_EQ(4096u, MdlGet<uint32_t>(reinterpret_cast<const uint8_t*>(info.data()) + 4));
    EXPECT_EQ(77u, MdlGet<uint32_t>(reinterpret_cast<const uint8_t*>(info.data()) + 8));
    // An 8-byte head and one record of four 32-bit words, 8 + 16 = 24. The planes chunk has 8 more
    // bytes before its one plane of 16.
    EXPECT_EQ(24u, MdlTestChunk(collision, MDL_CHUNK_RECORDS).size());
    EXPECT_EQ(8u + 16u, MdlTestChunk(collision, MDL_CHUNK_CYLINDERS).size());
    EXPECT_EQ(8u + 8u + 16u, MdlTestChunk(collision, MDL_CHUNK_PLANES).size());
    EXPECT_FALSE(HasLine(log, L"Model Decomp failed"));
}

// These rules are checked while the downloaded stage is expanded, so the load logs the failed
// expansion and leaves the refused record empty.
TEST_F(MdlLoadWorld, FilesBreakingTheRulesAreRefusedWithALogLine) {
    const std::string triangle = R"("positions": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0,1,2])";
    // Each case breaks one rule in an otherwise plain file. For example, the group claims 2
    // vertices of a geoset with 3, an index names vertex 3 when the last one is 2, and a sequence
    // ends at event 2 when the file has one event.
    struct Case {
        const char* what;
        std::string json;
        bool geometryRefused;   // else the skeleton is
        const wchar_t* line;
    } cases[] = {
        {"group sums", R"({"geometry": {"geosets": [{)" + triangle + R"(, "groups": [[2, [0]]]}]}, "skeleton": {}})",
         true, L"geoset group sums"},
        {"short runs",
         R"({"geometry": {"geosets": [{)" + triangle +
             R"(, "uvs": [[[0,0],[0,0],[0,0]]], "texBlock": "\u0001\u0000\u0001\u0000\u0001\u0000\u0001\u0000\u0000\u0000\u0000\u0000"}]}, "skeleton": {}})",
         true, L"runs shorter than the coordinates"},
        {"nine sets",
         R"({"geometry": {"geosets": [{)" + triangle + R"(, "uvs": [)" +
             [] {
                 // Builds nine comma-separated sets in place. Each has the right number of
                 // coordinates for the three vertices, so the number of sets is the one thing
                 // wrong.
                 std::string sets;
                 for (int i = 0; i < 9; ++i)
                     sets += std::string(i ? "," : "") + "[[0,0],[0,0],[0,0]]";
                 return sets;
             }() +
             R"(]}]}, "skeleton": {}})",
         true, L"texture-coordinate set count"},
        {"u16 count", R"({"geometry": {"collisionCount": 65536, "collision": []}, "skeleton": {}})", true,
         L"collision layer count"},
        {"lightning sums", R"({"geometry": {"lightning": {"systems": [[1, 2]], "sources": 2}}, "skeleton": {}})", true,
         L"lightning counts differ from the systems' sums"},
        {"unsorted sequences", R"({"skeleton": {"sequences": [{"key": 9}, {"key": 5}]}})", false,
         L"sequences not in ascending order of key"},
        {"index past the vertices", R"({"geometry": {"geosets": [{"positions": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0,1,3]}]}, "skeleton": {}})",
         true, L"geoset index beyond the vertices"},
        {"sequence events", R"({"skeleton": {"events": [[1, 1]], "sequences": [{"key": 5, "first": 0, "endEvent": 2}]}})",
         false, L"sequence events outside the events"},
        {"sequence key 0", R"({"skeleton": {"sequences": [{"key": 0}]}})", false, L"sequence key 0"},
    };
    uint32_t id = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that a line logged by an earlier case cannot satisfy this
        // one.
        CTestLogCapture log;
        CMdlGeom* geom = nullptr;
        CMdlSkel* skel = nullptr;
        // A fresh id for every case: under a repeated name the cache would hand back the earlier
        // record instead of reading the new file.
        Load(++id, c.json, &geom, &skel);
        EXPECT_TRUE(HasLine(log, c.line));
        EXPECT_TRUE(HasLine(log, L"Model Decomp failed on"));
        if (c.geometryRefused) {
            // A refusal drops the whole geometry, not just the part at fault: a bad geoset leaves
            // no collision layers or lightning behind, and bad lightning leaves no geosets.
            EXPECT_EQ(0u, geom->m_geoCount);
            EXPECT_EQ(0u, geom->m_collisionCount);
            EXPECT_EQ(0u, geom->m_lightningSystemCount);
        } else {
            EXPECT_EQ(0u, skel->m_seqCount);
        }
    }
}

// Unlike the rules above, these pass the expansion and are caught only when the bloated chunk is
// read. The test therefore runs the two steps by hand, which also gives it the read code that
// MdlLoad merely logs.
TEST_F(MdlLoadWorld, MaterialsAndCloudsNamingWhatIsNotThereAreRefusedAtLoad) {
    // The references point past what the file holds: texture 3 without any textures, cloud
    // material 0 without any materials, and 3 emitters for a cloud when 2 are stored. The
    // constants break a count instead: the material claims 1 and the file has 2.
    struct Case {
        const char* what;
        const char* geometry;
        uint32_t code;
        const wchar_t* line;
    } cases[] = {
        {"AMAT shader", R"({"layered": [{"shader": 8, "layers": [{"flags": 16}]}]})", MDL_LOAD_MATERIALS,
         L"names the AMAT shader"},
        {"slot -4", R"({"layered": [{"layers": [{"flags": 16, "slot": -4}]}]})", MDL_LOAD_MATERIALS,
         L"texture-array slot -4 out of range"},
        {"projected layer with a transform", R"({"layered": [{"layers": [{"flags": 16, "slot": -1, "hash": 7}]}]})",
         MDL_LOAD_MATERIALS, L"a projected layer carries a texture transform"},
        {"cloud material", R"({"clouds": {"clouds": [{"material": 0}], "emitters": [1]}})", MDL_LOAD_CLOUDS,
         L"names material 0, which does not exist"},
        {"cloud emitters", R"({"binary": [{}], "clouds": {"clouds": [{"material": 0, "emitters": 3}], "emitters": [1, 2]}})",
         MDL_LOAD_CLOUDS, L"clouds name more emitters than the file holds"},
        {"texture reference", R"({"layered": [{"layers": [{"flags": 1, "ref": 3}]}]})", MDL_LOAD_MATERIALS, nullptr},
        {"constant counts", R"({"binary": [{"constCount": 1, "consts": [{"name": "a"}, {"name": "b"}]}]})",
         MDL_LOAD_MATERIALS, L"binary material counts do not add up"},
    };
    uint32_t id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = MdlTestWrite(std::string(R"({"geometry": )") + c.geometry + "}");
        std::string downloaded = MdlTestChunk(file, MDL_CHUNK_GEOMETRY_DL);
        TArray<uint8_t> bloated;
        uint32_t classFlags = 0;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(downloaded.data());
        // The expansion has to succeed, otherwise the case would stop here and never reach the
        // loader check it was written for.
        ASSERT_TRUE(IMdlDecompGeometry(data, data + downloaded.size(), &bloated, &classFlags));
        CTestLogCapture log;
        // The record is made directly instead of through MdlLoad, so the test owns its release and
        // destroys it at the end of the case.
        CMdlGeom* geom = MdlGeomRecordCreate(IdName(++id).c_str());
        EXPECT_EQ(c.code, MdlLoadGeometryChunk(geom, bloated.Ptr(), bloated.Count()));
        if (c.line) {
            EXPECT_TRUE(HasLine(log, c.line));
        }
        // Materials read before the failure must not remain. The cloud cases fail after valid
        // materials may have been taken in, and the record still has to come out empty.
        EXPECT_EQ(0u, geom->m_layeredMtls.mtlCount);
        EXPECT_EQ(0u, geom->m_cloudCount);
        MdlRecordDestroy(geom);
    }
}

// Each row sits on one side of a threshold: 99 triangles give 297 indices, just short, and 100
// give 300, enough. The last row has enough triangles but a cylinder top of 1.5, below the
// required 2.
TEST_F(MdlLoadWorld, ImpostorsNeedEnoughTrianglesOrElementsAndATallCylinder) {
    struct Case {
        uint32_t triangles;
        float top;
        bool impostor;
    } cases[] = {
        {99, 72, false},    // 297 level-2 indices, one element
        {100, 72, true},    // 300
        {100, 1.5f, false}, // a cylinder lower than 2
    };
    uint32_t id = 800;
    for (const Case& c : cases) {
        std::string indices;
        // The same triangle repeated: only the number of indices counts. No error bounds are
        // given, so level 2 keeps level 0's indices and has exactly 3 per triangle.
        for (uint32_t t = 0; t < c.triangles; ++t)
            indices += std::string(t ? "," : "") + "0,1,2";
        std::string json = R"({"geometry": {"geosets": [{"positions": [[0,0,0],[1,0,0],[0,1,0]], "indices": [)" +
                           indices + R"(]}]}, "skeleton": {"flags": 4, "cylinders": [[0, 36, )" +
                           std::to_string(c.top) + R"(, 0]]}})";
        CMdlGeom* geom = nullptr;
        CMdlSkel* skel = nullptr;
        Load(++id, json, &geom, &skel);
        // Makes sure the geometry was accepted. Otherwise a missing impostor flag could come from
        // a refused file and the negative rows would pass for the wrong reason.
        ASSERT_EQ(1u, geom->m_geoCount);
        EXPECT_EQ(c.impostor, (skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) != 0) << c.triangles;
    }
}

TEST_F(MdlLoadWorld, ShortChunksExpandToNothingAndLoadEmpty) {
    CTestLogCapture log;
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    // The chunks are given as raw bytes too short to describe any content. That counts as an empty
    // model and not as an error, so no line with "failed" may appear.
    Load(900, R"({"raw": {"3000": "26000000", "3001": "26000000", "3007": "01000000", "3002": "0200000000000000"}})",
         &geom, &skel);
    EXPECT_EQ(0u, geom->m_geoCount);
    EXPECT_EQ(0u, skel->m_seqCount);
    // An empty skeleton record still has usable cylinders: the slots keep their default of 36.
    EXPECT_EQ(36.0f, skel->m_cylinders[1][0]);
    EXPECT_FALSE(HasLine(log, L"failed"));
    std::string bloated = Get(900, MDL_STREAM_BLOATED);
    EXPECT_TRUE(MdlTestChunk(bloated, MDL_CHUNK_GEOMETRY).empty());
    EXPECT_TRUE(MdlTestChunk(bloated, MDL_CHUNK_SKELETON).empty());
    std::string collision = Get(900, MDL_STREAM_COLLISION);
    // The length is passed explicitly because the expected bytes contain zeros, at which a plain
    // literal would end.
    EXPECT_EQ(std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12), MdlTestChunk(collision, MDL_CHUNK_INFO));
    EXPECT_EQ(std::string("\x02\0\0\0\0\0\0\0", 8), MdlTestChunk(collision, MDL_CHUNK_RECORDS));
    EXPECT_TRUE(MdlTestChunk(collision, MDL_CHUNK_PLANES).empty());

    // A 3002 of another version and planes without records are failures.
    std::string file = MdlTestWrite(R"({"raw": {"3002": "0300000000000000", "3007": "0100000000000000"}})");
    Put(901, 0, file);
    // MdlDecompFile answers 0 for a failure and 1 otherwise. Both lines are expected from this one
    // call, so a bad chunk does not keep the other from being checked.
    EXPECT_EQ(0u, MdlDecompFile(901, uint32_t(file.size()), file.data(), nullptr));
    EXPECT_TRUE(HasLine(log, L"chunk 3002"));
    EXPECT_TRUE(HasLine(log, L"chunk 3007"));
}

TEST_F(MdlLoadWorld, AFileEndingInAChunkCutShortLoadsTheChunksBeforeIt) {
    const std::string file = MdlTestWrite(R"({"skeleton": {"sequences": [{"key": 5}]}})");
    // The first tail is too short even for a chunk header of 8 bytes. The second has a whole
    // header, id 3000 and a length of 255, but only 3 bytes of data behind it. The explicit length
    // 11 is 8 + 3, needed because of the zeros inside.
    const std::string tails[] = {"abc", std::string("\xB8\x0B\0\0\xFF\0\0\0xyz", 11)};
    uint32_t id = 950;
    for (const std::string& tail : tails) {
        SCOPED_TRACE(id);
        Put(++id, 0, file + tail);
        CMdlGeom* geom = nullptr;
        CMdlSkel* skel = nullptr;
        MdlLoad(IdName(id).c_str(), &geom, &skel, nullptr);
        ASSERT_NE(skel, nullptr);
        // The incomplete tail ends the reading of chunks but does not spoil the complete skeleton
        // chunk before it.
        EXPECT_EQ(1u, skel->m_seqCount);
    }
}

TEST_F(MdlLoadWorld, StreamsThatCannotBeOpenedForWritingAreAFailure) {
    std::string file = MdlTestWrite(R"({"skeleton": {}})");
    Put(77, 0, file);
    // The switch stays on until it is turned off, so it is reset right after the call. Otherwise
    // the last expansion in this test, which must succeed, would fail as well.
    MdlDecompTestFailStreamOpens(true);
    uint32_t result = MdlDecompFile(77, uint32_t(file.size()), file.data(), nullptr);
    MdlDecompTestFailStreamOpens(false);
    EXPECT_EQ(0u, result);
    // A failed expansion must not leave a stream behind, because a bloated stage that exists is
    // read as it is and the file would not be expanded again.
    EXPECT_FALSE(FileExistsId(nullptr, 77, MDL_STREAM_BLOATED));
    EXPECT_FALSE(FileExistsId(nullptr, 77, MDL_STREAM_COLLISION));
    // Data that is no model file is left alone, and that is no failure.
    EXPECT_EQ(1u, MdlDecompFile(77, 5, "hello", nullptr));
    EXPECT_EQ(1u, MdlDecompFile(77, uint32_t(file.size()), file.data(), nullptr));
    EXPECT_TRUE(FileExistsId(nullptr, 77, MDL_STREAM_BLOATED));
}

}  // namespace

namespace {

// A JSON array of `count` events at times 0, 1000, 2000 and so on, each with value 1. Used where
// only the number of events matters.
std::string Events(uint32_t count) {
    std::string events;
    for (uint32_t i = 0; i < count; ++i)
        events += std::string(i ? "," : "") + "[" + std::to_string(1000 * i) + ", 1]";
    return "[" + events + "]";
}

class MdlAnimCombine : public MdlLoadWorld {
protected:
    // Writes `json` as file `id` and expands it, as the download client does.
    void Expand(uint32_t id, const std::string& json) {
        std::string file = MdlTestWrite(json);
        Put(id, 0, file);
        MdlDecompFile(id, uint32_t(file.size()), file.data(), nullptr);
    }
    // The bloated stream of `id` with chunk 4008 replaced by `names`.
    std::string WithLineage(uint32_t id, const std::vector<std::wstring>& names) {
        std::string bloated = Get(id, MDL_STREAM_BLOATED);
        HRiff riff = RiffOpen(RIFF_CREATE_WRITE, uint32_t(bloated.size()), bloated.data());
        // A plain EXPECT, because the fatal ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(riff);
        TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, MDL_CHUNK_ANIMS);
        // The chunk is a 32-bit count followed by the names. Every name is written with its
        // terminating zero, 2 × (length + 1) bytes, since a reader finds the end of a string only
        // by that zero.
        MdlAppendValue<uint32_t>(chunk, uint32_t(names.size()));
        for (const std::wstring& name : names)
            MdlAppend(chunk, name.c_str(), 2 * (name.size() + 1));
        // The chunk is unlocked before the file is saved, so that what was written to it is
        // complete when RiffSave gathers the chunks.
        RiffChunkWriteUnlock(riff, MDL_CHUNK_ANIMS);
        TArray<uint8_t> saved;
        RiffSave(riff, &saved);
        HandleClose(riff);
        return std::string(reinterpret_cast<const char*>(saved.Ptr()), saved.Count());
    }
};

// File 500 has keys 5 and 6, 501 has 5 and 7, 502 has 8 and 503 has 3. Key 8 falls away with its
// file because of the signature, and the second key 5 loses to the model's own, which leaves 3, 5,
// 6, 7 in ascending order.
TEST_F(MdlAnimCombine, AnimationFilesAddTheirSequencesDepthFirstAndTheFirstKeyWins) {
    CTestLogCapture log;
    // B names A and itself: neither is combined twice. C's signature differs from A's.
    Expand(501, R"({"anims": [{"id": 500}, {"id": 501}],
                   "skeleton": {"events": [[7, 7]], "sequences": [{"key": 5, "endEvent": 1}, {"key": 7, "first": 0, "endEvent": 1}]}})");
    Expand(502, R"({"skeleton": {"signature": 39321, "sequences": [{"key": 8}]}})");
    Expand(503, R"({"skeleton": {"sequences": [{"key": 3}]}})");
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    Load(500, R"({"anims": [{"id": 501}, "walk.mdl", {"id": 502}, {"id": 503}],
                  "skeleton": {"events": [[5, 1], [6, 2]], "sequences": [{"key": 5, "endEvent": 2}, {"key": 6}]}})",
         &geom, &skel);
    ASSERT_EQ(4u, skel->m_seqCount);
    const uint32_t keys[4] = {3, 5, 6, 7};
    // Index 0 is the model itself, and a combined file gets its place in the lineage plus one: 501
    // is 1 and 503 is 2. The skipped path and the refused 502 use up no index.
    const uint32_t skels[4] = {2, 0, 0, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(keys[i], skel->m_seqs[i].key);
        EXPECT_EQ(skels[i], skel->m_seqs[i].skelIndex);
    }
    // Two events show that key 5 came from the model; the version in 501 has only one.
    EXPECT_EQ(2u, skel->m_seqs[1].eventCount);
    EXPECT_FLOAT_EQ(0.00006f, skel->m_seqs[1].events[1].time);
    ASSERT_EQ(1u, skel->m_seqs[3].eventCount);
    // The event must still be the one from file 501, although the events of both files now belong
    // to one combined skeleton.
    EXPECT_EQ(7u, skel->m_seqs[3].events[0].value);
    ASSERT_EQ(2u, skel->m_lineageCount);
    EXPECT_EQ(IdName(501), skel->m_lineageNames[0]);
    EXPECT_EQ(IdName(503), skel->m_lineageNames[1]);
    // Combining does not alter the animation file's own record: it keeps both of its sequences,
    // including the key 5 that lost.
    EXPECT_EQ(2u, skel->m_lineage[0]->m_seqCount);
    EXPECT_TRUE(HasLine(log, L"animation file 'walk.mdl' is not an archive file; skipped"));
    EXPECT_TRUE(HasLine(log, L"MdlBloat: Model signatures differ"));
}

TEST_F(MdlAnimCombine, SequencesPastEventIndex255GetNoEvents) {
    CTestLogCapture log;
    Expand(511, R"({"skeleton": {"events": )" + Events(100) + R"(, "sequences": [{"key": 2, "endEvent": 100}]}})");
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    // The model brings 200 events and the animation file 100 more, together 300 and past the limit
    // of 255. The added sequence is still combined, but with no events, and the event count stays
    // at the model's 200.
    Load(510, R"({"anims": [{"id": 511}], "skeleton": {"events": )" + Events(200) +
                  R"(, "sequences": [{"key": 1, "endEvent": 200}]}})",
         &geom, &skel);
    ASSERT_EQ(2u, skel->m_seqCount);
    EXPECT_EQ(200u, skel->m_seqs[0].eventCount);
    EXPECT_EQ(0u, skel->m_seqs[1].eventCount);
    EXPECT_EQ(200u, skel->m_eventCount);
    EXPECT_TRUE(HasLine(log, L"more than 255 combined events"));
}

TEST_F(MdlAnimCombine, LineageNamesArchiveIdsForArchiveModelsAndPlainRelativePathsForPathModels) {
    Expand(520, R"({"skeleton": {"sequences": [{"key": 5}]}})");
    Expand(521, R"({"skeleton": {"sequences": [{"key": 6}]}})");
    std::wstring folder = TestScratchFolder();
    // A path is opened as it is, without expansion, so the file on disk has to hold the bloated
    // stage already.
    ASSERT_TRUE(TestWriteFile(folder + L"anim.mdl", Get(521, MDL_STREAM_BLOATED)));
    // The refused names cover a leading "..", a drive with a root, a root alone, a drive without a
    // root, and ".." further inside the path. The last one would lead back into the same folder
    // and is refused all the same.
    struct Case {
        const wchar_t* name;
        bool loads;
    } cases[] = {
        {L"anim.mdl", true},         {L"missing.mdl", false},  {L"..\\anim.mdl", false}, {L"C:\\anim.mdl", false},
        {L"\\anim.mdl", false},      {L"C:anim.mdl", false},   {L"sub\\..\\anim.mdl", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        CTestLogCapture log;
        // A new file name for every case, because the cache knows path models by their path and
        // would return the skeleton of the case before.
        std::wstring path = folder + L"model" + std::to_wstring(n++) + L".mdl";
        ASSERT_TRUE(TestWriteFile(path, WithLineage(520, {c.name})));
        CMdlSkel* skel = nullptr;
        // No geometry slot is given, so only the skeleton record is asked for.
        MdlLoad(path.c_str(), nullptr, &skel, nullptr);
        if (c.loads) {
            ASSERT_EQ(1u, skel->m_lineageCount);
            EXPECT_EQ(1u, skel->m_lineage[0]->m_seqCount);
            EXPECT_EQ(5u, skel->m_seqs[0].key);
        } else {
            // One animation file that cannot be used empties the whole skeleton, even though the
            // model's own sequence with key 5 was valid.
            EXPECT_EQ(0u, skel->m_seqCount) << std::string(c.name, c.name + wcslen(c.name));
            // A file that is not there has no sequences (2); a name of the wrong form is refused.
            bool missing = std::wstring(c.name) == L"missing.mdl";
            EXPECT_TRUE(HasLine(log, missing ? L"(2)" : L"may not be named so"));
            EXPECT_TRUE(missing || HasLine(log, L"(4)"));
        }
    }

    // An archive model naming a path is refused, expanded again and read without it.
    CTestLogCapture log;
    // Only the bloated stage is replaced. The downloaded stage still names no animation files, so
    // expanding it again gives a skeleton with its one sequence and an empty lineage.
    Put(520, MDL_STREAM_BLOATED, WithLineage(520, {L"anim.mdl"}));
    CMdlSkel* skel = nullptr;
    MdlLoad(IdName(520).c_str(), nullptr, &skel, nullptr);
    EXPECT_TRUE(HasLine(log, L"may not be named so"));
    EXPECT_TRUE(HasLine(log, L"Model: rebloating"));
    EXPECT_EQ(1u, skel->m_seqCount);
    EXPECT_EQ(0u, skel->m_lineageCount);
}

}  // namespace

namespace {

// Spheres and tori made by openscad, turned into OBJ meshes by assimp, written as model files,
// expanded and loaded: the vertices are the meshes' own.
TEST_F(MdlLoadWorld, OpenscadShapesArriveWithTheirPositions) {
    struct Shape {
        const char* scad;
    } shapes[] = {
        {"sphere(r=10, $fn=20);"},
        {"rotate_extrude($fn=24) translate([10,0,0]) circle(r=3, $fn=12);"},
    };
    uint32_t id = 950;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.scad);
        // The tools' own messages are sent to /dev/null so that the output holds nothing but the
        // OBJ text that is parsed below.
        LinuxResult obj = LinuxRun({"openscad", "assimp-utils"},
                                   "printf '%s\\n' " + LinuxQuote(shape.scad) +
                                       " > m.scad && openscad -o m.stl m.scad >/dev/null 2>&1 && "
                                       "assimp export m.stl m.obj >/dev/null && cat m.obj");
        ASSERT_EQ(0, obj.exitCode) << obj.err;
        std::vector<std::array<float, 3>> positions;
        size_t faces = 0;
        std::istringstream lines(obj.out);
        for (std::string line; std::getline(lines, line);) {
            // The blank after the "v" matters: it keeps out the "vn" and "vt" lines for normals
            // and texture coordinates.
            if (line.rfind("v ", 0) == 0) {
                std::array<float, 3> p;
                ASSERT_EQ(3, std::sscanf(line.c_str() + 2, "%f %f %f", &p[0], &p[1], &p[2]));
                positions.push_back(p);
            } else if (line.rfind("f ", 0) == 0) {
                ++faces;
            }
        }
        // Guards against a mesh that was not parsed: with no positions, the comparison loops below
        // would have nothing to check.
        ASSERT_GT(positions.size(), 100u);
        LinuxResult model = LinuxRun({"python3"},
                                     "cat > m.obj && python3 " +
                                         LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/mdlwriter/mdlwriter.py") +
                                         " --obj m.obj - --sets 1",
                                     obj.out);
        ASSERT_EQ(0, model.exitCode) << model.err;
        Put(++id, 0, model.out);
        CMdlGeom* geom = nullptr;
        MdlLoad(IdName(id).c_str(), &geom, nullptr, nullptr);
        ASSERT_EQ(1u, geom->m_geoCount);
        const MdlGeoHdr* hdr = reinterpret_cast<const MdlGeoHdr*>(geom->m_geoHdrs[0]);
        ASSERT_EQ(positions.size(), hdr->vertexCount);
        EXPECT_EQ(3 * faces, hdr->indexCount[0]);
        uint32_t stride = GrFvfGetVertexSize(hdr->vertexFormat);
        // The mesh is written without error bounds, so the reduced levels share level 0's indices
        // and the vertices start right after that one array.
        const uint8_t* vertices = geom->m_geoHdrs[0] + MDL_GEO_HDR_BYTES + 2 * size_t(hdr->indexCount[0]);
        for (size_t v = 0; v < positions.size(); ++v) {
            for (int c = 0; c < 3; ++c)
                ASSERT_FLOAT_EQ(positions[v][c], FloatAt(vertices + v * stride + 4 * c)) << v;
            // A unit normal, as the packed code keeps it.
            float length = 0;
            // The sum of squares is compared with 1 directly; a unit vector needs no square root
            // for this.
            for (int c = 0; c < 3; ++c)
                length += FloatAt(vertices + v * stride + 12 + 4 * c) * FloatAt(vertices + v * stride + 12 + 4 * c);
            EXPECT_NEAR(1.0f, length, 2e-3f);
        }
    }
}

}  // namespace

namespace {

// For a type 5 file the first call writes the bloated stage and hands back a state. A second call
// with that state writes the images and sets the state to null, which tells the caller that the
// work is done.
TEST_F(MdlLoadWorld, InterfaceImagesOfTypeFiveFilesTakeASecondCallWithAState) {
    std::string file = MdlTestWrite(R"({"type": 5, "skeleton": {}, "ui": ["01020304", "0506"]})");
    Put(960, 0, file);
    MdlDecompState* state = nullptr;
    EXPECT_EQ(1u, MdlDecompFile(960, uint32_t(file.size()), file.data(), &state));
    ASSERT_NE(nullptr, state);
    EXPECT_FALSE(Get(960, MDL_STREAM_BLOATED).empty());
    // Still empty here: the images must not appear before the second call.
    EXPECT_TRUE(Get(960, MDL_STREAM_UI_IMAGE).empty());
    EXPECT_EQ(1u, MdlDecompFile(960, uint32_t(file.size()), file.data(), &state));
    EXPECT_EQ(nullptr, state);
    // The streams hold the pictures without the chunks' header.
    EXPECT_EQ("\x01\x02\x03\x04", Get(960, MDL_STREAM_UI_IMAGE));
    EXPECT_EQ("\x05\x06", Get(960, MDL_STREAM_UI_IMAGE2));
    // Type 2 files are done in one call, and the images can be unpacked on their own.
    ASSERT_TRUE(FileDeleteId(nullptr, 960));
    Put(960, 0, file);
    EXPECT_TRUE(IMdlDecompUnpackUiImpostor(960));
    EXPECT_EQ("\x05\x06", Get(960, MDL_STREAM_UI_IMAGE2));
    std::string plain = MdlTestWrite(R"({"skeleton": {}})");
    EXPECT_EQ(1u, MdlDecompFile(961, uint32_t(plain.size()), plain.data(), &state));
    EXPECT_EQ(nullptr, state);
}

}  // namespace

namespace {

// A bumpy height field of n × n vertices as JSON, with seam records on `seams` vertices.
std::string Terrain(uint32_t n, const std::vector<uint32_t>& seams, uint32_t flags, float bound1, float bound2) {
    std::ostringstream json;
    json << R"({"geometry": {"bound1": )" << bound1 << R"(, "bound2": )" << bound2 << R"(, "geosets": [{"flags": )"
         << flags << R"(, "positions": [)";
    // A fixed seed gives the same terrain on every run, so the reduction has the same input each
    // time. The generator relies on unsigned arithmetic wrapping around.
    uint32_t state = 12345;
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            state = state * 1103515245 + 12345;
            // A smooth wave with noise of less than 0.02 on top. The surface is therefore nowhere
            // quite flat, and what can be removed depends on the error bounds.
            float height = 0.5f * std::sin(0.7f * float(x)) * std::cos(0.5f * float(y)) + float(state >> 16) / 65536.0f * 0.02f;
            json << (x || y ? "," : "") << "[" << x << "," << y << "," << height << "]";
        }
    }
    json << R"(], "uvs": [[)";
    for (uint32_t i = 0; i < n * n; ++i)
        json << (i ? "," : "") << "[" << float(i % n) / float(n) << "," << float(i / n) / float(n) << "]";
    json << R"(]], "indices": [)";
    bool first = true;
    for (uint32_t y = 0; y + 1 < n; ++y) {
        for (uint32_t x = 0; x + 1 < n; ++x) {
            // Vertices are numbered row by row, y × n + x. Each grid square gives the triangles a,
            // b, c and c, b, d, which share the edge b–c and run the same way round.
            uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            json << (first ? "" : ",") << a << "," << b << "," << c << "," << c << "," << b << "," << d;
            first = false;
        }
    }
    json << R"(], "seams": [)";
    for (size_t i = 0; i < seams.size(); ++i)
        json << (i ? "," : "") << "[" << seams[i] << ",0,0]";
    json << "]}]}}";
    return json.str();
}

// Finds a level's indices by walking the record: a level with the same count as the one before it
// is not stored and shares that array. With counts 3174, 2000 and 2000, for instance, levels 1 and
// 2 both point right after level 0's 3174 indices.
const uint16_t* LevelIndices(const uint8_t* record, uint32_t level) {
    const MdlGeoHdr* hdr = reinterpret_cast<const MdlGeoHdr*>(record);
    const uint8_t* at = record + MDL_GEO_HDR_BYTES;
    const uint8_t* levels[3] = {at, at, at};
    at += 2 * size_t(hdr->indexCount[0]);
    if (hdr->indexCount[1] != hdr->indexCount[0]) {
        levels[1] = at;
        at += 2 * size_t(hdr->indexCount[1]);
    }
    // Level 2 starts out as level 1, which may itself be level 0, and moves on only when its count
    // differs. Then its array follows the last one stored.
    levels[2] = levels[1];
    if (hdr->indexCount[2] != hdr->indexCount[1])
        levels[2] = at;
    return reinterpret_cast<const uint16_t*>(levels[level]);
}

TEST_F(MdlLoadWorld, ReducedLevelsAreKeptBelowNineTenthsAndKeepTheirLockedVertices) {
    const uint32_t n = 24;
    const std::vector<uint32_t> seams = {5, 100, 250, 301, 470};
    // The middle rows have equal bounds and differ only in flags: 0x2 alone holds back level 1 but
    // not level 2, and adding 0x4 holds back level 2 as well.
    struct Case {
        uint32_t flags;
        float bound1, bound2;
        bool reduced1, reduced2;
    } cases[] = {
        {0, 0.2f, 2.0f, true, true},
        {0x2 | 0x4, 0.02f, 0.5f, false, false},   // never reduced
        {0x2, 0.02f, 0.5f, false, true},
        {0, 1e-12f, 1e-12f, false, false},        // too little to remove: only level 0 is stored
    };
    uint32_t id = 970;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CMdlGeom* geom = nullptr;
        Put(++id, 0, MdlTestWrite(Terrain(n, seams, c.flags, c.bound1, c.bound2)));
        MdlLoad(IdName(id).c_str(), &geom, nullptr, nullptr);
        ASSERT_EQ(1u, geom->m_geoCount);
        const uint8_t* record = geom->m_geoHdrs[0];
        const MdlGeoHdr* hdr = reinterpret_cast<const MdlGeoHdr*>(record);
        uint32_t level0 = hdr->indexCount[0];
        // 23 × 23 squares of two triangles make 3174 indices, so the full level is stored
        // untouched.
        EXPECT_EQ(6u * (n - 1) * (n - 1), level0);
        EXPECT_EQ(c.reduced1, hdr->indexCount[1] != level0);
        EXPECT_EQ(c.reduced2, hdr->indexCount[2] != hdr->indexCount[1]);
        for (uint32_t level = 1; level < 3; ++level) {
            uint32_t count = hdr->indexCount[level];
            if (count == level0)
                continue;
            // Whole-number form of "less than nine tenths": of 3174 indices a reduced level may
            // keep at most 2856, since 28560 is below 28566 and the next count is not.
            EXPECT_LT(uint64_t(count) * 10, uint64_t(level0) * 9);
            const uint16_t* indices = LevelIndices(record, level);
            for (uint32_t seam : seams) {
                // A vertex with a seam record must survive the reduction, so some index of the
                // level still has to name it.
                bool used = false;
                for (uint32_t i = 0; i < count && !used; ++i)
                    used = MdlGet<uint16_t>(reinterpret_cast<const uint8_t*>(indices + i)) == seam;
                EXPECT_TRUE(used) << "locked vertex " << seam << " left level " << level;
            }
        }
    }
}

}  // namespace

namespace {

// The size includes the four-byte header: a count of n gives 4 + 2n bytes. It is computed in 64
// bits so that a huge count read from a file cannot wrap round to a small size.
uint64_t WordCountedSize(const uint8_t* header, void*) {
    return 4 + 2ull * MdlGet<uint32_t>(header);
}

TEST(MdlLoadReading, BlocksStringsAndRecordsAreTakenOnlyWhenTheyFit) {
    const uint8_t bytes[] = {1, 0, 0, 0, 0xAA, 0xBB, 2, 0, 0, 0, 1, 2, 3, 4};
    const uint8_t* cursor = bytes;
    // Four bytes are asked for where three remain. The cursor stays put on failure, so a caller
    // can tell that nothing was taken.
    EXPECT_EQ(nullptr, MdlLoadBlock(&cursor, bytes + 3, 4));
    EXPECT_EQ(bytes, cursor);
    // The records are 4 + 2 × 1 = 6 and 4 + 2 × 2 = 8 bytes long, which uses up the 14 bytes
    // exactly and leaves the cursor at the end.
    uint8_t** records = MdlLoadRecords(&cursor, bytes + sizeof(bytes), 2, 4, WordCountedSize, nullptr);
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(bytes + sizeof(bytes), cursor);
    EXPECT_EQ(0xBB, records[0][5]);
    EXPECT_EQ(4, records[1][7]);
    // One call frees the pointer table and the copied records, because they share a single
    // allocation.
    MemFree(records);
    cursor = bytes;
    // One byte less and the second record no longer fits. The first one is not handed out either,
    // and the cursor stays at the start.
    EXPECT_EQ(nullptr, MdlLoadRecords(&cursor, bytes + sizeof(bytes) - 1, 2, 4, WordCountedSize, nullptr));
    EXPECT_EQ(bytes, cursor);

    const wchar_t text[] = L"ab\0c\0d";
    const uint8_t* start = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* at = start;
    // The range stops 2 bytes early to leave out the zero that ends the literal, so "d" has no
    // terminator within it. The two strings before it take 6 and 4 bytes, which puts the cursor at
    // 10.
    wchar_t** strings = MdlLoadStrings(&at, start + sizeof(text) - 2, 2);
    ASSERT_NE(nullptr, strings);
    EXPECT_STREQ(L"ab", strings[0]);
    EXPECT_STREQ(L"c", strings[1]);
    EXPECT_EQ(start + 10, at);
    MemFree(strings);
    at = start;
    EXPECT_EQ(nullptr, MdlLoadStrings(&at, start + sizeof(text) - 2, 3));   // "d" has no terminator in range
    EXPECT_EQ(start, at);
}

}  // namespace

namespace {

TEST_F(MdlLoadWorld, OpenBloatedExpandsAFileThatHasOnlyItsDownloadedStage) {
    Put(980, 0, MdlTestWrite(R"({"skeleton": {}})"));
    // Asking to write never expands.
    HFile file = MdlOpenBloated(IdName(980).c_str(), FILE_OPEN_WRITE);
    ASSERT_NE(nullptr, file);
    HandleClose(file);
    EXPECT_FALSE(FileExistsId(nullptr, 980, MDL_STREAM_BLOATED));
    // The same file opened for reading: now the missing stage is produced first, and the handle
    // gives the expanded data.
    file = MdlOpenBloated(IdName(980).c_str(), FILE_OPEN_READ);
    ASSERT_NE(nullptr, file);
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    // The bytes are copied out while the lock is held, because the locked pointer is not to be
    // used after FileUnlockData.
    std::string bloated(static_cast<const char*>(data), bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    EXPECT_FALSE(MdlTestChunk(bloated, MDL_CHUNK_SKELETON).empty());
    // With neither stage present there is nothing to expand, so the answer is null; a path that
    // does not exist gives the same.
    EXPECT_EQ(nullptr, MdlOpenBloated(IdName(981).c_str(), FILE_OPEN_READ));
    EXPECT_EQ(nullptr, MdlOpenBloated((TestScratchFolder() + L"none.mdl").c_str(), FILE_OPEN_READ));
}

}  // namespace
