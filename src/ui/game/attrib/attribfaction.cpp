// The faction standings page of attribpages.h.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribint.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlborder.h"
#include "ui/uictlprogressstat.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

const uint32_t FACTION_VIEW_STYLE = 0x20080;
const uint32_t FACTION_BAR_STYLE = 0x300;
const uint32_t FACTION_BAR_SKIN = 6;
const uint32_t FACTION_NAME_STYLE = 0x80300;
const uint32_t FACTION_NAME_COLOR = 0xFFFFEAB8;
const uint32_t FACTION_TEXT_BAR = 31262;
const float EMBLEM_SIZE = 32;
const float EMBLEM_GAP = 4;
const uint32_t EMBLEM_TEXTURE_FLAGS = 32;
const uint32_t EMBLEM_TEX_OP = 7;
const uint32_t EMBLEM_LAYER_FLAGS = 18;
const uint32_t EMBLEM_MATERIAL_FLAGS = 992;
// The faction shown first and always.
const uint32_t FACTION_ALWAYS = 2;
// In the maps of world 2 every faction shows.
const uint32_t WORLD_OF_ALL_FACTIONS = 2;

// What sets one faction apart: the ids of its two character stats, the tip's text and the emblem's
// file. The stat ids are both the keys for CharCliGetStat and the values that change messages are
// matched against.
struct Faction {
    uint32_t currentStat;
    uint32_t availStat;
    uint32_t tipText;
    uint32_t emblemFile;
};
// Indexed by faction number, so the order must not change: the entry at index 2 is the one
// FACTION_ALWAYS refers to, and the same index serves as item code in the list.
const Faction FACTIONS[CHAR_FACTION_TYPES] = {
    {1, 2, 695, 191406}, {3, 4, 696, 191408}, {11, 12, 27708, 191412}, {5, 6, 95124, 369945}};

// Tells whether a changed stat can affect which rows show. With the table above, stats 2, 4 and 6
// do; 12 does not, because its faction shows regardless, and neither does a current stat such as
// 1.
bool IsAvailStat(uint32_t stat) {
    for (uint32_t f = 0; f < CHAR_FACTION_TYPES; ++f) {
        if (f != FACTION_ALWAYS && FACTIONS[f].availStat == stat)
            return true;
    }
    return false;
}

// --- Page ---

struct FactionPage {
    uint32_t frameId;
};

// The list of rows is the page frame inside the view, not a direct child of the faction page, so
// it takes two steps to reach.
uint32_t FactionRows(uint32_t page) {
    return CtlViewGetPageFrame(FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW));
}

// Decides for the optional factions together: one of them with available points is enough to show
// them all.
bool OtherFactionsShown() {
    const uint32_t mapId = MissionCliGetMapId();
    // The range test comes first so that a map id outside the table is never looked up.
    if (mapId < MISSIONS && ConstMissionGetClientData(mapId)->world == WORLD_OF_ALL_FACTIONS)
        return true;
    for (uint32_t f = 0; f < CHAR_FACTION_TYPES; ++f) {
        if (f != FACTION_ALWAYS && CharCliGetStat(FACTIONS[f].availStat))
            return true;
    }
    return false;
}

// Applies visibility, order and edges in that sequence. Which row is the first or last depends on
// what is shown and where it stands, so the edges are worked out at the end. Running it again is
// harmless, since it sets the state outright and does not toggle it.
void FactionUpdatePage(uint32_t page) {
    const uint32_t rows = FactionRows(page);
    const bool others = OtherFactionsShown();
    for (uint32_t f = 0; f < CHAR_FACTION_TYPES; ++f)
        CtlFrameListShowItem(rows, f, f == FACTION_ALWAYS || others);
    CtlFrameListMoveItem(rows, FACTION_ALWAYS, CTL_FRAMELIST_FIRST, 0);
    AttribListUpdateEdges(rows);
}

// Builds a bordered view around a list and adds a row per faction, hidden or not. Rows are later
// shown or hidden and not created or destroyed, so the visible set can change without a rebuild.
void FactionCreatePage(const FrameMsgHdr* hdr) {
    FactionPage* page = GmPanelRecordCreate<FactionPage>(hdr);
    CtlViewChild list = {0, CtlFrameListProc, nullptr};
    const uint32_t view = FrameCreate(page->frameId, FACTION_VIEW_STYLE, ATTRIB_PAGE_CHILD_VIEW, UiCtlViewProc, &list, nullptr);
    FramePushClass(view, UiCtlBorderProc, 0);
    // The faction number is passed twice: as the item's code, by which FactionUpdatePage addresses
    // it, and as the creation parameter, from which the row learns its faction.
    for (uint32_t f = 0; f < CHAR_FACTION_TYPES; ++f)
        CtlFrameListAddItem(FactionRows(page->frameId), 0, f, AttribFactionRowProc, reinterpret_cast<void*>(uintptr_t(f)));
    FactionUpdatePage(page->frameId);
    FrameSubscribe(page->frameId, UI_MSG_CHAR_STAT_CHANGED);
}

// --- Row ---

struct FactionRow {
    uint32_t frameId;
    // Starts one past the last valid index, meaning not set, until FactionCreateRow stores the
    // checked number.
    uint32_t faction = CHAR_FACTION_TYPES;
    // ATTRIB_EDGE bits, changed through ATTRIB_ROW_MSG_SET_EDGES. Layout and measuring both read
    // them, so the two agree on the space for edges and divider.
    uint32_t edges = 0;
};

struct FactionTipRecord {
    // Must stay the first member: FactionTipFactory receives a pointer to this base part and casts
    // it back to the whole record.
    UiTipFactoryRecord base;
    uint32_t faction;
};

// Tip content that shows the faction's available points and names the messages that can make it
// out of date.
class FactionTip : public UiTipContent {
public:
    explicit FactionTip(uint32_t faction) : m_faction(faction) {}

    // Encodes the text anew on each call with the current stat. The buffer is a member, so the
    // returned string does not depend on a temporary.
    const wchar_t* Text() override {
        const Faction& faction = FACTIONS[m_faction];
        return TextEncodeArgsTo(&m_text, faction.tipText, TEXT_PARAM_NUM1, CharCliGetStat(faction.availStat),
                                TEXT_PARAM_END);
    }
    // Answers true just for a change of this faction's available points. The id of the changed
    // stat arrives in the result argument, cast to a pointer; for faction 0 it has to be 2.
    bool OnMessage(const FrameMsgHdr* hdr, void*, void* result) override {
        return hdr->msgId == UI_MSG_CHAR_STAT_CHANGED &&
               reinterpret_cast<uintptr_t>(result) == FACTIONS[m_faction].availStat;
    }
    // Has to name the message that OnMessage tests for; the two belong together.
    void Messages(TArray<uint32_t>* msgIds) override { msgIds->Add(UI_MSG_CHAR_STAT_CHANGED); }

private:
    uint32_t m_faction;
    TArray<wchar_t> m_text;
};

UiTipContent* FactionTipFactory(const UiTipFactoryRecord* record) {
    return MemNewObject<FactionTip>(__FILE__, __LINE__, reinterpret_cast<const FactionTipRecord*>(record)->faction);
}

// Rereads both numbers and sends them to the bar along with a text made from them. A standing of
// 3000 out of 10000 sets the maximum to 10000, the value to 3000 and passes both numbers to the
// text.
void FactionUpdateRow(const FactionRow& row) {
    const uint32_t current = CharCliGetStat(FACTIONS[row.faction].currentStat);
    const uint32_t maximum = CharCliFactionGetMax(row.faction);
    const uint32_t bar = FrameGetChild(row.frameId, ATTRIB_FACTION_CHILD_BAR);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(current)), nullptr);
    const wchar_t* text = TextEncodeArgs(FACTION_TEXT_BAR, TEXT_PARAM_NUM1, current, TEXT_PARAM_NUM2, maximum, TEXT_PARAM_END);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
}

// Loads the faction's emblem file and gives it to an image control. Needs row.faction to be valid,
// since it indexes the table.
void CreateEmblem(const FactionRow& row) {
    const uint32_t emblem = FrameCreate(row.frameId, 0, ATTRIB_FACTION_CHILD_EMBLEM, CtlImgProc, nullptr, nullptr);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FACTIONS[row.faction].emblemFile, name);
    HGrTexture texture = GrTextureCreateFromFile(name, EMBLEM_TEXTURE_FLAGS);
    uint32_t texOp = EMBLEM_TEX_OP, layerFlags = EMBLEM_LAYER_FLAGS;
    // If the file yields no texture, no material is made and the image control is given a null
    // one; the row itself is still created.
    HGrMaterial material =
        texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, EMBLEM_MATERIAL_FLAGS, 0) : nullptr;
    // Each local handle is closed only after the call that uses it: the texture once the material
    // is made, the material once the image is set.
    HandleCloseSafe(texture);
    CtlImgSetImage(emblem, material, Vec2{EMBLEM_SIZE, EMBLEM_SIZE}, Vec2{1, 1}, Vec2{0, 0});
    HandleCloseSafe(material);
}

void FactionCreateRow(const FrameMsgHdr* hdr, const void* data) {
    // The creation parameter is the faction number itself, cast to a pointer, so it is read but
    // never followed.
    const uint32_t faction = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data)));
    // Checked before it is stored, because the rest of the row's code uses the number as an index
    // into FACTIONS without testing it again.
    ASSERT_MSG(faction < CHAR_FACTION_TYPES, "m_charFaction < CHAR_FACTION_TYPES");
    FactionRow* row = GmPanelRecordCreate<FactionRow>(hdr);
    row->faction = faction;
    CreateEmblem(*row);
    const uint32_t bar = FrameCreate(row->frameId, FACTION_BAR_STYLE, ATTRIB_FACTION_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
    FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, reinterpret_cast<void*>(uintptr_t(FACTION_BAR_SKIN)), nullptr);
    FrameSetMouseFlags(bar, 0, 0xFFFFFFFF);
    const uint32_t name = FrameCreate(row->frameId, FACTION_NAME_STYLE, ATTRIB_FACTION_CHILD_NAME, CtlTextProc,
                                      const_cast<wchar_t*>(TextEncode(ConstCharGetFaction(faction))), nullptr);
    CtlTextSetColor(name, FACTION_NAME_COLOR);
    // The tip's record carries the faction number behind the factory pointer, which is how the
    // content made later knows whose points to show.
    const FactionTipRecord tip = {{FactionTipFactory}, faction};
    FrameSetTooltip(row->frameId, 0, UiTipFactoryProc, &tip, sizeof(tip));
    FrameUpdateTooltip(row->frameId, FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_LEFT, Vec2{0, 0});
    // The edges are still 0 on creation, so the row starts with a divider. AttribRowSetEdges is
    // given the divider's code and takes over when the list sends the real edges.
    if (!(row->edges & ATTRIB_EDGE_LAST))
        AttribRowCreateDivider(row->frameId, ATTRIB_FACTION_CHILD_DIVIDER);
    // Needs the bar to exist, and gives the row its first numbers before any change message
    // arrives.
    FactionUpdateRow(*row);
    FrameSubscribe(row->frameId, UI_MSG_CHAR_STAT_CHANGED);
    // The messages for a changed maximum have consecutive ids, one per faction. The row subscribes
    // to the whole run, and FactionOnRowMessage picks out its own.
    for (uint32_t f = 0; f < CHAR_FACTION_TYPES; ++f)
        FrameSubscribe(row->frameId, UI_MSG_FACTION_MAX_CHANGED_A + f);
}

Vec2 FactionMeasure(uint32_t frameId, float width) {
    Vec2 size;
    FrameMeasure(&size, frameId, Vec2{width, 0});
    return size;
}

// Puts the emblem on the left with name and bar stacked beside it, then the divider below
// whichever is taller. The margins hold the space still free and shrink step by step, so the order
// of the calls is the layout.
void FactionLayoutRow(const FactionRow& row, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    AttribRowPlaceTop(row.edges, &margins);
    FrameMarginsParams emblem = {FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT, EMBLEM_SIZE, EMBLEM_SIZE, 0, 0, 0, 0};
    FrameMarginsPlace(FrameGetChild(row.frameId, ATTRIB_FACTION_CHILD_EMBLEM),
                      FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH, &margins, &emblem);
    FrameMarginsAdjust(EMBLEM_GAP, FRAME_EDGE_LEFT, &margins);
    // The upper edge is y2, which moves down as children are placed; the difference taken below is
    // therefore the height they used.
    const float top = margins.y2;
    for (uint32_t code : {ATTRIB_FACTION_CHILD_NAME, ATTRIB_FACTION_CHILD_BAR})
        FrameMarginsPlace(FrameGetChild(row.frameId, code), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT,
                          &margins, nullptr);
    const float used = top - margins.y2;
    // The emblem took width but no height from the margins. If name and bar use 26 units, 6 more
    // are taken here, so the divider does not cut through the 32-unit emblem.
    if (used < EMBLEM_SIZE)
        FrameMarginsAdjust(EMBLEM_SIZE - used, FRAME_EDGE_TOP, &margins);
    // Gives back the width taken by emblem and gap, so the divider spans the row from its left
    // end.
    margins.x1 = 0;
    AttribRowPlaceDivider(row.frameId, ATTRIB_FACTION_CHILD_DIVIDER, row.edges, &margins);
}

// Works out the size that FactionLayoutRow will need, from the same constants, children and edge
// bits; a change to one must be made in the other.
void FactionMeasureRow(const FactionRow& row, const FrameMsgMeasure& measure) {
    // The width left beside emblem and gap: 200 available leaves 164. At 36 or less it becomes 0
    // and does not go negative.
    const float inner = measure.availWidth > EMBLEM_SIZE + EMBLEM_GAP ? measure.availWidth - EMBLEM_SIZE - EMBLEM_GAP : 0;
    const Vec2 name = FactionMeasure(FrameGetChild(row.frameId, ATTRIB_FACTION_CHILD_NAME), inner);
    const Vec2 bar = FactionMeasure(FrameGetChild(row.frameId, ATTRIB_FACTION_CHILD_BAR), inner);
    // The text column counts if it is taller than the emblem: 14 + 12 = 26 gives 32, while 20 + 18
    // = 38 stays 38.
    const float content = name.y + bar.y > EMBLEM_SIZE ? name.y + bar.y : EMBLEM_SIZE;
    const float width = EMBLEM_SIZE + EMBLEM_GAP + (name.x > bar.x ? name.x : bar.x);
    const float height =
        content + AttribRowEdgeHeight(row.frameId, ATTRIB_FACTION_CHILD_DIVIDER, row.edges, measure.availWidth);
    *measure.result = Vec2{width, height > EMBLEM_SIZE ? height : EMBLEM_SIZE};
}

// The payload depends on the message: the edge bits come in data, the id of a changed stat in
// value. A stat change matters to the row only if it is the faction's current stat; the available
// points concern the tip and the page.
void FactionOnRowMessage(FactionRow* row, uint32_t msgId, const void* data, uintptr_t value) {
    if (msgId == ATTRIB_ROW_MSG_SET_EDGES) {
        AttribRowSetEdges(row->frameId, ATTRIB_FACTION_CHILD_DIVIDER, &row->edges, uint32_t(reinterpret_cast<uintptr_t>(data)));
    } else if (msgId == UI_MSG_CHAR_STAT_CHANGED) {
        if (value == FACTIONS[row->faction].currentStat)
            FactionUpdateRow(*row);
    } else if (msgId == UI_MSG_FACTION_MAX_CHANGED_A + row->faction) {
        FactionUpdateRow(*row);
    }
}

}  // namespace

// Runs the page, which handles creation, destruction and stat changes itself and leaves the rest,
// layout and measuring included, to FrameDefProc.
uint32_t AttribFactionPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        FactionCreatePage(hdr);
        return 0;
    }
    FactionPage* page = GmPanelRecordGet<FactionPage>(hdr);
    if (!page)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<FactionPage>(hdr); return 0;
    // A change of any optional faction's available points may show or hide the optional rows.
    case UI_MSG_CHAR_STAT_CHANGED:
        // For this message result is not an output pointer but carries the stat's id, so it is
        // converted to a number and never written through.
        if (IsAvailStat(uint32_t(reinterpret_cast<uintptr_t>(result))))
            FactionUpdatePage(page->frameId);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Runs one row. The record is made on creation, fetched for later messages and released on
// destruction. Layout continues to FrameDefProc, while measuring has its full answer here.
uint32_t AttribFactionRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        FactionCreateRow(hdr, data);
        return 0;
    }
    FactionRow* row = GmPanelRecordGet<FactionRow>(hdr);
    if (!row)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<FactionRow>(hdr); return 0;
    case FRAME_MSG_LAYOUT: FactionLayoutRow(*row, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: FactionMeasureRow(*row, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    default:
        // The range test covers the maximum messages of all factions, so those for other factions
        // are also consumed here, without effect.
        if (hdr->msgId == ATTRIB_ROW_MSG_SET_EDGES || hdr->msgId == UI_MSG_CHAR_STAT_CHANGED ||
            (hdr->msgId >= UI_MSG_FACTION_MAX_CHANGED_A && hdr->msgId < UI_MSG_FACTION_MAX_CHANGED_A + CHAR_FACTION_TYPES)) {
            FactionOnRowMessage(row, hdr->msgId, data, reinterpret_cast<uintptr_t>(result));
            return 0;
        }
        break;
    }
    return FrameDefProc(hdr, data, result);
}
