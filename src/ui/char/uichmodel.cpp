// The character model of uichmodel.h.
#include "ui/char/uichmodel.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constitem.h"
#include "ui/uicharmodel.h"

namespace {

// Set by UiCharModelRestartAnimation and cleared by the update that carries the restart out.
const uint32_t CHAR_MODEL_RESTART = 0x1;
// The composite kind of characters outside the world.
const uint32_t CHAR_MODEL_COMPOSITE_KIND = 3;
const uint32_t CHAR_MODEL_EFFECT = 4;
const float CHAR_MODEL_FADE_PER_SECOND = 4;
const uint32_t CHAR_MODEL_IDLE_LIST = 1;
const uint32_t CHAR_MODEL_START_FRESH = 0;
const uint32_t CHAR_MODEL_START_BLEND = 2;
// Body heights the height range measures between.
const uint32_t CHAR_APPEARANCE_HEIGHT = 5;
const int32_t CHAR_HEIGHT_LOWEST = -8;
const int32_t CHAR_HEIGHT_HIGHEST = 7;
const uint32_t CHAR_STARTER_TYPES = 4;

// One starting key for each sequence list. A zero leaves the list empty, as lists 0 and 2 are, and
// UiCharModelPickKey then falls back to the idle list.
const uint32_t CHAR_MODEL_FIRST_KEYS[UI_CHAR_MODEL_SEQUENCE_LISTS] = {0,          0x8985FC38, 0,         0x7F6FAA22,
                                                                      0xC2420D5A, 0xD0EB63A4, 0x372E7A83};

// The model whose composite is registered as the controlled player. It holds no reference; the
// destructor clears it, and UiCharModelSetAppearance registers the new composite when it replaces
// one.
UiCharModel* s_activeModel;

// The array owns its handles, which UiCharModelUpdate duplicated, so each must be closed before
// the count is reset.
void ReleaseModels(UiCharModel* model) {
    for (uint32_t i = 0; i < model->m_models.Count(); ++i)
        HandleClose(model->m_models[i]);
    model->m_models.SetCount(0);
}

// Without a model this does nothing; the position and direction stay in the fields and are applied
// once UiCharModelSetAppearance has made a body.
void PlaceModel(UiCharModel* model) {
    if (!model->m_model)
        return;
    const float position[3] = {model->m_position.x, model->m_position.y, model->m_position.z};
    const float direction[3] = {model->m_direction.x, model->m_direction.y, model->m_direction.z};
    ModelSetPosition(model->m_model, position, direction);
}

// Packing all ones yields the mask of the height field, so the old height is cleared before the
// new one is put in and the other fields stay as they are.
uint32_t WithHeight(uint32_t appearance, int32_t height) {
    return (appearance & ~CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, 0xFFFFFFFF)) |
           CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, uint32_t(height));
}

// Returns the dye itself when the creation table holds it, else a random entry. The table ends at
// the first zero, so after the loop count is the number of entries: with three, the random index
// is 0 to 2.
uint32_t CreationDye(uint32_t dye) {
    uint32_t count = 0;
    for (uint32_t entry; (entry = ConstItemGetCreationDye(count)) != 0; ++count) {
        if (entry == dye)
            return dye;
    }
    return ConstItemGetCreationDye(RandomGet() % count);
}

}  // namespace

// The controlled player is reset before its composite is closed, and the linked model is unlinked
// while both handles are still open.
UiCharModel::~UiCharModel() {
    if (s_activeModel == this) {
        CompositeSetControlledPlayer(nullptr);
        s_activeModel = nullptr;
    }
    ReleaseModels(this);
    if (m_linked && m_model)
        ModelUnlink(m_model, ModelGetSkeletonTypeId(m_linked), m_linked);
    HandleCloseSafe(m_composite);
    HandleCloseSafe(m_model);
    HandleCloseSafe(m_linked);
}

UiCharModel* UiCharModelCreate() {
    UiCharModel* model = MemNewObject<UiCharModel>(__FILE__, __LINE__);
    for (uint32_t list = 0; list < UI_CHAR_MODEL_SEQUENCE_LISTS; ++list) {
        if (CHAR_MODEL_FIRST_KEYS[list])
            UiCharModelSetSequenceKeys(model, list, 1, &CHAR_MODEL_FIRST_KEYS[list]);
    }
    return model;
}

void UiCharModelAddRef(UiCharModel* model) {
    model->AddRef();
}

void UiCharModelRelease(UiCharModel* model) {
    model->Release();
}

// Tries to change the existing composite first, which keeps the model and its running sequence.
// Only when there is none, or it refuses the appearance, are composite and model built anew.
void UiCharModelSetAppearance(UiCharModel* model, uint32_t appearance) {
    model->m_appearance = appearance;
    if (model->m_composite && CompositeSetAppearance(model->m_composite, appearance, nullptr))
        return;
    HandleCloseSafe(model->m_composite);
    const float position[3] = {model->m_position.x, model->m_position.y, model->m_position.z};
    HModel fresh = nullptr;
    model->m_composite =
        CompositeCreatePlayer(CHAR_MODEL_COMPOSITE_KIND, 0, appearance, position, &fresh, nullptr);
    ASSERT_MSG(model->m_composite && fresh, "m_composite && model");
    // The composite registered before has just been closed, so the active model must register the
    // new one.
    if (s_activeModel == model)
        CompositeSetControlledPlayer(model->m_composite);
    if (model->m_model) {
        HandleClose(model->m_model);
        model->m_model = fresh;
        UiCharModelPlaySequence(model, CHAR_MODEL_IDLE_LIST, CHAR_MODEL_START_BLEND);
        // The new body carries on where the old one was in its sequence.
        ModelAnimate(fresh, model->m_time, nullptr, 0);
    } else {
        model->m_model = fresh;
        UiCharModelPlaySequence(model, CHAR_MODEL_IDLE_LIST, CHAR_MODEL_START_FRESH);
    }
    // The new body was created with a position but no direction, so both are set here.
    PlaceModel(model);
    // The drawn models came from the old body. Until the next update fills the array again,
    // UiCharModelGetHeights answers zeros.
    ReleaseModels(model);
}

void UiCharModelSetItem(UiCharModel* model, uint32_t compositeId, uint32_t color, uint32_t flags) {
    ASSERT_MSG(model->m_composite, "m_composite");
    CompositeSetItem(model->m_composite, compositeId, color, flags);
}

void UiCharModelClearItems(UiCharModel* model) {
    ASSERT_MSG(model->m_composite, "m_composite");
    CompositeClearItems(model->m_composite);
}

// Old items are cleared before the checks, so a chapter or profession without starter items leaves
// the character bare of them. The profession comes from the appearance last set, so that has to be
// set first.
void UiCharModelDressStarterItems(UiCharModel* model, uint32_t chapter, uint32_t dye) {
    UiCharModelClearItems(model);
    uint32_t profession = CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, model->m_appearance);
    // Both may come from a server's summary: a campaign or profession without starter items
    // wears none.
    if (!chapter || chapter > MISSION_CHAPTER_COUNT || profession >= CHAR_PROFESSIONS) {
        LogMsg(1, "UiCharModel: no starter items for chapter %u, profession %u", chapter, profession);
        return;
    }
    // Chosen once before the loop: a dye outside the table is replaced at random, and all pieces
    // must get the same colour.
    uint32_t color = CreationDye(dye);
    for (uint32_t type = 0; type < CHAR_STARTER_TYPES; ++type) {
        uint32_t value = 0;
        if (uint32_t item = ConstItemGetStarterItems(chapter, profession, type, &value))
            CompositeSetItem(model->m_composite, item, color, value);
    }
}

void UiCharModelSetSlot(UiCharModel* model, uint32_t value, uint32_t index) {
    ASSERT_MSG(model->m_composite, "m_composite");
    ASSERT_MSG(model->m_model, "m_model");
    ASSERT(index < UI_CHAR_MODEL_SLOTS);
    model->m_slots[index] = value;
    UiCharModelSetSlot(model->m_composite, model->m_model, model->m_slots, nullptr, index, 0);
}

// Links at most one model for the life of this object. When the file yields no built model,
// m_linked stays null and a later call may try again.
void UiCharModelLinkFileModel(UiCharModel* model, uint32_t fileId) {
    ASSERT_MSG(!model->m_linked, "!m_linked");
    ASSERT_MSG(model->m_model, "m_model");
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    const float origin[3] = {0, 0, 0};
    HModel linked = ModelCreate(name, origin, 0, nullptr);
    if (!linked)
        return;
    if (!ModelIsBuilt(linked)) {
        HandleClose(linked);
        return;
    }
    model->m_linked = linked;
    ModelLink(model->m_model, ModelGetSkeletonTypeId(linked), linked, 0);
}

// Without a model only the wish is recorded in m_effect.
void UiCharModelSetEffect(UiCharModel* model, bool on) {
    model->m_effect = on;
    if (!model->m_model)
        return;
    if (on)
        ModelEffectAdd(model->m_model, CHAR_MODEL_EFFECT);
    else
        ModelEffectRemove(model->m_model, CHAR_MODEL_EFFECT);
}

void UiCharModelMakeActive(UiCharModel* model) {
    CompositeSetControlledPlayer(model->m_composite);
    s_activeModel = model;
}

void UiCharModelSetPosition(UiCharModel* model, const GrVec3& position, const GrVec3& direction) {
    model->m_position = position;
    model->m_direction = direction;
    PlaceModel(model);
}

void UiCharModelSetSequenceKeys(UiCharModel* model, uint32_t list, uint32_t count, const uint32_t* keys) {
    ASSERT_MSG(list < UI_CHAR_MODEL_SEQUENCE_LISTS, "sequence < arrsize(m_sequence)");
    model->m_sequence[list].SetCount(0);
    model->m_sequence[list].AddRange(keys, count);
}

// The random number is passed in, so the choice is repeatable: with three keys, 7 picks index 1.
// An empty list gives the first idle key, and 0 if the idle list is empty too.
uint32_t UiCharModelPickKey(const UiCharModel* model, uint32_t list, uint32_t random) {
    ASSERT_MSG(list < UI_CHAR_MODEL_SEQUENCE_LISTS, "sequence < arrsize(m_sequence)");
    const TArray<uint32_t>& keys = model->m_sequence[list];
    if (keys.Count())
        return keys[random % keys.Count()];
    const TArray<uint32_t>& idle = model->m_sequence[CHAR_MODEL_IDLE_LIST];
    return idle.Count() ? idle[0] : 0;
}

// Picks a key from the list, then one of the variants the model has for it, and starts it from
// time 0. The length is kept because UiCharModelRestartTime scales by it.
void UiCharModelPlaySequence(UiCharModel* model, uint32_t list, uint32_t startFlags) {
    ASSERT_MSG(model->m_model, "m_model");
    uint32_t key = UiCharModelPickKey(model, list, RandomGet());
    uint32_t count = 0, first = 0;
    ModelSeqFind(model->m_model, key, &count, &first);
    // Variants of a key are consecutive indices: first 10 with count 2 gives 10 or 11. A key the
    // model lacks plays index 0.
    model->m_variant = count ? first + RandomGet() % count : 0;
    ModelSeqData data = {};
    ModelSeqGetData(model->m_model, model->m_variant, &data);
    model->m_duration = data.length;
    model->m_time = 0;
    ModelSeqStartIndex(model->m_model, model->m_variant, startFlags);
}

// Only marks the restart. An update that stops early, for want of a model or at opacity 0, leaves
// the mark for a later one.
void UiCharModelRestartAnimation(UiCharModel* model) {
    model->m_flags |= CHAR_MODEL_RESTART;
}

void UiCharModelSetTargetOpacity(UiCharModel* model, float opacity) {
    model->m_targetOpacity = opacity;
}

// Moves at 4 per second, so a full fade takes a quarter of a second. With steps of 0.1 seconds, 0
// goes to 0.4, 0.8 and then 1. It returns the target itself at the end, which the exact
// comparisons in UiCharModelUpdate depend on.
float UiCharModelStepOpacity(float opacity, float target, float seconds) {
    float step = CHAR_MODEL_FADE_PER_SECOND * seconds;
    if (opacity < target)
        return opacity + step < target ? opacity + step : target;
    return opacity - step > target ? opacity - step : target;
}

// Gives a point in the first half of the sequence, from 0 to 0.49 of its length: 75 leaves 25, so
// a 4 second sequence starts at 1 second.
float UiCharModelRestartTime(uint32_t random, float duration) {
    return float(random % 50) * 0.01f * duration;
}

// Runs once a frame: drops the last frame's models, steps the fade, animates and collects the
// models to draw. The handles from the previous call are closed here, even if nothing is drawn
// this time.
void UiCharModelUpdate(UiCharModel* model, float seconds, TArray<HGrModel>* out) {
    ReleaseModels(model);
    if (!model->m_model)
        return;
    if (model->m_opacity != model->m_targetOpacity) {
        model->m_opacity = UiCharModelStepOpacity(model->m_opacity, model->m_targetOpacity, seconds);
        ModelSetAlpha(model->m_model, uint32_t(std::lround(model->m_opacity * 255)));
    }
    model->m_time += seconds;
    // Tested after the fade step, so the alpha of 0 has reached the model before drawing stops.
    // The sequence time above still counts on while the character is invisible.
    if (model->m_opacity == 0)
        return;
    float advance = seconds;
    if (model->m_flags & CHAR_MODEL_RESTART) {
        model->m_flags &= ~CHAR_MODEL_RESTART;
        model->m_time = UiCharModelRestartTime(RandomGet(), model->m_duration);
        advance = model->m_time;
    }
    TArray<HGrModel> drawn;
    ModelAnimate(model->m_model, advance, &drawn, 0);
    // Duplicated so that the array has handles of its own to close in ReleaseModels.
    for (uint32_t i = 0; i < drawn.Count(); ++i)
        model->m_models.Add(HandleDuplicate(drawn[i]));
    if (out)
        UiCharModelAppendModels(model, out);
}

// Copies the handles without duplicating them. The caller must not close them, and they last only
// until the next update, a rebuilt appearance or the end of the model.
void UiCharModelAppendModels(const UiCharModel* model, TArray<HGrModel>* out) {
    out->AddRange(model->m_models.Ptr(), model->m_models.Count());
}

void UiCharModelFindActionPoints(const UiCharModel* model, uint32_t key, TArray<GrVec3>* positions,
                                 TArray<GrVec3>* directions) {
    if (model->m_model && ModelIsBuilt(model->m_model))
        ModelFindActionPoints(model->m_model, key, positions, directions);
}

// Gives the present height and the heights the same body would have at both ends of the height
// range. It needs models from an update, so before the first one, or while invisible, all results
// are 0.
void UiCharModelGetHeights(UiCharModel* model, float pair[2], float* height) {
    pair[0] = pair[1] = 0;
    *height = 0;
    if (!model->m_composite || !model->m_model || !ModelIsBuilt(model->m_model) || !model->m_models.Count())
        return;
    float lowest = 1, highest = 1;
    // The composite is switched to each extreme only to obtain its scale. The third call must
    // follow, or the character would keep the greatest height; m_appearance itself is not touched.
    CompositeSetAppearance(model->m_composite, WithHeight(model->m_appearance, CHAR_HEIGHT_LOWEST), &lowest);
    CompositeSetAppearance(model->m_composite, WithHeight(model->m_appearance, CHAR_HEIGHT_HIGHEST), &highest);
    CompositeSetAppearance(model->m_composite, model->m_appearance, nullptr);
    const float centre[2] = {model->m_position.x, model->m_position.y};
    float radius = 0, range[2] = {0, 0};
    GrModelsGetCylinder(model->m_models.Count(), model->m_models.Ptr(), centre, &radius, range);
    float extent = range[1] - range[0];
    float scale = UiCharModelGetScale(model);
    *height = extent;
    // Dividing by the current scale gives the unscaled height, which each extreme's scale then
    // multiplies. An extent of 72 at scale 0.9 is 80 unscaled; extremes of 0.8 and 1.1 give 64 and
    // 88.
    pair[0] = lowest * extent / scale;
    pair[1] = highest * extent / scale;
}

float UiCharModelGetScale(const UiCharModel* model) {
    return model->m_model ? ModelGetScale(model->m_model) : 1.0f;
}
