// The map window's map markers of gmmapwindowint.h: every marker the character client keeps, as its
// icon 32 pixels wide at its place, hidden (but keeping its place) where the map is unexplored.
// Icons are packed 16 to a page; all pages draw as one model.
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "ui/game/compass/compassquad.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapicon.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// Turns the client's markers into quads batched by page, with a separate quad that highlights the
// marker the agent views follow. SetMarker gives a marker an entry and a slot, and the slot fixes
// its page and cell. Changes are not built at once: dropping a page's geoset asks for a rebuild,
// and the next Update makes the missing geosets, then the model if a page was added. Icons arrive
// later than their markers, so Update also copies those that have become ready. Hit tests read the
// entries directly and need no rebuild.
const uint32_t MARKER_PAGE_IMAGE_COUNT = 16;
const uint32_t MARKER_PAGE_COLUMNS = 4;
const uint32_t MARKER_PAGE_TEXELS = MARKER_PAGE_COLUMNS * GM_MAP_ICON_CELL;
// Integer division: CHAR_MARKERS_MAX has to be a multiple of 16 for the last slots to have a page.
const uint32_t MARKER_PAGES = CHAR_MARKERS_MAX / MARKER_PAGE_IMAGE_COUNT;
// The part of the page's texture one cell spans, so it must stay 1 / MARKER_PAGE_COLUMNS.
const float MARKER_CELL_SHARE = 0.25f;
const uint32_t MARKER_TEX_OP = 7;
const uint32_t MARKER_LAYER_FLAGS = 66;
const uint32_t MARKER_MODEL_GROUP = 6;
const uint32_t MARKER_SHOWN = 0xFFFFFFFF;
// White with zero alpha: the quad stays in the geoset but does not show.
const uint32_t MARKER_HIDDEN = 0x00FFFFFF;
// Icons and the highlight are 32 pixels wide; a click reaches 13 pixels.
const float MARKER_HALF_PIXELS = 16;
const float MARKER_HIGHLIGHT_PIXELS = 32;
const float MARKER_PICK_PIXELS = 13;
const uint32_t HIGHLIGHT_ART = 191421;
const uint32_t HIGHLIGHT_TEXTURE_FLAGS = 0;
const uint32_t HIGHLIGHT_TEX_OP = 4;
// The server may place a marker anywhere a float reaches; one beyond any world map (far past its
// 16 x 512 units) is not drawn, as its quad's bounds would not be numbers.
const float MARKER_REACH = 1e6f;

// The hash table links entries through their own link field, so an entry must not be moved or
// copied once it has been added.
struct MarkerEntry {
    THashKeyVal<uint32_t> key;
    THashLink<MarkerEntry> link;
    // Slot 21, for example, is page 21 / 16 = 1 and cell 21 % 16 = 5, which is column 1 of row 1.
    uint32_t slot = 0;
    bool visible = false;
    Vec2 position = {};
    // The icon still to be copied into the slot's cell once it has loaded, with its colour id.
    HGrTexture icon = nullptr;
    uint32_t iconColor = 0;
};

// A null geoset means that the page waits to be rebuilt. The texture and material are present in
// all pages below pageCount. The vertices stay after the geoset is made, and the test functions
// read them.
struct MarkerPage {
    HGrGeoset geoset = nullptr;
    HGrMaterial material = nullptr;
    HGrTexture texture = nullptr;
    TArray<CompassQuadVertex> vertices;
};

struct GmMapLayerMarkers : GmMapLayer {
    explicit GmMapLayerMarkers(GmMapViewport* viewport);
    ~GmMapLayerMarkers() override;
    void Update(float dt) override;
    bool MouseDown(const FrameMsgMouse& mouse) override;
    void MouseMove(const FrameMsgMouse& mouse) override;
    void UiMessage(uint32_t msgId, const void* data, uint32_t value) override;
    void ZoomChanged() override;
    void Draw() override;

    void SetMarker(uint32_t markerId);
    MarkerEntry* Add(uint32_t markerId);
    bool OpenPage();
    void BuildVertices();
    void BuildModel();
    void CopyIcons();
    uint32_t HitTest(const FrameMsgMouse& mouse) const;
    bool Observed(CharCliMarkerData* record) const;

    // Entries live in place for the window's life: a marker that comes back takes its old slot.
    MarkerEntry entries[CHAR_MARKERS_MAX];
    uint32_t entryCount = 0;
    THashTable<MarkerEntry, THashKeyVal<uint32_t>> byId{PriqLinkOffset(&MarkerEntry::link)};
    HGrModel model = nullptr;
    // Set when a page is added, since the model must then be made anew with one more geometry. A
    // change within a page needs only its geoset replaced.
    bool dirty = false;
    uint32_t slotCount = 0;
    MarkerPage pages[MARKER_PAGES];
    uint32_t pageCount = 0;
    HGrModel highlightModel = nullptr;
    // The marker whose tooltip is up, or 0 for none.
    uint32_t hovered = 0;
};

GmMapLayerMarkers::GmMapLayerMarkers(GmMapViewport* viewport) : GmMapLayer(viewport) {
    HGrTexture texture = GmMapArtTexture(HIGHLIGHT_ART, HIGHLIGHT_TEXTURE_FLAGS);
    HGrMaterial material = GrMaterialCreate(1, &texture, &HIGHLIGHT_TEX_OP, nullptr, nullptr, nullptr, 0, 0);
    // A quad of side 1, which Update scales to the highlight's size. If it cannot be made the
    // layer works without a highlight.
    highlightModel = material ? GrBuildQuadModel(MathRect{-0.5f, -0.5f, 0.5f, 0.5f}, 0, 1, material) : nullptr;
    if (highlightModel)
        GrModelSetGroup(highlightModel, MARKER_MODEL_GROUP);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
}

GmMapLayerMarkers::~GmMapLayerMarkers() {
    for (uint32_t i = 0; i < entryCount; ++i)
        HandleCloseSafe(entries[i].icon);
    // Pages from pageCount on hold nothing, because OpenPage clears up after a failure.
    for (uint32_t p = 0; p < pageCount; ++p) {
        HandleCloseSafe(pages[p].geoset);
        HandleCloseSafe(pages[p].material);
        HandleCloseSafe(pages[p].texture);
    }
    HandleCloseSafe(model);
    HandleCloseSafe(highlightModel);
}

// The caller must have checked that there is room: Add does so by its limit on entries. The count
// rises only on success, so after a failure the next new marker tries the same page again.
bool GmMapLayerMarkers::OpenPage() {
    MarkerPage& page = pages[pageCount];
    page.texture = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(MARKER_PAGE_TEXELS, MARKER_PAGE_TEXELS), 0,
                                        GM_MAP_ICON_TEXTURE_FLAGS);
    page.material = page.texture ? GrMaterialCreate(1, &page.texture, &MARKER_TEX_OP, &MARKER_LAYER_FLAGS, nullptr,
                                                    nullptr, 0, 0)
                                 : nullptr;
    if (!page.material) {
        HandleCloseSafe(page.texture);
        page.texture = nullptr;
        return false;
    }
    ++pageCount;
    dirty = true;
    return true;
}

// A new entry with the next slot; null when the window holds its most or the page cannot be made.
MarkerEntry* GmMapLayerMarkers::Add(uint32_t markerId) {
    // Entries are not given back, so markers that have gone still count towards the limit.
    if (entryCount == CHAR_MARKERS_MAX) {
        LogMsg(2, "GmMapWindow: marker %u refused, the window keeps %u", markerId, CHAR_MARKERS_MAX);
        return nullptr;
    }
    // True for the slots 0, 16, 32 and so on, the first of each page. It runs before either count
    // changes, so a failed page leaves no entry half made.
    if (slotCount % MARKER_PAGE_IMAGE_COUNT == 0 && !OpenPage())
        return nullptr;
    MarkerEntry* entry = &entries[entryCount++];
    // The key has to be in place before the entry goes into the table, as lookups compare it.
    entry->key.m_value = markerId;
    entry->slot = slotCount++;
    byId.Add(entry, THashKeyVal<uint32_t>::Hash(markerId));
    return entry;
}

// Brings one entry in line with the client's record, for a marker that is new, changed or gone. It
// touches no vertices; it drops the page's geoset when the quad has to change.
void GmMapLayerMarkers::SetMarker(uint32_t markerId) {
    MarkerEntry* entry = markerId ? byId.Find(markerId) : nullptr;
    CharCliMarkerData record;
    // No record means that the marker has gone. Its entry is hidden but stays in the table, so the
    // same id finds its old slot later.
    if (!CharCliMarkerGetData(markerId, &record)) {
        if (!entry)
            return;
        entry->visible = false;
        HandleCloseSafe(pages[entry->slot / MARKER_PAGE_IMAGE_COUNT].geoset);
        pages[entry->slot / MARKER_PAGE_IMAGE_COUNT].geoset = nullptr;
        return;
    }
    const Vec2 position = GmMapWorldToMap(viewport->area, Vec2{record.x, record.y});
    const bool visible = GmMapMarkerIsShown(viewport->area, record);
    // Stays true for a new entry, whose page may already have a geoset without its quad.
    bool changed = true;
    if (entry) {
        // A marker that moved is drawn again at its new place, as one whose visibility changed.
        changed = visible != entry->visible || position.x != entry->position.x || position.y != entry->position.y;
    } else if (!(entry = Add(markerId))) {
        return;
    }
    entry->visible = visible;
    entry->position = position;
    MarkerPage& page = pages[entry->slot / MARKER_PAGE_IMAGE_COUNT];
    if (changed) {
        HandleCloseSafe(page.geoset);
        page.geoset = nullptr;
    }
    // Runs even when nothing moved, because the record may name another icon or colour. An earlier
    // icon still waiting is given up, and the cell keeps its old picture until the new one is
    // copied.
    HandleCloseSafe(entry->icon);
    entry->icon = GmMapIconLoad(record.c);
    entry->iconColor = record.a;
}

// Copies the icons that have loaded since into their cells.
void GmMapLayerMarkers::CopyIcons() {
    for (uint32_t i = 0; i < entryCount; ++i) {
        MarkerEntry& entry = entries[i];
        const MarkerPage& page = pages[entry.slot / MARKER_PAGE_IMAGE_COUNT];
        // Both textures must be ready for the copy. Otherwise the icon stays in the entry and the
        // next Update tries again.
        if (!entry.icon || !GrTextureIsReady(entry.icon) || !GrTextureIsReady(page.texture))
            continue;
        const uint32_t cell = entry.slot % MARKER_PAGE_IMAGE_COUNT;
        // Cell 6 is column 2 of row 1, so its corner lies at two icon cells across and one down.
        GmMapIconCopy(page.texture,
                      Coord2u(cell % MARKER_PAGE_COLUMNS * GM_MAP_ICON_CELL, cell / MARKER_PAGE_COLUMNS * GM_MAP_ICON_CELL),
                      entry.icon, entry.iconColor);
        // A null icon marks the copy as done, so each loaded icon is copied once.
        HandleClose(entry.icon);
        entry.icon = nullptr;
    }
}

// Refills the vertices of all pages, including those whose geoset is still good. Each entry gets a
// quad even when hidden, so a page's quads follow the order of its entries.
void GmMapLayerMarkers::BuildVertices() {
    for (uint32_t p = 0; p < pageCount; ++p)
        pages[p].vertices.SetCount(0);
    // The quads are in map units, so the size is divided by the zoom: at zoom 2 the half side is 8
    // units.
    const float h = MARKER_HALF_PIXELS / viewport->Zoom();
    CharCliMarkerData record;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const MarkerEntry& entry = entries[i];
        const uint32_t cell = entry.slot % MARKER_PAGE_IMAGE_COUNT;
        const float s0 = float(cell % MARKER_PAGE_COLUMNS) * MARKER_CELL_SHARE;
        const float t0 = float(cell / MARKER_PAGE_COLUMNS) * MARKER_CELL_SHARE;
        const float s1 = s0 + MARKER_CELL_SHARE, t1 = t0 + MARKER_CELL_SHARE;
        // A marker that has gone or lies too far away keeps a transparent quad at the origin.
        Vec2 at = {0, 0};
        // Infinite coordinates and those that are not numbers fail these comparisons too.
        const bool placed = std::fabs(entry.position.x) < MARKER_REACH && std::fabs(entry.position.y) < MARKER_REACH;
        if (placed && CharCliMarkerGetData(entry.key.m_value, &record))
            at = {entry.position.x, -entry.position.y};
        const uint32_t color = entry.visible && placed ? MARKER_SHOWN : MARKER_HIDDEN;
        // The four corners go in as top left, top right, bottom left, bottom right, the order the
        // index pattern in Update expects.
        TArray<CompassQuadVertex>& v = pages[entry.slot / MARKER_PAGE_IMAGE_COUNT].vertices;
        v.Add({at.x - h, at.y + h, 0, color, s0, t0});
        v.Add({at.x + h, at.y + h, 0, color, s1, t0});
        v.Add({at.x - h, at.y - h, 0, color, s0, t1});
        v.Add({at.x + h, at.y - h, 0, color, s1, t1});
    }
}

void GmMapLayerMarkers::BuildModel() {
    TArray<HGrGeometry> geosets;
    TArray<HGrMaterial> materials;
    for (uint32_t p = 0; p < pageCount; ++p) {
        // A model needs the geosets of all pages. When one is missing the old model stays and
        // dirty remains set, so the next Update tries again.
        if (!pages[p].geoset)
            return;
        geosets.Add(pages[p].geoset);
        materials.Add(pages[p].material);
    }
    HandleCloseSafe(model);
    model = pageCount ? GrModelCreate(pageCount, geosets.Ptr(), materials.Ptr(), nullptr, nullptr) : nullptr;
    if (model) {
        // The vertices already hold map positions, so the model takes the identity, whatever world
        // transform is current.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrModelSetGroup(model, MARKER_MODEL_GROUP);
    }
    dirty = false;
}

// The order matters: the geosets have to exist before BuildModel gathers them. The highlight comes
// last and depends on neither.
void GmMapLayerMarkers::Update(float) {
    CopyIcons();
    bool rebuild = false;
    for (uint32_t p = 0; p < pageCount; ++p)
        rebuild = rebuild || !pages[p].geoset;
    if (rebuild) {
        BuildVertices();
        for (uint32_t p = 0; p < pageCount; ++p) {
            MarkerPage& page = pages[p];
            if (page.geoset)
                continue;
            TArray<uint16_t> indices;
            // Each quad's indices start four further on: the second quad uses 4, 5, 6, 6, 5, 7.
            for (uint32_t q = 0; q < page.vertices.Count() / 4; ++q) {
                for (uint16_t i : {0, 1, 2, 2, 1, 3})
                    indices.Add(uint16_t(q * 4 + i));
            }
            page.geoset = GrGeosetCreate(page.vertices.Count(), COMPASS_QUAD_FVF, page.vertices.Ptr(), indices.Count(),
                                         indices.Ptr(), 0);
            // Geometry p of the model is page p, because BuildModel adds them in that order. While
            // dirty is set the model may lack this page and is about to be replaced, so it is left
            // alone.
            if (model && !dirty && page.geoset)
                GrModelSetGeometry(model, p, page.geoset);
        }
    }
    if (dirty)
        BuildModel();
    CharCliMarkerData record;
    // Placed again in each update from the client's record, so the highlight follows a moved
    // marker and a new zoom without a message.
    if (highlightModel && Observed(&record)) {
        const Vec2 at = GmMapWorldToMap(viewport->area, Vec2{record.x, record.y});
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{at.x, -at.y, 0});
        GrTransformScale(GR_TRANSFORM_WORLD, MARKER_HIGHLIGHT_PIXELS / viewport->Zoom());
        GrModelSetTransform(highlightModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
}

// The marker the agent views follow, when the client still holds it.
bool GmMapLayerMarkers::Observed(CharCliMarkerData* record) const {
    const uint32_t markerId = AvGetFocusMarker();
    return markerId && CharCliMarkerGetData(markerId, record);
}

// Returns the nearest visible marker within reach, or 0. The distance is taken in map units, so
// the reach shrinks with the zoom: 13 pixels at zoom 2 are 6.5 units. The variable best starts as
// the squared reach and then holds the nearest distance so far; of two markers equally near, the
// earlier entry wins.
uint32_t GmMapLayerMarkers::HitTest(const FrameMsgMouse& mouse) const {
    const Vec2 point = GmMapViewportToMap(viewport, Vec2{mouse.x, mouse.y});
    const float reach = MARKER_PICK_PIXELS / viewport->Zoom();
    float best = reach * reach;
    uint32_t found = 0;
    CharCliMarkerData record;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const MarkerEntry& entry = entries[i];
        if (!entry.visible || !CharCliMarkerGetData(entry.key.m_value, &record))
            continue;
        const float dx = entry.position.x - point.x, dy = entry.position.y - point.y;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            found = entry.key.m_value;
        }
    }
    return found;
}

bool GmMapLayerMarkers::MouseDown(const FrameMsgMouse& mouse) {
    const uint32_t markerId = HitTest(mouse);
    if (!markerId)
        return false;
    // An observer asks the server to follow the marker; its answer moves the camera there.
    if (MissionCliIsObserver())
        CharCliMapViewRequest(markerId);
    // The press counts as taken even when no request was sent, which keeps a click on a marker
    // from starting a drag of the map.
    return true;
}

void GmMapLayerMarkers::MouseMove(const FrameMsgMouse& mouse) {
    const uint32_t markerId = HitTest(mouse);
    // While the mouse stays on the same marker its tooltip is left as it is.
    if (markerId == hovered)
        return;
    CharCliMarkerData record;
    if (markerId && CharCliMarkerGetData(markerId, &record) && record.name && record.name[0]) {
        hovered = markerId;
        GmMapLayerShowTooltip(viewport, record.name, mouse);
    } else if (hovered) {
        // Reached over empty map and also over a marker without a name, so the tooltip of the
        // previous marker does not linger there.
        hovered = 0;
        FrameClearTooltip(viewport->frameId);
    }
}

void GmMapLayerMarkers::UiMessage(uint32_t msgId, const void*, uint32_t value) {
    if (msgId == UI_MSG_MARKER_CHANGED) {
        SetMarker(value);
    } else if (msgId == UI_MSG_MAP_EXPLORED_CHANGED) {
        // Newly explored ground can reveal markers that did not change themselves, so all of them
        // are checked again. Pages on which none changed keep their geosets.
        uint32_t index = 0;
        CharCliMarkerData record;
        while (CharCliMarkerEnum(&index, &record))
            SetMarker(record.markerId);
    }
}

// The zoom is part of the vertices, so all pages need new ones. The model is kept, and the next
// Update puts the new geosets into it.
void GmMapLayerMarkers::ZoomChanged() {
    for (uint32_t p = 0; p < pageCount; ++p) {
        HandleCloseSafe(pages[p].geoset);
        pages[p].geoset = nullptr;
    }
}

void GmMapLayerMarkers::Draw() {
    GmMapViewportSetRenderTransforms(viewport);
    CharCliMarkerData record;
    // The highlight uses the transform that the last Update gave it.
    if (highlightModel && Observed(&record)) {
        GrModelsSetFrustum(1, &highlightModel);
        GrDeviceDraw(nullptr, 1, &highlightModel, 0);
    }
    if (model) {
        GrModelsSetFrustum(1, &model);
        GrDeviceDraw(nullptr, 1, &model, 0);
    }
}

}  // namespace

// The flag and the mission map mode each show a marker without regard to exploration; otherwise
// the block under its map point decides. Drawing, hit tests and the look of the hero flags all
// rest on this answer.
bool GmMapMarkerIsShown(const GmMapArea& area, const CharCliMarkerData& record) {
    return (record.b & GM_MAP_MARKER_FLAG_ALWAYS) || GmMapIsMissionMapMode() ||
           GmMapIsBlockExplored(GmMapWorldToMap(area, Vec2{record.x, record.y}));
}

GmMapLayer* GmMapLayerMarkersCreate(GmMapViewport* viewport) {
    auto* layer = MemNewObject<GmMapLayerMarkers>(__FILE__, __LINE__, viewport);
    FrameSubscribe(viewport->frameId, UI_MSG_MARKER_CHANGED);
    uint32_t index = 0;
    CharCliMarkerData record;
    // Markers the client already holds go through the same path as later changes.
    while (CharCliMarkerEnum(&index, &record))
        layer->SetMarker(record.markerId);
    return layer;
}

// A marker that has gone still reports its slot; UINT32_MAX means that the id never got an entry.
uint32_t GmMapLayerMarkersTestSlot(GmMapLayer* layer, uint32_t markerId) {
    const MarkerEntry* entry = static_cast<GmMapLayerMarkers*>(layer)->byId.Find(markerId);
    return entry ? entry->slot : UINT32_MAX;
}

uint32_t GmMapLayerMarkersTestPages(GmMapLayer* layer) {
    return static_cast<GmMapLayerMarkers*>(layer)->pageCount;
}

// Reads the vertices of the last build, so a change shows here only after the next Update.
bool GmMapLayerMarkersTestQuad(GmMapLayer* layer, uint32_t markerId, Vec2* centre, float* half, uint32_t* color) {
    auto* markers = static_cast<GmMapLayerMarkers*>(layer);
    const MarkerEntry* entry = markers->byId.Find(markerId);
    if (!entry)
        return false;
    // Quads are written in entry order, page by page.
    const uint32_t page = entry->slot / MARKER_PAGE_IMAGE_COUNT;
    uint32_t quad = 0;
    for (const MarkerEntry* e = markers->entries; e != entry; ++e)
        quad += e->slot / MARKER_PAGE_IMAGE_COUNT == page ? 1 : 0;
    const TArray<CompassQuadVertex>& v = markers->pages[page].vertices;
    // The entry may be newer than the vertices, in which case its quad is not there yet.
    if (v.Count() < (quad + 1) * 4)
        return false;
    // Vertices 0 and 3 of a quad are opposite corners, enough for its centre and half side.
    const CompassQuadVertex& a = v[quad * 4];
    const CompassQuadVertex& d = v[quad * 4 + 3];
    *centre = {(a.x + d.x) / 2, (a.y + d.y) / 2};
    *half = (d.x - a.x) / 2;
    *color = a.color;
    return true;
}
