// Vertex formats of dx9int.h: the core's format bits as Direct3D FVF words, and vertex
// declarations for the formats FVF words cannot express (tangents, packed tangent frames).
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9int.h"

// Gives the device the layout of the vertices it is about to read. Dx9FvfFromGr turns core format
// bits into one back-end word, and Dx9SetVertexFormat puts that word on the device. A word
// Direct3D understands goes straight to SetFVF; one with the back end's own bits needs a vertex
// declaration, which BuildVertexDecl makes on first use. Declarations stay in a table hung on the
// device context, keyed by the word, until Dx9VertexDeclCacheFree releases them.
struct DxVertexDeclNode {
    THashKeyVal<uint32_t> m_key;  // the back-end FVF word
    THashLink<DxVertexDeclNode> m_link;
    // Holds the reference CreateVertexDeclaration returned; Dx9VertexDeclCacheFree gives it back.
    IDirect3DVertexDeclaration9* m_decl;
};

struct DxVertexDeclCache {
    THashTable<DxVertexDeclNode, THashKeyVal<uint32_t>> m_table{int32_t(offsetof(DxVertexDeclNode, m_link))};
};

namespace {

struct FvfMapping {
    uint32_t grBits;
    uint32_t dxBits;
};

// Tried in this order; a row applies when all its core bits are present.
const FvfMapping FVF_MAPPING[] = {
    {GR_FVF_POSITION | GR_FVF_GROUP, D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR},
    {GR_FVF_POSITION, D3DFVF_XYZ},
    {GR_FVF_NORMAL, D3DFVF_NORMAL},
    {GR_FVF_TANGENT, D3DFVF_TANGENT},
    {GR_FVF_BITANGENT, D3DFVF_BITANGENT},
    {GR_FVF_DIFFUSE, D3DFVF_DIFFUSE},
    {GR_FVF_TANGENT_FRAME, D3DFVF_TANGENT_FRAME},
};

// In a real FVF word these bits give the sizes of texture coordinate sets, so SetFVF would misread
// them; a word with one of them must go through a declaration.
const uint32_t DX_FVF_OWN_BITS = D3DFVF_TANGENT | D3DFVF_BITANGENT | D3DFVF_TANGENT_FRAME;
const uint32_t DX_DECL_ELEMENTS_MAX = 16;

// Appends one element of stream 0 at the running offset, then moves the offset past it, so the
// order of calls is the order of fields in the vertex. `type` indexes TYPE_BYTES and so must not
// go beyond D3DDECLTYPE_D3DCOLOR (4).
void AddElement(D3DVERTEXELEMENT9* elements, uint32_t* count, WORD* offset, BYTE type, BYTE usage, BYTE index) {
    static const WORD TYPE_BYTES[] = {4, 8, 12, 16, 4};  // FLOAT1 to FLOAT4, D3DCOLOR
    elements[*count] = {0, *offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
    ++*count;
    *offset = WORD(*offset + TYPE_BYTES[type]);
}

// The order below must match the vertex data in memory. Position, normal, tangent and one
// coordinate set, for example, land at offsets 0, 12, 24 and 36, which makes a vertex of 44 bytes.
IDirect3DVertexDeclaration9* BuildVertexDecl(DxDeviceContext* context, uint32_t fvf) {
    D3DVERTEXELEMENT9 elements[DX_DECL_ELEMENTS_MAX];
    uint32_t count = 0;
    WORD offset = 0;
    AddElement(elements, &count, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1)
        AddElement(elements, &count, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
    if (fvf & D3DFVF_NORMAL)
        AddElement(elements, &count, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_TANGENT)
        AddElement(elements, &count, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0);
    if (fvf & D3DFVF_BITANGENT)
        AddElement(elements, &count, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0);
    if (fvf & D3DFVF_DIFFUSE)
        AddElement(elements, &count, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_TANGENT_FRAME) {
        // A packed frame takes 12 bytes instead of 36. Direct3D expands each D3DCOLOR byte to the
        // range 0 to 1, so the shader receives no negative components directly.
        AddElement(elements, &count, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL, 0);
        AddElement(elements, &count, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT, 0);
        AddElement(elements, &count, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL, 0);
    }
    uint32_t sets = (fvf >> 8) & 0xF;
    for (uint32_t i = 0; i < sets; ++i)
        AddElement(elements, &count, &offset, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i));
    elements[count] = D3DDECL_END();
    IDirect3DVertexDeclaration9* decl = nullptr;
    if (FAILED(context->device->CreateVertexDeclaration(elements, &decl)))
        return nullptr;
    return decl;
}

}  // namespace

uint32_t Dx9FvfFromGr(uint32_t grfvf) {
    if (grfvf & GR_FVF_TANGENT_FRAME)
        ASSERT(!(grfvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT)));
    uint32_t fvf = 0;
    // Only the highest coordinate bit counts: position 9 gives 9 - 7 = 2 sets, which becomes 0x200
    // in the FVF word.
    if (grfvf & GR_FVF_TEXCOORD_MASK)
        fvf |= (MathHighBitPos(grfvf & GR_FVF_TEXCOORD_MASK) - 7) << D3DFVF_TEXCOUNT_SHIFT;
    uint32_t currFlag = grfvf & ~GR_FVF_TEXCOORD_MASK;
    for (const FvfMapping& mapping : FVF_MAPPING) {
        if (!currFlag)
            break;
        if ((currFlag & mapping.grBits) == mapping.grBits) {
            // Used bits are cleared so that a later row cannot match them again: position with
            // group takes the first row, and the plain position row is then passed over.
            currFlag &= ~mapping.grBits;
            fvf |= mapping.dxBits;
        }
    }
    ASSERT_MSG(!currFlag, "currFlag");
    return fvf;
}

void Dx9SetVertexFormat(DxDeviceContext* context, uint32_t fvf) {
    if (!(fvf & DX_FVF_OWN_BITS)) {
        DX_CHECK(context->device->SetFVF(fvf));
        return;
    }
    // Both forms would declare normal, tangent and binormal with usage index 0, and a declaration
    // cannot hold the same usage twice.
    ASSERT(!(fvf & D3DFVF_TANGENT_FRAME) || !(fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT | D3DFVF_BITANGENT)));
    if (!context->vertexDecls)
        context->vertexDecls = MemNewObject<DxVertexDeclCache>(__FILE__, __LINE__);
    DxVertexDeclNode* node = context->vertexDecls->m_table.Find(fvf);
    if (!node) {
        IDirect3DVertexDeclaration9* decl = BuildVertexDecl(context, fvf);
        // On failure nothing is cached and the device keeps its earlier format; the next call with
        // this word tries again.
        if (!decl)
            return;
        node = MemNewObject<DxVertexDeclNode>(__FILE__, __LINE__);
        node->m_key.m_value = fvf;
        node->m_decl = decl;
        context->vertexDecls->m_table.Add(node, THashKeyVal<uint32_t>::Hash(fvf));
    }
    DX_CHECK(context->device->SetVertexDeclaration(node->m_decl));
}

void Dx9VertexDeclCacheFree(DxDeviceContext* context) {
    DxVertexDeclCache* cache = context->vertexDecls;
    if (!cache)
        return;
    while (DxVertexDeclNode* node = cache->m_table.Head()) {
        // The link lies inside the node, so the node has to leave the table before its memory
        // goes; this also moves Head on to the next one.
        cache->m_table.Remove(node);
        node->m_decl->Release();
        MemDeleteObject(node);
    }
    MemDeleteObject(cache);
    // With the pointer cleared, a second call does nothing and Dx9SetVertexFormat can start a new
    // cache.
    context->vertexDecls = nullptr;
}
