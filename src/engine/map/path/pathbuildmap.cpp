// Implements PathBuildMap of pathbuildint.h: one path map decomposed, cleared of zero-height
// trapezoids and of whatever its seeds cannot reach, its portals gathered and trimmed to the maps
// they lead to, and its ten records written in the bloated Path chunk's layout.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/path/pathbuildint.h"
#include "engine/map/path/pathint.h"
#include "engine/map/services/mschunk.h"

namespace {

// X nodes count from 0, Y nodes from 0x40000000 and sinks from 0x80000000, so one 32-bit child
// number tells both the kind of node and its place in that kind's record. The third sink, for
// instance, is 0x80000002. A missing child is written as 0xFFFFFFFF.
const uint32_t FIRST_Y_NUMBER = 0x40000000;
const uint32_t FIRST_SINK_NUMBER = 0x80000000;
const uint32_t NO_NUMBER = 0xFFFFFFFF;
// Direction bits of a portal record; the no-search flag of the written portal.
const uint8_t PORTAL_DIR_1 = 0x2;
const uint8_t PORTAL_DIR_2 = 0x4;
const uint8_t PORTAL_NO_SEARCH = 0x4;

// A trapezoid may have no segment on a side, so null is accepted and counts as no portal.
bool IsPortal(const PathSegment* side) {
    return side && side->portal != PATH_NO_PORTAL;
}

// Zero height alone is not enough. RemoveSlivers joins one neighbour above to one below, so a
// trapezoid with a second neighbour on either end has to stay, and one with a portal side is kept
// for BuildPortals to tag.
bool IsSliver(const PathBuildTrap* t) {
    return t->top.y == t->bottom.y && !t->above[1] && !t->below[1] && !IsPortal(t->left) && !IsPortal(t->right);
}

// Accepts null because an earlier pass may already have emptied a child slot.
bool IsSliverSink(const PathBuildNode* node) {
    return node && node->type == PATH_SINK_NODE && IsSliver(node->trap);
}

// The sink of the first trapezoid that is no sliver from `t` along slot 0 of `pair`.
PathBuildNode* FirstSolid(PathBuildTrap* t, PathBuildTrap* (PathBuildTrap::*pair)[2]) {
    // Several slivers can lie on one another, so the walk goes on until it meets a trapezoid that
    // stays. It reads the slivers' own links, which is why RemoveSlivers unlinks nothing before
    // all nodes have been redirected. Running out of neighbours gives null.
    while (t && IsSliver(t))
        t = (t->*pair)[0];
    return t ? t->sink : nullptr;
}

// Fetches the line of a node that a walk has put on its stack to reach later: the misses of a walk
// over the whole graph then overlap instead of following one another.
void FetchAhead(const PathBuildNode* node) {
    if (node)
        __builtin_prefetch(node);
}

// Appends the X and Y nodes reached from the root, each once, to `inner`; they keep the seen
// mark until the caller clears it.
void InnerNodes(PathBuildNode* root, std::vector<PathBuildNode*>* inner) {
    std::vector<PathBuildNode*> stack = {root};
    while (!stack.empty()) {
        PathBuildNode* node = stack.back();
        stack.pop_back();
        // The graph shares nodes between parents, so the same node can be popped several times;
        // the mark lets only the first visit through.
        if (!node || node->type == PATH_SINK_NODE || (node->flags & PATH_BUILD_SLIVER_SEEN))
            continue;
        node->flags |= PATH_BUILD_SLIVER_SEEN;
        inner->push_back(node);
        for (PathBuildNode* child : node->child) {
            FetchAhead(child);
            stack.push_back(child);
        }
    }
}

// Works in two phases. First every X or Y node that points to a sliver's sink is redirected and
// the sliver is queued once, however many parents it has; only then are the queued slivers
// unlinked and freed. Returns whether anything was freed, because taking out one batch can leave a
// zero-height neighbour that now qualifies, and PathBuildMap calls again until a pass finds none.
bool RemoveSlivers(PathBuildContext* context) {
    std::vector<PathBuildNode*> inner;
    InnerNodes(context->root, &inner);
    std::vector<PathBuildTrap*> queued;
    auto queue = [&](PathBuildNode* sink) {
        if (!(sink->flags & PATH_BUILD_SLIVER_QUEUED)) {
            sink->flags |= PATH_BUILD_SLIVER_QUEUED;
            queued.push_back(sink->trap);
        }
    };
    for (PathBuildNode* node : inner) {
        // The mark must be gone before the next pass, or InnerNodes would stop at the root and
        // report nothing.
        node->flags &= uint8_t(~PATH_BUILD_SLIVER_SEEN);
        for (int i = 0; i < 2; ++i) {
            PathBuildNode* child = node->child[i];
            if (!IsSliverSink(child))
                continue;
            queue(child);
            // Under an X node the slot is simply emptied. Under a Y node it is redirected to a
            // solid trapezoid's sink, found downwards for child 0 and upwards for child 1, so a
            // search that ends there still lands on an area.
            if (node->type == PATH_X_NODE)
                node->child[i] = nullptr;
            else
                node->child[i] = i == 0 ? FirstSolid(child->trap, &PathBuildTrap::below)
                                        : FirstSolid(child->trap, &PathBuildTrap::above);
        }
    }
    if (IsSliverSink(context->root))
        context->root->flags &= uint8_t(~PATH_BUILD_SLIVER_QUEUED);
    bool removed = false;
    for (PathBuildTrap* sliver : queued) {
        if (!(sliver->sink->flags & PATH_BUILD_SLIVER_QUEUED))
            continue;
        // The neighbours on both ends are joined past the sliver. Slot 0 is the only one to look
        // at, since IsSliver demands that slot 1 is empty; either end may be null, and that null
        // is then passed on to the other neighbour.
        if (sliver->above[0])
            PathBuildReplace(sliver->above[0]->below, sliver, sliver->below[0]);
        if (sliver->below[0])
            PathBuildReplace(sliver->below[0]->above, sliver, sliver->above[0]);
        PathBuildFreeNode(context, sliver->sink);
        PathBuildFreeTrap(context, sliver);
        removed = true;
    }
    return removed;
}

// Marks the sinks of all trapezoids connected to a seed through the above and below links. Portals
// are not followed, so an area joined to the seeds by a portal alone needs a seed of its own.
void Flood(PathBuildContext* context, uint32_t seedCount, const PathSeed* seeds) {
    std::vector<PathBuildTrap*> stack;
    for (uint32_t i = 0; i < seedCount; ++i) {
        PathBuildTrap* start = PathBuildLocate(context, {seeds[i].x, seeds[i].y});
        // A seed may fall where no trapezoid is found; it then contributes nothing. The flooded
        // marks are shared by all seeds, so a second seed in the same area ends after one step.
        if (start)
            stack.push_back(start);
        while (!stack.empty()) {
            PathBuildTrap* t = stack.back();
            stack.pop_back();
            // A trapezoid can be pushed by several neighbours before it is first popped, hence
            // this second test.
            if (t->sink->flags & PATH_BUILD_FLOODED)
                continue;
            t->sink->flags |= PATH_BUILD_FLOODED;
            for (PathBuildTrap* n : {t->above[0], t->above[1], t->below[0], t->below[1]}) {
                if (n && !(n->sink->flags & PATH_BUILD_FLOODED))
                    stack.push_back(n);
            }
        }
    }
}

// Marks what no seed reached: sinks not flooded, and inner nodes whose children are all marked or
// missing. Post-order over the graph, each node once.
void MarkUnreached(PathBuildNode* root) {
    std::vector<std::pair<PathBuildNode*, bool>> stack = {{root, false}};
    while (!stack.empty()) {
        auto [node, childrenDone] = stack.back();
        stack.pop_back();
        if (!node || (node->flags & PATH_BUILD_DELETE_SEEN))
            continue;
        if (node->type == PATH_SINK_NODE) {
            node->flags |= PATH_BUILD_DELETE_SEEN;
            if (!(node->flags & PATH_BUILD_FLOODED))
                node->flags |= PATH_BUILD_DELETE;
            continue;
        }
        // An inner node is stacked twice: the first visit puts it back below its children, so that
        // by the second visit both of them carry their final marks.
        if (!childrenDone) {
            stack.push_back({node, true});
            for (PathBuildNode* child : node->child) {
                FetchAhead(child);
                stack.push_back({child, false});
            }
            continue;
        }
        node->flags |= PATH_BUILD_DELETE_SEEN;
        // Missing children count as gone, so a node whose two slots were emptied by the sliver
        // passes is deleted as well.
        bool gone = true;
        for (PathBuildNode* child : node->child)
            gone = gone && (!child || (child->flags & PATH_BUILD_DELETE));
        if (gone)
            node->flags |= PATH_BUILD_DELETE;
    }
}

// Collects the marked nodes and cuts the links to them during the walk, and frees them only
// afterwards, since the walk still reads them. No neighbour links need mending: Flood pushes all
// four neighbours of each trapezoid it reaches, so a kept trapezoid never points to a deleted one.
void DeleteUnreached(PathBuildContext* context) {
    MarkUnreached(context->root);
    std::vector<PathBuildNode*> doomed;
    std::vector<PathBuildNode*> stack = {context->root};
    while (!stack.empty()) {
        PathBuildNode* node = stack.back();
        stack.pop_back();
        if (!node || (node->flags & PATH_BUILD_DELETE_WALKED))
            continue;
        node->flags |= PATH_BUILD_DELETE_WALKED;
        if (node->flags & PATH_BUILD_DELETE)
            doomed.push_back(node);
        if (node->type == PATH_SINK_NODE)
            continue;
        for (PathBuildNode*& child : node->child) {
            FetchAhead(child);
            // The child goes on the stack before its slot is cleared; the other way round its
            // subtree would never be collected and freed.
            stack.push_back(child);
            if (child && (child->flags & PATH_BUILD_DELETE))
                child = nullptr;
        }
    }
    // The root has no parent slot to clear, so it is handled here. A null root tells PathBuildMap
    // that no seed reached anything.
    if (context->root && (context->root->flags & PATH_BUILD_DELETE))
        context->root = nullptr;
    for (PathBuildNode* node : doomed) {
        // The trapezoid goes first because it is found through its sink node.
        if (node->type == PATH_SINK_NODE)
            PathBuildFreeTrap(context, node->trap);
        PathBuildFreeNode(context, node);
    }
}

// A snapshot of the list, so that TrimToFarEnds can split trapezoids without its loop running into
// the new pieces.
std::vector<PathBuildTrap*> LiveTraps(const PathBuildContext* context) {
    std::vector<PathBuildTrap*> traps;
    for (PathBuildTrap* t = context->firstTrap; t; t = t->next)
        traps.push_back(t);
    return traps;
}

// Splits `t` at `point` and returns the piece the portal keeps; the cut piece loses its portal side.
PathBuildTrap* CutOff(PathBuildContext* context, PathBuildTrap* t, const PathVec2d& point, bool keepLower,
                      uint16_t PathBuildTrap::*side) {
    // Both portal indices are read before the split, so they do not depend on what the split
    // leaves in `t`. Each piece then gets both, and only the trimmed side of the cut piece is
    // cleared.
    uint16_t left = t->portalLeft;
    uint16_t right = t->portalRight;
    PathBuildTrap* upper;
    PathBuildTrap* lower = PathBuildSplit(context, t, point, PathBuildAddVertex(context, point), &upper);
    for (PathBuildTrap* piece : {upper, lower}) {
        piece->portalLeft = left;
        piece->portalRight = right;
    }
    (keepLower ? upper : lower)->*side = PATH_NO_PORTAL;
    return keepLower ? lower : upper;
}

// Trims the portal sides of a prop map's trapezoids to the stretch the far map's portal covers.
void TrimToFarEnds(PathBuildContext* context) {
    for (PathBuildTrap* t : LiveTraps(context)) {
        for (uint16_t PathBuildTrap::*side : {&PathBuildTrap::portalLeft, &PathBuildTrap::portalRight}) {
            if (t->*side == PATH_NO_PORTAL)
                continue;
            const PathPortalEntry& entry = context->portals[t->*side];
            // Both maps use the same portal id, and Chain files a portal's ends under the map that
            // was built. A lookup by the other map's number therefore succeeds only if that map
            // was built earlier with the same `portalEnds`; otherwise the side stays untrimmed.
            auto found = context->portalEnds->find(uint32_t(entry.otherMap) << 16 | entry.portalId);
            if (found == context->portalEnds->end())
                continue;
            const PathPortalEnd& end = found->second;
            // Heights fall from top to bottom, so this is the overlap of the two stretches. A
            // trapezoid from 100 to 0 against a far portal from 80 to 20 gives top 80 and bottom
            // 20: it is cut at 80, then at 20, and the middle piece keeps the portal.
            double top = std::min(t->top.y, end.upper.y);
            double bottom = std::max(t->bottom.y, end.lower.y);
            // No overlap: a far portal from 150 to 120 gives top 100 and bottom 120 for that same
            // trapezoid, so it loses its portal without being cut.
            if (top < bottom) {
                t->*side = PATH_NO_PORTAL;
                continue;
            }
            bool cutTop = end.upper.y < t->top.y;
            // A far portal end within a trapezoid that forks below cannot be cut there: outlines
            // that meet that way make no map.
            if ((cutTop || t->bottom.y != bottom) && t->below[1]) {
                LogMsg(2, "Failure: Portal end at (%f, %f) within a forked trapezoid", t->xLeftTop, t->top.y);
                context->failed = true;
                return;
            }
            // `t` moves on to the kept piece, so the bottom cut, and then the right side after the
            // left, work on what remains.
            if (cutTop)
                t = CutOff(context, t, end.upper, true, side);
            if (t->bottom.y != bottom) {
                if (t->below[1]) {
                    LogMsg(2, "Failure: Portal end at (%f, %f) within a forked trapezoid", t->xLeftTop, t->top.y);
                    context->failed = true;
                    return;
                }
                t = CutOff(context, t, end.lower, false, side);
            }
        }
    }
}

// A trapezoid on the right of a portal touches it with its left edge, and the other way round, so
// the portal's x comes from the edge opposite to the side's name.
double PortalSideX(const PathBuildTrap* t, uint32_t side, bool atTop) {
    if (side == PATH_SIDE_RIGHT)
        return atTop ? t->xLeftTop : t->xLeftBottom;
    return atTop ? t->xRightTop : t->xRightBottom;
}

// Turns the trapezoids tagged on one side into a run in `portalTraps`, ordered from top to bottom,
// and stores its start and length in the entry. The tagged list must not be empty, since its first
// element is read unchecked. The list is used up in the process.
bool Chain(PathBuildContext* context, PathPortalEntry* entry, uint32_t side) {
    std::vector<PathBuildTrap*> tagged = std::move(entry->tagged[side]);
    entry->tagged[side].clear();
    std::reverse(tagged.begin(), tagged.end());  // the latest tag stands first
    std::stable_sort(tagged.begin(), tagged.end(), [](const PathBuildTrap* a, const PathBuildTrap* b) {
        return a->top.y != b->top.y ? a->top.y > b->top.y : a->top.x > b->top.x;
    });
    // Only the unbroken run from the topmost trapezoid counts. With pieces 10 to 6, 6 to 2 and 1
    // to 0, the first two touch, the third does not, and the length is 2.
    size_t length = 1;
    while (length < tagged.size() && PathSameHeight(tagged[length]->top.y, tagged[length - 1]->bottom.y))
        ++length;
    // A run of exactly the maximum already fails; the longest accepted run is one shorter.
    if (length >= PATH_MAX_PORTAL_TRAPEZOIDS) {
        LogMsg(2, "Failure: Portal of %u trapezoids at (%f, %f)", uint32_t(length), tagged[0]->xLeftTop,
               tagged[0]->top.y);
        return false;
    }
    entry->first[side] = uint32_t(context->portalTraps.size());
    entry->count[side] = uint32_t(length);
    context->portalTraps.insert(context->portalTraps.end(), tagged.begin(), tagged.begin() + ptrdiff_t(length));
    // The ends are kept for the map at the other side to trim against. A portal within one map has
    // no such partner and files nothing.
    if (entry->otherMap != context->map) {
        const PathBuildTrap* first = tagged[0];
        const PathBuildTrap* last = tagged[length - 1];
        (*context->portalEnds)[context->map << 16 | entry->portalId] = {
            {PortalSideX(first, side, true), first->top.y}, {PortalSideX(last, side, false), last->bottom.y}};
    }
    return true;
}

// Copies portal indices from the side segments, trims them, groups the trapezoids by portal and
// chains each group. Trimming has to come before the tagging, because it splits trapezoids and
// drops portal sides.
void BuildPortals(PathBuildContext* context) {
    for (PathBuildTrap* t = context->firstTrap; t; t = t->next) {
        t->portalLeft = t->left ? t->left->portal : PATH_NO_PORTAL;
        t->portalRight = t->right ? t->right->portal : PATH_NO_PORTAL;
    }
    // Map 0 is never trimmed. It has to be built before the prop maps if their portals are to be
    // cut to its ends.
    if (context->map != 0)
        TrimToFarEnds(context);
    for (PathBuildTrap* t = context->firstTrap; t; t = t->next) {
        // The portal on a trapezoid's left has that trapezoid on its right, so the two names
        // cross.
        if (t->portalLeft != PATH_NO_PORTAL)
            context->portals[t->portalLeft].tagged[PATH_SIDE_RIGHT].push_back(t);
        if (t->portalRight != PATH_NO_PORTAL)
            context->portals[t->portalRight].tagged[PATH_SIDE_LEFT].push_back(t);
    }
    // The size is read anew at each step because portals split below are appended, and those
    // copies must be chained here too.
    for (size_t i = 0; i < context->portals.size(); ++i) {
        PathPortalEntry* entry = &context->portals[i];
        // After a failure nothing more is chained; the remaining entries only drop their tags.
        if (context->failed) {
            entry->tagged[0].clear();
            entry->tagged[1].clear();
            continue;
        }
        bool both = !entry->tagged[PATH_SIDE_LEFT].empty() && !entry->tagged[PATH_SIDE_RIGHT].empty();
        // A portal that leads back into its own map has trapezoids on both sides, while a written
        // record holds one side only. The entry is split in two: the original keeps the left side
        // and the copy takes the right.
        if (both && entry->otherMap == context->map) {
            PathPortalEntry copy = *entry;
            copy.tagged[PATH_SIDE_LEFT].clear();
            entry->tagged[PATH_SIDE_RIGHT].clear();
            uint8_t direction = entry->flags & (PORTAL_DIR_1 | PORTAL_DIR_2);
            // If only 0x2 is set, the original keeps its flags and the copy's become the no-search
            // flag alone. With both direction bits or neither, the two halves keep the same flags.
            if (direction == PORTAL_DIR_1)
                copy.flags = PORTAL_NO_SEARCH;
            else if (direction == PORTAL_DIR_2)
                entry->flags = PORTAL_NO_SEARCH;
            uint16_t copyIndex = uint16_t(context->portals.size());
            // The trapezoids on the copy's side still name the original portal; they are
            // renumbered here, before WriteTrapezoids stores the index.
            for (PathBuildTrap* t : copy.tagged[PATH_SIDE_RIGHT])
                t->portalLeft = copyIndex;
            context->portals.push_back(std::move(copy));
            // Appending may move the vector's storage, so the old pointer can no longer be used.
            entry = &context->portals[i];
        } else if (both) {
            const PathBuildTrap* first = entry->tagged[PATH_SIDE_RIGHT].back();
            LogMsg(2, "Failure: Dual-sided portal singleton at (%f, %f)", first->xLeftTop, first->top.y);
            context->failed = true;
            continue;
        }
        for (uint32_t side : {PATH_SIDE_LEFT, PATH_SIDE_RIGHT}) {
            if (!entry->tagged[side].empty() && !Chain(context, entry, side))
                context->failed = true;
        }
    }
}

// --- Writing ---

// The large records are millions of fields, each too small for a call that checks and grows the
// array: they are written through a cursor over room made for the whole record.
uint8_t* Extend(TArray<uint8_t>* buffer, uint64_t bytes) {
    // The sum is formed in 64 bits, so the assertion sees a size that would wrap in 32. The
    // returned pointer holds only until the buffer grows again, so each record asks for its own.
    const uint32_t at = buffer->Count();
    ASSERT(at + bytes <= UINT32_MAX);
    buffer->SetCount(at + uint32_t(bytes));
    return buffer->Ptr() + at;
}

template <class T>
uint8_t* PutAt(uint8_t* at, T value) {
    // Copied bytewise because the cursor need not be aligned for the type: the one-byte root type,
    // for example, shifts all that follows it.
    std::memcpy(at, &value, sizeof(T));
    return at + sizeof(T);
}

struct Numbering {
    std::vector<PathBuildNode*> xNodes;
    std::vector<PathBuildNode*> yNodes;
    std::vector<PathBuildNode*> sinks;
};

// Walks the graph depth first and gives each reachable node a number and a place in the list of
// its kind, so a node's record index is its number less the base. The root comes first and is thus
// entry 0 of its kind.
Numbering NumberNodes(PathBuildNode* root) {
    Numbering numbering;
    std::vector<PathBuildNode*> stack = {root};
    while (!stack.empty()) {
        PathBuildNode* node = stack.back();
        stack.pop_back();
        if (!node || (node->flags & PATH_BUILD_NUMBERED))
            continue;
        node->flags |= PATH_BUILD_NUMBERED;
        std::vector<PathBuildNode*>* list = node->type == PATH_X_NODE   ? &numbering.xNodes
                                            : node->type == PATH_Y_NODE ? &numbering.yNodes
                                                                        : &numbering.sinks;
        uint32_t base = node->type == PATH_X_NODE ? 0 : node->type == PATH_Y_NODE ? FIRST_Y_NUMBER : FIRST_SINK_NUMBER;
        node->number = base + uint32_t(list->size());
        list->push_back(node);
        if (node->type != PATH_SINK_NODE) {
            for (PathBuildNode* child : node->child) {
                FetchAhead(child);
                stack.push_back(child);
            }
        }
    }
    return numbering;
}

uint32_t NumberOf(const PathBuildNode* node) {
    return node ? node->number : NO_NUMBER;
}

uint32_t NumberTrapezoids(PathBuildContext* context) {
    int32_t next = 0;
    // WriteTrapezoids walks the same list, so this index is also the position of the trapezoid's
    // record. Nothing may be split or freed between the two.
    for (PathBuildTrap* t = context->firstTrap; t; t = t->next)
        t->fileIndex = next++;
    return uint32_t(next);
}

// Makes room for `bytes` more at once: a large map's records would otherwise move the buffer at
// every step of its growth. Shrinking the count back keeps the allocation.
void ReserveBytes(TArray<uint8_t>* buffer, uint64_t bytes) {
    const uint32_t count = buffer->Count();
    ASSERT(count + bytes <= UINT32_MAX);
    buffer->SetCount(count + uint32_t(bytes));
    buffer->SetCount(count);
}

void WriteTrapezoids(PathBuildContext* context, uint32_t count, TArray<uint8_t>* buffer) {
    uint32_t lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, 2, 0, &lengthPos, buffer);
    // 44 bytes for each trapezoid: four neighbour indices make 16, two portal indices 4, and six
    // floats 24.
    uint8_t* at = Extend(buffer, 44 * uint64_t(count));
    const double inf = std::numeric_limits<double>::infinity();
    for (PathBuildTrap* t = context->firstTrap; t; t = t->next) {
        for (PathBuildTrap* n : {t->above[0], t->above[1], t->below[0], t->below[1]})
            at = PutAt(at, n ? n->fileIndex : int32_t(-1));
        at = PutAt(at, t->portalLeft);
        at = PutAt(at, t->portalRight);
        // Rounding in the construction can leave a right edge slightly left of the left one, or a
        // top under the bottom; the written record is forced to left <= right and bottom <= top.
        double xRightTop = std::max(t->xRightTop, t->xLeftTop);
        double xRightBottom = std::max(t->xRightBottom, t->xLeftBottom);
        double yTop = std::max(t->top.y, t->bottom.y);
        if (t->xLeftTop == -inf || t->xLeftBottom == -inf || xRightTop == inf || xRightBottom == inf || yTop == inf ||
            t->bottom.y == -inf) {
            // The failure is only noted and writing goes on, so PathBuildMap can return false
            // after bytes were appended to the buffer.
            LogMsg(2, "Failure: Infinite trapezoid bounds");
            context->failed = true;
        }
        for (double value : {yTop, t->bottom.y, t->xLeftTop, xRightTop, t->xLeftBottom, xRightBottom})
            at = PutAt(at, float(value));
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
}

void PatchCount(TArray<uint8_t>* buffer, uint32_t at, uint32_t value) {
    std::memcpy(buffer->Ptr() + at, &value, 4);
}

// Trapezoids and nodes are numbered first, as the records refer to each other by these numbers.
// The root must not be null, since its type is written.
void Write(PathBuildContext* context, uint32_t seedCount, const PathSeed* seeds, TArray<uint8_t>* buffer) {
    const uint32_t trapezoidCount = NumberTrapezoids(context);
    const Numbering numbering = NumberNodes(context->root);
    // The payloads, and a tag with its length word for each of the ten records.
    ReserveBytes(buffer, 32 + 8 * uint64_t(seedCount) + 8 * uint64_t(context->vertices.size()) +
                             44 * uint64_t(trapezoidCount) + 1 + 16 * uint64_t(numbering.xNodes.size()) +
                             12 * uint64_t(numbering.yNodes.size()) + 4 * uint64_t(numbering.sinks.size()) +
                             4 * uint64_t(context->portalTraps.size()) + 9 * uint64_t(context->portals.size()) +
                             10 * 8);
    MsChunkWriteTag(MAP_STAGE_BLOAT, 0, 32, nullptr, buffer);
    // An offset and not a pointer, because the buffer may move before the counts are patched in at
    // the end.
    uint32_t counts = buffer->Count();
    for (int i = 0; i < 8; ++i)
        PathPut(buffer, uint32_t(0));
    // The seeds' length word is twice their payload: the reference checksum covers it as it stands.
    MsChunkWriteTag(MAP_STAGE_BLOAT, 11, 16 * seedCount, nullptr, buffer);
    uint8_t* at = Extend(buffer, 8 * uint64_t(seedCount));
    for (uint32_t i = 0; i < seedCount; ++i) {
        at = PutAt(at, float(seeds[i].x));
        at = PutAt(at, float(seeds[i].y));
    }
    uint32_t lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, 1, 0, &lengthPos, buffer);
    at = Extend(buffer, 8 * uint64_t(context->vertices.size()));
    for (const PathVertexKey& v : context->vertices) {
        at = PutAt(at, float(v.x));
        at = PutAt(at, float(v.y));
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
    WriteTrapezoids(context, trapezoidCount, buffer);
    MsChunkWriteTag(MAP_STAGE_BLOAT, 3, 1, nullptr, buffer);
    // The type alone is enough to find the root, as NumberNodes makes it the first node of its
    // kind.
    buffer->Add(context->root->type);
    MsChunkWriteTag(MAP_STAGE_BLOAT, 4, uint32_t(16 * numbering.xNodes.size()), nullptr, buffer);
    at = Extend(buffer, 16 * uint64_t(numbering.xNodes.size()));
    for (const PathBuildNode* node : numbering.xNodes) {
        at = PutAt(at, uint32_t(node->split.piece->upperVertex));
        at = PutAt(at, uint32_t(node->split.piece->lowerVertex));
        at = PutAt(at, NumberOf(node->child[0]));
        at = PutAt(at, NumberOf(node->child[1]));
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, 5, uint32_t(12 * numbering.yNodes.size()), nullptr, buffer);
    at = Extend(buffer, 12 * uint64_t(numbering.yNodes.size()));
    for (const PathBuildNode* node : numbering.yNodes) {
        at = PutAt(at, uint32_t(node->cut.vertex));
        at = PutAt(at, NumberOf(node->child[0]));
        at = PutAt(at, NumberOf(node->child[1]));
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, 6, uint32_t(4 * numbering.sinks.size()), nullptr, buffer);
    at = Extend(buffer, 4 * uint64_t(numbering.sinks.size()));
    for (const PathBuildNode* node : numbering.sinks)
        at = PutAt(at, uint32_t(node->trap->fileIndex));
    MsChunkWriteTag(MAP_STAGE_BLOAT, 10, uint32_t(4 * context->portalTraps.size()), nullptr, buffer);
    at = Extend(buffer, 4 * uint64_t(context->portalTraps.size()));
    for (const PathBuildTrap* t : context->portalTraps)
        at = PutAt(at, uint32_t(t->fileIndex));
    MsChunkWriteTag(MAP_STAGE_BLOAT, 9, uint32_t(9 * context->portals.size()), nullptr, buffer);
    for (const PathPortalEntry& entry : context->portals) {
        ASSERT_MSG(!entry.count[PATH_SIDE_LEFT] || !entry.count[PATH_SIDE_RIGHT],
                   "!curr->trapezoidList[SIDE_LEFT].count || !curr->trapezoidList[SIDE_RIGHT].count");
        // BuildPortals leaves at most one side filled. A portal that no trapezoid touches falls to
        // the right side and is written with count 0, so portal indices stay valid.
        uint32_t side = entry.count[PATH_SIDE_LEFT] ? PATH_SIDE_LEFT : PATH_SIDE_RIGHT;
        PathPut(buffer, uint16_t(entry.count[side]));
        PathPut(buffer, uint16_t(entry.first[side]));
        PathPut(buffer, entry.otherMap);
        PathPut(buffer, entry.portalId);
        PathPut(buffer, entry.flags);
    }
    // The order is that of the header's eight words: portals come before portal trapezoids here,
    // although their records are written the other way round.
    const uint32_t values[8] = {seedCount,
                                uint32_t(context->vertices.size()),
                                trapezoidCount,
                                uint32_t(numbering.xNodes.size()),
                                uint32_t(numbering.yNodes.size()),
                                uint32_t(numbering.sinks.size()),
                                uint32_t(context->portals.size()),
                                uint32_t(context->portalTraps.size())};
    for (int i = 0; i < 8; ++i)
        PatchCount(buffer, counts + 4 * i, values[i]);
}

}  // namespace

// Runs the steps in a fixed order: decompose, drop slivers, flood from the seeds, delete the rest,
// build portals, write. `portalEnds` belongs to the caller and carries portal ends from one map's
// call to the next. Returns false on any failure.
bool PathBuildMap(uint32_t map, uint32_t segmentCount, const PathSegment* segments, uint32_t portalCount,
                  const PathPortalRecord* portals, uint32_t seedCount, const PathSeed* seeds, MsProgress* progress,
                  PathPortalEnds* portalEnds, TArray<uint8_t>* buffer) {
    PathBuildContext context;
    context.map = map;
    context.portalEnds = portalEnds;
    // The entries keep the order of the input, because segments name their portal by index. Later
    // copies are appended, so these indices stay good.
    for (uint32_t i = 0; i < portalCount; ++i)
        context.portals.push_back({portals[i].otherMap, portals[i].portalId, portals[i].flags, {}, {0, 0}, {0, 0}});
    PathBuildStart(&context);
    MsProgressBegin(progress, 0.8f);
    PathBuildInsert(&context, segmentCount, segments, progress);
    MsProgressEnd(progress);
    PathBuildFinish(&context);
    if (context.failed)
        return false;
    MsProgressBegin(progress, 0.1f);
    while (RemoveSlivers(&context)) {
    }
    Flood(&context, seedCount, seeds);
    DeleteUnreached(&context);
    MsProgressEnd(progress);
    if (!context.root) {
        LogMsg(2, "Failure: No walkable area for path map %u", map);
        return false;
    }
    MsProgressBegin(progress, 0.1f);
    BuildPortals(&context);
    MsProgressEnd(progress);
    if (!context.failed)
        Write(&context, seedCount, seeds, buffer);
    return !context.failed;
}
