// Row and column layout: a panel describes how its children sit in nested rows and columns as a
// flat list of nodes (groups opened and closed like brackets, child frames by child code, fixed
// gaps), then measures the size it needs on message 52 and places the children on message 51.
// Nothing is kept between passes: each recomputes everything from the list and the children's
// state. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

namespace Ui {

class CLayout {
public:
    // Placement flags of a node.
    static const uint32_t BOTTOM = 0x01;
    static const uint32_t CENTER = 0x02;
    static const uint32_t LEFT = 0x04;
    static const uint32_t RIGHT = 0x08;
    static const uint32_t TOP = 0x10;
    static const uint32_t FILL_H = 0x20;
    static const uint32_t FILL_V = 0x40;
    static const uint32_t FLOW_H = 0x80;  // consumes its width from the space left in its row
    static const uint32_t FLOW_V = 0x100;
    static const uint32_t HORIZONTAL_MASK = 0x2E;
    static const uint32_t VERTICAL_MASK = 0x53;

    // Node types.
    static const uint32_t CODE_COLUMN = 0;
    static const uint32_t CODE_FRAME = 1;
    static const uint32_t CODE_MARGIN = 2;
    static const uint32_t CODE_ROW = 3;

    // Dims types: the node gets at most, at least, respectively exactly its dims.
    static const uint32_t DIMS_MAX = 0;
    static const uint32_t DIMS_MIN = 1;
    static const uint32_t DIMS_FIXED = 2;

    // One entry of the list; groups, frames and gaps alike.
    class SizeNode {
    public:
        virtual ~SizeNode() = default;
        // A size limit whose meaning `dimsType` gives; for DIMS_MAX a component of 0 or less
        // means none.
        virtual void SetMaxDims(Vec2 dims, uint32_t dimsType);
        // The margins around the node: x1 left, y1 bottom, x2 right, y2 top.
        virtual void SetMargins(const MathRect& margins);
        // Whether a hidden frame keeps its space.
        virtual void SetKeepSpace(bool keep);

        uint32_t m_code = 0;  // child code of a frame node
        float m_amount = 0;   // size of a gap
        Vec2 m_dims = {0, 0};
        uint32_t m_dimsType = DIMS_MAX;
        bool m_keepSpace = false;
        MathRect m_margins = {0, 0, 0, 0};
        uint32_t m_marginFlags = 0;
        uint32_t m_nodeType = CODE_COLUMN;
    };

    CLayout();
    virtual ~CLayout();
    CLayout(const CLayout&) = delete;
    CLayout& operator=(const CLayout&) = delete;

    // The frame whose children the frame nodes name.
    void SetFrame(uint32_t frameId);

    // The placement flags of placement codes: hPlace 0 left, 1 centred, 2 right, 3 full width;
    // vPlace 0 top, 1 centred, 2 bottom, 3 full height; with `flow` the node consumes its extent
    // along each axis it is not centred on. Other codes are fatal.
    static uint32_t PlacementFlags(uint32_t hPlace, uint32_t vPlace, bool flow);

    // Fatal unless `marginFlags` has a bit of each axis and no contradicting pair.
    static void ValidateMarginFlags(uint32_t marginFlags);

    // Opens a column (children stacked vertically), respectively a row; close it with EndGroup.
    SizeNode* BeginColumn(uint32_t hPlace, uint32_t vPlace, bool flow);
    SizeNode* BeginRow(uint32_t hPlace, uint32_t vPlace, bool flow);
    SizeNode* AddColumnNode(uint32_t marginFlags, Vec2 dims, uint32_t dimsType);
    SizeNode* AddRowNode(uint32_t marginFlags, Vec2 dims, uint32_t dimsType);
    void EndGroup();

    // The child with `code`, inside a group.
    SizeNode* AddFrame(uint32_t code, uint32_t hPlace, uint32_t vPlace, bool flow);
    SizeNode* AddFrameNode(uint32_t code, uint32_t marginFlags, Vec2 dims, uint32_t dimsType);

    // A gap of `amount` on the side the codes name; it may not fill.
    SizeNode* AddMargin(float amount, uint32_t hPlace, uint32_t vPlace);

    // Empties the list.
    void Clear();

    // The size the children need within `maxDims` (a component of 0: no limit); (0, 0) when empty.
    Vec2 Measure(Vec2 maxDims) const;

    // Places every child inside `rect` of the frame's client area; nothing when empty.
    void Place(const MathRect& rect) const;

    // The edges a gap's `flags` act on: the horizontal bits only with FLOW_H, the vertical ones
    // only with FLOW_V.
    virtual uint32_t MarginEdges(uint32_t flags) const;

private:
    SizeNode* AddNode(uint32_t type, uint32_t marginFlags, Vec2 dims, uint32_t dimsType);
    bool IsActive(const SizeNode* node) const;
    Vec2 MeasureNode(uint32_t* index, Vec2 maxDims, uint32_t context) const;
    Vec2 MeasureContent(uint32_t* index, const SizeNode* node, uint32_t flags, Vec2 localMax, bool skipQuery) const;
    void PlaceNode(uint32_t* index, MathRect* rect, uint32_t context) const;
    void PlaceGroup(uint32_t* index, const SizeNode* node, uint32_t flags, MathRect* local) const;
    void CheckEnd(uint32_t index) const;

    uint32_t m_frameId = 0;
    TArray<SizeNode*> m_nodes;
};

}  // namespace Ui
