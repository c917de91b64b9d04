// Implements zoneclusterpack.h.
#include "engine/map/zones/zoneclusterpack.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/zones/zonedefs.h"

namespace {

const uint32_t CLASSES = 17;  // 8 x 8 up to 2048 x 2048
const uint32_t ROOT_CLASS = CLASSES - 1;

struct PackNode {
    uint32_t x;
    uint32_t y;
};

}  // namespace

uint32_t ZoneClusterTextureClass(uint32_t width, uint32_t height) {
    bool sized = width >= 8 && width <= 512 && height >= 8 && height <= 512 && height <= width && width <= 2 * height;
    return sized ? uint32_t(std::bit_width(width * height) - 1) - 6 : 0;
}

void ZoneClusterPackTextures(uint32_t count, const uint32_t (*sizes)[2], uint32_t atlas[2], uint32_t (*positions)[2]) {
    ASSERT_MSG(count <= 0xFFFF, "count <= 0xFFFF");  // the sort key keeps the index in 16 bits
    atlas[0] = atlas[1] = 0;
    if (!count)
        return;
    uint32_t counts[CLASSES] = {};
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = ZoneClusterTextureClass(sizes[i][0], sizes[i][1]);
        ++counts[c];
        order[i] = c << 16 | i;
    }
    // Each class needs a node of the next for every pair of its nodes.
    for (uint32_t k = 0; k < ROOT_CLASS; ++k)
        counts[k + 1] += (counts[k] + 1) / 2;
    if (counts[ROOT_CLASS] > 1) {
        LogMsg(2, "Maximum groundcover texture budget exceeded");
        for (uint32_t i = 0; i < count; ++i)
            positions[i][0] = positions[i][1] = 0;
        atlas[0] = atlas[1] = ZONE_ATLAS_MAX;
        return;
    }
    uint32_t root = ROOT_CLASS;
    while (root > 0 && counts[root - 1] == 1)
        --root;
    std::sort(order.begin(), order.end(), [](uint32_t a, uint32_t b) { return a > b; });

    // Level by level from the root: the nodes of class k take those of class k - 1 as children,
    // two each while any remain; a node without children holds the next texture.
    std::vector<PackNode> nodes = {{0, 0}}, children;
    uint32_t next = 0;
    for (uint32_t k = root;; --k) {
        uint32_t width, height;
        ZoneTextureSize(k, &width, &height);
        uint32_t below = k ? counts[k - 1] : 0;
        children.clear();
        for (const PackNode& node : nodes) {
            if (children.size() < below) {
                children.push_back(node);
                if (children.size() < below)
                    children.push_back(k % 2 ? PackNode{node.x + width / 2, node.y} : PackNode{node.x, node.y + height / 2});
                continue;
            }
            uint32_t texture = order[next++] & 0xFFFF;
            positions[texture][0] = node.x;
            positions[texture][1] = node.y;
        }
        if (!k)
            break;
        nodes.swap(children);
    }
    ZoneTextureSize(root, &atlas[0], &atlas[1]);
}
