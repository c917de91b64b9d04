// The skill image's highlight effects of gmctlskimageeffect.h.
#include "ui/game/controls/gmctlskimageeffect.h"

#include "base/os/win32/oskeys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grtexture.h"
#include "ui/game/controls/gmctlskimageeffectint.h"

namespace {

// The kinds index both SK_EFFECT_ART and s_skEffectLists, so a new kind needs its table row at the
// same position.
enum SkEffectKind : uint32_t {
    SK_EFFECT_ACTIVATION,
    SK_EFFECT_MARK,
    SK_EFFECT_OVERLAY,
    SK_EFFECT_DROP_TARGET,
    SK_EFFECT_HOVER,
    SK_EFFECT_IDLE,
    SK_EFFECT_GLOW,
    SK_EFFECT_UNUSABLE,
    SK_EFFECT_PENDING,
    SK_EFFECT_KEY,
    SK_EFFECTS
};

// The class image list of an effect and the image it draws; art 0 makes a blank list.
struct SkEffectArt {
    GmCtlSkImageArt list;
    // Index into the list. The glow and the key label replace it when they draw.
    uint32_t drawn;
};

// Rows follow SkEffectKind. Activation and mark use the same art and differ only in the image
// drawn, 3 against 1. The number closing each list part is its image count: the glow's 16 must
// match GM_CTL_SK_IMAGE_ANIMATION_IMAGES, and the key label's 22 must cover glyphs 0 to 21.
const SkEffectArt SK_EFFECT_ART[SK_EFFECTS] = {
    {{0, 7, 410, Coord2u(32, 32), Coord2u(64, 64), 157942, 4}, 3},
    {{0, 7, 410, Coord2u(32, 32), Coord2u(64, 64), 157942, 4}, 1},
    {{2, 7, 384, Coord2u(56, 56), Coord2u(64, 64), 265557, 1}, 0},
    {{2, 7, 410, Coord2u(56, 56), Coord2u(64, 64), 265562, 1}, 0},
    {{21, 14, 0x100180, Coord2u(64, 64), Coord2u(64, 64), 144753, 1}, 0},
    {{21, 14, 0x100180, Coord2u(64, 64), Coord2u(64, 64), 143776, 1}, 0},
    {{21, 14, 0x100180, Coord2u(64, 64), Coord2u(256, 256), 143774, 16}, 0},
    {{15, 7, 410, Coord2u(56, 56), Coord2u(56, 56), 0, 1}, 0},
    {{19, 7, 410, Coord2u(56, 56), Coord2u(64, 64), 257172, 1}, 0},
    {{17, 7, 10, Coord2u(24, 24), Coord2u(128, 128), 143032, 22}, 0},
};

const uint32_t SK_UNUSABLE_TEXTURE = 122685;
const uint32_t SK_UNUSABLE_TEXTURE_FLAGS = 0x10;
// Alpha 0x80 is 128 of 255, about half; the white leaves the texture's own colours unchanged.
const uint32_t SK_UNUSABLE_TINT = 0x80FFFFFF;
const uint32_t SK_PENDING_TIMER = 0;
const float SK_KEY_SIDE = 24;

// One list per kind, shared by all frames of that class and set only between class init and class
// shutdown.
HFrameImageList s_skEffectLists[SK_EFFECTS];

// The state of one effect frame. All kinds share the struct and use just the fields they need: the
// animation pair for the glow, the file id for the placeholder, the key for the label. The key
// starts as KEYS, meaning none.
struct SkEffect {
    uint32_t frameId = 0;
    uint32_t animationImage = 0;
    float animationTime = 0;
    uint32_t pendingFileId = 0;
    uint32_t key = KEYS;
};

void SkEffectClassInit(uint32_t kind) {
    ASSERT_MSG(!s_skEffectLists[kind], "!sm_imageList");
    const GmCtlSkImageArt& art = SK_EFFECT_ART[kind].list;
    // Each kind but the unusable cover loads its list from an art file; the cover's list starts
    // blank and gets a single texture below.
    if (kind != SK_EFFECT_UNUSABLE) {
        s_skEffectLists[kind] = IGmCtlSkImageArtList(art);
        return;
    }
    HFrameImageList list = FrameImageListCreateBlank(art.format, art.texOp, art.layerFlags, art.image);
    // SkEffectDraw draws image 0 for this kind, so the first index handed out by a blank list has
    // to be 0.
    uint32_t index = FrameImageListAllocIndex(list);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(SK_UNUSABLE_TEXTURE, name);
    HGrTexture texture = GrTextureCreateFromFile(name, SK_UNUSABLE_TEXTURE_FLAGS);
    FrameImageListSetImageEx(list, index, texture, Coord2u(0, 0), 0, 0);
    // The local handle is given up here, after the list has received the texture.
    HandleCloseSafe(texture);
    s_skEffectLists[kind] = list;
}

void SkEffectClassRelease(uint32_t kind) {
    ASSERT_MSG(s_skEffectLists[kind], "sm_imageList");
    HandleCloseSafe(s_skEffectLists[kind]);
    s_skEffectLists[kind] = nullptr;
}

void SkEffectCreate(uint32_t kind, const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    SkEffect* effect = MemNewObject<SkEffect>(__FILE__, __LINE__);
    // The frame's parameter slot owns the object from here until FRAME_MSG_DESTROY deletes it.
    effect->frameId = hdr->frameId;
    *hdr->param = effect;
    switch (kind) {
    case SK_EFFECT_HOVER: FrameInvalidate(hdr->frameId); break;
    case SK_EFFECT_GLOW:
        // A random start keeps neighbouring icons from glowing in step.
        effect->animationImage = RandomGet() % GM_CTL_SK_IMAGE_ANIMATION_IMAGES;
        // Scaling by the step puts the first image change at a varied moment too, not just the
        // starting image.
        effect->animationTime = RandomFloat() * GM_CTL_SK_IMAGE_ANIMATION_STEP;
        FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
        break;
    case SK_EFFECT_PENDING:
        // data points at the create parameter, and that parameter's value is the file id itself,
        // not a pointer to one.
        effect->pendingFileId = uint32_t(*static_cast<const uintptr_t*>(data));
        ASSERT_MSG(effect->pendingFileId, "m_pendingFileId");
        // SkEffectPoll sets the timer again after each miss, so the polling goes on until the file
        // exists.
        FrameSetTimer(hdr->frameId, SK_PENDING_TIMER, GM_CTL_SK_IMAGE_PENDING_POLL_SECONDS);
        break;
    default: break;
    }
}

void SkEffectDraw(uint32_t kind, const SkEffect* effect, const FrameMsgDraw& draw) {
    // The effects draw in layer 0 only; when just other layers are invalid there is nothing to do.
    if (!(draw.invalidLayers & 0x1))
        return;
    uint32_t image = SK_EFFECT_ART[kind].drawn;
    if (kind == SK_EFFECT_GLOW)
        image = effect->animationImage;
    if (kind == SK_EFFECT_KEY)
        image = GmCtlSkImageKeyGlyph(effect->key);
    // An unbound key, or one such as 44 that has no glyph, leaves the label empty.
    if (image == GM_CTL_SK_IMAGE_KEY_NO_GLYPH)
        return;
    if (kind != SK_EFFECT_UNUSABLE) {
        FrameContentAddImageListImage(effect->frameId, draw.window, s_skEffectLists[kind], image, 0, nullptr);
        return;
    }
    // The tint needs the model itself, so it is asked for here. The returned handle has to be
    // closed after use, and it may still be null.
    HGrModel model = nullptr;
    FrameContentAddImageListImage(effect->frameId, draw.window, s_skEffectLists[kind], image, 0, &model);
    if (model) {
        GrModelSetColor(model, &SK_UNUSABLE_TINT);
        HandleClose(model);
    }
}

// Moves the glow on by at most one image per call. The time goes back to 0 and any excess is
// dropped, so with ticks of 0.05 s the step of 0.0625 s is passed at every second tick and an
// image lasts 0.1 s.
void SkEffectAnimate(SkEffect* effect, float elapsed) {
    effect->animationTime += elapsed;
    if (effect->animationTime < GM_CTL_SK_IMAGE_ANIMATION_STEP)
        return;
    effect->animationImage = (effect->animationImage + 1) % GM_CTL_SK_IMAGE_ANIMATION_IMAGES;
    effect->animationTime = 0;
    // Only layer 0 is redrawn, the one SkEffectDraw fills.
    FrameInvalidateLayers(effect->frameId, 0x1);
}

void SkEffectPoll(const SkEffect* effect) {
    // Once the file exists the timer is not set again; the fade to zero opacity takes 1.5 s and
    // destroys the frame at its end.
    if (FileExistsId(nullptr, effect->pendingFileId, 0))
        FrameFadeOpacity(effect->frameId, 1.0f, 0, GM_CTL_SK_IMAGE_PENDING_FADE_SECONDS, FRAME_FADE_DESTROY);
    else
        FrameSetTimer(effect->frameId, SK_PENDING_TIMER, GM_CTL_SK_IMAGE_PENDING_POLL_SECONDS);
}

void SkEffectSetKey(SkEffect* effect, uint32_t key) {
    ASSERT_MSG(key <= KEYS, "key <= KEYS");
    // The range is tested again so that a bad key is ignored if execution continues past the
    // assertion. Setting the same key costs no redraw.
    if (key > KEYS || key == effect->key)
        return;
    effect->key = key;
    FrameInvalidate(effect->frameId);
}

// The common procedure of the ten effect classes. Class messages and creation come first because
// no SkEffect exists yet at that point; everything after the switch may rely on one.
uint32_t SkEffectProc(uint32_t kind, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: SkEffectClassInit(kind); return 0;
    case FRAME_MSG_CLASS_SHUTDOWN: SkEffectClassRelease(kind); return 0;
    case FRAME_MSG_CREATE: SkEffectCreate(kind, hdr, data); return FrameDefProc(hdr, data, result);
    default: break;
    }
    if (!hdr->param)
        return FrameDefProc(hdr, data, result);
    auto* effect = static_cast<SkEffect*>(*hdr->param);
    ASSERT_MSG(effect, "ptr");
    if (!effect)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The slot is cleared along with the object, and the message still goes on to FrameDefProc.
    case FRAME_MSG_DESTROY:
        MemDeleteObject(effect);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN: SkEffectDraw(kind, effect, *static_cast<const FrameMsgDraw*>(data)); return 0;
    case FRAME_MSG_TIME:
        if (kind == SK_EFFECT_GLOW)
            SkEffectAnimate(effect, static_cast<const FrameMsgTime*>(data)->raw);
        break;
    case FRAME_MSG_TIMER:
        if (kind == SK_EFFECT_PENDING && static_cast<const FrameMsgTimer*>(data)->code == SK_PENDING_TIMER) {
            SkEffectPoll(effect);
            return 0;
        }
        break;
    case FRAME_MSG_MEASURE:
        // The label takes at most 24 by 24 and shrinks with the space offered: 100 by 100 gives 24
        // by 24, 20 by 100 gives 20 by 24.
        if (kind == SK_EFFECT_KEY) {
            auto* measure = static_cast<FrameMsgMeasure*>(data);
            *measure->result = Vec2{std::min(measure->availWidth, SK_KEY_SIDE), std::min(measure->availHeight, SK_KEY_SIDE)};
            return 0;
        }
        break;
    case GM_CTL_SK_IMAGE_KEY_MSG_SET:
        if (kind == SK_EFFECT_KEY) {
            SkEffectSetKey(effect, uint32_t(uintptr_t(data)));
            return 0;
        }
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// Builds the file name from the art's file id and creates the list from it. The caller owns the
// result; for the effects here SkEffectClassRelease closes it.
HFrameImageList IGmCtlSkImageArtList(const GmCtlSkImageArt& art) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art.artFile, name);
    return FrameImageListCreate(art.format, art.texOp, art.layerFlags, art.image, art.art, name, art.images);
}

// Maps a key to an image of the label art. 49 to 57 and 96 to 104 both give 0 to 8, and 48 and 95
// give 9. The results stay within 0 to 21, the 22 images of the key's list.
uint32_t GmCtlSkImageKeyGlyph(uint32_t key) {
    if (key >= 49 && key <= 57)
        return key - 49;
    if (key >= 96 && key <= 104)
        return key - 96;
    if (key == 48 || key == 95)
        return 9;
    // Continues after the digits: 32 gives 10 and 43 gives 21.
    if (key >= 32 && key <= 43)
        return key - 22;
    return GM_CTL_SK_IMAGE_KEY_NO_GLYPH;
}

// A frame procedure has no argument for the kind, so each effect class has its own function that
// passes its kind to SkEffectProc.
uint32_t GmCtlSkImageActivationProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_ACTIVATION, hdr, data, result);
}
uint32_t GmCtlSkImageMarkProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_MARK, hdr, data, result);
}
uint32_t GmCtlSkImageOverlayProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_OVERLAY, hdr, data, result);
}
uint32_t GmCtlSkImageDropTargetProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_DROP_TARGET, hdr, data, result);
}
uint32_t GmCtlSkImageHoverProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_HOVER, hdr, data, result);
}
uint32_t GmCtlSkImageIdleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_IDLE, hdr, data, result);
}
uint32_t GmCtlSkImageGlowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_GLOW, hdr, data, result);
}
uint32_t GmCtlSkImageUnusableProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_UNUSABLE, hdr, data, result);
}
uint32_t GmCtlSkImagePendingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_PENDING, hdr, data, result);
}
uint32_t GmCtlSkImageKeyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return SkEffectProc(SK_EFFECT_KEY, hdr, data, result);
}
