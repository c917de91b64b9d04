// Implements avmannequin.h.
#include "client/agentview/avmannequin.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avview.h"
#include "client/composite/composite.h"
#include "client/download/dnapi.h"
#include "engine/model/model.h"

namespace {

// The stand of a dressed player in the creation and stylist scenes.
const uint32_t MANNEQUIN_SEQUENCE_KEY = 0x8985FC38;
const float MANNEQUIN_SCALE = 2.5f;
// Beyond 5000 units a mannequin is not worth drawing.
const float MANNEQUIN_DRAW_DISTANCE_SQ = 25000000.0f;
const uint32_t MANNEQUIN_DOWNLOAD_FLAGS = 16;
const uint32_t MANNEQUIN_FILE_CHUNK = 64;

// A slot's place outlives its clothes: Undress drops only the two handles, so a slot that is
// cleared and dressed again stands where it was last placed. `facing` is kept at unit length, by
// its default and by AvMannequinPlace, because ModelSetPosition is given it as it is.
struct Mannequin {
    float facing[2] = {1, 0};
    float position[3] = {0, 0, 0};
    HCompositePlayer composite = nullptr;
    HModel model = nullptr;
};

// Indexed by slot and only as long as the highest slot used so far; slots never dressed or placed
// are null. The table owns its records, which live until MannequinShutdown.
TArray<Mannequin*>& Mannequins() {
    static TArray<Mannequin*> s_table;
    return s_table;
}

bool SlotInRange(uint32_t slot, const char* operation) {
    if (slot < AV_MANNEQUIN_SLOTS)
        return true;
    LogMsg(2, "%s: mannequin slot %u out of range; ignored", operation, slot);
    return false;
}

// Makes the slot's record on first use, so callers check the range before they come here. With an
// empty table, slot 5 grows it to 6 entries, zeroes entries 0 to 5 and allocates only the last.
Mannequin* Slot(uint32_t slot) {
    ASSERT_MSG(slot < AV_MANNEQUIN_SLOTS, "index < 64");
    TArray<Mannequin*>& table = Mannequins();
    if (slot >= table.Count()) {
        uint32_t first = table.Count();
        table.SetCount(slot + 1);
        // The null tests here, in MannequinRender and in MannequinShutdown rely on the new entries
        // being zero.
        table.ZeroRange(first, slot + 1 - first);
    }
    if (!table[slot])
        table[slot] = MemNewObject<Mannequin>(__FILE__, __LINE__);
    return table[slot];
}

// Also runs on a fresh record, whose handles are still null. Setting them to null afterwards keeps
// a second call from closing the same handles again and makes MannequinRender pass over the slot.
void Undress(Mannequin* mannequin) {
    HandleCloseSafe(mannequin->composite);
    HandleCloseSafe(mannequin->model);
    mannequin->composite = nullptr;
    mannequin->model = nullptr;
}

}  // namespace

// Replaces whatever the slot wore. The stored position and facing reach the model only here, which
// is why a later AvMannequinPlace shows at the next dressing. `ids`, `colors` and `dyes` must each
// hold `count` entries.
void AvMannequinSet(uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t* ids, const uint32_t* colors,
                    const uint32_t* dyes) {
    if (!SlotInRange(slot, "AvMannequinSet"))
        return;
    Mannequin* mannequin = Slot(slot);
    // Must come before the creation below, which overwrites both handles; the old ones could not
    // be closed after that.
    Undress(mannequin);
    mannequin->composite = CompositeCreatePlayer(COMPOSITE_FLAG_MODEL_FLAG, 0, appearance, mannequin->position,
                                                 &mannequin->model, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        CompositeSetItem(mannequin->composite, ids[i], colors[i], dyes[i]);
    TArray<uint32_t> files(MANNEQUIN_FILE_CHUNK);
    CompositeEnumManifestFiles(count, ids, &files);
    if (files.Count())
        DownloadRequestFiles(files.Count(), files.Ptr(), MANNEQUIN_DOWNLOAD_FLAGS);
    const float forward[3] = {mannequin->facing[0], mannequin->facing[1], 0};
    ModelSetPosition(mannequin->model, mannequin->position, forward);
    ModelSeqStart(mannequin->model, MANNEQUIN_SEQUENCE_KEY, 0);
    ModelSetScale(mannequin->model, MANNEQUIN_SCALE);
}

void AvMannequinClear(uint32_t slot) {
    TArray<Mannequin*>& table = Mannequins();
    // Bounded by the table and not by AV_MANNEQUIN_SLOTS: a slot never used has nothing to take
    // off, so no record is made for it and nothing is logged.
    if (slot < table.Count() && table[slot])
        Undress(table[slot]);
}

// Checks everything before it touches the slot, so a rejected call neither creates a record nor
// changes the old place.
void AvMannequinPlace(uint32_t slot, const float position[3], const float facing[2]) {
    if (!SlotInRange(slot, "AvMannequinPlace"))
        return;
    for (float value : {position[0], position[1], position[2], facing[0], facing[1]}) {
        if (!std::isfinite(value)) {
            LogMsg(2, "AvMannequinPlace: a value is not a finite number; ignored");
            return;
        }
    }
    // The model takes a unit direction.
    float length = std::sqrt(facing[0] * facing[0] + facing[1] * facing[1]);
    if (!(length > 0) || !std::isfinite(length)) {
        LogMsg(2, "AvMannequinPlace: facing of no direction; ignored");
        return;
    }
    Mannequin* mannequin = Slot(slot);
    std::copy(position, position + 3, mannequin->position);
    // A facing of {0, 3} has length 3 and is stored as {0, 1}.
    mannequin->facing[0] = facing[0] / length;
    mannequin->facing[1] = facing[1] / length;
}

void MannequinRender(TArray<HGrModel>* models) {
    Vec3 eye = AvGetCameraPosition();
    for (Mannequin* mannequin : Mannequins()) {
        if (!mannequin || !mannequin->model)
            continue;
        float dx = mannequin->position[0] - eye.x;
        float dy = mannequin->position[1] - eye.y;
        float dz = mannequin->position[2] - eye.z;
        // Compares squares to save the root. The limit itself is out: at exactly 5000 units the
        // sum is 25000000, which is not less.
        if (dx * dx + dy * dy + dz * dz < MANNEQUIN_DRAW_DISTANCE_SQ)
            AvAnimateOwned(mannequin->model, 0, models);
    }
}

void MannequinShutdown() {
    TArray<Mannequin*>& table = Mannequins();
    for (Mannequin* mannequin : table) {
        if (!mannequin)
            continue;
        Undress(mannequin);
        MemDeleteObject(mannequin);
    }
    // The table is static and outlives this call, so it must not keep pointers to the deleted
    // records; the next use grows it from empty again.
    table.Clear();
}
