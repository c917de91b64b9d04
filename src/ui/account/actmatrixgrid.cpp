// The matrix card's grid and its cells, of actmatrixdlg.h.
#include "ui/account/actmatrixdlg.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actmatrix.h"

namespace {

// The types index the overlay tables, so TYPES has to stay last as their size.
enum CellType : uint32_t {
    CELL_PLAIN = 0,
    CELL_HEADER = 1,
    CELL_CHALLENGE = 2,
    TYPES = 3,
};

const uint32_t GRID_LIST_STYLE = 128;
const uint32_t CELL_STYLE = 256;
const uint32_t CELL_TEXT_STYLE = 0x24080;
const uint32_t CELL_ART = 282827;
const uint32_t CELL_TEX_OP = 7;
const uint32_t OVERLAY_COLORS[TYPES] = {0, 0x7F0000FF, 0x7F00FF00};

// Shared by the cells: made once when the class is set up and closed when it shuts down.
HGrMaterial s_cellMaterial;
HGrMaterial s_overlays[TYPES];

// One for each cell, kept in the frame's parameter from creation to destruction.
struct ActMatrixCardCell {
    uint32_t m_type = CELL_PLAIN;
};

// Sets the type and the character together; a later call replaces both.
void CellShow(const FrameMsgHdr* hdr, uint32_t type, wchar_t character) {
    static_cast<ActMatrixCardCell*>(*hdr->param)->m_type = type;
    uint32_t text = FrameGetChild(hdr->frameId, ACT_MATRIX_CELL_CHILD_TEXT);
    ASSERT_MSG(text, "textFrame");
    const wchar_t shown[2] = {character, 0};
    CtlTextSetCodedText(text, TextEncodeArgs(ACT_TEXT_LITERAL, TEXT_PARAM_STR1, shown, TEXT_PARAM_END));
    // The type decides the overlay, which the cell draws itself, so changing the text child alone
    // would not be enough.
    FrameInvalidate(hdr->frameId);
}

void CellClassInit() {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(CELL_ART, art);
    HGrTexture texture = GrTextureCreateFromFile(art, 0);
    const uint32_t texOp = CELL_TEX_OP;
    const uint32_t texFlags = 0;
    // Without the texture the material stays null and CellDraw leaves the art out; overlays and
    // characters still show.
    s_cellMaterial = texture ? GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0, 0) : nullptr;
    HandleCloseSafe(texture);
    // Starts after the plain type, whose entry stays null because a plain cell has no overlay.
    for (uint32_t type = CELL_HEADER; type < TYPES; ++type)
        s_overlays[type] = GrMaterialCreateSolidDefault(OVERLAY_COLORS[type]);
}

void CellClassShutdown() {
    HandleCloseSafe(s_cellMaterial);
    // Cleared after closing, so that no closed handle is left behind for a later use.
    s_cellMaterial = nullptr;
    for (HGrMaterial& overlay : s_overlays) {
        HandleCloseSafe(overlay);
        overlay = nullptr;
    }
}

void CellDraw(uint32_t frameId, const ActMatrixCardCell& cell, const FrameMsgDraw& draw) {
    ASSERT_MSG(cell.m_type < TYPES, "m_type < TYPES");
    // The overlay goes in before the art. Either one is skipped when its material could not be
    // made.
    if (cell.m_type != CELL_PLAIN && s_overlays[cell.m_type])
        FrameContentAddMaterial(frameId, draw.window, s_overlays[cell.m_type], Vec2{1, 1}, Vec2{0, 0}, 0, nullptr);
    if (s_cellMaterial)
        FrameContentAddMaterial(frameId, draw.window, s_cellMaterial, Vec2{1, 1}, Vec2{0, 0}, 0, nullptr);
}

uint32_t ActMatrixCardCellProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The two class messages are answered before the cell's state is touched, as they concern the
    // shared materials and not one cell.
    case FRAME_MSG_CLASS_INIT: CellClassInit(); return 0;
    case FRAME_MSG_CLASS_SHUTDOWN: CellClassShutdown(); return 0;
    case FRAME_MSG_CREATE:
        *hdr->param = MemNewObject<ActMatrixCardCell>(__FILE__, __LINE__);
        // Has to exist before a header or challenge message arrives, since CellShow asserts that
        // it finds this child.
        FrameCreate(hdr->frameId, CELL_TEXT_STYLE, ACT_MATRIX_CELL_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(static_cast<ActMatrixCardCell*>(*hdr->param));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN:
        CellDraw(hdr->frameId, *static_cast<ActMatrixCardCell*>(*hdr->param), *static_cast<const FrameMsgDraw*>(data));
        break;
    case ACT_MATRIX_CELL_MSG_HEADER:
        // The character travels in the data pointer's own value, so nothing is dereferenced here;
        // Mark packs it the same way.
        CellShow(hdr, CELL_HEADER, wchar_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case ACT_MATRIX_CELL_MSG_CHALLENGE:
        CellShow(hdr, CELL_CHALLENGE, wchar_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Rows of ten from the top, each cell a tenth of the list across and down.
void LayoutCells(const TArray<uint32_t>& items, const FrameMsgLayout& layout) {
    Vec2 size = {layout.clientWidth / ACT_MATRIX_COLUMN_COUNT, layout.clientHeight / ACT_MATRIX_ROW_COUNT};
    for (uint32_t i = 0; i < items.Count(); ++i) {
        float column = float(i % ACT_MATRIX_COLUMN_COUNT);
        // One more than the row index, as y is the cell's lower edge. In a list 256 high item 0
        // lies at 230.4 and item 99 at 0.
        float row = float(i / ACT_MATRIX_COLUMN_COUNT + 1);
        FrameSetRect(items[i], Vec2{size.x * column, layout.clientHeight - size.y * row}, size);
    }
}

void Mark(uint32_t list, uint32_t code, uint32_t msgId, wchar_t character) {
    FrameSendMessage(CtlFrameListGetItemFrameId(list, code), msgId, reinterpret_cast<void*>(uintptr_t(character)),
                     nullptr);
}

// The cells come first, because Mark finds them by code; the headers and the asked fields then
// mark what is there. The indexes are only read during creation, so the caller's array need not
// outlive it.
void GridCreate(uint32_t grid, const uint32_t* challenge) {
    ASSERT_MSG(challenge, "msg.createParam");
    uint32_t list = FrameCreate(grid, GRID_LIST_STYLE, ACT_MATRIX_GRID_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
    CtlFrameListSetLayoutHandler(list, LayoutCells);
    for (uint32_t code = 0; code < ACT_MATRIX_ROW_COUNT * ACT_MATRIX_COLUMN_COUNT; ++code)
        CtlFrameListAddItem(list, CELL_STYLE, code, ActMatrixCardCellProc, nullptr);
    // Starts at 1, which leaves the corner blank. With n = 1 cell 10 shows 1 and cell 1 shows A;
    // with n = 9 cell 90 shows 9 and cell 9 shows I.
    for (uint32_t n = 1; n < ACT_MATRIX_ROW_COUNT; ++n) {
        Mark(list, n * ACT_MATRIX_COLUMN_COUNT, ACT_MATRIX_CELL_MSG_HEADER, wchar_t(L'0' + n));
        Mark(list, n, ACT_MATRIX_CELL_MSG_HEADER, wchar_t(L'A' + n - 1));
    }
    // The number shown is the place in the asking order, not the field's index.
    // ActMatrixCardCellCode never names a header cell; if a field were asked twice, the later
    // number would stay.
    for (uint32_t k = 0; k < ACT_MATRIX_CHALLENGES; ++k)
        Mark(list, ActMatrixCardCellCode(challenge[k]), ACT_MATRIX_CELL_MSG_CHALLENGE, wchar_t(L'1' + k));
}

}  // namespace

uint32_t ActMatrixCardGridProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: GridCreate(hdr->frameId, *static_cast<const uint32_t* const*>(data)); break;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // The list fills the grid, and LayoutCells then divides the list among the cells.
        FrameSetRect(FrameGetChild(hdr->frameId, ACT_MATRIX_GRID_CHILD_LIST), Vec2{0, 0},
                     Vec2{layout.clientWidth, layout.clientHeight});
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
