// The 3D model view control: what one render hands the graphics device (depth cleared, haze off,
// the model drawn under the control's own light, transforms and haze restored), the light's
// replacement, and models or lights missing at render time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/ctl3dmodel.h"
#include "engine/controls/ctl_test.h"
#include "engine/frame/fr_test.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/model/mdltest_test.h"
#include "engine/model/model.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t VIEW_MODEL_FILE = 0x7301;
const uint32_t VIEW_DRAW_QUEUE = 2;

// A lit square of 40 units around the origin, upright in the x-z plane and facing -y.
const char* VIEW_SQUARE = R"({"geometry": {"classFlags": 4096,
   "layered": [{"render": 3, "blend": 0, "shader": 1, "layers": [{"flags": 9, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[-20, 0, -20], [20, 0, -20], [-20, 0, 20], [20, 0, 20]],
                "normals": [[0, -1, 0], [0, -1, 0], [0, -1, 0], [0, -1, 0]], "indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}]},
 "textures": ["t.tex"], "skeleton": {"sequences": [{"key": 1, "start": 0, "end": 100000}]}})";

// One record the device queued: its command code and its words from the header on.
struct ViewRecord {
    uint32_t code;
    std::vector<uint32_t> words;
};

class Ctl3dModelTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        m_device = CreateDevice();
        ASSERT_NE(nullptr, m_device);
        m_square = GrTestPutArchiveFile(VIEW_MODEL_FILE, MdlTestWrite(VIEW_SQUARE));
        m_view = FrameCreate(0, FRAME_STYLE_UNIT_COORDS, 0, Ctl3dModelProc, nullptr, nullptr);
        FrameSetRect(m_view, Vec2{100, 100}, Vec2{400, 300});
        Ctl3dModelSetEye(m_view, GrVec3{0, -200, 0});
    }
    void TearDown() override {
        FrameDestroy(m_view);
        GrDeviceEndFrame(m_device);
        ModelShutdown();
        HandleClose(m_device);
        CtlTest::TearDown();
    }

    virtual HGrDevice CreateDevice() { return m_ddi.CreateDevice(); }

    void Light(uint32_t color, float intensity, uint32_t secondary = 0, float secondaryIntensity = 0) {
        Ctl3dModelSetLight(m_view, GrVec3{0, 1, 0}, color, intensity, secondary, secondaryIntensity);
    }

    // One rendered interface: what the device queued for drawing, batches opened up.
    void RenderInterface(float seconds) {
        IFrameLayoutPass();
        IFrameContentPass(seconds);
        IFrameCacheRender(seconds);
    }
    std::vector<ViewRecord> Render(float seconds = 0.016f) {
        RenderInterface(seconds);
        std::vector<uint32_t> words = GrTestPeekQueue(m_device, VIEW_DRAW_QUEUE);
        std::vector<ViewRecord> records;
        for (size_t at = 0; at + 1 < words.size();) {
            uint32_t code = words[at + 1];
            bool batch = code == DDI_CMD_DRAW_BATCH;
            size_t end = at + (batch ? words[at + 3] : words[at]) / 4;
            records.push_back({code, std::vector<uint32_t>(words.begin() + at, words.begin() + end)});
            for (size_t sub = at + 4; batch && sub < end; sub += words[sub] / 4)
                records.push_back({words[sub + 1], std::vector<uint32_t>(words.begin() + sub,
                                                                         words.begin() + sub + words[sub] / 4)});
            at = end;
        }
        GrDeviceEndFrame(m_device);
        return records;
    }

    static std::vector<uint32_t> Codes(const std::vector<ViewRecord>& records) {
        std::vector<uint32_t> codes;
        for (const ViewRecord& record : records)
            codes.push_back(record.code);
        return codes;
    }
    static std::vector<const ViewRecord*> Only(const std::vector<ViewRecord>& records, uint32_t code) {
        std::vector<const ViewRecord*> found;
        for (const ViewRecord& record : records)
            if (record.code == code)
                found.push_back(&record);
        return found;
    }
    static float Float(const ViewRecord& record, size_t word) {
        float value;
        std::memcpy(&value, &record.words[word], sizeof(value));
        return value;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::wstring m_square;
    uint32_t m_view = 0;
};

TEST_F(Ctl3dModelTest, ARenderDrawsTheModelUnderItsLightWithoutHazeAndRestoresTheState) {
    Ctl3dModelSetModel(m_view, m_square.c_str());
    Light(0xFF804020, 1.0f, 0xFF102030, 0.5f);
    const GrMatrix before = *GrTransformGetCurrent(GR_TRANSFORM_VIEW);

    std::vector<ViewRecord> records = Render();
    const std::vector<uint32_t> codes = Codes(records);
    std::vector<const ViewRecord*> clears = Only(records, DDI_CMD_CLEAR);
    ASSERT_EQ(1u, clears.size());
    EXPECT_EQ(GR_CLEAR_DEPTH, clears[0]->words[2]);
    std::vector<const ViewRecord*> hazes = Only(records, DDI_CMD_SET_HAZE);
    ASSERT_EQ(2u, hazes.size());  // set to none, then the popped entry re-sent
    EXPECT_EQ(0u, hazes[0]->words[2]);
    EXPECT_EQ(0.0f, Float(*hazes[0], 3));
    EXPECT_EQ(0.0f, Float(*hazes[0], 4));
    ASSERT_EQ(1u, Only(records, DDI_CMD_DRAW_GEOSET).size());

    // The light reaches the back end in the core's blue, green, red order.
    std::vector<const ViewRecord*> lights = Only(records, DDI_CMD_SET_LIGHT);
    ASSERT_EQ(1u, lights.size());
    EXPECT_NEAR(0x20 / 255.0f, Float(*lights[0], 4), 1e-5f);
    EXPECT_NEAR(0x40 / 255.0f, Float(*lights[0], 5), 1e-5f);
    EXPECT_NEAR(0x80 / 255.0f, Float(*lights[0], 6), 1e-5f);
    EXPECT_NEAR(0.5f * 0x30 / 255.0f, Float(*lights[0], 7), 1e-5f);
    EXPECT_NEAR(0.5f * 0x10 / 255.0f, Float(*lights[0], 9), 1e-5f);

    // Clear, haze and draw in that order, and the view slot as it was.
    auto at = [&codes](uint32_t code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    EXPECT_LT(at(DDI_CMD_CLEAR), at(DDI_CMD_SET_HAZE));
    EXPECT_LT(at(DDI_CMD_SET_HAZE), at(DDI_CMD_DRAW_GEOSET));
    EXPECT_EQ(0, std::memcmp(&before.m, &GrTransformGetCurrent(GR_TRANSFORM_VIEW)->m, sizeof(before.m)));
}

TEST_F(Ctl3dModelTest, OnlyTheLastOfRepeatedLightsShines) {
    Ctl3dModelSetModel(m_view, m_square.c_str());
    Light(0xFF0000FF, 1.0f);
    Light(0xFF00FF00, 1.0f);
    Light(0xFFFF0000, 1.0f);
    std::vector<ViewRecord> records = Render();
    std::vector<const ViewRecord*> lights = Only(records, DDI_CMD_SET_LIGHT);
    ASSERT_EQ(1u, lights.size());
    EXPECT_EQ(0.0f, Float(*lights[0], 4));
    EXPECT_EQ(0.0f, Float(*lights[0], 5));
    EXPECT_NEAR(1.0f, Float(*lights[0], 6), 1e-5f);
}

TEST_F(Ctl3dModelTest, WithoutAModelOrALightNothingIsDrawnAndTheOwnerIsTold) {
    const std::wstring line = L"Ctl3dModel: nothing rendered without a model and a light";
    struct Case {
        bool model;
        float intensity;  // no light message when negative
    } cases[] = {{false, 1.0f}, {true, -1.0f}, {true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.intensity);
        FrameDestroy(m_view);
        m_view = FrameCreate(0, FRAME_STYLE_UNIT_COORDS, 0, Ctl3dModelProc, nullptr, nullptr);
        FrameSetRect(m_view, Vec2{100, 100}, Vec2{400, 300});
        if (c.model)
            Ctl3dModelSetModel(m_view, m_square.c_str());
        if (c.intensity >= 0) {
            Light(0xFFFFFFFF, 1.0f);
            Light(0xFFFFFFFF, c.intensity);
        }
        CTestLogCapture log;
        std::vector<ViewRecord> records = Render();
        EXPECT_TRUE(Only(records, DDI_CMD_DRAW_GEOSET).empty());
        EXPECT_TRUE(Only(records, DDI_CMD_CLEAR).empty());
        EXPECT_EQ(1u, log.Count(line));
        // Told once, not every frame.
        Render();
        EXPECT_EQ(1u, log.Count(line));
    }
}

TEST_F(Ctl3dModelTest, AMissingModelFileShowsThePlaceholder) {
    Ctl3dModelSetModel(m_view, L"missing.mdl");
    Light(0xFFFFFFFF, 1.0f);
    EXPECT_EQ(1u, Only(Render(), DDI_CMD_DRAW_GEOSET).size());
}

// The same control drawn by Wine's Direct3D 9 device over the whole screen: the square covers the
// middle of the back buffer in the light's colour (red stays red) and leaves the corners as they
// were cleared.
class Ctl3dModelPixelTest : public Ctl3dModelTest {
protected:
    static constexpr uint32_t PIXELS = 64;
    static constexpr uint32_t BACKGROUND = 0xFF0000FFu;

    HGrDevice CreateDevice() override { return GrTestWindowedDevice(PIXELS, PIXELS); }

    std::vector<uint32_t> Pixels() {
        const uint32_t background = BACKGROUND;
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &background);
        RenderInterface(0.0f);
        std::vector<uint32_t> pixels(PIXELS * PIXELS);
        const GrPoint2u dims = {PIXELS, PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels;
    }
};

TEST_F(Ctl3dModelPixelTest, TheSquareFillsTheMiddleOfTheViewInTheLightsColourUntilTheCameraTurns) {
    ModelSetPlainMaterials(true);
    FrameSetRect(m_view, Vec2{0, 0}, Vec2{1024, 768});
    Ctl3dModelSetModel(m_view, m_square.c_str());
    Light(0xFFFF0000, 1.0f);
    const uint32_t middle = PIXELS / 2 * PIXELS + PIXELS / 2;
    std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(0xFFFF0000u, pixels[middle]);
    for (uint32_t corner : {0u, PIXELS - 1, PIXELS * (PIXELS - 1), PIXELS * PIXELS - 1})
        EXPECT_EQ(BACKGROUND, pixels[corner]) << corner;

    // Looking 60 units to the side puts the square out of the middle.
    GrVec3 target = {60, 0, 0};
    FrameSendMessage(m_view, CTL3DMODEL_MSG_SET_TARGET, &target, nullptr);
    EXPECT_EQ(BACKGROUND, Pixels()[middle]);
    ModelSetPlainMaterials(false);
}

}  // namespace
