// The JPEG writer (screenshots): an XRGB 8888 image handed to GDI+, loaded from the system folder
// on first use, which encodes it at quality 95 into the caller's byte array through a small COM
// stream of our own. There is no JPEG reader.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

// Appends level 0 of `image` as a JPEG file to `out`. False for anything but one level of
// XRGB 8888 with non-zero sides, when GDI+ is unusable (now and later) or when it fails.
bool ImgJpegSave(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);
// Finds GDI+'s JPEG encoder and keeps its class id; false when there is none.
bool ImgJpegFindEncoder();

// For tests: a stream of the kind the writer hands to GDI+, appending to `out`; end it with
// ImgJpegTestStreamDestroy.
struct IStream;
IStream* ImgJpegTestStreamCreate(TArray<uint8_t>* out);
void ImgJpegTestStreamDestroy(IStream* stream);
