// The font registry and cache of frfont.h.
#include "engine/frame/frfont.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "engine/frame/frame.h"

namespace {

const uint32_t FRAME_FONT_LANGUAGE_CHUNK = 16;
const uint32_t FRAME_FONT_SIZE_CHUNK = 10;
const float FRAME_FONT_DEFAULT_HEIGHT = 14;
// Each interface size below 0 shrinks text by a tenth.
const float FRAME_FONT_SHRINK_STEP = 0.1f;
// An exclusive bound: -9 is the lowest size accepted, with scale 0.1, while -10 would scale text
// to 0.
const int32_t FRAME_FONT_SMALLEST_SIZE = -10;

// The indexes point into the shared names and ranges of FontState: nameIndex at the first
// character of the first file name, rangeIndex at the first of fileCount consecutive ranges.
// Indexes stay valid when those arrays grow.
struct FontDesc {
    uint32_t flags;
    uint32_t width;
    uint32_t height;  // 0: not defined
    uint32_t fileCount;
    uint32_t nameIndex;
    uint32_t rangeIndex;
};

using FontDescArray = TArray<FontDesc>;
using FontSizeArray = TArray<FontDescArray>;

// The position in the cache is the font index. A null font marks an entry not made yet; otherwise
// the entry owns its handle, even when the font is borrowed from another index.
struct FontCacheEntry {
    HGrFont font;
    uint32_t flags;
    uint32_t height;
};

struct FontState {
    TArray<FontSizeArray> languages{FRAME_FONT_LANGUAGE_CHUNK};
    TArray<wchar_t> names;
    TArray<FrameFontRange> ranges;
    TArray<FontCacheEntry> cache;
    int32_t curScale = 0;
    uint32_t curLanguage = 0;
};

FontState& FontList() {
    static FontState s_state;
    return s_state;
}

// A language that is unknown or has no sizes falls back to language 0. Sizes are clamped to those
// registered: with sizes 0 to 2, -3 gives 0 and 5 gives 2. The array found can still be empty
// where registration skipped a size, so callers check its count.
const FontDescArray* DescArray(uint32_t language, int32_t size) {
    FontState& state = FontList();
    if (!state.languages.Count())
        return nullptr;
    if (language >= state.languages.Count() || !state.languages[language].Count())
        language = 0;
    const FontSizeArray& sizes = state.languages[language];
    if (!sizes.Count())
        return nullptr;
    uint32_t index = size < 0 ? 0 : uint32_t(size);
    if (index >= sizes.Count())
        index = sizes.Count() - 1;
    return &sizes[index];
}

void EmptyCache() {
    TArray<FontCacheEntry>& cache = FontList().cache;
    for (FontCacheEntry& entry : cache)
        HandleCloseSafe(entry.font);
    cache.Clear();
}

// Makes the font of description `desc` into `entry`.
void CreateFont(const FontDesc& desc, FontCacheEntry* entry) {
    FontState& state = FontList();
    entry->flags = desc.flags;
    // Without glyph files the built-in font stands in, but the entry reports the described height
    // instead of a measured one.
    if (!desc.fileCount) {
        entry->font = GrFontCreateDefault();
        entry->height = desc.height;
        return;
    }
    entry->font = GrFontCreate(0, Coord2u(desc.width, desc.height));
    uint32_t name = desc.nameIndex;
    for (uint32_t file = 0; file < desc.fileCount; ++file) {
        const wchar_t* fileName = &state.names[name];
        const FrameFontRange& range = state.ranges[desc.rangeIndex + file];
        // The range is passed with an exclusive end, so 0x20 to 0x7E goes in as 0x20 and 0x7F. An
        // empty name adds nothing, yet its terminator is still stepped over below to keep names
        // and ranges paired.
        if (fileName[0])
            GrFontAddRange(entry->font, range.first & 0xFFFF, (range.last & 0xFFFF) + 1, fileName);
        while (state.names[name])
            ++name;
        ++name;
    }
    entry->height = GrFontGetDims(entry->font).y;
}

// The cache entry of `fontIndex`, with its font made.
const FontCacheEntry& Lookup(uint32_t fontIndex) {
    FontState& state = FontList();
    TArray<FontCacheEntry>& cache = state.cache;
    if (fontIndex < cache.Count() && cache[fontIndex].font)
        return cache[fontIndex];
    if (fontIndex >= cache.Count()) {
        uint32_t old = cache.Count();
        cache.SetCount(fontIndex + 1);
        // New entries must be zeroed, since a null font is what marks them as not made.
        cache.ZeroRange(old, fontIndex + 1 - old);
    }
    const FontDescArray* descs = DescArray(state.curLanguage, state.curScale);
    if (!descs || !descs->Count()) {
        if (!cache[0].font)
            cache[0] = {GrFontCreateDefault(), 0, uint32_t(FRAME_FONT_DEFAULT_HEIGHT)};
        if (fontIndex)
            cache[fontIndex] = {HandleDuplicate(cache[0].font), 0, cache[0].height};
        return cache[fontIndex];
    }
    // An index past the end starts at the last description, then steps down over undefined ones.
    // With heights 12, 0, 0, 18, index 2 borrows font 0 and index 7 borrows font 3. The source
    // never exceeds fontIndex, so its cache entry exists.
    uint32_t source = fontIndex < descs->Count() ? fontIndex : descs->Count() - 1;
    while (source && !(*descs)[source].height)
        --source;
    ASSERT_MSG((*descs)[source].height != 0, "(*fontDataArray)[fontDataIndex].height != 0");
    if (!cache[source].font)
        CreateFont((*descs)[source], &cache[source]);
    // A duplicate handle lets EmptyCache close every entry on its own. The borrowing entry reports
    // flags 0.
    if (source != fontIndex)
        cache[fontIndex] = {HandleDuplicate(cache[source].font), 0, cache[source].height};
    return cache[fontIndex];
}

}  // namespace

void FrameFontRegister(uint32_t language, uint32_t size, uint32_t fontIndex, uint32_t flags, const Coord2u& extents,
                       uint32_t fileCount, const wchar_t* const* fileNames, const FrameFontRange* ranges) {
    ASSERT_MSG(extents.y, "extents.y");
    ASSERT_MSG(!fileCount || fileNames, "!fileCount || filenames");
    ASSERT_MSG(!fileCount || ranges, "!fileCount || charRange");
    if (!extents.y || (fileCount && (!fileNames || !ranges)))
        return;
    FontState& state = FontList();
    if (language >= state.languages.Count())
        state.languages.SetCount(language + 1);
    FontSizeArray& sizes = state.languages[language];
    sizes.SetChunk(FRAME_FONT_SIZE_CHUNK);
    if (size >= sizes.Count())
        sizes.SetCount(size + 1);
    FontDescArray& descs = sizes[size];
    if (fontIndex >= descs.Count()) {
        uint32_t old = descs.Count();
        descs.SetCount(fontIndex + 1);
        // Zeroed so that a skipped index reads as height 0, which Lookup takes as not defined.
        descs.ZeroRange(old, fontIndex + 1 - old);
    }
    FontDesc& desc = descs[fontIndex];
    ASSERT_MSG(desc.fileCount == 0 && desc.height == 0, "data->fileCount == 0");
    if (desc.fileCount || desc.height)
        return;
    // Both counts are read before the loop appends, so they are where this font's names and ranges
    // will begin.
    desc = {flags, extents.x, extents.y, fileCount, state.names.Count(), state.ranges.Count()};
    for (uint32_t file = 0; file < fileCount; ++file) {
        const wchar_t* name = fileNames[file] ? fileNames[file] : L"";
        // Copies the terminator too, so even an empty name takes one character and CreateFont can
        // step from file to file.
        do
            state.names.Add(*name);
        while (*name++);
        state.ranges.Add(ranges[file]);
    }
}

void FrameFontGet(uint32_t fontIndex, HGrFont* font, float* height, uint32_t* flags) {
    const FontCacheEntry& entry = Lookup(fontIndex);
    if (font)
        *font = HandleDuplicate(entry.font);
    // Scaled at each call, so a change of pixel size needs no emptying of the cache.
    if (height)
        *height = float(entry.height) * FrameGetPixelSize();
    if (flags)
        *flags = entry.flags;
}

// Sizes below 0 are computed, -3 giving 0.7. Others compare the described heights of font 0: 15
// against 12 gives 1.25. With nothing to compare, the answer is 1.
float FrameFontGetScale() {
    FontState& state = FontList();
    ASSERT_MSG(state.curScale > FRAME_FONT_SMALLEST_SIZE, "s_curScale > -10");
    if (state.curScale < 0)
        return 1 + FRAME_FONT_SHRINK_STEP * float(state.curScale);
    const FontDescArray* base = DescArray(0, 0);
    const FontDescArray* current = DescArray(state.curLanguage, state.curScale);
    if (base == current || !base || !current || !base->Count() || !current->Count() || !(*base)[0].height)
        return 1;
    return float((*current)[0].height) / float((*base)[0].height);
}

// Cache entries are keyed by font index alone, so those of the former language must go. Handles
// given out by FrameFontGet are the callers' own.
void FrameFontSetLanguage(uint32_t language) {
    FontList().curLanguage = language;
    EmptyCache();
}

void FrameFontSetSize(int32_t size) {
    ASSERT_MSG(size > FRAME_FONT_SMALLEST_SIZE, "s_curScale > -10");
    FontList().curScale = size > FRAME_FONT_SMALLEST_SIZE ? size : FRAME_FONT_SMALLEST_SIZE + 1;
    EmptyCache();
}

// The registered descriptions and the current language and size stay.
void FrameFontShutdown() {
    EmptyCache();
}
