// The march of gmmapfrontierint.h: the field's zero lines over a raster, as chains of intercepts.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "ui/game/map/gmmapfrontierint.h"

namespace {

// One raster column's latest sample and the intercepts it leaves to the next row and column.
struct RasterEntry {
    GmMapIntercept* right;
    GmMapIntercept* top;
    GmMapFrontierSample sample;
};

GmMapIntercept* InterceptCreate(GmMapFrontierChains* chains, Vec2 position, const GmMapFrontierSample& from,
                                const GmMapFrontierSample& to, float t) {
    GmMapIntercept* node = MemNewObject<GmMapIntercept>(__FILE__, __LINE__);
    node->position = position;
    node->gradient = {from.gradient.x + (to.gradient.x - from.gradient.x) * t,
                      from.gradient.y + (to.gradient.y - from.gradient.y) * t};
    node->opposing = from.opposing + (to.opposing - from.opposing) * t;
    chains->nodes.Add(node);
    return node;
}

// Where the field crosses zero between `from` and `to`; a sample of exactly 0 is no crossing.
bool Crossing(const GmMapFrontierSample& from, const GmMapFrontierSample& to, float* t) {
    if (!(from.value * to.value < 0))
        return false;
    *t = -from.value / (to.value - from.value);
    return true;
}

void LinkAfter(GmMapIntercept* node, GmMapIntercept* target) {
    node->prev = target;
    target->next = node;
}

// Joins the chains that end in `bottom` and `left` where they meet in a cell.
void JoinChains(GmMapIntercept* bottom, GmMapIntercept* left) {
    if (bottom->IsTail()) {
        if (left->IsTail()) {
            // Both chains end here: the bottom chain, reversed, continues the left one.
            GmMapIntercept* target = left;
            for (GmMapIntercept* node = bottom; node;) {
                GmMapIntercept* older = node->prev;
                LinkAfter(node, target);
                node->next = nullptr;
                target = node;
                node = older;
            }
            return;
        }
        ASSERT_MSG(left->IsHead(), "targetHead->IsHead()");
        LinkAfter(left, bottom);
        return;
    }
    ASSERT_MSG(bottom->IsHead(), "IsHead()");
    if (left->IsTail()) {
        LinkAfter(bottom, left);
        return;
    }
    // Both chains start here: the bottom chain, reversed, leads into the left one.
    GmMapIntercept* target = left;
    for (GmMapIntercept* node = bottom; node;) {
        GmMapIntercept* later = node->next;
        LinkAfter(target, node);
        node->prev = nullptr;
        target = node;
        node = later;
    }
}

// Links cell's incoming intercepts (`bottom`, `left`) with its new ones (`*right`, `*top`), which
// stay in their slots as the cell's outgoing intercepts; a new chain's hook goes to `hooks`.
void LinkCell(GmMapIntercept* bottom, GmMapIntercept* left, GmMapIntercept* right, GmMapIntercept* top,
              TArray<GmMapIntercept*>* hooks) {
    ASSERT_MSG(!right || !right->IsLinked(), "!rightIntercept || !rightIntercept->IsLinked()");
    ASSERT_MSG(!top || !top->IsLinked(), "!topIntercept || !topIntercept->IsLinked()");
    if (!bottom && !left && !right && !top)
        return;
    if (bottom && left) {
        JoinChains(bottom, left);
    } else if (bottom || left) {
        GmMapIntercept* incoming = bottom ? bottom : left;
        if (!right && !top)
            return;
        GmMapIntercept* out = right ? right : top;
        if (incoming->IsTail())
            LinkAfter(out, incoming);
        else
            LinkAfter(incoming, out);
        // The outgoing one continues the chain; what remains starts a chain of its own.
        if (out == right)
            right = nullptr;
        else
            top = nullptr;
    }
    if (!right && !top)
        return;
    if (right && top)
        LinkAfter(right, top);
    GmMapIntercept* hook = top ? top : right;
    ASSERT_MSG(hook, "chainHook");
    hooks->Add(hook);
}

// The chain's head, or for a closed loop its lowest-addressed node, so every hook of one chain
// comes to the same node.
GmMapIntercept* ChainCanonical(GmMapIntercept* hook) {
    GmMapIntercept* lowest = hook;
    GmMapIntercept* node = hook;
    for (; node->prev; node = node->prev) {
        if (node->prev == hook)
            return lowest;
        if (reinterpret_cast<uintptr_t>(node->prev) < reinterpret_cast<uintptr_t>(lowest))
            lowest = node->prev;
    }
    return node;
}

void NormaliseHooks(TArray<GmMapIntercept*>* hooks) {
    for (GmMapIntercept*& hook : *hooks)
        hook = ChainCanonical(hook);
    auto byAddress = [](GmMapIntercept* a, GmMapIntercept* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    std::sort(hooks->begin(), hooks->end(), byAddress);
    GmMapIntercept** last = std::unique(hooks->begin(), hooks->end());
    hooks->SetCount(uint32_t(last - hooks->begin()));
}

}  // namespace

void GmMapFrontierMarch(const GmMapFrontierField* field, uint32_t faction, const GmMapFrontierRaster& raster,
                        GmMapFrontierChains* chains) {
    ASSERT_MSG(chains, "chainHooks");
    const float cell = field->cellSize;
    TArray<RasterEntry> row;
    row.SetCount(raster.columns + 1);
    row.ZeroRange(0, raster.columns + 1);
    for (uint32_t i = 0; i < raster.rows; ++i) {
        const float y = raster.y0 + float(i + 1) * cell;
        for (uint32_t j = 0; j < raster.columns; ++j) {
            const float x = raster.x0 + float(j + 1) * cell;
            const GmMapFrontierSample sample = GmMapFrontierSampleField(field, faction, {x, y});
            // `below` is the previous row's sample at this x, `left` this row's previous sample.
            const RasterEntry below = row[j + 1];
            const RasterEntry& left = row[j];
            GmMapIntercept* right = nullptr;
            GmMapIntercept* top = nullptr;
            float t;
            if (Crossing(below.sample, sample, &t))
                right = InterceptCreate(chains, {x, y - (1 - t) * cell}, below.sample, sample, t);
            if (Crossing(left.sample, sample, &t))
                top = InterceptCreate(chains, {x - (1 - t) * cell, y}, left.sample, sample, t);
            LinkCell(below.top, left.right, right, top, &chains->hooks);
            row[j + 1] = {right, top, sample};
        }
    }
    NormaliseHooks(&chains->hooks);
}

void GmMapFrontierChainsFree(GmMapFrontierChains* chains) {
    for (GmMapIntercept* node : chains->nodes)
        MemDeleteObject(node);
    chains->nodes.Clear();
    chains->hooks.Clear();
}
