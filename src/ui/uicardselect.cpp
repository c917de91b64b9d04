// The card-select carousel of uicardselect.h.
#include "ui/uicardselect.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uicardart.h"
#include "ui/uicardkeys.h"
#include "ui/uicardmesh.h"
#include "ui/uicardpath.h"
#include "ui/uictlbase.h"

namespace {

// The face and frame take this share of the card, leaving room for the card to grow.
const float CARD_INNER_SHARE = 0.875f;
// From here the plane z = 0 fills a 75-degree view exactly 2 units across.
const GrVec3 CAMERA_EYE = {0, 0, -1.3032253f};
const GrVec3 CAMERA_UP = {0, 1, 0};
// SetCamera scales the frustum's half extents by this same distance, so the field of view does not
// depend on its value.
const float CAMERA_NEAR = 100;

const float FADE_SMOOTH = 0.2f;
const float SCALE_SMOOTH = 0.1f;
const float SCROLL_SMOOTH = 0.5f;
const float SCALE_CHOSEN = 1.2f;
const float SCALE_CURRENT = 1.1f;
const float SHIMMER_SPEED = 0.5f;  // ring texture turns per second
const float PICK_RADIUS = 0.01f;
// Edge scrolling waits until a scroll the player asked for has run its course.
const float SCROLL_SETTLED = 0.001f;

const uint32_t RING_ART = 164397;
const uint32_t RING_TEXTURE_FLAGS = 32;
const uint32_t RING_LAYER_OP = 3;
const uint32_t RING_LAYER_FLAGS[2] = {768, 768 | 0x800};
const uint32_t RING_MATERIAL_FLAGS = 384;
const uint32_t RING_SORT = 15;
const uint32_t CARD_FVF = 0x101;

const uint32_t CAPTION_ENABLED_COLOR = 0xFFFFFFFF;
const uint32_t CAPTION_DISABLED_COLOR = 0xFFA0A0A0;
const uint32_t CAPTION_TEXT_FLAGS = 64;
// The caption's top stands this share of the card's height below its middle.
const float CAPTION_DROP = 0.46875f;
// The language whose vertical captions stack their characters instead of turning the line.
const uint32_t STACKED_CAPTION_LANGUAGE = 7;

// The fade phases: a restart counts its first two updates before the cards start to swing in.
const uint32_t FADE_RESTARTED = 0;
const uint32_t FADE_FIRST_UPDATE = 1;
const uint32_t FADE_RUNNING = 2;

// Asks the carousel for its object (result: UiCardSelect*), for the test hooks.
const uint32_t CARD_SELECT_MSG_TEST_OBJECT = 0x7FFFC0DE;

// Null until a test sets it, and shared by all carousels, because it belongs to this file and not
// to an instance.
void (*s_testSound)(uint32_t fileId);

void PlaySound(uint32_t fileId) {
    if (s_testSound)
        s_testSound(fileId);
    else
        UiPlaySound(fileId, false);
}

// Nulls the field after closing, so that the card is not left holding a closed handle.
void ReleaseModel(HGrModel* model) {
    HandleCloseSafe(*model);
    *model = nullptr;
}

void ReleaseAll(TArray<HGrModel>* models) {
    for (HGrModel model : *models)
        HandleCloseSafe(model);
    models->SetCount(0);
}

// Gives null as soon as one part lacks its geoset or material, so callers can pass on creation
// results unchecked. It closes nothing: the callers still have to close the handles they created.
HGrModel MakeModel(uint32_t parts, const HGrGeoset* geosets, const HGrMaterial* materials) {
    for (uint32_t part = 0; part < parts; ++part) {
        if (!geosets[part] || !materials[part])
            return nullptr;
    }
    return GrModelCreate(parts, geosets, materials, nullptr, nullptr);
}

// One card's models, state bits and running animation values. The destructor releases the models,
// so a copy of a Card would release them twice; the row therefore holds cards by pointer. The
// frame came from UiCardMeshAcquire and goes back through UiCardMeshRelease, while the other
// models are closed directly.
struct Card {
    HGrModel frame = nullptr;
    uint32_t flags = 0;
    HGrModel face = nullptr;
    MathRect inner = {0, 0, 0, 0};
    MathSmoothCdRecord scale = {SCALE_SMOOTH, 1, 1, 0};
    // The fraction of a texture turn the ring has moved, kept from 0 up to but not including 1.
    float shimmer = 0;
    HGrModel ring = nullptr;
    // The coded caption with its terminator, then its decoded text from `decodedStart`.
    TArray<wchar_t> caption{128};
    // Filled only for stacked captions, one box per character, with the same indices as
    // glyphModelEnds.
    TArray<MathRect> glyphBoxes{16};
    TArray<uint32_t> glyphModelEnds{16};  // for stacked captions: each glyph's models end here
    TArray<HGrModel> captionModels;
    // -1 while no decoded text is held. Otherwise it counts the coded characters and their
    // terminator: a coded caption of 5 characters puts the decoded text at 6.
    int32_t decodedStart = -1;
    // In caption units, so PlaceModels applies it inside the m_captionToCard scale.
    Vec3 captionOffset = {0, 0, 0};

    ~Card() {
        UiCardMeshRelease(frame);
        ReleaseModel(&face);
        ReleaseModel(&ring);
        ReleaseAll(&captionModels);
    }
};

// Closes the geoset it created but leaves the material open, since that handle belongs to whoever
// sent the add message.
HGrModel MakeFace(const MathRect& inner, const UiCardSelectAdd& add) {
    UiCardVertex vertices[UI_CARD_FACE_VERTICES];
    UiCardFaceVertices(inner, MathRect{add.u0, add.v0, add.u1, add.v1}, vertices);
    HGrGeoset geoset =
        GrGeosetCreate(UI_CARD_FACE_VERTICES, CARD_FVF, vertices, UI_CARD_FACE_INDICES, UI_CARD_FACE_INDEX_LIST, 0);
    HGrModel model = MakeModel(1, &geoset, &add.material);
    HandleCloseSafe(geoset);
    return model;
}

// Builds both ring parts from one texture, with materials that differ only in their layer flags.
// If the texture cannot be loaded the materials stay null, MakeModel returns null and the card
// simply has no ring; the users of `ring` test for that.
HGrModel MakeRing(const MathRect& inner) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(RING_ART, art);
    HGrTexture texture = GrTextureCreateFromFile(art, RING_TEXTURE_FLAGS);
    HGrGeoset geosets[2] = {};
    HGrMaterial materials[2] = {};
    for (uint32_t ring = 0; ring < 2; ++ring) {
        UiCardVertex vertices[UI_CARD_RING_VERTICES];
        UiCardRingVertices(inner, ring, vertices);
        geosets[ring] = GrGeosetCreate(UI_CARD_RING_VERTICES, CARD_FVF, vertices, UI_CARD_RING_INDICES,
                                       UI_CARD_RING_INDEX_LIST, 0);
        materials[ring] = texture ? GrMaterialCreate(1, &texture, &RING_LAYER_OP, &RING_LAYER_FLAGS[ring], nullptr,
                                                     nullptr, RING_MATERIAL_FLAGS, RING_SORT)
                                  : nullptr;
    }
    HGrModel model = MakeModel(2, geosets, materials);
    for (uint32_t ring = 0; ring < 2; ++ring) {
        HandleCloseSafe(geosets[ring]);
        HandleCloseSafe(materials[ring]);
    }
    HandleCloseSafe(texture);
    return model;
}

// Messages and input change the cards, the selection and the scroll target. OnRender then advances
// fade, scroll and size, places the models and works out which cards are current and shown.
// OnCacheViewport draws from the flags and transforms that the last OnRender left behind, so a
// state change becomes visible only through an update.
class UiCardSelect : public UiCtlBase {
public:
    ~UiCardSelect() override { DeleteCards(); }

    uint32_t OnMessage(uint32_t msgId, void* data, void* result);

    void OnCreate(void* data) override;
    void OnKeyDown(void* data) override;
    void OnUiScale(void*) override;
    void OnMouseDown(void* data) override;
    void OnMouseMove(void* data) override;
    void OnRender(void* data) override;
    void OnCacheViewport(void*) override;
    void OnLayout(void* data) override;
    void OnTextDecoded(void* data) override;

    const Card* CardAt(uint32_t index) const { return index < m_cards.Count() ? m_cards[index] : nullptr; }
    // Uses the scroll's present value and not its target, so cards move along the path while a
    // scroll is under way. The card count also enters, so adding a card can shift the others.
    float Param(uint32_t index) const {
        return UiCardPathParam(index, m_cards.Count(), m_params.visibleCards, m_scroll.value);
    }
    const MathSmoothCdRecord& Scroll() const { return m_scroll; }
    // Does not check the index; callers make sure of it first, as the test hook does through
    // CardAt.
    float Fade(uint32_t index) const { return m_fadeIn[index].value; }

private:
    // Both ends count as on the path. Cards outside it are neither drawn nor picked.
    static bool OnPath(float u) { return u >= 0 && u <= 1; }

    void Add(const UiCardSelectAdd& add);
    void DeleteCards();
    void SetEnabled(uint32_t index, bool enabled);
    void RestartFade();
    void SetCaption(const UiCardSelectCaption& caption);
    void Select(uint32_t index, bool doubleClick);
    void BringIntoView();
    void SetCamera() const;
    void MouseRay(float x, float y, GrVec3* origin, GrVec3* direction) const;
    bool PickFace(const Card& card, const GrVec3& origin, const GrVec3& direction) const;
    void FadeCards(float dt);
    void ScrollRow(float dt);
    void UpdateCard(uint32_t index, float dt, const GrVec3& origin, const GrVec3& direction);
    void PlaceModels(Card* card) const;
    void DecodeCaption(uint32_t index);
    void BuildCaption(Card* card);
    void LayoutPath();

    // Both rectangles are centred on the card's origin. Each card copies m_inner when it is added.
    MathRect m_inner = {0, 0, 0, 0};
    MathRect m_outer = {0, 0, 0, 0};
    // Owns the cards; DeleteCards is what frees them.
    TArray<Card*> m_cards{64};
    float m_frameWidth = 0;
    float m_frameHeight = 0;
    // Runs parallel to m_cards: entry i is the swing of card i. Add and DeleteCards change both
    // arrays together, and RestartFade asserts that they match.
    TArray<MathSmoothCdRecord> m_fadeIn{16};
    float m_fov = 0;
    float m_mouseX = 0;
    float m_mouseY = 0;
    UiCardSelectParams m_params = {};
    // Filled and emptied within one OnCacheViewport. The handles are borrowed from the cards and
    // must not be closed from here.
    TArray<HGrModel> m_drawList{64};
    // -1 for none. It can also lie past the last card, since clearing the row leaves it alone and
    // the set-selection message stores any index, so check it before indexing.
    int32_t m_selection = -1;
    MathSmoothCdRecord m_scroll = {SCROLL_SMOOTH, 0, 0, 0};
    TArray<Vec3> m_path;
    uint32_t m_fadePhase = FADE_RESTARTED;
    float m_fadeTime = 0;
    // The inner face's projected size in frame units divided by captionScale; captions are laid
    // out in these units.
    float m_captionScaleX = 0;
    float m_captionScaleY = 0;
    // Scales caption units back to the card's own units. OnLayout derives it together with the two
    // scales above.
    Vec3 m_captionToCard = {0, 0, 0};
    float m_visibleWidth = 0;
};

}  // namespace

void UiCardSelect::OnCreate(void* data) {
    // `data` points to a pointer to the parameters, hence the double dereference. The struct is
    // copied, so the creator need not keep it.
    m_params = **static_cast<const UiCardSelectParams* const*>(data);
    ASSERT_MSG(m_params.visibleCards >= 2, "m_params.visibleCards >= 2");
    float w = m_params.cardWidth;
    float h = m_params.cardHeight;
    m_outer = MathRect{-w / 2, -h / 2, w / 2, h / 2};
    // A card 0.4 wide has an outer rectangle from -0.2 to 0.2 and an inner one from -0.175 to
    // 0.175.
    m_inner = MathRect{m_outer.x1 * CARD_INNER_SHARE, m_outer.y1 * CARD_INNER_SHARE, m_outer.x2 * CARD_INNER_SHARE,
                       m_outer.y2 * CARD_INNER_SHARE};
    LayoutPath();
    FrameSubscribe(ThisFrame(), FRAME_MSG_TEXT_LANGUAGE);
    FrameSubscribe(ThisFrame(), FRAME_MSG_RENDER);
    for (uint32_t key : {KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_UP})
        FrameRegisterKey(ThisFrame(), key, FRAME_KEY_ANY_MODIFIERS);
}

void UiCardSelect::LayoutPath() {
    // The order matters: this call also writes m_visibleWidth, which the path points are computed
    // from. Both depend on the frame size, so OnLayout comes back here whenever that is reported.
    m_fov = UiCardPathFov(m_frameWidth, m_frameHeight, m_params.cardHeight, &m_visibleWidth);
    UiCardPathPoints(m_params.cardWidth, m_visibleWidth, m_params.edgeDepth, m_params.curveDepth,
                     m_params.visibleCards, &m_path);
}

// The card is added even if its face or ring could not be made, so indices stay in step with the
// sender's add messages. Its fade starts at 0, which keeps it hidden until the fade clock has
// passed its delay.
void UiCardSelect::Add(const UiCardSelectAdd& add) {
    Card* card = MemNewObject<Card>(__FILE__, __LINE__);
    card->inner = m_inner;
    if (add.enabled)
        card->flags |= UI_CARD_ENABLED;
    card->face = MakeFace(card->inner, add);
    card->ring = MakeRing(card->inner);
    card->frame = UiCardMeshAcquire();
    m_cards.Add(card);
    m_fadeIn.Add(MathSmoothCdRecord{FADE_SMOOTH, 0, 1, 0});
}

void UiCardSelect::DeleteCards() {
    for (Card* card : m_cards)
        MemDeleteObject(card);
    m_cards.SetCount(0);
    m_fadeIn.SetCount(0);
}

void UiCardSelect::SetEnabled(uint32_t index, bool enabled) {
    if (index >= m_cards.Count())
        return;
    Card* card = m_cards[index];
    card->flags = enabled ? card->flags | UI_CARD_ENABLED : card->flags & ~UI_CARD_ENABLED;
    // The colour is fixed when the caption's models are laid out, so the new state shows only
    // after a rebuild.
    BuildCaption(card);
    if (enabled || m_selection != int32_t(index))
        return;
    // Disabling the selected card moves the selection forward to an enabled one, with the usual
    // sound and notification. A negative result means no card qualified, and the selection then
    // stays where it was.
    int32_t next = UiCardKeyStep(m_cards.Count(), m_selection, true,
                                 [this](uint32_t i) { return (m_cards[i]->flags & UI_CARD_ENABLED) != 0; });
    if (next >= 0)
        Select(uint32_t(next), false);
}

// Puts the cards back to the start of their swing. With a fade of 0, UpdateCard takes away their
// shown flag, so they vanish until their turn comes, and clearing the sounded flag lets each play
// its sound again.
void UiCardSelect::RestartFade() {
    ASSERT_MSG(m_fadeIn.Count() == m_cards.Count(), "m_fadeIn.Count() == m_cards.Count()");
    m_fadePhase = FADE_RESTARTED;
    m_fadeTime = 0;
    for (MathSmoothCdRecord& fade : m_fadeIn) {
        fade.value = 0;
        fade.target = 1;
    }
    for (Card* card : m_cards)
        card->flags &= ~UI_CARD_FADE_SOUNDED;
}

void UiCardSelect::SetCaption(const UiCardSelectCaption& caption) {
    ASSERT_MSG(caption.index < m_cards.Count(), "msg.index < m_cards.Count()");
    if (caption.index >= m_cards.Count())
        return;
    Card* card = m_cards[caption.index];
    const wchar_t* coded = caption.codedText ? caption.codedText : L"";
    // The terminator is stored too, because the decoder gets a plain string and the decoded text
    // is later appended behind it. A null text becomes an empty one, which is stored as the
    // terminator alone.
    card->caption.Set(coded, uint32_t(std::wcslen(coded)) + 1);
    card->flags = (caption.flags & UI_CARD_CAPTION_VERTICAL) ? card->flags | UI_CARD_VERTICAL_CAPTION
                                                            : card->flags & ~UI_CARD_VERTICAL_CAPTION;
    // Set has just replaced the old decoded text, so its start must be forgotten before the new
    // text arrives; otherwise OnTextDecoded would cut the array at the old position.
    card->decodedStart = -1;
    DecodeCaption(caption.index);
}

// The index travels with the request and comes back as the `param` of OnTextDecoded. Since it is
// not a pointer, an answer that arrives after the row was cleared can be range-checked. A card
// that never had a caption holds not even a terminator and asks for nothing.
void UiCardSelect::DecodeCaption(uint32_t index) {
    Card* card = m_cards[index];
    if (card->caption.Count())
        FrameDecodeText(ThisFrame(), card->caption.Ptr(), index);
}

// The selection is stored before the parent is told, so a handler that asks for it gets the new
// index. A double click stops after the notification: it neither moves the chosen mark nor
// scrolls. `choice` lives on the stack, so its pointer is good only during the call.
void UiCardSelect::Select(uint32_t index, bool doubleClick) {
    PlaySound(UI_CARD_SOUND_SELECT);
    m_selection = int32_t(index);
    UiCardSelectChoice choice = {doubleClick ? 1u : 0u, index};
    FrameNotify(ThisFrame(), UI_CARD_SELECT_NOTIFY_SELECT, uintptr_t(&choice), nullptr);
    // The notification may have cleared or refilled the row.
    if (doubleClick || index >= m_cards.Count())
        return;
    // At most one card carries the chosen mark, so it is taken from all of them before the new one
    // gets it.
    for (Card* card : m_cards)
        card->flags &= ~UI_CARD_CHOSEN;
    m_cards[index]->flags |= UI_CARD_CHOSEN;
    BringIntoView();
}

void UiCardSelect::BringIntoView() {
    // Covers both no selection and an index left over from a longer row.
    if (m_selection < 0 || uint32_t(m_selection) >= m_cards.Count())
        return;
    float target = 0;
    // Only the target changes, and only when the path code asks for a scroll; ScrollRow then
    // glides there over the following updates.
    if (UiCardPathScrollToShow(uint32_t(m_selection), m_cards.Count(), m_params.visibleCards, m_scroll.value,
                               &target))
        m_scroll.target = target;
}

// Overwrites the view and projection slots, so every caller pushes both before and pops them
// after.
void UiCardSelect::SetCamera() const {
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, CAMERA_EYE, GrVec3{0, 0, 0}, CAMERA_UP);
    // Falls back to a square view until a layout has given the frame a size.
    float aspect = m_frameWidth > 0 && m_frameHeight > 0 ? m_frameWidth / m_frameHeight : 1;
    // The field of view is horizontal, in radians, and the height follows from the aspect. At 75
    // degrees the tangent of the half angle is about 0.767, so halfWidth is 76.7; a frame twice as
    // wide as high then gets a halfHeight of about 38.4.
    float halfWidth = CAMERA_NEAR * std::tan(m_fov / 2);
    float halfHeight = halfWidth / aspect;
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, GrRect{-halfWidth, -halfHeight, halfWidth, halfHeight}, CAMERA_NEAR);
}

// Reads the current transform slots, so SetCamera must have run first.
void UiCardSelect::MouseRay(float x, float y, GrVec3* origin, GrVec3* direction) const {
    *origin = GrTransformScreenToWorld(x, y, 0);
    MathNormalizeCopy3(direction, GrTransformScreenToRay(x, y));
}

// Tests the face where PlaceModels last put it, so a pick is only as fresh as that placement.
bool UiCardSelect::PickFace(const Card& card, const GrVec3& origin, const GrVec3& direction) const {
    if (!card.face)
        return false;
    float distance = INFINITY;
    return GrModelPick(card.face, origin, direction, PICK_RADIUS, &distance, 0);
}

void UiCardSelect::OnKeyDown(void* data) {
    uint32_t key = static_cast<const FrameMsgKey*>(data)->key;
    // The range test relies on the four arrow keys being numbered together, with KEY_DOWN lowest
    // and KEY_UP highest. Right and up step forward, left and down back.
    if (!m_cards.Count() || key < KEY_DOWN || key > KEY_UP)
        return;
    bool forward = key == KEY_RIGHT || key == KEY_UP;
    int32_t next = UiCardKeyStep(m_cards.Count(), m_selection, forward,
                                 [this](uint32_t i) { return (m_cards[i]->flags & UI_CARD_ENABLED) != 0; });
    if (next >= 0)
        Select(uint32_t(next), false);
}

void UiCardSelect::OnUiScale(void*) {
    for (uint32_t i = 0; i < m_cards.Count(); ++i) {
        Card* card = m_cards[i];
        // Drops the decoded text but keeps the coded one with its terminator, so it can be decoded
        // anew. With the start at -1, BuildCaption only releases the old models.
        if (card->decodedStart >= 0) {
            card->caption.SetCount(uint32_t(card->decodedStart));
            card->decodedStart = -1;
        }
        BuildCaption(card);
        DecodeCaption(i);
    }
}

void UiCardSelect::OnMouseDown(void* data) {
    // The frame's unit coordinates give the click from -1 to 1 across the frame.
    const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    SetCamera();
    GrVec3 origin, direction;
    MouseRay(mouse.x, mouse.y, &origin, &direction);
    int32_t hit = -1;
    // The search stops at the first hit in index order, so where faces overlap the lower index
    // wins, not the nearer face.
    for (uint32_t i = 0; i < m_cards.Count() && hit < 0; ++i) {
        if (!OnPath(Param(i)) || !m_cards[i]->face)
            continue;
        GrModelSetFrustum(m_cards[i]->face);
        if (PickFace(*m_cards[i], origin, direction))
            hit = int32_t(i);
    }
    // The slots are restored before anything is selected or notified, so handlers do not run under
    // the carousel's camera.
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    if (hit < 0)
        return;
    if (m_cards[uint32_t(hit)]->flags & UI_CARD_ENABLED)
        Select(uint32_t(hit), (mouse.doubleClick & 1) != 0);
    else
        FrameNotify(ThisFrame(), UI_CARD_SELECT_NOTIFY_DISABLED, uintptr_t(hit), nullptr);
}

// Only remembers the position. Hovering is worked out in each update, so it also follows cards
// that move under a resting mouse.
void UiCardSelect::OnMouseMove(void* data) {
    const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
    m_mouseX = mouse.x;
    m_mouseY = mouse.y;
}

void UiCardSelect::FadeCards(float dt) {
    // The clock stands still for two updates after a restart. With steps of 0.1 the first two
    // leave m_fadeTime at 0 and the third makes it 0.1, so a long first step cannot skip part of
    // the swing.
    if (m_fadePhase == FADE_RUNNING)
        m_fadeTime += dt;
    else
        ++m_fadePhase;
    uint32_t count = m_cards.Count();
    for (uint32_t i = 0; i < count; ++i) {
        // Delays differ by card, so the cards start in turn. One with a delay of 0.3 stays at its
        // start until the clock has passed 0.3.
        if (m_fadeTime - UiCardPathFadeDelay(i, count) <= 0)
            continue;
        MathSmoothCd(&m_fadeIn[i], dt);
        if (!(m_cards[i]->flags & UI_CARD_FADE_SOUNDED)) {
            m_cards[i]->flags |= UI_CARD_FADE_SOUNDED;
            PlaySound(UI_CARD_SOUND_FADE_IN);
        }
    }
}

void UiCardSelect::ScrollRow(float dt) {
    MathSmoothCd(&m_scroll, dt);
    if (FrameIsMouseOver(ThisFrame()) && std::fabs(m_scroll.value - m_scroll.target) < SCROLL_SETTLED) {
        float step = UiCardPathEdgeScroll(m_mouseX, m_params.visibleCards, dt);
        // Value and target move by the same step, so the gap between them stays settled and edge
        // scrolling can go on in the next update.
        m_scroll.value += step;
        m_scroll.target += step;
    }
    // The range is symmetric about 0. With a limit of 2, a value of 2.3 is brought back to 2; the
    // target is held too, or it would keep pulling the value outwards.
    float limit = UiCardPathScrollLimit(m_cards.Count(), m_params.visibleCards);
    m_scroll.value = std::min(std::max(m_scroll.value, -limit), limit);
    m_scroll.target = std::min(std::max(m_scroll.target, -limit), limit);
}

void UiCardSelect::UpdateCard(uint32_t index, float dt, const GrVec3& origin, const GrVec3& direction) {
    Card* card = m_cards[index];
    float u = Param(index);
    // A card off the path stops here, so its size, shimmer and current flag stay frozen until it
    // returns.
    if (!OnPath(u)) {
        card->flags &= ~UI_CARD_SHOWN;
        return;
    }
    float fade = m_fadeIn[index].value;
    // A card whose swing has not begun has a fade of 0 and is not drawn, though it is still placed
    // below.
    card->flags = fade > 0 ? card->flags | UI_CARD_SHOWN : card->flags & ~UI_CARD_SHOWN;
    card->scale.target = (card->flags & UI_CARD_CHOSEN)    ? SCALE_CHOSEN
                         : (card->flags & UI_CARD_CURRENT) ? SCALE_CURRENT
                                                           : 1.0f;
    MathSmoothCd(&card->scale, dt);
    card->shimmer += SHIMMER_SPEED * dt;
    // Keeps only the fraction: 0.95 plus 0.5 times a step of 0.2 gives 1.05, which becomes 0.05.
    // The repeating texture looks the same after a whole turn, and the number cannot grow without
    // end.
    card->shimmer -= std::floor(card->shimmer);
    if (card->ring) {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{-card->shimmer, 0, 0});
        GrModelSetTexTransform0(card->ring, 0);
    }

    Vec3 position, tangent, along, up, normal;
    UiCardPathEval(m_path.Ptr(), m_path.Count(), u, &position, &tangent);
    UiCardPathAxes(tangent, &along, &up, &normal);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, position);
    // Each axis gathers one coordinate of the three directions, which turns the card's own x, y
    // and z towards along, up and normal.
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, GrAxis{along.x, up.x, normal.x, 0}, GrAxis{along.y, up.y, normal.y, 0},
                            GrAxis{along.z, up.z, normal.z, 0});
    // Swings the card about its own horizontal axis: a fade of 0 gives -90 degrees, 0.5 gives -45
    // and 1 leaves it upright.
    GrTransformRotate(GR_TRANSFORM_WORLD, (fade - 1) * UI_CARD_PI / 2, GrVec3{1, 0, 0});
    // Must come before the pick, which tests the face at the transform set here.
    PlaceModels(card);

    bool picked = PickFace(*card, origin, direction) && FrameIsMouseOver(ThisFrame());
    // The selected card counts as current without the mouse, so two cards can be current at once.
    // Moving the mouse onto a card that is already selected changes nothing and sends no
    // notification.
    bool current = picked || m_selection == int32_t(index);
    if (current == ((card->flags & UI_CARD_CURRENT) != 0))
        return;
    card->flags ^= UI_CARD_CURRENT;
    UiCardSelectHover hover = {picked ? 1u : 0u, index};
    // Sent when a card becomes current and also when it stops being so. The handler may clear the
    // row, so the card must not be touched after this call.
    FrameNotify(ThisFrame(), UI_CARD_SELECT_NOTIFY_HOVER, uintptr_t(&hover), nullptr);
    // In the first update after a restart the selected card can become current without the player
    // doing anything, so that change is silent.
    if (m_fadePhase != FADE_FIRST_UPDATE)
        PlaySound(UI_CARD_SOUND_HOVER);
}

// Inside the card's transform (world slot): the frame's corners, then the card's size, then the
// captions in caption units.
void UiCardSelect::PlaceModels(Card* card) const {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, card->scale.value);
    if (card->face)
        GrModelSetTransform(card->face, 0);
    if (card->ring)
        GrModelSetTransform(card->ring, 0);
    if (card->frame) {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        // The scale that follows acts on the coordinates first: u becomes 0.5 + 0.5x and v becomes
        // 0.5 - 0.5y. Coordinates from -1 to 1 thus map to 0 to 1 with v flipped, and (-1, 1)
        // lands on (0, 0).
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 0.5f, 0});
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, -0.5f, 1});
        GrModelSetTexTransform0(card->frame, 0);
        for (uint32_t group = 0; group < UI_CARD_MESH_GROUPS; ++group) {
            // Each group gets its own push, so its corner offset does not add to that of the group
            // before.
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, UiCardMeshCorner(card->inner, group));
            GrModelSetTransform(card->frame, group);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
    }
    if (card->captionModels.Count()) {
        // The scale comes before the offset because the offset is in caption units.
        GrTransformScaleXyz(GR_TRANSFORM_WORLD, m_captionToCard);
        GrTransformTranslate(GR_TRANSFORM_WORLD, card->captionOffset);
        bool stacked = (card->flags & UI_CARD_VERTICAL_CAPTION) && TextGetLanguage() == STACKED_CAPTION_LANGUAGE;
        if ((card->flags & UI_CARD_VERTICAL_CAPTION) && !stacked)
            GrTransformRotate(GR_TRANSFORM_WORLD, -UI_CARD_PI / 2, GrVec3{0, 0, 1});
        uint32_t glyph = 0;
        float drop = 0;
        for (uint32_t m = 0; m < card->captionModels.Count(); ++m) {
            if (stacked) {
                // Moves on to the glyph that owns model m, adding the heights of those passed.
                // With ends {1, 3}, model 0 belongs to glyph 0 and models 1 and 2 to glyph 1, one
                // box lower. A character without models repeats the previous end, so it is passed
                // here but still takes up its height.
                while (glyph < card->glyphModelEnds.Count() && m >= card->glyphModelEnds[glyph]) {
                    drop += card->glyphBoxes[glyph].y2 - card->glyphBoxes[glyph].y1;
                    ++glyph;
                }
                GrTransformPush(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{0, -drop, 0});
            }
            GrModelSetTransform(card->captionModels[m], 0);
            if (stacked)
                GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void UiCardSelect::OnRender(void* data) {
    float dt = *static_cast<const float*>(data);
    // The order of the steps matters. UpdateCard reads the fades and the phase set here, the mouse
    // ray needs the camera in place, and the scroll must be settled for this update before any
    // card takes its place on the path.
    FadeCards(dt);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_TEXTURE0);
    SetCamera();
    GrVec3 origin, direction;
    MouseRay(m_mouseX, m_mouseY, &origin, &direction);
    ScrollRow(dt);
    // The count is read again on each turn, so the loop ends properly if a hover notification
    // clears the row.
    for (uint32_t i = 0; i < m_cards.Count(); ++i)
        UpdateCard(i, dt, origin, direction);
    GrTransformPop(GR_TRANSFORM_TEXTURE0, 1);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void UiCardSelect::OnCacheViewport(void*) {
    for (uint32_t i = 0; i < m_cards.Count(); ++i) {
        const Card* card = m_cards[i];
        // Set by the last UpdateCard: on the path and with a fade above 0.
        if (!(card->flags & UI_CARD_SHOWN))
            continue;
        if (card->face)
            m_drawList.Add(card->face);
        m_drawList.AddRange(card->captionModels.Ptr(), card->captionModels.Count());
        // Only the selected card shows its ring, though the rings of all cards on the path keep
        // shimmering.
        if (card->ring && m_selection == int32_t(i))
            m_drawList.Add(card->ring);
        if (card->frame)
            m_drawList.Add(card->frame);
    }
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    SetCamera();
    GrModelsSetFrustum(m_drawList.Count(), m_drawList.Ptr());
    const uint32_t none = 0;
    // Clears depth alone, so what is already in the viewport stays visible around the cards but
    // cannot hide them by its depth.
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &none);
    if (m_drawList.Count())
        GrDeviceDraw(nullptr, m_drawList.Count(), m_drawList.Ptr(), 0);
    m_drawList.SetCount(0);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void UiCardSelect::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    m_frameWidth = layout.clientWidth;
    m_frameHeight = layout.clientHeight;
    LayoutPath();
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    SetCamera();
    // Three corners are enough: the first two give the face's width and the first and third its
    // height, measured at the curve depth.
    GrVec4 corners[3] = {{m_inner.x1, m_inner.y1, m_params.curveDepth, 1},
                         {m_inner.x2, m_inner.y1, m_params.curveDepth, 1},
                         {m_inner.x1, m_inner.y2, m_params.curveDepth, 1}};
    // Into view space first: the projection alone does not know where the camera stands.
    for (GrVec4& corner : corners) {
        GrVec3 point = {corner.x, corner.y, corner.z};
        GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &point);
        corner = GrVec4{point.x, point.y, point.z, 1};
    }
    GrTransformProjectPoints(3, corners);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    // Dividing by w gives frame coordinates that span 2 units, so half the difference times the
    // frame size is the size in the frame. A projected width of 0.4 in a frame 1000 wide gives
    // 200, and a captionScale of 2 makes that 100 caption units.
    float projectedWidth = corners[1].x / corners[1].w - corners[0].x / corners[0].w;
    float projectedHeight = corners[2].y / corners[2].w - corners[0].y / corners[0].w;
    float divisor = m_params.captionScale > 0 ? m_params.captionScale : 1;
    m_captionScaleX = projectedWidth * 0.5f * m_frameWidth / divisor;
    m_captionScaleY = projectedHeight * 0.5f * m_frameHeight / divisor;
    // For an inner face 0.35 wide and 100 caption units, one unit is 0.0035 of the card's own
    // units. A size of 0 or less gives 0 here instead of a division by zero, and BuildCaption then
    // builds nothing.
    m_captionToCard = Vec3{m_captionScaleX > 0 ? (m_inner.x2 - m_inner.x1) / m_captionScaleX : 0,
                           m_captionScaleY > 0 ? (m_inner.y2 - m_inner.y1) / m_captionScaleY : 0, 1};
    // Runs last because the captions are laid out in the scales just computed.
    for (Card* card : m_cards) {
        if (card->decodedStart >= 0)
            BuildCaption(card);
    }
}

void UiCardSelect::OnTextDecoded(void* data) {
    const auto& decoded = *static_cast<const FrameMsgTextDecoded*>(data);
    // The answer may name a card that has since been cleared away, so its index is checked before
    // use.
    if (decoded.param >= m_cards.Count() || !decoded.text)
        return;
    Card* card = m_cards[decoded.param];
    // Cuts off an earlier answer, so repeated decoding replaces the text instead of piling it up
    // behind the coded one.
    if (card->decodedStart >= 0)
        card->caption.SetCount(uint32_t(card->decodedStart));
    card->decodedStart = int32_t(card->caption.Count());
    card->caption.AddRange(decoded.text, uint32_t(std::wcslen(decoded.text)) + 1);
    BuildCaption(card);
}

void UiCardSelect::BuildCaption(Card* card) {
    // The old caption goes first, so each early return below leaves the card with no caption and
    // no stale glyph data. It is built later, once both the layout and the decoded text are there.
    ReleaseAll(&card->captionModels);
    card->glyphBoxes.SetCount(0);
    card->glyphModelEnds.SetCount(0);
    if (m_frameWidth <= 0 || m_frameHeight <= 0 || card->decodedStart < 0 || m_captionScaleX <= 0 ||
        m_captionScaleY <= 0)
        return;
    const wchar_t* text = &card->caption[uint32_t(card->decodedStart)];
    bool vertical = (card->flags & UI_CARD_VERTICAL_CAPTION) != 0;
    bool stacked = vertical && TextGetLanguage() == STACKED_CAPTION_LANGUAGE;
    FrameTextLayout layout = {};
    layout.limit = 0xFFFFFFFF;
    // A vertical caption swaps the sides, giving its line the card's height to run along.
    layout.rect = vertical ? MathRect{0, 0, m_captionScaleY, m_captionScaleX}
                           : MathRect{0, 0, m_captionScaleX, m_captionScaleY};
    layout.style = FRAME_TEXT_STYLE_DEFAULT;
    layout.textFlags = CAPTION_TEXT_FLAGS;
    layout.color = (card->flags & UI_CARD_ENABLED) ? CAPTION_ENABLED_COLOR : CAPTION_DISABLED_COLOR;
    int32_t style = FrameGetTextStyle(ThisFrame());
    MathRect bounds = {0, 0, 0, 0};
    FrameTextOutput output = {FRAME_TEXT_OUT_BOUNDS, &bounds, nullptr, nullptr, nullptr};
    if (!stacked) {
        FrameTextLayoutModels(style, text, layout, &output, &card->captionModels);
        // Centres the line and puts its top at the drop: with a height of 160 caption units, that
        // is 75 below the card's middle.
        if (!vertical)
            card->captionOffset = Vec3{-(bounds.x1 + bounds.x2) / 2, -bounds.y2 - CAPTION_DROP * m_captionScaleY, 0};
        else
            card->captionOffset = Vec3{-CAPTION_DROP * m_captionScaleY - bounds.x1,
                                       -bounds.y2 - CAPTION_DROP * m_captionScaleX, 0};
        return;
    }
    // Each character laid out alone and stacked downwards by its own height.
    float stackHeight = 0;
    for (const wchar_t* at = text; *at; ++at) {
        const wchar_t one[2] = {*at, 0};
        // The box is reset so that a character never inherits the extent of the one before it.
        bounds = MathRect{0, 0, 0, 0};
        FrameTextLayoutModels(style, one, layout, &output, &card->captionModels);
        card->glyphBoxes.Add(bounds);
        // The layout appends to captionModels, so the count after each character marks where its
        // models end.
        card->glyphModelEnds.Add(card->captionModels.Count());
        stackHeight += bounds.y2 - bounds.y1;
    }
    card->captionOffset =
        Vec3{-(bounds.x1 + bounds.x2) / 2, stackHeight - bounds.y2 - CAPTION_DROP * m_captionScaleY, 0};
}

// Indices travel in the data pointer itself, while larger messages are read through it. Unknown
// ids do nothing.
uint32_t UiCardSelect::OnMessage(uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case UI_CARD_SELECT_MSG_ADD: Add(*static_cast<const UiCardSelectAdd*>(data)); break;
    case UI_CARD_SELECT_MSG_CLEAR: DeleteCards(); break;
    case UI_CARD_SELECT_MSG_DISABLE: SetEnabled(uint32_t(uintptr_t(data)), false); break;
    case UI_CARD_SELECT_MSG_ENABLE: SetEnabled(uint32_t(uintptr_t(data)), true); break;
    case UI_CARD_SELECT_MSG_GET_SELECTION: *static_cast<int32_t*>(result) = m_selection; break;
    case UI_CARD_SELECT_MSG_ON_PATH: {
        uint32_t index = uint32_t(uintptr_t(data));
        *static_cast<uint32_t*>(result) = index < m_cards.Count() && OnPath(Param(index)) ? 1 : 0;
        break;
    }
    case UI_CARD_SELECT_MSG_RESTART_FADE: RestartFade(); break;
    case UI_CARD_SELECT_MSG_SET_SELECTION:
        // Stored without a range check, so a selection can be set before its card is added;
        // BringIntoView ignores it until then. The chosen mark is left alone.
        m_selection = int32_t(uintptr_t(data));
        BringIntoView();
        break;
    case UI_CARD_SELECT_MSG_SET_MATERIAL: {
        const auto& message = *static_cast<const UiCardSelectMaterial*>(data);
        ASSERT_MSG(message.index < m_cards.Count(), "msg.index < m_cards.Count()");
        if (message.index < m_cards.Count() && m_cards[message.index]->face && message.material)
            GrModelSetMaterial(m_cards[message.index]->face, 0, message.material);
        break;
    }
    case UI_CARD_SELECT_MSG_SET_CAPTION: SetCaption(*static_cast<const UiCardSelectCaption*>(data)); break;
    default: break;
    }
    return 0;
}

uint32_t UiCardSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS;
        return 0;
    }
    // A null instance pointer means the control does not exist yet or any more, and the message
    // then falls through to UiCtlInstance.
    if (hdr->msgId == CARD_SELECT_MSG_TEST_OBJECT && hdr->param && *hdr->param) {
        *static_cast<UiCardSelect**>(result) = UiCtlInstanceFromParam<UiCardSelect>(hdr);
        return 0;
    }
    // Counts on the carousel's message ids being consecutive from add to set-caption; a new
    // message outside that range would not reach OnMessage.
    if (hdr->msgId >= UI_CARD_SELECT_MSG_ADD && hdr->msgId <= UI_CARD_SELECT_MSG_SET_CAPTION && hdr->param &&
        *hdr->param) {
        UiCtlInstanceFromParam<UiCardSelect>(hdr)->OnMessage(hdr->msgId, data, result);
        return 0;
    }
    return UiCtlInstance<UiCardSelect>(hdr, data, result);
}

namespace {

// Asks through the frame's own procedure, so the answer is that frame's instance. The object still
// belongs to the frame and must not be kept beyond it.
const UiCardSelect* TestObject(uint32_t frameId) {
    UiCardSelect* object = nullptr;
    FrameSendMessage(frameId, CARD_SELECT_MSG_TEST_OBJECT, nullptr, &object);
    ASSERT(object);
    return object;
}

}  // namespace

bool UiCardSelectTestGetCard(uint32_t frameId, uint32_t index, UiCardSelectTestCard* out) {
    const UiCardSelect* object = TestObject(frameId);
    // CardAt checks the index first, which makes the unchecked Fade call below valid.
    const Card* card = object->CardAt(index);
    if (!card)
        return false;
    *out = UiCardSelectTestCard{card->flags, card->scale.value, object->Fade(index), object->Param(index),
                                card->captionModels.Count()};
    return true;
}

void UiCardSelectTestGetScroll(uint32_t frameId, float* value, float* target) {
    const MathSmoothCdRecord& scroll = TestObject(frameId)->Scroll();
    *value = scroll.value;
    *target = scroll.target;
}

void UiCardSelectTestSetSound(void (*play)(uint32_t fileId)) {
    s_testSound = play;
}

// Hands out the card's own handles, any of which may be null. The caller must not close them, and
// clearing the row ends their use.
void UiCardSelectTestCardModels(uint32_t frameId, uint32_t index, HGrModel* face, HGrModel* frame, HGrModel* ring) {
    const Card* card = TestObject(frameId)->CardAt(index);
    ASSERT(card);
    *face = card->face;
    *frame = card->frame;
    *ring = card->ring;
}
