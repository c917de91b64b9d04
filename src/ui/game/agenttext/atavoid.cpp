// The avoiding texts and the per-frame overlap pass of atbase.h.
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/agenttext/atint.h"

namespace {

// Every live avoiding text, in creation order; the order keeps texts of equal height stacked as
// they were created.
TList<CAtAvoid::Node> s_avoidTable{int32_t(offsetof(CAtAvoid::Node, tableLink))};
uint32_t s_avoidCount;

// The visible avoiding texts from the lowest centre up; the two lists alternate each frame, so
// the last frame's order is still readable while this frame's is built.
TList<CAtAvoid::Node> s_sortedLists[2] = {TList<CAtAvoid::Node>{int32_t(offsetof(CAtAvoid::Node, sortedLink))},
                                          TList<CAtAvoid::Node>{int32_t(offsetof(CAtAvoid::Node, sortedLink))}};
uint32_t s_sortedIndex;

float AtAvoidCentre(const CAtAvoid::Node* node) {
    return (node->text->m_rect.y1 + node->text->m_rect.y2) / 2;
}

void AtAvoidInsertSorted(TList<CAtAvoid::Node>* sorted, CAtAvoid::Node* node) {
    const float centre = AtAvoidCentre(node);
    CAtAvoid::Node* before = sorted->Head();
    while (before && !(AtAvoidCentre(before) > centre))
        before = sorted->Next(before);
    sorted->Link(node, LIST_LINK_BEFORE, before);
}

// Lifts `text` above every text before it in `sorted` that it overlaps; a lift clears the text it
// passed, so the walk starts again below the lifted text until it meets no overlap.
void AtAvoidLift(const TList<CAtAvoid::Node>& sorted, CAtAvoid::Node* node) {
    CAtAvoid* text = node->text;
    const CAtAvoid::Node* other = sorted.Prev(node);
    while (other) {
        const MathRect& below = other->text->m_rect;
        if (!IAtRectsOverlap(below, text->m_rect)) {
            other = sorted.Prev(other);
            continue;
        }
        const float lift = below.y2 - text->m_rect.y1;
        text->m_rect.y1 += lift;
        text->m_rect.y2 += lift;
        text->m_position.y += lift;
        other = sorted.Prev(node);
    }
    text->Place();
}

}  // namespace

CAtAvoid::CAtAvoid(uint32_t frameId, AgentId agent) : CAtBase(frameId, agent) {
    m_node.text = this;
    s_avoidTable.Link(&m_node);
    ++s_avoidCount;
}

CAtAvoid::~CAtAvoid() {
    ASSERT_MSG(s_avoidCount, "s_avoidCount");
    --s_avoidCount;
    m_node.tableLink.Unlink();
    m_node.sortedLink.Unlink();
}

void IAtAvoidInitialize() {
    ASSERT_MSG(!s_avoidCount, "!s_avoidCount");
}

void IAtAvoidShutdown() {
    while (CAtAvoid::Node* node = s_avoidTable.Head())
        MemDeleteObject(node->text);
}

void AtAvoidUpdate() {
    s_sortedIndex ^= 1;
    TList<CAtAvoid::Node>& sorted = s_sortedLists[s_sortedIndex];
    ASSERT_MSG(sorted.IsEmpty(), "s_sortedList->Head() == nullptr");
    for (CAtAvoid::Node* node = s_avoidTable.Head(); node; node = s_avoidTable.Next(node)) {
        node->text->UpdatePosition();
        if (node->text->m_flags & AT_FLAG_HIDDEN)
            node->sortedLink.Unlink();
        else
            AtAvoidInsertSorted(&sorted, node);
    }
    for (CAtAvoid::Node* node = sorted.Head(); node; node = sorted.Next(node))
        AtAvoidLift(sorted, node);
}
