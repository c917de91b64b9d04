// Implements avmanager.h: the view table and lists, the partition filing, enumeration, focus,
// name-tag masks, modes, suspension and alert counters.
#include "client/agentview/avmanagerint.h"

#include "base/rtl/log.h"
#include "base/rtl/pool.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avcycle.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

// Cells of 8 tiles (768 units), one bit of the map's visibility level 2; views are seen up to
// 5000 units from the eye, 7 such cells.
const uint32_t AV_PARTITION_CELL_TILES_LOG2 = 3;
const uint32_t AV_PARTITION_CELL_TILES = 1u << AV_PARTITION_CELL_TILES_LOG2;
const float AV_PARTITION_REACH = 5000.0f;

// Files the view by the circle of its body, which can touch more than one cell, so a reader of the
// cells may meet the same view several times.
void Insert(AvManager& manager, CAgentView* view) {
    PartitionInsertCircle(&manager.partition, view, view->m_position.x, view->m_position.y, view->BodyRadius());
}

CAgentView* FindKind(AgentId agent, uint32_t kind) {
    CAgentView* view = ManagerFindAgent(agent);
    return view && view->m_kind == kind ? view : nullptr;
}

// Does nothing for an agent without a character view, so callers can pass a previous agent whose
// view has already gone.
void SetControlledFlag(AgentId agent, bool controlled) {
    if (AvManagerFindChar(agent))
        AvCharSetControlled(agent, controlled);
}

// Player id 0 counts as having no local player, and then no agent is the player's own.
bool IsLocalPlayersAgent(AgentId agent) {
    uint32_t player = MissionCliGetPlayerId();
    return player && CharCliPlayerGetAgent(player) == agent;
}

void ApplyTagMasksTo(AgentId agent) {
    if (CAgentView* view = ManagerFindAgent(agent))
        ManagerApplyTagMasks(view);
}

// Does work only when the mask changes. Views added later don't need this walk, because
// ManagerAddView applies the stored masks to each new view.
void SetTagMask(uint32_t* stored, uint32_t mask, uint32_t flag) {
    if (*stored == mask)
        return;
    for (CAgentView* view : IAvManager().table) {
        if (!view)
            continue;
        float bias;
        // A zero mask skips MatchKind and clears the flag on every view.
        view->SetFlag(flag, mask && view->MatchKind(mask, &bias));
    }
    *stored = mask;
}

void SetFlagOnAll(uint32_t flag, bool on) {
    for (CAgentView* view : IAvManager().table) {
        if (view)
            view->SetFlag(flag, on);
    }
}

}  // namespace

// The one instance is built on first call and outlives each map, which is why start-up resets its
// fields and shutdown empties its containers by hand.
AvManager& IAvManager() {
    static AvManager s_manager;
    return s_manager;
}

void IManagerStartup() {
    AvManager& manager = IAvManager();
    MapRect rect;
    MapGetRect(&rect);
    PartitionInit(&manager.partition);
    manager.partition.m_recordOffset = uint32_t(PriqLinkOffset(&CAgentView::m_partition));
    PartitionCreate(&manager.partition, {rect.x0, rect.y0, rect.x1, rect.y1}, AV_PARTITION_CELL_TILES);
    // The reach is rounded up to whole cells so that the last, partly covered one still counts:
    // 5000 / 768 is about 6.5, giving 7. It needs the cell size, so it comes after
    // PartitionCreate.
    manager.partition.m_visMargin = MathCeilToUnsigned(AV_PARTITION_REACH * manager.partition.m_invCellSize);
    manager.partition.m_visLevel = AV_PARTITION_CELL_TILES_LOG2 - MAP_VIS_TILES_PER_BIT_XY_LOG2;
    // Queries increment the stamp before using it, so the first query of a map marks its views
    // with 1.
    manager.partition.m_queryStamp = 0;
    manager.focusPoint = {0, 0, 0};
    manager.controlled = 0;
    manager.focusMarker = 0;
    manager.alwaysTagMask = 0;
    manager.nearTagMask = 0;
    manager.alertCount = 0;
    manager.modes = 0;
    manager.suspendCount = 0;
    manager.started = true;
}

bool ManagerIsStarted() {
    return IAvManager().started;
}

// Counts through the two kind lists rather than the table, so empty table slots play no part and a
// view counts for as long as it stays linked.
uint32_t ManagerGetViewCount() {
    const AvManager& manager = IAvManager();
    uint32_t count = 0;
    for (const TList<CAgentView>* list : {&manager.charViews, &manager.otherViews}) {
        for (const CAgentView* view = list->Head(); view; view = list->Next(view))
            ++count;
    }
    return count;
}

void IManagerShutdown() {
    AvManager& manager = IAvManager();
    // Walks downwards and tests the count again each time, because ManagerRemoveView trims empty
    // slots off the end. With views at 9 and 3, removing 9 cuts the table to 4 entries; indexes 8
    // to 4 then fail the test and 3 is removed next.
    for (uint32_t i = manager.table.Count(); i-- > 0;) {
        if (i < manager.table.Count() && manager.table[i])
            ManagerRemoveView(manager.table[i]);
    }
    // No further manager update will come to close these handles, so they are closed here.
    for (HHandle handle : manager.releaseLater)
        HandleClose(handle);
    for (HGrModel model : manager.renderModels)
        HandleClose(model);
    manager.releaseLater.Clear();
    manager.renderModels.Clear();
    manager.table.Clear();
    manager.hovered.Clear();
    manager.reusable.Clear();
    PartitionClear(&manager.partition);
    // Clearing only unlinks the tags; their blocks go back with the pool.
    MemPoolFreeAll(&manager.partition.m_tagPool);
    PartitionInit(&manager.partition);
    manager.started = false;
}

// The table ends at the highest agent with a view, so an id past the end is an ordinary miss and
// gives null.
CAgentView* ManagerFindAgent(AgentId agent) {
    AvManager& manager = IAvManager();
    return agent < manager.table.Count() ? manager.table[agent] : nullptr;
}

CAgentView* AvManagerFindChar(AgentId agent) {
    return FindKind(agent, AV_KIND_CHAR);
}

CAgentView* ManagerFindGadget(AgentId agent) {
    return FindKind(agent, AV_KIND_GADGET);
}

CAgentView* ManagerFindItem(AgentId agent) {
    return FindKind(agent, AV_KIND_ITEM);
}

// The manager owns the view from here on: ManagerRemoveView destroys it.
void ManagerAddView(CAgentView* view) {
    AvManager& manager = IAvManager();
    AgentId agent = view->m_agentId;
    ASSERT(agent <= AGENT_MAX_ID);
    // A second view for one agent would leave the first linked in the lists and the partition
    // with nothing owning it.
    if (CAgentView* previous = ManagerFindAgent(agent)) {
        LogMsg(2, "ManagerAddView: agent %u already has a view; removing it", agent);
        ManagerRemoveView(previous);
    }
    // Read only after the removal above, which may have shortened the table.
    if (agent >= manager.table.Count()) {
        uint32_t count = manager.table.Count();
        manager.table.SetCount(agent + 1);
        // Clears the slots the growth added, since a lookup takes a non-null slot for a view.
        // Growing from 4 entries for agent 9 clears slots 4 to 9.
        manager.table.ZeroRange(count, agent + 1 - count);
    }
    manager.table[agent] = view;
    (view->m_kind == AV_KIND_CHAR ? manager.charViews : manager.otherViews).Link(view);
    Insert(manager, view);
    ManagerApplyTagMasks(view);
}

// The view must be allocated so that MemDeleteObject can free it, and the caller's pointer is dead
// afterwards. Everything that refers to the view is undone before the delete at the end.
void ManagerRemoveView(CAgentView* view) {
    AvManager& manager = IAvManager();
    if (view->m_selectLink.IsLinked())
        CycleRemove(view);
    if (view->m_flags & VIEW_FLAG_HOVERED) {
        for (uint32_t i = 0; i < manager.hovered.Count(); ++i) {
            if (manager.hovered[i] == view) {
                manager.hovered.DeleteUnordered(i);
                break;
            }
        }
    }
    // Runs while the table still holds the view, so a lookup by its agent still finds it during
    // this call.
    SelectOnViewDestroyed(view->m_agentId, view->m_kind == AV_KIND_CHAR);
    view->Flush();
    view->m_managerLink.Unlink();
    AgentId agent = view->m_agentId;
    // The slot is cleared only if it holds this very view, so another view filed under the same
    // agent stays reachable.
    if (agent < manager.table.Count() && manager.table[agent] == view) {
        manager.table[agent] = nullptr;
        uint32_t count = manager.table.Count();
        // Drops the empty tail so that the table ends at a live view or is empty. Empty slots
        // between views remain, and walks over the table have to skip them.
        while (count && !manager.table[count - 1])
            --count;
        manager.table.SetCount(count);
    }
    // The partition's tags hold plain pointers to the view, so they must go before it is deleted.
    PartitionRemove(&manager.partition, view);
    MemDeleteObject(view);
}

// Appends without clearing `agents` first. The bias MatchKind reports is not used here.
void ManagerEnumAgents(uint32_t mask, TArray<AgentId>* agents) {
    for (CAgentView* view : IAvManager().table) {
        float bias;
        if (view && view->MatchKind(mask, &bias))
            agents->Add(view->m_agentId);
    }
}

// The answer is as coarse as the cells: a small rect inside one 768-unit cell can also yield views
// elsewhere in that cell. A caller needing the exact area must test positions itself.
void ManagerEnumAgentsInRect(const float rect[4], uint32_t mask, TArray<AgentId>* agents) {
    AvManager& manager = IAvManager();
    // The scratch list is shared by the whole manager, so a nested use while it is filled would
    // mix two results; it must be empty on entry and is emptied again at the end.
    ASSERT(!manager.reusable.Count());
    PartitionQueryRect(&manager.partition,
                       PartitionGetCellRect(&manager.partition, {rect[0], rect[1], rect[2], rect[3]}));
    int32_t stamp = int32_t(++manager.partition.m_queryStamp);
    for (PartitionCell* cell : manager.partition.m_results) {
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
            CAgentView* view = static_cast<CAgentView*>(tag->object);
            // A view carrying this query's stamp was already taken from another cell. One filed in
            // four cells is therefore added once.
            if (view->m_partition.stamps[0] == stamp)
                continue;
            view->m_partition.stamps[0] = stamp;
            manager.reusable.Add(view);
        }
    }
    for (CAgentView* view : manager.reusable) {
        float bias;
        if (view->MatchKind(mask, &bias))
            agents->Add(view->m_agentId);
    }
    manager.reusable.SetCount(0);
}

// Takes over the handle: the caller must not close it as well.
void ManagerReleaseLater(HHandle handle) {
    IAvManager().releaseLater.Add(handle);
}

void ManagerSetControlledAgent(AgentId agent) {
    AvManager& manager = IAvManager();
    AgentId previous = manager.controlled;
    // Clearing before setting matters when the same agent is named again: it ends up flagged,
    // where the other order would leave it unflagged.
    SetControlledFlag(previous, false);
    SetControlledFlag(agent, true);
    // Stored before the items are re-evaluated below, since their availability depends on who is
    // controlled.
    manager.controlled = agent;
    manager.focusMarker = 0;
    if (IsLocalPlayersAgent(agent))
        manager.modes &= ~AV_MODE_NOT_PLAYER;
    else
        manager.modes |= AV_MODE_NOT_PLAYER;
    AvItemViewsUpdateUnavailable();
    // Both the new and the former agent get their tag flags worked out again; the other views keep
    // theirs.
    ApplyTagMasksTo(agent);
    ApplyTagMasksTo(previous);
}

// The stored id is kept even without a view, so the same agent is answered again once its view is
// filed.
AgentId ManagerGetControlledAgent() {
    AgentId agent = IAvManager().controlled;
    return ManagerFindAgent(agent) ? agent : 0;
}

bool ManagerFocusMarker(uint32_t marker) {
    AvManager& manager = IAvManager();
    CharCliMarkerData record;
    // The marker id comes from the server: an unknown one is ignored.
    if (!CharCliMarkerGetData(marker, &record)) {
        LogMsg(2, "ManagerFocusMarker: unknown marker %u", marker);
        return false;
    }
    // Nothing has been changed up to here, so an unknown marker leaves the former focus in place.
    AgentId previous = manager.controlled;
    SetControlledFlag(previous, false);
    manager.modes |= AV_MODE_NOT_PLAYER;
    // An agent and a marker are never focused together: this clears the agent, as
    // ManagerSetControlledAgent clears the marker.
    manager.controlled = 0;
    manager.focusMarker = marker;
    // The server may name a marker before a map is loaded: the ground is then at 0.
    float ground = MapIsCreated() ? MapGetAltitude({record.x, record.y, record.plane, nullptr}, 0) : 0.0f;
    manager.focusPoint = {record.x, record.y, ground};
    AvItemViewsUpdateUnavailable();
    ApplyTagMasksTo(previous);
    return true;
}

void ManagerSetFocusPoint(const Vec3& point) {
    IAvManager().focusPoint = point;
}

Vec3 ManagerGetFocusPoint() {
    return IAvManager().focusPoint;
}

void ManagerSetAlwaysTagMask(uint32_t mask) {
    SetTagMask(&IAvManager().alwaysTagMask, mask, VIEW_FLAG_TAG_KINDS);
}

void ManagerSetNearTagMask(uint32_t mask) {
    SetTagMask(&IAvManager().nearTagMask, mask, VIEW_FLAG_NEAR_TAG_KINDS);
}

// Works out both flags whatever they were before, unlike the mask setters, which stop when the
// mask is unchanged.
void ManagerApplyTagMasks(CAgentView* view) {
    AvManager& manager = IAvManager();
    float bias;
    view->SetFlag(VIEW_FLAG_TAG_KINDS, manager.alwaysTagMask && view->MatchKind(manager.alwaysTagMask, &bias));
    view->SetFlag(VIEW_FLAG_NEAR_TAG_KINDS, manager.nearTagMask && view->MatchKind(manager.nearTagMask, &bias));
}

void ManagerSetModes(uint32_t bits) {
    IAvManager().modes |= bits;
}

void ManagerClearModes(uint32_t bits) {
    IAvManager().modes &= ~bits;
}

uint32_t ManagerTestModes(uint32_t bits) {
    return IAvManager().modes & bits;
}

bool ManagerIsDetached() {
    return MissionCliIsObserver() || ManagerTestModes(AV_MODE_NOT_PLAYER);
}

// The counter runs downwards from 0: two nested suspensions give -2, and two resumes bring it back
// to 0. Only the first one hides the views.
void ManagerSuspend() {
    AvManager& manager = IAvManager();
    if (manager.suspendCount == 0) {
        SelectSuspend(1);
        SetFlagOnAll(VIEW_FLAG_SUSPENDED, true);
    }
    --manager.suspendCount;
}

void ManagerResume() {
    AvManager& manager = IAvManager();
    // Only the resume that reaches 0 shows the views again, in the reverse order of the
    // suspension. Each resume must pair with an earlier suspend.
    if (++manager.suspendCount == 0) {
        SetFlagOnAll(VIEW_FLAG_SUSPENDED, false);
        SelectSuspend(0);
    }
}

bool ManagerIsActive() {
    return IAvManager().suspendCount >= 0;
}

void ManagerAlertAddRef() {
    ++IAvManager().alertCount;
}

// Each release must match an earlier ManagerAlertAddRef; the alert stays active until the last
// holder lets go.
void ManagerAlertRelease() {
    AvManager& manager = IAvManager();
    ASSERT_MSG(manager.alertCount, "s_refCountAlert");
    --manager.alertCount;
}

bool ManagerAlertIsActive() {
    return IAvManager().alertCount != 0;
}

void ManagerSetSkillNoticeMode(uint32_t mode) {
    IAvManager().skillNoticeMode = mode;
}

uint32_t ManagerGetSkillNoticeMode() {
    return IAvManager().skillNoticeMode;
}
