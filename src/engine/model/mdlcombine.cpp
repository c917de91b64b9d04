// Implements the driver of mdlcombine.h: gathering the geometry files' parts under combined
// materials, then the skeleton's remapping and the combined record's tables and geosets.
#include "engine/model/mdlcombine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/model/mdldecompcloth.h"
#include "engine/model/mdldecompint.h"

namespace {

// Merges the geosets, clouds and cloths of several geometry files into one geometry record and
// fits the skeleton to the result. Gather matches a file against the skeleton, then hands its
// parts to the MdlComboSet that FindComboSet finds or makes for their material and visibility
// track. CombineTable owns those sets, the shared path tables and the totals that later size the
// output blocks. MdlCombineGeometry then remaps the skeleton's nodes, numbers the materials and
// has the Build functions write the record. Those functions walk the sets in creation order, and
// the indexes agree between tables only while they share that order.
const uint32_t LAYERED_MTL = 0;
const uint32_t BINARY_MTL = 1;
const uint32_t MODEL_NUM_TEX_BLITIDS = 6;
const uint32_t GEOMETRY_FLAG_BLITS = 0x10;
const uint32_t MAX_SHADERS = 15;
const uint32_t GR_TEXFLAG_TRANSFORM = 0x800;
const uint32_t VIS_GEOSET = 0, VIS_ACTION_POINT = 3, VIS_CLOUD = 2, VIS_CLOTH = 4;

// Paths of a combine, shared without regard to case, numbered in creation order.
struct PathTable {
    // A path's number is its position here, so entries may be appended but not removed or
    // reordered once a material holds an index.
    std::vector<std::wstring> paths;
    std::map<std::wstring, uint32_t> index;

    // Looks up and, when the path is new, adds it. Only the letters A to Z are folded for the key,
    // while the list keeps the spelling seen first: "Skin.dds" followed by "SKIN.DDS" gives one
    // entry, stored as "Skin.dds".
    uint32_t Find(const std::wstring& path) {
        std::wstring key = path;
        for (wchar_t& c : key)
            if (c >= L'A' && c <= L'Z')
                c = wchar_t(c - L'A' + L'a');
        auto found = index.find(key);
        if (found != index.end())
            return found->second;
        uint32_t next = uint32_t(paths.size());
        index.emplace(key, next);
        paths.push_back(path);
        return next;
    }
};

// Working state of one combine, filled by Gather and read by the Build functions. It has to
// outlive every use of the raw set pointers taken from it.
struct CombineTable {
    // Owns the sets. Each lives in its own allocation, so the plain pointers in byHash stay valid
    // while this vector grows.
    std::vector<std::unique_ptr<MdlComboSet>> sets;
    std::multimap<uint32_t, MdlComboSet*> byHash;
    PathTable texPaths;
    PathTable amatPaths;
    // Index in texPaths of the path standing for a blit slot, or -1 while the slot is unseen. The
    // initializer must list one -1 per slot, because a slot left out would start at 0 and pass for
    // one already seen.
    int32_t blitPath[MODEL_NUM_TEX_BLITIDS] = {-1, -1, -1, -1, -1, -1};
    bool blitUsed[MODEL_NUM_TEX_BLITIDS] = {};
    // Running totals over the distinct sets, raised only when FindComboSet keeps a new one. They
    // become the allocation sizes in BuildLayeredMtls and BuildBinaryMtls, so they must match what
    // those loops write.
    uint32_t layeredCount = 0, shaderCount = 0, binaryCount = 0, textureCount = 0, constCount = 0, uvAnimCount = 0;
};

// Rotates left by three bits, so that the order of the mixed values counts and high bits are not
// lost: 0x20000001 becomes 9.
uint32_t Rotl3(uint32_t h) {
    return h << 3 | h >> 29;
}

// Neither rooted nor on a drive.
bool IsRelative(const wchar_t* path) {
    // The first character is tested before the second is read, so an empty path is not read past
    // its end. An empty path counts as relative.
    return path[0] != L'\\' && path[0] != L'/' && !(path[0] && path[1] == L':');
}

// A relative path of a file named by path resolves against that file's folder.
std::wstring Resolve(const CMdlGeom* file, const wchar_t* path) {
    // Paths of files without the by-path flag, and absolute ones, pass through unchanged.
    if (!(file->m_geometryFlags & MODEL_GEOMETRY_FLAG_BY_PATH) || !IsRelative(path))
        return path;
    // The folder keeps its trailing slash: "models\a\b.mdl" with "t.dds" gives "models\a\t.dds". A
    // file name that is missing or has no slash gives an empty folder, leaving the path as it was.
    std::wstring folder = file->m_fileName ? file->m_fileName : L"";
    size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    return folder + path;
}

uint32_t TexturePathIndex(CombineTable* table, const CMdlGeom* file, const wchar_t* path, uint32_t type) {
    // Types 0 to 5 are blit slots. Two materials that differ only in the path of such a texture
    // get the same index here, so the path does not keep them from sharing a set.
    if (type < MODEL_NUM_TEX_BLITIDS) {
        // The blit texture replaces the file anyway: the first path seen for a slot serves all.
        if (table->blitPath[type] < 0)
            table->blitPath[type] = int32_t(table->texPaths.Find(Resolve(file, path)));
        return uint32_t(table->blitPath[type]);
    }
    return table->texPaths.Find(Resolve(file, path));
}

const MdlLayeredMtl& Layered(const MdlComboSet* set) {
    // Valid only for a set of type LAYERED_MTL, because mtlIndex counts within the table of the
    // set's own kind.
    return set->file->m_layeredMtls.mtls[set->mtlIndex];
}

// Decides whether two parts can be drawn as one material on one visibility track. Track numbers
// held inside the materials are not compared; the track keys are, and the output tables clear the
// numbers.
bool ComboSetEqual(const MdlComboSet* a, const MdlComboSet* b) {
    if (a->mtlType != b->mtlType || a->visTrack != b->visTrack || a->shaderCount != b->shaderCount)
        return false;
    if (a->mtlType == LAYERED_MTL) {
        const MdlLayeredMtl &ma = Layered(a), &mb = Layered(b);
        if (ma.renderFlags != mb.renderFlags || ma.flags != mb.flags || ma.layerCount != mb.layerCount ||
            ma.blendMode != mb.blendMode || ma.trackKey != mb.trackKey || ma.pixelShaderId != mb.pixelShaderId)
            return false;
        const MdlLayeredMtls &la = a->file->m_layeredMtls, &lb = b->file->m_layeredMtls;
        // The sets may come from different files, so each side reads its own file's arrays from
        // its own first shader. Path indexes belong to the combine's shared table and can be
        // compared directly.
        for (uint32_t k = 0; k < a->shaderCount; ++k) {
            uint32_t sa = a->firstShader + k, sb = b->firstShader + k;
            if (a->texPathIndex[k] != b->texPathIndex[k] || a->texRef[k] != b->texRef[k] ||
                (la.texType[sa] & 0x1F) != (lb.texType[sb] & 0x1F) || la.texFlags[sa] != lb.texFlags[sb] ||
                la.texArray[sa] != lb.texArray[sb] || la.texTransformHash[sa] != lb.texTransformHash[sb] ||
                la.texOp[sa] != lb.texOp[sb])
                return false;
        }
        return true;
    }
    const MdlBinaryMtls &ba = a->file->m_binaryMtls, &bb = b->file->m_binaryMtls;
    const MdlBinaryMtl &ma = ba.mtls[a->mtlIndex], &mb = bb.mtls[b->mtlIndex];
    if (ma.renderFlags != mb.renderFlags || ma.flags != mb.flags || ma.amatIndex != mb.amatIndex ||
        ma.texCount != mb.texCount || ma.trackKey != mb.trackKey || ma.uvAnimCount != mb.uvAnimCount ||
        ma.endConst - ma.firstConst != mb.endConst - mb.firstConst)
        return false;
    for (uint32_t k = 0; k < a->shaderCount; ++k) {
        const MdlBinaryTex &ta = ba.texs[a->firstShader + k], &tb = bb.texs[b->firstShader + k];
        if (a->texPathIndex[k] != b->texPathIndex[k] || a->texRef[k] != b->texRef[k] ||
            (ta.texType & 0x1F) != (tb.texType & 0x1F) || ta.flags != tb.flags)
            return false;
    }
    // The run lengths were found equal above, so the length of the first material's run bounds
    // both.
    for (uint32_t k = 0; k < ma.endConst - ma.firstConst; ++k) {
        const MdlBinaryConst &ca = ba.consts[ma.firstConst + k], &cb = bb.consts[mb.firstConst + k];
        if (ca.flags != cb.flags || ca.trackKey != cb.trackKey)
            return false;
    }
    for (uint32_t k = 0; k < ma.uvAnimCount; ++k) {
        const MdlUvAnim &ua = ba.uvAnims[a->firstUvAnim + k], &ub = bb.uvAnims[b->firstUvAnim + k];
        if (ua.flags != ub.flags || ua.texAnimKey != ub.texAnimKey)
            return false;
    }
    return true;
}

bool RefusePart(const CMdlGeom* file, const char* what) {
    // Always returns false after logging. It only reports: leaving the part out is up to the
    // caller, which does so by skipping it or returning null.
    LogMsgUnicode(2, L"Model combine: a part of '%s' left out, %hs", file->m_fileName ? file->m_fileName : L"", what);
    return false;
}

// The combined material of material `mtl` of `file` on visibility track `track`, or null when the
// part that asks is to be left out.
MdlComboSet* FindComboSet(CombineTable* table, const CMdlGeom* file, uint32_t mtl, uint32_t geometryFlags,
                          uint32_t track, const HHandle* blitTexs) {
    const MdlLayeredMtls& layered = file->m_layeredMtls;
    const MdlBinaryMtls& binary = file->m_binaryMtls;
    // Material numbers run through the layered materials first and then the binary ones. With 3
    // layered and 2 binary materials, number 4 is binary material 1 and number 5 is refused. The
    // sum is made in 64 bits so that it cannot wrap.
    if (uint64_t(mtl) >= uint64_t(layered.mtlCount) + binary.mtlCount) {
        RefusePart(file, "material past the materials");
        return nullptr;
    }
    // A candidate, filled in just far enough to be compared. It is freed on return if it is
    // refused or if an equal set already exists.
    auto set = std::make_unique<MdlComboSet>();
    // The set keeps pointing at the file it came from, and its material tables are read again when
    // the combined ones are built. The files must therefore stay loaded until the combine is
    // finished.
    set->file = file;
    set->visTrack = track;
    std::vector<uint32_t> types;
    uint32_t hash;
    if (mtl < layered.mtlCount) {
        set->mtlType = LAYERED_MTL;
        set->mtlIndex = mtl;
        // Shaders of the layered materials lie back to back, so a material's first shader is the
        // sum of the layer counts before it. For layer counts 2, 1 and 3, material 2 starts at
        // shader 3.
        for (uint32_t m = 0; m < mtl; ++m)
            set->firstShader += layered.mtls[m].layerCount;
        set->shaderCount = layered.mtls[mtl].layerCount;
        // Checked before the loop below reads the per-shader arrays; the 64-bit sum keeps a large
        // first shader from wrapping into range.
        if (set->shaderCount > MAX_SHADERS || uint64_t(set->firstShader) + set->shaderCount > layered.shaderCount) {
            RefusePart(file, "material of too many shaders");
            return nullptr;
        }
        hash = layered.mtls[mtl].renderFlags;
        for (uint32_t k = 0; k < set->shaderCount; ++k) {
            uint32_t s = set->firstShader + k;
            if (layered.texTransformHash[s] && !(layered.texFlags[s] & GR_TEXFLAG_TRANSFORM)) {
                RefusePart(file, "texture transform without its flag");
                return nullptr;
            }
            // The low seven bits of a texture reference index the file's texture paths. The bits
            // above them are carried over to the combined material unchanged.
            if ((layered.texRef[s] & 0x7F) >= file->m_baseTexCount) {
                RefusePart(file, "texture past the texture paths");
                return nullptr;
            }
            types.push_back(layered.texType[s] & 0x1F);
            // The hash mixes fields that ComboSetEqual also compares, so equal layered materials
            // land in the same bucket. Texture paths are left to the full comparison.
            hash = Rotl3(hash ^ layered.texOp[s]);
            hash = Rotl3(hash ^ layered.texFlags[s]);
        }
    } else {
        set->mtlType = BINARY_MTL;
        set->mtlIndex = mtl - layered.mtlCount;
        const MdlBinaryMtl& m = binary.mtls[set->mtlIndex];
        // Textures and UV animations are packed per material like the layered shaders, so both
        // starts are sums over the earlier materials. Constants need no sum, since the material
        // states its own range.
        for (uint32_t b = 0; b < set->mtlIndex; ++b) {
            set->firstShader += binary.mtls[b].texCount;
            set->firstUvAnim += binary.mtls[b].uvAnimCount;
        }
        set->shaderCount = m.texCount;
        // These tests come before any table is indexed. Requiring firstConst not to exceed
        // endConst also keeps the unsigned difference of the two, used as the constant count, from
        // wrapping.
        if (m.amatIndex >= file->m_amatPathCount || m.texCount > 16 ||
            uint64_t(set->firstShader) + m.texCount > binary.texCount ||
            uint64_t(set->firstUvAnim) + m.uvAnimCount > binary.uvAnimCount || m.firstConst > m.endConst ||
            m.endConst > binary.constCount) {
            RefusePart(file, "binary material past its tables");
            return nullptr;
        }
        for (uint32_t k = 0; k < m.texCount; ++k) {
            const MdlBinaryTex& t = binary.texs[set->firstShader + k];
            if ((t.texRef & 0x7F) >= file->m_baseTexCount) {
                RefusePart(file, "texture past the texture paths");
                return nullptr;
            }
            types.push_back(t.texType & 0x1F);
        }
        // Only a placeholder: a binary material is hashed by its path indexes, which are not known
        // until the paths have been entered below.
        hash = 0;
    }
    // When the geometry uses blits, a material that needs a slot without a texture is dropped
    // without a log message. This is tested before any path is entered, so a dropped material
    // leaves no path and no used slot behind.
    for (uint32_t type : types) {
        if ((geometryFlags & GEOMETRY_FLAG_BLITS) && type < MODEL_NUM_TEX_BLITIDS && !blitTexs[type])
            return nullptr;
    }
    for (uint32_t k = 0; k < set->shaderCount; ++k) {
        uint32_t ref = set->mtlType == LAYERED_MTL ? layered.texRef[set->firstShader + k]
                                                   : binary.texs[set->firstShader + k].texRef;
        set->texRef[k] = ref;
        set->texPathIndex[k] = TexturePathIndex(table, file, file->m_baseTexs[ref & 0x7F], types[k]);
        if (types[k] < MODEL_NUM_TEX_BLITIDS)
            table->blitUsed[types[k]] = true;
    }
    if (set->mtlType == BINARY_MTL) {
        const MdlBinaryMtl& m = binary.mtls[set->mtlIndex];
        // The material file's path is entered in its own table, and its index starts the hash.
        // Texture path indexes follow in order, so swapping two different textures generally
        // changes the hash.
        set->amatIndex = table->amatPaths.Find(Resolve(file, file->m_amatPaths[m.amatIndex]));
        hash = set->amatIndex;
        for (uint32_t k = 0; k < set->shaderCount; ++k)
            hash = Rotl3(hash ^ set->texPathIndex[k]);
    }
    // Unequal materials may share a hash, so each candidate in the bucket is compared in full. On
    // a match the totals stay as they are, since the part joins a set that was already counted.
    auto range = table->byHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (ComboSetEqual(it->second, set.get()))
            return it->second;
    // Taken before the unique_ptr is moved into the table, after which `set` is empty.
    MdlComboSet* made = set.get();
    if (made->mtlType == LAYERED_MTL) {
        ++table->layeredCount;
        table->shaderCount += made->shaderCount;
    } else {
        const MdlBinaryMtl& m = binary.mtls[made->mtlIndex];
        ++table->binaryCount;
        table->textureCount += m.texCount;
        table->constCount += m.endConst - m.firstConst;
        table->uvAnimCount += m.uvAnimCount;
    }
    table->byHash.emplace(hash, made);
    table->sets.push_back(std::move(set));
    return made;
}

// The visibility track of each of a file's geosets, clouds and cloths (0 = always visible).
struct FileTracks {
    // One entry per part, holding the track number plus one so that 0 is free to mean no track.
    std::vector<uint8_t> geosets, clouds, cloths;
};

// Turns the file's lists, which name the parts of each track, into a track number for each part.
// Faulty entries are logged and skipped, and a part that no list names stays at 0.
FileTracks ReadTracks(const CMdlGeom* file, const CMdlSkel* skeleton) {
    FileTracks t;
    t.geosets.assign(file->m_geoCount, 0);
    t.clouds.assign(file->m_cloudCount, 0);
    t.cloths.assign(file->m_clothCount, 0);
    // Numbers are stored in a byte with 0 reserved, so 255 tracks are the most that fit; the lists
    // past that are not read.
    uint32_t tracks = std::min<uint32_t>(file->m_visTrackCount, 255);
    if (file->m_visTrackCount > 255)
        RefusePart(file, "visibility tracks past 255");
    for (uint32_t k = 0; k < tracks; ++k) {
        const uint8_t* list = file->m_visTracks[k];
        if (!list)
            continue;
        // The file's tracks are the skeleton's (their signatures match); one past them is none.
        if (k + 1 > skeleton->m_visTrackCount) {
            RefusePart(file, "visibility track past the skeleton's");
            continue;
        }
        // A list is a count followed by pairs of kind and index, four bytes each. Entry 1 has its
        // kind at byte 12 and its index at byte 16.
        uint32_t count = MdlGet<uint32_t>(list);
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t kind = MdlGet<uint32_t>(list + 4 + 8 * size_t(e));
            uint32_t index = MdlGet<uint32_t>(list + 8 + 8 * size_t(e));
            std::vector<uint8_t>* target = kind == VIS_GEOSET ? &t.geosets
                                           : kind == VIS_CLOUD ? &t.clouds
                                           : kind == VIS_CLOTH ? &t.cloths
                                                               : nullptr;
            // Action points belong to the skeleton, and BuildVisTracks takes their tracks from
            // there. They have no target either, so this test has to come before the one that logs
            // unknown kinds.
            if (kind == VIS_ACTION_POINT)
                continue;
            if (!target) {
                LogMsg(2, "unsupported visobject");
                continue;
            }
            // Indexes come from the file and are bounded by the table sizes set above. A part
            // named by more than one track ends up with the last of them, because later tracks
            // overwrite the number.
            if (index >= target->size()) {
                RefusePart(file, "visibility entry past its table");
                continue;
            }
            (*target)[index] = uint8_t(k + 1);
        }
    }
    return t;
}

// Sorts the parts of the files into sets. A file's result stays 0 if its signatures do not match
// the skeleton's, and is otherwise its class flags, even when some of its parts are refused.
void Gather(CombineTable* table, uint32_t fileCount, CMdlGeom* const* files, const CMdlSkel* skeleton,
            const HHandle* blitTexs, uint32_t* geometryFlags, uint32_t* results) {
    uint32_t nodeCount = skeleton->m_geoAnimCount;
    for (uint32_t f = 0; f < fileCount; ++f) {
        const CMdlGeom* file = files[f];
        results[f] = 0;
        if (file->m_modelSignature != skeleton->m_modelSignature || file->m_visSignature != skeleton->m_visSignature)
            continue;
        FileTracks tracks = ReadTracks(file, skeleton);
        // Geometry flags build up file by file, so FindComboSet sees those of the matching files
        // up to and including the current one.
        results[f] = file->m_classFlags;
        *geometryFlags |= file->m_geometryFlags;
        // Only these parts are left out; the file's clouds, cloths and geosets still go through.
        if (file->m_lightCount || file->m_lightningSystemCount || file->m_streakSystemCount)
            RefusePart(file, "lights, lightning and streaks do not combine");

        // Clouds with their emitters (by cloud number and place) and their planes.
        const uint8_t* emitters = file->m_emitters;
        // One block holds the emitters, then four floats per plane, then one drag per plane, then
        // one type per plane. With 3 planes the drags start 12 floats after the planes and the
        // types 3 floats after the drags.
        const float* planes =
            emitters ? reinterpret_cast<const float*>(emitters + size_t(MDL_COMBINE_EMITTER_BYTES) * file->m_emitterCount)
                     : nullptr;
        const float* drags = planes ? planes + 4 * size_t(file->m_obstacleCount) : nullptr;
        const uint32_t* types = drags ? reinterpret_cast<const uint32_t*>(drags + file->m_obstacleCount) : nullptr;
        uint64_t plane = 0;
        for (uint32_t c = 0; c < file->m_cloudCount; ++c) {
            const uint8_t* cloud = file->m_sClouds + size_t(MDL_COMBINE_CLOUD_BYTES) * c;
            uint32_t emitterCount = MdlGet<uint32_t>(cloud + 80), planeCount = MdlGet<uint32_t>(cloud + 84);
            // Planes have no cloud number: each cloud takes the next planeCount of them. The
            // running start moves on before the cloud is checked, so refusing a cloud does not
            // shift the planes of the next. For clouds of 2 and 3 planes, the second owns planes 2
            // to 4 either way.
            uint64_t firstPlane = plane;
            plane += planeCount;
            // Emitters are placed by their ordinal within the cloud, whatever their order in the
            // file. A slot left null means an emitter is missing, and the cloud is then refused.
            std::vector<const uint8_t*> own(emitterCount, nullptr);
            for (uint32_t e = 0; e < file->m_emitterCount; ++e)
                if (file->m_emitterClouds[e] == c && file->m_emitterOrdinals[e] < emitterCount)
                    own[file->m_emitterOrdinals[e]] = emitters + size_t(MDL_COMBINE_EMITTER_BYTES) * e;
            int32_t transform = MdlGet<int32_t>(cloud + 4);
            // A transform of 0 or below is accepted without a node. A positive one must be a
            // skeleton node, because MdlCombineGeometry later uses it to index the remap table
            // without another check.
            bool ok = plane <= file->m_obstacleCount && !(MdlGet<float>(cloud + 16) < 0) &&
                      (transform <= 0 || uint32_t(transform) < nodeCount);
            for (const uint8_t* emitter : own)
                ok = ok && emitter && MdlGet<uint32_t>(emitter) < nodeCount;
            if (!ok) {
                RefusePart(file, "cloud whose emitters, planes or nodes do not match");
                continue;
            }
            MdlComboSet* set =
                FindComboSet(table, file, MdlGet<uint32_t>(cloud + 8), *geometryFlags, tracks.clouds[c], blitTexs);
            if (!set)
                continue;
            // The records are copied whole, with the emitters in ordinal order. Emitters and
            // planes of one set simply follow each other, so clouds, emitters and planes must be
            // appended together to stay in step.
            set->clouds.emplace_back(cloud, cloud + MDL_COMBINE_CLOUD_BYTES);
            for (const uint8_t* emitter : own)
                set->emitters.emplace_back(emitter, emitter + MDL_COMBINE_EMITTER_BYTES);
            for (uint64_t p = firstPlane; p < plane; ++p) {
                set->obPlanes.insert(set->obPlanes.end(), planes + 4 * p, planes + 4 * p + 4);
                set->obDrags.push_back(drags[p]);
                set->obTypes.push_back(types[p]);
            }
        }
        for (uint32_t c = 0; c < file->m_clothCount; ++c) {
            const uint8_t* cloth = file->m_clothHdrs[c];
            // The record's node references are held against the skeleton's node count, and a cloth
            // that fails is skipped without stopping the file.
            if (!MdlCombineCheckCloth(cloth, MdlClothRecordBytes(cloth), nodeCount))
                continue;
            MdlComboSet* set =
                FindComboSet(table, file, MdlGet<uint32_t>(cloth + 8), *geometryFlags, tracks.cloths[c], blitTexs);
            // Only the address of the file's record is kept here, unlike clouds, whose bytes are
            // copied.
            if (set)
                set->cloths.push_back(cloth);
        }
        for (uint32_t g = 0; g < file->m_geoCount; ++g) {
            const uint8_t* geoset = file->m_geoHdrs[g];
            // The loader checked the record against its chunk; here it meets the skeleton.
            if (!MdlCombineCheckGeoset(geoset, UINT64_MAX, nodeCount))
                continue;
            // The low 16 bits of the header's first word are the file's own material number.
            // BuildGeosets writes the combined number back into the same place.
            MdlComboSet* set = FindComboSet(table, file, MdlGet<uint32_t>(geoset) & 0xFFFF, *geometryFlags,
                                            tracks.geosets[g], blitTexs);
            if (set)
                MdlComboSetAddGeoset(set, geoset);
        }
    }
}

// Replaces a skeleton array, freeing the old one unless the parent it was copied from owns it.
template <class T>
void ReplaceOwn(T** field, T* value, const CMdlSkel* skeleton, T* CMdlSkel::*member) {
    // Ownership is told by address: a field still equal to the parent's is borrowed and must not
    // be freed. Once replaced it differs, so a further call frees the earlier replacement.
    if (*field && (!skeleton->m_parent || *field != skeleton->m_parent->*member))
        MemFree(*field);
    *field = value;
}

void RenumberNodeRefs(CMdlSkel* skeleton, const MdlCombineRemap* remap, uint32_t nodeCount) {
    // nodeCount is the number of nodes before the remapping, since the old references are looked
    // up by old node number.
    uint8_t** nodeRefs = MdlCombineRemapNodeRefs(remap, nodeCount, skeleton->m_nodeRefCount, skeleton->m_nodeRefs);
    ReplaceOwn(&skeleton->m_nodeRefs, nodeRefs, skeleton, &CMdlSkel::m_nodeRefs);
}

// Whether every skeleton of the lineage can be rebuilt with the skeleton: a copy of its own (the
// shared records serve other models) with as many nodes. The counts come from the model files.
bool LineageFollows(const CMdlSkel* skeleton, uint32_t nodeCount) {
    // Has to pass before anything is replaced, because the later loop over the lineage uses its
    // entries without testing them again. A lineage of no skeletons passes, while a count without
    // an array fails.
    for (uint32_t i = 0; i < skeleton->m_lineageCount; ++i) {
        const CMdlSkel* kin = skeleton->m_lineage ? skeleton->m_lineage[i] : nullptr;
        if (!kin || !kin->m_parent || kin->m_geoAnimCount != nodeCount)
            return false;
    }
    return true;
}

// Reverses what ReadTracks does, turning the track of each set back into a list of parts per
// track. Geosets, cloths and clouds are numbered separately, each in the order of the sets.
void BuildVisTracks(CMdlGeom* geom, const CMdlSkel* skeleton, const std::vector<MdlComboSet*>& sets,
                    uint32_t geometryFlags) {
    uint32_t trackCount = skeleton->m_visTrackCount;
    if (!trackCount)
        return;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> lists(trackCount);
    // Track numbers start at 1, so track t goes to list t - 1. Parts on track 0 need no entry, as
    // they are always visible.
    auto add = [&](uint32_t track, uint32_t kind, uint32_t index) {
        if (track && track <= trackCount)
            lists[track - 1].emplace_back(kind, index);
    };
    if (!(geometryFlags & GEOMETRY_FLAG_BLITS)) {
        for (uint32_t a = 0; a < skeleton->m_actionPointCount; ++a)
            add(MdlGet<uint32_t>(skeleton->m_actionPoints + size_t(MDL_ACTION_POINT_BYTES) * a + 20), VIS_ACTION_POINT, a);
    }
    uint32_t geosets = 0, cloths = 0, clouds = 0;
    for (const MdlComboSet* set : sets) {
        // A set without vertices gets no geoset in BuildGeosets either, so it must not use up a
        // number. The counter does advance for a set on track 0: with two sets on tracks 0 and 2,
        // list 2 names geoset 1.
        if (set->vertexCount)
            add(set->visTrack, VIS_GEOSET, geosets++);
        for (size_t c = 0; c < set->cloths.size(); ++c)
            add(set->visTrack, VIS_CLOTH, cloths++);
        for (size_t c = 0; c < set->clouds.size(); ++c)
            add(set->visTrack, VIS_CLOUD, clouds++);
    }
    size_t entries = 0;
    for (const auto& list : lists)
        entries += list.size();
    // One zeroed block holds the pointer table and then the lists. Each count is given 8 bytes but
    // uses 4: 2 tracks with 3 entries get 40 bytes after the pointers and fill 32.
    size_t bytes = sizeof(uint8_t*) * trackCount + (entries + trackCount) * 8;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__));
    uint8_t** table = reinterpret_cast<uint8_t**>(block);
    uint8_t* at = block + sizeof(uint8_t*) * trackCount;
    for (uint32_t t = 0; t < trackCount; ++t) {
        table[t] = at;
        // Same layout as ReadTracks expects: the count, then pairs of kind and index.
        MdlPut<uint32_t>(at, uint32_t(lists[t].size()));
        at += 4;
        for (const auto& entry : lists[t]) {
            MdlPut<uint32_t>(at, entry.first);
            MdlPut<uint32_t>(at + 4, entry.second);
            at += 8;
        }
    }
    geom->m_visTrackCount = trackCount;
    geom->m_visTracks = table;
}

// Writes the layered sets into one material table, in set order and with their shaders back to
// back, so that a first shader can again be found by summing layer counts.
void BuildLayeredMtls(CMdlGeom* geom, const CombineTable& table, const std::vector<MdlComboSet*>& sets,
                      uint32_t blitSlots) {
    MdlLayeredMtls& out = geom->m_layeredMtls;
    out.mtlCount = table.layeredCount;
    out.shaderCount = table.shaderCount;
    out.texTypeFlag = blitSlots;
    if (!out.mtlCount)
        return;
    // The materials are followed in the same block by seven arrays of one four-byte word per
    // shader. A further per-shader array needs both the 7 raised and an offset of its own.
    size_t bytes = sizeof(MdlLayeredMtl) * out.mtlCount + 7 * 4 * size_t(out.shaderCount);
    out.mtls = static_cast<MdlLayeredMtl*>(MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__));
    uint32_t* arrays = reinterpret_cast<uint32_t*>(out.mtls + out.mtlCount);
    out.texType = arrays;
    out.texFlags = arrays + out.shaderCount;
    out.texArray = reinterpret_cast<int32_t*>(arrays + 2 * size_t(out.shaderCount));
    out.texTransformHash = arrays + 3 * size_t(out.shaderCount);
    out.texAnim = arrays + 4 * size_t(out.shaderCount);
    out.texOp = arrays + 5 * size_t(out.shaderCount);
    out.texRef = arrays + 6 * size_t(out.shaderCount);
    uint32_t mtl = 0, shader = 0;
    for (const MdlComboSet* set : sets) {
        if (set->mtlType != LAYERED_MTL)
            continue;
        const MdlLayeredMtls& src = set->file->m_layeredMtls;
        out.mtls[mtl] = src.mtls[set->mtlIndex];
        // The number copied from the file is cleared, while the track key copied with it remains.
        // MdlCombineBuildTexAnims receives this table later.
        out.mtls[mtl].trackNumber = 0;
        for (uint32_t k = 0; k < set->shaderCount; ++k, ++shader) {
            uint32_t s = set->firstShader + k;
            out.texType[shader] = src.texType[s] & 0x1F;
            out.texFlags[shader] = src.texFlags[s];
            out.texArray[shader] = src.texArray[s];
            out.texTransformHash[shader] = src.texTransformHash[s];
            out.texAnim[shader] = 0;
            out.texOp[shader] = src.texOp[s];
            // The combined path index takes the place of the file's own low seven bits, and the
            // higher bits stay. Path index 5 with reference 0x83 gives 0x85.
            out.texRef[shader] = set->texPathIndex[k] | (set->texRef[k] & ~0x7Fu);
        }
        ++mtl;
    }
    // The totals were added up in FindComboSet while the sets were made. A difference here means
    // the loop has left entries unfilled or written beyond what was sized.
    ASSERT_MSG(mtl == out.mtlCount, "tbl.layeredMtlCount==mtlIndex");
    ASSERT_MSG(shader == out.shaderCount, "tbl.shaderCount==shaderIndex");
}

// Does for the binary sets what BuildLayeredMtls does for the layered ones, with textures,
// constants and UV animations packed per material.
void BuildBinaryMtls(CMdlGeom* geom, const CombineTable& table, const std::vector<MdlComboSet*>& sets,
                     uint32_t blitSlots) {
    MdlBinaryMtls& out = geom->m_binaryMtls;
    out.mtlCount = table.binaryCount;
    out.texCount = table.textureCount;
    out.constCount = table.constCount;
    out.uvAnimCount = table.uvAnimCount;
    out.texTypeFlag = blitSlots;
    if (!out.mtlCount)
        return;
    // The four tables share one block in the order of this sum, and the pointers below are derived
    // in that same order.
    size_t bytes = sizeof(MdlBinaryMtl) * out.mtlCount + sizeof(MdlBinaryTex) * out.texCount +
                   sizeof(MdlBinaryConst) * out.constCount + sizeof(MdlUvAnim) * out.uvAnimCount;
    out.mtls = static_cast<MdlBinaryMtl*>(MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__));
    out.texs = reinterpret_cast<MdlBinaryTex*>(out.mtls + out.mtlCount);
    out.consts = reinterpret_cast<MdlBinaryConst*>(out.texs + out.texCount);
    out.uvAnims = reinterpret_cast<MdlUvAnim*>(out.consts + out.constCount);
    uint32_t mtl = 0, tex = 0, cst = 0, uv = 0;
    for (const MdlComboSet* set : sets) {
        if (set->mtlType != BINARY_MTL)
            continue;
        const MdlBinaryMtls& src = set->file->m_binaryMtls;
        const MdlBinaryMtl& m = src.mtls[set->mtlIndex];
        MdlBinaryMtl& d = out.mtls[mtl++];
        d = m;
        d.amatIndex = set->amatIndex;
        d.trackNumber = 0;
        // The constant range is moved to where the constants land in the combined table, with the
        // end exclusive. A file range of 7 to 10 that follows 4 constants already written becomes
        // 4 to 7.
        d.firstConst = cst;
        d.endConst = cst + (m.endConst - m.firstConst);
        for (uint32_t k = 0; k < m.texCount; ++k) {
            const MdlBinaryTex& t = src.texs[set->firstShader + k];
            out.texs[tex++] = {t.flags, set->texPathIndex[k] | (t.texRef & ~0x7Fu), t.texType & 0x1F};
        }
        // Flags, key and constant id are carried over, while the remaining two fields start out as
        // zero and null.
        for (uint32_t k = m.firstConst; k < m.endConst; ++k)
            out.consts[cst++] = {src.consts[k].flags, src.consts[k].trackKey, 0, src.consts[k].constId, nullptr};
        for (uint32_t k = 0; k < m.uvAnimCount; ++k)
            out.uvAnims[uv++] = {src.uvAnims[set->firstUvAnim + k].flags, 0, src.uvAnims[set->firstUvAnim + k].texAnimKey};
    }
    ASSERT_MSG(mtl == out.mtlCount, "tbl.binaryMtlCount==mtlIndex");
    ASSERT_MSG(tex == out.texCount, "tbl.binaryTextureCount==texIndex");
    ASSERT_MSG(cst == out.constCount, "tbl.binaryMtlConstCount==constIndex");
    ASSERT_MSG(uv == out.uvAnimCount, "tbl.binaryMtlUVAnimCount==uvAnimIndex");
}

// Makes the three detail levels of each set that has vertices. It needs the material numbers
// assigned beforehand, because they go into the headers.
void BuildGeosets(CMdlGeom* geom, const std::vector<MdlComboSet*>& sets, const MdlCombineRemap* remap) {
    uint32_t count = 0;
    for (const MdlComboSet* set : sets)
        if (set->vertexCount)
            ++count;
    geom->m_geoCount = count;
    if (!count)
        return;
    for (HHandle*& level : geom->m_geosets)
        level = static_cast<HHandle*>(MemAlloc(sizeof(HHandle) * count, MEM_ZERO, __FILE__, __LINE__));
    // One block again: the pointer table comes first and the headers it points to follow it.
    uint8_t* headers = static_cast<uint8_t*>(
        MemAlloc(sizeof(uint8_t*) * size_t(count) + size_t(MDL_GEO_HDR_BYTES) * count, MEM_ZERO, __FILE__, __LINE__));
    geom->m_geoHdrs = reinterpret_cast<uint8_t**>(headers);
    uint32_t index = 0;
    for (MdlComboSet* set : sets) {
        if (!set->vertexCount)
            continue;
        uint8_t* header = headers + sizeof(uint8_t*) * size_t(count) + size_t(MDL_GEO_HDR_BYTES) * index;
        geom->m_geoHdrs[index] = header;
        MdlPut<uint16_t>(header, uint16_t(set->materialNumber));
        TArray<uint32_t> groupCounts, transforms;
        MdlCombineCollectGroups(set, &groupCounts, &transforms, remap);
        // The vertex array counts bytes, so dividing by the vertex size gives the number of
        // vertices, and the copy below can use the count as its size. The index arrays count
        // indices, hence Bytes() there.
        uint32_t vertexCount = set->verts.Count() / set->vertexSize;
        // The geoset is created with the flags for taking over vertices and indices, so it
        // receives copies of its own and they are not freed here.
        void* vertices = MemAllocCopy(set->verts.Ptr(), set->verts.Count(), 0, __FILE__, __LINE__);
        void* level0 = MemAllocCopy(set->tris[0].Ptr(), set->tris[0].Bytes(), 0, __FILE__, __LINE__);
        HGrGeoset base = GrGeosetCreateGrouped(vertexCount, set->fvf, vertices, set->tris[0].Count(),
                                               static_cast<uint16_t*>(level0), groupCounts.Count(), groupCounts.Ptr(),
                                               transforms.Count(), transforms.Ptr(),
                                               GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES);
        geom->m_geosets[0][index] = base;
        HGrGeoset previous = base;
        // A level with as many indices as the one before is taken to be the same and gets a second
        // handle to it; otherwise the base is copied with the level's own triangles. Counts of
        // 300, 300 and 120 give a duplicate at level 1 and a copy at level 2.
        for (uint32_t level = 1; level < 3; ++level) {
            HGrGeoset made;
            if (!base)
                made = nullptr;
            else if (set->tris[level].Count() == set->tris[level - 1].Count())
                made = HandleDuplicate(previous);
            else
                made = GrGeosetCopy(base, set->tris[level].Count(), set->tris[level].Ptr(), 0);
            geom->m_geosets[level][index] = made;
            previous = made;
        }
        ++index;
    }
    ASSERT_MSG(index == count, "geoIndex==*geoCount");
}

}  // namespace

// Runs the whole combine, writing to geom and changing the skeleton and its lineage in place.
// results needs one entry per file. blitTexs is indexed by texture types 0 to 5 when the geometry
// uses blits.
void MdlCombineGeometry(CMdlGeom* geom, uint32_t fileCount, CMdlGeom* const* files, CMdlSkel* skeleton,
                        const HHandle* blitTexs, uint32_t* results) {
    geom->m_modelSignature = skeleton->m_modelSignature;
    geom->m_visSignature = skeleton->m_visSignature;
    CombineTable table;
    Gather(&table, fileCount, files, skeleton, blitTexs, &geom->m_geometryFlags, results);
    // Plain pointers in creation order. This one list is passed to all later steps so that their
    // numbering agrees.
    std::vector<MdlComboSet*> sets;
    for (const auto& set : table.sets)
        sets.push_back(set.get());

    // Kept in a local because m_geoAnimCount is lowered further down, while the remap table and
    // the calls that use it still need the old count.
    uint32_t nodeCount = skeleton->m_geoAnimCount;
    std::vector<MdlCombineRemap> remap(nodeCount, MdlCombineRemap{});
    // Marks the nodes that cloths and clouds refer to. This must come before
    // MdlCombineRemapTransforms settles how many nodes are kept.
    for (MdlComboSet* set : sets) {
        MdlCombineMapClothGroups(set, remap.data());
        for (const std::vector<uint8_t>& cloud : set->clouds) {
            int32_t transform = MdlGet<int32_t>(cloud.data() + 4);
            if (transform > 0)
                remap[size_t(transform)].kind = MDL_COMBINE_NODE_TRANSFORM;
        }
    }
    MdlCombineMergeGeometry(sets.data(), uint32_t(sets.size()), remap.data(), skeleton->m_fileName);
    BuildVisTracks(geom, skeleton, sets, geom->m_geometryFlags);

    // Action points: the skeleton's and one per emitter, sorted by node.
    std::vector<MdlCombineEmitterPoint> emitterPoints;
    // The points are listed set by set and emitter by emitter. emitterActPtMap is made from this
    // list and later handed to MdlCombineBuildClouds with the same sets, so the order must not
    // change. An emitter starts with its node, followed by a 12-byte position.
    for (const MdlComboSet* set : sets) {
        for (const std::vector<uint8_t>& emitter : set->emitters) {
            MdlCombineEmitterPoint point;
            point.node = MdlGet<uint32_t>(emitter.data());
            std::memcpy(point.position, emitter.data() + 4, 12);
            emitterPoints.push_back(point);
        }
    }
    TArray<uint8_t> actionPoints;
    TArray<uint32_t> emitterActPtMap;
    // The order matters: the lineage test changes nothing, and the transforms are remapped only if
    // both it and the action point merge succeed.
    bool skeletonOk = LineageFollows(skeleton, nodeCount) && MdlCombineMergeActionPoints(remap.data(), nodeCount, skeleton->m_actionPointCount,
                                                  skeleton->m_actionPoints,
                                                  (geom->m_geometryFlags & GEOMETRY_FLAG_BLITS) != 0,
                                                  uint32_t(emitterPoints.size()), emitterPoints.data(), &actionPoints,
                                                  &emitterActPtMap);
    uint32_t kept = 0, transformCount = 0;
    skeletonOk = skeletonOk && MdlCombineRemapTransforms(nodeCount, skeleton->m_geoAnims, remap.data(), &kept,
                                                         &skeleton->m_geoAnimFlags, &transformCount);
    if (!skeletonOk) {
        // A skeleton the remapping cannot express keeps its nodes; nothing is combined onto it.
        LogMsgUnicode(2, L"Model combine: skeleton '%s' cannot take the combined geometry",
                      skeleton->m_fileName ? skeleton->m_fileName : L"");
        // Gives each file the same 0 as one whose signatures did not match, so the caller sees
        // that none was combined.
        for (uint32_t f = 0; f < fileCount; ++f)
            results[f] = 0;
        return;
    }
    // The merged points sit in a local array, so they are copied to a block the skeleton can own.
    // An empty result is stored as null with a count of 0.
    uint8_t* points = actionPoints.Count()
                          ? static_cast<uint8_t*>(MemAllocCopy(actionPoints.Ptr(), actionPoints.Count(), 0, __FILE__, __LINE__))
                          : nullptr;
    ReplaceOwn(&skeleton->m_actionPoints, points, skeleton, &CMdlSkel::m_actionPoints);
    skeleton->m_actionPointCount = actionPoints.Count() / MDL_ACTION_POINT_BYTES;
    // Built from the old nodes, so it has to come before ReplaceOwn, which may free them.
    MdlGeoAnim* anims = MdlCombineBuildGeoAnims(remap.data(), nodeCount, skeleton->m_geoAnims, kept);
    ReplaceOwn(&skeleton->m_geoAnims, anims, skeleton, &CMdlSkel::m_geoAnims);
    skeleton->m_geoAnimCount = kept;
    RenumberNodeRefs(skeleton, remap.data(), nodeCount);
    // The lineage animates the combined skeleton: its skeletons keep only the kept nodes too, with
    // the combined skeleton's node data and stack pops and their own keys.
    for (uint32_t i = 0; i < skeleton->m_lineageCount; ++i) {
        // LineageFollows has made sure that each entry exists, is a copy with a parent and has as
        // many nodes as the remap table.
        CMdlSkel* kin = skeleton->m_lineage[i];
        MdlGeoAnim* kinAnims = MdlCombineBuildGeoAnims(remap.data(), nodeCount, kin->m_geoAnims, kept);
        ReplaceOwn(&kin->m_geoAnims, kinAnims, kin, &CMdlSkel::m_geoAnims);
        kin->m_geoAnimCount = kept;
        RenumberNodeRefs(kin, remap.data(), nodeCount);
    }

    // No path is added after Gather, so the lists are final and the indexes held by the sets match
    // their positions in these arrays.
    geom->m_baseTexCount = uint32_t(table.texPaths.paths.size());
    geom->m_baseTexs = MdlCombinePathsToArray(table.texPaths.paths);
    geom->m_amatPathCount = uint32_t(table.amatPaths.paths.size());
    geom->m_amatPaths = MdlCombinePathsToArray(table.amatPaths.paths);

    // Layered materials are numbered before binary ones, the same convention FindComboSet uses to
    // read a file's material number. Sets of kinds layered, binary, layered get 0, 2 and 1. Within
    // a kind the order is that of the Build functions.
    int32_t number = 0;
    for (MdlComboSet* set : sets)
        if (set->mtlType == LAYERED_MTL)
            set->materialNumber = number++;
    for (MdlComboSet* set : sets)
        if (set->mtlType == BINARY_MTL)
            set->materialNumber = number++;
    // The number of distinct blit slots used by the kept materials, from 0 to 6. Both material
    // tables store the same number.
    uint32_t blitSlots = 0;
    for (bool used : table.blitUsed)
        blitSlots += used ? 1 : 0;
    BuildLayeredMtls(geom, table, sets, blitSlots);
    BuildBinaryMtls(geom, table, sets, blitSlots);
    uint32_t texAnimCount = 0;
    // Runs after both material tables are filled, as it works from them, and before the skeleton's
    // old texture animations are replaced, as it reads those too.
    MdlTexAnim* texAnims = MdlCombineBuildTexAnims(geom->m_layeredMtls, geom->m_binaryMtls, skeleton->m_texAnims,
                                                   skeleton->m_texAnimCount, &texAnimCount);
    ReplaceOwn(&skeleton->m_texAnims, texAnims, skeleton, &CMdlSkel::m_texAnims);
    skeleton->m_texAnimCount = texAnimCount;
    BuildGeosets(geom, sets, remap.data());

    MdlCombinedClouds clouds;
    MdlCombineBuildClouds(sets.data(), uint32_t(sets.size()), remap.data(), emitterActPtMap, &clouds);
    geom->m_sClouds = clouds.block;
    geom->m_cloudCount = clouds.cloudCount;
    geom->m_emitterCount = clouds.emitterCount;
    geom->m_obstacleCount = clouds.planeCount;
    geom->m_emitters = clouds.emitters;
    // These two arrays live in the local clouds object and would be gone on return, so geom gets
    // copies. The cloud block and the emitters are handed over as they are.
    if (clouds.emitterCount) {
        geom->m_emitterClouds = static_cast<uint8_t*>(
            MemAllocCopy(clouds.emitterClouds.data(), clouds.emitterClouds.size(), 0, __FILE__, __LINE__));
        geom->m_emitterOrdinals = static_cast<uint8_t*>(
            MemAllocCopy(clouds.emitterOrdinals.data(), clouds.emitterOrdinals.size(), 0, __FILE__, __LINE__));
    }
    geom->m_clothHdrs = MdlCombineBuildCloths(sets.data(), uint32_t(sets.size()), remap.data(), &geom->m_clothCount);

    // Gather takes no lightning from the files, so the combined record states that it has none.
    geom->m_lightningSystemCount = 0;
    geom->m_lightning = nullptr;
    geom->m_lightningSources = geom->m_lightningTargets = nullptr;
    // The count found by MdlCombineRemapTransforms is stored only if a combined file brought in
    // the root-attached flag; otherwise the field is left alone.
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_ROOT_ATTACHED)
        geom->m_transformCount = transformCount;
}
