// Models of monster classes and the skins they share (cpscache.h).
#include "client/composite/cpscache.h"

#include "base/rtl/log.h"
#include "client/composite/cpsint.h"
#include "client/composite/cpstex.h"

namespace {

const uint32_t SKIN_TEXTURE_FLAGS = GR_TEXTURE_ENABLE_MODIFICATION;
// Restless-idle monsters start without their ambient sounds in outposts and tell their model so.
const uint32_t CLASS_FLAG_RESTLESS = 0x8000;
const uint32_t MODEL_FLAG_OUTPOST = MODEL_CREATE_NO_AMBIENT_SOUNDS;
const uint32_t RESTLESS_SOUND_KEY = 0xD0997AE3;
const uint32_t RENDER_GROUP = 1;
// Hue bytes count hundredths of a turn; saturation and value bytes percent.
const float HUE_STEP = 0.0628f;
const float PERCENT = 0.01f;

// Byte `index` of the model parameters, signed.
float ShiftByte(uint32_t params, uint32_t index) {
    return float(int8_t(params >> (8 * index)));
}

HModel CreateClassModel(uint32_t agent, uint32_t modelFileId, uint32_t classFlags, const float position[3],
                        HGrTexture skin) {
    uint32_t modelFlags = (classFlags & CLASS_FLAG_RESTLESS) && ICompositeIsOutpost() ? MODEL_FLAG_OUTPOST : 0;
    HGrTexture blitTexs[MODEL_NUM_TEX_BLITIDS] = {};
    blitTexs[COMPOSITE_BLIT_SKIN] = skin;
    ICompositeFileName modelName(modelFileId);
    HModel model = nullptr;
    if (classFlags & COMPOSITE_CLASS_FLAG_PARTS) {
        uint32_t ids[COMPOSITE_AGENT_PARTS];
        uint32_t count = ICompositeCollectAgentParts(agent, ids);
        if (count) {
            model = ModelCreateFromSkeleton(modelName.text, position, modelFlags, blitTexs);
            if (model)
                ModelAddGeometryIds(model, count, ids, nullptr);
        }
    }
    if (!model)
        model = ModelCreate(modelName.text, position, modelFlags, blitTexs);
    return model;
}

// Shifts the skin the model shows by the agent's parameters and keeps it for the class.
void KeepSkin(HModel model, uint32_t monsterClass, uint32_t modelFileId, uint32_t params, bool hueShift) {
    HGrTexture texture = nullptr;
    ModelGetTexture(model, COMPOSITE_BLIT_SKIN, &texture, nullptr);
    if (hueShift) {
        if (!texture) {
            LogMsg(2, "Monster class %u specifies a hue shift but model does not use MODEL_TEX_BLITID_SKIN.  FileId=%x.",
                   monsterClass, modelFileId);
            return;
        }
        GrTextureAdjustColor(texture, 0, 1, ShiftByte(params, 0) * HUE_STEP, 1 + ShiftByte(params, 1) * PERCENT,
                             1 + ShiftByte(params, 2) * PERCENT);
    }
    if (!texture)
        return;
    CompositeCacheAddSkin(monsterClass, texture);
    HandleClose(texture);
}

}  // namespace

HModel CompositeCacheCreateMonsterModel(uint32_t agent, uint32_t monsterClass, const float position[3]) {
    uint32_t params = ICompositeGetModelParams(agent);
    CompositeMonsterClass record;
    ICompositeGetMonsterClass(monsterClass, &record);
    // The class comes from the game server: one it never described, or without a model file, shows
    // as nothing; a skin file that names no file is none.
    if (!ICompositeIsFileId(record.modelFileId)) {
        LogMsg(2, "Monster class %#x has no model file (%#x)", monsterClass, record.modelFileId);
        const float origin[3] = {0, 0, 0};
        return ModelCreateFromFile(L"", origin);
    }
    if (record.skinFileId && !ICompositeIsFileId(record.skinFileId)) {
        LogMsg(2, "Monster class %#x: skin %#x names no file", monsterClass, record.skinFileId);
        record.skinFileId = 0;
    }
    bool hueShift = (params & 0xFFFFFF) != 0;
    HGrTexture skin = CompositeCacheFindSkin(monsterClass);
    bool cached = skin != nullptr;
    if (!skin && record.skinFileId)
        skin = GrTextureCreateFromFile(ICompositeFileName(record.skinFileId).text, SKIN_TEXTURE_FLAGS);

    HModel model = CreateClassModel(agent, record.modelFileId, record.flags, position, skin);
    if (record.flags & CLASS_FLAG_RESTLESS)
        ModelSetSoundValue(model, RESTLESS_SOUND_KEY, 1);
    ModelSetRenderGroup(model, RENDER_GROUP);
    HandleCloseSafe(skin);

    // Every monster of a class shows the skin its first monster was built with.
    if (cached || (!hueShift && !record.skinFileId))
        return model;
    KeepSkin(model, monsterClass, record.modelFileId, params, hueShift);
    return model;
}
