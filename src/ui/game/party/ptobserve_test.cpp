// The observer's views laid out: team buttons in rows of the switch's width, and as many roster
// columns as the display's width begins 220-unit columns; and what a team button draws: its team's
// colour, with the guild emblem the party shows over it.
#include "ui/game/party/ptobserve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "client/mission/missionmsg_test.h"
#include "client/mission/missionscore.h"
#include "engine/const/constmisc.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "ui/game/party/pt_test.h"

namespace {

TEST(PtObserve, TheSwitchWrapsWhenTheNextButtonWouldPassTheEdge) {
    const struct {
        float width;
        uint32_t perRow;
    } cases[] = {{100, 4}, {98, 3}, {24, 1}, {200, 8}};
    for (const auto& c : cases) {
        std::vector<Vec2> positions(9);
        Vec2 size = PtObserveSwitchPlace(c.width, 9, false, positions.data());
        for (uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(positions[i].x, float(i % c.perRow) * 25) << c.width << " " << i;
            EXPECT_EQ(positions[i].y, float(i / c.perRow) * 25) << c.width << " " << i;
        }
        uint32_t rows = (9 + c.perRow - 1) / c.perRow;
        EXPECT_EQ(size.y, 24 + 25.0f * (rows - 1)) << c.width;
    }
}

TEST(PtObserve, TheNewWindowButtonStandsEightUnitsApart) {
    std::vector<Vec2> positions(3);
    Vec2 size = PtObserveSwitchPlace(300, 3, true, positions.data());
    EXPECT_EQ(positions[1].x, 25.0f);
    EXPECT_EQ(positions[2].x, 25.0f + 24 + 8);
    EXPECT_EQ(size.x, 25.0f + 24 + 8 + 24);
    EXPECT_EQ(size.y, 24.0f);
}

TEST(PtObserve, ADisplayShowsOneRosterPer220UnitsBegun) {
    const struct {
        float width;
        uint32_t parties, shown;
    } cases[] = {{500, 4, 3}, {440, 4, 2}, {441, 4, 3}, {500, 2, 2}, {0, 4, 0}, {-5, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PtObservedPartiesShown(c.width, c.parties), c.shown) << c.width << " " << c.parties;
}

// A layer of what a team button draws: its texture's top level as ARGB 8888 (none while its file
// has not arrived).
struct ObserveButtonLayer {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

class PtObserveButtonTest : public PtTest {
protected:
    static const uint32_t TEAM = 100;
    static const uint32_t RED_TEAM = 2;  // shifts red by nothing but a saturation of 1.01
    static const uint32_t EMBLEM = 3;
    // The style the team switch gives its team buttons.
    static const uint32_t TEAM_BUTTON_STYLE = 0x850000;

    static void SetUpTestSuite() {
        // A grey emblem at a quarter of its alpha, 16 texels square with its mip levels.
        LinuxResult made = LinuxRun({"imagemagick"},
                                    "convert -size 16x16 xc:'#40404040' -alpha set "
                                    "-define dds:compression=none -define dds:mipmaps=4 dds:-");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        s_emblemArt = new std::string(made.out);
    }
    static void TearDownTestSuite() {
        delete s_emblemArt;
        s_emblemArt = nullptr;
    }
    void SetUp() override {
        PtTest::SetUp();
        // Drawing reads the context's clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        m_device = m_ddi.CreateDevice();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        HFile file = FileOpenArchiveId(nullptr, ConstGuildGetEmblem(EMBLEM), 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, s_emblemArt->data(), uint32_t(s_emblemArt->size())));
        HandleClose(file);
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    }
    void TearDown() override {
        HandleClose(m_device);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        PtTest::TearDown();
    }

    // The server's team party `party` of colour `colour`, and its guild information with
    // `emblem` as the emblem record's emblem when it names a guild.
    static void TeamParty(uint32_t party, uint32_t colour, uint32_t flags, uint32_t emblem) {
        MissionTestReceive({0x1AC, party, TEAM, flags, colour, 0});
        if (flags & TEAM_PARTY_FLAG_GUILD)
            MissionTestReceive({0x1AD, party, 1, 2, 3, 4, 5, emblem, 0, 40, 41});
    }
    // The layers of the material a team button of `party` draws.
    static std::vector<ObserveButtonLayer> Drawn(uint32_t party) {
        uint32_t button = FrameCreate(0, TEAM_BUTTON_STYLE, party + 1, PtObserveButtonProc, nullptr, nullptr);
        FrameSendMessage(button, PT_OBSERVE_BUTTON_MSG_SET_PARTY, reinterpret_cast<void*>(uintptr_t(party)), nullptr);
        FrameSetRect(button, Vec2{0, 0}, Vec2{32, 32});
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(button), 0, &models);
        // The button draws its material after the frame's own drawing of the layer.
        std::vector<ObserveButtonLayer> layers;
        EXPECT_EQ(models.Count(), 2u);
        if (models.Count())
            layers = Layers(IGrModelGet(models[models.Count() - 1])->m_submodel[0].material);
        FrameDestroy(button);
        return layers;
    }
    static std::vector<ObserveButtonLayer> Layers(const CIGrMaterial* material) {
        std::vector<ObserveButtonLayer> layers;
        for (CIGrTexture* texture : material->m_collage->m_textures) {
            IGrTexturePrepare(texture);
            // A file that has not arrived has no image to read yet.
            if (!IGrTextureIsReady(texture)) {
                layers.push_back({});
                continue;
            }
            uint32_t id = IGrTextureGetId(texture), dims[2], levels, flags;
            DdiTextureGetDesc(id, dims, &levels, &flags);
            ObserveButtonLayer layer = {dims[0], dims[1], std::vector<uint32_t>(dims[0] * dims[1])};
            DdiTextureBlt(id, layer.pixels.data(), GR_FORMAT_ARGB8888, dims[0] * 4, 0);
            layers.push_back(layer);
        }
        return layers;
    }
    // Every pixel of `layer` within `tolerance` of `expected` in each of its four channels.
    static ::testing::AssertionResult Filled(const ObserveButtonLayer& layer, uint32_t expected, int tolerance) {
        for (uint32_t pixel : layer.pixels) {
            for (int shift : {24, 16, 8, 0}) {
                if (std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance)
                    return ::testing::AssertionFailure() << std::hex << pixel << " is not near " << expected;
            }
        }
        return ::testing::AssertionSuccess();
    }

    static inline std::string* s_emblemArt = nullptr;
    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// The ground is red recoloured by the team colour and darkened by 0.3 (77 of 255); the emblem,
// its alpha unpacked from the lower half, is recoloured the same way and lightened by 0.6 (154).
TEST_F(PtObserveButtonTest, AGuildPartyThatShowsItsEmblemGetsItOverTheTeamColour) {
    const struct {
        const char* what;
        uint32_t flags, emblem;
        size_t layers;
    } cases[] = {
        {"a guild party showing its emblem", TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_EMBLEM, EMBLEM, 2},
        {"a guild party without an emblem", TEAM_PARTY_FLAG_GUILD, EMBLEM, 1},
        {"a party without a guild", 0, 0, 1},
        {"the largest emblem index the server sends", TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_EMBLEM, 0xFFFF, 1},
    };
    uint32_t party = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TeamParty(++party, RED_TEAM, c.flags, c.emblem);
        std::vector<ObserveButtonLayer> layers = Drawn(party);
        ASSERT_EQ(layers.size(), c.layers);
        EXPECT_TRUE(Filled(layers[0], 0xFFB20000, 6)) << "the team's red, darkened";
        if (c.layers < 2)
            continue;
        EXPECT_EQ(layers[1].width, 4u) << "16 texels less the two largest levels";
        EXPECT_EQ(layers[1].height, 4u);
        EXPECT_TRUE(Filled(layers[1], 0x80DADADA, 2)) << "the grey emblem, lightened";
    }
}

TEST_F(PtObserveButtonTest, AnEmblemBeyondTheTableIsLoggedAndLeftOut) {
    TeamParty(6, RED_TEAM, TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_EMBLEM, CONST_GUILD_EMBLEMS);
    CTestLogCapture log;
    EXPECT_EQ(Drawn(6).size(), 1u);
    size_t told = 0;
    for (const std::wstring& line : log.Lines())
        told += line.find(L"emblem " + std::to_wstring(CONST_GUILD_EMBLEMS)) != std::wstring::npos;
    EXPECT_EQ(told, 1u);
}

}  // namespace
