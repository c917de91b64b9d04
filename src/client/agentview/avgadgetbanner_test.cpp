// A gadget's banner on a model written by the test model writer with an ImageMagick texture as
// its banner blit: a team colour recolours it from the file's own texels each time (twice the
// same colour is the colour once, colour 0 the file's texels again), a model without blit
// texture 2 takes blit texture 1, and a team without a party leaves the banner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avgadget.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grtextureint.h"
#include "engine/model/mdltest_test.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t BANNER_TEST_TEXTURE = 0x5A91;
// The banner model with its texture in blit slot 2, and one with it in slot 1.
const uint32_t BANNER_TEST_MODEL_2 = 0x5A92;
const uint32_t BANNER_TEST_MODEL_1 = 0x5A93;
const uint32_t BANNER_TEST_COLOR = 3;

class AvGadgetBannerTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 8x8 xc:'#c04020' -alpha on "
                                                     "-define dds:compression=none -define dds:mipmaps=0 dds:-");
        ASSERT_EQ(0, made.exitCode) << made.err;
        Put(BANNER_TEST_TEXTURE, made.out);
        Put(BANNER_TEST_MODEL_2, BannerModel(2));
        Put(BANNER_TEST_MODEL_1, BannerModel(1));
    }
    void TearDown() override {
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        AvTest::TearDown();
    }
    // The file's type byte of a blit texture is its slot plus one.
    static std::string BannerModel(uint32_t slot) {
        return MdlTestWrite(R"({"geometry": {"texTypeFlag": 1, "layered": [{"render": 2, "blend": 0, "shader": 1,
              "layers": [{"flags": 1, "ref": 0, "type": )" + std::to_string(slot + 1) + R"(}]}],
              "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
            "textures": [{"id": )" + std::to_string(BANNER_TEST_TEXTURE) + R"(}], "skeleton": {"sequences": [{"key": 1}]}})");
    }
    static void Put(uint32_t id, const std::string& bytes) {
        HFile file = FileOpenArchiveId(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }
    static CGadgetView* AddBanner(AgentId agent, uint32_t modelFile) {
        CreateArgs args;
        args.agent = agent;
        args.x = 60;
        args.y = 60;
        Create(args);
        const GadgetDef def = {modelFile, 0, 100, nullptr};
        CGadgetView* view = MemNewObject<CGadgetView>(__FILE__, __LINE__, agent, 3u, &def);
        ManagerAddView(view);
        return view;
    }
    // The first texel of the model's blit texture `blit`; 0 without one.
    static uint32_t Texel(const CGadgetView* view, uint32_t blit) {
        HGrTexture texture = nullptr;
        ModelGetTexture(view->m_model, blit, &texture, nullptr);
        if (!texture) {
            ADD_FAILURE() << "no blit texture " << blit;
            return 0;
        }
        CIGrTexture* object = IGrTextureGet(texture);
        IGrTexturePrepare(object);
        CIGrTexture2dData* data = IGrTexture2dOf(object);
        uint32_t texel = 0;
        if (data && data->m_bits && data->m_format == GR_FORMAT_ARGB8888)
            std::memcpy(&texel, data->m_bits[0], 4);
        else
            ADD_FAILURE() << "blit texture " << blit << " holds no 32-bit texels";
        HandleClose(texture);
        return texel;
    }
};

}  // namespace

TEST_F(AvGadgetBannerTest, ATeamColourRecoloursTheFilesOwnBannerEachTime) {
    struct {
        uint32_t modelFile;
        uint32_t blit;
    } cases[] = {{BANNER_TEST_MODEL_2, 2}, {BANNER_TEST_MODEL_1, 1}};
    AgentId agent = 50;
    for (const auto& c : cases) {
        CGadgetView* view = AddBanner(agent, c.modelFile);
        ASSERT_TRUE(view->m_model);
        uint32_t original = Texel(view, c.blit);
        EXPECT_EQ(original & 0xFFFFFF, 0xC04020u) << c.blit;
        AvGadgetSetTeamColor(agent, BANNER_TEST_COLOR);
        uint32_t once = Texel(view, c.blit);
        EXPECT_NE(once, original) << c.blit;
        AvGadgetSetTeamColor(agent, BANNER_TEST_COLOR);
        EXPECT_EQ(Texel(view, c.blit), once) << c.blit;
        AvGadgetSetTeamColor(agent, 0);
        EXPECT_EQ(Texel(view, c.blit), original) << c.blit;
        ++agent;
    }
}

TEST_F(AvGadgetBannerTest, ATeamWithoutAPartyLeavesTheBanner) {
    CGadgetView* view = AddBanner(60, BANNER_TEST_MODEL_2);
    ASSERT_TRUE(view->m_model);
    AvGadgetSetTeamColor(60, BANNER_TEST_COLOR);
    uint32_t colored = Texel(view, 2);
    CTestLogCapture log;
    AvGadgetSetParty(60, 9);
    EXPECT_EQ(Texel(view, 2), colored);
    bool logged = false;
    for (const std::wstring& line : log.Lines())
        logged |= line.find(L"team 9 has no party") != std::wstring::npos;
    EXPECT_TRUE(logged);
    AvGadgetSetParty(61, 9);  // no view
}
