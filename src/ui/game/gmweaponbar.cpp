// The weapon bar of gmweaponbar.h: its slots, their layout, and the set switches it asks for.
#include "ui/game/gmweaponbar.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/pref/pref.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmweaponbarint.h"

namespace {

// Preference flag PREF_FIRST_SET + set shows the set's slot.
const uint32_t PREF_FIRST_SET = 13;
// Outside the range 0..3 of real sets, so it equals no set; this is why the pending set is signed
// while set numbers are otherwise unsigned.
const int32_t NO_SET = -1;
// Neighbouring slots overlap by a quarter of their side.
const float SLOT_OVERLAP = 0.25f;
// Each choice divides the four sets evenly, giving grids of 1 x 4, 2 x 2 and 4 x 1 with no
// part-filled row.
const uint32_t GRID_COLUMN_CHOICES[] = {1, 2, 4};
const size_t SLOT_NAME_CHARS = 8;

// `currentSet` is where cycling starts and what a refusal falls back to. `pendingSet` is a set
// asked for but not yet answered, or NO_SET. While one is pending the slots already show it, so
// they can differ from `currentSet`.
struct WeaponBar {
    uint32_t frameId;
    uint32_t currentSet;
    int32_t pendingSet;
};

// Read from the preferences at each call, so selecting and cycling follow a changed flag without a
// copy in the bar.
bool SetShown(uint32_t set) {
    return PrefGetFlag(PREF_FIRST_SET + set) != 0;
}

// Carries a set number in a pointer parameter; the result is a value and must not be dereferenced.
void* WordAsPointer(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

// Tells every slot which set is active now, as the item client would.
void TellSlots(const WeaponBar* bar, uint32_t set) {
    GmWeaponSetMsg msg = {0, set};
    for (uint32_t shown = 0; shown < ITEM_PLAYER_EQUIP_SETS; ++shown) {
        if (uint32_t slot = FrameGetChild(bar->frameId, GM_WEAPON_SLOT_CODE + shown))
            FrameSendMessage(slot, UI_MSG_ITEM_EQUIP_SET_CHANGED, &msg, nullptr);
    }
}

// A slot is named for its set, counted from 1, as the interface's forms name it.
void ShowSlot(const WeaponBar* bar, uint32_t set, bool shown) {
    const uint32_t slot = FrameGetChild(bar->frameId, GM_WEAPON_SLOT_CODE + set);
    // Acts only where the slot's existence differs from what is wanted, so a repeated preference
    // change neither makes a second slot nor destroys a missing one.
    if (shown && !slot) {
        wchar_t name[SLOT_NAME_CHARS];
        StrPrintf(name, SLOT_NAME_CHARS, L"Slot%u", set + 1);
        FrameCreate(bar->frameId, 0, GM_WEAPON_SLOT_CODE + set, GmWeaponSlotProc, WordAsPointer(set), name);
    } else if (!shown && slot) {
        FrameDestroy(slot);
    }
}

// Clicks, set keys and cycling all end here. Nothing happens while an earlier request is
// unanswered or when the set is switched off.
void Select(WeaponBar* bar, uint32_t set) {
    ASSERT_MSG(set < ITEM_PLAYER_EQUIP_SETS, "slotIndex < ITEM_PLAYER_EQUIP_SETS");
    if (bar->pendingSet != NO_SET || !SetShown(set))
        return;
    if (set != bar->currentSet) {
        TellSlots(bar, set);
        // Noted before the request goes out, so that even an answer arriving during the call would
        // find it.
        bar->pendingSet = int32_t(set);
        CharCliWeaponSetSelect(set);
        return;
    }
    // Choosing the set already in use switches nothing, but puts down a bundle the character
    // carries.
    if (CharCliAgentGetBundle(AvGetControlledAgent()))
        CharCliDropBundle();
}

void Cycle(WeaponBar* bar, bool forward) {
    const uint32_t from = bar->currentSet;
    ASSERT_MSG(from < ITEM_PLAYER_EQUIP_SETS, "currSlot < ITEM_PLAYER_EQUIP_SETS");
    // Adding 3 modulo 4 steps back by one without going below zero: from set 0 backward the order
    // is 3, 2, 1. The loop stops on returning to `from`, so with no other set shown nothing is
    // selected and no bundle is dropped.
    const uint32_t step = forward ? 1 : ITEM_PLAYER_EQUIP_SETS - 1;
    for (uint32_t set = (from + step) % ITEM_PLAYER_EQUIP_SETS; set != from; set = (set + step) % ITEM_PLAYER_EQUIP_SETS) {
        if (SetShown(set)) {
            Select(bar, set);
            return;
        }
    }
}

void WeaponBarOnSetChanged(WeaponBar* bar, const GmWeaponSetMsg& msg) {
    // Returns before touching `pendingSet`, so a request under way still waits for its answer. It
    // also keeps `currentSet` within the range that cycling asserts.
    if (msg.set >= ITEM_PLAYER_EQUIP_SETS) {
        LogMsg(2, "Weapon bar: set %u ignored", msg.set);
        return;
    }
    if (int32_t(msg.set) == bar->pendingSet) {
        bar->currentSet = msg.set;
        TellSlots(bar, msg.set);
    }
    bar->pendingSet = NO_SET;
}

// Select showed the new set before any answer, so the slots must be told the old one again. The
// message's data is not looked at; with nothing pending this merely repeats the current set.
void OnRefused(WeaponBar* bar) {
    bar->pendingSet = NO_SET;
    TellSlots(bar, bar->currentSet);
}

void OnPrefChanged(const WeaponBar* bar, const PrefChange& change) {
    // Changes of other flags arrive here too. With the first flag at 13, flags 13..16 belong to
    // the sets, and flag 15 is set 2.
    if (change.pref < PREF_FIRST_SET || change.pref >= PREF_FIRST_SET + ITEM_PLAYER_EQUIP_SETS)
        return;
    ShowSlot(bar, change.pref - PREF_FIRST_SET, change.value != 0);
    FrameInvalidateLayout(bar->frameId);
}

void WeaponBarLayout(const WeaponBar* bar, float width, float height) {
    const GmWeaponBarGrid grid = GmWeaponBarGetGrid(width, height);
    const float step = grid.slotSize * (1 - SLOT_OVERLAP);
    for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
        // The cell follows from the set number, not from the count of slots shown, so a
        // switched-off set leaves a gap and the others keep their places.
        const uint32_t slot = FrameGetChild(bar->frameId, GM_WEAPON_SLOT_CODE + set);
        if (!slot)
            continue;
        FrameSetSize(slot, {grid.slotSize, grid.slotSize});
        // In 91 x 91 the slots are 52 wide and 39 apart: set 0 lies at (0, 39), set 3 at (39, 0).
        FrameSetPosition(slot, {float(set % grid.columns) * step,
                                height - float(set / grid.columns) * step - grid.slotSize});
    }
}

// Gives the space the grid really fills: 208 x 52 holds four slots of 52, which overlap to 169 x
// 52. Laid out in that size, the bar comes to the same grid again.
Vec2 WeaponBarMeasure(float width, float height) {
    const GmWeaponBarGrid grid = GmWeaponBarGetGrid(width, height);
    const float size = grid.slotSize;
    return {size * float(grid.columns) - size * float(grid.columns - 1) * SLOT_OVERLAP,
            size * float(grid.rows) - size * float(grid.rows - 1) * SLOT_OVERLAP};
}

void WeaponBarCreate(const FrameMsgHdr* hdr) {
    WeaponBar* bar = GmPanelRecordCreate<WeaponBar>(hdr);
    bar->currentSet = ItemCliHasPlayerInventory() ? ItemCliGetEquipSet() : 0;
    bar->pendingSet = NO_SET;
    IGmWeaponBarTexturesCreate();
    for (uint32_t msgId : {PREF_MSG_FLAG_CHANGED, UI_MSG_ITEM_EQUIP_SET_CHANGED, UI_MSG_ITEM_REQUEST_REFUSED})
        FrameSubscribe(hdr->frameId, msgId);
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set)
        ShowSlot(bar, set, SetShown(set));
}

bool WeaponBarOnNotify(WeaponBar* bar, const FrameNotifyRecord& notify) {
    // A code below the first slot's would wrap around to a huge set number in the subtraction
    // below.
    if (notify.notifyId != GM_WEAPON_SLOT_NOTIFY_CLICKED || notify.childCode < GM_WEAPON_SLOT_CODE)
        return false;
    Select(bar, notify.childCode - GM_WEAPON_SLOT_CODE);
    return true;
}

}  // namespace

GmWeaponBarGrid GmWeaponBarGetGrid(float width, float height) {
    if (height == 0)
        return {ITEM_PLAYER_EQUIP_SETS, 1, 0};
    const float ratio = width / height;
    uint32_t columns = GRID_COLUMN_CHOICES[0];
    float nearest = INFINITY;
    for (uint32_t choice : GRID_COLUMN_CHOICES) {
        // A grid of c columns and 4 / c rows has the proportion c * c / 4, hence 0.25, 1 and 4.
        // For 130 x 100 the distances from 1.3 are 1.05, 0.3 and 2.7, so two columns win. On a
        // tie, as at 2.5, the fewer columns stay.
        const float distance = std::fabs(float(choice * choice) / 4 - ratio);
        if (distance < nearest) {
            nearest = distance;
            columns = choice;
        }
    }
    const uint32_t rows = ITEM_PLAYER_EQUIP_SETS / columns;
    // Overlapping neighbours add only three quarters of a slot each, so two columns span 1.75
    // slots and four span 3.25. The tighter side decides: 130 x 100 allows 74.3 across but 57.1
    // down, giving 57.1.
    const float size = std::fmin(width / (float(columns) - float(columns - 1) * SLOT_OVERLAP),
                                 height / (float(rows) - float(rows - 1) * SLOT_OVERLAP));
    return {columns, rows, size};
}

uint32_t GmWeaponBarProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled ahead of the record lookup, because this message is what creates the record.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        WeaponBarCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    WeaponBar* bar = GmPanelRecordGet<WeaponBar>(hdr);
    if (!bar)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        IGmWeaponBarTexturesDestroy();
        GmPanelRecordDestroy<WeaponBar>(hdr);
        break;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        WeaponBarLayout(bar, layout.clientWidth, layout.clientHeight);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = WeaponBarMeasure(measure.availWidth, measure.availHeight);
        return 0;
    }
    case FRAME_MSG_NOTIFY:
        if (WeaponBarOnNotify(bar, *static_cast<const FrameNotifyRecord*>(data)))
            return 0;
        break;
    case PREF_MSG_FLAG_CHANGED: OnPrefChanged(bar, *static_cast<const PrefChange*>(data)); return 0;
    case UI_MSG_ITEM_EQUIP_SET_CHANGED:
        WeaponBarOnSetChanged(bar, *static_cast<const GmWeaponSetMsg*>(data));
        return 0;
    case UI_MSG_ITEM_REQUEST_REFUSED: OnRefused(bar); return 0;
    case GM_WEAPON_BAR_MSG_SELECT: Select(bar, uint32_t(uintptr_t(data))); return 0;
    case GM_WEAPON_BAR_MSG_CYCLE: Cycle(bar, data != nullptr); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
