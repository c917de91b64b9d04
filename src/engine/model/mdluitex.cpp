/*
 * Finds a model's interface picture by one of two routes. ModelUiTextureLoad clears the outputs,
 * then checks whether the name stands for an archive file id. If it does, texture and mask are
 * created from the file's image streams, unpacked first when the picture stream is missing.
 * Otherwise the file is opened and the picture in its RIFF chunk is decoded in memory; this route
 * never sets the mask. Its locks and handles are released in the reverse order of their taking.
 */
#include "engine/model/mdluitex.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/riff.h"
#include "engine/gr/grimage.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdltex.h"

namespace {

const uint32_t UI_TEXTURE_CHUNK = 4003;
const uint32_t RIFF_TYPE_MODEL = 2;
const uint32_t RIFF_TYPE_MODEL_ALT = 5;
// Textures made from a decoded picture carry this flag besides the caller's.
const uint32_t UI_TEXTURE_DECODED_FLAG = 1;

HGrTexture StreamTexture(uint32_t fileId, uint8_t stream, uint32_t flags) {
    if (!FileExistsId(nullptr, fileId, stream))
        return nullptr;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdNameStream(fileId, stream, name);
    return GrTextureCreateFromFile(name, flags);
}

void LoadFromArchive(uint32_t fileId, HGrTexture* texture, uint32_t textureFlags, HGrTexture* mask,
                     uint32_t maskFlags) {
    // Only a missing picture stream triggers the unpacking; a missing mask alone does not.
    // StreamTexture tests each stream again, so one that is still absent gives null.
    if (!FileExistsId(nullptr, fileId, MDL_STREAM_UI_IMAGE) && !IMdlDecompUnpackUiImpostor(fileId))
        return;
    if (texture)
        *texture = StreamTexture(fileId, MDL_STREAM_UI_IMAGE, textureFlags);
    if (mask)
        *mask = StreamTexture(fileId, MDL_STREAM_UI_IMAGE2, maskFlags);
}

// The picture of chunk 4003 when its header passes; null when it does not, the placeholder when
// the picture does not decode.
HGrTexture ChunkTexture(const uint8_t* chunk, uint32_t bytes, uint32_t flags) {
    uint32_t offset = 0;
    if (!MdlUiImageOffset(chunk, bytes, &offset))
        return nullptr;
    ImgLevels bits = nullptr;
    uint32_t format = 0;
    Coord2u dims = {};
    uint32_t levels = 0;
    if (!GrImageLoad(bytes - offset, chunk + offset, &bits, nullptr, &format, &dims, &levels))
        return MdlTexCreateBlank(flags | UI_TEXTURE_DECODED_FLAG);
    // The file comes from outside: a picture no texture can hold counts as one that does not decode.
    if (dims.x < 4 || dims.y < 4 || !MathIsPow2(dims.x) || !MathIsPow2(dims.y)) {
        LogMsg(2, "ModelUiTextureLoad: a %ux%u picture makes no texture", dims.x, dims.y);
        GrImageFree(bits);
        return MdlTexCreateBlank(flags | UI_TEXTURE_DECODED_FLAG);
    }
    // The texture does not take the decoded levels over here, unlike in MdlTex, so they are freed
    // right after it is made.
    HGrTexture texture = GrTextureCreate(bits, format, dims, levels, flags | UI_TEXTURE_DECODED_FLAG);
    GrImageFree(bits);
    return texture;
}

void LoadFromFile(const wchar_t* fileName, HGrTexture* texture, uint32_t flags) {
    HFile file = FileOpen(fileName, FILE_OPEN_READ, nullptr);
    if (!file)
        return;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    uint32_t type = RiffGetType(bytes, data);
    if (type == RIFF_TYPE_MODEL || type == RIFF_TYPE_MODEL_ALT) {
        // The container is read in place from the locked file data, so it must be closed before
        // that data is unlocked.
        if (HRiff riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data)) {
            uint32_t chunkBytes = 0;
            const void* chunk = RiffChunkLock(riff, UI_TEXTURE_CHUNK, &chunkBytes);
            if (chunk) {
                *texture = ChunkTexture(static_cast<const uint8_t*>(chunk), chunkBytes, flags);
                RiffChunkUnlock(riff, UI_TEXTURE_CHUNK);
            }
            HandleClose(riff);
        }
    }
    FileUnlockData(file, data);
    HandleClose(file);
}

}  // namespace

void ModelUiTextureLoad(const wchar_t* fileName, HGrTexture* texture, uint32_t textureFlags, HGrTexture* mask,
                        uint32_t maskFlags) {
    // Cleared before any lookup, so each early return below leaves null rather than the caller's
    // old value.
    if (texture)
        *texture = nullptr;
    if (mask)
        *mask = nullptr;
    if (uint32_t fileId = ExtractArchiveFileId(fileName, nullptr)) {
        LoadFromArchive(fileId, texture, textureFlags, mask, maskFlags);
        return;
    }
    if (texture)
        LoadFromFile(fileName, texture, textureFlags);
}
