/*
 * Exercises frame content from the drawing messages down to the models handed to the device. A
 * test creates frames whose procedures add models during message 8, runs the layout, content and
 * cache passes with Render, and compares the ids of the models drawn with the ids the procedures
 * noted in Paint(). Other tests look straight into a frame's layers and read a model's colour,
 * visibility, vertices and texture. The second half drives the public adding operations through
 * Drawer(), a callback that DrawerProc runs during message 8. Paint() and Drawer() are static, so
 * their contents outlast a test unless they are reset.
 */
#include "engine/frame/frcontent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frcache.h"
#include "engine/gr/grsolid.h"
#include "testkit/death.h"

namespace {

// A frame procedure that adds one solid quad on layer 0 and, when a text was given, a text model
// on layer 6 every time it is drawn; it counts its draws.
struct Painted {
    uint32_t draws = 0;
    std::vector<uint32_t> modelIds;  // of the last draw, layer by layer
    // Kept as a pointer, not a copy, so the string must outlive the frame; null means that no text
    // model is added.
    const wchar_t* text = nullptr;
};

// Keyed by frame id. References into a std::map stay valid when other entries are added, so
// PaintProc can hold one for the whole draw.
std::map<uint32_t, Painted>& Paint() {
    static std::map<uint32_t, Painted> s_paint;
    return s_paint;
}

// Handles message 8 itself and leaves every other message to FrameDefProc, so message 1 adds no
// default-colour quad to the one made here. The quad's id is pushed before the text's, which lets
// tests use index 0 for the background and index 1 for the text when both layers are rebuilt.
uint32_t PaintProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_DRAWN)
        return FrameDefProc(hdr, data, result);
    // Creates the entry if there is none, as for a frame that was not made by Painter.
    Painted& paint = Paint()[hdr->frameId];
    ++paint.draws;
    paint.modelIds.clear();
    const FrameMsgDraw* record = static_cast<const FrameMsgDraw*>(data);
    // Bit n of invalidLayers stands for layer n. Adding to a layer whose bit is clear would trip
    // the assertion in FrameContentAddModels.
    if (record->invalidLayers & 1) {
        uint32_t white = 0xFFFFFFFF;
        HGrTexture texture = GrTextureCreateSolidEx(white, 0);
        uint32_t op = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0x3E0, 0);
        HGrModel model = FrameModelQuad(record->window, Vec2{0, 0}, Vec2{1, 1}, material);
        // The quad goes on using the material and its texture after these handles are closed, so
        // the local ones are released as soon as the quad exists.
        HandleClose(material);
        HandleClose(texture);
        // The id is noted before the handle is given away: the next call passes `own` as true, so
        // the layer takes the handle over and it must not be closed here.
        paint.modelIds.push_back(FrameTestModelId(model));
        FrameContentAddModels(hdr->frameId, 1, &model, 0, true);
    }
    if (paint.text && (record->invalidLayers & (1 << FRAME_CONTENT_LAYER_TEXT))) {
        TArray<HGrModel> models;
        FrameTextLayout layout = {100, record->client, 0, -1, 0, 0};
        FrameContentAddText(hdr->frameId, paint.text, layout, nullptr, &models, FRAME_CONTENT_LAYER_TEXT);
        // Passing `models` hands the line models to this procedure, which therefore closes each
        // handle once its id is noted.
        for (HGrModel model : models) {
            paint.modelIds.push_back(FrameTestModelId(model));
            HandleClose(model);
        }
    }
    return 1;
}

// Fixture for the whole file: it adds the recording painters, the three-pass Render and a test
// device to FrameTest.
class FrameContentTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameTestRegisterFonts();
        // The map is static, so records of an earlier test would otherwise be found under the same
        // frame ids.
        Paint().clear();
    }
    void TearDown() override {
        FrameTest::TearDown();
        Paint().clear();
    }

    // Creates a frame drawn by PaintProc. The text is stored after FrameCreate but before the
    // first Render, so the first draw already sees it. The rectangle is given by its corners and
    // converted to position and size: {10, 10, 110, 60} becomes position (10, 10) and size (100,
    // 50).
    uint32_t Painter(uint32_t parent, MathRect rect, uint32_t style = 0, const wchar_t* text = nullptr) {
        uint32_t id = FrameCreate(parent, style, 0, PaintProc, nullptr, nullptr);
        Paint()[id].text = text;
        FrameSetRect(id, Vec2{rect.x1, rect.y1}, Vec2{rect.x2 - rect.x1, rect.y2 - rect.y1});
        return id;
    }

    // One rendered frame: layout, content pass, render cache; the draws it made.
    FrameTestDraws Render(float seconds = 0.016f) {
        // The order matters: the content pass hands the procedures rectangles that layout has
        // settled, and the cache draws the layers that the content pass has just rebuilt.
        // `seconds` is the time step that moves fades, the caret and the backdrop on.
        IFrameLayoutPass();
        IFrameContentPass(seconds);
        IFrameCacheRender(seconds);
        return m_device.EndFrame();
    }

    // The model ids drawn, in order.
    static std::vector<uint32_t> Drawn(const FrameTestDraws& draws) { return draws.models; }

    static bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // A fixture member is constructed before SetUp and destroyed after TearDown, so the device is
    // there for the whole life of the frames.
    CFrameTestDevice m_device;
};

// --- The render cache ---

TEST_F(FrameContentTest, AnUnchangedInterfaceOnlyReplaysAndAChangeRebuildsOnlyWhatItMust) {
    uint32_t a = Painter(0, {10, 10, 110, 60});
    uint32_t b = Painter(0, {200, 10, 300, 60});
    FrameTestDraws first = Render();
    // Both counters are read after the first render, which has to build and compile; the checks
    // below compare against these values.
    uint32_t builds = FrameCacheTestBuildCount();
    uint32_t compiles = FrameCacheTestCompileCount();
    EXPECT_EQ(Paint()[a].draws, 1u);
    EXPECT_EQ(Paint()[b].draws, 1u);
    std::vector<uint32_t> drawn = Drawn(first);
    EXPECT_TRUE(Contains(drawn, Paint()[a].modelIds[0]));
    EXPECT_TRUE(Contains(drawn, Paint()[b].modelIds[0]));
    // The whole interface ends with the viewport reset to the whole target.
    ASSERT_TRUE(first.endsWithViewport);
    EXPECT_FLOAT_EQ(first.viewports.back().x0, 0);
    EXPECT_FLOAT_EQ(first.viewports.back().x1, 1);
    EXPECT_FLOAT_EQ(first.viewports.back().y1, 1);

    // Three more frames without a change: the same draws, nothing rebuilt.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Drawn(Render()), drawn);
    EXPECT_EQ(FrameCacheTestBuildCount(), builds);
    EXPECT_EQ(FrameCacheTestCompileCount(), compiles);
    EXPECT_EQ(Paint()[a].draws, 1u);

    // New content of one frame: its layers are drawn again and the commands compiled, but the
    // draw list stands and the other frame is not asked.
    FrameInvalidate(a);
    drawn = Drawn(Render());
    EXPECT_EQ(Paint()[a].draws, 2u);
    EXPECT_EQ(Paint()[b].draws, 1u);
    EXPECT_EQ(FrameCacheTestBuildCount(), builds);
    EXPECT_EQ(FrameCacheTestCompileCount(), compiles + 1);
    // PaintProc has replaced the recorded ids by now, so this shows that the new model is drawn,
    // not the one from before the invalidation.
    EXPECT_TRUE(Contains(drawn, Paint()[a].modelIds[0]));

    // Hiding a frame rebuilds the draw list without it.
    FrameShow(b, false);
    drawn = Drawn(Render());
    EXPECT_EQ(FrameCacheTestBuildCount(), builds + 1);
    // One model is left because each painter without a text adds a single quad.
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(Contains(drawn, Paint()[a].modelIds[0]));

    // Shown again, it and its layers are drawn anew.
    FrameShow(b, true);
    drawn = Drawn(Render());
    // One draw came from the first render and one from being shown again; hiding the frame did not
    // ask it to draw.
    EXPECT_EQ(Paint()[b].draws, 2u);
    EXPECT_TRUE(Contains(drawn, Paint()[b].modelIds[0]));
}

TEST_F(FrameContentTest, SiblingsOfOneDepthShareADrawDepthAndBatchLayerByLayer) {
    uint32_t a = Painter(0, {10, 10, 110, 60}, 0, L"one");
    uint32_t b = Painter(0, {200, 10, 300, 60}, 0, L"two");
    std::vector<uint32_t> drawn = Drawn(Render());
    EXPECT_EQ(IFrameCacheDrawDepth(IFrameGet(a)), IFrameCacheDrawDepth(IFrameGet(b)));
    // Asserted rather than expected, because the lines below index both entries.
    ASSERT_EQ(Paint()[a].modelIds.size(), 2u);
    ASSERT_EQ(Paint()[b].modelIds.size(), 2u);
    // Gives a model's position in the draw order; an id that is not in the list gives
    // drawn.size().
    auto at = [&](uint32_t id) { return std::find(drawn.begin(), drawn.end(), id) - drawn.begin(); };
    // Both backgrounds come before either text.
    EXPECT_LT(at(Paint()[a].modelIds[0]), at(Paint()[b].modelIds[1]));
    EXPECT_LT(at(Paint()[b].modelIds[0]), at(Paint()[a].modelIds[1]));
}

// The popup sits two levels down and is created before `sibling`, so neither depth-first order nor
// creation order would put it last. Hiding `parent`, its grandparent, still removes it from the
// drawing.
TEST_F(FrameContentTest, APopupIsDrawnAfterTheWholeTreeUnlessItsParentIsHidden) {
    uint32_t parent = Painter(0, {10, 10, 500, 500});
    uint32_t deep = Painter(parent, {0, 0, 100, 100});
    uint32_t popup = Painter(deep, {50, 50, 150, 150}, FRAME_STYLE_POPUP);
    uint32_t sibling = Painter(0, {600, 10, 700, 100});
    std::vector<uint32_t> drawn = Drawn(Render());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), Paint()[popup].modelIds[0]);
    EXPECT_GT(IFrameCacheDrawDepth(IFrameGet(popup)), IFrameCacheDrawDepth(IFrameGet(sibling)));

    FrameShow(parent, false);
    drawn = Drawn(Render());
    EXPECT_TRUE(Contains(drawn, Paint()[sibling].modelIds[0]));
    EXPECT_FALSE(Contains(drawn, Paint()[popup].modelIds[0]));
}

TEST_F(FrameContentTest, TheCachedModelsAreCountedWhileCompiled) {
    uint32_t a = Painter(0, {10, 10, 110, 60});
    Render();
    HGrModel model = nullptr;
    // The layer holds its own handle; a duplicate shows the model's counts.
    Frame* frame = IFrameGet(a);
    // Borrowed from the layer and never closed here. It stays usable because no content pass,
    // which could clear the layer, runs before the last check.
    model = frame->content.layers[0][0];
    EXPECT_EQ(IGrModelGet(model)->m_cachedCount, 1u);
    FrameCacheReset();
    // Resetting the cache drops the compiled commands and with them their count on the model; the
    // layer still keeps the model itself alive.
    EXPECT_EQ(IGrModelGet(model)->m_cachedCount, 0u);
}

// --- Opacity, fades, caret, backdrops ---

TEST_F(FrameContentTest, OpacityZeroTakesTheFrameOutOfTheDrawing) {
    uint32_t a = Painter(0, {10, 10, 110, 60});
    uint32_t child = Painter(a, {0, 0, 50, 50});
    Render();
    FrameSetOpacity(a, 0.5f);
    // Read without another Render, so FrameSetOpacity recolours models already in the layers at
    // once, including those of the child. The alpha is the top byte of the colour: 0.5 x 255 =
    // 127.5, stored as 128.
    EXPECT_EQ((FrameTestPart(IFrameGet(a)->content.layers[0][0]).color >> 24), 128u);
    EXPECT_EQ((FrameTestPart(IFrameGet(child)->content.layers[0][0]).color >> 24), 128u);
    FrameSetOpacity(a, 0);
    EXPECT_TRUE(IFrameGet(a)->state & FRAME_STATE_TRANSPARENT);
    std::vector<uint32_t> drawn = Drawn(Render());
    EXPECT_TRUE(drawn.empty());
    // An unchanged value does nothing.
    uint32_t builds = FrameCacheTestBuildCount();
    FrameSetOpacity(a, 0);
    Render();
    EXPECT_EQ(FrameCacheTestBuildCount(), builds);
}

TEST_F(FrameContentTest, AFrameWithItsOwnAlphaIsToldItsOpacity) {
    uint32_t a = Create();
    FrameSetRect(a, Vec2{10, 10}, Vec2{100, 50});
    // Wraps PaintProc in a handler, since this frame comes from Create() and not from Painter.
    On(a, FRAME_MSG_DRAWN, [&](const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) {
        *answer = PaintProc(hdr, data, result);
        return true;
    });
    Render();
    FrameSetOwnAlpha(a, true);
    // Lies outside the range 0 to 1, so a missing message cannot pass for an opacity.
    float told = -1;
    On(a, FRAME_MSG_OPACITY, [&](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        told = *static_cast<float*>(data);
        return true;
    });
    FrameSetOpacity(a, 0.25f);
    EXPECT_FLOAT_EQ(told, 0.25f);
    // With its own alpha the frame is told the value and its models are left alone: the quad keeps
    // alpha 255, where 0.25 would have given about 64.
    EXPECT_EQ((FrameTestPart(IFrameGet(a)->content.layers[0][0]).color >> 24), 255u);
}

// A child told its opacity may destroy its next sibling: the walk goes on with the one after it.
TEST_F(FrameContentTest, AChildToldItsOpacityMayDestroyItsNextSibling) {
    uint32_t parent = Create();
    uint32_t children[3];
    for (uint32_t& child : children) {
        child = Create(parent);
        // Message 33 goes to frames with their own alpha, so each child needs the flag to be told
        // when the parent's opacity changes.
        FrameSetOwnAlpha(child, true);
    }
    std::vector<uint32_t> told;
    for (uint32_t child : children) {
        On(child, FRAME_MSG_OPACITY, [&](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
            told.push_back(hdr->frameId);
            if (hdr->frameId == children[0])
                FrameDestroy(children[1]);
            return true;
        });
    }
    FrameSetOpacity(parent, 0.5f);
    EXPECT_EQ(told, (std::vector<uint32_t>{children[0], children[2]}));
}

TEST_F(FrameContentTest, AFadeWithTheDestroyFlagEndsAtTheTargetAndDestroysTheFrame) {
    uint32_t a = Painter(0, {10, 10, 110, 60});
    Render();
    // Runs from 0 to 1 in 2 seconds, so the 1 second step below lands on 0.5. The next step brings
    // the total to 2.5 seconds, past the end, and the opacity stops at the target 1.
    FrameFadeOpacity(a, 0, 1, 2, FRAME_FADE_DESTROY | FRAME_FADE_FROM_SOURCE);
    Render(1);
    EXPECT_FLOAT_EQ(FrameGetOpacity(a), 0.5f);
    Render(1.5f);
    // The frame outlives the render in which its fade ends and is gone after the following one, so
    // its final opacity can still be read here.
    ASSERT_TRUE(FrameIsValid(a));
    EXPECT_FLOAT_EQ(FrameGetOpacity(a), 1);
    Render();
    EXPECT_FALSE(FrameIsValid(a));
}

// Follows the caret by time since the focus was given: visible at 0 and 0.3 s, hidden at 0.6 s
// after the half-second mark, visible again at 1.2 s. Gaining and losing the focus change it at
// once, without a Render in between.
TEST_F(FrameContentTest, TheFocusedFramesCaretShowsAtOnceAndBlinksEveryHalfSecond) {
    uint32_t edit = FrameCreate(0, 0, 0, FrameTestBaseProc, nullptr, nullptr);
    FrameSetRect(edit, Vec2{10, 10}, Vec2{100, 20});
    HGrModel caret = nullptr;
    On(edit, FRAME_MSG_DRAWN, [&](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
        uint32_t black = 0xFF000000;
        HGrMaterial material = nullptr;
        HGrTexture texture = GrTextureCreateSolidEx(black, 0);
        uint32_t op = 0;
        material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
        caret = FrameModelQuad({0, 0, 1, 16}, Vec2{0, 0}, Vec2{1, 1}, material);
        HandleClose(material);
        HandleClose(texture);
        // The layer takes the handle over, while `caret` keeps the same value for the checks. It
        // is valid as long as the layer stands; a rebuild would run this handler again and store
        // the new model.
        FrameContentAddModels(hdr->frameId, 1, &caret, FRAME_CONTENT_LAYER_CARET, true);
        return true;
    });
    Render();
    // The frame does not have the focus yet, so its caret model is in the layer but hidden.
    EXPECT_EQ(FrameTestPart(caret).visible, 0u);
    FrameSetFocus(edit);
    EXPECT_EQ(FrameTestPart(caret).visible, 1u);
    Render(0.3f);
    EXPECT_EQ(FrameTestPart(caret).visible, 1u);
    Render(0.3f);
    EXPECT_EQ(FrameTestPart(caret).visible, 0u);
    Render(0.6f);
    EXPECT_EQ(FrameTestPart(caret).visible, 1u);
    FrameSetFocus(0);
    EXPECT_EQ(FrameTestPart(caret).visible, 0u);
}

TEST_F(FrameContentTest, AModalFrameDarkensTheScreenOverAQuarterSecond) {
    uint32_t modal = Painter(0, {100, 100, 300, 200}, FRAME_STYLE_MODAL | FRAME_STYLE_POPUP);
    // A time step of 0 lets the backdrop appear without advancing it, which is why its alpha is
    // still 0 below.
    std::vector<uint32_t> drawn = Drawn(Render(0));
    FrameBackdrop* backdrop = IFrameGet(modal)->content.backdrop;
    ASSERT_TRUE(backdrop);
    TArray<HGrModel> layer0;
    IFrameContentAppendLayer(IFrameGet(modal), 0, &layer0);
    // The appended list holds the backdrop's shade first and then the quad from PaintProc.
    ASSERT_EQ(layer0.Count(), 2u);
    HGrModel shade = layer0[0];
    EXPECT_EQ(FrameTestPart(shade).color >> 24, 0u);
    // Over the whole screen, just before the frame's own background.
    EXPECT_FLOAT_EQ(FrameTestVertex(shade, 0)[0], 0);
    EXPECT_FLOAT_EQ(FrameTestVertex(shade, 0)[1], 0);
    EXPECT_FLOAT_EQ(FrameTestVertex(shade, 3)[0], 1024);
    EXPECT_FLOAT_EQ(FrameTestVertex(shade, 3)[1], 768);
    EXPECT_EQ(FrameTestPart(shade).material->m_sortOrder, 10u);
    EXPECT_TRUE(Contains(drawn, FrameTestModelId(shade)));
    Render(0.125f);
    // Half of the quarter second gives 38, not half of the final 51: 0.75 x 51 = 38.25. The
    // darkening is therefore fast at first and slows towards the end.
    EXPECT_EQ((FrameTestPart(shade).color >> 24), 38u);
    Render(0.125f);
    // The final alpha is a fifth of full: 0.2 x 255 = 51.
    EXPECT_EQ((FrameTestPart(shade).color >> 24), 51u);
}

TEST_F(FrameContentTest, ModelsCanBeAddedOnlyWhileTheLayerIsRebuilt) {
    uint32_t a = Painter(0, {10, 10, 110, 60});
    Render();
    HGrModel model = IFrameGet(a)->content.layers[0][0];
    // Render has finished rebuilding the layers, so layer 0 no longer accepts models. The frame,
    // model and layer are all valid, which leaves the rebuild check as the one to fail.
    EXPECT_ASSERTION(FrameContentAddModels(a, 1, &model, 0, false), "s_layerInvalid & 1 << layer");
}

// --- The public adding operations ---

// What a frame drawn by DrawerProc adds, called from its message 8; every other message goes to
// the toolkit's base class, which draws layer 0's default colour.
std::function<void(uint32_t frameId)>& Drawer() {
    static std::function<void(uint32_t frameId)> s_drawer;
    return s_drawer;
}

// Runs the callback first and then passes message 8 on to the base class as well. The callback is
// tested because calling an empty std::function throws, and tests set it back to null once they
// have rendered.
uint32_t DrawerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DRAWN && Drawer())
        Drawer()(hdr->frameId);
    return FrameBaseProc(hdr, data, result);
}

// The handles still belong to the layer: callers do not close them and may use them until the
// layer is rebuilt.
std::vector<HGrModel> LayerModels(uint32_t frameId, uint32_t layer) {
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(frameId), layer, &models);
    return std::vector<HGrModel>(models.begin(), models.end());
}

// Whether the model's material is a solid texture of `color`.
bool IsSolid(HGrModel model, uint32_t color) {
    // Large enough for either block size compared below: 8 bytes for DXT1, otherwise 16.
    uint8_t block[16];
    uint32_t format = GrSolidBlockEncode(color, block);
    CIGrTexture* texture = FrameTestPart(model).material->m_collage->m_textures[0];
    // The texture is prepared before its bits are looked up; if there are none, the function
    // returns false instead of comparing.
    IGrTexturePrepare(texture);
    const CIGrTexture2dData* data = IGrTexture2dOf(texture);
    return data && data->m_bits && !std::memcmp(data->m_bits[0], block, format == GR_FORMAT_DXT1 ? 8 : 16);
}

TEST_F(FrameContentTest, PublicOperationsPlaceTheirModelsOnTheirLayers) {
    // 32 x 32 images on 256 x 128 pages: image 33 lies on page 1 at (32, 0).
    HFrameImageList list =
        FrameImageListCreate(GR_FORMAT_ARGB8888, 0, 0, Coord2u(32, 32), Coord2u(256, 128), L"icons.tga", 40);
    HGrMaterial material = GrMaterialCreateSolid(0xFF336699, 0x3E0, 0);
    HGrModel quadOut = nullptr;
    Drawer() = [&](uint32_t frameId) {
        // A page holds 8 x 4 = 32 images, so index 33 is the second image of page 1: column 1, row
        // 0.
        FrameContentAddImageListImage(frameId, {0.3f, 0, 32, 32}, list, 33, 2, nullptr);
        FrameContentAddQuad({frameId, {40, 0, 60, 10}, material, Vec2{0, 0}, Vec2{1, 1}, 3, &quadOut});
        FrameTextRecord text = {L"Hello", {100, {0, 0, 100, 20}, 0, -1, 0, 0}, nullptr, nullptr};
        FrameContentAddTextRecord(frameId, text);
        FrameDraw(frameId, 0, 0, MathRect{0, 0, 8, 8}, 9, nullptr);
    };
    uint32_t frame = FrameCreate(0, 0, 0, DrawerProc, nullptr, nullptr);
    FrameSetRect(frame, Vec2{10, 10}, Vec2{100, 50});
    Render();
    // The callback captures this test's locals by reference and must not stay in the static after
    // they are gone.
    Drawer() = nullptr;

    // The image's quad: texture coordinates from its position to position plus size, half a texel
    // inside; its left edge rounded up to the pixel.
    std::vector<HGrModel> images = LayerModels(frame, 2);
    ASSERT_EQ(images.size(), 1u);
    // Vertices 0 and 3 are opposite corners. Elements 0 and 1 of a vertex are its position, 3 and
    // 4 its texture coordinates.
    const float* lowerLeft = FrameTestVertex(images[0], 0);
    const float* upperRight = FrameTestVertex(images[0], 3);
    EXPECT_FLOAT_EQ(lowerLeft[0], 1);
    EXPECT_FLOAT_EQ(upperRight[0], 32);
    EXPECT_FLOAT_EQ(lowerLeft[3], 32.5f / 256);
    EXPECT_FLOAT_EQ(upperRight[3], 63.5f / 256);
    // The image covers rows 0 to 32 of its page; half a texel inside, that is 0.5 at the upper
    // edge and 31.5 at the lower one.
    EXPECT_FLOAT_EQ(upperRight[4], 0.5f / 128);
    EXPECT_FLOAT_EQ(lowerLeft[4], 31.5f / 128);
    Vec2 size, pos;
    HGrMaterial page1 = FrameImageListGetImage(list, 33, &size, &pos);
    // The coordinates alone cannot tell the pages apart, as image 1 lies at (32, 0) on page 0.
    // Comparing the texture ids shows that page 1 was used.
    EXPECT_EQ(FrameTestTextureId(images[0]),
              IGrTextureGetId(IGrMaterialGet(page1)->m_collage->m_textures[0]));
    HandleClose(page1);

    // The quad record's model went to the caller as well as to layer 3.
    std::vector<HGrModel> quads = LayerModels(frame, 3);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_TRUE(quadOut);
    EXPECT_EQ(FrameTestModelId(quadOut), FrameTestModelId(quads[0]));
    EXPECT_TRUE(IsSolid(quads[0], 0xFF336699));
    // The caller's handle is separate from the layer's, so closing it leaves the quad on layer 3.
    HandleClose(quadOut);

    // The text record lands on the text layer; message 1 from the content pass and from FrameDraw
    // is answered with the layers' default colours.
    EXPECT_EQ(LayerModels(frame, FRAME_CONTENT_LAYER_TEXT).size(), 1u);
    std::vector<HGrModel> ground = LayerModels(frame, 0);
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_TRUE(IsSolid(ground[0], 0xFF000000));
    // This quad comes from the content pass's own message 1 and spans the client width of 100; the
    // FrameDraw quad below covers just its 8 x 8 rectangle.
    EXPECT_FLOAT_EQ(FrameTestVertex(ground[0], 3)[0], 100);
    std::vector<HGrModel> shade = LayerModels(frame, 9);
    ASSERT_EQ(shade.size(), 1u);
    EXPECT_TRUE(IsSolid(shade[0], 0x20000000));
    EXPECT_FLOAT_EQ(FrameTestVertex(shade[0], 3)[1], 8);

    HandleClose(material);
    HandleClose(list);
}

// The base class answers message 1 with a quad of the layer's own colour over the rectangle, its
// edges rounded up to the pixel; the layer owns it unless the caller asked for it.
TEST_F(FrameContentTest, MessageOneDrawsEachLayersDefaultColour) {
    // Expected colours indexed by layer, with the alpha in the top byte.
    const uint32_t colours[FRAME_CONTENT_LAYERS] = {0xFF000000, 0xFF202020, 0xFF808080, 0xFFFFFFFF, 0xFF808080,
                                                    0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 0x20000000, 0x20000000};
    const uint32_t ASKED_LAYER = 5;
    HGrModel asked = nullptr;
    Drawer() = [&](uint32_t frameId) {
        for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer)
            FrameDraw(frameId, 0, 0, MathRect{0.3f, 0, 8, 8}, layer, layer == ASKED_LAYER ? &asked : nullptr);
    };
    uint32_t frame = FrameCreate(0, 0, 0, DrawerProc, nullptr, nullptr);
    FrameSetRect(frame, Vec2{10, 10}, Vec2{100, 50});
    Render();
    Drawer() = nullptr;

    for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        SCOPED_TRACE(layer);
        // Layer 0 holds the content pass's own message-1 quad first.
        std::vector<HGrModel> models = LayerModels(frame, layer);
        ASSERT_EQ(models.size(), layer == 0 ? 2u : 1u);
        // The last model is the one from FrameDraw, also on layer 0, where the content pass's quad
        // comes before it.
        EXPECT_TRUE(IsSolid(models.back(), colours[layer]));
        EXPECT_FLOAT_EQ(FrameTestVertex(models.back(), 0)[0], 1);
        EXPECT_FLOAT_EQ(FrameTestVertex(models.back(), 3)[0], 8);
        EXPECT_FLOAT_EQ(FrameTestVertex(models.back(), 3)[1], 8);
    }
    ASSERT_TRUE(asked);
    // Asking for the model does not take it off the layer: both handles lead to the same model,
    // and the caller's has to be closed.
    EXPECT_EQ(FrameTestModelId(asked), FrameTestModelId(LayerModels(frame, ASKED_LAYER)[0]));
    HandleClose(asked);
}

TEST_F(FrameContentTest, PublicOperationsCheckTheirArguments) {
    uint32_t frame = FrameCreate(0, 0, 0, DrawerProc, nullptr, nullptr);
    HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 0, 0, Coord2u(16, 16));
    // Allocates one image, so index 0 is valid and index 1, used below, is the first one out of
    // range.
    FrameImageListAllocIndex(list);
    HGrMaterial material = GrMaterialCreateSolid(0xFFFFFFFF, 0x3E0, 0);
    const MathRect rect = {0, 0, 10, 10};
    // Each case pairs a call with the text of the assertion it must trip. Nothing is rendered in
    // this test, so the calls run outside a content pass, yet the text expected is that of the
    // argument check and not of the rebuild check. FrameDraw with layer 10 is caught by the base
    // class at its colour table, hence the different wording.
    const struct {
        const char* text;
        std::function<void()> call;
    } cases[] = {
        {"layer < FRAME_CONTENT_LAYERS", [&] { FrameContentAddImageListImage(frame, rect, list, 0, 10, nullptr); }},
        {"ptr", [&] { FrameContentAddImageListImage(frame, rect, nullptr, 0, 0, nullptr); }},
        {"index < m_nextIndex", [&] { FrameContentAddImageListImage(frame, rect, list, 1, 0, nullptr); }},
        {"frame", [&] { FrameContentAddQuad({frame + 1, rect, material, Vec2{0, 0}, Vec2{1, 1}, 0, nullptr}); }},
        {"layer < FRAME_CONTENT_LAYERS",
         [&] { FrameContentAddQuad({frame, rect, material, Vec2{0, 0}, Vec2{1, 1}, 10, nullptr}); }},
        {"text", [&] { FrameContentAddTextRecord(frame, {nullptr, {}, nullptr, nullptr}); }},
        {"frameId", [&] { FrameDraw(0, 0, 0, rect, 0, nullptr); }},
        {"add.layer < arrsize(s_layerColor)", [&] { FrameDraw(frame, 0, 0, rect, 10, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_ASSERTION(c.call(), c.text);
    }
    HandleClose(material);
    HandleClose(list);
}

}  // namespace
