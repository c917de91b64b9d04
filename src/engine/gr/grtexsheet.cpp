// Texture sheets of grtexsheet.h and their rectangle packer.
#include "engine/gr/grtexsheet.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/pool.h"
#include "base/rtl/prop.h"
#include "engine/gr/img/imgblt.h"

// Cuts one shared texture into rectangles, tracked by a binary tree whose leaves are the free and
// used areas. An allocation finds or splits off an exact leaf, copies an image in if given, and
// answers a new texture object over the shared data. A SheetRecord ties that object to its leaf
// through the release callback, so destroying the texture frees the leaf and merges it with free
// neighbours. Sheet and textures may go in either order: a dying sheet clears the sheet pointer of
// its live records, which are then deleted with their textures.
struct SheetRecord;

// The binary-tree rectangle packer of a sheet.
class CIGrRectangleSheet {
public:
    // A node has either two children or none. The children divide their parent's rectangle exactly
    // along one axis, and `used` is set on leaves only.
    struct Node {
        static const uint32_t GUARD_VALUE = 0xC4EE1C4E;
        uint32_t guardValue;
        Node* parent;
        Node* child[2];
        uint32_t used;
        uint32_t x0, y0, x1, y1;  // x1 and y1 exclusive

        uint32_t Width() const { return x1 - x0; }
        uint32_t Height() const { return y1 - y0; }
    };
};

using Node = CIGrRectangleSheet::Node;

class CIGrTextureSheet : public CHandleObject {
public:
    CIGrTextureSheet(const Coord2u& dims, uint32_t format, uint32_t flags);
    ~CIGrTextureSheet() override;

    Coord2u m_dims;
    uint32_t m_format;
    uint32_t m_flags;
    uint32_t m_totalTexels;
    // The total less the areas of all allocated leaves. The free texels may be scattered, so a
    // request below this count can still fail.
    uint32_t m_freeTexels;
    Node* m_root;
    MemPool m_pool;
    // Made by SheetData when first needed; the sheet holds one reference to it.
    CIGrTexture* m_texture = nullptr;
    TList<SheetRecord> m_records;
    // Records whose textures have gone, kept for reuse by later allocations. Live ones are in
    // m_records instead.
    TArray<SheetRecord*> m_freeRecords{64};
};

// Not in the file's anonymous namespace: the sheet class, which links by name, keeps arrays of them.
struct SheetRecord {
    TLink<SheetRecord> link;
    // Null while the record waits in m_freeRecords.
    Node* node = nullptr;
    // Null once the sheet has been destroyed before the record's texture.
    CIGrTextureSheet* sheet = nullptr;
};

namespace {

Node* NewNode(CIGrTextureSheet* sheet, Node* parent, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    Node* node = static_cast<Node*>(MemPoolAlloc(&sheet->m_pool, sizeof(Node), "CIGrRectangleSheet::Node"));
    *node = {Node::GUARD_VALUE, parent, {nullptr, nullptr}, 0, x0, y0, x1, y1};
    return node;
}

// Called before a node is searched, freed or merged, to catch a pointer that does not lead to a
// live node.
void CheckGuard(const Node* node) {
    ASSERT_MSG(node->guardValue == Node::GUARD_VALUE, "node->guardValue == Node::GUARD_VALUE");
}

// A free leaf of exactly w x h under `node`, splitting leaves on the way; marked used unless probing.
Node* Insert(CIGrTextureSheet* sheet, Node* node, uint32_t w, uint32_t h, bool probe) {
    CheckGuard(node);
    if (node->child[0]) {
        ASSERT(node->child[1]);
        // Rows of the same height pack together.
        int first = h == node->child[0]->Height() ? 0 : 1;
        if (Node* found = Insert(sheet, node->child[first], w, h, probe))
            return found;
        // The height match only sets the order of search; the other child is still tried before
        // giving up.
        return Insert(sheet, node->child[1 - first], w, h, probe);
    }
    for (;;) {
        // This can fail only on the leaf first reached, as the cuts below keep the first child
        // large enough. A failed search therefore leaves no new splits behind.
        if (node->used || node->Width() < w || node->Height() < h)
            return nullptr;
        if (node->Width() == w && node->Height() == h) {
            if (!probe)
                node->used = 1;
            return node;
        }
        // Cuts a row of the wanted height first, then a column from it. On an empty 256x256 sheet
        // a 64x32 request makes rows of 32 and 224, then cuts the 256x32 row into 64x32 and
        // 192x32. A later 32x32 request goes to that row and takes from the 192 left. A first
        // child that is too wide is cut by columns instead, which keeps its full height for the
        // rest of the row.
        bool firstChild = node->parent && node->parent->child[0] == node;
        if (h == node->Height() || (firstChild && w != node->Width())) {
            node->child[0] = NewNode(sheet, node, node->x0, node->y0, node->x0 + w, node->y1);
            node->child[1] = NewNode(sheet, node, node->x0 + w, node->y0, node->x1, node->y1);
        } else {
            node->child[0] = NewNode(sheet, node, node->x0, node->y0, node->x1, node->y0 + h);
            node->child[1] = NewNode(sheet, node, node->x0, node->y0 + h, node->x1, node->y1);
        }
        // The first child now matches the request in one dimension, so a second cut at the most
        // makes it exact.
        node = node->child[0];
    }
}

bool IsFreeLeaf(const Node* node) {
    return !node->child[0] && !node->used;
}

// Gives a leaf back and merges free siblings up the tree.
void FreeNode(CIGrTextureSheet* sheet, Node* node) {
    CheckGuard(node);
    ASSERT_MSG(!node->child[0] && !node->child[1], "!node->child[0] && !node->child[1]");
    // A probed leaf was never marked used nor taken off the free count, so for it only the merging
    // below applies.
    if (node->used) {
        sheet->m_freeTexels += node->Width() * node->Height();
        ASSERT_MSG(sheet->m_freeTexels <= sheet->m_totalTexels, "m_freeTexels <= rootWidth * rootHeight");
        node->used = 0;
    }
    while (Node* parent = node->parent) {
        Node* other = parent->child[0] == node ? parent->child[1] : parent->child[0];
        // A sibling that is used or split keeps the parent divided, and merging ends there.
        if (!IsFreeLeaf(other))
            break;
        CheckGuard(other);
        MemPoolFree(&sheet->m_pool, parent->child[0]);
        MemPoolFree(&sheet->m_pool, parent->child[1]);
        parent->child[0] = parent->child[1] = nullptr;
        // `node` was one of the two children just freed, so the climb goes on from the parent, now
        // a free leaf. Freeing the lone 64x32 of a 256x256 sheet restores the 256x32 row, then the
        // whole root.
        node = parent;
    }
}

void FreeTree(CIGrTextureSheet* sheet, Node* node) {
    CheckGuard(node);
    // Children go first, since their pointers are read from the node.
    for (Node* child : node->child) {
        if (child)
            FreeTree(sheet, child);
    }
    MemPoolFree(&sheet->m_pool, node);
}

// The record's texture went: the rectangle comes back (or the record goes, its sheet gone first).
void FreeRecord(CIGrTexture*, void* argument) {
    SheetRecord* record = static_cast<SheetRecord*>(argument);
    CIGrTextureSheet* sheet = record->sheet;
    record->link.Unlink();
    // The tree went with the sheet, so record->node must not be touched; only the record is left
    // to delete.
    if (!sheet) {
        MemDeleteObject(record);
        return;
    }
    FreeNode(sheet, record->node);
    record->node = nullptr;
    sheet->m_freeRecords.Add(record);
}

CIGrTexture2dData* SheetData(CIGrTextureSheet* sheet) {
    if (!sheet->m_texture) {
        CIGrTexture2dData* data =
            MemNewObject<CIGrTexture2dData>(__FILE__, __LINE__, sheet->m_flags | GR_TEXTURE_ENABLE_MODIFICATION);
        // This reference holds the data until the texture object owns it, and is dropped right
        // after.
        data->AddRef();
        data->SetBits(nullptr, sheet->m_format, sheet->m_dims, 0, 0, false);
        sheet->m_texture = IGrTextureCreateObject(data, false);
        data->Release();
    }
    return IGrTexture2dOf(sheet->m_texture);
}

void CopyIn(CIGrTexture2dData* data, const ImgRect& rect, ImgLevels bits, uint32_t format, const Coord2u& dims,
            uint32_t levels) {
    ASSERT(data->m_ready);
    // The sheet's image is allocated at the first copy; sheets used without images do not get one
    // here.
    bool created = !data->m_bits;
    if (created)
        data->m_bits = ImgAlloc(data->m_format, data->m_dims, data->m_levels, nullptr);
    // Copies only the levels that both the image and the sheet have.
    uint32_t copied = levels < data->m_levels ? levels : data->m_levels;
    // The source has the rectangle's size but starts at the image's origin: a target spanning x 64
    // to 96 and y 0 to 32 reads 0 to 32 on both axes. `dims` still describes the whole image,
    // which may be larger.
    ImgRect source = {0, 0, rect.x1 - rect.x0, rect.y1 - rect.y0};
    ImgBltRect(data->m_bits, nullptr, data->m_format, Coord2u(rect.x0, rect.y0), data->m_dims, nullptr, bits, nullptr,
               format, source, dims, nullptr, copied, 0, nullptr);
    // A new image has to be uploaded whole; afterwards only the changed rectangle is marked.
    if (created)
        data->MarkUploadPending();
    else
        data->AddDirty(rect);
}

CIGrTexture* Allocate(CIGrTextureSheet* sheet, const Coord2u& dims, ImgRect* rect, ImgLevels bits, uint32_t format,
                      const Coord2u& imageDims, uint32_t levels) {
    // In 32 bits 65536 x 65536 would wrap to 0 and pass the test below. Once the area is known not
    // to exceed m_freeTexels, the narrowing further down loses nothing.
    uint64_t area = uint64_t(dims.x) * dims.y;
    if (area > sheet->m_freeTexels)
        return nullptr;
    Node* node = Insert(sheet, sheet->m_root, dims.x, dims.y, false);
    if (!node)
        return nullptr;
    // Insert marks the leaf but leaves the count alone, so it is lowered here; FreeNode raises it
    // again.
    sheet->m_freeTexels -= uint32_t(area);
    // Fetched only after a leaf was found, so a failed request does not create the sheet's
    // texture.
    CIGrTexture2dData* data = SheetData(sheet);
    *rect = {node->x0, node->y0, node->x1, node->y1};
    if (bits)
        CopyIn(data, *rect, bits, format, imageDims, levels);
    SheetRecord* record = sheet->m_freeRecords.Count() ? sheet->m_freeRecords.Pop()
                                                        : MemNewObject<SheetRecord>(__FILE__, __LINE__);
    record->node = node;
    record->sheet = sheet;
    sheet->m_records.Link(record);
    // The new object owns the shared data itself, which lets it outlive the sheet.
    CIGrTexture* texture = IGrTextureCreateObject(data, false);
    IGrTextureSetReleaseCallback(texture, FreeRecord, record);
    return texture;
}

}  // namespace

CIGrTextureSheet::CIGrTextureSheet(const Coord2u& dims, uint32_t format, uint32_t flags)
    : m_dims(dims), m_format(format), m_flags(flags) {
    // The list finds the link inside a record by this offset, so it must be set before the first
    // record is linked.
    m_records.SetLinkOffset(int32_t(offsetof(SheetRecord, link)));
    MemPoolInit(&m_pool);
    m_totalTexels = dims.x * dims.y;
    m_freeTexels = m_totalTexels;
    // The root comes from m_pool, which must be initialised by now.
    m_root = NewNode(this, nullptr, 0, 0, dims.x, dims.y);
}

CIGrTextureSheet::~CIGrTextureSheet() {
    if (m_texture)
        m_texture->Release();
    for (SheetRecord* record : m_freeRecords)
        MemDeleteObject(record);
    // Live rectangles stay drawn from the texture, which their texture objects keep.
    while (SheetRecord* record = m_records.Head()) {
        // Tells FreeRecord, when the texture goes later, that there is no tree to return the leaf
        // to.
        record->sheet = nullptr;
        m_records.Unlink(record);
    }
    FreeTree(this, m_root);
    MemPoolFreeAll(&m_pool);
}

CIGrTextureSheet* IGrTextureSheetCreate(const Coord2u& dims, uint32_t format, uint32_t flags) {
    CIGrTextureSheet* sheet = MemNewObject<CIGrTextureSheet>(__FILE__, __LINE__, dims, format, flags);
    sheet->AddRef();
    return sheet;
}

HGrTextureSheet GrTextureSheetCreate(const Coord2u& dims) {
    ASSERT(PropIsInteractive());
    CIGrTextureSheet* sheet = IGrTextureSheetCreate(
        dims, GR_FORMAT_ARGB8888, GR_TEXTURE_BACK_END_BIT4 | GR_TEXTURE_FORCE_MIP_LEVELS | DDI_TEXTURE_RENDER_TARGET);
    HGrTextureSheet handle = HandleCreate(sheet, "HGrTextureSheet", GR_TEXTURE_SHEET_KEY, nullptr, nullptr);
    // The handle now keeps the sheet alive, so the creation reference is dropped.
    sheet->Release();
    return handle;
}

CIGrTextureSheet* IGrTextureSheetGet(HGrTextureSheet sheet) {
    CIGrTextureSheet* ptr = static_cast<CIGrTextureSheet*>(HandleGet(sheet, GR_TEXTURE_SHEET_KEY));
    ASSERT(ptr);
    return ptr;
}

HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const Coord2u& dims, ImgRect* rect) {
    // With null bits nothing is copied, so the format and level arguments are not used and the
    // rectangle's contents are left as they were.
    CIGrTexture* texture = Allocate(IGrTextureSheetGet(sheet), dims, rect, nullptr, GR_FORMATS, dims, 0);
    if (!texture)
        return nullptr;
    HGrTexture handle = IGrTextureMakeHandle(texture);
    texture->Release();
    return handle;
}

CIGrTexture* IGrTextureSheetAlloc(CIGrTextureSheet* sheet, const Coord2u& dataDims, ImgLevels bits, uint32_t format,
                                  const Coord2u& dims, uint32_t levels, ImgRect* rect) {
    // The copy reads `dataDims` texels from the image's origin, so the image must be at least that
    // large.
    ASSERT(dataDims.x <= dims.x && dataDims.y <= dims.y);
    if (sheet->m_flags & GR_TEXTURE_SINGLE_LEVEL)
        ASSERT_MSG(levels == 1, "!mipLevels || levels == 1");
    return Allocate(sheet, dataDims, rect, bits, format, dims, levels);
}

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet) {
    CIGrTextureSheet* ptr = IGrTextureSheetGet(sheet);
    // Each call makes another object over the shared data, with no release callback, so closing it
    // gives no rectangle back.
    CIGrTexture* texture = IGrTextureCreateObject(SheetData(ptr), false);
    HGrTexture handle = IGrTextureMakeHandle(texture);
    texture->Release();
    return handle;
}

// True is not a promise for large requests: from a quarter of the sheet up, such as 128x128 on
// 256x256, only the free count is checked. GrTextureSheetAlloc may still answer null, so callers
// must test its result.
bool GrTextureSheetTestFit(HGrTextureSheet sheet, const Coord2u& dims) {
    CIGrTextureSheet* ptr = IGrTextureSheetGet(sheet);
    uint64_t area = uint64_t(dims.x) * dims.y;
    if (area > ptr->m_freeTexels)
        return false;
    // Large requests are answered hopefully: probing them would mostly split for nothing.
    if (area * 4 >= ptr->m_totalTexels)
        return true;
    // A probe really splits the tree on its way to a leaf; FreeNode below merges those splits away
    // without changing the free count.
    Node* node = Insert(ptr, ptr->m_root, dims.x, dims.y, true);
    if (!node)
        return false;
    FreeNode(ptr, node);
    return true;
}

bool GrTextureSheetIsFull(HGrTextureSheet sheet) {
    return !IGrTextureSheetGet(sheet)->m_freeTexels;
}

uint32_t IGrTextureSheetGetFreeTexels(const CIGrTextureSheet* sheet) {
    return sheet->m_freeTexels;
}

// Relies on FreeNode merging up to the root: once the last rectangle is back, in whatever order
// they came, the root has no children again.
bool IGrTextureSheetIsEmpty(const CIGrTextureSheet* sheet) {
    return IsFreeLeaf(sheet->m_root);
}

void IGrTextureSheetDestroy(CIGrTextureSheet* sheet) {
    sheet->Release();
}
