// Draw batch execution and draw constants of dx9draw.h.
#include "engine/gr/dx9/dx9draw.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9state.h"
#include "engine/gr/dx9/dx9texture.h"

namespace {

const uint32_t ITEM_DEPTH_EQUAL = 0x4;
const uint32_t ITEM_LESSEQUAL = 0x40;
const uint32_t ITEM_NO_FOG = 0x100;
const uint32_t ITEM_NO_ANTIALIAS = 0x200;
const uint32_t ITEM_NO_DIRECTIONAL = 0x1000;
// A mask of three bits, tested as a group: one set bit is enough to count.
const uint32_t ITEM_SORTED = 0xE0000;
const uint32_t MATERIAL_NO_DEPTH_TEST = 0x80;
const uint32_t MATERIAL_NO_DEPTH_WRITE = 0x100;
const uint32_t MATERIAL_COLOR_FACTOR = 0x20000;
const uint32_t MATERIAL_ZERO_FACTOR = 0x40000;
const uint32_t MATERIAL_LIT = 0x80000;
const uint32_t MATERIAL_WRITE_IF = 0x400000;
// Also three bits tested together; one of them is enough to turn depth writes off.
const uint32_t MATERIAL_NO_WRITE_ANY = 0x3800000;
const uint32_t MATERIAL_WRITE_ONLY_IF = 0x4000000;
const uint32_t MATERIAL_DEPTH_BIAS = 0x40000000;
const uint32_t PASS_NO_COLOR = 0x4;
const uint32_t PASS_ALPHA_ONLY = 0x8;
const uint32_t PASS_LESSEQUAL = 0x10;
const uint32_t PASS_NO_DEPTH_TEST = 0x20;
const uint32_t PASS_NO_DEPTH_WRITE = 0x40;
const uint32_t PASS_PERTURBATION = 0x400;
const uint32_t PASS_TEX_TRANSFORMS = 0x800;
const uint32_t LIGHT_DIRECTIONAL = 0;
const uint32_t LIGHT_OMNI = 1;
// Lights of a kind a shader key counts.
const uint32_t MAX_GATHERED = 7;
// Marks a constant slot, light index or transform that is not there. As a starting value in the
// shadowed state it also differs from real values such as a color write mask, which forces the
// first set.
const uint32_t UNUSED = 0xFFFFFFFF;
// Eight hours in the 100-nanosecond units of a file time: 8 * 3600 * 10000000.
const uint64_t EIGHT_HOURS = 288000000000ull;

// One draw of the batch. The three record pointers point into the command buffer, so a node is
// good only while that batch runs. The material is null when no material record came before the
// item; the shader is not null, as BuildList drops items without one. The next field is an index
// into s_nodes, with -1 ending the list.
struct DxDrawNode {
    const DdiCmdDrawPart* item;
    const DdiCmdDrawMaterial* material;
    const DdiCmdDrawShader* shader;
    DxBufferGeometry geometry;
    int32_t next;
};

// Called just before a draw call with the same arguments the device gets; null means no hook.
void (*s_drawHook)(IDirect3DDevice9*, const Dx9TestDraw&);

// Shared by every context: batches never nest or overlap.
TArray<DxDrawNode> s_nodes{256};
// Index of the first node to draw, or -1 for an empty list. Array order is the order of arrival;
// drawing order is found only by following next from here.
int32_t s_head = -1;

// A chain of nodes gathered for one vertex format. A key of 0 marks a free bucket and a negative
// first an empty chain.
struct Bucket {
    uint32_t key;
    int32_t first;
    int32_t last;
};

void Identity(float* m) {
    // The diagonal of a 4x4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

bool SameBits(const float* a, const float* b, uint32_t floats) {
    return memcmp(a, b, floats * sizeof(float)) == 0;
}

// What the shadowed state holds after a reset. The draw code skips a device call when the shadow
// already has the wanted value, so an entry here must either equal what the device really has or
// be a value no item asks for. A wrong entry would leave the device in the old state without a
// sign.
const DxSelected INITIAL_SELECTED = [] {
    DxSelected s = {};
    s.eye[3] = 1.0f;
    s.colorWrite = UNUSED;
    s.textureFactor = UNUSED;
    s.depthFunc = D3DCMP_LESSEQUAL;
    s.depthWrite = 1;
    s.depthTest = 1;
    s.viewId = UNUSED;
    // As Direct3D starts: fog off, antialiasing on, so the first item that wants fog turns it on.
    s.itemFlags = ITEM_NO_FOG;
    for (uint32_t i = 0; i < 8; ++i)
        s.dir[i] = s.omni[i] = UNUSED;
    for (uint32_t& slot : s.slots)
        slot = UNUSED;
    return s;
}();

void SetRender(DxDeviceContext* context, D3DRENDERSTATETYPE state, uint32_t value) {
    DX_CHECK(context->device->SetRenderState(state, value));
}

// --- Draw list ---

void Flush(Bucket* buckets, int32_t* globalLast) {
    for (uint32_t b = 0; b < 4; ++b) {
        if (buckets[b].first < 0)
            continue;
        if (*globalLast < 0)
            s_head = buckets[b].first;
        else
            s_nodes[uint32_t(*globalLast)].next = buckets[b].first;
        *globalLast = buckets[b].last;
        buckets[b] = {0, -1, -1};
    }
}

// Turns the records of a batch into the linked list that Dx9DrawBatch walks. Shader and material
// records set what the following items use; an item before the first shader is dropped. Inside one
// state group, items are gathered by vertex format to save stream changes: formats A, B, A are
// drawn as A, A, B. Items of different groups are not reordered across each other.
void BuildList(DxDeviceContext* context, const DdiCmdDrawBatch* cmd) {
    s_nodes.SetCount(0);
    s_head = -1;
    Bucket buckets[4] = {{0, -1, -1}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}};
    int32_t globalLast = -1;
    const DdiCmdDrawShader* shader = nullptr;
    const DdiCmdDrawMaterial* material = nullptr;
    uint32_t sortGroup = 0;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(cmd);
    uint32_t end = cmd->batchBytes;
    // Offsets count from the start of the batch record, and batchBytes includes that record, so
    // the walk starts behind it. A header is read only if all its bytes fit.
    for (uint32_t pos = cmd->hdr.size; pos + DDI_CMD_HEADER_BYTES <= end;) {
        const DdiCmdHeader* header = reinterpret_cast<const DdiCmdHeader*>(base + pos);
        // The core writes the batch; a record that breaks its framing ends it rather than the walk.
        if (header->size < DDI_CMD_HEADER_BYTES || header->size > end - pos)
            break;
        if (header->type == DDI_CMD_DRAW_SHADER && header->size >= sizeof(DdiCmdDrawShader)) {
            shader = reinterpret_cast<const DdiCmdDrawShader*>(header);
        } else if (header->type == DDI_CMD_DRAW_MATERIAL && header->size >= sizeof(DdiCmdDrawMaterial)) {
            material = reinterpret_cast<const DdiCmdDrawMaterial*>(header);
        } else if ((header->type == DDI_CMD_DRAW_DYNASET || header->type == DDI_CMD_DRAW_GEOSET) &&
                   header->size >= sizeof(DdiCmdDrawPart) && shader) {
            const DdiCmdDrawPart* item = reinterpret_cast<const DdiCmdDrawPart*>(header);
            // A new state group closes the chains so far, which keeps its items behind those of
            // the group before. Flushing with empty buckets, as before the first item, changes
            // nothing.
            if (item->stateGroup != sortGroup) {
                Flush(buckets, &globalLast);
                sortGroup = item->stateGroup;
            }
            DxDrawNode node = {item, material, shader, {}, -1};
            if (header->type == DDI_CMD_DRAW_DYNASET)
                Dx9BufferPrepareDynaset(context, item, &node.geometry);
            else
                Dx9BufferPrepareGeoset(context, shader->shaderFlags, item, &node.geometry);
            int32_t index = int32_t(s_nodes.Count());
            s_nodes.Add(node);
            // The key is known only after the buffers are prepared, since preparing fills in the
            // geometry.
            uint32_t key = node.geometry.fvf;
            uint32_t b = 0;
            // Takes the bucket of the same format or the first free one. The search stops at the
            // fourth whatever its key, so with formats A to E both D and E share the last bucket,
            // in order of arrival.
            while (b < 3 && buckets[b].key != key && buckets[b].key != 0)
                ++b;
            Bucket& bucket = buckets[b];
            bucket.key = key;
            if (bucket.first < 0)
                bucket.first = index;
            else
                s_nodes[uint32_t(bucket.last)].next = index;
            bucket.last = index;
        }
        pos += header->size;
    }
    // The last group has no follower to flush it.
    Flush(buckets, &globalLast);
}

// --- Constants ---

void TransposedSlot(DxDeviceContext* context, uint32_t slot, const float* m) {
    if (slot == UNUSED)
        return;
    float t[16];
    memcpy(t, m, sizeof(t));
    MatrixTranspose4(t);
    Dx9SetVertexConstants(context, slot, t);
}

// Writes one register whatever run length the upper half of the slot gives.
void SetSlotVector(DxDeviceContext* context, uint32_t slot, const float* v) {
    if (slot != UNUSED)
        Dx9SetVertexConstant(context, slot & 0xFFFF, v);
}

// Sends the lights GatherLights chose. It must follow Dx9ShaderBindVertex, which fills in the
// slots for the shader in use.
void SetLightConstants(DxDeviceContext* context, DxSelected* selected) {
    SetSlotVector(context, selected->slots[DX_GC_LIGHT_AMBIENT], selected->ambient);
    static const float ZERO[4] = {0, 0, 0, 0};
    // An item lit only by omni lights clears the first directional light; otherwise the registers
    // would still hold the one of an earlier item.
    if (!selected->dirCount) {
        SetSlotVector(context, selected->slots[DX_GC_LIGHT_DIR_DIR0], ZERO);
        SetSlotVector(context, selected->slots[DX_GC_LIGHT_DIR_DIFFUSE0], ZERO);
    }
    for (uint32_t i = 0; i < selected->dirCount; ++i) {
        ASSERT_MSG(selected->dir[i] < DX_LIGHT_SLOTS, "lightIndex < arrsize(context->lights)");
        const DxLight& light = context->lights[selected->dir[i]];
        // For a directional light the position field holds its direction, so w is 0.
        const float direction[4] = {light.position[0], light.position[1], light.position[2], 0};
        SetSlotVector(context, selected->slots[DX_GC_LIGHT_DIR_DIR0 + i], direction);
        SetSlotVector(context, selected->slots[DX_GC_LIGHT_DIR_DIFFUSE0 + i], light.color);
    }
    for (uint32_t i = 0; i < selected->omniCount; ++i) {
        ASSERT_MSG(selected->omni[i] < DX_LIGHT_SLOTS, "lightIndex < arrsize(context->lights)");
        const DxLight& light = context->lights[selected->omni[i]];
        // The spare w of position and color carries two more light values, so an omni light needs
        // two registers.
        const float position[4] = {light.position[0], light.position[1], light.position[2], 1.0f / light.invFar32};
        const float color[4] = {light.color[0], light.color[1], light.color[2], light.farDist};
        SetSlotVector(context, selected->slots[DX_GC_LIGHT_PT_POS0 + i], position);
        SetSlotVector(context, selected->slots[DX_GC_LIGHT_PT_DIFFUSE0 + i], color);
    }
}

// Sets the matrices and the eye position for one item. The view part is fetched again only when
// the frustum changes, the model part for each item. Constants are passed on even for an unchanged
// view, because another shader may keep them in other registers; the register cache drops the
// repeats.
void SetTransforms(DxDeviceContext* context, DxSelected* selected, const DxDrawNode& node) {
    const DdiCallbacks& callbacks = IDxCallbacks();
    const DdiCmdDrawPart* item = node.item;
    // Dx9DrawBatch sets viewId back to UNUSED at its end, so a frustum that keeps its id but moves
    // between batches is read again by the next one.
    if (uint32_t(item->frustumId) != selected->viewId) {
        selected->viewId = uint32_t(item->frustumId);
        float eye[3] = {0, 0, 0};
        callbacks.frustumGetMatrices(selected->viewId, selected->view, selected->projection, eye);
        selected->eye[0] = eye[0];
        selected->eye[1] = eye[1];
        selected->eye[2] = eye[2];
        selected->eye[3] = 1.0f;
        bool clip = context->clipPlanes && context->clipPlaneArray.Count();
        if (clip && (context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES)) {
            // Without device clip planes the one plane becomes the near plane of the projection.
            ASSERT_MSG(context->clipPlanes == 1, "context->clipPlanes == 1");
            float vp[16];
            // A plane goes through the inverse transpose of the matrix that moves the points.
            // After these three steps vp holds that for view times projection, and the loop below
            // yields the plane in clip space.
            MatrixMultiply4(vp, selected->view, selected->projection);
            MatrixInvert4(vp);
            MatrixTranspose4(vp);
            const float* p = context->clipPlaneArray[0].v;
            float plane[4];
            for (uint32_t j = 0; j < 4; ++j)
                plane[j] = p[0] * vp[j] + p[1] * vp[4 + j] + p[2] * vp[8 + j] + p[3] * vp[12 + j];
            float n[16];
            Identity(n);
            // Replacing the third column makes the new clip z the dot product of the clip position
            // and the plane. Direct3D cuts where z is below 0, so points behind the plane go away.
            // Depth values in this view then come from the plane as well.
            for (uint32_t r = 0; r < 4; ++r)
                n[4 * r + 2] = plane[r];
            float folded[16];
            MatrixMultiply4(folded, selected->projection, n);
            memcpy(selected->projection, folded, sizeof(folded));
        }
        // Multiplied after the folding above, so the combined matrix carries the changed near
        // plane too.
        MatrixMultiply4(selected->viewProj, selected->view, selected->projection);
        // With vertex shaders the device takes clip planes in clip space, so they depend on the
        // view and need the inverse transpose of viewProj. They are set again only if the context
        // last recorded another view.
        if (clip && !(context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES) && context->clipPlaneViewId != selected->viewId) {
            float inverse[16];
            memcpy(inverse, selected->viewProj, sizeof(inverse));
            MatrixInvert4(inverse);
            MatrixTranspose4(inverse);
            DxSetClipPlanesForView(context, inverse, selected->viewId);
        }
    }
    TransposedSlot(context, selected->slots[DX_GC_VIEW], selected->view);
    TransposedSlot(context, selected->slots[DX_GC_PROJECTION], selected->projection);
    TransposedSlot(context, selected->slots[DX_GC_VIEW_PROJ], selected->viewProj);

    float world[16];
    Identity(world);
    // Vertices already transformed in software must not be moved twice: world stays the identity
    // and no bones are sent.
    if (!node.geometry.softwareTransformed) {
        uint32_t groups = 0;
        const float* matrices = nullptr;
        callbacks.modelGetPartMatrices4x4(item->modelId, item->partIndex, &groups, &matrices);
        if (groups && matrices) {
            uint32_t slot = selected->slots[DX_GC_BONES];
            if (slot != UNUSED) {
                // Three registers per group of the part: the rows of its 3x4 matrix.
                static TArray<float> bones{64};
                bones.SetCount(groups * 12);
                for (uint32_t g = 0; g < groups; ++g) {
                    float t[16];
                    memcpy(t, matrices + 16 * g, sizeof(t));
                    // After transposing, the first three rows hold rotation and translation. The
                    // fourth is 0, 0, 0, 1 for an affine matrix and is left out.
                    MatrixTranspose4(t);
                    memcpy(&bones[g * 12], t, 12 * sizeof(float));
                }
                // The register comes from the slot but the run length from the part: two groups
                // send 24 floats as 6 registers.
                Dx9SetVertexConstants(context, (slot & 0xFFFF) | (3 * groups) << 16, bones.Ptr());
            }
            // The first group's matrix serves as the world matrix for shaders that do not blend
            // bones.
            memcpy(world, matrices, sizeof(world));
        }
    }
    SetSlotVector(context, selected->slots[DX_GC_CAMERA_POSITION], selected->eye);
    TransposedSlot(context, selected->slots[DX_GC_WORLD], world);
    float product[16];
    MatrixMultiply4(product, world, selected->view);
    TransposedSlot(context, selected->slots[DX_GC_WORLD_VIEW], product);
    MatrixMultiply4(product, world, selected->viewProj);
    TransposedSlot(context, selected->slots[DX_GC_WORLD_VIEW_PROJ], product);
}

// Splits a color with alpha in the top byte into red, green, blue, alpha from 0 to 1: 0x80FF0000
// gives 1, 0, 0 and about 0.5.
void ItemColor(uint32_t color, float* out) {
    out[0] = float((color >> 16) & 0xFF) / 255.0f;
    out[1] = float((color >> 8) & 0xFF) / 255.0f;
    out[2] = float(color & 0xFF) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

// Finds a value for each binding of the pixel shader. Ids from DX9_GEN_CONSTANTS up are looked up
// in the item's own parameters, then in the device's constants, and fall back to zero; lower ids
// name values taken from the draw state. An id that matches no case leaves its register as it was.
void SetPixelConstants(DxDeviceContext* context, DxSelected* selected, const DxShaderBindings& bindings,
                       const DdiCmdDrawPart* item) {
    uint32_t count = 0;
    const float* constants = nullptr;
    // Without the callback count stays 0, so the null constants pointer is not read below.
    if (IDxCallbacks().deviceGetConstants)
        IDxCallbacks().deviceGetConstants(context->deviceId, &count, &constants);
    static const float ZERO[4] = {0, 0, 0, 0};
    for (const DxShaderBinding& binding : bindings) {
        uint32_t reg = binding.registers & 0xFFFF;
        float value[4];
        const float* source = nullptr;
        if (binding.id >= DX9_GEN_CONSTANTS) {
            uint32_t id = binding.id - DX9_GEN_CONSTANTS;
            for (uint32_t i = 0; i < item->paramCount && !source; ++i) {
                // The key is compared as a number here, not followed as a pointer. The first match
                // with a value wins over the device constant of the same id.
                if (uintptr_t(item->params[i].key) == id)
                    source = item->params[i].value;
            }
            if (!source)
                source = id < count ? constants + 4 * uint64_t(id) : ZERO;
        } else if (binding.id == DX_GC_LIGHT_AMBIENT) {
            source = selected->ambient;
        } else if (binding.id == DX_GC_LIGHT_DIR_DIFFUSE0) {
            source = (!selected->dirCount || (item->materialFlags & ITEM_NO_DIRECTIONAL))
                         ? ZERO
                         : context->lights[selected->dir[0]].color;
        } else if (binding.id == DX_GC_LIGHT_DIR_DIR0) {
            if (selected->dirCount) {
                const float* d = context->lights[selected->dir[0]].position;
                value[0] = d[0], value[1] = d[1], value[2] = d[2], value[3] = 0;
                source = value;
            } else {
                source = ZERO;
            }
        } else if (binding.id == DX_GC_MODEL_COLOR) {
            ItemColor(item->color, value);
            source = value;
        } else if (binding.id == DX_GC_HAZE_COLOR) {
            source = context->hazeColor;
        }
        // Dx9SetPixelConstant asserts on a register beyond its cache, so such a binding is dropped
        // first.
        if (source && reg < SHADER_MAX_PS_CONST)
            Dx9SetPixelConstant(context, reg, source);
    }
}

// Fetches the matrices of all texture coordinates in one callback, then sends those the vertex
// shader has a slot for. An index of -1 tells the callback that a coordinate has no transform, and
// that entry of matrices is not read afterwards.
void SetTexCoordTransforms(DxDeviceContext* context, const DxDrawNode& node, DxSelected* selected,
                           const DxPassOutputs& pass) {
    uint32_t n = selected->texCoordCount;
    int32_t indices[SHADER_MAX_SAMPLERS];
    uint32_t full[SHADER_MAX_SAMPLERS];
    float matrices[SHADER_MAX_SAMPLERS * 16];
    for (uint32_t i = 0; i < n; ++i) {
        // The low byte is the transform index and bit 0x100 the mark SetPerturbation looks for:
        // 0x105 gives index 5 here.
        indices[i] = pass.transforms[i] == UNUSED ? -1 : int32_t(pass.transforms[i] & 0xFF);
        full[i] = (pass.texGen[i] & TEXGEN_MATRIX3) ? 1 : 0;
    }
    IDxCallbacks().modelGetTexMatrices4x4(node.item->modelId, n, indices, full, matrices);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t slot = selected->slots[DX_GC_TEX_TRANS0 + i];
        if (indices[i] == -1 || slot == UNUSED)
            continue;
        float t[16];
        memcpy(t, matrices + 16 * i, sizeof(t));
        MatrixTranspose4(t);
        Dx9SetVertexConstants(context, slot, t);
    }
}

// Sets the 2x2 bump matrices of the stages whose transform carries bit 0x100. The other stages
// keep their state.
void SetPerturbation(DxDeviceContext* context, const DxDrawNode& node, uint32_t coords, const DxPassOutputs& pass) {
    int32_t indices[SHADER_MAX_SAMPLERS];
    float matrices[SHADER_MAX_SAMPLERS * 4];
    for (uint32_t i = 0; i < coords; ++i) {
        // UNUSED has bit 0x100 set as well, so it must be ruled out separately.
        bool bump = pass.transforms[i] != UNUSED && (pass.transforms[i] & 0x100);
        indices[i] = bump ? int32_t(pass.transforms[i] & 0xFF) : -1;
    }
    IDxCallbacks().modelGetTexMatrices2x2(node.item->modelId, coords, indices, matrices);
    for (uint32_t j = 0; j < coords; ++j) {
        if (indices[j] == -1)
            continue;
        float* m = matrices + 4 * j;
        // Texture transforms come with models from files: entries beyond +-1 are clamped.
        for (int k = 0; k < 4; ++k) {
            // Written as a negated comparison so that NaN lands here too, since it fails every
            // ordering test. NaN becomes 0, -3 becomes -1, and 2.5 becomes 1 in the other branch.
            if (!(m[k] >= -1.0f))
                m[k] = m[k] != m[k] ? 0.0f : -1.0f;
            else if (m[k] > 1.0f)
                m[k] = 1.0f;
        }
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t bits;
            // The device takes float states as raw bits in an integer. The four matrix states are
            // numbered in a row, so k reaches them from the first.
            memcpy(&bits, &m[k], 4);
            DX_CHECK(context->device->SetTextureStageState(j, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + k), bits));
        }
    }
}

// Works out depth function, write, test and bias from shader, pass and item flags, then sends
// those that differ from the shadow. The order of the rules matters, as later ones override
// earlier ones.
void SetDepthStates(DxDeviceContext* context, DxSelected* selected, uint32_t pass, uint32_t passFlags,
                    const DxDrawNode& node) {
    uint32_t shaderFlags = node.shader->shaderFlags;
    uint32_t itemFlags = node.item->materialFlags;
    uint32_t func;
    uint32_t write;
    if (context->depthDisabled) {
        func = D3DCMP_ALWAYS;
        write = 0;
    } else {
        // Later passes draw the same triangles again, so EQUAL limits them to the pixels where the
        // surface is already the one in the depth buffer. Pass 0 must use LESSEQUAL, as nothing of
        // the item is there yet.
        func = (pass == 0 || (passFlags & PASS_LESSEQUAL) || (itemFlags & ITEM_LESSEQUAL)) ? D3DCMP_LESSEQUAL
                                                                                             : D3DCMP_EQUAL;
        write = 1;
        if (shaderFlags & MATERIAL_NO_WRITE_ANY)
            write = 0;
        // With the ONLY_IF flag, depth is written only if WRITE_IF is set too and the item has no
        // sorted bit.
        if ((shaderFlags & MATERIAL_WRITE_ONLY_IF) &&
            (!(shaderFlags & MATERIAL_WRITE_IF) || (itemFlags & ITEM_SORTED)))
            write = 0;
    }
    if ((shaderFlags & MATERIAL_NO_DEPTH_WRITE) || (passFlags & PASS_NO_DEPTH_WRITE))
        write = 0;
    uint32_t test = ((shaderFlags & MATERIAL_NO_DEPTH_TEST) || (passFlags & PASS_NO_DEPTH_TEST)) ? 0 : 1;
    // Comes after the other choices, so an item asking for EQUAL gets it in each pass, even over
    // ALWAYS.
    if (itemFlags & ITEM_DEPTH_EQUAL)
        func = D3DCMP_EQUAL;
    if (func != selected->depthFunc) {
        selected->depthFunc = func;
        SetRender(context, D3DRS_ZFUNC, func);
    }
    if (write != selected->depthWrite) {
        selected->depthWrite = write;
        SetRender(context, D3DRS_ZWRITEENABLE, write);
    }
    if (test != selected->depthTest) {
        selected->depthTest = test;
        SetRender(context, D3DRS_ZENABLE, test);
    }
    // Each later pass is pulled towards the viewer by one more step of a 16-bit depth range: pass
    // 2 gets -2/65535. Pass 0 has no bias.
    float bias = (pass > 0 && (shaderFlags & MATERIAL_DEPTH_BIAS)) ? -float(pass) / 65535.0f : 0.0f;
    uint32_t bits;
    // The state is shadowed and compared as bits, the form the device takes. The starting shadow
    // of 0 equals the bits of 0.0f.
    memcpy(&bits, &bias, 4);
    if (bits != selected->depthBias) {
        selected->depthBias = bits;
        SetRender(context, D3DRS_DEPTHBIAS, bits);
    }
}

// Chooses the lights of one item from its 32-bit selection mask and sums their ambient share. The
// counts go on to Dx9ShaderBindVertex and the indices to SetLightConstants.
void GatherLights(DxDeviceContext* context, DxSelected* selected, const DdiCmdDrawPart* item) {
    selected->dirCount = selected->omniCount = 0;
    for (uint32_t i = 0; i < 8; ++i)
        selected->dir[i] = selected->omni[i] = UNUSED;
    memset(selected->ambient, 0, sizeof(selected->ambient));
    // Goes from the highest bit down: a mask of 0x5 gathers light 2, then light 0. If more than
    // seven of a kind are selected, those with the lowest indices are left out.
    for (int32_t index = 31; index >= 0; --index) {
        if (!(item->lightSelection & (1u << index)))
            continue;
        const DxLight& light = context->lights[index];
        if (light.type == LIGHT_DIRECTIONAL) {
            if (selected->dirCount < MAX_GATHERED && !(item->materialFlags & ITEM_NO_DIRECTIONAL))
                selected->dir[selected->dirCount++] = uint32_t(index);
        } else if (light.type == LIGHT_OMNI) {
            if (selected->omniCount < MAX_GATHERED)
                selected->omni[selected->omniCount++] = uint32_t(index);
        } else {
            // Light records come from the core's own commands.
            ASSERT_MSG(false, "(light.type == GR_LIGHT_DIRECTIONAL) || (light.type == GR_LIGHT_OMNI)");
        }
        // Added for each selected light, including one left out above because its kind was full or
        // the item takes no directional lights. The fourth component stays 0.
        for (int c = 0; c < 3; ++c)
            selected->ambient[c] += light.secondColor[c];
    }
}

}  // namespace

// Rows times columns, so for row vectors a applies first and b second. The result is built in a
// local array, which lets out be the same matrix as a or b.
void MatrixMultiply4(float* out, const float* a, const float* b) {
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    }
    memcpy(out, r, sizeof(r));
}

void MatrixTranspose4(float* m) {
    for (int i = 0; i < 4; ++i) {
        // Starting above the diagonal swaps each pair once; a full loop would swap them back.
        for (int j = i + 1; j < 4; ++j) {
            float t = m[4 * i + j];
            m[4 * i + j] = m[4 * j + i];
            m[4 * j + i] = t;
        }
    }
}

// Sends one register unless the cache shows the device already has it. Registers beyond the cache
// are not remembered, so they are sent each time. Setting a constant on the device without going
// through the cache would make later skips wrong.
void Dx9SetVertexConstant(DxDeviceContext* context, uint32_t reg, const float* value) {
    if (reg >= SHADER_MAX_VS_CONST) {
        DX_CHECK(context->device->SetVertexShaderConstantF(reg, value, 1));
        return;
    }
    float* cached = context->states.vertexConst[reg];
    if (SameBits(cached, value, 4))
        return;
    memcpy(cached, value, 4 * sizeof(float));
    DX_CHECK(context->device->SetVertexShaderConstantF(reg, value, 1));
}

void Dx9SetPixelConstant(DxDeviceContext* context, uint32_t reg, const float* value) {
    ASSERT(reg < SHADER_MAX_PS_CONST);
    float* cached = context->states.pixelConst[reg];
    // Compares values, unlike the vertex side: a NaN differs from itself and is sent each time,
    // while -0.0 counts as equal to 0.0 and is skipped.
    if (cached[0] == value[0] && cached[1] == value[1] && cached[2] == value[2] && cached[3] == value[3])
        return;
    memcpy(cached, value, 4 * sizeof(float));
    DX_CHECK(context->device->SetPixelShaderConstantF(reg, value, 1));
}

// A slot packs the first register in its low half and the number of registers in its high half:
// 0x00040008 means four registers from 8. The run is compared as a whole, so one changed float
// sends it all again. The data must hold four floats for each register named.
void Dx9SetVertexConstants(DxDeviceContext* context, uint32_t slot, const float* data) {
    uint32_t first = slot & 0xFFFF;
    uint32_t count = slot >> 16;
    if (!count)
        return;
    if (first >= SHADER_MAX_VS_CONST) {
        DX_CHECK(context->device->SetVertexShaderConstantF(first, data, count));
        return;
    }
    // A run is kept inside the cache: the bindings never reach past register 52 but the bones.
    if (first + count > SHADER_MAX_VS_CONST)
        count = SHADER_MAX_VS_CONST - first;
    float* cached = context->states.vertexConst[first];
    if (SameBits(cached, data, 4 * count))
        return;
    // Sixteen bytes per register; the run goes on through the following rows of the cache, which
    // lie directly behind one another.
    memcpy(cached, data, 16 * size_t(count));
    DX_CHECK(context->device->SetVertexShaderConstantF(first, data, count));
}

// Puts the shadowed state back to its starting values, so it belongs with a device whose states
// are back at theirs. The constants cached in context->states are not touched here.
void Dx9DrawStateReset(DxDeviceContext* context) {
    context->selected = INITIAL_SELECTED;
    context->vertexShader = nullptr;
    context->vertexFvf = 0;
}

void Dx9DrawStateForgetDecl(DxDeviceContext* context) {
    context->vertexFvf = 0;
}

// Draws one batch: builds the list, then walks it in runs of items that share a shader record,
// going over a run once per pass. For an item the order is textures, lights, vertex shader,
// constants and states, buffers, draw. The vertex shader needs the light counts, and the constants
// need the slots it answers.
int32_t Dx9DrawBatch(DxDeviceContext* context, const DdiCmdDrawBatch* cmd) {
    // A device whose creation failed still gets its queues flushed: answered, not asserted.
    if (!context || !context->device)
        return DDI_RESULT_NO_DEVICE;
    if (!context->inScene) {
        int32_t result = DxBeginScene(context);
        if (result != DDI_RESULT_OK)
            return result;
    }
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    DxSelected* selected = &context->selected;
    // The separate flag is needed because the shadow starts at 0, which is also a possible ambient
    // color.
    if (!selected->ambientSet || cmd->ambient != selected->ambientColor) {
        selected->ambientColor = cmd->ambient;
        selected->ambientSet = 1;
        SetRender(context, D3DRS_AMBIENT, cmd->ambient);
    }
    BuildList(context, cmd);
    if (!s_nodes.Count())
        return DDI_RESULT_OK;
    // Tested after the list is built, so an error noted while its buffers were prepared stops the
    // batch before a draw.
    if (context->driverError)
        return DDI_RESULT_DRIVER_ERROR;

    const DdiCallbacks& callbacks = IDxCallbacks();
    context->drawInBatch = 1;
    uint32_t draws = 0;
    uint32_t materials = 0;
    uint32_t bindings = 0;
    // Starts true so that the first item opens a run rather than repeating one that does not
    // exist.
    bool lastPassDone = true;
    bool needApply = false;
    uint32_t pass = 0;
    int32_t runStart = -1;
    DxPassOutputs passOut = {};
    // Items a and b with a two-pass shader, then c with another, are drawn as a, b in pass 0, a, b
    // in pass 1, then c. Reaching c shows the run has ended; as the last pass is not done, the
    // walk jumps back to runStart.
    for (int32_t index = s_head; !context->devLost && !context->driverError;) {
        if (index < 0) {
            // The end of the list ends the run too: the next pass starts again at its first item.
            if (lastPassDone || runStart < 0)
                break;
            ++pass;
            index = runStart;
            // Also makes the repeated item skip the shader comparison below, which would otherwise
            // see no change and keep the old pass applied.
            needApply = true;
        }
        const DxDrawNode& node = s_nodes[uint32_t(index)];
        selected->item = node.item;
        // Compares record addresses, not shader ids: the same shader sent twice in a batch makes
        // two runs.
        if (!needApply && node.shader != selected->shader) {
            if (!lastPassDone) {
                // The same run of items again with the next pass.
                ++pass;
                index = runStart;
                needApply = true;
                continue;
            }
            selected->shader = node.shader;
            pass = 0;
            runStart = index;
            needApply = true;
        }
        bool applied = needApply;
        if (needApply) {
            needApply = false;
            uint32_t isLast = 1;
            passOut = {};
            // When a pass cannot be applied, the run is given up at this item. Clearing the shader
            // makes the next item open a new run at pass 0, and lastPassDone keeps the walk from
            // going back.
            if (!Dx9ShaderApplyPass(context, selected->shader->shaderId, pass, &passOut, &isLast)) {
                lastPassDone = true;
                selected->shader = nullptr;
                runStart = -1;
                index = node.next;
                continue;
            }
            lastPassDone = isLast != 0;
            selected->samplerCount = passOut.samplerCount;
            selected->texCoordCount = passOut.texCoordCount;
        }
        // Moved on before the checks below, so their continue skips this item alone and cannot
        // loop on it.
        index = node.next;
        if (!node.geometry.vertices)
            continue;
        // Textures depend on the pass as well as the material, so they are bound again after each
        // applied pass, even for the same material.
        if (applied || node.material != selected->material || pass != selected->pass) {
            selected->material = node.material;
            selected->pass = pass;
            uint32_t ids[SHADER_MAX_SAMPLERS];
            uint32_t layerCount = 0;
            const uint32_t* layers = nullptr;
            // Without a material or the callback layerCount stays 0, and the samplers get no
            // texture.
            if (node.material && callbacks.materialGetLayerTextures)
                callbacks.materialGetLayerTextures(node.material->materialId, &layerCount, &layers);
            for (uint32_t s = 0; s < passOut.samplerCount; ++s) {
                uint32_t layer = passOut.samplerLayers[s];
                // Material data picks the layers; one beyond the material's has no texture.
                ids[s] = (layer < layerCount && layers) ? layers[layer] : DDI_INVALID_ID;
            }
            Dx9BindTextures(context, passOut.samplerCount, ids, node.material ? node.material->nearestDistance : 0.0f);
            ++bindings;
            if (pass == 0)
                ++materials;
        }
        uint32_t shaderFlags = node.shader->shaderFlags;
        uint32_t fvf = node.geometry.fvf;
        // Vertices that carry their own diffuse color are not lit here. The counts must then be
        // cleared, since they take part in binding the vertex shader and would otherwise be left
        // from the item before.
        if ((shaderFlags & MATERIAL_LIT) && !(fvf & D3DFVF_DIFFUSE)) {
            GatherLights(context, selected, node.item);
        } else {
            selected->dirCount = selected->omniCount = 0;
            memset(selected->ambient, 0, sizeof(selected->ambient));
        }
        if (!Dx9ShaderBindVertex(context, selected->shader->shaderId, node.item->materialFlags, pass, fvf,
                                 selected->dirCount, selected->omniCount, node.item->params, node.item->paramCount,
                                 selected->slots))
            continue;
        if (selected->dirCount || selected->omniCount)
            SetLightConstants(context, selected);
        // The no-color flag wins when both are set. The default of 0xF writes all four channels.
        uint32_t colorWrite = (passOut.passFlags & PASS_NO_COLOR)     ? 0
                              : (passOut.passFlags & PASS_ALPHA_ONLY) ? D3DCOLORWRITEENABLE_ALPHA
                                                                      : 0xF;
        if (colorWrite != selected->colorWrite) {
            selected->colorWrite = colorWrite;
            SetRender(context, D3DRS_COLORWRITEENABLE, colorWrite);
        }
        // The zero factor takes precedence over the item's color. A shader with neither flag
        // leaves the factor as it is.
        if (shaderFlags & MATERIAL_ZERO_FACTOR) {
            if (selected->textureFactor != 0) {
                selected->textureFactor = 0;
                SetRender(context, D3DRS_TEXTUREFACTOR, 0);
            }
        } else if ((shaderFlags & MATERIAL_COLOR_FACTOR) && node.item->color != selected->textureFactor) {
            selected->textureFactor = node.item->color;
            SetRender(context, D3DRS_TEXTUREFACTOR, node.item->color);
        }
        float color[4];
        ItemColor(node.item->color, color);
        SetSlotVector(context, selected->slots[DX_GC_MODEL_COLOR], color);
        // With haze off, items are treated as wanting no fog, so turning haze on or off shows up
        // as a changed flag and switches the state at the next draw.
        uint32_t itemFlags = node.item->materialFlags | (context->hazeOn ? 0 : ITEM_NO_FOG);
        uint32_t changed = itemFlags ^ selected->itemFlags;
        if (changed & ITEM_NO_FOG)
            SetRender(context, D3DRS_FOGENABLE, (itemFlags & ITEM_NO_FOG) ? FALSE : TRUE);
        // Without multisampling there is nothing to switch, but the flag is still recorded below.
        if ((changed & ITEM_NO_ANTIALIAS) && context->multisampleType)
            SetRender(context, D3DRS_MULTISAMPLEANTIALIAS, (itemFlags & ITEM_NO_ANTIALIAS) ? FALSE : TRUE);
        selected->itemFlags = itemFlags;
        SetDepthStates(context, selected, pass, passOut.passFlags, node);
        SetSlotVector(context, selected->slots[DX_GC_HAZE_COLOR], context->hazeColor);
        SetSlotVector(context, selected->slots[DX_GC_HAZE_HEIGHT], context->hazeHeightVector);
        SetSlotVector(context, selected->slots[DX_GC_HAZE_PARAMS], context->hazeVector);
        SetTransforms(context, selected, node);
        if (passOut.pixelBindings && passOut.pixelBindings->Count())
            SetPixelConstants(context, selected, *passOut.pixelBindings, node.item);
        // The remainder is taken on the integer, as a float could not hold a full file time finely
        // enough. Below 28800 seconds its steps stay under 2 ms. The value falls back to 0 every
        // eight hours.
        float seconds = float(TimeGetFileTime() % EIGHT_HOURS) / 10000000.0f;
        const float time[4] = {seconds, seconds, seconds, seconds};
        SetSlotVector(context, selected->slots[DX_GC_TIME], time);
        if (passOut.passFlags & PASS_TEX_TRANSFORMS)
            SetTexCoordTransforms(context, node, selected, passOut);
        if (passOut.passFlags & PASS_PERTURBATION)
            SetPerturbation(context, node, passOut.texCoordCount, passOut);

        Dx9BufferSetStream(context, &context->selectedBuffers, node.geometry.vertices);
        uint32_t first = 0;
        uint32_t count = 0;
        Dx9BufferGetRange(node.geometry.vertices, &first, &count);
        HRESULT result;
        if (node.geometry.indices) {
            Dx9BufferSetIndices(context, &context->selectedBuffers, node.geometry.indices);
            uint32_t indexFirst = 0;
            uint32_t indexCount = 0;
            Dx9BufferGetRange(node.geometry.indices, &indexFirst, &indexCount);
            if (s_drawHook)
                s_drawHook(context->device, {true, int32_t(first), node.geometry.vertexCount, indexFirst, indexCount / 3});
            // The part's first vertex is passed as the base vertex, so its indices count from 0
            // within the part. Three indices make a triangle: 36 give 12.
            result = context->device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, INT(first), 0, node.geometry.vertexCount,
                                                            indexFirst, indexCount / 3);
        } else {
            if (s_drawHook)
                s_drawHook(context->device, {false, 0, 0, first, count / 3});
            result = context->device->DrawPrimitive(D3DPT_TRIANGLELIST, first, count / 3);
        }
        // Only this error is remembered; it ends the loop at its next test and becomes the batch's
        // answer. Other failed draws are passed over, and still counted.
        if (result == D3DERR_DRIVERINTERNALERROR)
            context->driverError = 1;
        ++draws;
    }
    // The device is left with nothing of this batch bound, and the shadow fields are cleared along
    // with it. If only one side were cleared, the next batch would skip a bind it needs.
    DX_CHECK(context->device->SetStreamSource(0, nullptr, 0, 0));
    DX_CHECK(context->device->SetIndices(nullptr));
    context->selectedBuffers = {};
    context->drawInBatch = 0;
    Dx9UnbindTextures(context);
    DX_CHECK(context->device->SetPixelShader(nullptr));
    DX_CHECK(context->device->SetVertexShader(nullptr));
    context->states.pixelShader = nullptr;
    context->vertexShader = nullptr;
    // Material and shader point into this batch's records, and a later batch could reuse the same
    // address for other data. Clearing them forces a fresh comparison.
    selected->material = nullptr;
    selected->viewId = UNUSED;
    selected->shader = nullptr;
    // The materials counter takes texture bindings made in pass 0, the passes counter those of all
    // passes. Both count changes, so a material that comes back later counts again.
    if (callbacks.perfAddCounter) {
        callbacks.perfAddCounter(GR_COUNTER_DRAW_CALLS, draws);
        callbacks.perfAddCounter(GR_COUNTER_MATERIALS, materials);
        callbacks.perfAddCounter(GR_COUNTER_MATERIAL_PASSES, bindings);
    }
    return context->driverError ? DDI_RESULT_DRIVER_ERROR : DDI_RESULT_OK;
}

// Passing null removes the hook. It applies to draws on all devices, which is why the hook is told
// the device.
void Dx9TestSetDrawHook(void (*proc)(IDirect3DDevice9* device, const Dx9TestDraw& draw)) {
    s_drawHook = proc;
}
