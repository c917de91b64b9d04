// The skill image widget of gmctlskimage.h.
#include "ui/game/controls/gmctlskimage.h"

#include <cmath>

#include "base/os/win32/oskeys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constskill.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/controls/gmctlskcapture.h"
#include "ui/game/controls/gmctlskimageeffect.h"
#include "ui/game/controls/gmctlskimagematdata.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/uiapi.h"

namespace {

// The value is passed on as ARGB8888, so it is a dark grey, 0x40 in each colour channel, with
// alpha 0xC0. It fills the texture that only grey materials take as their third input.
const uint32_t SK_IMAGE_FALLBACK_COLOR = 0xC0404040;
const uint32_t SK_IMAGE_FRAMES_TEXTURE = 265556;
const uint32_t SK_IMAGE_FRAMES_TEXTURE_FLAGS = 0x10;
const uint32_t SK_IMAGE_EMPTY_ICON = 265559;
// Width and height of the frames texture in texels; SkImageGeoset divides cell positions by it to
// get texture coordinates.
const float SK_IMAGE_ATLAS = 256;
const float SK_IMAGE_CELL = 56;
// Geosets come in pairs: an even index is the ordinary border and the next odd one the border for
// a skill with the elite flag. GmCtlSkImageGeoset must return an index below this count, since its
// result is used to index s_skImageGeosets directly.
const uint32_t SK_IMAGE_GEOSETS = 12;
const uint32_t SK_IMAGE_GEOSET_PLAIN = 8;
// Vertex format codes must match the structs they are passed with: this one goes with
// SkImageIconVertex, which has a position and two texture coordinate pairs, and the next with
// SkImageQuadVertex, which has a single pair.
const uint32_t SK_IMAGE_ICON_FVF = 0x301;
const uint32_t SK_IMAGE_QUAD_FVF = 0x101;
const uint32_t SK_IMAGE_MODEL_GROUP = 6;
// Used as a bit number when the layer is invalidated or tested, so layer 5 is mask 0x20, but as a
// plain number in FrameContentSetModels.
const uint32_t SK_IMAGE_ICON_LAYER = 5;
const uint32_t SK_IMAGE_DEVICE_METRIC = 19;
const uint32_t SK_IMAGE_DEVICE_MASK = 0x8200;
const uint32_t SK_IMAGE_DEVICE_FULL_ICONS = 0x8000;
const uint32_t SK_IMAGE_EFFECT_STYLE = 128;
const uint32_t SK_IMAGE_KEY_STYLE = 256;
const uint32_t SK_IMAGE_KEY_PLACEMENT = 9;
const uint32_t SK_IMAGE_PROFESSION_10 = 10;
const uint32_t SK_IMAGE_ELITE = 0x4;

// The atlas cell of each border geoset.
const uint32_t SK_IMAGE_CELLS[SK_IMAGE_GEOSETS][2] = {{0, 56},  {56, 56},  {112, 56}, {168, 56}, {0, 112},   {56, 112},
                                                      {112, 0}, {168, 0},  {0, 0},    {56, 0},   {112, 112}, {168, 112}};

// The first coordinate pair addresses the skill's own icon and the second the border cell in the
// frames texture, so one quad draws both. Field order and size are read by the device through
// SK_IMAGE_ICON_FVF.
struct SkImageIconVertex {
    float x, y, z;
    float u0, v0;
    float u1, v1;
};

struct SkImageQuadVertex {
    float x, y, z;
    float u, v;
};

// Two triangles that share the edge between vertices 1 and 2. They expect vertices in the order
// (x1, y1), (x2, y1), (x1, y2), (x2, y2), which both quad builders keep.
const uint16_t SK_IMAGE_QUAD_INDICES[6] = {0, 2, 1, 1, 2, 3};

// These handles are shared by all skill images. SkImageClassInit fills them and
// SkImageClassRelease closes and clears them, so they are valid only between those two calls.
HGrTexture s_skImageFallbackTexture;
HGrTexture s_skImageFramesTexture;
HGrMaterial s_skImageEmptyMaterial;
HGrMaterial s_skImageEmptyGreyMaterial;
HGrGeoset s_skImageGeosets[SK_IMAGE_GEOSETS];

// The depth of each effect child and its class.
struct SkImageChildClass {
    FrameProc proc;
    int32_t depth;
};
// Indexed by the GM_CTL_SK_IMAGE_CHILD_ codes, which are also the child codes in the frame tree.
// Entries must therefore stay in the order of those codes, and a new child needs its row at the
// matching position. The depths 0 to 14 are each used once, so no two effects share a depth.
const SkImageChildClass SK_IMAGE_CHILDREN[GM_CTL_SK_IMAGE_CHILDREN] = {
    {GmCtlSkImageActivationProc, 8}, {GmCtlSkImageRechargeProc, 3}, {GmCtlSkCaptureProc, 14},
    {GmCtlSkImageTimerBarProc, 2},   {GmCtlSkImageUnusableProc, 11}, {GmCtlSkImageOverlayProc, 12},
    {GmCtlSkImageKeyProc, 10},       {GmCtlSkImagePendingProc, 0},   {GmCtlSkImageHoverProc, 13},
    {GmCtlSkImageGlowProc, 6},       {GmCtlSkImageMarkProc, 9},      {GmCtlSkImageIdleProc, 7},
    {GmCtlSkImageClockProc, 4},      {GmCtlSkImageRequirementsProc, 1}, {GmCtlSkImageDropTargetProc, 5},
};

// Only frames with the style that warns on failed requirements subscribe to these. An event added
// here also needs a case in GmCtlSkImageProc, which routes them to SkImageOnEvent, or it falls
// through to the default handling.
const uint32_t SK_IMAGE_EVENTS[] = {UI_MSG_AGENT_EFFECTS_CHANGED, UI_MSG_AGENT_UI_MARK, UI_MSG_TARGET_CHANGED,
                                    UI_MSG_ITEM_EQUIP_SLOT_ADDED, UI_MSG_ITEM_EQUIP_SLOT_REMOVED};

struct SkImage {
    uint32_t frameId = 0;
    uint32_t desaturated = 0;
    // Material and model are built on demand by SkImageBuildModel and owned here. Null means not
    // built yet or dropped after a change; the two are closed together because the model is made
    // from the material.
    HGrMaterial material = nullptr;
    HGrModel model = nullptr;
    // Zero means an empty slot, which is drawn with the shared empty icon.
    uint32_t skillId = 0;
    // While nonzero, this image holds one reference on that icon in the texture cache, which must
    // be released with the same id.
    uint32_t iconFileId = 0;
    // Records only the request. Whether the highlight child exists is decided by SkImageVisibility
    // from this and the state of the covers.
    uint32_t idleHighlight = 0;
    AgentId agent = 0;
};

// --- Class statics ---

HGrTexture SkImageSolidTexture(uint32_t argb) {
    const Coord2u dims(4, 4);
    uint32_t texels[16];
    for (uint32_t& texel : texels)
        texel = argb;
    uint8_t* levels[1] = {reinterpret_cast<uint8_t*>(texels)};
    return GrTextureCreate(levels, GR_FORMAT_ARGB8888, dims, 1, 0);
}

HGrGeoset SkImageGeoset(uint32_t index) {
    float x = float(SK_IMAGE_CELLS[index][0]), y = float(SK_IMAGE_CELLS[index][1]);
    // Half a texel of the 256-texel atlas, 0.5 / 256. Pulling each edge in by this much keeps
    // filtering from bleeding in the neighbouring border cell.
    const float half = 1.0f / 512;
    // For index 0 the cell starts at (0, 56): s runs from 1/512 to 56/256 - 1/512, about 0.002 to
    // 0.217, and t from 56/256 + 1/512 to 112/256 - 1/512, about 0.221 to 0.436. The vertices at y
    // 0 take t1, the larger t, because y grows upwards on the quad while t grows downwards in the
    // texture.
    float s0 = x / SK_IMAGE_ATLAS + half, t0 = y / SK_IMAGE_ATLAS + half;
    float s1 = (x + SK_IMAGE_CELL) / SK_IMAGE_ATLAS - half, t1 = (y + SK_IMAGE_CELL) / SK_IMAGE_ATLAS - half;
    // The icon shows its inner seven eighths: a 4-pixel margin of a 64-pixel icon is cut.
    const SkImageIconVertex vertices[4] = {
        {0, 0, 0, 0.0625f, 0.9375f, s0, t1},
        {1, 0, 0, 0.9375f, 0.9375f, s1, t1},
        {0, 1, 0, 0.0625f, 0.0625f, s0, t0},
        {1, 1, 0, 0.9375f, 0.0625f, s1, t0},
    };
    return GrGeosetCreate(4, SK_IMAGE_ICON_FVF, vertices, 6, SK_IMAGE_QUAD_INDICES, 0);
}

HGrMaterial SkImageMaterial(HGrTexture icon, bool grey) {
    // The order is fixed by the material data: icon, border frames, fallback. The plain material
    // is given a count of 2 and so never sees the fallback, while the grey one takes all three.
    // Both class textures must exist before this is called.
    HGrTexture textures[3] = {icon, s_skImageFramesTexture, s_skImageFallbackTexture};
    const GmCtlSkImageMatData& data = grey ? GM_CTL_SK_IMAGE_MAT_GREY : GM_CTL_SK_IMAGE_MAT_PLAIN;
    return GrMaterialCreateFromData(data.bytes, data.data, grey ? 3 : 2, textures, 0, nullptr, 0);
}

void SkImageClassInit() {
    // The reference has to come first, because the cache fetched on the next line is used
    // throughout this function and by every image until SkImageClassRelease gives the reference
    // back.
    GmCtlSkImageCacheAddRef();
    GmCtlTextureCache* cache = GmCtlSkImageCacheGetCache();
    ASSERT_MSG(!s_skImageFallbackTexture, "!sm_desaturationFallbackTexture");
    ASSERT_MSG(!s_skImageFramesTexture, "!sm_framesTexture");
    s_skImageFallbackTexture = SkImageSolidTexture(SK_IMAGE_FALLBACK_COLOR);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(SK_IMAGE_FRAMES_TEXTURE, name);
    s_skImageFramesTexture = GrTextureCreateFromFile(name, SK_IMAGE_FRAMES_TEXTURE_FLAGS);
    // Devices that cannot take every icon at its own size get them as 64 x 64 DXT1.
    if ((GrDeviceGetMetric(nullptr, SK_IMAGE_DEVICE_METRIC) & SK_IMAGE_DEVICE_MASK) != SK_IMAGE_DEVICE_FULL_ICONS) {
        const GmCtlTextureCacheConversion dxt1 = {GR_FORMAT_DXT1, 64, 64};
        GmCtlTextureCacheSetConversion(cache, &dxt1);
    }
    HGrTexture empty = nullptr;
    // This takes a cache reference that lasts as long as the class and a texture handle that is
    // needed only to build the two materials. The handle is closed below; the reference is
    // returned in SkImageClassRelease.
    GmCtlTextureCacheAcquire(cache, SK_IMAGE_EMPTY_ICON, &empty);
    s_skImageEmptyGreyMaterial = SkImageMaterial(empty, true);
    s_skImageEmptyMaterial = SkImageMaterial(empty, false);
    HandleCloseSafe(empty);
    for (uint32_t index = SK_IMAGE_GEOSETS; index-- > 0;) {
        ASSERT_MSG(!s_skImageGeosets[index], "!sm_iconGeosets[index]");
        s_skImageGeosets[index] = SkImageGeoset(index);
    }
}

void SkImageClassRelease() {
    // Clearing each handle after closing it matters beyond tidiness: the asserts in
    // SkImageClassInit require null handles if the class is initialised again.
    HandleCloseSafe(s_skImageFallbackTexture);
    s_skImageFallbackTexture = nullptr;
    GmCtlTextureCacheRelease(GmCtlSkImageCacheGetCache(), SK_IMAGE_EMPTY_ICON);
    HandleCloseSafe(s_skImageEmptyGreyMaterial);
    HandleCloseSafe(s_skImageEmptyMaterial);
    HandleCloseSafe(s_skImageFramesTexture);
    s_skImageEmptyGreyMaterial = nullptr;
    s_skImageEmptyMaterial = nullptr;
    s_skImageFramesTexture = nullptr;
    for (uint32_t index = SK_IMAGE_GEOSETS; index-- > 0;) {
        HandleCloseSafe(s_skImageGeosets[index]);
        s_skImageGeosets[index] = nullptr;
    }
    // Last, because releasing the empty icon above still needs the cache.
    GmCtlSkImageCacheRelease();
}

// --- Children ---

uint32_t SkImageChild(const SkImage* image, uint32_t child) {
    // Zero means the child does not exist. The frame tree is the only record of which effects are
    // on; SkImage keeps no copy of it.
    return FrameGetChild(image->frameId, child);
}

uint32_t SkImageCreateChild(const SkImage* image, uint32_t child, uint32_t style, uintptr_t param) {
    // The child code selects both the place in the frame tree and the procedure and depth in
    // SK_IMAGE_CHILDREN. The parameter reaches the child as its creation parameter; only the
    // pending child is given one, its icon file id. Callers check for an existing child first, as
    // nothing here does.
    uint32_t frame = FrameCreate(image->frameId, style | FRAME_STYLE_FILL_PARENT, child,
                                 SK_IMAGE_CHILDREN[child].proc, reinterpret_cast<void*>(param), nullptr);
    FrameSetDepth(frame, SK_IMAGE_CHILDREN[child].depth);
    FrameSetMouseFlags(frame, 0, ~0u);
    return frame;
}

bool SkImageDestroyChild(const SkImage* image, uint32_t child) {
    uint32_t frame = SkImageChild(image, child);
    if (frame)
        FrameDestroy(frame);
    return frame != 0;
}

// On: the child made when absent; off: destroyed when present. True when it changed.
bool SkImageSwitchChild(const SkImage* image, uint32_t child, bool on) {
    // Repeating the current state changes nothing, so callers may send the same switch again.
    // Visibility is not updated here: a caller that switches a child ranked in SkImageVisibility
    // must call that afterwards.
    bool present = SkImageChild(image, child) != 0;
    if (on == present)
        return false;
    if (on)
        SkImageCreateChild(image, child, SK_IMAGE_EFFECT_STYLE, 0);
    else
        SkImageDestroyChild(image, child);
    return true;
}

// The covers hide each other in one order; the idle highlight shows only when nothing else does.
void SkImageVisibility(const SkImage* image) {
    // Works from the strongest cover to the weakest, with shown meaning that something already
    // occupies the icon. The unusable cover beats the clock, and both beat the glow. Hidden
    // children stay alive, so they come back by themselves when the one above them goes and this
    // runs again.
    bool shown = false;
    uint32_t cover = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_UNUSABLE);
    if (cover) {
        FrameShow(cover, true);
        shown = true;
    }
    uint32_t clock = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_CLOCK);
    if (clock) {
        FrameShow(clock, !shown);
        shown = true;
    }
    // The recharge follows its own rule: it gives way to the unusable cover or a visible glow but
    // not to the clock. With clock, glow and recharge all present, the clock shows, the glow is
    // hidden, this stays false and the recharge shows. Without the clock, the glow shows and the
    // recharge is hidden.
    bool coverOrGlow = cover != 0;
    uint32_t glow = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_GLOW);
    if (glow) {
        FrameShow(glow, !shown);
        // Must read shown before the next line sets it, since here it still tells whether the glow
        // itself was hidden.
        coverOrGlow = coverOrGlow || !shown;
        shown = true;
    }
    uint32_t recharge = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_RECHARGE);
    if (recharge) {
        FrameShow(recharge, !coverOrGlow);
        shown = true;
    }
    // The marks are never hidden here; they only hold back the idle highlight, and only when they
    // report a failed requirement.
    if (uint32_t marks = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_REQUIREMENTS)) {
        uint32_t failed = 0;
        FrameSendMessage(marks, GM_CTL_SK_IMAGE_MARKS_MSG_IS_FAILED, nullptr, &failed);
        shown = shown || failed;
    }
    // Unlike the covers, the highlight is created and destroyed rather than shown and hidden.
    SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_IDLE, image->idleHighlight && !shown);
}

// --- Requirements ---

const ConstSkill* SkImageSkill(const SkImage* image) {
    return image->skillId ? ConstSkillGet(image->skillId) : nullptr;
}

// Gives the code of the combo step this skill supplies. The low byte of data48 wins over the skill
// type: a skill with byte 2 and type 4 gives 2, and the type counts only when the byte is not 1, 2
// or 3. Codes 0 to 4 are the same ones SkImageRequiredCombo returns.
uint32_t SkImageProvidedCombo(const ConstSkill* skill) {
    if (!skill)
        return GM_CTL_SK_IMAGE_COMBO_NONE;
    switch (skill->data48 & 0xFF) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0;
    default: break;
    }
    switch (skill->type) {
    case 4: return 4;
    case 6: return 3;
    case 25: return 5;
    default: return GM_CTL_SK_IMAGE_COMBO_NONE;
    }
}

uint32_t SkImageRequiredCombo(const SkImage* image, const ConstSkill* skill, bool* failed) {
    *failed = false;
    // Requirements depend on the current target, which belongs to the controlled agent, so for
    // other agents no requirement is reported and none fails.
    if (!skill || image->agent != CharCliAgentGetControlled())
        return GM_CTL_SK_IMAGE_COMBO_NONE;
    uint32_t required = skill->combo & 0x1F;
    if (!required)
        return GM_CTL_SK_IMAGE_COMBO_NONE;
    uint32_t satisfied = 0;
    AgentId target = AvSelectGetTarget();
    // With no target the relation is set to 7, which fails the test below, so nothing is satisfied
    // and the requirement counts as failed.
    uint8_t relation = target ? AvCharGetRelation(target) : 7;
    if (relation == 2 || relation == 3) {
        uint8_t combo = AvCharGetUiMark(target);
        uint32_t flags = AvCharGetFlags(target);
        // The target's mark and the required bit are numbered differently: mark 3 meets bit 0x1,
        // mark 1 meets 0x2 and mark 2 meets 0x4. A skill that needs 0x2 on a target with mark 1
        // leaves no required bit over and does not fail.
        satisfied |= combo == 3 ? 0x1 : 0;
        satisfied |= combo == 1 ? 0x2 : 0;
        satisfied |= combo == 2 ? 0x4 : 0;
        satisfied |= (flags & 0x80) ? 0x8 : 0;
        satisfied |= (flags & 0x800) ? 0x10 : 0;
    }
    *failed = (required & ~satisfied) != 0;
    // Only one code can be displayed, so the first required bit in this order supplies it, whether
    // or not it is met. The result of the check travels separately in failed.
    const uint32_t order[][2] = {{0x2, 1}, {0x4, 2}, {0x1, 0}, {0x8, 3}, {0x10, 4}};
    for (const auto& bit : order) {
        if (required & bit[0])
            return bit[1];
    }
    return GM_CTL_SK_IMAGE_COMBO_NONE;
}

uint32_t SkImageWeaponIndex(uint32_t bits) {
    // The two group masks come before the single bits, because a skill that accepts a whole group
    // has an index of its own. 0xB9 is 0x80, 0x20, 0x10, 0x8 and 0x1 together and gives 4, whereas
    // 0x9 is only part of it and gives 0 through its 0x1 bit.
    if ((bits & 0xB9) == 0xB9)
        return 4;
    if ((bits & 0x46) == 0x46)
        return 5;
    const uint32_t order[][2] = {{0x1, 0}, {0x2, 1}, {0x8, 2}, {0x10, 3}, {0x20, 6}, {0x40, 7}, {0x80, 8}};
    for (const auto& bit : order) {
        if (bits & bit[0])
            return bit[1];
    }
    return GM_CTL_SK_IMAGE_WEAPON_NONE;
}

// Translates an item type into the bit layout of ConstSkill::weapon. Types 22 and 26 share a bit,
// and a type without a case gives 0, which meets no weapon requirement.
uint32_t SkImageWeaponBitOfItemType(uint32_t type) {
    switch (type) {
    case 2: return 0x1;
    case 5: return 0x2;
    case 15: return 0x10;
    case 22:
    case 26: return 0x4;
    case 27: return 0x80;
    case 32: return 0x8;
    case 35: return 0x20;
    case 36: return 0x40;
    default: return 0;
    }
}

uint32_t SkImageRequiredWeapon(const SkImage* image, const ConstSkill* skill, bool* failed) {
    *failed = false;
    if (!image->agent || !skill || !skill->weapon)
        return GM_CTL_SK_IMAGE_WEAPON_NONE;
    uint32_t index = SkImageWeaponIndex(skill->weapon);
    // For an observer the index is still returned but nothing is marked as failed.
    if (index == GM_CTL_SK_IMAGE_WEAPON_NONE || MissionCliIsObserver())
        return index;
    // An agent whose inventory is not known yet holds no weapon.
    uint32_t inventory = GmItemGetAgentInventory(image->agent);
    uint32_t item = inventory ? ItemCliGetEquippedItem(inventory, 0, nullptr) : 0;
    // Stays 0 when nothing is equipped, which makes the test below fail for any weapon
    // requirement. One matching bit is enough: weapon 0x46 with an item of type 36, bit 0x40,
    // passes. The combo check differs in that it needs every required bit.
    uint32_t bit = 0;
    if (item) {
        ItemCliData data = {};
        ItemCliGetData(item, &data);
        bit = SkImageWeaponBitOfItemType(data.type);
    }
    *failed = !(skill->weapon & bit);
    return index;
}

// Recomputes the marks from scratch and brings the marks child in line with them. It must run
// after any change to the skill, the agent, the target or the equipped weapon, because the marks
// are not recomputed when drawing.
void SkImageRefreshRequirements(const SkImage* image) {
    const ConstSkill* skill = SkImageSkill(image);
    bool comboFailed = false, weaponFailed = false;
    GmCtlSkImageMarks marks = {SkImageProvidedCombo(skill), SkImageRequiredCombo(image, skill, &comboFailed),
                               SkImageRequiredWeapon(image, skill, &weaponFailed), 0};
    // With the warning style, a requirement is marked only while it fails. Without it, the
    // required combo is shown whether met or not, the weapon is left out and failed stays 0.
    if (FrameTestStyles(image->frameId, GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS)) {
        if (!comboFailed)
            marks.requiredCombo = GM_CTL_SK_IMAGE_COMBO_NONE;
        if (!weaponFailed)
            marks.requiredWeapon = GM_CTL_SK_IMAGE_WEAPON_NONE;
        marks.failed = comboFailed || weaponFailed;
    } else {
        marks.requiredWeapon = GM_CTL_SK_IMAGE_WEAPON_NONE;
    }
    // No marks means no child at all. Visibility is updated only if one was removed, since a
    // failed mark may have been holding back the idle highlight.
    if (marks.providedCombo == GM_CTL_SK_IMAGE_COMBO_NONE && marks.requiredCombo == GM_CTL_SK_IMAGE_COMBO_NONE &&
        marks.requiredWeapon == GM_CTL_SK_IMAGE_WEAPON_NONE) {
        if (SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_REQUIREMENTS))
            SkImageVisibility(image);
        return;
    }
    uint32_t child = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_REQUIREMENTS);
    if (!child)
        child = SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_REQUIREMENTS, SK_IMAGE_EFFECT_STYLE, 0);
    // The child reports through this whether the new marks differ from its old ones, which spares
    // the visibility pass when an event changes nothing.
    uint32_t changed = 0;
    FrameSendMessage(child, GM_CTL_SK_IMAGE_MARKS_MSG_SET, &marks, &changed);
    if (changed)
        SkImageVisibility(image);
}

void SkImageOnEvent(const SkImage* image, uint32_t msgId, const void* data) {
    // Holds because SkImageCreate subscribes only frames with this style.
    ASSERT_MSG(FrameTestStyles(image->frameId, GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS),
               "GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS");
    const auto* fields = static_cast<const uint32_t*>(data);
    switch (msgId) {
    case UI_MSG_AGENT_EFFECTS_CHANGED:
        // The combo check reads the state of the current target only, so effect changes on other
        // agents are ignored.
        if (fields && fields[0] == AvSelectGetTarget())
            SkImageRefreshRequirements(image);
        break;
    case UI_MSG_AGENT_UI_MARK:
    case UI_MSG_TARGET_CHANGED: SkImageRefreshRequirements(image); break;
    default:
        // {inventory, item, slot}
        if (fields && image->agent && fields[0] == GmItemGetAgentInventory(image->agent) && fields[2] == 0)
            SkImageRefreshRequirements(image);
        break;
    }
}

// --- The icon ---

void SkImageCloseModel(SkImage* image) {
    // Dropping the handles does not redraw anything. Callers that change the look also invalidate
    // the icon layer, and the next draw rebuilds both.
    HandleCloseSafe(image->model);
    image->model = nullptr;
    HandleCloseSafe(image->material);
    image->material = nullptr;
}

// Builds whatever is absent and keeps what exists, so it is cheap to call on every draw. The model
// may still be null afterwards, and callers have to test it.
void SkImageBuildModel(SkImage* image) {
    if (!image->material) {
        if (image->skillId) {
            HGrTexture icon = nullptr;
            // SkImageSetSkill has already acquired this icon; here only a handle to its texture is
            // fetched, and it is closed once the material is made.
            GmCtlTextureCacheGet(GmCtlSkImageCacheGetCache(), image->iconFileId, &icon);
            image->material = SkImageMaterial(icon, image->desaturated != 0);
            HandleCloseSafe(icon);
        } else {
            image->material =
                HandleDuplicate(image->desaturated ? s_skImageEmptyGreyMaterial : s_skImageEmptyMaterial);
        }
    }
    if (image->model || !image->material)
        return;
    bool typeFrame = FrameTestStyles(image->frameId, GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME) != 0;
    HGrGeoset geoset = s_skImageGeosets[GmCtlSkImageGeoset(image->skillId, typeFrame)];
    image->model = GrModelCreate(1, &geoset, &image->material, nullptr, nullptr);
    if (image->model)
        GrModelSetGroup(image->model, SK_IMAGE_MODEL_GROUP);
}

void SkImageDraw(SkImage* image, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << SK_IMAGE_ICON_LAYER)))
        return;
    SkImageBuildModel(image);
    if (image->model) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // The geosets are unit squares shared by all images, so the size comes from the transform:
        // in a 48 by 48 window the corner (1, 1) lands on (48, 48). The transform has to be set up
        // before it is applied to the model.
        GrTransformScaleXyz(GR_TRANSFORM_WORLD, Vec3{draw.windowWidth, draw.windowHeight, 1});
        GrModelSetTransform(image->model, 0);
        FrameContentSetModels(image->frameId, 1, &image->model, SK_IMAGE_ICON_LAYER);
    }
    // While the icon's file is not present, a pending child is put over the image and told which
    // file it concerns. The test for an existing child keeps repeated draws from adding a second
    // one.
    if (image->iconFileId && !FileExistsId(nullptr, image->iconFileId, 0) &&
        !SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_PENDING))
        SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_PENDING, SK_IMAGE_EFFECT_STYLE, image->iconFileId);
}

void SkImageSetSkill(SkImage* image, uint32_t skillId) {
    ASSERT_MSG(skillId < CONST_SKILLS, "skillId < SKILLS");
    // An id out of range leaves the image unchanged, even where the assert does not stop the
    // program. Setting the current skill again returns here too, which avoids rebuilding the
    // model.
    if (skillId >= CONST_SKILLS || skillId == image->skillId)
        return;
    image->skillId = skillId;
    SkImageCloseModel(image);
    FrameInvalidateLayers(image->frameId, 1u << SK_IMAGE_ICON_LAYER);
    // The pending child was created for the previous icon's file; if the new icon is absent as
    // well, the next draw makes a new one.
    SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_PENDING);
    GmCtlTextureCache* cache = GmCtlSkImageCacheGetCache();
    // Each nonzero iconFileId stands for one acquire, so the old id is released before it is
    // overwritten.
    if (image->iconFileId)
        GmCtlTextureCacheRelease(cache, image->iconFileId);
    image->iconFileId = 0;
    if (skillId) {
        image->iconFileId = UiGetSkillIcon(skillId);
        // Takes the reference without asking for a handle; SkImageBuildModel fetches the texture
        // when it is needed.
        GmCtlTextureCacheAcquire(cache, image->iconFileId, nullptr);
    }
    // The bar's colour depends on the skill type, so a bar that is already running has to be
    // recoloured. The colour itself travels in the pointer argument, not an address.
    if (uint32_t bar = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_TIMER_BAR)) {
        uint32_t color = GmCtlSkImageBarColor(skillId, FrameTestStyles(image->frameId, GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME));
        FrameSendMessage(bar, GM_CTL_SK_IMAGE_TIMER_MSG_SET_COLOR, reinterpret_cast<void*>(uintptr_t(color)), nullptr);
    }
    SkImageRefreshRequirements(image);
}

// --- Messages ---

void SkImageSetRecharge(const SkImage* image, const GmCtlSkImageRecharge* recharge) {
    GmCtlSkImageRecharge value = recharge ? *recharge : GmCtlSkImageRecharge{0, 0};
    // Null counts as {0, 0} and so ends the recharge, as does any elapsed time that has reached
    // the total. This also keeps a total of 0 away from the division below.
    if (value.elapsed >= value.total) {
        SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_RECHARGE);
        SkImageVisibility(image);
        return;
    }
    uint32_t child = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_RECHARGE);
    if (!child) {
        child = SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_RECHARGE, SK_IMAGE_EFFECT_STYLE, 0);
        SkImageVisibility(image);
    }
    // The part already elapsed: 3 of 12 gives 0.25. It stays below 1, because a finished recharge
    // has returned above.
    float fraction = float(value.elapsed) / float(value.total);
    FrameSendMessage(child, GM_CTL_SK_IMAGE_RECHARGE_MSG_SET_FRACTION, &fraction, nullptr);
}

void SkImageSetTimerBar(const SkImage* image, const GmCtlSkImageTimer* timer) {
    GmCtlSkImageTimer value = timer ? *timer : GmCtlSkImageTimer{0, 0};
    // Null or no time left removes the bar. The bar has no rank in SkImageVisibility, so unlike
    // the recharge and the clock it needs no visibility pass.
    if (!(value.remaining > 0)) {
        SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_TIMER_BAR);
        return;
    }
    uint32_t child = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_TIMER_BAR);
    if (!child)
        child = SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_TIMER_BAR, SK_IMAGE_EFFECT_STYLE, 0);
    uint32_t color =
        GmCtlSkImageBarColor(image->skillId, FrameTestStyles(image->frameId, GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME));
    FrameSendMessage(child, GM_CTL_SK_IMAGE_TIMER_MSG_SET_COLOR, reinterpret_cast<void*>(uintptr_t(color)), nullptr);
    FrameSendMessage(child, GM_CTL_SK_IMAGE_TIMER_MSG_SET, &value, nullptr);
}

void SkImageSetCountdown(const SkImage* image, const GmCtlSkImageTimer* timer) {
    GmCtlSkImageTimer value = timer ? *timer : GmCtlSkImageTimer{0, 0};
    // The clock can also go away by itself: when it reports its end, GmCtlSkImageProc destroys it
    // and updates visibility in the same way.
    if (!(value.remaining > 0)) {
        if (SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_CLOCK))
            SkImageVisibility(image);
        return;
    }
    uint32_t child = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_CLOCK);
    if (!child) {
        child = SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_CLOCK, SK_IMAGE_EFFECT_STYLE, 0);
        // Needed only for a new clock, which may have to hide the glow or stay hidden under the
        // unusable cover. Later updates change the time but not the ranking.
        SkImageVisibility(image);
    }
    FrameSendMessage(child, GM_CTL_SK_IMAGE_CLOCK_MSG_SET, &value, nullptr);
}

void SkImageSetKey(const SkImage* image, uint32_t key) {
    ASSERT_MSG(key <= KEYS, "key <= KEYS");
    // KEYS itself passes the assert and is the value for no key; it removes the label.
    if (key >= KEYS) {
        SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_KEY);
        return;
    }
    uint32_t child = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_KEY);
    if (!child)
        child = SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_KEY, SK_IMAGE_KEY_STYLE, 0);
    FrameSendMessage(child, GM_CTL_SK_IMAGE_KEY_MSG_SET, reinterpret_cast<void*>(uintptr_t(key)), nullptr);
}

void SkImageGetIconModel(SkImage* image, GmCtlSkImageIconModel* out) {
    ASSERT_MSG(out, "iconModel");
    // The image may not have been drawn yet, so the model is built on the spot. The receiver gets
    // a separate model made from it, or null if none could be built, and this widget keeps no
    // handle to that one.
    SkImageBuildModel(image);
    *out = {image->model ? GrModelCreateFromModel(image->model) : nullptr, 0, 0, 1, 1};
}

void SkImageLayout(const SkImage* image, const FrameMsgLayout& layout) {
    uint32_t key = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_KEY);
    if (!key)
        return;
    // Only the key label is positioned by hand, inside the full client area.
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(key, SK_IMAGE_KEY_PLACEMENT, &margins, nullptr);
}

bool SkImageOnMessage(SkImage* image, const FrameMsgHdr* hdr, void* data, void* result) {
    // The switch messages carry their flag in the data pointer itself: null is off and anything
    // else is on. Messages with a payload cast data to their own type instead.
    bool on = data != nullptr;
    switch (hdr->msgId) {
    case GM_CTL_SKILL_IMAGE_MSG_CAPTURE:
        // Data is ignored, and a second request while the capture child exists does nothing.
        if (!SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_CAPTURE))
            SkImageCreateChild(image, GM_CTL_SK_IMAGE_CHILD_CAPTURE, SK_IMAGE_EFFECT_STYLE, 0);
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL:
        SkImageGetIconModel(image, static_cast<GmCtlSkImageIconModel*>(result));
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_AGENT:
        // Both the weapon and the combo check depend on the agent, so a new one calls for a
        // refresh.
        if (AgentId(uintptr_t(data)) != image->agent) {
            image->agent = AgentId(uintptr_t(data));
            SkImageRefreshRequirements(image);
        }
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE:
        SkImageSetRecharge(image, static_cast<const GmCtlSkImageRecharge*>(data));
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE_TIMER:
        ASSERT_MSG(data, "adrenalineTimer");
        // The flash is drawn by the recharge child, so without a running recharge the message has
        // no effect.
        if (uint32_t child = SkImageChild(image, GM_CTL_SK_IMAGE_CHILD_RECHARGE); child && data)
            FrameSendMessage(child, GM_CTL_SK_IMAGE_RECHARGE_MSG_FLASH, data, nullptr);
        return true;
    // The activation, overlay, hover, mark and drop target children take no part in
    // SkImageVisibility, so their cases only switch the child.
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_ACTIVATION: SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_ACTIVATION, on); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED:
        if (uint32_t(on) != image->desaturated) {
            image->desaturated = on;
            // Whether the icon is grey is fixed in the material, so the material has to be remade
            // rather than adjusted.
            SkImageCloseModel(image);
            FrameInvalidateLayers(image->frameId, 1u << SK_IMAGE_ICON_LAYER);
        }
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR: SkImageSetTimerBar(image, static_cast<const GmCtlSkImageTimer*>(data)); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE:
        SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_UNUSABLE, on);
        // The cover was added or removed directly, so the ranked children beneath it must be
        // hidden or brought back.
        SkImageVisibility(image);
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY: SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_OVERLAY, on); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_KEY: SkImageSetKey(image, uint32_t(uintptr_t(data))); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_HOVER: SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_HOVER, on); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW:
        SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_GLOW, on);
        SkImageVisibility(image);
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK: SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_MARK, on); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_COUNTDOWN: SkImageSetCountdown(image, static_cast<const GmCtlSkImageTimer*>(data)); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET: SkImageSwitchChild(image, GM_CTL_SK_IMAGE_CHILD_DROP_TARGET, on); return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_IDLE_HIGHLIGHT:
        if (uint32_t(on) != image->idleHighlight) {
            image->idleHighlight = on;
            SkImageVisibility(image);
        }
        return true;
    case GM_CTL_SKILL_IMAGE_MSG_SET_SKILL: SkImageSetSkill(image, uint32_t(uintptr_t(data))); return true;
    default: return false;
    }
}

void SkImageCreate(const FrameMsgHdr* hdr) {
    // The frame's parameter slot carries the SkImage from here until SkImageDestroy clears it; a
    // filled slot would mean the frame already had one.
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    SkImage* image = MemNewObject<SkImage>(__FILE__, __LINE__);
    image->frameId = hdr->frameId;
    *hdr->param = image;
    SkImageRefreshRequirements(image);
    // The style is read once for this purpose, so a frame has to be created with it to receive the
    // events.
    if (FrameTestStyles(hdr->frameId, GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS)) {
        for (uint32_t msgId : SK_IMAGE_EVENTS)
            FrameSubscribe(hdr->frameId, msgId);
    }
}

void SkImageDestroy(const FrameMsgHdr* hdr) {
    auto* image = static_cast<SkImage*>(*hdr->param);
    SkImageCloseModel(image);
    // Returns the reference of the last skill set, which no later SkImageSetSkill will release.
    if (image->iconFileId)
        GmCtlTextureCacheRelease(GmCtlSkImageCacheGetCache(), image->iconFileId);
    MemDeleteObject(image);
    *hdr->param = nullptr;
}

}  // namespace

uint32_t GmCtlSkImageGeoset(uint32_t skillId, bool typeFrame) {
    // No skill, or an id out of range, gets the plain border before the skill table is touched.
    if (!skillId || skillId >= CONST_SKILLS)
        return SK_IMAGE_GEOSET_PLAIN;
    const ConstSkill* skill = ConstSkillGet(skillId);
    uint32_t elite = (skill->flags & SK_IMAGE_ELITE) ? 1 : 0;
    if (!typeFrame)
        return SK_IMAGE_GEOSET_PLAIN + elite;
    switch (skill->type) {
    case 4: return 4 + elite;
    // An elite skill of type 6 and profession 10 gives 2 + 1 + 8 = 11, the last geoset; without
    // the elite flag it is 10, and for other professions 2 or 3.
    case 6: return 2 + elite + (skill->profession == SK_IMAGE_PROFESSION_10 ? 8 : 0);
    case 8: return 0 + elite;
    default: return 6 + elite;
    }
}

// Splits skills by type and profession in the same way as GmCtlSkImageGeoset, so a new border type
// probably needs a colour here too, but the elite flag makes no difference. No skill gives white,
// and a frame without type borders one neutral colour.
uint32_t GmCtlSkImageBarColor(uint32_t skillId, bool typeFrame) {
    if (!skillId || skillId >= CONST_SKILLS)
        return 0xFFFFFFFF;
    if (!typeFrame)
        return 0xFFC3C1BB;
    const ConstSkill* skill = ConstSkillGet(skillId);
    switch (skill->type) {
    case 4: return 0xFFE93DB5;
    case 6: return skill->profession == SK_IMAGE_PROFESSION_10 ? 0xFFBE9F49 : 0xFFA8D438;
    case 8: return 0xFFDFB13E;
    default: return 0xFF4E9C49;
    }
}

// Draws nothing itself: it builds a model in the coordinates of rect and hands it to the caller,
// who has to close it. The result is null without a material or if the geoset or model cannot be
// made. As with the icon, y1 takes the larger v, so texPos (0, 0) with texSize (1, 1) puts v 1 at
// y1 and v 0 at y2.
HGrModel GmCtlSkImageDrawQuad(const MathRect& rect, HGrMaterial material, Vec2 texPos, Vec2 texSize) {
    ASSERT_MSG(material, "material");
    if (!material)
        return nullptr;
    const SkImageQuadVertex vertices[4] = {
        {rect.x1, rect.y1, 0, texPos.x, texPos.y + texSize.y},
        {rect.x2, rect.y1, 0, texPos.x + texSize.x, texPos.y + texSize.y},
        {rect.x1, rect.y2, 0, texPos.x, texPos.y},
        {rect.x2, rect.y2, 0, texPos.x + texSize.x, texPos.y},
    };
    HGrGeoset geoset = GrGeosetCreate(4, SK_IMAGE_QUAD_FVF, vertices, 6, SK_IMAGE_QUAD_INDICES, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model)
        GrModelSetGroup(model, SK_IMAGE_MODEL_GROUP);
    // The local geoset handle is closed whether or not a model was made from it.
    HandleCloseSafe(geoset);
    return model;
}

uint32_t GmCtlSkImageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages and creation come first, because no SkImage exists for them yet; everything
    // below relies on one.
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: SkImageClassInit(); return 0;
    case FRAME_MSG_CLASS_SHUTDOWN: SkImageClassRelease(); return 0;
    case FRAME_MSG_CREATE: SkImageCreate(hdr); return FrameDefProc(hdr, data, result);
    default: break;
    }
    auto* image = hdr->param ? static_cast<SkImage*>(*hdr->param) : nullptr;
    // Covers messages that arrive before creation or after SkImageDestroy has cleared the slot.
    if (!hdr->frameId || !image)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The image is freed by this call, so nothing after the switch may use it; only the default
    // handling still follows.
    case FRAME_MSG_DESTROY: SkImageDestroy(hdr); break;
    case FRAME_MSG_DRAWN: SkImageDraw(image, *static_cast<const FrameMsgDraw*>(data)); return 0;
    case FRAME_MSG_LAYOUT: SkImageLayout(image, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GM_CTL_SK_IMAGE_CHILD_CLOCK && note.notifyId == GM_CTL_SK_IMAGE_CLOCK_NOTIFY_ENDED) {
            // With the clock gone, a glow that was hidden beneath it can show again.
            SkImageDestroyChild(image, GM_CTL_SK_IMAGE_CHILD_CLOCK);
            SkImageVisibility(image);
            return 0;
        }
        break;
    }
    case UI_MSG_AGENT_EFFECTS_CHANGED:
    case UI_MSG_AGENT_UI_MARK:
    case UI_MSG_TARGET_CHANGED:
    case UI_MSG_ITEM_EQUIP_SLOT_ADDED:
    case UI_MSG_ITEM_EQUIP_SLOT_REMOVED: SkImageOnEvent(image, hdr->msgId, data); return 0;
    default:
        // Messages this widget does not know come back as false and go on to the default
        // procedure.
        if (SkImageOnMessage(image, hdr, data, result))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}
