// Cluster models: which model files pass as ground cover, what they give back, and the textures
// they share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/model/mdldecomp.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// Writes small model files from JSON text, runs ClusterModel over them and checks the geosets,
// texture indices, flags and log lines it gives back. Layered builds the text of a qualifying
// file, with parameters that make it break one rule at a time. One test takes its models from the
// archive by id; the other writes expanded streams to disk, since folders matter there. The tests
// close the geosets and textures they receive.
const char* TRIANGLE = R"("positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2])";

// One mesh of a layered material: render byte 1 draws without culling, layer flag 0x20 is the
// allowed one and stored operation 4 the cluster operation. `texture` is the file's texture entry.
std::string Layered(uint32_t render, const std::string& texture, uint32_t meshes = 1) {
    std::string geosets;
    // Every mesh carries texture coordinates, which together with classFlags 4096 (0x1000) is what
    // makes the expected cluster flags 3.
    for (uint32_t m = 0; m < meshes; ++m)
        geosets += std::string(m ? "," : "") + R"({"material": 0, "uvs": [[[0, 0], [1, 0], [0, 1]]], )" + TRIANGLE + "}";
    return R"({"geometry": {"classFlags": 4096, "layered": [{"render": )" + std::to_string(render) +
           R"(, "layers": [{"flags": 32, "op": 4, "ref": 0}]}], "geosets": [)" + geosets +
           R"(]}, "textures": [)" + texture + "]}";
}

// Names the texture by archive id instead of by a ready JSON entry.
std::string Layered(uint32_t render, uint32_t textureId, uint32_t meshes = 1) {
    return Layered(render, R"({"id": )" + std::to_string(textureId) + "}", meshes);
}

// The models are shut down before the unused records are destroyed, and both happen before the
// base fixture is taken down.
class MdlClusterWorld : public MdlTestWorld {
protected:
    void TearDown() override {
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
};

TEST_F(MdlClusterWorld, PlainMeshesShareTexturesAndOthersAreLeftOut) {
    Put(651, 0, MdlTestWrite(Layered(1, 900)));
    // Render byte 0 leaves culling on: the file is accepted, but gives the first of the two
    // expected log lines.
    Put(652, 0, MdlTestWrite(Layered(0, 900)));
    // A binary material without texture coordinates or class flags passes too, with flags 0 and a
    // second texture.
    Put(653, 0, MdlTestWrite(std::string(R"({"geometry": {"binary": [{"render": 1, "amat": 0, "textures": [{"ref": 0}]}],
      "geosets": [{"material": 0, )") + TRIANGLE + R"(}]}, "textures": [{"id": 901}], "amats": [{"id": 902}]})"));
    // Two meshes break the one-geoset rule, which gives the second log line.
    Put(654, 0, MdlTestWrite(Layered(1, 900, 2)));
    // 655 is not stored, so it cannot be opened and is passed over without a message.
    const uint32_t ids[] = {651, 652, 653, 654, 655};
    std::wstring names[5];
    const wchar_t* fileNames[5];
    for (int i = 0; i < 5; ++i) {
        names[i] = IdName(ids[i]);
        fileNames[i] = names[i].c_str();
    }
    HGrGeoset geosets[5] = {};
    HGrTexture textures[5];
    // The 99 shows that the count is written and not added to.
    uint32_t indices[5], flags[5] = {}, count = 99;
    CTestLogCapture log;
    ClusterModel(5, fileNames, geosets, &count, indices, textures, flags);
    EXPECT_EQ(2u, count);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(geosets[i]) << i;
    EXPECT_FALSE(geosets[3]);
    EXPECT_FALSE(geosets[4]);
    // Files 651 and 652 share texture 900 at index 0, 653 brings 901 at index 1, and files left
    // out report 0.
    const uint32_t wantIndices[] = {0, 0, 1, 0, 0};
    const uint32_t wantFlags[] = {3, 3, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(wantIndices[i], indices[i]) << i;
        EXPECT_EQ(wantFlags[i], flags[i]) << i;
    }
    // Two textures fill entries 0 and 1; the array was passed in uninitialized, so the other
    // entries show that the call clears them.
    EXPECT_FALSE(textures[2] || textures[3] || textures[4]);
    std::vector<std::wstring> lines = log.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::wstring::npos, lines[0].find(L"doesn't use GR_MATERIAL_DISABLE_CULLING"));
    EXPECT_NE(std::wstring::npos, lines[1].find(L"GetClusterInfo failed on"));
    for (HGrGeoset geoset : geosets)
        HandleCloseSafe(geoset);
    for (uint32_t t = 0; t < count; ++t)
        HandleCloseSafe(textures[t]);
    // Nothing was kept of the files.
    EXPECT_EQ(0u, MdlRecordTestCacheCount());
}

TEST_F(MdlClusterWorld, ARelativeTextureNameIsOneTextureOnlyWithinOneFolder) {
    // Model files on disk, in two folders, all naming the texture "grass.tex" beside them.
    std::string file = MdlTestWrite(Layered(1, R"("grass.tex")"));
    Put(656, 0, file);
    // Expansion stores the bloated stream, which is read back and used as the content of the files
    // on disk.
    MdlDecompFile(656, uint32_t(file.size()), file.data(), nullptr);
    std::string bloated = Get(656, MDL_STREAM_BLOATED);
    ASSERT_FALSE(bloated.empty());
    std::wstring folder = TestScratchFolder();
    // The two files in meadow must share an entry, while shore\a.mdl needs its own although its
    // texture has the same name.
    const std::wstring paths[] = {folder + L"meadow\\a.mdl", folder + L"meadow\\b.mdl", folder + L"shore\\a.mdl"};
    const wchar_t* fileNames[3];
    for (int i = 0; i < 3; ++i) {
        std::filesystem::create_directories(std::filesystem::path(paths[i]).parent_path());
        ASSERT_TRUE(TestWriteFile(paths[i], bloated));
        fileNames[i] = paths[i].c_str();
    }
    HGrGeoset geosets[3] = {};
    HGrTexture textures[3];
    uint32_t indices[3], flags[3] = {}, count = 99;
    ClusterModel(3, fileNames, geosets, &count, indices, textures, flags);
    EXPECT_EQ(2u, count);
    const uint32_t wantIndices[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(geosets[i]) << i;
        EXPECT_EQ(wantIndices[i], indices[i]) << i;
    }
    EXPECT_TRUE(textures[0] && textures[1]);
    EXPECT_FALSE(textures[2]);
    for (HGrGeoset geoset : geosets)
        HandleCloseSafe(geoset);
    for (uint32_t t = 0; t < count; ++t)
        HandleCloseSafe(textures[t]);
}

}  // namespace
