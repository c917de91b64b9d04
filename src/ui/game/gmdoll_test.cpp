// The character doll: a composite drawn by Wine's Direct3D 9 device into the doll's frame, turning
// by drag and zooming by wheel, the whole-figure and preview fields of view, and seeded messages of
// the kinds a server's data reaches the doll with.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "client/composite/composite.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/model/mdltest_test.h"
#include "testkit/fuzz.h"
#include "testkit/gameclock.h"
#include "testkit/logcapture.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/gmdollint.h"
#include "ui/game/gmitem_test.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t DOLL_TEST_BACKGROUND = 0xFF0000FF;
const uint32_t DOLL_TEST_SQUARE_FILE = 0x7A01;
const uint32_t DOLL_TEST_TINY_FILE = 0x7A02;

// A square standing upright around the origin in the x-z plane, both faces drawn, in a colour of
// its own; `half` units from its middle to each edge, and a skeleton as high as the square.
std::string DollTestSquare(int half) {
    const std::string h = std::to_string(half);
    return MdlTestWrite(
        R"({"geometry": {"classFlags": 4096,
   "layered": [{"render": 3, "blend": 0, "shader": 1, "layers": [{"flags": 9, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[-)" +
        h + ", 0, -" + h + "], [" + h + ", 0, -" + h + "], [-" + h + ", 0, " + h + "], [" + h + ", 0, " + h + R"(]],
                "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]], "indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}]},
 "textures": ["t.tex"], "skeleton": {"cylinders": [[0, )" +
        h + ", " + std::to_string(2 * half) + R"(, 0]], "sequences": [{"key": 1, "start": 0, "end": 100000}]}})");
}

// The record of the doll made last, caught from the class slot the doll fills on its creation.
GmDollRecord* s_dollTestRecord;

uint32_t DollTestProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t answer = GmDollProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE)
        s_dollTestRecord = static_cast<GmDollRecord*>(*hdr->param);
    return answer;
}

class GmDollTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        static const std::string square = DollTestSquare(30);
        static const std::string tiny = DollTestSquare(1);
        UiPixelPutArchiveFile(DOLL_TEST_SQUARE_FILE, square);
        UiPixelPutArchiveFile(DOLL_TEST_TINY_FILE, tiny);
        ModelSetPlainMaterials(true);
        m_doll = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, DollTestProc, nullptr, nullptr);
        m_record = s_dollTestRecord;
    }
    void TearDown() override {
        FrameDestroy(m_doll);
        HandleCloseSafe(m_composite);
        HandleCloseSafe(m_model);
        ModelSetPlainMaterials(false);
        GmDollWindowTest::TearDown();
    }

    void Show(uint32_t fileId, uint32_t msgId = DOLL_MSG_SET_COMPOSITE) {
        const float origin[3] = {0, 0, 0};
        HandleCloseSafe(m_composite);
        HandleCloseSafe(m_model);
        m_composite = CompositeCreate(fileId, 0, origin, &m_model, nullptr);
        DollComposite record = {m_composite};
        FrameSendMessage(m_doll, msgId, &record, nullptr);
        // The model builds in its first animation, which draws nothing yet.
        Draw(0.1f);
        GrDeviceEndFrame(m_device);
    }
    void Send(uint32_t msgId, const void* data) { FrameSendMessage(m_doll, msgId, const_cast<void*>(data), nullptr); }
    void Deliver(uint32_t msgId, FrameMsgMouse mouse) { IFrameSend(IFrameGet(m_doll), msgId, &mouse, nullptr); }
    void Zoomable(uint32_t zoomView) {
        const DollInteraction interaction = {1, 0, zoomView};
        Send(DOLL_MSG_SET_INTERACTION, &interaction);
    }

    // One frame of the interface, as the program draws it, left open for reading back.
    void Draw(float seconds) {
        ModelTick(seconds);
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &DOLL_TEST_BACKGROUND);
        IFrameLayoutPass();
        IFrameContentPass(seconds);
        IFrameCacheRender(seconds);
    }
    // The share of the screen not in the background colour after one frame.
    float Covered(float seconds = 0.1f) {
        Draw(seconds);
        std::vector<uint32_t> pixels(PIXELS * PIXELS);
        const GrPoint2u dims = {PIXELS, PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        uint32_t covered = 0;
        for (uint32_t pixel : pixels)
            covered += (pixel & 0xFFFFFF) != (DOLL_TEST_BACKGROUND & 0xFFFFFF) ? 1 : 0;
        return float(covered) / float(pixels.size());
    }

    uint32_t m_doll = 0;
    GmDollRecord* m_record = nullptr;
    HComposite m_composite = nullptr;
    HModel m_model = nullptr;
};

// The composite covers a good part of the doll, and nothing of it shows once every part is hidden
// (the model then is not animated at all).
TEST_F(GmDollTest, AFixtureCompositeDrawsOverTheBackgroundUntilEveryPartIsHidden) {
    Show(DOLL_TEST_SQUARE_FILE);
    EXPECT_GT(Covered(), 0.05f);
    const int32_t hidden = -1;
    Send(DOLL_MSG_SET_PART_MASK, &hidden);
    EXPECT_EQ(Covered(), 0.0f);
}

// Dragging turns the model at once by 0.002 radians a unit, unless the right button drags; the
// wheel zooms by 0.002 per unit of delta within 0..1, and only a doll with a zoom view zooms.
TEST_F(GmDollTest, DragTurnsAtOnceAndTheWheelZoomsWithinItsRange) {
    const float start = m_record->yaw.value;
    Deliver(FRAME_MSG_MOUSE_LOOK, FrameMsgMouse{0, 0, 100, 0, 0, 0x1, 0});
    EXPECT_FLOAT_EQ(start - 0.2f, m_record->yaw.value);
    EXPECT_FLOAT_EQ(start - 0.2f, m_record->yaw.target);
    Deliver(FRAME_MSG_MOUSE_LOOK, FrameMsgMouse{1, 0, 100, 0, 0, 0x2, 0});
    EXPECT_FLOAT_EQ(start - 0.2f, m_record->yaw.value);

    Deliver(FRAME_MSG_WHEEL, FrameMsgMouse{120, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(0.0f, m_record->zoom.value) << "no zoom view";
    Zoomable(0);
    const struct {
        int32_t delta;
        float zoom;
    } steps[] = {{120, 0.24f}, {120, 0.48f}, {-120, 0.24f}, {-600, 0}, {1200, 1}, {120, 1}};
    for (const auto& step : steps) {
        Deliver(FRAME_MSG_WHEEL, FrameMsgMouse{uint32_t(step.delta), 0, 0, 0, 1, 0, 0});
        EXPECT_NEAR(step.zoom, m_record->zoom.value, 1e-6f) << step.delta;
        EXPECT_EQ(m_record->zoom.value, m_record->zoom.target);
    }
}

// A composite handed in whole wears its own armour: of the slots dressed, only the weapon slots
// put their items on it.
TEST_F(GmDollTest, AWholeCompositeWearsOnlyTheItemsOfWeaponSlots) {
    Show(DOLL_TEST_SQUARE_FILE);
    const struct {
        uint32_t slot;
        uint32_t item;
        uint32_t worn;
    } cases[] = {{0, 601, 601}, {1, 602, 602}, {2, 603, 0}, {3, 604, 0}, {8, 605, 0}};
    for (const auto& c : cases) {
        GmItemTestAdd(c.item, 2, 1);
        const DollEquip equip = {c.item, c.slot, 0};
        Send(DOLL_MSG_SET_EQUIP, &equip);
        EXPECT_EQ(c.worn, CompositeGetSlotItem(m_composite, c.slot)) << c.slot;
    }
}

// The whole-figure view of a model two units high is still 10 degrees wide; a preview composite
// makes every view 10 degrees wide whatever its row says. Views asked for before the model is
// drawn wait for the first render.
TEST_F(GmDollTest, WholeFigureAndPreviewViewsAreAtLeastTenDegreesWide) {
    const DollView whole = {DOLL_VIEW_WHOLE, 1};
    Send(DOLL_MSG_SET_VIEW, &whole);
    Show(DOLL_TEST_TINY_FILE);
    EXPECT_EQ(DOLL_VIEWS, m_record->currentView);
    Covered();
    EXPECT_EQ(DOLL_VIEW_WHOLE, m_record->currentView);
    EXPECT_FLOAT_EQ(DOLL_FOV_MIN, m_record->fov.value);

    Show(DOLL_TEST_SQUARE_FILE, DOLL_MSG_SET_COMPOSITE_PREVIEW);
    for (uint32_t view : {0u, 6u, 10u, 12u}) {
        const DollView record = {view, 1};
        Send(DOLL_MSG_SET_VIEW, &record);
        EXPECT_FLOAT_EQ(DOLL_FOV_MIN, m_record->fov.value) << view;
    }
}

// Message payloads of the kinds that carry a server's data (appearance and look words, part masks,
// equipment slots and items, emblems, composite pieces, opacity and pause), mutated and run
// through the doll with a frame drawn after each: nothing crashes or asserts, and slots past the
// doll's nine are logged and ignored.
TEST_F(GmDollTest, SeededServerPayloadsNeitherCrashNorAssert) {
    Show(DOLL_TEST_SQUARE_FILE);
    Zoomable(1);
    struct DollFuzzMessage {
        uint32_t msgId;
        uint32_t words[7];
    };
    const DollFuzzMessage messages[] = {
        {DOLL_MSG_SET_EQUIP, {0, 3, 0}},
        {DOLL_MSG_SET_EQUIP, {77, 12, 5}},
        {DOLL_MSG_SET_APPEARANCE, {0x12345}},
        {DOLL_MSG_SET_PART_MASK, {0xFFFFFF70}},
        {DOLL_MSG_SET_EMBLEM, {1, 2, 3, 4, 5, 6, 7}},
        {DOLL_MSG_SET_LOOK_VALUE, {3}},
        {DOLL_MSG_SET_FLAGS, {0xF, 0x5}},
        {DOLL_MSG_APPLY_PIECE, {100, 1, 2}},
        {DOLL_MSG_SET_OPACITY, {0x3F000000}},
        {DOLL_MSG_PAUSE, {0x3F800000}},
        {DOLL_MSG_SET_VIEW, {2, 1}},
    };
    std::vector<std::string> samples;
    for (const DollFuzzMessage& message : messages)
        samples.emplace_back(reinterpret_cast<const char*>(&message), sizeof(message));
    CTestLogCapture log;
    TestFuzz(samples, 0xD011, 120, [&](const uint8_t* data, size_t bytes) {
        DollFuzzMessage message = {};
        std::memcpy(&message, data, bytes < sizeof(message) ? bytes : sizeof(message));
        message.msgId = DOLL_MSG_PAUSE + message.msgId % (DOLL_MSG_EX - DOLL_MSG_PAUSE);
        switch (message.msgId) {
        case DOLL_MSG_SET_BACKGROUND_COLOR:  // our own windows' message, to dolls with a ring only
        case DOLL_MSG_SET_INTERACTION:
            return;
        case DOLL_MSG_SET_COMPOSITE:
        case DOLL_MSG_SET_COMPOSITE_PREVIEW:
            Show(DOLL_TEST_SQUARE_FILE, message.msgId);
            break;
        default:
            Send(message.msgId, message.words);
            break;
        }
        Draw(0.05f);
        GrDeviceEndFrame(m_device);
    });
    DollEquip past = {77, DOLL_SLOTS, 0};
    Send(DOLL_MSG_SET_EQUIP, &past);
    EXPECT_GE(log.Count(L"GmDoll: equipment slot 9 ignored"), 1u);
}

}  // namespace
