// The character slots and the creation character of uipregamescene.h.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/composite/composite.h"
#include "client/download/dnapi.h"
#include "engine/const/constchar.h"
#include "engine/frame/frame.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grtransform.h"
#include "param/param.h"
#include "ui/uipregamescene.h"
#include "ui/uipregamesceneint.h"

namespace {

// Fills the scene's slot array, dresses the characters in it and tracks which one is shown. A
// character enters through PregameSceneAddSlot, which stands the model at the spot and then
// dresses it at once or queues a copy of its summary in m_listDeferred; a frame timer drives
// PregameSceneRetryEquipment until the queue is empty. The selection, the creation character and
// the queued entries refer to slots by index, so removing a character empties its entry and leaves
// the others where they are. PregameScenePrepareCreation must have made the creation character
// before its appearance or equipment is set.
const uint32_t SLOT_IDLE_LIST = 1;
const uint32_t SLOT_IDLE_KEY = 0x8985FC38;
// The character's action points where the marker stands.
const uint32_t SLOT_MARKER_KEY = 39456;
// Up is negative z, as in SLOT_UP, so the marker goes 60 units above the origin when the model has
// no such action point.
const Vec3 SLOT_MARKER_DEFAULT = {0, 0, -60};
const Vec3 SLOT_MARKER_FACING_DEFAULT = {0, 1, 0};
// Races from here on have no model outside the world.
const uint32_t SLOT_RACES_SHOWN = 3;
// Composite kinds shown only when the summary's flag asks for them.
const uint32_t SLOT_KIND_HIDDEN_A = 17;
// Kind 17 is both a hidden kind and the profession model's kind, so PutOnItems has to test the
// summary's flag before it thinks of linking.
const uint32_t SLOT_KIND_HIDDEN_B = 19;
// The composite kind of a profession's own extra model, which the character carries linked.
const uint32_t SLOT_KIND_PROFESSION_MODEL = 17;
const uint32_t SLOT_DOWNLOAD_FLAGS = 16;
const float SLOT_RETRY_SECONDS = 1;
// Height grows towards negative z; this is why PregameSceneCreationExtent subtracts the model's
// heights from spot.z.
const GrVec3 SLOT_UP = {0, 0, -1};

// Drops the height and scales the rest to length 1: (3, 4, 7) has a flat length of 5 and gives
// (0.6, 0.8, 0). A vector that points straight up or down has a flat length of 0 and gives the
// zero vector instead of dividing by it.
Vec3 FlatUnit(const Vec3& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0 ? Vec3{v.x / length, v.y / length, 0} : Vec3{0, 0, 0};
}

void ItemIds(const UiCharSummary& summary, TArray<uint32_t>* ids) {
    for (uint32_t i = 0; i < summary.equipment.Count(); ++i) {
        if (CompositeIsItem(summary.equipment[i].compositeId))
            ids->Add(summary.equipment[i].compositeId);
    }
}

// Whether every file of the summary's items is in the archive; `request` asks for the missing.
bool FilesPresent(const UiCharSummary& summary, bool request) {
    TArray<uint32_t> ids, files;
    ItemIds(summary, &ids);
    // A summary without items leaves `files` empty, so the loop below finds nothing missing and
    // the character counts as ready.
    if (ids.Count())
        CompositeEnumManifestFiles(ids.Count(), ids.Ptr(), &files);
    if (request && files.Count())
        DownloadRequestFiles(files.Count(), files.Ptr(), SLOT_DOWNLOAD_FLAGS);
    for (uint32_t i = 0; i < files.Count(); ++i) {
        if (!FileExistsId(nullptr, files[i], 0))
            return false;
    }
    return true;
}

// Without `everyKind` the hidden kinds stay off unless the summary shows them, and the extra model
// of the character's profession is linked rather than worn. The composite data counts that model
// among the items, so it is told apart first; a summary naming a second one links the first only.
void PutOnItems(UiCharModel* model, const UiCharSummary& summary, bool everyKind) {
    const uint32_t profession = UiCharSummaryGetPrimaryProfession(summary);
    for (uint32_t i = 0; i < summary.equipment.Count(); ++i) {
        const UiCharSummaryItem& item = summary.equipment[i];
        uint32_t kind = CompositeGetKind(item.compositeId);
        // With the flag clear, a kind 17 item is dropped here and does not reach the linking
        // branch below.
        if (!everyKind && (kind == SLOT_KIND_HIDDEN_A || kind == SLOT_KIND_HIDDEN_B) && !summary.flag)
            continue;
        if (!everyKind && CompositeMatches(item.compositeId, profession, SLOT_KIND_PROFESSION_MODEL)) {
            uint32_t file = CompositeGetGeometry(item.compositeId);
            // When the file id is 0 or a model is already linked, the item is passed over
            // altogether; it does not fall through to being worn.
            if (file && !model->m_linked)
                UiCharModelLinkFileModel(model, file);
        } else if (CompositeIsItem(item.compositeId)) {
            UiCharModelSetItem(model, item.compositeId, item.color, item.flags);
        }
    }
}

// The campaign whose starter outfit a character wears while its own items download.
uint32_t OutfitChapter(const UiCharSummary& summary) {
    // The summary's own chapter wins, then the chapter of its primary profession, then 1. The
    // range check keeps an unknown profession from being looked up, and a lookup that gives 0 also
    // ends at 1.
    if (summary.chapter)
        return summary.chapter;
    uint32_t profession = UiCharSummaryGetPrimaryProfession(summary);
    uint32_t chapter = profession < CHAR_PROFESSIONS ? ConstCharGetProfessionChapter(profession) : 0;
    return chapter ? chapter : 1;
}

// The slot must hold a model. If a file is missing, the call requests the download, queues the
// summary and puts the starter outfit on for the time being; PregameSceneRetryEquipment later
// swaps it for the real items.
void ApplyEquipment(CPregameScene* scene, uint32_t slot, const UiCharSummary& summary) {
    UiCharModel* model = scene->m_charSlots[slot].model;
    if (FilesPresent(summary, true)) {
        PutOnItems(model, summary, false);
        return;
    }
    // The first entry starts the timer and later ones share it. The test has to come before the
    // Add below, since afterwards the count is at least 1.
    if (scene->m_listDeferred.Count() == 0)
        FrameSetTimer(scene->frame, UI_PREGAME_TIMER_EQUIPMENT, SLOT_RETRY_SECONDS);
    PregameDeferred* deferred = MemNewObject<PregameDeferred>(__FILE__, __LINE__);
    deferred->slot = slot;
    // The entry needs its own copy because the summary passed in is a local of PregameSceneAddSlot
    // and is gone long before the timer fires.
    UiCharSummaryCopy(&deferred->summary, summary);
    scene->m_listDeferred.Add(deferred);
    UiCharModelDressStarterItems(model, OutfitChapter(summary), 0);
}

// The first slot named `name`, or -1.
int32_t FindSlot(const CPregameScene* scene, const wchar_t* name) {
    if (!name)
        return -1;
    for (uint32_t i = 0; i < scene->m_charSlots.Count(); ++i) {
        if (!StrCmp(scene->m_charSlots[i].name, name, UI_PREGAME_NAME_CHARS))
            return int32_t(i);
    }
    return -1;
}

// The entry stays in the array so that the indices held in m_selectedSlot, m_charCreation and the
// deferred list keep their meaning. The queued summary has to go with the model, or the retry
// would try to dress a null one.
void EmptySlot(CPregameScene* scene, uint32_t slot) {
    PregameSlot& entry = scene->m_charSlots[slot];
    if (entry.model)
        UiCharModelRelease(entry.model);
    entry.model = nullptr;
    entry.name[0] = 0;
    PregameSceneRemoveDeferred(scene, slot);
}

// For callers that need the creation character to exist. PregameSceneCreationHeight and
// PregameSceneCreationExtent check m_charCreation first; the setters rely on this assertion.
UiCharModel* CreationModel(const CPregameScene* scene) {
    UiCharModel* model = IPregameSceneSlotModel(scene, scene->m_charCreation);
    ASSERT_MSG(model, "m_charSlots[m_charCreation].model");
    return model;
}

}  // namespace

int32_t IPregameSceneShownSlot(const CPregameScene* scene) {
    return scene->m_selectedSlot >= 0 ? scene->m_selectedSlot : scene->m_charCreation;
}

// The range check also covers indices that outlive their slots: PregameSceneDropSlots and
// PregameSceneEmptySlots leave m_selectedSlot and m_charCreation as they are, and such an index
// reads as null once the array is empty.
UiCharModel* IPregameSceneSlotModel(const CPregameScene* scene, int32_t slot) {
    if (slot < 0 || uint32_t(slot) >= scene->m_charSlots.Count())
        return nullptr;
    return scene->m_charSlots[uint32_t(slot)].model;
}

void IPregameScenePlaceMarker(CPregameScene* scene, UiCharModel* model) {
    TArray<GrVec3> positions, directions;
    UiCharModelFindActionPoints(model, SLOT_MARKER_KEY, &positions, &directions);
    // Only the first point and the first direction found are used, each with its own default. The
    // direction is flattened so that the marker does not tilt.
    Vec3 at = positions.Count() ? positions[0] : SLOT_MARKER_DEFAULT;
    Vec3 facing = directions.Count() ? FlatUnit(directions[0]) : SLOT_MARKER_FACING_DEFAULT;
    if (HModel marker = scene->models[PREGAME_MODEL_MARKER]) {
        const float position[3] = {at.x, at.y, at.z};
        const float forward[3] = {facing.x, facing.y, facing.z};
        ModelSetPosition(marker, position, forward);
    }
}

void IPregameSceneStandModel(CPregameScene* scene, UiCharModel* model) {
    UiCharModelSetPosition(model, scene->spot, scene->spotFacing);
    UiCharModelSetSequenceKeys(model, SLOT_IDLE_LIST, 1, &SLOT_IDLE_KEY);
    UiCharModelRestartAnimation(model);
}

void PregameSceneAddSlot(CPregameScene* scene, const GcCharacterEntry* record, UiCharModel* model) {
    PregameSlot entry = {nullptr, {}};
    if (!record || !model) {
        scene->m_charSlots.Add(entry);
        return;
    }
    // The slot owns this reference; EmptySlot, PregameSceneEmptySlots or PregameSceneCreationClose
    // gives it back.
    UiCharModelAddRef(model);
    entry.model = model;
    StrCopy(entry.name, record->name, UI_PREGAME_NAME_CHARS);
    // The entry goes in before the dressing starts, because ApplyEquipment finds the model through
    // the slot index.
    uint32_t slot = scene->m_charSlots.Add(entry);
    IPregameSceneStandModel(scene, model);
    UiCharSummary summary;
    // The server's byte count is checked here: the record holds no more than its summary field.
    bool decoded = record->summaryBytes <= sizeof(record->summary) &&
                   UiCharSummaryDecode(&summary, record->summaryBytes, record->summary, nullptr);
    if (!decoded)
        LogMsg(2, "Character summary invalid for '%S'.  Please log in with this character to correct the problem.",
               entry.name);
    uint32_t race = UiCharSummaryGetRace(summary);
    // Races 0 to 2 keep the appearance from the summary; race 3 and above are shown with
    // appearance 0.
    UiCharModelSetAppearance(model, race < SLOT_RACES_SHOWN ? summary.appearance : 0);
    ApplyEquipment(scene, slot, summary);
}

void PregameSceneDropSlots(CPregameScene* scene) {
    for (uint32_t i = 0; i < scene->m_charSlots.Count(); ++i)
        EmptySlot(scene, i);
    scene->m_charSlots.Clear();
}

void PregameSceneEmptySlots(CPregameScene* scene) {
    for (uint32_t i = 0; i < scene->m_charSlots.Count(); ++i) {
        if (scene->m_charSlots[i].model)
            UiCharModelRelease(scene->m_charSlots[i].model);
    }
    scene->m_charSlots.SetCount(0);
}

// Empties the slot without closing the gap, so later slots keep their index and
// PregameScenePrepareCreation can reuse this one. An unknown name changes nothing.
void PregameSceneRemoveSlot(CPregameScene* scene, const wchar_t* name) {
    int32_t slot = FindSlot(scene, name);
    if (slot < 0)
        return;
    if (slot == scene->m_selectedSlot)
        scene->m_selectedSlot = -1;
    EmptySlot(scene, uint32_t(slot));
}

void PregameSceneRenameSlot(CPregameScene* scene, const wchar_t* oldName, const wchar_t* newName) {
    int32_t slot = FindSlot(scene, oldName);
    if (slot >= 0)
        StrCopy(scene->m_charSlots[uint32_t(slot)].name, newName, UI_PREGAME_NAME_CHARS);
}

// A null or unknown name gives -1. With slot 2 selected that clears the selection, reframes the
// camera and returns true; with nothing selected, -1 equals -1 and the call returns false. After
// clearing, IPregameSceneShownSlot falls back to the creation character if there is one.
bool PregameSceneSelectSlot(CPregameScene* scene, const wchar_t* name) {
    int32_t slot = FindSlot(scene, name);
    if (slot == scene->m_selectedSlot)
        return false;
    scene->m_selectedSlot = slot;
    if (UiCharModel* model = IPregameSceneSlotModel(scene, slot))
        IPregameScenePlaceMarker(scene, model);
    PregameSceneFrame(scene, false);
    return true;
}

UiCharModel* PregameSceneShownModel(const CPregameScene* scene) {
    return IPregameSceneSlotModel(scene, scene->m_selectedSlot);
}

void PregameSceneRemoveDeferred(CPregameScene* scene, uint32_t slot) {
    TArray<PregameDeferred*>& list = scene->m_listDeferred;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (list[i]->slot != slot)
            continue;
        MemDeleteObject(list[i]);
        list.DeleteOrdered(i);
        // The timer must not outlive the last entry, since PregameSceneRetryEquipment asserts that
        // the list is not empty.
        if (!list.Count())
            FrameKillTimer(scene->frame, UI_PREGAME_TIMER_EQUIPMENT);
        return;
    }
}

void PregameSceneRetryEquipment(CPregameScene* scene) {
    TArray<PregameDeferred*>& list = scene->m_listDeferred;
    ASSERT_MSG(list.Count(), "m_listDeferred.Head()");
    // The index moves on only past entries that stay; DeleteOrdered brings the next entry to
    // position i, so advancing after a removal would skip it.
    for (uint32_t i = 0; i < list.Count();) {
        PregameDeferred* deferred = list[i];
        // Only checks: ApplyEquipment already requested the files when it queued the entry.
        if (!FilesPresent(deferred->summary, false)) {
            ++i;
            continue;
        }
        UiCharModel* model = scene->m_charSlots[deferred->slot].model;
        // Takes off the starter outfit that ApplyEquipment put on, so that none of it remains
        // under the real items.
        UiCharModelClearItems(model);
        PutOnItems(model, deferred->summary, true);
        MemDeleteObject(deferred);
        list.DeleteOrdered(i);
    }
    if (list.Count())
        FrameSetTimer(scene->frame, UI_PREGAME_TIMER_EQUIPMENT, SLOT_RETRY_SECONDS);
}

// Does nothing unless a slot was asked for and no creation character exists, so repeated calls
// make only one. With slots 0 and 1 taken and 2 empty, a request for 1 ends up in 2; with all
// three taken, it gets the new slot 3.
void PregameScenePrepareCreation(CPregameScene* scene) {
    if (scene->m_createSlot < 0 || scene->m_charCreation >= 0)
        return;
    ASSERT_MSG(uint32_t(scene->m_createSlot) < scene->m_charSlots.Count(), "m_createSlot < m_charSlots.Count()");
    int32_t slot = scene->m_createSlot;
    if (scene->m_charSlots[uint32_t(slot)].model) {
        // The slot asked for is taken: the first empty one, or a new one when every slot is full.
        slot = -1;
        for (uint32_t i = 0; i < scene->m_charSlots.Count() && slot < 0; ++i) {
            if (!scene->m_charSlots[i].model)
                slot = int32_t(i);
        }
        if (slot < 0)
            slot = int32_t(scene->m_charSlots.Add(PregameSlot{nullptr, {}}));
    }
    UiCharModel* model = UiCharModelCreate();
    UiCharModelAddRef(model);
    UiCharModelMakeActive(model);
    IPregameSceneStandModel(scene, model);
    PregameSlot& entry = scene->m_charSlots[uint32_t(slot)];
    entry.model = model;
    entry.name[0] = 0;
    scene->m_charCreation = slot;
    // A selection takes precedence in IPregameSceneShownSlot, so it has to be cleared for the new
    // character to be the one shown.
    scene->m_selectedSlot = -1;
}

float PregameSceneCreationHeight(const CPregameScene* scene) {
    if (scene->m_charCreation < 0)
        return 0;
    float pair[2], height;
    UiCharModelGetHeights(CreationModel(scene), pair, &height);
    // Two zero heights are read as having no measurement, and the result is then 0 whatever
    // `height` holds.
    return pair[0] == 0 && pair[1] == 0 ? 0 : height;
}

// Projects two points, at the spot raised by each of the model's heights, and returns their
// vertical screen positions, the smaller first. It stays at 0, 0 without a creation character or
// heights. As a side effect it replaces the frame's model camera and the view transform.
void PregameSceneCreationExtent(CPregameScene* scene, float extent[2]) {
    extent[0] = extent[1] = 0;
    if (scene->m_charCreation < 0)
        return;
    float pair[2], height;
    UiCharModelGetHeights(CreationModel(scene), pair, &height);
    if (pair[0] == 0 && pair[1] == 0)
        return;
    UiPregamePose pose = UiPregameCameraPose(scene->camera, scene->spot, true);
    // Uses the field of view the camera is heading for, not the current one, so a zoom in progress
    // does not affect the result. Camera and view must both be set before the points are
    // transformed.
    FrameSetModelCamera(scene->frame, scene->camera.fov.target, PREGAME_SCENE_FAR_PLANE,
                        ParamGetFlag(PARAM_FLAG_OLDFOV) ? 0 : 2);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, pose.eye, pose.focus, SLOT_UP);
    GrVec3 points[2] = {{scene->spot.x, scene->spot.y, scene->spot.z - pair[0]},
                        {scene->spot.x, scene->spot.y, scene->spot.z - pair[1]}};
    GrTransformPoints(GR_TRANSFORM_VIEW, 0, 2, points);
    GrVec4 projected[2] = {{points[0].x, points[0].y, points[0].z, 1}, {points[1].x, points[1].y, points[1].z, 1}};
    GrTransformProjectPoints(2, projected);
    // Perspective divide, with 0 for a w of 0. For y 3 and -1, both with w 2, the values are 1.5
    // and -0.5, and the extent becomes -0.5, 1.5.
    float a = projected[0].w ? projected[0].y / projected[0].w : 0;
    float b = projected[1].w ? projected[1].y / projected[1].w : 0;
    extent[0] = a < b ? a : b;
    extent[1] = a < b ? b : a;
}

void PregameSceneCreationSetAppearance(CPregameScene* scene, uint32_t appearance) {
    UiCharModel* model = CreationModel(scene);
    UiCharModelSetAppearance(model, appearance);
    // The composite and the model are brought up to date right away, ahead of the framing and the
    // scale read below, which concern the new appearance.
    CompositeUpdate();
    UiCharModelUpdate(model, 0, &scene->drawList);
    // The update was handed the scene's draw list; whatever it added is thrown away, as nothing is
    // drawn here.
    scene->drawList.SetCount(0);
    uint32_t mode = scene->camera.viewMode;
    // The upper body and close-up views keep their framing while the appearance changes; the other
    // views are framed anew.
    if (mode != UI_PREGAME_VIEW_UPPER_BODY && mode != UI_PREGAME_VIEW_CLOSE_UP)
        PregameSceneFrame(scene, false);
    if (HModel platform = scene->models[PREGAME_MODEL_PLATFORM])
        ModelSetScale(platform, UiCharModelGetScale(model));
}

// `slot` is passed on to the model as an equipment slot; it is not an index into m_charSlots.
void PregameSceneCreationSetEquipment(CPregameScene* scene, uint32_t item, uint32_t slot) {
    UiCharModelSetSlot(CreationModel(scene), item, slot);
}

// The entry stays in the array as an empty slot. m_createSlot is left alone, so while it is 0 or
// more the next PregameScenePrepareCreation makes a new character.
void PregameSceneCreationClose(CPregameScene* scene) {
    if (scene->m_charCreation < 0)
        return;
    uint32_t slot = uint32_t(scene->m_charCreation);
    PregameSceneRemoveDeferred(scene, slot);
    UiCharModel* model = scene->m_charSlots[slot].model;
    scene->m_charSlots[slot].model = nullptr;
    if (model)
        UiCharModelRelease(model);
    scene->m_charCreation = -1;
}
