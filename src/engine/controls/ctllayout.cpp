// The row and column layout of ctllayout.h.
#include "engine/controls/ctllayout.h"

#include <new>

#include "base/rtl/assertion.h"
#include "base/rtl/pool.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frame.h"

namespace Ui {

namespace {

// Lays out children from a flat list in which a group's entry is followed by its children and
// closed by a null. The building calls append entries; Measure and Place then walk the list
// recursively with one shared index, which a node leaves on its own last entry so that the
// caller's loop steps to the next sibling. Placing hands a rectangle of remaining space from
// sibling to sibling, and a flowing node cuts its share off one edge. A group is measured again
// while placing, because its size decides where it sits. The y axis points up, so y1 is the
// bottom.
const uint32_t NODE_GROW = 64;
const uint32_t FLOW_BITS = CLayout::FLOW_H | CLayout::FLOW_V;

// The nodes of every layout come from one pool.
MemPool s_pool = {nullptr, nullptr, 0};

// A child keeps only the flow bit its parent passes; a purely centred one keeps none.
uint32_t InContext(uint32_t flags, uint32_t context) {
    // Flow bits are left out of the comparison, so a node centred on both axes loses its flow
    // whatever it asked for. Otherwise LEFT | TOP | FLOW_H | FLOW_V inside a column (context
    // FLOW_V) keeps FLOW_V alone and uses up height but no width. At most one flow bit survives.
    uint32_t placement = flags & ~FLOW_BITS;
    if (placement == CLayout::CENTER)
        return placement;
    return placement | (flags & context);
}

uint32_t ChildContext(const CLayout::SizeNode* group) {
    return group->m_nodeType == CLayout::CODE_ROW ? CLayout::FLOW_H : CLayout::FLOW_V;
}

// No edge bits means nothing to move, as for a filling group or a gap centred on both axes.
void Adjust(float amount, uint32_t edges, MathRect* rect) {
    if (edges)
        FrameMarginsAdjust(amount, edges, rect);
}

// Margins come off on the sides a node is attached to; centred and filling nodes lose both.
void TakeMargins(const CLayout::SizeNode* node, uint32_t flags, MathRect* rect) {
    // An attached node gives up only its near margin here; the far one holds off the next sibling
    // and comes off in TakeFarMargins.
    const MathRect& m = node->m_margins;
    if (flags & CLayout::LEFT) {
        Adjust(m.x1, FRAME_EDGE_LEFT, rect);
    } else if (flags & CLayout::RIGHT) {
        Adjust(m.x2, FRAME_EDGE_RIGHT, rect);
    } else {
        Adjust(m.x1, FRAME_EDGE_LEFT, rect);
        Adjust(m.x2, FRAME_EDGE_RIGHT, rect);
    }
    if (flags & CLayout::BOTTOM) {
        Adjust(m.y1, FRAME_EDGE_BOTTOM, rect);
    } else if (flags & CLayout::TOP) {
        Adjust(m.y2, FRAME_EDGE_TOP, rect);
    } else {
        Adjust(m.y1, FRAME_EDGE_BOTTOM, rect);
        Adjust(m.y2, FRAME_EDGE_TOP, rect);
    }
}

// After the node, the space left skips its far margin along a flow axis; across it the incoming
// edges return.
void TakeFarMargins(const CLayout::SizeNode* node, uint32_t flags, const MathRect& incoming, MathRect* rect) {
    // A TOP node in a column with margins y1 = 2 and y2 = 3 has lowered the top edge by 3 and then
    // by its own height; the remaining 2 come off here.
    const MathRect& m = node->m_margins;
    if (flags & CLayout::FLOW_H) {
        if (flags & CLayout::LEFT)
            Adjust(m.x2, FRAME_EDGE_LEFT, rect);
        else if (flags & CLayout::RIGHT)
            Adjust(m.x1, FRAME_EDGE_RIGHT, rect);
    } else if (m.x1 != 0 || m.x2 != 0) {
        // The node used up nothing across the flow, so the next sibling gets back the full extent
        // that TakeMargins had cut.
        rect->x1 = incoming.x1;
        rect->x2 = incoming.x2;
    }
    if (flags & CLayout::FLOW_V) {
        if (flags & CLayout::BOTTOM)
            Adjust(m.y2, FRAME_EDGE_BOTTOM, rect);
        else if (flags & CLayout::TOP)
            Adjust(m.y1, FRAME_EDGE_TOP, rect);
    } else if (m.y1 != 0 || m.y2 != 0) {
        rect->y1 = incoming.y1;
        rect->y2 = incoming.y2;
    }
}

// The size rule of one axis for FrameMarginsPlace: bits {exact, at most, at least} of the axis.
void SizeRule(const CLayout::SizeNode* node, bool fills, float dims, float margins, uint32_t exact, uint32_t most,
              uint32_t least, uint32_t* mask, float* value) {
    // An upper limit counts the margins in, whereas minimum and exact dims are the frame's own
    // size: dims of 100 with margins of 5 and 5 give at most 90, but at least or exactly 100. A
    // fixed size on a filling axis becomes an upper limit. Dims of 0 set no mask bit, so the axis
    // has no rule.
    if (dims == 0)
        return;
    if (node->m_dimsType == CLayout::DIMS_MAX || (node->m_dimsType == CLayout::DIMS_FIXED && fills)) {
        *mask |= most;
        *value = MathMaxF(dims - margins, 0);
    } else if (node->m_dimsType == CLayout::DIMS_MIN) {
        *mask |= least;
        *value = dims;
    } else {
        *mask |= exact;
        *value = dims;
    }
}

// The part of `rect` a group of `size` takes by its placement flags.
MathRect Narrow(const MathRect& rect, uint32_t flags, Vec2 size) {
    // An axis without a matching flag keeps its incoming extent, as for a filling group or a root
    // with flags of 0.
    MathRect out = rect;
    if (flags & CLayout::BOTTOM) {
        out.y2 = rect.y1 + size.y;
    } else if (flags & CLayout::TOP) {
        out.y1 = rect.y2 - size.y;
    } else if ((flags & CLayout::VERTICAL_MASK) == CLayout::CENTER) {
        // CENTER is one bit shared by both axes, so it applies here only without another vertical
        // bit: FILL_V | CENTER is full height and centred across. A height of 10 within 0 to 150
        // gives 70 to 80.
        out.y1 = rect.y1 + (rect.y2 - rect.y1 - size.y) / 2;
        out.y2 = out.y1 + size.y;
    }
    if (flags & CLayout::LEFT) {
        out.x2 = rect.x1 + size.x;
    } else if (flags & CLayout::RIGHT) {
        out.x1 = rect.x2 - size.x;
    } else if ((flags & CLayout::HORIZONTAL_MASK) == CLayout::CENTER) {
        out.x1 = rect.x1 + (rect.x2 - rect.x1 - size.x) / 2;
        out.x2 = out.x1 + size.x;
    }
    return out;
}

}  // namespace

void CLayout::SizeNode::SetMaxDims(Vec2 dims, uint32_t dimsType) {
    switch (dimsType) {
    case DIMS_MAX:
        // MeasureNode takes the minimum with these dims, so a stored 0 would squeeze the node to
        // nothing. The other types keep a 0, which there leaves the axis to the content.
        m_dims = {dims.x > 0 ? dims.x : CTL_UNLIMITED, dims.y > 0 ? dims.y : CTL_UNLIMITED};
        break;
    case DIMS_MIN:
    case DIMS_FIXED:
        m_dims = dims;
        break;
    default:
        ASSERT_NO_SWITCH_CASE(dimsType);
    }
    m_dimsType = dimsType;
}

void CLayout::SizeNode::SetMargins(const MathRect& margins) {
    m_margins = margins;
}

void CLayout::SizeNode::SetKeepSpace(bool keep) {
    m_keepSpace = keep;
}

CLayout::CLayout() : m_nodes(NODE_GROW) {}

CLayout::~CLayout() {
    Clear();
}

void CLayout::SetFrame(uint32_t frameId) {
    m_frameId = frameId;
}

uint32_t CLayout::PlacementFlags(uint32_t hPlace, uint32_t vPlace, bool flow) {
    static const uint32_t s_horizontal[] = {LEFT, CENTER, RIGHT, FILL_H};
    static const uint32_t s_vertical[] = {TOP, CENTER, BOTTOM, FILL_V};
    if (hPlace >= 4)
        ASSERT_NO_SWITCH_CASE(hPlace);
    if (vPlace >= 4)
        ASSERT_NO_SWITCH_CASE(vPlace);
    // Codes (0, 0) with flow give LEFT | TOP | FLOW_H | FLOW_V, which is 0x194. A centred axis
    // gets no flow bit, since the node has no edge there to cut its extent from.
    uint32_t flags = s_horizontal[hPlace] | s_vertical[vPlace];
    if (flow && hPlace != 1)
        flags |= FLOW_H;
    if (flow && vPlace != 1)
        flags |= FLOW_V;
    return flags;
}

void CLayout::ValidateMarginFlags(uint32_t marginFlags) {
    // CENTER lies in both masks, so that single bit satisfies both axes.
    ASSERT(marginFlags & HORIZONTAL_MASK);
    ASSERT(marginFlags & VERTICAL_MASK);
    ASSERT_MSG((marginFlags & (LEFT | RIGHT)) != (LEFT | RIGHT), "!(marginFlags & LEFT && marginFlags & RIGHT)");
    ASSERT_MSG((marginFlags & (BOTTOM | TOP)) != (BOTTOM | TOP), "!(marginFlags & BOTTOM && marginFlags & TOP)");
    ASSERT_MSG(!(marginFlags & FILL_H) || !(marginFlags & (LEFT | RIGHT)),
               "!(marginFlags & FILL_H && marginFlags & (LEFT | RIGHT))");
    ASSERT_MSG(!(marginFlags & FILL_V) || !(marginFlags & (BOTTOM | TOP)),
               "!(marginFlags & FILL_V && marginFlags & (BOTTOM | TOP))");
}

CLayout::SizeNode* CLayout::AddNode(uint32_t type, uint32_t marginFlags, Vec2 dims, uint32_t dimsType) {
    // The node is constructed inside a pool block, so Clear must run its destructor and return the
    // block itself. The layout keeps ownership; the caller may adjust the node through the
    // returned pointer until Clear.
    void* block = MemPoolAlloc(&s_pool, sizeof(SizeNode), __FILE__);
    SizeNode* node = ::new (block) SizeNode;
    node->m_nodeType = type;
    node->m_marginFlags = marginFlags;
    node->SetMaxDims(dims, dimsType);
    m_nodes.Add(node);
    return node;
}

CLayout::SizeNode* CLayout::BeginColumn(uint32_t hPlace, uint32_t vPlace, bool flow) {
    return AddColumnNode(PlacementFlags(hPlace, vPlace, flow), Vec2{0, 0}, DIMS_MAX);
}

CLayout::SizeNode* CLayout::BeginRow(uint32_t hPlace, uint32_t vPlace, bool flow) {
    return AddRowNode(PlacementFlags(hPlace, vPlace, flow), Vec2{0, 0}, DIMS_MAX);
}

CLayout::SizeNode* CLayout::AddColumnNode(uint32_t marginFlags, Vec2 dims, uint32_t dimsType) {
    // Flags of 0 are accepted for the first entry alone: such a root is attached to no edge, and
    // Narrow leaves it the whole rectangle.
    if (marginFlags || m_nodes.Count())
        ValidateMarginFlags(marginFlags);
    return AddNode(CODE_COLUMN, marginFlags, dims, dimsType);
}

CLayout::SizeNode* CLayout::AddRowNode(uint32_t marginFlags, Vec2 dims, uint32_t dimsType) {
    if (marginFlags || m_nodes.Count())
        ValidateMarginFlags(marginFlags);
    return AddNode(CODE_ROW, marginFlags, dims, dimsType);
}

void CLayout::EndGroup() {
    // Only an empty list is caught here. A group left open or closed twice comes to light when
    // Measure or Place walks the list.
    ASSERT(m_nodes.Count());
    m_nodes.Add(nullptr);
}

CLayout::SizeNode* CLayout::AddFrame(uint32_t code, uint32_t hPlace, uint32_t vPlace, bool flow) {
    return AddFrameNode(code, PlacementFlags(hPlace, vPlace, flow), Vec2{0, 0}, DIMS_MAX);
}

CLayout::SizeNode* CLayout::AddFrameNode(uint32_t code, uint32_t marginFlags, Vec2 dims, uint32_t dimsType) {
    ValidateMarginFlags(marginFlags);
    // The root has to be a group, because a walk must finish on the root's closing null and a
    // frame has none.
    ASSERT(m_nodes.Count() != 0);
    SizeNode* node = AddNode(CODE_FRAME, marginFlags, dims, dimsType);
    node->m_code = code;
    return node;
}

CLayout::SizeNode* CLayout::AddMargin(float amount, uint32_t hPlace, uint32_t vPlace) {
    // Flow is requested on both axes and InContext later keeps the parent's: a gap of 7 with codes
    // (0, 0) lies at the top in a column and at the left in a row.
    uint32_t marginFlags = PlacementFlags(hPlace, vPlace, true);
    ASSERT(marginFlags);
    ASSERT_MSG(!(marginFlags & (FILL_H | FILL_V)), "!IS_TRUE(marginFlags & (FILL_H | FILL_V))");
    SizeNode* node = AddNode(CODE_MARGIN, marginFlags, Vec2{0, 0}, DIMS_MAX);
    node->m_amount = amount;
    return node;
}

void CLayout::Clear() {
    // Closing entries are null and own nothing. Node pointers handed out earlier are invalid
    // afterwards; the frame id stays, so the list can be rebuilt at once.
    for (SizeNode* node : m_nodes) {
        if (!node)
            continue;
        node->~SizeNode();
        MemPoolFree(&s_pool, node);
    }
    m_nodes.SetCount(0);
}

uint32_t CLayout::MarginEdges(uint32_t flags) const {
    // The flow bits stay in the result, so callers still have to pick out the edges: LEFT | TOP |
    // FLOW_V gives TOP | FLOW_V.
    if (!(flags & FLOW_H))
        flags &= ~HORIZONTAL_MASK;
    if (!(flags & FLOW_V))
        flags &= ~VERTICAL_MASK;
    return flags;
}

bool CLayout::IsActive(const SizeNode* node) const {
    // Groups and gaps are always active, even a group whose children are all hidden.
    if (node->m_nodeType != CODE_FRAME || node->m_keepSpace)
        return true;
    uint32_t child = FrameGetChild(m_frameId, node->m_code);
    return child && FrameIsShown(child);
}

void CLayout::CheckEnd(uint32_t index) const {
    ASSERT(m_frameId);
    // Entries behind the root's closing null mean a second root or a surplus EndGroup.
    ASSERT(index == m_nodes.Count() - 1);
}

Vec2 CLayout::Measure(Vec2 maxDims) const {
    if (!m_nodes.Count())
        return {0, 0};
    ASSERT(m_frameId);
    ASSERT_MSG(m_nodes[m_nodes.Count() - 1] == nullptr, "*m_nodes.Top() == NULL");
    Vec2 limit = {maxDims.x != 0 ? maxDims.x : CTL_UNLIMITED, maxDims.y != 0 ? maxDims.y : CTL_UNLIMITED};
    uint32_t index = 0;
    Vec2 size = MeasureNode(&index, limit, FLOW_V);
    CheckEnd(index);
    return size;
}

Vec2 CLayout::MeasureNode(uint32_t* index, Vec2 maxDims, uint32_t context) const {
    const SizeNode* node = m_nodes[*index];
    uint32_t flags = InContext(node->m_marginFlags, context);
    // Returning without moving the index is correct because only frames can be inactive, and a
    // frame is a single entry.
    if (!IsActive(node))
        return {0, 0};
    Vec2 margins = {node->m_margins.x1 + node->m_margins.x2, node->m_margins.y1 + node->m_margins.y2};
    Vec2 localMax = maxDims;
    bool skipQuery = false;
    if (node->m_dimsType == DIMS_MAX) {
        localMax = {MathMinF(localMax.x, node->m_dims.x), MathMinF(localMax.y, node->m_dims.y)};
    } else if (node->m_dimsType == DIMS_FIXED) {
        // With both sizes fixed the child's answer could change nothing, so it is not asked. With
        // one fixed, that one replaces the limit on its axis and the content decides the other.
        skipQuery = node->m_dims.x != 0 && node->m_dims.y != 0;
        if (node->m_dims.x != 0 && node->m_dims.y == 0)
            localMax.x = node->m_dims.x;
        if (node->m_dims.y != 0 && node->m_dims.x == 0)
            localMax.y = node->m_dims.y;
    }
    localMax = {MathMaxF(localMax.x - margins.x, 0), MathMaxF(localMax.y - margins.y, 0)};
    Vec2 size = MeasureContent(index, node, flags, localMax, skipQuery);
    // Fixed dims of 40 by 0 give a width of 40 and the content's height; a minimum only raises a
    // smaller content.
    for (int axis = 0; axis < 2; ++axis) {
        float dims = axis ? node->m_dims.y : node->m_dims.x;
        float& value = axis ? size.y : size.x;
        if (node->m_dimsType == DIMS_FIXED && dims != 0)
            value = dims;
        else if (node->m_dimsType == DIMS_MIN && dims != 0)
            value = MathMaxF(value, dims);
    }
    // The result includes the margins; PlaceGroup relies on this and takes them off again.
    size = {size.x + margins.x, size.y + margins.y};
    // When the margins use up the whole limit, the node reports the space offered instead of more
    // than there is: 8 offered against margins of 10 gives 8.
    if (localMax.x == 0)
        size.x = maxDims.x;
    if (localMax.y == 0)
        size.y = maxDims.y;
    return size;
}

Vec2 CLayout::MeasureContent(uint32_t* index, const SizeNode* node, uint32_t flags, Vec2 localMax,
                             bool skipQuery) const {
    if (node->m_nodeType == CODE_FRAME) {
        Vec2 size = {0, 0};
        if (!skipQuery)
            FrameMeasure(&size, FrameGetChild(m_frameId, node->m_code), localMax);
        return size;
    }
    if (node->m_nodeType == CODE_MARGIN) {
        ASSERT(!skipQuery);
        // A gap has extent only along its parent's flow, and 0 across it or when centred.
        uint32_t edges = MarginEdges(flags);
        if (edges & (LEFT | RIGHT))
            return {node->m_amount, 0};
        if (edges & (BOTTOM | TOP))
            return {0, node->m_amount};
        return {0, 0};
    }
    bool row = node->m_nodeType == CODE_ROW;
    uint32_t context = ChildContext(node);
    Vec2 size = {0, 0};
    // The loop runs even with skipQuery, because it brings the index to the group's closing null;
    // only the total is dropped at the end.
    for (++*index; *index < m_nodes.Count() && m_nodes[*index]; ++*index) {
        const SizeNode* child = m_nodes[*index];
        if (row)
            ASSERT_MSG(child->m_marginFlags & HORIZONTAL_MASK, "node->m_marginFlags.TestBits(HORIZONTAL_MASK)");
        else
            ASSERT_MSG(child->m_marginFlags & VERTICAL_MASK, "node->m_marginFlags.TestBits(VERTICAL_MASK)");
        Vec2 childSize = MeasureNode(index, localMax, context);
        // Clamping keeps the space left from falling below 0: flowing widths of 60, 60 and 60
        // within 100 count as 60, 40 and 0.
        childSize = {MathMinF(childSize.x, localMax.x), MathMinF(childSize.y, localMax.y)};
        // A child without flow still counts across the group but adds nothing along it, since it
        // shares the space left instead of using it up.
        bool flows = (InContext(child->m_marginFlags, context) & context) != 0;
        if (row) {
            size.y = MathMaxF(size.y, childSize.y);
            if (flows) {
                size.x += childSize.x;
                localMax.x -= childSize.x;
                ASSERT_MSG(localMax.x >= 0.0f, "localMaxDims.x >= 0.0f");
            }
        } else {
            size.x = MathMaxF(size.x, childSize.x);
            if (flows) {
                size.y += childSize.y;
                localMax.y -= childSize.y;
                ASSERT_MSG(localMax.y >= 0.0f, "localMaxDims.y >= 0.0f");
            }
        }
    }
    ASSERT_MSG(*index < m_nodes.Count(), "node == NULL");
    return skipQuery ? Vec2{0, 0} : size;
}

void CLayout::Place(const MathRect& rect) const {
    if (!m_nodes.Count())
        return;
    ASSERT(m_frameId);
    ASSERT_MSG(m_nodes[m_nodes.Count() - 1] == nullptr, "*m_nodes.Top() == NULL");
    // PlaceNode cuts down the rectangle it is given, so it works on a copy.
    MathRect space = rect;
    uint32_t index = 0;
    PlaceNode(&index, &space, FLOW_V);
    CheckEnd(index);
}

void CLayout::PlaceNode(uint32_t* index, MathRect* rect, uint32_t context) const {
    ASSERT_MSG(MathRectIsValid(*rect), "MathRectIsValid(rect)");
    // `local` is cut step by step and finally becomes the space for the next sibling. `rect` must
    // keep its incoming edges until TakeFarMargins has read them. An inactive frame changes
    // neither.
    MathRect local = *rect;
    const SizeNode* node = m_nodes[*index];
    uint32_t flags = InContext(node->m_marginFlags, context);
    bool active = IsActive(node);
    if (active)
        TakeMargins(node, flags, &local);
    if (node->m_nodeType == CODE_FRAME) {
        if (active) {
            FrameMarginsParams params = {};
            Vec2 margins = {node->m_margins.x1 + node->m_margins.x2, node->m_margins.y1 + node->m_margins.y2};
            bool fixed = node->m_dimsType == DIMS_FIXED;
            SizeRule(node, fixed && (flags & FILL_H), node->m_dims.x, margins.x, FRAME_MARGINS_WIDTH,
                     FRAME_MARGINS_WIDTH_MAX, FRAME_MARGINS_WIDTH_MIN, &params.inputMask, &params.width);
            SizeRule(node, fixed && (flags & FILL_V), node->m_dims.y, margins.y, FRAME_MARGINS_HEIGHT,
                     FRAME_MARGINS_HEIGHT_MAX, FRAME_MARGINS_HEIGHT_MIN, &params.inputMask, &params.height);
            // Besides placing the child, this call takes a flowing child's extent off `local`; no
            // other step here does that for frames.
            FrameMarginsPlace(FrameGetChild(m_frameId, node->m_code), flags, &local, &params);
        }
    } else if (node->m_nodeType == CODE_MARGIN) {
        Adjust(node->m_amount, MarginEdges(flags) & EDGE_FLAGS, &local);
    } else {
        PlaceGroup(index, node, flags, &local);
    }
    if (active)
        TakeFarMargins(node, flags, *rect, &local);
    ASSERT_MSG(MathRectIsValid(local), "MathRectIsValid(localMargins)");
    *rect = local;
}

void CLayout::PlaceGroup(uint32_t* index, const SizeNode* node, uint32_t flags, MathRect* local) const {
    uint32_t context = ChildContext(node);
    // Measuring moves its index on to the closing null, so it gets a copy and the walk below still
    // starts at the group's own entry.
    uint32_t measureIndex = *index;
    Vec2 measured = MeasureNode(&measureIndex, Vec2{local->x2 - local->x1, local->y2 - local->y1}, context);
    Vec2 margins = {node->m_margins.x1 + node->m_margins.x2, node->m_margins.y1 + node->m_margins.y2};
    // The measured size can be smaller than the margins when space is short, so the content is
    // held at 0 and `fixedRect` stays valid.
    Vec2 content = {MathMaxF(measured.x - margins.x, 0), MathMaxF(measured.y - margins.y, 0)};
    // The children use up `fixedRect`, not the parent's space; `local` loses only the group's
    // content extent, below.
    MathRect fixedRect = Narrow(*local, flags, content);
    ASSERT(MathRectIsValid(fixedRect));
    for (++*index; *index < m_nodes.Count() && m_nodes[*index]; ++*index) {
        const SizeNode* child = m_nodes[*index];
        ASSERT_MSG(node->m_nodeType != CODE_ROW || (child->m_marginFlags & HORIZONTAL_MASK),
                   "thisNode->m_nodeType != CODE_ROW || IS_TRUE(node->m_marginFlags & HORIZONTAL_MASK)");
        ASSERT_MSG(node->m_nodeType != CODE_COLUMN || (child->m_marginFlags & VERTICAL_MASK),
                   "thisNode->m_nodeType != CODE_COLUMN || IS_TRUE(node->m_marginFlags & VERTICAL_MASK)");
        PlaceNode(index, &fixedRect, context);
    }
    ASSERT_MSG(*index < m_nodes.Count(), "node == NULL");
    // InContext left at most one flow bit, so one branch is enough. A filling group has no edge
    // bit and takes nothing off.
    if (flags & FLOW_V)
        Adjust(content.y, flags & (BOTTOM | TOP), local);
    else if (flags & FLOW_H)
        Adjust(content.x, flags & (LEFT | RIGHT), local);
}

}  // namespace Ui
