// Implements sightbuild.h.
#include "engine/map/sightbuild.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "engine/map/props/props.h"
#include "engine/map/zones/zones.h"
#include "engine/model/model.h"

namespace {

// Turns the placements of props and ground cover into the three byte buffers of a SightBuilt:
// models, placements and tree nodes. Builder collects the placements and shares one SolidModel
// among those of the same name. The solids are then read, each placement's ground rectangle is
// measured from their corners, and InsertSight files it in a tree that halves the map on x and y
// in turn. Four walks over the finished tree write the result, and their order matters: a
// placement record holds its model's offset, a node holds placement indices, and child offsets are
// known once all nodes are written.
const uint32_t UNSET = 0xFFFFFFFF;
const uint32_t LEAF_PLACEMENTS = 5;
// Placements of no area fit every quarter: the tree stops splitting here.
const uint32_t MAX_DEPTH = 24;
// Slack for the corner test: a corner lies on planes of its own solid, and rounding may put it
// slightly outside them.
const float PLANE_TOLERANCE = 0.01f;
const float MIN_DETERMINANT = 0.01f;
const double MIN_INVERSE_DETERMINANT = 1e-8;
const uint32_t SOLID_FLAG_BITS = 0x0F;

// A point p is inside where n.p + d <= 0, so x <= 10 is stored as 1, 0, 0, -10. LoadSolids copies
// file records straight into this struct and WriteModel writes it out raw, so its size and member
// order are part of the data format.
struct Plane {
    float n[3];
    float d;
};

struct Solid {
    uint32_t flags;
    std::vector<Plane> planes;
};

// Owned by Builder::byName and shared by the placements of one name. byteOffset stays UNSET until
// WriteModel has written the model.
struct SolidModel {
    HFile file = nullptr;
    uint32_t byteOffset = UNSET;
    std::vector<Solid> solids;
    bool measured = false;
    std::vector<Vec3> vertices;  // model space; empty when a solid has none

    // A copy would close the same handle again, so models are held by unique_ptr and passed by
    // pointer.
    ~SolidModel() { HandleCloseSafe(file); }
};

// bounds is x0, y0, x1, y1 in world space, filled by PlacementBounds. rows maps model space to
// world space with the translation in the fourth column. index stays UNSET until the placement's
// record is written.
struct BuildPlacement {
    uint32_t index = UNSET;
    SolidModel* model;
    float bounds[4];
    float rows[3][4];
    uint32_t id;
};

// Has both children or neither. split is a world coordinate, on x at even depths and on y at odd
// ones, and is set for leaves too. models does not own its entries, and other nodes may list the
// same placement.
struct TreeNode {
    std::unique_ptr<TreeNode> children[2];
    uint32_t byteOffset = UNSET;
    float split;
    float rect[4];
    std::vector<BuildPlacement*> models;
};

// Folds A to Z alone, so the key does not depend on the locale.
std::wstring FoldName(const wchar_t* name) {
    std::wstring folded(name);
    for (wchar_t& ch : folded) {
        if (ch >= L'A' && ch <= L'Z')
            ch = wchar_t(ch - L'A' + L'a');
    }
    return folded;
}

Vec3 Cross(const float a[3], const float b[3]) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float DotRow(const float a[3], const Vec3& b) {
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}

// Solves the three plane equations by Cramer's rule; fails when two planes are nearly parallel or
// all three nearly share a direction. Planes x = 10, y = 10 and z = 0 give det 1 and the corner
// (10, 10, 0).
bool Intersect(const Plane& p1, const Plane& p2, const Plane& p3, Vec3* out) {
    Vec3 c23 = Cross(p2.n, p3.n), c31 = Cross(p3.n, p1.n), c12 = Cross(p1.n, p2.n);
    float det = DotRow(p1.n, c23);
    if (std::fabs(det) < MIN_DETERMINANT)
        return false;
    *out = {-(p1.d * c23.x + p2.d * c31.x + p3.d * c12.x) / det, -(p1.d * c23.y + p2.d * c31.y + p3.d * c12.y) / det,
            -(p1.d * c23.z + p2.d * c31.z + p3.d * c12.z) / det};
    return true;
}

// The corners of every solid of the model, once.
void MeasureModel(SolidModel* model) {
    // Set before the work, so a model that ends up without vertices is not measured again for its
    // next placement.
    model->measured = true;
    std::vector<Vec3> all;
    for (const Solid& solid : model->solids) {
        size_t before = all.size();
        const std::vector<Plane>& planes = solid.planes;
        // Tries each triple of planes as a corner. Where more than three planes meet the same
        // corner is found repeatedly, which leaves the bounds unchanged.
        for (size_t i = 0; i < planes.size(); ++i)
            for (size_t j = i + 1; j < planes.size(); ++j)
                for (size_t k = j + 1; k < planes.size(); ++k) {
                    Vec3 p;
                    if (!Intersect(planes[i], planes[j], planes[k], &p))
                        continue;
                    bool within = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                    // A triple can meet outside the solid; the point counts only if it is behind
                    // every plane.
                    for (const Plane& plane : planes)
                        within = within && DotRow(plane.n, p) + plane.d <= PLANE_TOLERANCE;
                    if (within)
                        all.push_back(p);
                }
        if (all.size() == before)
            return;  // a solid without a corner: the model blocks nothing
    }
    model->vertices = std::move(all);
}

// Takes the ground rectangle of the transformed corners; height plays no part. False means the
// placement must not be filed: its model has no corners or the rectangle is not finite.
bool PlacementBounds(BuildPlacement* placement) {
    SolidModel* model = placement->model;
    if (!model->measured)
        MeasureModel(model);
    if (model->vertices.empty())
        return false;
    float* b = placement->bounds;
    // Starting inverted at infinity, the rectangle fails the final check unless real numbers
    // replace all four sides.
    b[0] = b[1] = std::numeric_limits<float>::infinity();
    b[2] = b[3] = -std::numeric_limits<float>::infinity();
    const float(*r)[4] = placement->rows;
    for (const Vec3& v : model->vertices) {
        float x = r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z + r[0][3];
        float y = r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z + r[1][3];
        b[0] = std::fmin(b[0], x);
        b[1] = std::fmin(b[1], y);
        b[2] = std::fmax(b[2], x);
        b[3] = std::fmax(b[3], y);
    }
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

float Area(const float r[4]) {
    ASSERT_MSG(r[2] >= r[0] && r[3] >= r[1], "MathRectIsValid(rect)");
    return (r[2] - r[0]) * (r[3] - r[1]);
}

void InsertSight(TreeNode* node, BuildPlacement* placement, uint32_t axis, uint32_t depth);

// A rectangle that only touches the split goes to one side, and one of no width lying on it goes
// to child 1. With split 0, x from -10 to 10 goes to both children, so one placement can be listed
// in several nodes.
void InsertChildren(TreeNode* node, BuildPlacement* placement, uint32_t axis, uint32_t depth) {
    ASSERT_MSG(node->children[0] && node->children[1], "node->children[0] && node->children[1]");
    float lo = placement->bounds[axis], hi = placement->bounds[axis + 2];
    if (node->split <= lo) {
        InsertSight(node->children[1].get(), placement, axis ^ 1, depth + 1);
    } else if (node->split >= hi) {
        InsertSight(node->children[0].get(), placement, axis ^ 1, depth + 1);
    } else {
        InsertSight(node->children[0].get(), placement, axis ^ 1, depth + 1);
        InsertSight(node->children[1].get(), placement, axis ^ 1, depth + 1);
    }
}

void Split(TreeNode* node, uint32_t axis, uint32_t depth) {
    const float* r = node->rect;
    for (int c = 0; c < 2; ++c) {
        auto child = std::make_unique<TreeNode>();
        std::memcpy(child->rect, r, sizeof(child->rect));
        // Child 0 keeps the low half and child 1 the high half. For x from -4096 to 4096 split at
        // 0, child 0 gets rect[2] = 0 and child 1 gets rect[0] = 0.
        child->rect[axis + (c ? 0 : 2)] = node->split;
        // The children split on the other axis, at their middle.
        uint32_t other = axis ^ 1;
        child->split = (child->rect[other] + child->rect[other + 2]) / 2.0f;
        node->children[c] = std::move(child);
    }
    // Everything listed so far moves down, including placements large enough to have stayed had
    // the children already existed.
    std::vector<BuildPlacement*> listed = std::move(node->models);
    node->models.clear();
    for (BuildPlacement* placement : listed)
        InsertChildren(node, placement, axis, depth);
}

void InsertSight(TreeNode* node, BuildPlacement* placement, uint32_t axis, uint32_t depth) {
    float nodeArea = Area(node->rect);
    float area = Area(placement->bounds);
    bool crowded = node->children[0] || node->models.size() >= LEAF_PLACEMENTS;
    // A placement above a quarter of the node's area stays here, as splitting would mostly
    // duplicate it. On a map 8192 wide and deep the quarter is 16777216: a 4200 by 4200 slab
    // (17640000) stays at the root, a 20 by 20 cube goes down.
    if (crowded && !(nodeArea * 0.25f < area) && depth < MAX_DEPTH) {
        if (!node->children[0])
            Split(node, axis, depth);
        InsertChildren(node, placement, axis, depth);
    } else {
        node->models.push_back(placement);
    }
}

// Node, then the child-1 subtree, then the child-0 subtree.
template <typename Visit>
void Walk(TreeNode* root, Visit visit) {
    std::vector<TreeNode*> stack = {root};
    while (!stack.empty()) {
        TreeNode* node = stack.back();
        stack.pop_back();
        visit(node);
        if (node->children[0]) {
            ASSERT_MSG(node->children[1], "m_ptr->children[1]");
            // The stack is last in, first out, so child 1 is visited right after its parent. The
            // passes that write share this order.
            stack.push_back(node->children[0].get());
            stack.push_back(node->children[1].get());
        }
    }
}

// Copies the value's bytes as they lie in memory, so T must be plain data without pointers.
template <typename T>
void Append(TArray<uint8_t>* out, const T& value) {
    out->AddRange(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
}

// Overwrites four bytes that must already have been appended at that offset.
void Patch(TArray<uint8_t>* out, uint32_t at, uint32_t value) {
    std::memcpy(out->Ptr() + at, &value, 4);
}

// Writes the solid count, a table of solid offsets, then per solid its flags, plane count and
// planes. One solid of six planes takes 4 + 4 + 8 + 96 = 112 bytes.
void WriteModel(SolidModel* model, TArray<uint8_t>* out) {
    model->byteOffset = out->Count();
    ASSERT_MSG(!model->solids.empty(), "model.solids.Count()");
    Append(out, uint32_t(model->solids.size()));
    uint32_t offsets = out->Count();
    for (size_t i = 0; i < model->solids.size(); ++i)
        Append(out, uint32_t(0));
    for (size_t i = 0; i < model->solids.size(); ++i) {
        const Solid& solid = model->solids[i];
        // Offsets count from the start of the whole buffer, not from this model, and are known
        // only once the earlier solids are written.
        Patch(out, offsets + 4 * uint32_t(i), out->Count());
        ASSERT_MSG(!solid.planes.empty(), "solid.planes.Count()");
        Append(out, solid.flags);
        Append(out, uint32_t(solid.planes.size()));
        out->AddRange(reinterpret_cast<const uint8_t*>(solid.planes.data()),
                      uint32_t(solid.planes.size() * sizeof(Plane)));
    }
}

// The affine inverse of the model-to-world rows; rows of a singular placement stay as they are.
void InverseRows(const float r[3][4], float out[3][4]) {
    double a = r[0][0], b = r[0][1], c = r[0][2], d = r[1][0], e = r[1][1], f = r[1][2], g = r[2][0], h = r[2][1],
           i = r[2][2];
    double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A uniform scale s gives a determinant of s cubed: 0.01 gives 1e-6 and is inverted, 0.002
    // gives 8e-9 and is copied.
    if (det <= MIN_INVERSE_DETERMINANT) {
        std::memcpy(out, r, sizeof(float) * 12);
        return;
    }
    double inv[3][3] = {{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
    for (int row = 0; row < 3; ++row) {
        double t = 0;
        for (int col = 0; col < 3; ++col) {
            out[row][col] = float(inv[row][col]);
            t += inv[row][col] * r[col][3];
        }
        // The inverse translation is the old one passed through the inverse and negated: x = 2m +
        // 10 becomes m = 0.5x - 5. out must not overlap r, whose fourth column is still read for
        // later rows.
        out[row][3] = float(-t);
    }
}

// Owns the models and placements that the tree points to, so it must outlive every walk.
// Placements are allocated singly to keep their addresses while the vector grows.
struct Builder {
    std::unordered_map<std::wstring, std::unique_ptr<SolidModel>> byName;
    std::vector<SolidModel*> models;  // in creation order
    std::vector<std::unique_ptr<BuildPlacement>> placements;

    void Add(const wchar_t* modelName, const Vec3& p, const Vec3& f, const Vec3& u, float scale, uint32_t id) {
        auto placement = std::make_unique<BuildPlacement>();
        placement->model = ModelOf(modelName);
        const float position[3] = {p.x, p.y, p.z};
        const float forward[3] = {f.x, f.y, f.z};
        const float up[3] = {u.x, u.y, u.z};
        ModelCalcAxes(position, forward, up, scale, placement->rows);
        placement->id = id;
        placements.push_back(std::move(placement));
    }

    SolidModel* ModelOf(const wchar_t* name) {
        std::unique_ptr<SolidModel>& slot = byName[FoldName(name)];
        // A model whose file does not open keeps its slot with a null file, so it is not tried
        // again; it gets no solids and its placements are skipped.
        if (!slot) {
            slot = std::make_unique<SolidModel>();
            uint32_t error = 0;
            slot->file = ModelOpenCollisionData(name, &error);
            models.push_back(slot.get());
        }
        return slot.get();
    }
};

void LoadSolids(SolidModel* model) {
    TArray<uint32_t> flags, counts;
    TArray<ModelFileRecord> planes;
    ModelFileGetPlanes(model->file, &flags, &counts, &planes);
    ASSERT_MSG(flags.Count() == counts.Count(), "flags.Count() == planeCounts.Count()");
    uint32_t next = 0;
    for (uint32_t s = 0; s < flags.Count(); ++s) {
        Solid solid;
        solid.flags = flags[s] & SOLID_FLAG_BITS;
        // The planes of all solids lie in one list, consumed in order. If the counts ask for more
        // than there are, later solids stay short or empty; an empty one has no corner, so
        // MeasureModel keeps the model out of the tree.
        for (uint32_t k = 0; k < counts[s] && next < planes.Count(); ++k, ++next) {
            Plane plane;
            std::memcpy(&plane, &planes[next], sizeof(plane));
            solid.planes.push_back(plane);
        }
        model->solids.push_back(std::move(solid));
    }
}

}  // namespace

void SightBuild(const Props* props, CZones* zones, const float rect[4], SightBuilt* built) {
    TreeNode root;
    std::memcpy(root.rect, rect, sizeof(root.rect));
    // The root splits on x, matching the axis 0 passed to InsertSight below.
    root.split = (rect[0] + rect[2]) / 2.0f;
    Builder builder;
    if (props) {
        TArray<PropPlacement> placements{16384};
        PropsGetPlacements(props, &placements);
        for (const PropPlacement& p : placements) {
            if (!(p.flags & PROP_FLAG_NO_SIGHT))
                builder.Add(p.modelName, p.position, p.forward, p.up, p.scale, p.id);
        }
    }
    if (zones) {
        // Ground cover is filed facing y whatever its turn about its up axis, which changes little
        // of what it hides.
        const uint32_t SIGHT_LEVEL = 1;
        const uint32_t NO_ID = 0xFFFFFFFF;
        TArray<ZonePlacement> placements{16384};
        ZonesGetPlacements(zones, SIGHT_LEVEL, true, &placements);
        for (const ZonePlacement& p : placements)
            builder.Add(p.name, p.position, {0.0f, 1.0f, 0.0f}, p.up, p.scale, NO_ID);
    }
    for (SolidModel* model : builder.models) {
        if (model->file)
            LoadSolids(model);
    }
    for (const std::unique_ptr<BuildPlacement>& placement : builder.placements) {
        if (!placement->model->solids.empty() && PlacementBounds(placement.get()))
            InsertSight(&root, placement.get(), 0, 0);
    }
    // Writes a model when a node first lists a placement of it; models that no node lists are left
    // out.
    Walk(&root, [&](TreeNode* node) {
        for (BuildPlacement* placement : node->models) {
            if (placement->model->byteOffset == UNSET)
                WriteModel(placement->model, &built->models);
        }
    });
    // A placement listed in several nodes gets one record, numbered at its first visit.
    Walk(&root, [&](TreeNode* node) {
        for (BuildPlacement* placement : node->models) {
            if (placement->index != UNSET)
                continue;
            ASSERT_MSG(built->placements.Count() % sizeof(StPlacement) == 0,
                       "buffer->Count() % sizeof(StPlacement) == 0");
            placement->index = built->placements.Count() / sizeof(StPlacement);
            StPlacement out;
            out.model = placement->model->byteOffset;
            InverseRows(placement->rows, out.rows);
            out.id = placement->id;
            Append(&built->placements, out);
        }
    });
    // A node is two child offsets, the split, the list length and the indices: 16 bytes plus 4 per
    // placement. A child offset left at 0 means no child, since offset 0 is the root.
    Walk(&root, [&](TreeNode* node) {
        ASSERT_MSG(node->byteOffset == UNSET, "node->byteOffset == (unsigned)-1");
        node->byteOffset = built->nodes.Count();
        Append(&built->nodes, uint32_t(0));
        Append(&built->nodes, uint32_t(0));
        Append(&built->nodes, node->split);
        Append(&built->nodes, uint32_t(node->models.size()));
        for (const BuildPlacement* placement : node->models)
            Append(&built->nodes, placement->index);
    });
    Walk(&root, [&](TreeNode* node) {
        ASSERT_MSG(node->byteOffset != UNSET, "node->byteOffset != (unsigned)-1");
        for (int c = 0; c < 2; ++c) {
            if (node->children[c])
                Patch(&built->nodes, node->byteOffset + 4 * c, node->children[c]->byteOffset);
        }
    });
}
