// Image glue of grimage.h (interim).
#include "engine/gr/grimage.h"

#include "base/rtl/assertion.h"
#include "engine/gr/img/imgatex.h"
#include "engine/gr/img/imgdds.h"

uint32_t GrImageLoad(uint32_t bytes, const void* data, ImgLevels* bits, uint32_t** palette, uint32_t* format,
                     Coord2u* dims, uint32_t* levels) {
    ASSERT(bits || !palette);
    if (bits)
        *bits = nullptr;
    if (palette)
        *palette = nullptr;
    *format = GR_FORMATS;
    *dims = Coord2u(0, 0);
    *levels = 0;
    uint32_t fileFormat;
    Coord2u fileDims;
    uint32_t fileLevels;
    uint32_t kind = IMG_DDS_PLAIN;
    if (!bytes || !data)
        return 0;
    bool atex = ImgAtexRead(data, bytes, &fileFormat, &fileDims, &fileLevels);
    if (!atex && (!ImgDdsRead(data, bytes, &fileFormat, &fileDims, &fileLevels, &kind) || kind != IMG_DDS_PLAIN))
        return 0;
    if (bits) {
        *bits = ImgAlloc(fileFormat, fileDims, 0, nullptr);
        if (atex)
            ImgAtexDecode(data, bytes, fileFormat, fileDims, fileLevels, *bits, nullptr);
        else
            ImgDdsDecode(data, bytes, fileFormat, fileDims, fileLevels, *bits, nullptr);
    }
    *format = fileFormat;
    *dims = fileDims;
    *levels = fileLevels;
    return 1;
}
