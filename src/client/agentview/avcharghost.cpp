// Implements the ghosts of avcharview.h: effect models a character view spawns (hits, steps,
// contacts, cancelled skills), linked to its model or standing as ghosts, and the module-wide
// list of requests whose model file is still downloading.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/agent/agent.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avmanager.h"
#include "engine/model/mdlpreload.h"

namespace {

// Creates effect models for a character view, either at once or when their file has arrived. The
// spawn methods fill a heap-allocated request, and SpawnOrWait turns it into a model or puts it in
// the module-wide pending list, which AvCharRetryPendingGhosts walks again later. Requests hold a
// raw view pointer, so AvCharDiscardGhosts must run before a view is destroyed. A second
// module-wide list, sorted by agent, holds the dancer ghosts of the emotes and releases them by
// agent.
const uint32_t GHOST_FLAGS_ALWAYS = 2;
// Geometry flag: the model is a free effect, never linked to the character.
const uint32_t GEOMETRY_FREE_EFFECT = 0x200;
// Skeleton flags: the ghost follows its agent, respectively turns toward its target.
const uint32_t SKELETON_FOLLOWS = 0x10;
const uint32_t SKELETON_FACES = 0x20;
// A model of this skeleton type comes as a pair, one in each hand.
const uint32_t SKELETON_PAIR = 0x1D0CF4FE;
const uint32_t CONTACT_FILES[3] = {9172, 284021, 80843};
const float CONTACT_HEIGHT = 0.45f;

}  // namespace

// One spawn request, complete enough to be carried out long after the call that made it. The
// position and model flags are those at the time of the request, while the view's model and body
// radius are read at the time of spawning. A zero color, scale or target means that none was
// given.
struct CharPendingGhost {
    CCharView* view = nullptr;
    float param = 0;
    float scale = 0;
    uint32_t fileId = 0;
    uint32_t mode = 0;
    uint32_t key = 0;
    uint32_t color = 0;
    uint32_t ghostFlags = 0;
    uint32_t modelFlags = 0;
    Vec3 position = {};
    AgentId target = 0;
    TLink<CharPendingGhost> link;
};

namespace {

TList<CharPendingGhost>& Pending() {
    // The list threads through the link member of the requests, so a request can be unlinked
    // without a search.
    static TList<CharPendingGhost> s_pending{PriqLinkOffset(&CharPendingGhost::link)};
    return s_pending;
}

void SpawnGhost(const CharPendingGhost& pending, const wchar_t* fileName) {
    CCharView* view = pending.view;
    uint32_t modelFlags = pending.modelFlags | GHOST_MODEL_FLAGS;
    if (pending.ghostFlags & GHOST_FLAG_MODEL_LIGHT)
        modelFlags |= GHOST_MODEL_LIGHT;
    const float where[3] = {pending.position.x, pending.position.y, pending.position.z};
    HModel model = ModelCreate(fileName, where, modelFlags, nullptr);
    ModelSetRenderGroup(model, GHOST_RENDER_GROUP);
    uint32_t attach = ModelGetSkeletonTypeId(model);
    bool free = (ModelGetGeometryFlags(model) & GEOMETRY_FREE_EFFECT) != 0;
    // The skeleton type id doubles as the attachment point, so a model with type 0 cannot be
    // linked and becomes a ghost instead. So does a free effect, or a request whose view has no
    // model at the moment.
    if ((pending.mode & CHAR_GHOST_LINKED) && attach && !free && view->m_model) {
        if (attach == SKELETON_PAIR) {
            // The pair needs two instances of the same file: this second one goes to ATTACH_HAND
            // and the first is redirected to ATTACH_BACK, because the pair's type id is no
            // attachment point.
            HModel second = ModelCreate(fileName, where, pending.modelFlags | GHOST_MODEL_FLAGS, nullptr);
            ModelLink(view->m_model, ATTACH_HAND, second, MODEL_LINK_FOLLOWER | MODEL_LINK_OWN_ALPHA);
            HandleClose(second);
            attach = ATTACH_BACK;
        }
        ModelLink(view->m_model, attach, model, MODEL_LINK_FOLLOWER | MODEL_LINK_OWN_ALPHA);
        HandleClose(model);
        return;
    }
    uint32_t ghostFlags = pending.ghostFlags | GHOST_FLAGS_ALWAYS;
    bool atPoint = (pending.mode & CHAR_GHOST_AT_POINT) != 0;
    Ghost* ghost = atPoint
                       ? GhostCreateForModel(model, pending.key, pending.param, pending.position, ghostFlags)
                       : GhostCreateAtAgent(model, pending.key, pending.param, view->m_agentId, ghostFlags);
    if (!atPoint) {
        uint32_t skeleton = ModelGetSkeletonFlags(model);
        // A ghost created at the agent is attached to it when the request, the skeleton, the water
        // flag or a free effect asks for it. Otherwise it stays where it was created.
        bool follows = (pending.mode & CHAR_GHOST_FOLLOW) || (skeleton & SKELETON_FOLLOWS) ||
                       (pending.ghostFlags & GHOST_FLAG_WATER_EFFECT) || free;
        if (follows)
            GhostAttach(ghost, view->m_agentId);
        // The target may have vanished while the file was downloading, so it is checked now and
        // not when the request is made. An attached ghost takes it as a beam end, and an
        // unattached one turns toward it if its skeleton says so.
        if (pending.target && AgentValidate(pending.target)) {
            if (follows)
                GhostSetBeamTarget(ghost, pending.target);
            else if (skeleton & SKELETON_FACES)
                GhostSetFaceTarget(ghost, pending.target);
        }
    }
    if (pending.color)
        GhostSetColor(ghost, pending.color);
    // An explicit scale wins over CHAR_GHOST_SCALED, which derives the scale from the body radius.
    if (pending.scale)
        GhostSetScale(ghost, pending.scale);
    else if (pending.mode & CHAR_GHOST_SCALED)
        GhostSetScale(ghost, view->BodyRadius() * CHAR_SCALE_PER_RADIUS);
    HandleClose(model);
}

// Takes over the request: it is either in the pending list afterwards or already spawned and
// deleted, so callers must not touch it again.
void SpawnOrWait(CharPendingGhost* pending) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(pending->fileId, name);
    if (!ModelPreload(name)) {
        Pending().Link(pending);
        return;
    }
    SpawnGhost(*pending, name);
    MemDeleteObject(pending);
}

}  // namespace

void CCharView::SpawnGhostByFileId(uint32_t fileId, AgentId target, uint32_t mode, uint32_t ghostFlags) {
    if (!fileId)
        return;
    CharPendingGhost* pending = MemNewObject<CharPendingGhost>(__FILE__, __LINE__);
    pending->view = this;
    pending->fileId = fileId;
    pending->mode = mode;
    pending->ghostFlags = ghostFlags;
    pending->modelFlags = (m_viewFlags & CHAR_VIEW_CONTROLLED) ? GHOST_MODEL_CONTROLLED : 0;
    pending->target = target;
    pending->position = m_position;
    SpawnOrWait(pending);
}

// The mode stays 0, so the model is never linked and becomes a ghost at the agent, with the
// lifetime passed on as the ghost's parameter.
void CCharView::SpawnGhostAtAgent(uint32_t fileId, uint32_t key, float lifetime, uint32_t ghostFlags) {
    CharPendingGhost* pending = MemNewObject<CharPendingGhost>(__FILE__, __LINE__);
    pending->view = this;
    pending->fileId = fileId;
    pending->key = key;
    pending->param = lifetime;
    pending->ghostFlags = ghostFlags;
    pending->modelFlags = (m_viewFlags & CHAR_VIEW_CONTROLLED) ? GHOST_MODEL_CONTROLLED : 0;
    pending->position = m_position;
    SpawnOrWait(pending);
}

void CCharView::SpawnGhostAt(uint32_t fileId, const Vec3& point, uint32_t ghostFlags, float scale) {
    CharPendingGhost* pending = MemNewObject<CharPendingGhost>(__FILE__, __LINE__);
    pending->view = this;
    pending->fileId = fileId;
    pending->mode = CHAR_GHOST_AT_POINT;
    pending->ghostFlags = ghostFlags;
    pending->scale = scale;
    pending->modelFlags = (m_viewFlags & CHAR_VIEW_CONTROLLED) ? GHOST_MODEL_CONTROLLED : 0;
    pending->position = point;
    SpawnOrWait(pending);
}

// Puts the effect between the two characters, on this one's side. With a body radius of 40, a
// height of 100 and the other character straight along +x, the point lies 20 along x with 45
// subtracted from z.
void CCharView::SpawnContactGhost(AgentId other, uint32_t kind) {
    CCharView* view = AvCharViewOf(other);
    if (!view || kind >= 3)
        return;
    Vec2 d = {view->m_position.x - m_position.x, view->m_position.y - m_position.y};
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Two characters on the same spot have no direction between them. The +x axis is used then,
    // which also avoids a division by zero.
    d = length > 0 ? Vec2{d.x / length, d.y / length} : Vec2{1, 0};
    Vec3 point = {m_position.x + d.x * BodyRadius() / 2, m_position.y + d.y * BodyRadius() / 2,
                  m_position.z - BodyHeight() * CONTACT_HEIGHT};
    bool controlled = ((m_viewFlags | view->m_viewFlags) & CHAR_VIEW_CONTROLLED) != 0;
    SpawnGhostAt(CONTACT_FILES[kind], point, controlled ? GHOST_FLAG_MODEL_LIGHT : 0);
}

void AvCharRetryPendingGhosts() {
    CharPendingGhost* next = nullptr;
    for (CharPendingGhost* pending = Pending().Head(); pending; pending = next) {
        // The successor is fetched first because the current request may be unlinked and deleted
        // below.
        next = Pending().Next(pending);
        ASSERT_MSG(pending->fileId, "curr->fileId");
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(pending->fileId, name);
        // A file that is still missing leaves its request in the list for the next pass.
        if (!ModelPreload(name))
            continue;
        pending->link.Unlink();
        SpawnGhost(*pending, name);
        MemDeleteObject(pending);
    }
}

// Drops the requests made by this view and those of other views that aim at its agent. One left
// behind with this view's pointer would be followed by a later retry, after the view is gone.
void AvCharDiscardGhosts(const CCharView* view) {
    CharPendingGhost* next = nullptr;
    for (CharPendingGhost* pending = Pending().Head(); pending; pending = next) {
        next = Pending().Next(pending);
        if (pending->view != view && pending->target != view->m_agentId)
            continue;
        pending->link.Unlink();
        MemDeleteObject(pending);
    }
}

namespace {

struct Dancer {
    AgentId agent;
    Ghost* ghost;
};

// Sorted by agent.
TArray<Dancer>& Dancers() {
    static TArray<Dancer> s_dancers;
    return s_dancers;
}

// Binary search for the first entry whose agent is not below the given one, or the count if there
// is none. With agents 3, 5, 5, 9, asking for 5 gives 1 and asking for 6 gives 3.
uint32_t FirstDancerFrom(AgentId agent) {
    const TArray<Dancer>& dancers = Dancers();
    uint32_t low = 0, high = dancers.Count();
    while (low < high) {
        uint32_t middle = (low + high) / 2;
        if (dancers[middle].agent < agent)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}  // namespace

void AvCharAddDancer(AgentId agent, Ghost* ghost) {
    TArray<Dancer>& dancers = Dancers();
    // Searching for the next agent id finds the end of this agent's run, so a new dancer goes
    // behind the earlier ones and the order holds.
    uint32_t at = FirstDancerFrom(agent + 1);
    dancers.Add({});
    // The empty entry added at the end makes room. Moving from the back keeps entries from being
    // overwritten before they are copied.
    for (uint32_t i = dancers.Count() - 1; i > at; --i)
        dancers[i] = dancers[i - 1];
    dancers[at] = {agent, ghost};
}

bool AvCharHasDancer(AgentId agent) {
    uint32_t at = FirstDancerFrom(agent);
    return at < Dancers().Count() && Dancers()[at].agent == agent;
}

void AvCharRemoveDancers(AgentId agent) {
    TArray<Dancer>& dancers = Dancers();
    uint32_t at = FirstDancerFrom(agent);
    // The index does not advance, because deleting moves the next entry into the same place.
    while (at < dancers.Count() && dancers[at].agent == agent) {
        GhostRelease(dancers[at].ghost);
        dancers.DeleteOrdered(at);
    }
}

// Empties the list without calling GhostRelease, unlike AvCharRemoveDancers.
void AvCharForgetDancers() {
    Dancers().Clear();
}

uint32_t AvCharTestPendingGhosts() {
    uint32_t count = 0;
    for (CharPendingGhost* pending = Pending().Head(); pending; pending = Pending().Next(pending))
        ++count;
    return count;
}
