// The inventory slot drawn on Wine's device while its item is dragged or marked: the slot shows
// empty, and a dragged item's image goes with the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref_test.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uiicon.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t PIXELS = 200;
const uint32_t SLOT_PIXEL_ITEM = 41;
// The item's model, a file without an interface picture: its icon is the picture every such model
// shows, here a flat colour (drawn faded at the pointer).
const uint32_t SLOT_PIXEL_MODEL = 197730;
const uint32_t SLOT_PIXEL_FALLBACK_ICON = 54560;
const uint32_t SLOT_PIXEL_ICON = 0xFF3399CC;
const uint32_t SLOT_PIXEL_BACKGROUND = 0xFF000000;
const Vec2 SLOT_PIXEL_POSITION = {100, 300}, SLOT_PIXEL_SIZE = {156, 192};
// Where the item is dragged to, far from the slot.
const Vec2 SLOT_PIXEL_POINTER = {700, 400};

class InvSlotPixelTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        m_device = GrTestWindowedDevice(PIXELS, PIXELS);
        ASSERT_TRUE(m_device);
        GmItemWindowTest::SetUp();
        // The device and the toolkit read the clock, which a fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        // An icon an earlier test cached for the item came from that test's archive.
        UiIconFlush();
        UiPixelPutArchiveFile(SLOT_PIXEL_MODEL, UiPixelFlatArt("#000000", 4, "none"));
        UiPixelPutArchiveFile(SLOT_PIXEL_FALLBACK_ICON, UiPixelFlatArt("#3399CC", 64, "dxt5"));
        GmItemTestReceive(ItemMsgGetTables(), {349, SLOT_PIXEL_ITEM, SLOT_PIXEL_MODEL, 2, 0, 0, 0, 0, 0, 0});
        GmItemTestReceive(ItemMsgGetTables(), {351, SLOT_PIXEL_ITEM, 900, 1, 0x100 + 900});
        m_slot = FrameCreate(0, 0x300, 1, InvSlotProc, nullptr, nullptr);
        FrameSetRect(m_slot, SLOT_PIXEL_POSITION, SLOT_PIXEL_SIZE);
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_ITEM, reinterpret_cast<void*>(uintptr_t(SLOT_PIXEL_ITEM)), nullptr);
    }
    void TearDown() override {
        FrameDragDropCancel();
        FrameDestroy(m_slot);
        ItemCliReset();
        // The device's last frame reads the textures it waits for from the archive, which goes next.
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
        GmItemWindowTest::TearDown();
    }

    // The mouse as the window reports it, at `point` of the root with the primary button `down`.
    static void MouseAt(uint32_t id, EventHandler handler, Vec2 point, uint32_t buttons) {
        const Vec2 root = FrameGetRootSize();
        const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, buttons, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, id, sizeof(event), nullptr, nullptr};
        handler(&hdr, &event);
    }
    // The player presses on the slot's middle and moves the mouse to `to`, holding the button.
    void DragTo(Vec2 to) {
        const Vec2 middle = Middle();
        MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, middle, 0);
        MouseAt(EVENT_BUTTON_DOWN, IFrameOnButtonDown, middle, 1);
        MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, Vec2{middle.x + 10, middle.y}, 1);
        MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, to, 1);
    }
    static Vec2 Middle() {
        return Vec2{SLOT_PIXEL_POSITION.x + SLOT_PIXEL_SIZE.x / 2, SLOT_PIXEL_POSITION.y + SLOT_PIXEL_SIZE.y / 2};
    }
    // One frame of the interface: the back buffer, rows from the top.
    std::vector<uint32_t> Draw() {
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &SLOT_PIXEL_BACKGROUND);
        IFrameLayoutPass();
        IFrameContentPass(0);
        IFrameCacheRender(0);
        std::vector<uint32_t> pixels(PIXELS * PIXELS);
        const GrPoint2u dims = {PIXELS, PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels;
    }
    static std::string Hex(uint32_t pixel) {
        char text[8];
        snprintf(text, sizeof(text), "%06X", pixel & 0xFFFFFF);
        return text;
    }
    static uint32_t PixelAt(const std::vector<uint32_t>& pixels, Vec2 at) {
        const Vec2 root = FrameGetRootSize();
        const uint32_t x = uint32_t(at.x / root.x * PIXELS);
        const uint32_t y = PIXELS - 1 - uint32_t(at.y / root.y * PIXELS);
        return pixels[y * PIXELS + x];
    }
    // Whether the pixel has the icon's hue: blue over green over red, as the flat art has, faded
    // or not; the background is black.
    static bool ShowsIcon(uint32_t pixel) {
        const int red = int(pixel >> 16 & 0xFF), green = int(pixel >> 8 & 0xFF), blue = int(pixel & 0xFF);
        return blue > green && green > red && blue > 0x60;
    }
    // Frames until the pixel at `at` shows the icon or not (`shown`): the icon's texture loads in
    // the background. A minute bounds art that never comes.
    std::vector<uint32_t> DrawUntil(Vec2 at, bool shown) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::vector<uint32_t> pixels;
        do {
            pixels = Draw();
            if (ShowsIcon(PixelAt(pixels, at)) == shown)
                break;
        } while (std::chrono::steady_clock::now() < bound);
        return pixels;
    }

    HGrDevice m_device = nullptr;
    uint32_t m_slot = 0;
};

}  // namespace

TEST_F(InvSlotPixelTest, TheDraggedItemLeavesItsSlotEmptyAndGoesWithThePointer) {
    std::vector<uint32_t> pixels = DrawUntil(Middle(), true);
    ASSERT_TRUE(ShowsIcon(PixelAt(pixels, Middle()))) << Hex(PixelAt(pixels, Middle()));
    EXPECT_FALSE(ShowsIcon(PixelAt(pixels, SLOT_PIXEL_POINTER)));
    DragTo(SLOT_PIXEL_POINTER);
    // The drag's image: the root's child -2.
    ASSERT_TRUE(FrameGetChild(0, uint32_t(-2)));
    pixels = DrawUntil(SLOT_PIXEL_POINTER, true);
    EXPECT_TRUE(ShowsIcon(PixelAt(pixels, SLOT_PIXEL_POINTER))) << "the pointer's image";
    EXPECT_FALSE(ShowsIcon(PixelAt(pixels, Middle()))) << "the slot: " << Hex(PixelAt(pixels, Middle()));
    // Dropped nowhere, the item shows in its slot again.
    MouseAt(EVENT_BUTTON_UP, IFrameOnButtonUp, SLOT_PIXEL_POINTER, 0);
    pixels = DrawUntil(Middle(), true);
    EXPECT_TRUE(ShowsIcon(PixelAt(pixels, Middle())));
    EXPECT_FALSE(ShowsIcon(PixelAt(pixels, SLOT_PIXEL_POINTER)));
}

TEST_F(InvSlotPixelTest, AMarkedItemIsHiddenUntilUnmarked) {
    std::vector<uint32_t> pixels = DrawUntil(Middle(), true);
    ASSERT_TRUE(ShowsIcon(PixelAt(pixels, Middle())));
    for (uint32_t marked : {1u, 0u}) {
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_MARKED, reinterpret_cast<void*>(uintptr_t(marked)), nullptr);
        pixels = DrawUntil(Middle(), !marked);
        EXPECT_EQ(ShowsIcon(PixelAt(pixels, Middle())), !marked) << Hex(PixelAt(pixels, Middle()));
    }
}
