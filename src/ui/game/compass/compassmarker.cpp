// The compass map markers of compassmarker.h.
#include "ui/game/compass/compassmarker.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constcolor.h"
#include "engine/const/constmission.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/compass/compassgeom.h"
#include "ui/game/compass/compassquad.h"
#include "ui/game/map/gmmaphelpers.h"
#include "ui/game/map/gmmapicon.h"

namespace {

const uint32_t MARKER_FLAG_ALWAYS = 0x1;
const uint32_t MARKER_FLAG_COMPASS = 0x2;

// Icons sit in cells of 32 x 32 texels, 4 x 4 to a page of 128 x 128.
const uint32_t MARKER_CELL = GM_MAP_ICON_CELL;
const uint32_t MARKER_CELLS_ACROSS = 4;
const uint32_t MARKER_PAGE_SLOTS = MARKER_CELLS_ACROSS * MARKER_CELLS_ACROSS;
const uint32_t MARKER_PAGE_SIDE = MARKER_CELL * MARKER_CELLS_ACROSS;
const uint32_t MARKER_PAGES = COMPASS_MARKERS / MARKER_PAGE_SLOTS;
const uint32_t MARKER_PAGE_VERTICES = MARKER_PAGE_SLOTS * 4;
const uint32_t MARKER_NO_SLOT = 0xFFFFFFFF;

const uint32_t MARKER_TEXTURE_FLAGS = GM_MAP_ICON_TEXTURE_FLAGS;
const uint32_t MARKER_TEX_OP = 7;
const uint32_t MARKER_LAYER_FLAGS = 482;
const uint32_t MARKER_SORT_ORDER = 11;
const uint32_t MARKER_MODEL_GROUP = 6;
const uint32_t MARKER_CONTENT_LAYER = 9;
const uint32_t MARKER_WHITE = 0x00FFFFFF;

// Opacity bands from the centre out: fading in, steady, brightening toward the rim.
const float MARKER_FADE_END = 0.1015625f;
const float MARKER_RIM_BAND = 0.328125f;
const float MARKER_STEADY_ALPHA = 158.1f;
const float MARKER_RIM_RISE = 33.15f;
const uint32_t MARKER_RIM_ALPHA = 191;
// A marker counts as under a point, or near a flag, within 0.046875 of the square.
const float MARKER_PICK_REACH_SQUARED = 0.002197265625f;
const float MARKER_UNIT = 96;  // world units per map unit

}  // namespace

struct CompassMarkerEntry {
    THashKeyVal<uint32_t> key;
    THashLink<CompassMarkerEntry> link;
    bool shown = false;
    uint32_t slot = MARKER_NO_SLOT;
    Vec2 position = {INFINITY, INFINITY};
    // The icon still to be copied into the slot's cell, with its colour id: the copy waits here,
    // not in the page's change queue, so that an icon that never arrives holds one texture per
    // marker and a later change replaces it.
    HGrTexture icon = nullptr;
    uint32_t iconColor = 0;
};


struct CompassMarkerPage {
    CompassQuadVertex vertices[MARKER_PAGE_VERTICES];
    uint32_t count = 0;
    HGrDynaset dynaset = nullptr;
    HGrModel model = nullptr;
    HGrTexture texture = nullptr;
};

struct CompassMarker {
    MathRect square = {};
    GmMapArea area = {};
    CompassMarkerEntry entries[COMPASS_MARKERS];
    uint32_t entryCount = 0;
    THashTable<CompassMarkerEntry, THashKeyVal<uint32_t>> byId{PriqLinkOffset(&CompassMarkerEntry::link)};
    CompassMarkerPage pages[MARKER_PAGES];
    uint32_t pageCount = 0;
    uint32_t nextSlot = 0;
    // Cells of removed markers, taken again before a new one.
    uint32_t freeSlots[COMPASS_MARKERS];
    uint32_t freeSlotCount = 0;
    uint32_t hovered = 0;
};

namespace {

// The current map's place in map texels: its own rectangle in mission-map mode, else its area on
// the world map for the kind of map the player is in.
GmMapArea MarkerMapArea() {
    if (GmMapIsMissionMapMode()) {
        if (!MapIsCreated())
            return {};
        MapRect rect;
        MapGetRect(&rect);
        return {0, 0, uint32_t(std::floor((rect.x1 - rect.x0) / MARKER_UNIT)),
                uint32_t(std::floor((rect.y1 - rect.y0) / MARKER_UNIT))};
    }
    uint32_t mapId = MissionCliGetMapId();
    if (mapId >= MISSIONS)
        return {};
    const uint32_t* words = ConstMissionGetClientData(mapId)->compass[MissionCliGetMap() == MISSION_MAP_OUTPOST ? 0 : 1];
    return {words[0], words[1], words[2], words[3]};
}

bool MarkerIsShown(const CompassMarker* markers, const CharCliMarkerData& record) {
    if (!(record.b & MARKER_FLAG_COMPASS))
        return false;
    if ((record.b & MARKER_FLAG_ALWAYS) || GmMapIsMissionMapMode())
        return true;
    return GmMapIsBlockExplored(GmMapWorldToMap(markers->area, Vec2{record.x, record.y}));
}

CompassMarkerEntry* MarkerFind(const CompassMarker* markers, uint32_t markerId) {
    return markers->byId.Find(markerId);
}

// A page of empty cells, its material, vertex set and model; false when the device cannot make it.
bool MarkerOpenPage(CompassMarkerPage* page) {
    page->texture = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(MARKER_PAGE_SIDE, MARKER_PAGE_SIDE), 0,
                                         MARKER_TEXTURE_FLAGS);
    HGrMaterial material = page->texture ? GrMaterialCreate(1, &page->texture, &MARKER_TEX_OP, &MARKER_LAYER_FLAGS,
                                                            nullptr, nullptr, 0, MARKER_SORT_ORDER)
                                         : nullptr;
    page->dynaset = GrDynasetCreate(COMPASS_QUAD_FVF, 0);
    if (material && page->dynaset)
        page->model = GrModelCreate(1, &page->dynaset, &material, nullptr, nullptr);
    HandleCloseSafe(material);
    if (page->model)
        GrModelSetGroup(page->model, MARKER_MODEL_GROUP);
    return page->model;
}

void MarkerClosePage(CompassMarkerPage* page) {
    HandleCloseSafe(page->model);
    HandleCloseSafe(page->dynaset);
    HandleCloseSafe(page->texture);
}

void MarkerDropIcon(CompassMarkerEntry* entry) {
    HandleCloseSafe(entry->icon);
    entry->icon = nullptr;
}

// Starts loading the record's icon for the entry, in place of any icon still awaited; an id that
// names no file leaves the cell as it was.
void MarkerAwaitIcon(CompassMarkerEntry* entry, const CharCliMarkerData& record) {
    MarkerDropIcon(entry);
    entry->icon = GmMapIconLoad(record.c);
    entry->iconColor = record.a;
}

// Copies the awaited icon into the slot's own cell once the icon has loaded and the page has
// worked off its earlier copies.
void MarkerCopyIcon(const CompassMarkerPage& page, CompassMarkerEntry* entry) {
    if (!entry->icon || !GrTextureIsReady(entry->icon) || !GrTextureIsReady(page.texture))
        return;
    uint32_t inPage = entry->slot % MARKER_PAGE_SLOTS;
    GmMapIconCopy(page.texture,
                  Coord2u(inPage % MARKER_CELLS_ACROSS * MARKER_CELL, inPage / MARKER_CELLS_ACROSS * MARKER_CELL),
                  entry->icon, entry->iconColor);
    MarkerDropIcon(entry);
}

// The entry of marker `markerId`, made when there is room; null when the compass keeps its most.
CompassMarkerEntry* MarkerFindOrAdd(CompassMarker* markers, uint32_t markerId) {
    if (CompassMarkerEntry* entry = MarkerFind(markers, markerId))
        return entry;
    if (markers->entryCount == COMPASS_MARKERS) {
        LogMsg(2, "CompassMarker: marker %u refused, the compass keeps %u", markerId, COMPASS_MARKERS);
        return nullptr;
    }
    CompassMarkerEntry* entry = &markers->entries[markers->entryCount++];
    entry->key.m_value = markerId;
    markers->byId.Add(entry, THashKeyVal<uint32_t>::Hash(markerId));
    return entry;
}

// Gives a removed marker's entry and cell back: a session names many more markers over its
// course than the compass holds at once. The last entry moves into the freed place.
void MarkerRemove(CompassMarker* markers, CompassMarkerEntry* entry) {
    MarkerDropIcon(entry);
    if (entry->slot != MARKER_NO_SLOT)
        markers->freeSlots[markers->freeSlotCount++] = entry->slot;
    entry->link.Unlink();
    CompassMarkerEntry* last = &markers->entries[--markers->entryCount];
    if (last != entry) {
        last->link.Unlink();
        entry->key = last->key;
        entry->shown = last->shown;
        entry->slot = last->slot;
        entry->position = last->position;
        entry->icon = last->icon;
        entry->iconColor = last->iconColor;
        markers->byId.Add(entry, THashKeyVal<uint32_t>::Hash(entry->key.m_value));
    }
    // What MarkerFindOrAdd finds in a place it takes.
    last->slot = MARKER_NO_SLOT;
    last->icon = nullptr;
    last->shown = false;
}

// A cell for a new marker: a removed marker's, emptied of its icon, or the next unused one; false
// when the device cannot make the page it lies on.
bool MarkerTakeSlot(CompassMarker* markers, uint32_t* slot) {
    if (markers->freeSlotCount) {
        *slot = markers->freeSlots[--markers->freeSlotCount];
        const CompassMarkerPage& page = markers->pages[*slot / MARKER_PAGE_SLOTS];
        uint32_t clear[MARKER_CELL * MARKER_CELL] = {};
        uint8_t* levels[1] = {reinterpret_cast<uint8_t*>(clear)};
        HGrTexture empty = GrTextureCreate(levels, GR_FORMAT_ARGB8888, Coord2u(MARKER_CELL, MARKER_CELL), 1,
                                           MARKER_TEXTURE_FLAGS);
        if (empty) {
            uint32_t inPage = *slot % MARKER_PAGE_SLOTS;
            GrTextureCopy(page.texture,
                          Coord2u(inPage % MARKER_CELLS_ACROSS * MARKER_CELL, inPage / MARKER_CELLS_ACROSS * MARKER_CELL),
                          empty, 0);
        }
        HandleCloseSafe(empty);
        return true;
    }
    // Slots never exceed the entries, so the page of a new slot always fits.
    uint32_t page = markers->nextSlot / MARKER_PAGE_SLOTS;
    if (page == markers->pageCount) {
        if (!MarkerOpenPage(&markers->pages[page])) {
            MarkerClosePage(&markers->pages[page]);
            return false;
        }
        ++markers->pageCount;
    }
    *slot = markers->nextSlot++;
    return true;
}

void MarkerSet(CompassMarker* markers, const CharCliMarkerData& record) {
    CompassMarkerEntry* entry = MarkerFindOrAdd(markers, record.markerId);
    if (!entry)
        return;
    entry->shown = MarkerIsShown(markers, record);
    MarkerDropIcon(entry);
    if (!entry->shown && !(record.b & MARKER_FLAG_COMPASS))
        return;
    if (entry->slot == MARKER_NO_SLOT && !MarkerTakeSlot(markers, &entry->slot))
        return;
    MarkerAwaitIcon(entry, record);
}

// Whether the entry is drawn: shown, with an icon, and its marker still held by the client.
bool MarkerIsLive(const CompassMarkerEntry& entry, CharCliMarkerData* record) {
    return entry.shown && entry.slot != MARKER_NO_SLOT && CharCliMarkerGetData(entry.key.m_value, record);
}

void MarkerAddQuad(CompassMarkerPage* page, const CompassMarkerEntry& entry, float half, uint32_t color) {
    uint32_t inPage = entry.slot % MARKER_PAGE_SLOTS;
    float s0 = float(inPage % MARKER_CELLS_ACROSS) * 0.25f;
    float t0 = float(inPage / MARKER_CELLS_ACROSS) * 0.25f;
    float x = entry.position.x, y = entry.position.y;
    CompassQuadVertex* v = &page->vertices[page->count];
    v[0] = {x - half, y + half, 0, color, s0, t0};
    v[1] = {x + half, y + half, 0, color, s0 + 0.25f, t0};
    v[2] = {x - half, y - half, 0, color, s0, t0 + 0.25f};
    v[3] = {x + half, y - half, 0, color, s0 + 0.25f, t0 + 0.25f};
    page->count += 4;
}

void MarkerFlushPage(CompassMarkerPage* page) {
    if (!page->dynaset)
        return;
    void* vertices = GrDynasetLockVertices(page->dynaset, page->count);
    for (uint32_t i = 0; i < page->count; ++i)
        static_cast<CompassQuadVertex*>(vertices)[i] = page->vertices[i];
    GrDynasetUnlockVertices(page->dynaset, GrVec3{0, 0, 0}, GrVec3{256, 256, 256});
    CompassQuadSetIndices(page->dynaset, page->count / 4);
    page->count = 0;
}

}  // namespace

uint32_t CompassMarkerAlpha(float reach) {
    if (reach > COMPASS_DISC_RADIUS)
        return MARKER_RIM_ALPHA;
    if (reach > MARKER_RIM_BAND)
        return uint32_t(std::floor(MARKER_STEADY_ALPHA +
                                   (reach - MARKER_RIM_BAND) / (COMPASS_DISC_RADIUS - MARKER_RIM_BAND) * MARKER_RIM_RISE));
    if (reach < MARKER_FADE_END)
        return uint32_t(std::floor(reach * MARKER_STEADY_ALPHA / MARKER_FADE_END));
    return uint32_t(MARKER_STEADY_ALPHA);
}

CompassMarker* CompassMarkerCreate(const MathRect& square) {
    auto* markers = MemNewObject<CompassMarker>(__FILE__, __LINE__);
    markers->square = square;
    markers->area = MarkerMapArea();
    uint32_t index = 0;
    CharCliMarkerData record;
    while (CharCliMarkerEnum(&index, &record))
        MarkerSet(markers, record);
    return markers;
}

void CompassMarkerDestroy(CompassMarker* markers) {
    if (!markers)
        return;
    for (uint32_t i = 0; i < markers->entryCount; ++i)
        MarkerDropIcon(&markers->entries[i]);
    for (uint32_t page = 0; page < markers->pageCount; ++page)
        MarkerClosePage(&markers->pages[page]);
    MemDeleteObject(markers);
}

void CompassMarkerSetRect(CompassMarker* markers, const MathRect& square) {
    markers->square = square;
}

void CompassMarkerAddContent(const CompassMarker* markers, const CompassContent& content) {
    for (uint32_t page = 0; page < markers->pageCount; ++page)
        CompassContentAdd(content, 1, &markers->pages[page].model, MARKER_CONTENT_LAYER);
}

void CompassMarkerUpdate(CompassMarker* markers, Vec2 centre, Vec2 direction) {
    const MathRect& square = markers->square;
    ASSERT_MSG(square.x1 <= square.x2 && square.y1 <= square.y2, "MathRectIsValid(rect)");
    float side = std::fmin(square.x2 - square.x1, square.y2 - square.y1);
    float half = side / 16;
    const float scale = COMPASS_DISC_RADIUS / COMPASS_RANGE;
    CharCliMarkerData record;
    for (uint32_t i = 0; i < markers->entryCount; ++i) {
        CompassMarkerEntry& entry = markers->entries[i];
        if (entry.slot != MARKER_NO_SLOT)
            MarkerCopyIcon(markers->pages[entry.slot / MARKER_PAGE_SLOTS], &entry);
        if (!MarkerIsLive(entry, &record))
            continue;
        Vec2 n = {(record.x - centre.x) * scale, (record.y - centre.y) * scale};
        float reach = std::sqrt(n.x * n.x + n.y * n.y);
        if (reach > COMPASS_DISC_RADIUS)
            n = {n.x * COMPASS_DISC_RADIUS / reach, n.y * COMPASS_DISC_RADIUS / reach};
        uint32_t alpha = entry.key.m_value == markers->hovered ? 255 : CompassMarkerAlpha(reach);
        Vec2 r = CompassRotate(n, direction);
        entry.position = {(r.x + 0.5f) * side, square.y1 + (r.y + 0.5f) * side};
        MarkerAddQuad(&markers->pages[entry.slot / MARKER_PAGE_SLOTS], entry, half, alpha << 24 | MARKER_WHITE);
    }
    for (uint32_t page = 0; page < markers->pageCount; ++page)
        MarkerFlushPage(&markers->pages[page]);
}

void CompassMarkerChanged(CompassMarker* markers, uint32_t markerId) {
    CharCliMarkerData record;
    if (CharCliMarkerGetData(markerId, &record)) {
        MarkerSet(markers, record);
        return;
    }
    if (CompassMarkerEntry* entry = MarkerFind(markers, markerId))
        MarkerRemove(markers, entry);
}

void CompassMarkerRefresh(CompassMarker* markers) {
    CharCliMarkerData record;
    for (uint32_t i = 0; i < markers->entryCount; ++i) {
        CompassMarkerEntry& entry = markers->entries[i];
        if (CharCliMarkerGetData(entry.key.m_value, &record))
            entry.shown = MarkerIsShown(markers, record);
    }
}

uint32_t CompassMarkerPick(const CompassMarker* markers, Vec2 point, Vec2* position) {
    float height = markers->square.y2 - markers->square.y1;
    float best = MARKER_PICK_REACH_SQUARED;
    uint32_t found = 0;
    CharCliMarkerData record;
    for (uint32_t i = 0; i < markers->entryCount; ++i) {
        const CompassMarkerEntry& entry = markers->entries[i];
        if (!MarkerIsLive(entry, &record))
            continue;
        float dx = entry.position.x - point.x, dy = entry.position.y - point.y;
        float reach = (dx * dx + dy * dy) / (height * height);
        if (reach < best) {
            best = reach;
            found = entry.key.m_value;
            *position = entry.position;
        }
    }
    return found;
}

uint32_t CompassMarkerNearest(const CompassMarker* markers, Vec2 worldPoint) {
    const float scale = COMPASS_DISC_RADIUS / COMPASS_RANGE;
    float best = MARKER_PICK_REACH_SQUARED;
    uint32_t found = 0;
    CharCliMarkerData record;
    for (uint32_t i = 0; i < markers->entryCount; ++i) {
        const CompassMarkerEntry& entry = markers->entries[i];
        if (!entry.shown || !CharCliMarkerGetData(entry.key.m_value, &record))
            continue;
        float dx = (worldPoint.x - record.x) * scale, dy = (worldPoint.y - record.y) * scale;
        float reach = dx * dx + dy * dy;
        // The later of two equally near markers wins.
        if (reach <= best) {
            best = reach;
            found = entry.key.m_value;
        }
    }
    return found;
}

void CompassMarkerSetHovered(CompassMarker* markers, uint32_t markerId) {
    markers->hovered = markerId;
}
