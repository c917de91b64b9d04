// The pick list of crappearancepick.h.
#include "ui/game/charcreate/crappearancepick.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "base/rtl/str.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/game/gmdoll.h"
#include "ui/uiapi.h"
#include "ui/uictlanimselection.h"

namespace {

// The wizard state in which opening and closing take effect; in other states SetOpen only notes
// the flag.
const uint32_t APPEARANCE_STATE = 3;
const uint32_t PROFESSION_PROPERTY = 3;
const uint32_t HEIGHT_PROPERTY = 5;
const uint32_t CELL_STYLE = 0x18200;
const float CELL_SIDE = 68;
const float CELL_LEFT = 8;
const float CELL_TOP = 23;
// The ring is wider than a resting cell and starts left of and below it, by SELECTION_OFFSET.
const float SELECTION_SIDE = 85.1f;
const Vec2 SELECTION_OFFSET = {8.1f, 7.1f};
const float LIST_WIDTH = 308;
const float PICK_FADE_SECONDS = 0.5f;
// The background's opacity while the list is closed: it dims but does not vanish.
const float PICK_RESTING = 0.1f;
// The pause between two previews while filling: the first is sent at once, so sixteen take 15/32,
// nearly half a second.
const float FILL_SECONDS = 1.0f / 32;
const uint32_t FILL_TIMER = 0;
// As a mask, -16 has every bit set but the lowest four.
const int32_t DOLL_COMPONENTS = -16;
const float CELL_SMOOTH_SECONDS = 0.075f;
const float GROWN_SIDE = 78.2f;
// Half of the growth, (78.2 - 68) / 2 = 5.1, which keeps a grown cell centred.
const float GROWN_OFFSET = 5.1f;
const uint32_t CELL_MSG_SELECTED = 84;  // data: pointer to the flag
const uint32_t CELL_MSG_FADE = 85;      // data: CellFade
const uint32_t CELL_MSG_PLACE = 90;     // data: the grid place, Vec2
const uint32_t PICK_BACKGROUND_ART = 164437;
const MathRect BACKGROUND_MARGINS = {13, 10, 11, 13};
const uint32_t CELL_FADE_TIMER = 0;
const float CELL_FADE_STEP_SECONDS = 0.01666f;
const uint32_t CELL_ART = 164435;
// The cell art reaches this far beyond each side: 68 + 2 * 2.5 = 73, the grid pitch, so the art of
// resting neighbours just meets.
const float CELL_ART_REACH = 2.5f;
const uint32_t KEYS[] = {CHAR_CREATE_KEY_DOWN, CHAR_CREATE_KEY_LEFT, CHAR_CREATE_KEY_RIGHT, CHAR_CREATE_KEY_UP};

struct PickList {
    uint32_t property;
    CharCreateContext* context;
    uint32_t frameId;
    // The previews' appearance words are out of date; the next opening sends them again, one per
    // timer tick.
    bool staleCells;
    bool open;
    // Sex or profession changed, so even the number of values may differ; the next opening runs
    // RefreshPickList.
    bool staleList;
    uint32_t state;
    // How many cells have had their word in the present filling, and so also the index of the next
    // one.
    uint32_t filled;
};

// Lives on the stack of CreateCells; the cell copies what it keeps of it while handling its create
// message.
struct CellParam {
    CharCreateContext* context;
    uint32_t property;
    uint32_t index;
    uint32_t dollView;
};

// A preview's opacity fade: from `start` to `end` over `seconds`.
struct CellFade {
    float start;
    float end;
    float seconds;
};

// A preview grows when pointed at or selected, smoothly, staying centred on its grid place, and
// fades in and out, its head with it.
struct Cell {
    CharCreateContext* context;
    uint32_t property;
    uint32_t index;
    // The lower left corner of the cell at resting size; the frame's real rectangle is derived
    // from it in PlaceCell.
    Vec2 place;
    // How far the corner is moved out from `place` on both axes, 0 to 5.1, in step with `size`, 68
    // to 78.2.
    MathSmoothCdRecord offset;
    MathSmoothCdRecord size;
    bool hovered;
    bool selected;
    CellFade fade;
    float fadeElapsed;
};

// The cells a list shows: as many as there are values, at most one grid's worth.
uint32_t ShownCount(const PickList& list) {
    uint32_t count = list.context->PropertyCount(list.property);
    return count < CHAR_CREATE_PICK_CELLS ? count : CHAR_CREATE_PICK_CELLS;
}

// The cells' child codes follow those of the other children: index 0 is child 3, index 15 is child
// 18.
uint32_t CellFrame(const PickList& list, uint32_t index) {
    return FrameGetChild(list.frameId, CHAR_CREATE_PICK_FIRST_CELL + index);
}

// Positions count upward from the bottom while the rows run down from the top, hence the list's
// height. With 16 values the height is 319, and index 5, second column of the second row, lies at
// x = 73 + 8 = 81 and y = 319 - 146 - 23 = 150.
Vec2 CellPosition(uint32_t index, float listHeight) {
    return Vec2{float(index % CHAR_CREATE_PICK_COLUMNS) * CHAR_CREATE_PICK_PITCH + CELL_LEFT,
                listHeight - float(index / CHAR_CREATE_PICK_COLUMNS + 1) * CHAR_CREATE_PICK_PITCH - CELL_TOP};
}

Vec2 ListSize(uint32_t count) {
    // Rounds up, so a partly filled row counts in full: 9 values need 3 rows and a height of 3 *
    // 73 + 27 = 246. The 27 is the 23 above the first row and 4 below the last.
    uint32_t rows = (count + CHAR_CREATE_PICK_COLUMNS - 1) / CHAR_CREATE_PICK_COLUMNS;
    return Vec2{LIST_WIDTH, float(rows) * CHAR_CREATE_PICK_PITCH + 27};
}

void SendVariant(const PickList& list, uint32_t index) {
    uint32_t word = list.context->VariantWord(list.property, index);
    FrameSendMessage(CellFrame(list, index), DOLL_MSG_SET_APPEARANCE, &word, nullptr);
}

// Each call sends one preview and sets the timer that brings the next call. After the last preview
// one more tick finds nothing left to send and sets no timer, which ends the chain.
void FillNext(PickList* list) {
    if (list->filled >= ShownCount(*list))
        return;
    FrameSetTimer(list->frameId, FILL_TIMER, FILL_SECONDS);
    SendVariant(*list, list->filled);
    ++list->filled;
}

void RestartFilling(PickList* list) {
    list->staleCells = false;
    // A tick still pending from an earlier filling would start a second chain beside the new one.
    FrameKillTimer(list->frameId, FILL_TIMER);
    list->filled = 0;
    FillNext(list);
}

void MarkSelected(const PickList& list) {
    uint32_t count = ShownCount(list);
    // Cells are told whether or not their mark changed; the cell itself ignores a repeated flag. A
    // current value beyond the shown cells leaves none of them marked.
    uint32_t current = list.context->PropertyIndex(list.property);
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t selected = index == current ? 1 : 0;
        FrameSendMessage(CellFrame(list, index), CELL_MSG_SELECTED, &selected, nullptr);
    }
}

// Brings the whole list up to date in one go, for when the number of values may have changed:
// words for the used cells, the mark, and the unused cells hidden. The layout then gives the used
// cells their places for the new height.
void RefreshPickList(PickList* list) {
    list->staleList = false;
    uint32_t count = ShownCount(*list);
    for (uint32_t index = 0; index < count; ++index)
        SendVariant(*list, index);
    MarkSelected(*list);
    for (uint32_t index = count; index < CHAR_CREATE_PICK_CELLS; ++index)
        FrameShow(CellFrame(*list, index), false);
    FrameInvalidateLayout(list->frameId);
}

void SetOpen(PickList* list, bool open) {
    // Noted before the state is checked, so that OnState can apply an opening that was asked for
    // on another step.
    list->open = open;
    if (list->state != APPEARANCE_STATE)
        return;
    uint32_t count = ShownCount(*list);
    for (uint32_t index = 0; index < CHAR_CREATE_PICK_CELLS; ++index) {
        uint32_t cell = CellFrame(*list, index);
        if (index >= count) {
            FrameShow(cell, false);
        } else if (open) {
            CellFade fade = {0, 1, PICK_FADE_SECONDS};
            // Sent before the cell is shown: StartFade takes a hidden cell as standing at 0, so
            // the fade begins from nothing whatever opacity the frame still has.
            FrameSendMessage(cell, CELL_MSG_FADE, &fade, nullptr);
            FrameShow(cell, true);
            // Drawn anew for each cell, so that the previews do not all get the same pause value.
            float offset = RandomFloatRange(0, 2);
            FrameSendMessage(cell, DOLL_MSG_PAUSE, &offset, nullptr);
        } else {
            // A closing cell is not hidden; it stays shown and ends at opacity 0.
            CellFade fade = {1, 0, PICK_FADE_SECONDS};
            FrameSendMessage(cell, CELL_MSG_FADE, &fade, nullptr);
        }
    }
    uint32_t background = FrameGetChild(list->frameId, CHAR_CREATE_PICK_BACKGROUND);
    uint32_t selection = FrameGetChild(list->frameId, CHAR_CREATE_PICK_SELECTION);
    if (!open) {
        FrameFadeOpacity(background, 1, PICK_RESTING, PICK_FADE_SECONDS, 0);
        FrameFadeOpacity(selection, 1, 0, PICK_FADE_SECONDS, 0);
        return;
    }
    // Work put off while the list was closed. After a change of sex or profession both flags are
    // set: the refresh settles count, mark and layout, and the filling then goes through the cells
    // from the first one again.
    if (list->staleList)
        RefreshPickList(list);
    if (list->staleCells)
        RestartFilling(list);
    FrameFadeOpacity(background, PICK_RESTING, 1, PICK_FADE_SECONDS, 0);
    FrameFadeOpacity(selection, 0, 1, PICK_FADE_SECONDS, 0);
    // The arrow keys are handled in the list's own procedure, so it takes the focus when it opens.
    FrameSetFocus(list->frameId);
}

void OnKey(PickList* list, uint32_t key) {
    uint32_t count = ShownCount(*list);
    uint32_t current = list->context->PropertyIndex(list->property);
    uint32_t moved = CharCreatePickMove(key, current, count);
    // Only the context is changed here; the marks and the ring follow in OnPickAppearance, on the
    // appearance message.
    if (moved != current)
        list->context->SetPropertyIndex(list->property, moved);
}

void OnPickAppearance(PickList* list, uint32_t property) {
    // The previews already show every value of the list's own property, so only the mark and the
    // ring have to move.
    if (property == list->property) {
        MarkSelected(*list);
        FrameInvalidateLayout(list->frameId);
        return;
    }
    // These two properties do not make the previews stale through this message; a change of
    // profession has a message of its own, which leads to OnLooksChanged.
    if (property == HEIGHT_PROPERTY || property == PROFESSION_PROPERTY)
        return;
    // Any other property shows in every preview. A closed list keeps the flag until SetOpen sees
    // it.
    list->staleCells = true;
    if (list->open)
        RestartFilling(list);
}

// Unlike a change of one property, this may alter how many values there are, so the list is laid
// out again even while closed.
void OnLooksChanged(PickList* list) {
    list->staleList = true;
    list->staleCells = true;
    FrameUpdateLayout(list->frameId);
    if (list->open)
        RefreshPickList(list);
}

void OnState(PickList* list) {
    list->state = list->context->State();
    if (list->state != APPEARANCE_STATE)
        return;
    // Repeats the last asked opening or closing, since in other states SetOpen stopped after
    // noting the flag. A list opened on another step thus fades in on reaching this one.
    SetOpen(list, list->open);
    FrameInvalidateLayout(list->frameId);
}

void LayOutPickList(const PickList& list, float height) {
    uint32_t count = ShownCount(list);
    for (uint32_t index = 0; index < count; ++index) {
        Vec2 place = CellPosition(index, height);
        // The place is sent rather than set as a rectangle, because the cell adds its own growth
        // to it.
        FrameSendMessage(CellFrame(list, index), CELL_MSG_PLACE, &place, nullptr);
    }
    uint32_t current = list.context->PropertyIndex(list.property);
    // With the current value beyond the shown cells the ring stays where it was.
    if (current < count) {
        Vec2 at = CellPosition(current, height);
        FrameSetRect(FrameGetChild(list.frameId, CHAR_CREATE_PICK_SELECTION),
                     Vec2{at.x - SELECTION_OFFSET.x, at.y - SELECTION_OFFSET.y}, Vec2{SELECTION_SIDE, SELECTION_SIDE});
    }
}

// Moves the corner out by the offset and widens by the size: at place (81, 150) a fully grown cell
// starts at (75.9, 144.9) and is 78.2 wide.
void PlaceCell(uint32_t frameId, const Cell& cell) {
    FrameSetRect(frameId, Vec2{cell.place.x - cell.offset.value, cell.place.y - cell.offset.value},
                 Vec2{cell.size.value, cell.size.value});
}

void SetCellOpacity(uint32_t frameId, float opacity) {
    // The doll has an opacity of its own beside the frame's; both are set, so that the head fades
    // together with the art around it.
    FrameSendMessage(frameId, DOLL_MSG_SET_OPACITY, &opacity, nullptr);
    FrameSetOpacity(frameId, opacity);
}

// Where the fade stands after `elapsed` of its time; its end once that is over.
float FadeOpacity(const CellFade& fade, float elapsed) {
    // Written as a negation so that a length of zero, or one that is not a number, ends the fade
    // at once instead of being divided by.
    if (!(fade.seconds > 0) || elapsed >= fade.seconds)
        return fade.end;
    return fade.start + (fade.end - fade.start) * (elapsed / fade.seconds);
}

// The fade starts where the preview stands (a hidden one stands at nothing), as if it had run from
// `start` up to there, so that a fade turned around midway does not jump.
void StartFade(uint32_t frameId, Cell* cell, const CellFade& fade) {
    cell->fade = fade;
    const float standing = FrameIsShown(frameId) ? FrameGetOpacity(frameId) : 0;
    const float span = fade.end - fade.start;
    // Turns the present opacity into a share of the new fade. A list closed at opacity 0.6 gets
    // the fade 1 to 0 over 0.5 seconds: done = (0.6 - 1) / -1 = 0.4, elapsed = 0.2, and the
    // opacity stays at 0.6. A fade without span counts as done.
    const float done = span != 0 ? (standing - fade.start) / span : 1;
    cell->fadeElapsed = fade.seconds * (done < 0 ? 0 : done > 1 ? 1 : done);
    SetCellOpacity(frameId, FadeOpacity(cell->fade, cell->fadeElapsed));
    // A timer left from the previous fade would otherwise go on stepping this one as well.
    FrameKillTimer(frameId, CELL_FADE_TIMER);
    FrameSetTimer(frameId, CELL_FADE_TIMER, CELL_FADE_STEP_SECONDS);
}

void StepFade(uint32_t frameId, Cell* cell, float seconds) {
    cell->fadeElapsed += seconds;
    // Set before the time is checked, so that the last step lands exactly on the fade's end.
    SetCellOpacity(frameId, FadeOpacity(cell->fade, cell->fadeElapsed));
    if (cell->fadeElapsed < cell->fade.seconds)
        FrameSetTimer(frameId, CELL_FADE_TIMER, CELL_FADE_STEP_SECONDS);
}

// Sets targets only; the time message moves the values towards them. A grown cell reaches 5.1 out
// over a gap of 5, so it touches its neighbours' area, and depth 2 sets it apart from their 1.
void Grow(uint32_t frameId, Cell* cell, bool grown) {
    cell->offset.target = grown ? GROWN_OFFSET : 0;
    cell->size.target = grown ? GROWN_SIDE : CELL_SIDE;
    FrameSetDepth(frameId, grown ? 2 : 1);
}

// The list's backing: a framed panel.
uint32_t BackgroundProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = BACKGROUND_MARGINS; return 0;
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 1) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(PICK_BACKGROUND_ART, art);
            FrameContentAddArtBorder(hdr->frameId, draw.window, art, FrameArtDims{128, 128}, 7, 0, 0, nullptr);
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CellProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Null until the create message has stored the cell; the base query is answered without it.
    Cell* cell = hdr->param ? static_cast<Cell*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 1) {
            const MathRect& rect = draw.window;
            CharCreateDrawArt(hdr->frameId,
                              MathRect{rect.x1 - CELL_ART_REACH, rect.y1 - CELL_ART_REACH, rect.x2 + CELL_ART_REACH,
                                       rect.y2 + CELL_ART_REACH},
                              CELL_ART, 64, 64);
        }
        break;
    }
    // With the game's doll as base, a cell takes the doll messages that the list sends it.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = GmDollProc; break;
    case FRAME_MSG_CREATE: {
        // The message carries a pointer to the create parameter, which is itself a pointer, hence
        // the two steps.
        const CellParam& param = **static_cast<const CellParam* const*>(data);
        cell = MemNewObject<Cell>(__FILE__, __LINE__);
        *cell = Cell{param.context,
                     param.property,
                     param.index,
                     Vec2{0, 0},
                     MathSmoothCdRecord{CELL_SMOOTH_SECONDS, 0, 0, 0},
                     MathSmoothCdRecord{CELL_SMOOTH_SECONDS, CELL_SIDE, CELL_SIDE, 0},
                     false,
                     false,
                     CellFade{0, 0, 0},
                     0};
        *hdr->param = cell;
        FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
        break;
    }
    case FRAME_MSG_MOUSE_OVER:
        cell->hovered = data != nullptr;
        // A selected cell is grown already and stays so when the mouse leaves; only `hovered` is
        // noted for later.
        if (!cell->selected)
            Grow(hdr->frameId, cell, cell->hovered);
        break;
    case FRAME_MSG_TIME: {
        float seconds = static_cast<const FrameMsgTime*>(data)->raw;
        MathSmoothCd(&cell->offset, seconds);
        MathSmoothCd(&cell->size, seconds);
        PlaceCell(hdr->frameId, *cell);
        break;
    }
    case CELL_MSG_PLACE:
        cell->place = *static_cast<const Vec2*>(data);
        PlaceCell(hdr->frameId, *cell);
        return 0;
    case CELL_MSG_SELECTED: {
        bool selected = *static_cast<const uint32_t*>(data) != 0;
        if (selected != cell->selected) {
            cell->selected = selected;
            // A cell that loses the selection under the mouse stays grown.
            Grow(hdr->frameId, cell, selected || cell->hovered);
        }
        return 0;
    }
    case CELL_MSG_FADE:
        StartFade(hdr->frameId, cell, *static_cast<const CellFade*>(data));
        return 0;
    case FRAME_MSG_TIMER:
        // Timers with another code are left to the base procedure.
        if (static_cast<const FrameMsgTimer*>(data)->code != CELL_FADE_TIMER)
            break;
        // The fade moves on by the time the message carries, not by the step the timer was set
        // with.
        StepFade(hdr->frameId, cell, static_cast<const FrameMsgTimer*>(data)->accumulated);
        return 0;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(cell);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_MOUSE_DOWN:
        cell->context->SetPropertyIndex(cell->property, cell->index);
        UiPlaySound(CHAR_CREATE_PICK_SOUND, false);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

void CreateCells(const FrameMsgHdr* hdr, const CharCreatePickParam& param) {
    // All sixteen are made once, hidden, whatever the number of values; later changes of that
    // number only show or hide them.
    for (uint32_t index = 0; index < CHAR_CREATE_PICK_CELLS; ++index) {
        wchar_t name[8];
        // The longest name, "Face16", takes seven characters with its terminator.
        StrPrintf(name, 8, L"Face%u", index + 1);
        CellParam cellParam = {param.context, param.property, index, param.dollView};
        uint32_t cell = FrameCreate(hdr->frameId, CELL_STYLE | FRAME_STYLE_HIDDEN, CHAR_CREATE_PICK_FIRST_CELL + index,
                                    CellProc, &cellParam, name);
        FrameSetDepth(cell, 1);
        DollView view = {param.dollView, 1};
        FrameSendMessage(cell, DOLL_MSG_SET_VIEW, &view, nullptr);
        int32_t components = DOLL_COMPONENTS;
        FrameSendMessage(cell, DOLL_MSG_SET_PART_MASK, &components, nullptr);
        DollInteraction camera = {0, 0, param.dollView};
        FrameSendMessage(cell, DOLL_MSG_SET_INTERACTION, &camera, nullptr);
    }
}

void CreatePickList(const FrameMsgHdr* hdr, const CharCreatePickParam& param) {
    // The list starts closed with both stale flags set, so that the first opening fills it, and
    // counts as being on the appearance step until a state message says otherwise.
    PickList* list = MemNewObject<PickList>(__FILE__, __LINE__);
    *list = PickList{param.property, param.context, hdr->frameId, true, false, true, APPEARANCE_STATE, 0};
    *hdr->param = list;
    uint32_t background =
        FrameCreate(hdr->frameId, 0, CHAR_CREATE_PICK_BACKGROUND, BackgroundProc, nullptr, L"Background");
    FrameSetDepth(background, 0);
    FrameSetOpacity(background, PICK_RESTING);
    uint32_t label = FrameCreate(hdr->frameId, 0, CHAR_CREATE_PICK_LABEL, CtlTextProc,
                                 const_cast<wchar_t*>(TextEncode(param.label)), L"Label");
    CtlTextSetColor(label, CHAR_CREATE_LABEL_COLOR);
    CtlTextSetTextStyle(label, CHAR_CREATE_LABEL_TEXT_STYLE);
    FramePushClass(label, CharCreateLabelArtProc, 0);
    uint32_t selection =
        FrameCreate(hdr->frameId, 0, CHAR_CREATE_PICK_SELECTION, UiCtlAnimSelectionProc, nullptr, L"Selection");
    FrameSetOpacity(selection, 0);
    // Above the resting cells at 1 and a grown one at 2, with the background at 0.
    FrameSetDepth(selection, 4);
    CreateCells(hdr, param);
    for (uint32_t key : KEYS)
        FrameRegisterKey(hdr->frameId, key, FRAME_KEY_ANY_MODIFIERS);
    for (uint32_t msgId : {CHAR_CREATE_MSG_APPEARANCE, CHAR_CREATE_MSG_SEX, CHAR_CREATE_MSG_PROFESSION,
                           CHAR_CREATE_MSG_STATE})
        FrameSubscribe(hdr->frameId, msgId);
}

}  // namespace

uint32_t CharCreatePickMove(uint32_t key, uint32_t current, uint32_t count) {
    // Also covers an empty list, where no index could be valid.
    if (current >= count)
        return current;
    int32_t c = int32_t(current), n = int32_t(count), next = c;
    switch (key) {
    // Past the last value, Down returns to the top of the same column: of 10 values, 5 goes to 9,
    // but 7 goes to 3.
    case CHAR_CREATE_KEY_DOWN: next = c + 4 >= n ? c % 4 : c + 4; break;
    case CHAR_CREATE_KEY_LEFT: next = c - 1 < 0 ? n - 1 : c - 1; break;
    case CHAR_CREATE_KEY_RIGHT: next = c + 1 >= n ? 0 : c + 1; break;
    case CHAR_CREATE_KEY_UP:
        next = c - 4;
        if (next < 0) {
            // Wraps Up to the same column of the last row, or one row higher where that row is too
            // short. Of 10 values the rows round up to 12: from 1, -3 + 12 = 9 is taken; from 2,
            // -2 + 12 = 10 does not exist, so it becomes 6.
            next += (n + 3) / 4 * 4;
            if (next >= n)
                next -= 4;
        }
        break;
    default: break;
    }
    // Holds for a single short row too: of 2 values, Up from 1 gives 1 - 4 + 4 = 1, the same
    // value.
    ASSERT_MSG(next >= 0 && next < n, "newValue >= 0 && newValue < (signed)valueCount");
    return uint32_t(next);
}

uint32_t CharCreatePickProc(const FrameMsgHdr* hdr, void* data, void* result) {
    PickList* list = hdr->param ? static_cast<PickList*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        CreatePickList(hdr, **static_cast<const CharCreatePickParam* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(list);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_KEY_DOWN: {
        uint32_t key = static_cast<const FrameMsgKey*>(data)->key;
        // The range test relies on the four key codes being consecutive, 28 to 31. A closed list
        // leaves the keys to the default procedure.
        if (list->open && key >= CHAR_CREATE_KEY_DOWN && key <= CHAR_CREATE_KEY_UP) {
            OnKey(list, key);
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT:
        LayOutPickList(*list, static_cast<const FrameMsgLayout*>(data)->clientHeight);
        return 0;
    case FRAME_MSG_MEASURE: {
        Vec2 size = ListSize(ShownCount(*list));
        *static_cast<const FrameMsgMeasure*>(data)->result = size;
        // The background has no layout of its own and is kept at the list's full size from here.
        FrameSetRect(FrameGetChild(list->frameId, CHAR_CREATE_PICK_BACKGROUND), Vec2{0, 0}, size);
        return 0;
    }
    // The list sets no timer but the one for filling, so the code is not checked.
    case FRAME_MSG_TIMER: FillNext(list); return 0;
    case CHAR_CREATE_PICK_MSG_OPEN: SetOpen(list, *static_cast<const uint32_t*>(data) != 0); return 0;
    case CHAR_CREATE_MSG_APPEARANCE:
        OnPickAppearance(list, *static_cast<const uint32_t*>(data));
        return 0;
    case CHAR_CREATE_MSG_SEX:
    case CHAR_CREATE_MSG_PROFESSION: OnLooksChanged(list); return 0;
    case CHAR_CREATE_MSG_STATE: OnState(list); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
