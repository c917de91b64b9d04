// The character card selector of uichselector.h.
#include "ui/char/uichselector.h"

#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/model/model.h"
#include "ui/char/uichselectorart.h"
#include "ui/char/uichsummary.h"
#include "ui/uiart.h"
#include "ui/uicardselect.h"
#include "ui/uictlbase.h"

namespace {

const uint32_t CAROUSEL_CHILD = 0;
const UiCardSelectParams CAROUSEL_PARAMS = {0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8};

// Render-to-texture is bit 19 of the device's capability metric.
const uint32_t CAPS_RENDER_TARGETS = 1u << 19;
// Portraits take these targets in turn, so their number does not depend on how many cards there
// are.
const uint32_t PORTRAIT_TARGETS = 8;
const uint32_t PORTRAIT_SIDE = 128;

const uint32_t EMPTY_CARD_ART = 164398;
const uint32_t EMPTY_CARD_TEXTURE_FLAGS = 32;
const uint32_t CARD_LAYER_OP = 0;
const uint32_t CARD_LAYER_FLAGS = 384;
const uint32_t CARD_MATERIAL_FLAGS = 384;
const uint32_t BACKGROUND_TEXTURE_FLAGS = 0;
const uint32_t BACKGROUND_MATERIAL_FLAGS = 448;
const uint32_t BACKGROUND_SORT = 1;

// The portrait camera looks down at the character's head from in front and above.
const uint32_t HEAD_POINT_KEY = 39456;
// The aim used when the model reports no head point.
const GrVec3 HEADLESS_AIM = {0, 0, -60};
const GrVec3 PORTRAIT_EYE_OFFSET = {0, 77.07708f, 27.727728f};
const GrVec3 PORTRAIT_UP = {0, 0, -1};
const float PORTRAIT_FOV = 0.21055f;
const float PORTRAIT_DISTANCE = 1000;
// The region picture fills the target behind everything the character draws.
const float BACKGROUND_DEPTH = 1;
// Just inside BACKGROUND_DEPTH, so the quad is not cut off and still lies behind nearly the whole
// depth range.
const float BACKGROUND_Z = 0.999f;

const uint32_t MODEL_LIST_CHUNK = 64;
const uint32_t ACTION_POINT_CHUNK = 21;

}  // namespace

// Not in the file's anonymous namespace: the selector class, which links by name, holds them.
struct UiCharSelectorCard {
    // Owned by the card. It is null when the picture or its quad could not be made, and the
    // portrait is then drawn without it.
    HGrModel background = nullptr;
    // The card holds one reference of its own, taken in Add and given back in the destructor. Null
    // means the card gets no portrait.
    UiCharModel* model = nullptr;
    // A copy, so the card does not depend on the caller's entry. Find compares against its name
    // and Rename changes only this copy.
    GcCharacterEntry record = {};
    // Working list of RenderPortrait, refilled at each drawing. It owns nothing: the handles
    // belong to the character model and to background.
    TArray<HGrModel> models{MODEL_LIST_CHUNK};
    TArray<GrVec3> points{ACTION_POINT_CHUNK};

    // Releases what the card holds, so a card must be handled by pointer and never copied, or both
    // copies would release the same handles.
    ~UiCharSelectorCard() {
        HandleCloseSafe(background);
        if (model)
            UiCharModelRelease(model);
    }
};

namespace {

// A missing texture gives a null material instead of a failed creation, and callers pass that null
// on.
HGrMaterial CardMaterial(HGrTexture texture, uint32_t flags, uint32_t sort) {
    if (!texture)
        return nullptr;
    return GrMaterialCreate(1, &texture, &CARD_LAYER_OP, &CARD_LAYER_FLAGS, nullptr, nullptr, flags, sort);
}

HGrMaterial ArtMaterial(uint32_t fileId, uint32_t textureFlags, uint32_t flags, uint32_t sort) {
    return UiArtMaterial(fileId, textureFlags, CARD_LAYER_OP, CARD_LAYER_FLAGS, flags, sort);
}

// The region picture as a quad that fills whatever target it is drawn into: its own
// orthographic view goes with it.
HGrModel MakeBackground(const GcCharacterEntry& record) {
    UiCharSummary summary;
    // A byte count larger than the array is taken as 0, so the decoder never reads past the
    // record. With 0 it is not called, and the picture is chosen with decoded false.
    uint32_t count = record.summaryBytes <= sizeof(record.summary) ? record.summaryBytes : 0;
    bool decoded = count && UiCharSummaryDecode(&summary, count, record.summary, nullptr);
    HGrMaterial material = ArtMaterial(UiCharSelectorRegionPicture(decoded, summary.map), BACKGROUND_TEXTURE_FLAGS,
                                       BACKGROUND_MATERIAL_FLAGS, BACKGROUND_SORT);
    const Vec2 extent = {1, 1};
    const Vec2 origin = {0, 0};
    HGrGeoset geoset = UiArtCreateQuadGeoset(Vec2{1, 1}, 1, &extent, &origin);
    HGrGeometry geometry = geoset;
    HGrModel model = geoset && material ? GrModelCreate(1, &geometry, &material, nullptr, nullptr) : nullptr;
    // Both handles are closed whether or not the model was made, and this comes before the early
    // return so that path leaks nothing.
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    if (!model)
        return nullptr;
    // The early return lies above the pushes, so each push here meets its pop and the caller's
    // transforms come back unchanged.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    // The view runs from 0 to 1 both ways, exactly the size of the quad, so the picture covers a
    // target of any size.
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, GrRect{0, 0, 1, 1}, BACKGROUND_DEPTH);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{0, 0, BACKGROUND_Z});
    // This call and the next take no matrix: they record the transforms current at this moment, so
    // they must stand between the set-up above and the pops below.
    GrModelSetTransform(model, 0);
    GrModelSetFrustum(model);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    return model;
}

}  // namespace

// Keeps the cards and leaves layout, clicks and selection to a carousel child. The two are tied by
// index alone: entry i of m_cards is carousel card i, so whatever adds or clears on one side must
// do the same on the other. Callers address cards by name, and Find turns the name into that
// index.
class UiCharSelector : public UiCtlBase {
public:
    ~UiCharSelector() override;

    void OnCreate(void*) override;
    void OnAfterDraw(void* data) override;
    void OnChildNotify(void* data) override;
    void OnRender(void*) override;
    uint32_t OnMessage(uint32_t msgId, void* data, void* result);

    uint32_t Carousel() const { return FrameGetChild(ThisFrame(), CAROUSEL_CHILD); }
    bool Portraits() const { return m_portraits; }
    HGrMaterial EmptyMaterial() const { return m_emptyMaterial; }
    // Tells two cases apart: exists is false past the end, while a null return with exists true is
    // an empty slot.
    const UiCharSelectorCard* CardAt(uint32_t index, bool* exists) const {
        *exists = index < m_cards.Count();
        return *exists ? m_cards[index] : nullptr;
    }

private:
    void CreateTargets();
    void ReleaseTargets();
    void Add(const UiCharSelectorAdd& add);
    void DeleteCards();
    int32_t Find(const wchar_t* name) const;
    void Remove(const wchar_t* name);
    void Rename(const wchar_t* names);
    void RenderPortrait(UiCharSelectorCard* card, HGrTexture target);

    // Owned pointers, null for an empty slot. Entries are added at the end and cleared all
    // together, never taken out singly, so indexes stay in step with the carousel.
    TArray<UiCharSelectorCard*> m_cards{64};
    HGrMaterial m_emptyMaterial = nullptr;
    // Advanced before use, so the first portrait drawn tries target 1. After 7 it goes back to 0.
    uint32_t m_nextTarget = 0;
    HGrMaterial m_targetMaterials[PORTRAIT_TARGETS] = {};
    // Material i shows target i. Targets are filled from 0 without gaps, so a null at 0 means
    // there are none.
    HGrTexture m_targets[PORTRAIT_TARGETS] = {};
    bool m_portraits = false;
};

UiCharSelector::~UiCharSelector() {
    // DeleteCards sends the carousel nothing, which lets it run here whatever has become of the
    // child frame.
    DeleteCards();
    ReleaseTargets();
    HandleCloseSafe(m_emptyMaterial);
}

void UiCharSelector::CreateTargets() {
    m_portraits = (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_RENDER_TARGETS) != 0;
    if (!m_portraits)
        return;
    for (uint32_t i = 0; i < PORTRAIT_TARGETS; ++i) {
        HGrTexture target = GrTextureCreateTarget(Coord2u(PORTRAIT_SIDE, PORTRAIT_SIDE), false);
        if (!target)
            break;
        // Creating a target does not prove the device can draw to it, so each is set and validated
        // once. The first failure ends the loop and keeps the targets made before it.
        GrDeviceSetRenderTarget(nullptr, target, true);
        if (!GrDeviceValidate(nullptr)) {
            // Not yet stored in m_targets, so ReleaseTargets would not find it and it has to be
            // closed here.
            HandleClose(target);
            break;
        }
        m_targets[i] = target;
        m_targetMaterials[i] = CardMaterial(target, CARD_MATERIAL_FLAGS, 0);
    }
    // Leaves the device on its own buffer whichever way the loop ended. One working target is
    // enough for portraits.
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    // A device that cannot come back to its own buffer after trying the targets gets no portraits.
    if (!GrDeviceValidate(nullptr) || !m_targets[0]) {
        LogMsg(1, "UiCharSelector: render targets unavailable, portraits off");
        ReleaseTargets();
        m_portraits = false;
    }
}

void UiCharSelector::ReleaseTargets() {
    for (uint32_t i = 0; i < PORTRAIT_TARGETS; ++i) {
        HandleCloseSafe(m_targetMaterials[i]);
        HandleCloseSafe(m_targets[i]);
        // Cleared so that the destructor can call this again after CreateTargets has already given
        // the targets up.
        m_targetMaterials[i] = nullptr;
        m_targets[i] = nullptr;
    }
}

void UiCharSelector::OnCreate(void*) {
    CreateTargets();
    // Made before any card can arrive, since Add hands this material to the carousel for each new
    // card.
    m_emptyMaterial = ArtMaterial(EMPTY_CARD_ART, EMPTY_CARD_TEXTURE_FLAGS, CARD_MATERIAL_FLAGS, 0);
    UiCardSelectParams params = CAROUSEL_PARAMS;
    FrameCreate(ThisFrame(), FRAME_STYLE_FILL_PARENT, CAROUSEL_CHILD, UiCardSelectProc, &params, nullptr);
    // Without this subscription OnRender would not get the render message and the cards would keep
    // the empty material.
    FrameSubscribe(ThisFrame(), FRAME_MSG_RENDER);
}

void UiCharSelector::OnAfterDraw(void* data) {
    const auto& draw = *static_cast<const FrameMsgDraw*>(data);
    UiArtDrawBand(ThisFrame(), Vec2{draw.windowWidth, draw.windowHeight}, 0, UI_CHAR_SELECTOR_BAND);
}

void UiCharSelector::Add(const UiCharSelectorAdd& add) {
    UiCharSelectorCard* card = nullptr;
    // An add without a record still appends a null card and a carousel card, so empty slots count
    // in the indexes.
    if (add.record) {
        card = MemNewObject<UiCharSelectorCard>(__FILE__, __LINE__);
        card->record = *add.record;
        card->model = add.model;
        if (card->model)
            UiCharModelAddRef(card->model);
        card->background = MakeBackground(card->record);
    }
    // Stored before the carousel hears of it, so an index it reports back already has its entry.
    m_cards.Add(card);
    // Filled cards start with the empty material too. OnRender replaces it once the card is on the
    // path and has a model.
    UiCardSelectAdd message = {1, m_emptyMaterial, 0, 0, 1, 1};
    FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_ADD, &message, nullptr);
}

void UiCharSelector::DeleteCards() {
    for (UiCharSelectorCard* card : m_cards)
        MemDeleteObject(card);
    m_cards.SetCount(0);
}

// Returns the first match or -1, passing over empty slots. Names are compared over at most
// GC_CHARACTER_NAME_CHARS characters.
int32_t UiCharSelector::Find(const wchar_t* name) const {
    for (uint32_t i = 0; i < m_cards.Count(); ++i) {
        if (m_cards[i] && !StrCmp(m_cards[i]->record.name, name, GC_CHARACTER_NAME_CHARS))
            return int32_t(i);
    }
    return -1;
}

void UiCharSelector::Remove(const wchar_t* name) {
    int32_t index = name ? Find(name) : -1;
    if (index < 0)
        return;
    MemDeleteObject(m_cards[uint32_t(index)]);
    // The slot stays as an empty one instead of closing up: after removing card 1 of three, the
    // last is still card 2 here and in the carousel.
    m_cards[uint32_t(index)] = nullptr;
    // The card may still show a portrait target, which other cards go on using, so it is given the
    // empty material again.
    UiCardSelectMaterial message = {uint32_t(index), m_emptyMaterial};
    FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_SET_MATERIAL, &message, nullptr);
}

void UiCharSelector::Rename(const wchar_t* names) {
    int32_t index = Find(names);
    if (index < 0)
        return;
    // names holds two fields in a row, the old name and, GC_CHARACTER_NAME_CHARS characters on,
    // the new one. Picture, model and carousel card are unaffected.
    StrCopy(m_cards[uint32_t(index)]->record.name, names + GC_CHARACTER_NAME_CHARS, GC_CHARACTER_NAME_CHARS);
}

void UiCharSelector::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    if (note.childCode != CAROUSEL_CHILD || note.notifyId != UI_CARD_SELECT_NOTIFY_SELECT || !note.value)
        return;
    const auto& choice = *reinterpret_cast<const UiCardSelectChoice*>(note.value);
    ASSERT_MSG(choice.index < m_cards.Count(), "index < m_cards.Count()");
    // Still refuses a bad index where the assertion does not stop the program.
    if (choice.index >= m_cards.Count())
        return;
    const UiCharSelectorCard* card = m_cards[choice.index];
    // An empty slot is reported with a null name, so a single click on empty slot 2 gives null,
    // false and 2. The pick is on the stack and its name points into the card, so a receiver that
    // needs them later must copy them.
    UiCharSelectorPick pick = {card ? card->record.name : nullptr, choice.doubleClick, int32_t(choice.index)};
    FrameNotify(ThisFrame(), UI_CHAR_SELECTOR_NOTIFY_PICKED, uintptr_t(&pick), nullptr);
}

void UiCharSelector::OnRender(void*) {
    if (!m_portraits || !FrameIsVisible(ThisFrame()))
        return;
    uint32_t carousel = Carousel();
    // Only cards with a model that the carousel says are on its path are drawn, so the work
    // follows what is on show and not the length of the list.
    for (uint32_t i = 0; i < m_cards.Count(); ++i) {
        if (!m_cards[i] || !m_cards[i]->model)
            continue;
        uint32_t onPath = 0;
        FrameSendMessage(carousel, UI_CARD_SELECT_MSG_ON_PATH, reinterpret_cast<void*>(uintptr_t(i)), &onPath);
        if (!onPath)
            continue;
        // With all eight targets present, up to eight cards drawn in a row each get their own.
        m_nextTarget = (m_nextTarget + 1) % PORTRAIT_TARGETS;
        // Fewer targets than eight may exist: the cards then share the first ones.
        uint32_t target = m_targets[m_nextTarget] ? m_nextTarget : 0;
        RenderPortrait(m_cards[i], m_targets[target]);
        // Sent at each drawing, because the turn moves on and a card seldom keeps the target it
        // had the last time.
        UiCardSelectMaterial message = {i, m_targetMaterials[target]};
        FrameSendMessage(carousel, UI_CARD_SELECT_MSG_SET_MATERIAL, &message, nullptr);
    }
}

void UiCharSelector::RenderPortrait(UiCharSelectorCard* card, HGrTexture target) {
    // Looked up again at each drawing, so the camera follows the head as the model moves. The
    // first point found is used.
    card->points.SetCount(0);
    UiCharModelFindActionPoints(card->model, HEAD_POINT_KEY, &card->points, nullptr);
    GrVec3 aim = card->points.Count() ? card->points[0] : HEADLESS_AIM;
    // With no head point the aim is {0, 0, -60} and the eye lands at {0, 77.07708, -32.272272}.
    GrVec3 eye = {aim.x + PORTRAIT_EYE_OFFSET.x, aim.y + PORTRAIT_EYE_OFFSET.y, aim.z + PORTRAIT_EYE_OFFSET.z};
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, aim, PORTRAIT_UP);
    // Half the picture's width at PORTRAIT_DISTANCE: tan(0.105275) is about 0.10567, so half is
    // about 105.67. The square extent matches the square target.
    float half = std::tan(PORTRAIT_FOV / 2) * PORTRAIT_DISTANCE;
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, GrRect{-half, -half, half, half}, PORTRAIT_DISTANCE);
    ModelViewPush();
    // Takes a position and a direction, not a second point, hence the differences. It must
    // describe the same camera as the look-at above.
    ModelViewSet(eye.x, eye.y, eye.z, aim.x - eye.x, aim.y - eye.y, aim.z - eye.z);
    GrTransformIdentity(GR_TRANSFORM_WORLD);

    card->models.SetCount(0);
    UiCharModelAppendModels(card->model, &card->models);
    // Done before the background joins the list, because that model carries the orthographic view
    // set in MakeBackground and this call would replace it with the portrait camera.
    GrModelsSetFrustum(card->models.Count(), card->models.Ptr());
    if (card->background)
        card->models.Add(card->background);

    // What the frame drew so far goes to the screen first: the device takes another target only
    // between its sub-frames, and the screen's render message comes after the first drawing.
    GrDeviceValidate(nullptr);
    GrDeviceSetRenderTarget(nullptr, target, true);
    const uint32_t none = 0;
    // Only depth is cleared, so what an earlier card left in the shared target cannot hide this
    // one. The background quad covers the old colours.
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &none);
    if (card->models.Count())
        GrDeviceDraw(nullptr, card->models.Count(), card->models.Ptr(), 0);
    // Back to the device's own buffer before the transforms are popped, so the drawing that
    // follows in this frame goes to the screen.
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceValidate(nullptr);

    ModelViewPop();
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

// Handles the selector's own messages, which UiCharSelectorProc passes on only while the object
// exists. The type behind data depends on the message.
uint32_t UiCharSelector::OnMessage(uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case UI_CHAR_SELECTOR_MSG_ADD: Add(*static_cast<const UiCharSelectorAdd*>(data)); break;
    case UI_CHAR_SELECTOR_MSG_CLEAR:
        // The carousel is emptied first, so the cards its indexes refer to exist until it has let
        // go of them.
        FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_CLEAR, nullptr, nullptr);
        DeleteCards();
        break;
    case UI_CHAR_SELECTOR_MSG_SELECT: {
        const auto* name = static_cast<const wchar_t*>(data);
        // A null name gives -1, which goes to the carousel as no selection. An unknown name also
        // gives -1 but leaves the selection as it was.
        int32_t index = name ? Find(name) : -1;
        if (name && index < 0)
            break;
        FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_SET_SELECTION, reinterpret_cast<void*>(intptr_t(index)),
                         nullptr);
        break;
    }
    case UI_CHAR_SELECTOR_MSG_GET_INDEX:
        // The carousel writes straight into the caller's result, which needs no translation
        // because both sides share the index.
        FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_GET_SELECTION, nullptr, result);
        break;
    case UI_CHAR_SELECTOR_MSG_REMOVE: Remove(static_cast<const wchar_t*>(data)); break;
    case UI_CHAR_SELECTOR_MSG_RENAME: Rename(static_cast<const wchar_t*>(data)); break;
    default: break;
    }
    return 0;
}

namespace {

// Asks the selector for its object (result: UiCharSelector*), for the test hooks.
const uint32_t SELECTOR_MSG_TEST_OBJECT = 0x7FFFC0DF;

const UiCharSelector* TestObject(uint32_t frameId) {
    // Stays null if the frame has no live object to answer, and the assertion then reports it.
    UiCharSelector* object = nullptr;
    FrameSendMessage(frameId, SELECTOR_MSG_TEST_OBJECT, nullptr, &object);
    ASSERT(object);
    return object;
}

}  // namespace

uint32_t UiCharSelectorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The frame's parameter slot holds the object pointer, so a null there means the object does
    // not exist and must not be used.
    bool live = hdr->param && *hdr->param;
    if (hdr->msgId == SELECTOR_MSG_TEST_OBJECT && live) {
        *static_cast<UiCharSelector**>(result) = UiCtlInstanceFromParam<UiCharSelector>(hdr);
        return 0;
    }
    // Tests a range, so the selector's message ids must stay consecutive from ADD to RENAME, and a
    // new one has to lie between them to get through.
    if (hdr->msgId >= UI_CHAR_SELECTOR_MSG_ADD && hdr->msgId <= UI_CHAR_SELECTOR_MSG_RENAME && live)
        return UiCtlInstanceFromParam<UiCharSelector>(hdr)->OnMessage(hdr->msgId, data, result);
    // Everything else goes through the common control handling, including messages that arrive
    // while there is no object.
    return UiCtlInstance<UiCharSelector>(hdr, data, result);
}

uint32_t UiCharSelectorTestCarousel(uint32_t frameId) {
    return TestObject(frameId)->Carousel();
}

bool UiCharSelectorTestPortraits(uint32_t frameId) {
    return TestObject(frameId)->Portraits();
}

HGrMaterial UiCharSelectorTestEmptyMaterial(uint32_t frameId) {
    return TestObject(frameId)->EmptyMaterial();
}

// Gives null past the last card, an empty string for an empty slot and otherwise the name inside
// the card, which is valid only as long as that card.
const wchar_t* UiCharSelectorTestName(uint32_t frameId, uint32_t index) {
    bool exists = false;
    const UiCharSelectorCard* card = TestObject(frameId)->CardAt(index, &exists);
    if (!exists)
        return nullptr;
    return card ? card->record.name : L"";
}
