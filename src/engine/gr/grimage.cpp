// Implements the image glue of grimage.h.
#include "engine/gr/grimage.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/img/imgatex.h"
#include "engine/gr/img/imgbmp.h"
#include "engine/gr/img/imgdds.h"
#include "engine/gr/img/imgjpeg.h"
#include "engine/gr/img/imgpal.h"
#include "engine/gr/img/imgpcx.h"
#include "engine/gr/img/imgpsd.h"
#include "engine/gr/img/imgscale.h"
#include "engine/gr/img/imgtga.h"

namespace {

bool IsPaletted(uint32_t format) { return (ImgFmtClassify(format) & IMG_FMT_PALETTED) != 0; }

// A `maxLevels` of 0 means no cap, and a cap beyond the chain has no effect. For 16 x 16, whose
// chain has 5 levels, caps of 0, 3 and 9 give 5, 3 and 5.
uint32_t CapLevels(const Coord2u& dims, uint32_t maxLevels) {
    uint32_t levels = ImgCalcLevelCount(dims);
    return maxLevels && maxLevels < levels ? maxLevels : levels;
}

// GrImageLoad passes the format, dims and level count a probe reports straight to the decoder of
// the same row, so both functions of a row must agree on what these values mean.
typedef bool (*ProbeProc)(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
typedef void (*DecodeProc)(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                           ImgLevels image, uint32_t* palette);

// Drops the kind so that ImgDdsRead fits the ProbeProc signature. GrImageLoad therefore does not
// tell a cube map from a plain image; GrImageLoadCube calls ImgDdsRead itself because it needs the
// kind.
bool DdsProbe(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    uint32_t kind;
    return ImgDdsRead(data, bytes, format, dims, levels, &kind);
}

// The file types recognised by content, in the order they are offered the bytes.
const struct {
    ProbeProc probe;
    DecodeProc decode;
} s_readers[] = {
    {ImgAtexRead, ImgAtexDecode}, {DdsProbe, ImgDdsDecode},     {ImgBmpRead, ImgBmpDecode}, {ImgDcxRead, ImgDcxDecode},
    {ImgPcxRead, ImgPcxDecode},   {ImgPsdRead, ImgPsdDecode}, {ImgTgaRead, ImgTgaDecode},
};

typedef bool (*WriteProc)(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                          uint32_t levels, TArray<uint8_t>* out);

// FindWriter compares these names without regard to case. A new file type needs only a row here,
// since both save functions go through Encode.
const struct {
    const wchar_t* extension;
    WriteProc write;
} s_writers[] = {
    {L"atex", ImgAtexWriteAtex}, {L"attx", ImgAtexWriteAttx}, {L"bmp", ImgBmpWrite}, {L"dcx", ImgDcxWrite},
    {L"dds", ImgDdsWrite},       {L"jpg", ImgJpegSave},       {L"pcx", ImgPcxWrite}, {L"psd", ImgPsdWrite},
    {L"raw", ImgRawWrite},       {L"rle", ImgBmpWriteRle},    {L"tga", ImgTgaWrite},
};

// The writer of the extension of `path` (from its last '.'; a text without one is the extension).
WriteProc FindWriter(const wchar_t* path) {
    // Starting at the whole text lets a bare "jpg" count as the extension, while ".jpg" and
    // "C:\shots\kv001.JPG" move the pointer past their last dot. A text that ends in a dot leaves
    // an empty extension, which matches no row.
    const wchar_t* extension = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'.')
            extension = p + 1;
    for (const auto& writer : s_writers)
        if (!StrCmpI(writer.extension, extension))
            return writer.write;
    return nullptr;
}

// Shared by GrImageSave and GrImageSaveFile. Turns the writer's bool into the 1 or 0 that both
// return.
uint32_t Encode(TArray<uint8_t>* fileData, const wchar_t* path, const ImgLevels bits, const uint32_t* palette,
                uint32_t format, const Coord2u& dims, uint32_t maxLevels) {
    ASSERT(palette || !IsPaletted(format));
    WriteProc write = FindWriter(path);
    if (!write)
        return 0;
    fileData->SetChunk(0x10000);
    // Emptied only after a writer was found, so an unknown extension leaves the caller's bytes as
    // they were. A writer that fails later has already cost the old contents.
    fileData->SetCount(0);
    return write(bits, palette, format, dims, CapLevels(dims, maxLevels), fileData) ? 1 : 0;
}

// The rectangle form's checks; each refusal names what failed.
bool RectCopyAllowed(const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                     const Coord2u& destDims, const uint32_t* sourcePalette, uint32_t sourceFormat,
                     const ImgRect& sourceRect, const Coord2u& sourceDims) {
    // Only the destination's block size counts, and the source values are held to it as well. The
    // masks below rely on it being a power of two: with 4 x 4 blocks, x0 = 2 gives 2 & 3 = 2 and
    // is refused. Joining the values with | tests the low bits of all of them at once.
    const Coord2u block = ImgFmtGetBlockSize(destFormat);
    // All conditions are evaluated while the array is built, before the loop looks at the first
    // one, so none may depend on an earlier one having passed.
    const struct {
        bool ok;
        const char* text;
    } checks[] = {
        {destPalette || !IsPaletted(destFormat), "destPalette"},
        {sourcePalette || !IsPaletted(sourceFormat), "sourcePalette"},
        {!((destPos.x | destDims.x) & (block.x - 1)), "destPos.x"},
        {!((destPos.y | destDims.y) & (block.y - 1)), "destPos.y"},
        {!((sourceRect.x0 | sourceRect.x1 | sourceDims.x) & (block.x - 1)), "sourceRect.x"},
        {!((sourceRect.y0 | sourceRect.y1 | sourceDims.y) & (block.y - 1)), "sourceRect.y"},
        {MathIsPow2(destDims.x) && MathIsPow2(destDims.y), "destDims"},
        {MathIsPow2(sourceDims.x) && MathIsPow2(sourceDims.y), "sourceDims"},
        // Both ends of the rectangle: nothing past the source image is ever read.
        {sourceRect.x0 <= sourceRect.x1 && sourceRect.x1 <= sourceDims.x, "sourceRect inside the source"},
        {sourceRect.y0 <= sourceRect.y1 && sourceRect.y1 <= sourceDims.y, "sourceRect inside the source"},
        {destPos.x <= destDims.x && destPos.y <= destDims.y, "destPos inside the destination"},
    };
    // Stops at the first failure, so a copy with several bad arguments logs only the first in
    // table order.
    for (const auto& check : checks) {
        if (!check.ok) {
            LogMsg(2, "GrImageBlt(): refused, bad %s", check.text);
            return false;
        }
    }
    return true;
}

}  // namespace

ImgLevels GrImageAlloc(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t** palette) {
    return ImgAlloc(format, dims, levels, palette);
}

void GrImageFree(ImgLevels bits) { MemFree(bits); }

uint32_t GrImageCalcLevelCount(const Coord2u& dims) { return ImgCalcLevelCount(dims); }

void GrImageBlt(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const Coord2u& dims, uint32_t maxLevels,
                uint32_t bltFlags) {
    // A missing palette is fatal in this form, while the rectangle form logs it and returns false.
    ASSERT(destPalette || !IsPaletted(destFormat));
    ASSERT(sourcePalette || !IsPaletted(sourceFormat));
    ImgBlt(destBits, destPalette, destFormat, nullptr, sourceBits, sourcePalette, sourceFormat, nullptr, dims,
           CapLevels(dims, maxLevels), bltFlags, nullptr);
}

bool GrImageBlt(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const ImgLevels sourceBits, const uint32_t* sourcePalette,
                uint32_t sourceFormat, const ImgRect& sourceRect, const Coord2u& sourceDims, uint32_t maxLevels,
                uint32_t bltFlags) {
    // All checks come before the first write, so a refused copy leaves the destination unchanged.
    if (!RectCopyAllowed(destPalette, destFormat, destPos, destDims, sourcePalette, sourceFormat, sourceRect,
                         sourceDims))
        return false;
    // The two images may differ in size, so the shorter chain sets the limit: a 16 x 16
    // destination (5 levels) and an 8 x 8 source (4 levels) copy 4 levels, or fewer when
    // `maxLevels` is lower.
    uint32_t destLevels = ImgCalcLevelCount(destDims), sourceLevels = ImgCalcLevelCount(sourceDims);
    uint32_t levels = destLevels < sourceLevels ? destLevels : sourceLevels;
    if (maxLevels && maxLevels < levels)
        levels = maxLevels;
    ImgBltRect(destBits, destPalette, destFormat, destPos, destDims, nullptr, sourceBits, sourcePalette, sourceFormat,
               sourceRect, sourceDims, nullptr, levels, bltFlags, nullptr);
    return true;
}

uint32_t GrImageLoad(uint32_t bytes, const void* data, ImgLevels* bits, uint32_t** palette, uint32_t* format,
                     Coord2u* dims, uint32_t* levels) {
    // The palette lies in the same block as the image. Without `bits` that block is freed before
    // returning, so a palette pointer handed out alone would dangle.
    ASSERT(bits || !palette);
    // The outputs are reset before anything can fail, so each early return below leaves them in
    // the documented empty state.
    if (bits)
        *bits = nullptr;
    if (palette)
        *palette = nullptr;
    *format = GR_FORMATS;
    *dims = Coord2u(0, 0);
    *levels = 0;
    if (!bytes || !data)
        return 0;

    uint32_t fileFormat = GR_FORMATS, fileLevels = 0;
    Coord2u fileDims;
    DecodeProc decode = nullptr;
    // The first probe that accepts the bytes wins and the later ones are not asked, so the order
    // of the table matters. TGA stands last: its header has no leading signature to recognise it
    // by.
    for (const auto& reader : s_readers) {
        if (reader.probe(data, bytes, &fileFormat, &fileDims, &fileLevels)) {
            decode = reader.decode;
            break;
        }
    }
    if (!decode)
        return 0;

    const bool paletted = IsPaletted(fileFormat);
    ImgLevels image = nullptr;
    uint32_t* imagePalette = nullptr;
    uint32_t reported = fileFormat;
    // When only the properties are wanted, a file without a palette needs no decoding because the
    // probe has already supplied them. A paletted one does, since the format to report depends on
    // the alpha in its palette.
    if (bits || paletted) {
        // Level count 0 allocates the full chain, though the decoder is given only the
        // `fileLevels` the file holds. The room left over lets GrImageGenerateLevels fill the
        // missing levels in place.
        image = ImgAlloc(fileFormat, fileDims, 0, &imagePalette);
        decode(data, bytes, fileFormat, fileDims, fileLevels, image, imagePalette);
    }
    if (paletted && !palette) {
        // Depalettized: the palette's alpha decides whether the image keeps an alpha channel.
        reported = ImgPalHasAlpha(imagePalette) ? GR_FORMAT_ARGB8888 : GR_FORMAT_RGB888;
        if (bits) {
            ImgLevels converted = ImgAlloc(reported, fileDims, 0, nullptr);
            ImgBlt(converted, nullptr, reported, nullptr, image, imagePalette, fileFormat, nullptr, fileDims,
                   fileLevels, 0, nullptr);
            // Freed only after the conversion, which reads both the indices and the palette from
            // this block. `imagePalette` points into it and is therefore cleared as well.
            MemFree(image);
            image = converted;
            imagePalette = nullptr;
        }
    }
    if (bits) {
        *bits = image;
        if (palette)
            *palette = imagePalette;
    } else {
        // Reached with the decoded image of a paletted file, or with null when nothing was
        // decoded; both may be freed.
        MemFree(image);
    }
    *format = reported;
    *dims = fileDims;
    *levels = fileLevels;
    return 1;
}

uint32_t GrImageLoadFile(const wchar_t* path, ImgLevels* bits, uint32_t** palette, uint32_t* format, Coord2u* dims,
                         uint32_t* levels) {
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_READ, &error);
    // A load of zero bytes resets the outputs and returns 0, so a missing file ends like an
    // unrecognised one.
    if (!file)
        return GrImageLoad(0, nullptr, bits, palette, format, dims, levels);
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    uint32_t result = GrImageLoad(bytes, data, bits, palette, format, dims, levels);
    // The file's bytes may be unlocked now because the decoded image has a block of its own. The
    // unlock needs the open file, so it comes before the close.
    FileUnlockData(file, data);
    HandleClose(file);
    return result;
}

uint32_t GrImageLoadCube(uint32_t bytes, const void* data, ImgLevels** bits, uint32_t* format, Coord2u* dims,
                         uint32_t* levels) {
    if (bits)
        *bits = nullptr;
    *format = GR_FORMATS;
    *dims = Coord2u(0, 0);
    *levels = 0;
    uint32_t fileFormat, fileLevels, kind = IMG_DDS_PLAIN;
    Coord2u fileDims;
    // The tests run left to right: `kind` is compared only after ImgDdsRead has accepted the
    // bytes. A plain DDS file is refused here, with the outputs still reset.
    if (!bytes || !data || !ImgDdsRead(data, bytes, &fileFormat, &fileDims, &fileLevels, &kind) ||
        kind != IMG_DDS_CUBE)
        return 0;
    if (bits) {
        *bits = ImgAllocCube(fileFormat, fileDims, 0);
        ImgDdsReadCube(data, bytes, fileFormat, fileDims, fileLevels, *bits);
    }
    *format = fileFormat;
    *dims = fileDims;
    *levels = fileLevels;
    return 1;
}

uint32_t GrImageSave(TArray<uint8_t>* fileData, const wchar_t* extensionOrPath, const ImgLevels bits,
                     const uint32_t* palette, uint32_t format, const Coord2u& dims, uint32_t maxLevels) {
    ASSERT(fileData);
    return Encode(fileData, extensionOrPath, bits, palette, format, dims, maxLevels);
}

uint32_t GrImageSaveFile(const wchar_t* path, const ImgLevels bits, const uint32_t* palette, uint32_t format,
                         const Coord2u& dims, uint32_t maxLevels) {
    TArray<uint8_t> fileData;
    // Encoding comes before the file is opened, so an unknown extension or a failing writer does
    // not touch a file already at `path`.
    if (!Encode(&fileData, path, bits, palette, format, dims, maxLevels))
        return 0;
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    if (!file)
        return 0;
    bool written = FileWrite(file, fileData.Ptr(), fileData.Count());
    // The write result is kept in a variable so that the file is closed on failure too.
    HandleClose(file);
    return written ? 1 : 0;
}

void GrImageScale(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destDims,
                  const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
                  const Coord2u& sourceDims, float sharpness) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(destDims.x);
    ASSERT(destDims.y);
    ASSERT(sourceFormat < GR_FORMATS);
    ASSERT(sourceDims.x);
    ASSERT(sourceDims.y);
    // ImgScale works on ARGB 8888 pixels. Each side uses the caller's image directly when it
    // already has that format and a one-level temporary otherwise; comparing the pointers later
    // tells which of the two it was.
    ImgLevels source = sourceBits, dest = destBits;
    if (sourceFormat != GR_FORMAT_ARGB8888) {
        source = ImgAlloc(GR_FORMAT_ARGB8888, sourceDims, 1, nullptr);
        ImgBlt(source, nullptr, GR_FORMAT_ARGB8888, nullptr, sourceBits, sourcePalette, sourceFormat, nullptr,
               sourceDims, 1, 0, nullptr);
    }
    // Unlike the source, this temporary needs no conversion beforehand, as its pixels come from
    // the scaling.
    if (destFormat != GR_FORMAT_ARGB8888)
        dest = ImgAlloc(GR_FORMAT_ARGB8888, destDims, 1, nullptr);
    ImgScale(reinterpret_cast<uint32_t*>(dest[0]), destDims, reinterpret_cast<const uint32_t*>(source[0]), sourceDims,
             sharpness);
    if (dest != destBits) {
        ImgBlt(destBits, destPalette, destFormat, nullptr, dest, nullptr, GR_FORMAT_ARGB8888, nullptr, destDims, 1, 0,
               nullptr);
        MemFree(dest);
    }
    if (source != sourceBits)
        MemFree(source);
}

void GrImageGenerateLevels(ImgLevels bits, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                           uint32_t levelsPresent, uint32_t levelsWanted, float sharpness) {
    ASSERT(format < GR_FORMATS);
    // The loop below reads level - 1, so level 0 at least must already be filled.
    ASSERT(levelsPresent);
    uint32_t chain = ImgCalcLevelCount(dims);
    uint32_t wanted = !levelsWanted || levelsWanted > chain ? chain : levelsWanted;
    if (levelsPresent >= wanted)
        return;
    ImgLevels work = bits;
    if (format != GR_FORMAT_ARGB8888) {
        // The temporary has room for all wanted levels, but only those already present are
        // converted into it. The rest are made by the loop.
        work = ImgAlloc(GR_FORMAT_ARGB8888, dims, wanted, nullptr);
        ImgBlt(work, nullptr, GR_FORMAT_ARGB8888, nullptr, bits, palette, format, nullptr, dims, levelsPresent, 0,
               nullptr);
    }
    // Must run upwards, since each level is the source of the next: with 1 present and 5 wanted,
    // level 1 is made from 0, then 2 from 1, up to 4. The sources stay in ARGB 8888, so losses
    // from a compressed format do not add up from level to level.
    for (uint32_t level = levelsPresent; level < wanted; ++level)
        ImgScale(reinterpret_cast<uint32_t*>(work[level]), ImgCalcLevelDims(dims, level),
                 reinterpret_cast<const uint32_t*>(work[level - 1]), ImgCalcLevelDims(dims, level - 1), sharpness);
    if (work != bits) {
        // Moving both level tables forward makes the first new level count as level 0, so the dims
        // must be those of that level. For 16 x 16 with 1 present, this converts 4 levels starting
        // at 8 x 8. The levels already present are not encoded again and keep their exact bytes.
        ImgBlt(bits + levelsPresent, palette, format, nullptr, work + levelsPresent, nullptr, GR_FORMAT_ARGB8888,
               nullptr, ImgCalcLevelDims(dims, levelsPresent), wanted - levelsPresent, 0, nullptr);
        MemFree(work);
    }
}

int GrImageBloatAtex(uint32_t bytes, const void* data, void** state, TArray<uint8_t>* output) {
    // The length is tested first because the type check reads four bytes. A refusal leaves `state`
    // and `output` untouched.
    if (bytes < 4 || !data || IImgLoad32(static_cast<const uint8_t*>(data)) != ATEX_FILE_ATEX)
        return 0;
    return ImgAtexBloat(bytes, data, output, state);
}
