// The character doll of gmdoll.h: its record, its messages, and the composite it shows with the
// equipment it wears.
#include "ui/game/gmdoll.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmdollint.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/uicharmodel.h"

namespace {

// Messages change the doll's record and, where a composite exists, the composite too. The doll
// shows either a player composite built from its appearance, with both composite handles set, or
// one handed in, with only the basic handle set; changes to appearance, parts and pieces leave the
// latter alone. The player composite is built when a message first needs it and then receives the
// look, part mask and equipment recorded so far. Yaw, zoom and field of view are smoothed values
// that start at rest, and drags, the wheel and view messages act on the camera.
const float DOLL_SMOOTH_TIME = 0.25f;
const float DOLL_ZOOM_SMOOTH_TIME = 0.5f;
// A quarter turn, in radians.
const float DOLL_YAW_START = 1.5707964f;

// Dragging turns the model by 0.002 radians per unit; wheel and vertical drag zoom by 0.001.
const float DOLL_TURN_PER_UNIT = 0.002f;
const float DOLL_ZOOM_PER_UNIT = 0.001f;
// The right button (button state bit 1) drags without turning.
const uint32_t DOLL_DRAG_NO_TURN = 0x2;
// Only buttons numbered below this may start a drag.
const uint32_t DOLL_CAPTURE_BUTTONS = 3;

const uint32_t DOLL_CURSOR_ART = 0x0101E144;
const FrameCursorHotspot DOLL_CURSOR_HOTSPOT = {16, 16};

// Player composites: the skeleton model at full detail, linked items kept once built, and the
// alternate skeleton list for dolls that ask for it.
const uint32_t DOLL_COMPOSITE_KIND = COMPOSITE_FLAG_MODEL_FLAG | COMPOSITE_FLAG_WAIT_LINKS;
// Fields of the packed appearance; comparing them between old and new tells a change of face from
// a change of profession.
const uint32_t DOLL_PROFESSION_SLOT = 3;
const uint32_t DOLL_FACE_SLOT = 5;

// Doll flag bits 1 to 3 each re-dress one slot when they change.
const uint32_t DOLL_FLAG_SLOTS[3] = {4, 7, 8};

// The skeleton's height entry that DOLL_STYLE_FIT_HEIGHT scales to 72 units.
const float DOLL_FIT_HEIGHT = 72.0f;

// The complement is cleared in the same call, so a doll that stops turning or zooming also gives
// up the buttons it had for that. A zoom view of DOLL_VIEWS means no zooming.
void DollMouseFlags(GmDollRecord* doll) {
    uint32_t flags = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
    if (doll->rotatable)
        flags |= FRAME_MOUSE_RIGHT;
    if (doll->zoomView != DOLL_VIEWS)
        flags |= FRAME_MOUSE_MIDDLE | FRAME_MOUSE_WHEEL;
    FrameSetMouseFlags(doll->m_frame, flags, ~flags);
}

// Value and target start equal, so nothing moves until a target is changed.
void DollSmoother(MathSmoothCdRecord* record, float smoothTime, float value) {
    *record = {smoothTime, value, value, 0};
}

GmDollRecord* DollCreate(const FrameMsgHdr* hdr) {
    // The frame's slot must be empty, or an earlier record would be lost.
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* doll = MemNewObject<GmDollRecord>(__FILE__, __LINE__);
    *hdr->param = doll;
    doll->m_frame = hdr->frameId;
    // Without the style the ring stays null, which is why its users test it.
    if (hdr->style & DOLL_STYLE_BACKGROUND)
        doll->ring = GmDollRingCreate();
    doll->lookAt = {DOLL_SMOOTH_TIME, {0, 0, DOLL_LOOK_AT_Z}, {0, 0, DOLL_LOOK_AT_Z}, {0, 0, 0}};
    DollSmoother(&doll->fov, DOLL_SMOOTH_TIME, DOLL_FOV_STANDARD);
    DollSmoother(&doll->zoom, DOLL_ZOOM_SMOOTH_TIME, 0);
    DollSmoother(&doll->yaw, DOLL_SMOOTH_TIME, DOLL_YAW_START);
    doll->rotatable = 1;
    // DOLL_VIEWS, one past the last view, stands for no view in these three fields.
    doll->zoomView = DOLL_VIEWS;
    doll->currentView = DOLL_VIEWS;
    doll->pendingView = DOLL_VIEWS;
    GmDollLightsCreate(doll);
    // Reads the frame id, `rotatable` and `zoomView`, so it has to follow them.
    DollMouseFlags(doll);
    return doll;
}

// Clearing the handle keeps a later release, such as the one on destruction, from closing it
// twice.
void DollRelease(HHandle* handle) {
    HandleCloseSafe(*handle);
    *handle = nullptr;
}

void DollReleaseComposites(GmDollRecord* doll) {
    DollRelease(&doll->m_compositeBasic);
    DollRelease(&doll->m_compositePlayer);
    DollRelease(&doll->m_model);
    // With `built` cleared, a change of face skips the camera update until it is set again.
    doll->built = 0;
}

void DollDestroy(const FrameMsgHdr* hdr) {
    auto* doll = static_cast<GmDollRecord*>(*hdr->param);
    DollReleaseComposites(doll);
    for (HGrLight& light : doll->lights)
        DollRelease(&light);
    DollRelease(&doll->lightZone);
    GmDollRingDestroy(doll->ring);
    MemDeleteObject(doll->emblem);
    // The record goes last, since the handles above are read from it; the cleared slot then keeps
    // later messages away from it.
    MemDeleteObject(doll);
    *hdr->param = nullptr;
}

// True for a composite handed in from outside. A player composite sets both handles and an empty
// doll neither, so both give false.
bool DollShowsBasicOnly(const GmDollRecord* doll) {
    return doll->m_compositeBasic && !doll->m_compositePlayer;
}

// The emblem and look value show on the composite unless the doll keeps the default look.
void DollRefresh(GmDollRecord* doll) {
    ASSERT_MSG(doll->m_compositePlayer, "m_compositePlayer");
    // The old tabard comes off first, so a doll that now has the default look or no emblem keeps
    // none.
    CompositeClearTabard(doll->m_compositePlayer);
    if (doll->flags & DOLL_FLAG_DEFAULT_LOOK)
        return;
    if (doll->emblem) {
        // With an emblem the look value goes along with the tabard; without one, a nonzero look
        // value becomes the team colour.
        const uint32_t* w = doll->emblem->words;
        const CompositeTabard tabard = {w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
        CompositeSetTabard(doll->m_compositePlayer, &tabard, doll->lookValue);
    } else if (doll->lookValue) {
        CompositeSetTeamColor(doll->m_compositePlayer, doll->lookValue);
    }
}

void DollApplyPartMask(GmDollRecord* doll) {
    // Bits set in the mask are parts to hide, so the complement is what shows: 0x5 gives
    // 0xFFFFFFFA, and 0 shows everything.
    const uint32_t shown = ~uint32_t(doll->partMask);
    CompositeSetVisibility(doll->m_compositePlayer, shown, 0xFFFFFFFF, shown, 0xFFFFFFFF);
}

// Dresses every slot; items the item client no longer knows are taken off first.
void DollApplyAll(GmDollRecord* doll) {
    // A pass of its own, because dressing one slot hands over the whole item array: an unknown
    // item in a later slot would otherwise go along with the first call.
    for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot) {
        if (doll->slotItems[slot] && !ItemCliValidate(doll->slotItems[slot]))
            doll->slotItems[slot] = 0;
    }
    for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot)
        GmDollApplySlot(doll, slot, doll->slotItems[slot], doll->slotDyes[slot], false);
    if (FrameTestStyles(doll->m_frame, DOLL_STYLE_FIT_HEIGHT)) {
        float radius = 0, top = 0, bottom = 0;
        ModelGetBoundingCylinder(doll->m_model, doll->preview ? 1 : 0, &radius, &top, &bottom);
        // A model 60 units tall is scaled by 72 / 60 = 1.2. Equal ends would divide by zero, so
        // such a model keeps its scale.
        if (top != bottom)
            ModelSetScale(doll->m_model, DOLL_FIT_HEIGHT / (top - bottom));
    }
    // Slot 0 is dressed once more with `atOnce` set, which adds the alternate weapon start that
    // the pass above leaves out.
    GmDollApplySlot(doll, 0, doll->slotItems[0], doll->slotDyes[0], true);
}

void DollCreatePlayer(GmDollRecord* doll) {
    // The old handles must be released before the call, since creation overwrites all three.
    ASSERT_MSG(!doll->m_compositeBasic, "!m_compositeBasic");
    ASSERT_MSG(!doll->m_compositePlayer, "!m_compositePlayer");
    ASSERT_MSG(!doll->m_model, "!m_model");
    const uint32_t kind = DOLL_COMPOSITE_KIND |
                          (FrameTestStyles(doll->m_frame, DOLL_STYLE_ALT_SKELETON) ? COMPOSITE_FLAG_ALT_SKELETON : 0);
    const uint32_t resolution = FrameTestStyles(doll->m_frame, DOLL_STYLE_LOW_DETAIL) ? 1 : 0;
    // An appearance of 0 means none was set, and a packed one with 1 in the profession field takes
    // its place.
    const uint32_t appearance = doll->appearance ? doll->appearance : CharCliAppearancePack(DOLL_PROFESSION_SLOT, 1);
    const float origin[3] = {0, 0, 0};
    doll->m_compositePlayer = CompositeCreatePlayer(kind, resolution, appearance, origin, &doll->m_model, nullptr);
    DollRefresh(doll);
    if (doll->partMask)
        DollApplyPartMask(doll);
    // Both handles now refer to one composite and are closed separately. The duplicate has to
    // exist before the slots are dressed, because GmDollApplySlot works through the basic handle
    // and without it would only record the items.
    doll->m_compositeBasic = HandleDuplicate(doll->m_compositePlayer);
    DollApplyAll(doll);
}

// Not for a doll showing a composite handed in: creation asserts that the basic handle is null.
// Callers test for that first.
void DollEnsurePlayer(GmDollRecord* doll) {
    if (!doll->m_compositePlayer)
        DollCreatePlayer(doll);
}

void DollSetComposite(GmDollRecord* doll, const DollComposite* data, bool preview) {
    // Asked before the release, which clears the handles the answer depends on.
    const bool wasBasicOnly = DollShowsBasicOnly(doll);
    DollReleaseComposites(doll);
    doll->preview = preview;
    if (data && data->composite) {
        // The doll takes its own handle, so the sender's is neither kept nor closed.
        doll->m_compositeBasic = HandleDuplicate(data->composite);
        doll->m_model = CompositeGetModel(doll->m_compositeBasic);
        DollApplyAll(doll);
    } else if (wasBasicOnly) {
        // Taking away a composite that was handed in brings the player back at once. A doll that
        // was not showing one is left without a composite here.
        DollCreatePlayer(doll);
    }
}

void DollSetAppearance(GmDollRecord* doll, uint32_t appearance) {
    const uint32_t previous = doll->appearance;
    // Stored even while a composite handed in is showing, so the player built after it has the
    // latest appearance.
    doll->appearance = appearance;
    if (DollShowsBasicOnly(doll))
        return;
    DollEnsurePlayer(doll);
    // When the composite cannot take the appearance in place, it is built anew from the record.
    if (!CompositeSetAppearance(doll->m_compositePlayer, appearance, nullptr)) {
        DollReleaseComposites(doll);
        DollCreatePlayer(doll);
    }
    // A new face on the same profession keeps the camera where the close-up has it.
    const bool sameProfession = CharCliAppearanceUnpack(DOLL_PROFESSION_SLOT, previous) ==
                                CharCliAppearanceUnpack(DOLL_PROFESSION_SLOT, appearance);
    const bool newFace =
        CharCliAppearanceUnpack(DOLL_FACE_SLOT, previous) != CharCliAppearanceUnpack(DOLL_FACE_SLOT, appearance);
    // A composite just rebuilt has `built` at 0 and stops here.
    if (!sameProfession || !newFace || !doll->built)
        return;
    // The draw list is emptied so that it holds only what the model adds with its new face, and
    // the zoom goal is worked out after that.
    doll->drawList.SetCount(0);
    ModelAnimate(doll->m_model, 0, &doll->drawList, 0);
    GmDollUpdateZoomGoal(doll);
}

void DollSetPartMask(GmDollRecord* doll, int32_t mask) {
    if (mask == doll->partMask)
        return;
    doll->partMask = mask;
    if (DollShowsBasicOnly(doll))
        return;
    DollEnsurePlayer(doll);
    // Applied even when the mask is 0, which brings hidden parts back; creation skips a mask of 0.
    DollApplyPartMask(doll);
}

void DollSetBackgroundColor(GmDollRecord* doll, const DollBackgroundColor& color) {
    ASSERT_MSG(FrameTestStyles(doll->m_frame, DOLL_STYLE_BACKGROUND),
               "FrameTestStyles(m_frame, DOLL_STYLE_BACKGROUND)");
    if (doll->ring)
        GmDollRingSetColor(doll->ring, color.color, color.atOnce != 0);
}

void DollSetInteraction(GmDollRecord* doll, const DollInteraction& interaction) {
    doll->rotatable = interaction.rotatable;
    // Any value from DOLL_VIEWS up is stored as DOLL_VIEWS, so the other tests for zooming need a
    // single comparison.
    doll->zoomView = interaction.zoomView < DOLL_VIEWS ? interaction.zoomView : DOLL_VIEWS;
    DollMouseFlags(doll);
    if (!interaction.cursor) {
        FrameSetCursor(doll->m_frame, 0);
        return;
    }
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(DOLL_CURSOR_ART, art);
    FrameSetCursorArt(doll->m_frame, art, DOLL_CURSOR_HOTSPOT);
}

void DollSetOpacity(GmDollRecord* doll, float opacity) {
    // Written as a negated comparison so that NaN also becomes 0. An opacity of 0.5 gives the
    // model an alpha of 127, as 127.5 is rounded down.
    const float clamped = !(opacity > 0) ? 0 : opacity > 1 ? 1 : opacity;
    if (doll->m_model)
        ModelSetAlpha(doll->m_model, uint32_t(std::floor(clamped * 255)));
    if (doll->ring)
        doll->ring->opacity = clamped;
}

// For a doll without a player composite the record is enough: creation refreshes the look itself.
void DollRefreshUnlessBasic(GmDollRecord* doll) {
    if (doll->m_compositePlayer)
        DollRefresh(doll);
}

void DollSetEmblem(GmDollRecord* doll, const DollEmblem* emblem) {
    MemDeleteObject(doll->emblem);
    doll->emblem = nullptr;
    if (emblem) {
        // The doll keeps a copy of its own, and a null message just removes the emblem.
        doll->emblem = MemNewObject<DollEmblem>(__FILE__, __LINE__, *emblem);
    }
    DollRefreshUnlessBasic(doll);
}

void DollSetLookValue(GmDollRecord* doll, uint32_t value) {
    if (value == doll->lookValue)
        return;
    doll->lookValue = value;
    DollRefreshUnlessBasic(doll);
}

void DollSetFlags(GmDollRecord* doll, const DollFlags& record) {
    // The mask picks the bits to clear before the value is added: flags 0x6 with mask 0x2 and
    // value 0 become 0x4, and the changed bits are 0x2.
    const uint32_t flags = (doll->flags & ~record.mask) | record.value;
    const uint32_t changed = flags ^ doll->flags;
    // Stored before any slot is dressed again, because GmDollApplySlot reads the hide flags from
    // the record.
    doll->flags = flags;
    if ((changed & DOLL_FLAG_DEFAULT_LOOK))
        DollRefreshUnlessBasic(doll);
    for (uint32_t bit = 0; bit < 3; ++bit) {
        const uint32_t slot = DOLL_FLAG_SLOTS[bit];
        // The slot is dressed with the item and dye it already has; only the hide flag passed
        // along differs.
        if (changed & (DOLL_FLAG_HIDE_SLOT_4 << bit))
            GmDollApplySlot(doll, slot, doll->slotItems[slot], doll->slotDyes[slot], false);
    }
}

void DollApplyPiece(GmDollRecord* doll, const DollPiece& piece) {
    if (piece.id >= DOLL_PIECES) {
        LogMsg(1, "GmDoll: composite piece %u ignored", piece.id);
        return;
    }
    if (DollShowsBasicOnly(doll))
        return;
    DollEnsurePlayer(doll);
    // The piece goes straight to the composite and is not kept in the record, unlike equipment.
    CompositeSetItem(doll->m_compositePlayer, piece.id, piece.param, piece.highWord);
}

void DollSetEquip(GmDollRecord* doll, const DollEquip& equip) {
    // GmDollApplySlot indexes its arrays with the slot unchecked, so numbers from messages are
    // tested here.
    if (equip.slot >= DOLL_SLOTS) {
        LogMsg(1, "GmDoll: equipment slot %u ignored", equip.slot);
        return;
    }
    GmDollApplySlot(doll, equip.slot, equip.item, equip.dye, false);
}

void DollSetView(GmDollRecord* doll, const DollView& view) {
    // This also keeps DOLL_VIEWS, the mark for no view, from being set as a view.
    if (view.view >= DOLL_VIEWS) {
        LogMsg(1, "GmDoll: view %u ignored", view.view);
        return;
    }
    GmDollSetView(doll, view.view, view.atOnce != 0);
}

void DollDrag(GmDollRecord* doll, const FrameMsgMouse& mouse) {
    if (!(mouse.buttonState & DOLL_DRAG_NO_TURN)) {
        // Value and target move together, so the model follows the hand without smoothing and a
        // turn still under way keeps its remaining distance. Dragging 100 units takes 0.2 radians
        // off both.
        doll->yaw.value -= mouse.x * DOLL_TURN_PER_UNIT;
        doll->yaw.target -= mouse.x * DOLL_TURN_PER_UNIT;
    }
    if (doll->zoomView != DOLL_VIEWS)
        GmDollZoom(doll, mouse.y * DOLL_ZOOM_PER_UNIT);
}

void DollMouseDown(GmDollRecord* doll, const FrameMsgMouse* mouse) {
    // The button may be up again by the time the message is handled, so its present state is asked
    // before the drag begins.
    if (doll->rotatable && mouse->button < DOLL_CAPTURE_BUTTONS && FrameIsButtonDown(mouse->button))
        FrameBeginMouseLook(mouse->button);
    // Sent whether or not a drag began, so the owner also hears of clicks on a doll that does not
    // turn.
    FrameNotify(doll->m_frame, DOLL_NOTIFY_MOUSE_DOWN, reinterpret_cast<uintptr_t>(mouse), nullptr);
}

template <typename T>
const T& DollData(void* data) {
    // The cast is unchecked and the data must not be null. Messages whose data may be null, such
    // as the composite and the emblem, pass the pointer on instead.
    return *static_cast<const T*>(data);
}

void DollOnMessage(GmDollRecord* doll, uint32_t msgId, void* data) {
    switch (msgId) {
    case FRAME_MSG_MOUSE_DOWN:
        DollMouseDown(doll, static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_OVER:
        FrameNotify(doll->m_frame, DOLL_NOTIFY_HOVER, uintptr_t(data), nullptr);
        break;
    case FRAME_MSG_MOUSE_LOOK:
        DollDrag(doll, DollData<FrameMsgMouse>(data));
        break;
    case FRAME_MSG_WHEEL:
        // A wheel message carries its signed amount in the button field: 120 zooms by 0.12 and
        // -120 by -0.12.
        if (doll->zoomView != DOLL_VIEWS)
            GmDollZoom(doll, float(int32_t(DollData<FrameMsgMouse>(data).button)) * DOLL_ZOOM_PER_UNIT);
        break;
    case FRAME_MSG_VIEWPORT_RENDER:
        GmDollRender(doll, DollData<FrameMsgViewportRender>(data).seconds);
        break;
    case FRAME_MSG_LAYOUT:
        doll->size[0] = DollData<FrameMsgLayout>(data).clientWidth;
        doll->size[1] = DollData<FrameMsgLayout>(data).clientHeight;
        break;
    case DOLL_MSG_PAUSE:
        doll->pause = DollData<float>(data);
        break;
    case DOLL_MSG_SET_APPEARANCE:
        DollSetAppearance(doll, DollData<uint32_t>(data));
        break;
    case DOLL_MSG_SET_BACKGROUND_COLOR:
        DollSetBackgroundColor(doll, DollData<DollBackgroundColor>(data));
        break;
    case DOLL_MSG_SET_PART_MASK:
        DollSetPartMask(doll, DollData<int32_t>(data));
        break;
    case DOLL_MSG_SET_COMPOSITE:
        DollSetComposite(doll, static_cast<const DollComposite*>(data), false);
        break;
    case DOLL_MSG_SET_COMPOSITE_PREVIEW:
        DollSetComposite(doll, static_cast<const DollComposite*>(data), true);
        break;
    case DOLL_MSG_SET_EQUIP:
        DollSetEquip(doll, DollData<DollEquip>(data));
        break;
    case DOLL_MSG_SET_INTERACTION:
        DollSetInteraction(doll, DollData<DollInteraction>(data));
        break;
    case DOLL_MSG_SET_OPACITY:
        DollSetOpacity(doll, DollData<float>(data));
        break;
    case DOLL_MSG_SET_EMBLEM:
        DollSetEmblem(doll, static_cast<const DollEmblem*>(data));
        break;
    case DOLL_MSG_SET_LOOK_VALUE:
        DollSetLookValue(doll, DollData<uint32_t>(data));
        break;
    case DOLL_MSG_SET_FLAGS:
        DollSetFlags(doll, DollData<DollFlags>(data));
        break;
    case DOLL_MSG_SET_VIEW:
        DollSetView(doll, DollData<DollView>(data));
        break;
    case DOLL_MSG_APPLY_PIECE:
        DollApplyPiece(doll, DollData<DollPiece>(data));
        break;
    default:
        break;
    }
}

}  // namespace

void GmDollApplySlot(GmDollRecord* doll, uint32_t slot, uint32_t item, uint32_t dye, bool atOnce) {
    // With this style the item is not even recorded.
    if (FrameTestStyles(doll->m_frame, DOLL_STYLE_NO_EQUIPMENT))
        return;
    // Recorded before the test for a composite, so equipment set on an empty doll is put on when
    // one arrives.
    doll->slotItems[slot] = item;
    doll->slotDyes[slot] = dye;
    if (!doll->m_compositeBasic)
        return;
    ASSERT_MSG(doll->m_model, "m_model");
    uint32_t items[DOLL_SLOTS];
    // Items are masked in a copy, so the armour left out below stays recorded for a later player
    // composite.
    std::memcpy(items, doll->slotItems, sizeof(items));
    // A composite handed in whole wears its own armour; only weapons are put into its hands.
    if (DollShowsBasicOnly(doll)) {
        for (uint32_t s = 0; s < DOLL_SLOTS; ++s) {
            if (!GmItemMaskHasWeapon(1u << s))
                items[s] = 0;
        }
    }
    uint32_t hide = atOnce ? UI_CHAR_MODEL_ALT_WEAPON_START : 0;
    if (doll->flags & DOLL_FLAG_HIDE_SLOT_4)
        hide |= UI_CHAR_MODEL_HIDE_HEAD;
    if (doll->flags & DOLL_FLAG_HIDE_SLOT_7)
        hide |= UI_CHAR_MODEL_HIDE_SLOT_7;
    if (doll->flags & DOLL_FLAG_HIDE_SLOT_8)
        hide |= UI_CHAR_MODEL_HIDE_SLOT_8;
    // The whole array is passed along with the slot that changed.
    UiCharModelSetSlot(doll->m_compositeBasic, doll->m_model, items, doll->slotDyes, slot, hide);
}

uint32_t GmDollProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Answered without the record, and the style is added to the bits already there.
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS;
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE:
        DollCreate(hdr);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_DESTROY:
        if (*hdr->param)
            DollDestroy(hdr);
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    // Both the slot's address and its content are tested, as a message may come when there is no
    // record.
    if (hdr->param && *hdr->param)
        DollOnMessage(static_cast<GmDollRecord*>(*hdr->param), hdr->msgId, data);
    return FrameDefProc(hdr, data, result);
}

DollBackgroundColor DollBackgroundFromArgb(uint32_t argb, uint32_t atOnce) {
    // The bytes are reordered to red, green, blue, alpha: 0xFF804020 becomes 0x80, 0x40, 0x20,
    // 0xFF.
    return {{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)}, atOnce};
}
