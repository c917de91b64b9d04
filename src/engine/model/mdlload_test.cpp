// Model files written by the outside writer, expanded and loaded: what the writer wrote arrives in
// the records, and files that break the format's rules are refused with a log line, never asserted on.
#include "engine/model/mdlload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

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

class MdlLoadWorld : public MdlTestWorld {
protected:
    void TearDown() override {
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    // Writes `json` as archive file `id` and loads both records.
    void Load(uint32_t id, const std::string& json, CMdlGeom** geom, CMdlSkel** skel) {
        Put(id, 0, MdlTestWrite(json));
        MdlLoad(IdName(id).c_str(), geom, skel, nullptr);
    }
    static bool HasLine(const CTestLogCapture& log, const std::wstring& part) {
        for (const std::wstring& line : log.Lines()) {
            if (line.find(part) != std::wstring::npos)
                return true;
        }
        return false;
    }
};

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
    EXPECT_EQ(1u | 0x10000u, hdr->mtlAndFlags);
    EXPECT_EQ(6u, hdr->indexCount[0]);
    EXPECT_EQ(6u, hdr->indexCount[2]);   // nothing to reduce without error bounds
    EXPECT_EQ(4u, hdr->vertexCount);
    const uint32_t format = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_TEXCOORDS(2);
    EXPECT_EQ(format, hdr->vertexFormat);
    EXPECT_EQ(2u, hdr->groupCount);
    EXPECT_EQ(3u, hdr->transformCount);
    EXPECT_EQ(2u, hdr->seamCount);
    const uint32_t stride = GrFvfGetVertexSize(format);
    const uint8_t* vertices = geom->m_geoHdrs[0] + MDL_GEO_HDR_BYTES + 12;
    const float positions[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0.5f}};
    const float normals[4][3] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {0, 0.6f, -0.8f}};
    const float uv0[4][2] = {{0.5f, 0.25f}, {1.5f, 0.75f}, {-2.0f, 3.125f}, {0, 0}};
    const uint32_t groups[4] = {0, 0, 0, 1};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint8_t* vertex = vertices + v * stride;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(positions[v][c], FloatAt(vertex + 4 * c));
            EXPECT_NEAR(normals[v][c], FloatAt(vertex + 16 + 4 * c), 2e-4f) << v;
            EXPECT_NEAR(c == 0 ? 1.0f : 0.0f, FloatAt(vertex + 28 + 4 * c), 2e-4f);
        }
        EXPECT_EQ(groups[v], MdlGet<uint32_t>(vertex + 12));
        EXPECT_NEAR(uv0[v][0], FloatAt(vertex + 40), 2e-5f) << v;
        EXPECT_NEAR(uv0[v][1], FloatAt(vertex + 44), 2e-5f) << v;
        EXPECT_NEAR(v == 3 ? 7.5f : 7.0f, FloatAt(vertex + 48), 2e-5f);
    }
    EXPECT_EQ(4u, geom->m_transformCount);   // the cloud's transform 3
    EXPECT_EQ(MODEL_GEOMETRY_FLAG_ROOT_ATTACHED | MODEL_GEOMETRY_FLAG_SIMULATED |
                  MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM | MODEL_GEOMETRY_FLAG_CLASS_1000,
              geom->m_geometryFlags);
    EXPECT_EQ(4242u, geom->m_modelSignature);
    EXPECT_EQ(2u, geom->m_lightCount);
    ASSERT_EQ(1u, geom->m_lightAnimCount);
    EXPECT_EQ(50000, MdlGet<int32_t>(geom->m_lightAnims[0] + 24));
    EXPECT_EQ(125000, MdlGet<int32_t>(geom->m_lightAnims[0] + 24 + 7));
    EXPECT_EQ(1u, geom->m_lightningSystemCount);
    EXPECT_EQ(2u, geom->m_lightningTargetCount);
    EXPECT_EQ(1u, geom->m_collisionCount);
    EXPECT_NE(nullptr, geom->m_collisionGeosets[0]);
    EXPECT_EQ(1u, geom->m_block400Count);
    EXPECT_EQ(9u, MdlGet<uint32_t>(geom->m_block400));
    EXPECT_EQ(1u, geom->m_streakCount);
    EXPECT_EQ(1u, geom->m_visTrackCount);
    // Emitters sorted by key, with their cloud and their place in it; obstacle type 7 becomes 0.
    ASSERT_EQ(2u, geom->m_emitterCount);
    EXPECT_EQ(2, geom->m_emitters[16]);
    EXPECT_EQ(5, geom->m_emitters[MDL_EMITTER_BYTES + 16]);
    EXPECT_EQ(0, geom->m_emitterClouds[1]);
    EXPECT_EQ(1, geom->m_emitterOrdinals[1]);
    EXPECT_EQ(0u, MdlGet<uint32_t>(geom->m_emitters + 2 * MDL_EMITTER_BYTES + 16 + 4));
    // The cloud's material 1 is binary material 0.
    EXPECT_EQ(1u | 8u, geom->m_binaryMtls.mtls[0].flags);
    EXPECT_EQ(11u, geom->m_layeredMtls.mtls[0].blendMode);
    EXPECT_EQ(0x20000u, geom->m_layeredMtls.mtls[0].renderFlags);
    EXPECT_STREQ("lightAmbient", geom->m_binaryMtls.consts[0].name);
    ASSERT_EQ(1u, geom->m_baseTexCount);
    EXPECT_STREQ(L"t.tex", geom->m_baseTexs[0]);
    ASSERT_EQ(1u, geom->m_amatPathCount);

    // Skeleton.
    ASSERT_EQ(2u, skel->m_seqCount) << "the skeleton was refused";
    EXPECT_EQ(5u, skel->m_seqs[0].key);
    EXPECT_EQ(2u, skel->m_seqs[0].eventCount);
    EXPECT_FLOAT_EQ(1.5f, skel->m_seqs[0].value);
    EXPECT_FLOAT_EQ(2.0f, skel->m_seqs[0].events[1].time);
    EXPECT_EQ(4u, skel->m_seqs[0].events[1].value);
    EXPECT_EQ(0u, skel->m_seqs[1].eventCount);
    for (const auto& cylinder : skel->m_cylinders) {
        EXPECT_EQ(10.0f, cylinder[0]);
        EXPECT_EQ(100.0f, cylinder[1]);
    }
    EXPECT_EQ(3000.0f, skel->m_impostorDistance);
    EXPECT_EQ(MODEL_SKELETON_FLAG_IMPOSTOR | MODEL_SKELETON_FLAG_ANIMATED, skel->m_skeletonFlags);
    EXPECT_EQ(77u, skel->m_classFlags);
    ASSERT_EQ(1u, skel->m_geoAnimCount);
    EXPECT_EQ(1, skel->m_geoAnimFlags);
    const uint8_t* keys = skel->m_geoAnims[0].keys;
    EXPECT_EQ(2u, MdlGet<uint16_t>(keys));
    EXPECT_EQ(2u, MdlGet<uint16_t>(keys + 2));
    EXPECT_EQ(5000u, MdlGet<uint32_t>(keys + 6 + 4));
    const uint8_t* rotations = keys + 6 + 2 * 4 + 2 * 12;
    EXPECT_EQ(5000u, MdlGet<uint32_t>(rotations + 4));
    // The second key turns by about π/2 about x: its quaternion is (sin π/4, 0, 0, cos π/4).
    const uint8_t* quat = rotations + 8 + 16;
    EXPECT_NEAR(0.70711f, std::fabs(FloatAt(quat)), 1e-3f);
    EXPECT_NEAR(0.70711f, std::fabs(FloatAt(quat + 12)), 1e-3f);
    // Sound effects: the one of variant 1 of key 9 has no sequence; the rest sorted by sequence, time.
    EXPECT_TRUE(HasLine(log, L"Sound effect missing sequence 9:1"));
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
    EXPECT_EQ(24u, MdlTestChunk(collision, MDL_CHUNK_RECORDS).size());
    EXPECT_EQ(8u + 16u, MdlTestChunk(collision, MDL_CHUNK_CYLINDERS).size());
    EXPECT_EQ(8u + 8u + 16u, MdlTestChunk(collision, MDL_CHUNK_PLANES).size());
    EXPECT_FALSE(HasLine(log, L"Model Decomp failed"));
}

TEST_F(MdlLoadWorld, FilesBreakingTheRulesAreRefusedWithALogLine) {
    const std::string triangle = R"("positions": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0,1,2])";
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
    };
    uint32_t id = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestLogCapture log;
        CMdlGeom* geom = nullptr;
        CMdlSkel* skel = nullptr;
        Load(++id, c.json, &geom, &skel);
        EXPECT_TRUE(HasLine(log, c.line));
        EXPECT_TRUE(HasLine(log, L"Model Decomp failed on"));
        if (c.geometryRefused) {
            EXPECT_EQ(0u, geom->m_geoCount);
            EXPECT_EQ(0u, geom->m_collisionCount);
            EXPECT_EQ(0u, geom->m_lightningSystemCount);
        } else {
            EXPECT_EQ(0u, skel->m_seqCount);
        }
    }
}

TEST_F(MdlLoadWorld, MaterialsAndCloudsNamingWhatIsNotThereAreRefusedAtLoad) {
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
    };
    uint32_t id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = MdlTestWrite(std::string(R"({"geometry": )") + c.geometry + "}");
        std::string downloaded = MdlTestChunk(file, MDL_CHUNK_GEOMETRY_DL);
        TArray<uint8_t> bloated;
        uint32_t classFlags = 0;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(downloaded.data());
        ASSERT_TRUE(IMdlDecompGeometry(data, data + downloaded.size(), &bloated, &classFlags));
        CTestLogCapture log;
        CMdlGeom* geom = MdlGeomRecordCreate(IdName(++id).c_str());
        EXPECT_EQ(c.code, MdlLoadGeometryChunk(geom, bloated.Ptr(), bloated.Count()));
        if (c.line) {
            EXPECT_TRUE(HasLine(log, c.line));
        }
        EXPECT_EQ(0u, geom->m_layeredMtls.mtlCount);
        EXPECT_EQ(0u, geom->m_cloudCount);
        MdlRecordDestroy(geom);
    }
}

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
        for (uint32_t t = 0; t < c.triangles; ++t)
            indices += std::string(t ? "," : "") + "0,1,2";
        std::string json = R"({"geometry": {"geosets": [{"positions": [[0,0,0],[1,0,0],[0,1,0]], "indices": [)" +
                           indices + R"(]}]}, "skeleton": {"flags": 4, "cylinders": [[0, 36, )" +
                           std::to_string(c.top) + R"(, 0]]}})";
        CMdlGeom* geom = nullptr;
        CMdlSkel* skel = nullptr;
        Load(++id, json, &geom, &skel);
        ASSERT_EQ(1u, geom->m_geoCount);
        EXPECT_EQ(c.impostor, (skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) != 0) << c.triangles;
    }
}

TEST_F(MdlLoadWorld, ShortChunksExpandToNothingAndLoadEmpty) {
    CTestLogCapture log;
    CMdlGeom* geom = nullptr;
    CMdlSkel* skel = nullptr;
    Load(900, R"({"raw": {"3000": "26000000", "3001": "26000000", "3007": "01000000", "3002": "0200000000000000"}})",
         &geom, &skel);
    EXPECT_EQ(0u, geom->m_geoCount);
    EXPECT_EQ(0u, skel->m_seqCount);
    EXPECT_EQ(36.0f, skel->m_cylinders[1][0]);
    EXPECT_FALSE(HasLine(log, L"failed"));
    std::string bloated = Get(900, MDL_STREAM_BLOATED);
    EXPECT_TRUE(MdlTestChunk(bloated, MDL_CHUNK_GEOMETRY).empty());
    EXPECT_TRUE(MdlTestChunk(bloated, MDL_CHUNK_SKELETON).empty());
    std::string collision = Get(900, MDL_STREAM_COLLISION);
    EXPECT_EQ(std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12), MdlTestChunk(collision, MDL_CHUNK_INFO));
    EXPECT_EQ(std::string("\x02\0\0\0\0\0\0\0", 8), MdlTestChunk(collision, MDL_CHUNK_RECORDS));
    EXPECT_TRUE(MdlTestChunk(collision, MDL_CHUNK_PLANES).empty());

    // A 3002 of another version and planes without records are failures.
    std::string file = MdlTestWrite(R"({"raw": {"3002": "0300000000000000", "3007": "0100000000000000"}})");
    Put(901, 0, file);
    EXPECT_EQ(0u, MdlDecompFile(901, uint32_t(file.size()), file.data(), nullptr));
    EXPECT_TRUE(HasLine(log, L"chunk 3002"));
    EXPECT_TRUE(HasLine(log, L"chunk 3007"));
}

TEST_F(MdlLoadWorld, StreamsThatCannotBeOpenedForWritingAreAFailure) {
    std::string file = MdlTestWrite(R"({"skeleton": {}})");
    Put(77, 0, file);
    MdlDecompTestFailStreamOpens(true);
    uint32_t result = MdlDecompFile(77, uint32_t(file.size()), file.data(), nullptr);
    MdlDecompTestFailStreamOpens(false);
    EXPECT_EQ(0u, result);
    EXPECT_FALSE(FileExistsId(nullptr, 77, MDL_STREAM_BLOATED));
    EXPECT_FALSE(FileExistsId(nullptr, 77, MDL_STREAM_COLLISION));
    // Data that is no model file is left alone, and that is no failure.
    EXPECT_EQ(1u, MdlDecompFile(77, 5, "hello", nullptr));
    EXPECT_EQ(1u, MdlDecompFile(77, uint32_t(file.size()), file.data(), nullptr));
    EXPECT_TRUE(FileExistsId(nullptr, 77, MDL_STREAM_BLOATED));
}

}  // namespace
