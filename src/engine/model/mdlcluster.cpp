// Cluster models: model files that ground cover draws as many merged copies. Each file that is one
// plain mesh with one simple material gives its geoset, an entry in a list of distinct textures
// and two flags; no instance is made and the records go again at once.
#include <cstring>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"

namespace {

// Turns a list of model files into parallel per-file outputs and one shorter list of shared
// textures. ClusterModel loads the records and holds a reference to each usable one; a second pass
// filters them with IsCluster, makes their geosets and merges their textures through TextureIndex.
// The texture list borrows its strings from the records and from the caller's file names, so the
// records are released after the last file is handled.
const uint32_t RENDER_NO_CULLING = 0x80;
const uint32_t LAYER_ALLOWED_FLAGS = 0x40000;
const uint32_t LAYER_OP_CLUSTER = 7;
const uint32_t CLUSTER_CLASS_1000 = 0x1;
const uint32_t CLUSTER_TEXCOORDS = 0x2;
const uint32_t FORMAT_TEXCOORDS = 0x300;
const uint32_t TEXTURE_FLAGS = 2;

struct ClusterTexture {
    const wchar_t* path;    // the record's first texture path
    const wchar_t* folder;  // the folder the path is relative to
    size_t folderChars;
};

// The material counts of both kinds must add up to 1. A binary material passes without a look at
// its contents; a layered one may set no render flag but the culling one and needs a first layer
// with the cluster operation.
bool IsCluster(const CMdlGeom* geom) {
    const MdlLayeredMtls& layered = geom->m_layeredMtls;
    if (geom->m_geoCount != 1 || layered.mtlCount + geom->m_binaryMtls.mtlCount != 1 || layered.texTypeFlag ||
        geom->m_binaryMtls.texTypeFlag)
        return false;
    if (!layered.mtlCount)
        return true;
    // layerCount is tested before entry 0 of the layer arrays is read.
    return !(layered.mtls[0].renderFlags & ~RENDER_NO_CULLING) && layered.mtls[0].layerCount &&
           !(layered.texFlags[0] & ~LAYER_ALLOWED_FLAGS) && layered.texOp[0] == LAYER_OP_CLUSTER;
}

void LogFile(uint32_t severity, const wchar_t* format, const wchar_t* fileName) {
    // The display name is an allocation that this function owns and frees.
    wchar_t* display = FileMakeDisplayName(fileName);
    LogMsgUnicode(severity, format, display);
    MemFree(display);
}

// The list index of the file's first texture, appending (and loading) it when it is new.
uint32_t TextureIndex(const wchar_t* fileName, const CMdlGeom* geom, std::vector<ClusterTexture>* list,
                      HGrTexture* textures) {
    const wchar_t* path = geom->m_baseTexCount ? geom->m_baseTexs[0] : L"";
    // A relative path counts from the model file's folder, so "grass.tex" named by files in two
    // folders gives two entries, while an absolute path is its own folder.
    const wchar_t* folder = PathIsRelative(path) ? fileName : path;
    size_t folderChars = size_t(PathGetFileName(folder) - folder);
    for (uint32_t i = 0; i < list->size(); ++i) {
        const ClusterTexture& t = (*list)[i];
        // Equal lengths are required first, so that the bounded comparison covers both folders
        // whole and not just a shared beginning.
        if (!StrCmpI(t.path, path) && t.folderChars == folderChars && !StrCmpI(t.folder, folder, folderChars))
            return i;
    }
    uint32_t index = uint32_t(list->size());
    // The entry is added even if the name cannot be resolved; its texture then stays null, and
    // later files with the same texture do not try again.
    list->push_back({path, folder, folderChars});
    wchar_t name[MAX_PATH];
    // A file adds at most one entry, so the index stays below the file count, the size `textures`
    // must have.
    if (*path && MdlResolveFileName(fileName, path, name, MAX_PATH))
        textures[index] = GrTextureCreateFromFile(name, TEXTURE_FLAGS);
    return index;
}

}  // namespace

void ClusterModel(uint32_t fileNameCount, const wchar_t* const* fileNames, HGrGeoset* geosets, uint32_t* textureCount,
                  uint32_t* textureIndices, HGrTexture* textures, uint32_t* clusterFlags) {
    ASSERT_MSG(fileNameCount, "fileNameCount");
    ASSERT_MSG(fileNames, "fileNames");
    ASSERT_MSG(geosets, "geosets");
    ASSERT_MSG(textureIndices, "textureIndices");
    ASSERT_MSG(textures, "textures");
    ASSERT_MSG(clusterFlags, "clusterFlags");
    ASSERT_MSG(textureCount, "textureCount");
    // Every stream is opened before any is read, so that their reads run together.
    std::vector<HFile> files(fileNameCount);
    for (uint32_t f = 0; f < fileNameCount; ++f)
        files[f] = MdlOpenBloated(fileNames[f], FILE_OPEN_READ);
    std::vector<CMdlGeom*> records(fileNameCount, nullptr);
    for (uint32_t f = 0; f < fileNameCount; ++f) {
        if (!files[f])
            continue;
        MdlLoad(fileNames[f], &records[f], nullptr, nullptr);
        // This reference keeps the record until the matching release, either just below for a
        // record without content or at the end of ClusterModel.
        MdlRecordAcquire(records[f]);
        HandleClose(files[f]);
        if (!IMdlGeomHasContent(records[f])) {
            MdlRecordRelease(records[f], 1);
            records[f] = nullptr;
        }
    }
    std::vector<ClusterTexture> list;
    // The whole array is cleared because the list can end up shorter than the number of files.
    for (uint32_t f = 0; f < fileNameCount; ++f)
        textures[f] = nullptr;
    for (uint32_t f = 0; f < fileNameCount; ++f) {
        textureIndices[f] = 0;
        CMdlGeom* geom = records[f];
        if (!geom) {
            geosets[f] = nullptr;
            continue;
        }
        if (!IsCluster(geom)) {
            LogFile(2, L"Model: GetClusterInfo failed on '%s' (undefined)", fileNames[f]);
            continue;
        }
        // Missing the culling flag is worth a message but does not exclude the file.
        if (geom->m_layeredMtls.mtlCount && !(geom->m_layeredMtls.mtls[0].renderFlags & RENDER_NO_CULLING))
            LogFile(1, L"ClusterModel '%s' doesn't use GR_MATERIAL_DISABLE_CULLING", fileNames[f]);
        if (!MdlMakeGeosets(geom)) {
            LogFile(2, L"Model: GetClusterInfo failed on '%s' (its mesh cannot be made)", fileNames[f]);
            continue;
        }
        // The caller gets a handle of its own, to be closed by it, since the record is released
        // below.
        geosets[f] = HandleDuplicate(geom->m_geosets[0][0]);
        textureIndices[f] = TextureIndex(fileNames[f], geom, &list, textures);
        MdlGeoHdr header;
        std::memcpy(&header, geom->m_geoHdrs[0], sizeof(header));
        // A file with the class flag and either of the two texture coordinate bits gives 1 | 2 =
        // 3.
        clusterFlags[f] = ((geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_CLASS_1000) ? CLUSTER_CLASS_1000 : 0) |
                          ((header.vertexFormat & FORMAT_TEXCOORDS) ? CLUSTER_TEXCOORDS : 0);
    }
    *textureCount = uint32_t(list.size());
    for (CMdlGeom* geom : records) {
        if (geom)
            MdlRecordRelease(geom, 1);
    }
}
