// Implements avmanager.h: the frame entry points, the per-frame manager update, the render
// collection and the camera.
#include "client/agentview/avmanagerint.h"

#include <cmath>

#include "base/rtl/log.h"
#include "client/agentview/avcharanim.h"
#include "client/agentview/avcharbar.h"
#include "client/agentview/avchardata.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avflag.h"
#include "client/agentview/avfootprint.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avmannequin.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avmusic.h"
#include "client/agentview/avprojectile.h"
#include "client/agentview/avselect.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avshadow.h"
#include "client/agentview/avsound.h"
#include "client/agentview/avstreak.h"
#include "client/agentview/avtrigger.h"
#include "client/composite/composite.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransform.h"
#include "engine/map/mapvis.h"

namespace {

// AgentAdvance takes 32-bit milliseconds compared by signed difference: a longer stall advances
// by the longest step they can express.
const double AV_MAX_ADVANCE_MS = 2147483647.0;
const float AV_CONGESTION_CLOCK = 30.0f;

// Rounds to the nearest millisecond, so 0.0166 s gives 17 and 0.0004 s gives 0.
uint32_t ElapsedMs(float elapsed) {
    double ms = std::nearbyint(double(elapsed) * 1000.0);
    // Written as a negated comparison so that NaN also ends here, along with zero and negative
    // steps; converting NaN or a negative double to an unsigned integer would be undefined.
    if (!(ms > 0))
        return 0;
    return uint32_t(std::min(ms, AV_MAX_ADVANCE_MS));
}

// Records for each view which slice of renderModels it filled: with 5 models already collected, a
// view that adds 2 gets first 5 and count 2. A view whose Render returns false gets an empty
// slice. The visibility test reads the stamps of the current query, so the cells must be stamped
// before this runs.
void RenderList(AvManager& manager, const TList<CAgentView>& list, float elapsed) {
    for (CAgentView* view = list.Head(); view; view = list.Next(view)) {
        uint32_t first = manager.renderModels.Count();
        bool drew = view->Render(!IManagerIsVisible(view), elapsed, &manager.renderModels);
        view->m_renderCount = drew ? uint16_t(manager.renderModels.Count() - first) : 0;
        view->m_renderFirst = drew ? uint16_t(first) : 0;
    }
}

}  // namespace

void AvStartup() {
    AvSeqInstallModelFallbacks();
    IManagerStartup();
    AvMapStartup();
    FootprintStartup();
    AvShadowStartup();
    AvCharInit();
    SelectStartup();
    AvSoundStartup();
    AvMusicStartup();
    TriggerResetClock();
    AvItemConnectItemClient();
}

// Agents are cleared before any subsystem goes down, and the manager is shut down after all the
// others, so each step in between can still reach it.
void AvShutdown() {
    AgentClear(1);
    AvItemDisconnectItemClient();
    AvActionPointsFree();
    AvCharForgetDancers();
    GhostShutdown();
    StreakShutdown();
    ProjectileShutdown();
    AvMusicShutdown();
    AvSoundShutdown();
    TriggerShutdown();
    SelectShutdown();
    FlagShutdown();
    AvItemListsFree();
    AvCharShutdown();
    MannequinShutdown();
    CharAnimShutdown();
    AvShadowShutdown();
    FootprintShutdown();
    AvMapShutdown();
    ActionPoolsFree();
    IManagerShutdown();
}

// Keeps two unit vectors derived from the camera: the full view direction and its ground-plane
// heading. With the eye at (60, 400, -100) and the target at (60, 60, 0) the difference is (0,
// -340, 100), giving a direction of about (0, -0.96, 0.28) and a heading of (0, -1).
void AvSetCamera(const Vec3& eye, const Vec3& target) {
    AvManager& manager = IAvManager();
    manager.eye = eye;
    manager.target = target;
    Vec3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    // When eye and target coincide there is no direction, so the previous one stays instead of a
    // division by zero.
    if (lengthSq > 0) {
        float k = 1.0f / std::sqrt(lengthSq);
        manager.eyeDirection = {d.x * k, d.y * k, d.z * k};
    }
    // Checked apart from the full length: a camera looking straight up or down has a direction but
    // no heading, and keeps its last one.
    float planeSq = d.x * d.x + d.y * d.y;
    if (planeSq > 0) {
        float k = 1.0f / std::sqrt(planeSq);
        manager.forward2d = {d.x * k, d.y * k};
    }
}

Vec3 AvGetCameraPosition() {
    return IAvManager().eye;
}

Vec2 AvGetCameraForward2d() {
    return IAvManager().forward2d;
}

float AvGetCameraDistance(const Vec3& point) {
    const Vec3& eye = IAvManager().eye;
    float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A zero step changes nothing at all, while a tiny nonzero one still runs every stage even if it
// rounds to 0 ms for the agents. Agents and triggers advance before the manager updates the views,
// so views see this frame's agent state and fired triggers.
void AvUpdate(float elapsed) {
    if (elapsed == 0)
        return;
    AgentAdvance(ElapsedMs(elapsed));
    AvCharRetryPendingGhosts();
    AvMusicUpdate(elapsed);
    TriggerUpdate(elapsed);
    ManagerUpdate(elapsed);
    SelectTick(elapsed);
    AvShadowFinishTransitions();
}

void ManagerUpdate(float elapsed) {
    AvManager& manager = IAvManager();
    // Handles parked here stay open until the next update, which closes them before any view is
    // stepped.
    for (HHandle handle : manager.releaseLater)
        HandleClose(handle);
    manager.releaseLater.SetCount(0);
    CCharDataStepAll(elapsed);
    // The trigger clock must have passed 30 before congestion counts; then the preview character
    // and every character view drop their queued work together.
    if (AvCharIsCongested() && TriggerGetClock() > AV_CONGESTION_CLOCK) {
        LogMsg(2, "Sequence queue congestion");
        AvCharFlushPreview();
        for (CAgentView* view = manager.charViews.Head(); view; view = manager.charViews.Next(view))
            view->Flush();
    }
    // The table can have empty slots, which are skipped.
    for (CAgentView* view : manager.table) {
        if (!view)
            continue;
        view->Update(elapsed);
        // Placed after Update so that the partition holds the position the view has just moved to;
        // the render query finds views through these cells.
        PartitionInsertCircle(&manager.partition, view, view->m_position.x, view->m_position.y, view->BodyRadius());
    }
}

// Appends in a fixed order: footprints, ghosts, views, projectiles, streaks. first and count
// describe the views' part alone: if footprints and ghosts leave 3 models and the views add 10,
// they are 3 and 10.
void AvRender(float elapsed, TArray<HGrModel>* models, uint32_t* first, uint32_t* count) {
    CompositeUpdate();
    AvShadowUpdateProximity(ManagerGetControlledAgent());
    FootprintCollect(models);
    GhostUpdateAll(elapsed, models);
    *first = models->Count();
    ManagerCollectRenderModels(elapsed, models);
    *count = models->Count() - *first;
    ProjectileUpdateAll(elapsed, models);
    StreakUpdateAll(elapsed, models);
}

// A stamp equal to the current query's means a visible cell held the view in that query. Either
// slot is enough: the normal pass or the reflection pass.
bool IManagerIsVisible(const CAgentView* view) {
    int32_t stamp = int32_t(IAvManager().partition.m_queryStamp);
    return view->m_partition.stamps[0] == stamp || view->m_partition.stamps[1] == stamp;
}

void ManagerCollectRenderModels(float elapsed, TArray<HGrModel>* models) {
    AvManager& manager = IAvManager();
    AvCharSpinMarker(elapsed);
    // The handles of the previous collection are held until this point, then closed before the
    // list is refilled.
    for (HGrModel model : manager.renderModels)
        HandleClose(model);
    manager.renderModels.SetCount(0);

    // Raising the stamp outdates the marks of every view at once, so none has to be cleared.
    int32_t stamp = int32_t(++manager.partition.m_queryStamp);
    PartitionQueryPoint(&manager.partition, manager.eye.x, manager.eye.y,
                        MapGetVisLevel(MAP_VIS_NORMAL, manager.partition.m_visLevel, nullptr),
                        MapGetVisLevel(MAP_VIS_REFLECT, manager.partition.m_visLevel, nullptr));
    for (PartitionCell* cell : manager.partition.m_results) {
        // A view can be tagged in several cells, and each cell only adds marks: one with visFlags
        // 1 and another with 2 leave the view stamped in both slots.
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
            CAgentView* view = static_cast<CAgentView*>(tag->object);
            if (cell->visFlags & 1)
                view->m_partition.stamps[0] = stamp;
            if (cell->visFlags & 2)
                view->m_partition.stamps[1] = stamp;
        }
    }

    // Views may change the view and projection transforms while they draw, so both are saved
    // around the character list and restored before the other views render.
    if (!manager.charViews.IsEmpty()) {
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        RenderList(manager, manager.charViews, elapsed);
        // Character views may draw into their own targets (composite textures): back to the screen.
        GrDeviceSetRenderTarget(nullptr, nullptr, true);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    }
    RenderList(manager, manager.otherViews, elapsed);
    MannequinRender(&manager.renderModels);
    // The caller gets its own duplicate of each handle and has to close it; the originals stay in
    // renderModels for the views' slices.
    for (HGrModel model : manager.renderModels)
        models->Add(HandleDuplicate(model));
}
