// GmDmgMonitorProc of gmdmgmonitor.h: the panel, which gives each hit a row of its skill and keeps
// as many rows as its height holds.
#include "ui/game/gmdmgmonitor.h"

#include <algorithm>
#include <limits>

#include "base/rtl/log.h"
#include "client/agentview/avcharview.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmdmgmonitorint.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// Each damage report reaches the panel as one message, and a walk over the frame list picks the
// row that shows it: the row of the same skill, else a free row, else a new one if the height
// allows, else the oldest. A row's total, skill and age live in the row, so the panel reads and
// changes them by row messages alone. The panel's own record holds just the last usable size and
// the next item code. Layout refreshes that size and drops surplus rows.
const float DMG_ICON_SIDE = 32;

struct DmgMonitor {
    uint32_t frameId = 0;
    float width = 0;
    float height = 0;
    uint32_t nextCode = 0;
};

uint32_t DmgList(const DmgMonitor* monitor) {
    return FrameGetChild(monitor->frameId, GM_DMG_CHILD_LIST);
}

// The zeros set here stand if the frame writes no result, and skill 0 reads as a free row.
GmDmgMonitorHit DmgItemHit(uint32_t item) {
    GmDmgMonitorHit hit = {0, 0};
    FrameSendMessage(item, GM_DMG_ITEM_MSG_GET_HIT, nullptr, &hit);
    return hit;
}

// The reset goes first because the hit writes the count text from the row's count, which has to be
// back at 1 by then.
void DmgReuse(uint32_t item, const GmDmgMonitorHit& hit) {
    FrameSendMessage(item, GM_DMG_ITEM_MSG_RESET, nullptr, nullptr);
    GmDmgMonitorHit copy = hit;
    FrameSendMessage(item, GM_DMG_ITEM_MSG_HIT, &copy, nullptr);
}

// Each new row takes the next code, since the list walks step from a row to its neighbour by code.
void DmgAddItem(DmgMonitor* monitor, const GmDmgMonitorHit& hit) {
    GmDmgMonitorHit copy = hit;
    CtlFrameListAddItem(DmgList(monitor), 0, monitor->nextCode++, GmDmgMonitorItemProc, &copy);
}

// The row with the largest age, the first of equal ages; 0 without rows.
uint32_t DmgOldest(uint32_t list) {
    uint32_t oldest = 0, item = 0, code = 0;
    // Starting below 0 lets a row hit just now, at age 0, still be chosen.
    float oldestAge = -1;
    for (CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code); item;
         CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code)) {
        float age = 0;
        FrameSendMessage(item, GM_DMG_ITEM_MSG_GET_AGE, nullptr, &age);
        if (age > oldestAge) {
            oldestAge = age;
            oldest = item;
        }
    }
    return oldest;
}

void DmgOnHit(DmgMonitor* monitor, const GmDmgMonitorHit& hit) {
    if (!hit.skill)
        return;
    // The row looks its skill up in the constant table, so ids past the end must stop here.
    if (hit.skill >= CONST_SKILLS) {
        LogMsg(2, "GmDmgMonitor: damage %u by skill %u, which is no skill; ignored", hit.damage, hit.skill);
        return;
    }
    HelpGuideAddSkill(hit.skill);
    const uint32_t list = DmgList(monitor);
    uint32_t item = 0, code = 0, free = 0, count = 0;
    for (CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code); item;
         CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code), ++count) {
        // The walk goes on past a free row, because a later row may already show this skill.
        const GmDmgMonitorHit row = DmgItemHit(item);
        if (row.skill == hit.skill) {
            // The server's amounts add up past 32 bits only by wrapping: the total stops at the top.
            const uint64_t total = std::min<uint64_t>(uint64_t(row.damage) + hit.damage, UINT32_MAX);
            GmDmgMonitorHit grown = {uint32_t(total), hit.skill};
            // The message carries the new total, not the increment: a row at 10 hit for 20 is sent
            // 30.
            FrameSendMessage(item, GM_DMG_ITEM_MSG_HIT, &grown, nullptr);
            FrameSendMessage(item, GM_DMG_ITEM_MSG_COUNT_HIT, nullptr, nullptr);
            return;
        }
        if (!row.skill && !free)
            free = item;
    }
    if (free) {
        DmgReuse(free, hit);
        return;
    }
    // With rows 40 high and a height of 130, a third row needs 120 and fits, while a fourth needs
    // 160 and does not.
    if ((count + 1) * IGmDmgRowHeight(monitor->frameId) <= monitor->height) {
        DmgAddItem(monitor, hit);
        return;
    }
    // A panel not laid out yet, or lower than a row, has no room for one; it still shows the hit.
    if (uint32_t oldest = DmgOldest(list))
        DmgReuse(oldest, hit);
    else
        DmgAddItem(monitor, hit);
}

void DmgLayout(DmgMonitor* monitor, const FrameMsgLayout& layout) {
    // An empty size keeps the previous size and the rows.
    if (layout.clientWidth == 0 || layout.clientHeight == 0)
        return;
    monitor->width = layout.clientWidth;
    monitor->height = layout.clientHeight;
    const uint32_t list = DmgList(monitor);
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(list, FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &margins, nullptr);
    const uint32_t fits = uint32_t(layout.clientHeight / IGmDmgRowHeight(monitor->frameId));
    uint32_t count = 0, item = 0, code = 0;
    for (CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code); item;
         CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code))
        ++count;
    // One row more than the accounting grows the list to.
    for (; count > fits + 1; --count) {
        // The last row is looked up anew each round, as the previous one is gone.
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_LAST, 0, &item, &code);
        CtlFrameListRemoveItem(list, code);
    }
}

}  // namespace

// The panel's accounting and the row's measure both use this, so they agree: a font of 16 gives 8
// + 32 = 40.
float IGmDmgRowHeight(uint32_t frameId) {
    return FrameGetFontHeight(frameId) * 0.5f + DMG_ICON_SIDE;
}

uint32_t GmDmgMonitorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        GmPanelRecordCreate<DmgMonitor>(hdr);
        FrameSubscribe(hdr->frameId, UI_MSG_DAMAGE_TAKEN);
        const uint32_t list = FrameCreate(hdr->frameId, 0, GM_DMG_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        FrameSetMouseFlags(list, 0, ~0u);
        return FrameDefProc(hdr, data, result);
    }
    auto* monitor = GmPanelRecordGet<DmgMonitor>(hdr);
    if (!monitor)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<DmgMonitor>(hdr); break;
    case FRAME_MSG_LAYOUT: DmgLayout(monitor, *static_cast<const FrameMsgLayout*>(data)); break;
    case UI_MSG_DAMAGE_TAKEN: DmgOnHit(monitor, *static_cast<const GmDmgMonitorHit*>(data)); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
