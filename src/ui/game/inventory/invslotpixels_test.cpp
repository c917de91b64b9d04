// The inventory slot drawn on Wine's device while its item is dragged or marked: the slot shows
// empty, and a dragged item's image goes with the pointer. The trash tab and a storage page's bag
// panel drawn with their art.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref_test.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgsample.h"
#include "testkit/linux.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invbag.h"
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
    // the background.
    std::vector<uint32_t> DrawUntil(Vec2 at, bool shown) {
        return DrawUntilPixel(at, [shown](uint32_t pixel) { return ShowsIcon(pixel) == shown; });
    }
    // Frames until the pixel at `at` is as `wanted` says: art loads in the background. A minute
    // bounds art that never comes.
    template <typename Wanted>
    std::vector<uint32_t> DrawUntilPixel(Vec2 at, Wanted wanted) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::vector<uint32_t> pixels;
        do {
            pixels = Draw();
            if (wanted(PixelAt(pixels, at)))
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

namespace {

// A frame under the pointer that answers every drag with the effect it is given.
int32_t s_targetEffect;
uint32_t EffectTargetProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DROP_QUERY)
        *static_cast<const FrameMsgDropTarget*>(data)->dropResult = s_targetEffect;
    return FrameDefProc(hdr, data, result);
}

// Whether each quarter of a 32 x 32 cursor is covered (alpha above the middle).
struct CursorQuarters {
    bool upperLeft, upperRight, lowerRight;
};

}  // namespace

// The cursor of a drag from a slot over a frame that answers an effect. The arts are clear; the
// refusal image covers the upper right quarter and an apply mode's picture all of its own square:
// refused drags show the refusal image, an apply mode's picture stands at half its size beside the
// arrow, in the lower right quarter.
TEST_F(InvSlotPixelTest, ADragsCursorShowsTheRefusalAndTheApplyPicture) {
    const uint32_t PICTURE_ART = 152353, REFUSAL_ART = 89820, BAG_ITEM = 42;
    const auto art = [](const std::string& draw) {
        LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 32x32 xc:'#00000000' " + draw +
                                                         " -define dds:compression=dxt5 -define dds:mipmaps=0 dds:-");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return made.out;
    };
    // The slot's own cursor, which offers to pick its item up, is the first its frame shows.
    for (uint32_t clear : {134684u, 9075u, 8957u, 9085u, 111825u, 265534u})
        UiPixelPutArchiveFile(clear, art(""));
    UiPixelPutArchiveFile(REFUSAL_ART, art("-fill '#0000FFFF' -draw 'rectangle 16,0 31,15'"));
    UiPixelPutArchiveFile(PICTURE_ART, art("-fill '#00FF00FF' -draw 'rectangle 0,0 31,31'"));
    // A bag item is dragged with its own code.
    GmItemTestReceive(ItemMsgGetTables(), {349, BAG_ITEM, SLOT_PIXEL_MODEL, 3, 0, 0, 0, 0, 0, 0});
    GmItemTestReceive(ItemMsgGetTables(), {351, BAG_ITEM, 900, 1, 0x100 + 900});
    const uint32_t target = FrameCreate(0, 0, 9, EffectTargetProc, nullptr, nullptr);
    FrameSetMouseFlags(target, FRAME_MOUSE_DROP, 0);
    FrameSetRect(target, Vec2{600, 200}, Vec2{200, 200});
    const Vec2 over = {700, 300};
    // The slot and the target are laid out where the mouse finds them.
    Draw();
    // The quarters of the slot's cursor while the mouse moves on over the target (with `buttons`
    // held), once they are as `wanted`: the cursor is made anew as the mouse moves, from art that
    // loads in the background (a minute bounds art that never comes). Read through a copy in the
    // format whose alpha the graphics core samples.
    const auto quarters = [this, over](const CursorQuarters& wanted, uint32_t buttons) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        CursorQuarters shown = {};
        float step = 0;
        do {
            step = 1 - step;
            MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, Vec2{over.x + step, over.y}, buttons);
            Draw();
            IFrameCursorActivate(IFrameGet(m_slot));
            HGrTexture probe = GrTextureCreateEmpty(GR_FORMAT_DXT5, Coord2u(32, 32), 0, GR_TEXTURE_ENABLE_MODIFICATION);
            GrTextureCopy(probe, Coord2u(0, 0), FrameCursorTestTexture(), 0);
            const auto covered = [probe](float u, float v) {
                return GrTextureSampleAlpha(probe, ImgUv{u, v}, 0) > 128;
            };
            shown = {covered(0.25f, 0.25f), covered(0.75f, 0.25f), covered(0.75f, 0.75f)};
            HandleClose(probe);
            IFrameCursorActivate(nullptr);
        } while ((shown.upperLeft != wanted.upperLeft || shown.upperRight != wanted.upperRight ||
                  shown.lowerRight != wanted.lowerRight) &&
                 std::chrono::steady_clock::now() < bound);
        return shown;
    };
    const struct {
        uint32_t code;  // 0: the slot's item dragged by the mouse
        uint32_t item;
        int32_t effect;
        bool refused, picture;
    } cases[] = {
        {0, SLOT_PIXEL_ITEM, 0, true, false},
        {0, SLOT_PIXEL_ITEM, 3, false, false},
        {0, BAG_ITEM, 0, true, false},
        {0, BAG_ITEM, 3, false, false},
        {INV_DRAG_APPLY_UPGRADE, SLOT_PIXEL_ITEM, 0, true, true},
        {INV_DRAG_APPLY_UPGRADE, SLOT_PIXEL_ITEM, 2, false, true},
        {INV_DRAG_APPLY_DYE, SLOT_PIXEL_ITEM, 0, true, true},
        {INV_DRAG_APPLY_TOOL, SLOT_PIXEL_ITEM, 13, false, true},
        {INV_DRAG_APPLY_OTHER, SLOT_PIXEL_ITEM, 0, true, true},
        {INV_DRAG_APPLY_SALVAGE, SLOT_PIXEL_ITEM, 0, true, false},
        {INV_DRAG_APPLY_SALVAGE, SLOT_PIXEL_ITEM, 13, true, false},
        {INV_DRAG_APPLY_SALVAGE, SLOT_PIXEL_ITEM, 8, false, false},
        {INV_DRAG_APPLY_SALVAGE, SLOT_PIXEL_ITEM, 11, false, false},
        {INV_DRAG_APPLY_SALVAGE, SLOT_PIXEL_ITEM, 12, false, false},
    };
    for (const auto& c : cases) {
        const std::string name =
            std::to_string(c.code) + " item " + std::to_string(c.item) + " effect " + std::to_string(c.effect);
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_ITEM, reinterpret_cast<void*>(uintptr_t(c.item)), nullptr);
        s_targetEffect = c.effect;
        if (c.code) {
            wchar_t file[FILE_ID_NAME_CHARS];
            FileMakeIdName(PICTURE_ART, file);
            HGrTexture picture = c.code == INV_DRAG_APPLY_SALVAGE ? nullptr : GrTextureCreateFromFile(file, 4);
            InvSlotApply apply = {c.code, picture};
            FrameSendMessage(m_slot, INV_SLOT_MSG_APPLY, &apply, nullptr);
            HandleCloseSafe(picture);
            MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, over, 0);
        } else {
            DragTo(over);
        }
        const CursorQuarters shown = quarters(CursorQuarters{false, c.refused, c.picture}, c.code ? 0 : 1);
        EXPECT_FALSE(shown.upperLeft) << name << ": the arrow's quarter";
        EXPECT_EQ(shown.upperRight, c.refused) << name << ": the refusal";
        EXPECT_EQ(shown.lowerRight, c.picture) << name << ": the picture";
        FrameDragDropCancel();
        MouseAt(EVENT_BUTTON_UP, IFrameOnButtonUp, over, 0);
    }
    FrameDestroy(target);
}

namespace {

// The trash tab and a bag panel made without the border class, as the storage pages are: the tab
// shows its picture, the panel its border art around its slots.
class InvPanelArtPixelTest : public InvSlotPixelTest {
protected:
    static constexpr uint32_t TRASH_ART = 410121, BORDER_ART = 410120;
    static constexpr Vec2 TRASH_POSITION = {400, 300}, TRASH_SIZE = {160, 160};
    static constexpr Vec2 BAG_POSITION = {600, 100}, BAG_SIZE = {320, 320};

    void SetUp() override {
        InvSlotPixelTest::SetUp();
        UiPixelPutArchiveFile(TRASH_ART, UiPixelFlatArt("#00C000", 32, "none"));
        UiPixelPutArchiveFile(BORDER_ART, UiPixelFlatArt("#C00000", 32, "none"));
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, 51, 5, 0);
        m_trash = FrameCreate(0, 0, 2, InvTrashProc, nullptr, nullptr);
        FrameSetRect(m_trash, TRASH_POSITION, TRASH_SIZE);
        m_bag =
            FrameCreate(0, INV_BAG_NO_BORDER | 0x300, 3, InvBagProc, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
        FrameSetRect(m_bag, BAG_POSITION, BAG_SIZE);
    }
    void TearDown() override {
        FrameDestroy(m_bag);
        FrameDestroy(m_trash);
        InvSlotPixelTest::TearDown();
    }
    static bool Near(uint32_t pixel, uint32_t red, uint32_t green) {
        const auto near = [](uint32_t have, uint32_t want) { return have + 24 >= want && have <= want + 24; };
        return near(pixel >> 16 & 0xFF, red) && near(pixel >> 8 & 0xFF, green) && near(pixel & 0xFF, 0);
    }

    uint32_t m_trash = 0;
    uint32_t m_bag = 0;
};

}  // namespace

TEST_F(InvPanelArtPixelTest, TheTrashShowsItsPictureAndABorderlessPageItsBorderArt) {
    const Vec2 trash = {TRASH_POSITION.x + TRASH_SIZE.x / 2, TRASH_POSITION.y + TRASH_SIZE.y / 2};
    const auto green = [](uint32_t pixel) { return Near(pixel, 0, 0xC0); };
    std::vector<uint32_t> pixels = DrawUntilPixel(trash, green);
    EXPECT_TRUE(green(PixelAt(pixels, trash))) << "the trash: " << Hex(PixelAt(pixels, trash));
    // Just inside the panel's lower left corner, where no slot lies.
    const Vec2 corner = {BAG_POSITION.x + 8, BAG_POSITION.y + 8};
    const auto red = [](uint32_t pixel) { return Near(pixel, 0xC0, 0); };
    pixels = DrawUntilPixel(corner, red);
    EXPECT_TRUE(red(PixelAt(pixels, corner))) << "the panel's corner: " << Hex(PixelAt(pixels, corner));
}
