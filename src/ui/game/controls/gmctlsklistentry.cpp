// The skill list's entries of gmctlsklistint.h: one skill as an icon (the icon views) or as a row
// of icon, name and cost columns (the detailed view), with hover, selection, the skill tooltip and
// dragging of the skill.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/controls/gmctlskcard.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctlsklistint.h"
#include "ui/game/controls/gmctlskstat.h"
#include "ui/game/gmskhelpers.h"
#include "ui/game/gmtipskill.h"

namespace {

// One past the last real view. A new entry starts here without children, so the first real view
// set always counts as a change and builds them.
const uint32_t SK_ENTRY_VIEW_NONE = SKILL_LIST_VIEW_MODES;
const uint32_t SK_ENTRY_NOTE_FLAGS = GM_CTL_SK_LIST_ENTRY_NOTE_903 | GM_CTL_SK_LIST_ENTRY_NOTE_904;
const TextId SK_ENTRY_TEXT_NOTE_903 = 903;
const TextId SK_ENTRY_TEXT_NOTE_904 = 904;
// "%str1% %str2%": the name followed by its note.
const TextId SK_ENTRY_TEXT_NAME_WITH_NOTE = 31485;

const uint32_t SK_ENTRY_STAT_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t SK_ENTRY_NAME_STYLE = CTLTEXT_STYLE_ONE_LINE | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t SK_ENTRY_NOTE_STYLE = CTLTEXT_STYLE_ONE_LINE | CTLTEXT_STYLE_RIGHT | FRAME_STYLE_PARENT_RELAYOUT;
const int32_t SK_ENTRY_NAME_TEXT_STYLE = 0;
const int32_t SK_ENTRY_NOTE_TEXT_STYLE = 2;
const uint32_t SK_ENTRY_COLOR_FLAGGED = 0xFFB932E6;
const uint32_t SK_ENTRY_COLOR_ELITE = 0xFFE6B932;
const uint32_t SK_ENTRY_SKILL_FLAG_FLAGGED = 0x2000000;

const float SK_ENTRY_LARGE_SIDE = 84;
const float SK_ENTRY_SMALL_SIDE = 44;
const float SK_ENTRY_ROW_HEIGHT = 26;
// Serves three purposes: the margin around the image in the icon views, the amount a row's icon is
// smaller than the row, and the gap at a row's right edge.
const float SK_ENTRY_ICON_INSET = 2;
const float SK_ENTRY_COLUMN_WIDTH = 35;
const float SK_ENTRY_DRAG_SIDE = 56;

const uint32_t SK_ENTRY_FILL = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
const uint32_t SK_ENTRY_ICON_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_CENTER;
const uint32_t SK_ENTRY_COLUMN_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_RIGHT | FRAME_PLACE_CENTER;
const uint32_t SK_ENTRY_NOTE_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_RIGHT;
const uint32_t SK_ENTRY_NAME_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;


// One per entry frame, owned through the frame's param from creation to destruction. Hover and
// selection are not kept here: they are only sent on to the child frames.
struct SkEntry {
    uint32_t frameId = 0;
    uint32_t skillId = 0;
    uint32_t flags = 0;
    uint32_t agent = 0;
    TArray<wchar_t> name{128};
    uint32_t viewMode = SK_ENTRY_VIEW_NONE;
};

bool SkEntryIsIconView(const SkEntry* entry) {
    return entry->viewMode == SKILL_LIST_VIEW_LARGE || entry->viewMode == SKILL_LIST_VIEW_SMALL;
}

// Gives 0 when the current view built no such child, which the layout and the name refresh use to
// tell what the row consists of.
uint32_t SkEntryChild(const SkEntry* entry, uint32_t code) {
    return FrameGetChild(entry->frameId, code);
}

// The value itself travels in the data pointer; it is no address, and a receiver must convert it
// back rather than read through it.
void SkEntrySend(uint32_t frame, uint32_t msgId, uint32_t value) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// The image shows the skill, covered while it cannot be used here, grey with the entry's flag.
void SkEntryShowSkill(uint32_t image, uint32_t skillId, uint32_t flags) {
    SkEntrySend(image, GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE, GmSkIsUsable(skillId) ? 0 : 1);
    SkEntrySend(image, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, flags & GM_CTL_SK_LIST_ENTRY_DESATURATED);
    SkEntrySend(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, skillId);
}

// The tooltip is described by the skill and agent as they are now, so a later change of agent has
// to attach it again.
void SkEntryAttachTooltip(const SkEntry* entry) {
    const TipSkillMsgCreate tip = {entry->skillId, 0, entry->agent ? 0u : 1u, entry->agent, 0};
    FrameSetTooltip(entry->frameId, 0, GmTipSkillProc, &tip, sizeof(tip));
}

// The choice depends on the view and, for a row, on its place on the screen, so it is repeated
// after a view change and whenever the frame moves.
void SkEntryPlaceTooltip(const SkEntry* entry) {
    if (SkEntryIsIconView(entry)) {
        FrameUpdateTooltip(entry->frameId, FRAME_TIP_UPPER | FRAME_TIP_RIGHT, FRAME_TIP_LOWER | FRAME_TIP_LEFT,
                           Vec2{0, 0});
        return;
    }
    if (entry->viewMode != SKILL_LIST_VIEW_DETAIL)
        return;
    // A row right of the screen's middle opens its tooltip to the left.
    Vec2 size = {0, 0};
    FrameGetRects(entry->frameId, nullptr, &size, nullptr, nullptr);
    Vec2 centre = {0, 0};
    FrameConvertPoint(&centre, entry->frameId, Vec2{size.x / 2, size.y / 2}, 0);
    // Compares the row's centre with half the root's width: on a root 1600 wide, a centre at 1000
    // opens to the left and one at 600 to the right. A centre exactly at 800 opens to the right.
    if (centre.x > FrameGetRootSize().x / 2)
        FrameUpdateTooltip(entry->frameId, FRAME_TIP_LOWER | FRAME_TIP_LEFT, FRAME_TIP_UPPER | FRAME_TIP_RIGHT, Vec2{0, 0});
    else
        FrameUpdateTooltip(entry->frameId, FRAME_TIP_LOWER | FRAME_TIP_RIGHT, FRAME_TIP_UPPER | FRAME_TIP_LEFT, Vec2{0, 0});
}

// --- The detailed row ---

bool SkEntryHasNote(const SkEntry* entry) {
    return (entry->flags & SK_ENTRY_NOTE_FLAGS) != 0;
}

// Ask `SkEntryHasNote` first: with neither flag this still returns text 904. With both flags 903
// wins.
TextId SkEntryNoteText(const SkEntry* entry) {
    return (entry->flags & GM_CTL_SK_LIST_ENTRY_NOTE_903) ? SK_ENTRY_TEXT_NOTE_903 : SK_ENTRY_TEXT_NOTE_904;
}

// Runs both when a row is built and when the name arrives, in either order. In the icon views
// there is no name child and it does nothing.
void SkEntryRefreshName(const SkEntry* entry) {
    uint32_t name = SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_NAME);
    if (!name)
        return;
    // A usable row carries its note behind the name, since its right side holds the cost columns.
    // A desaturated row shows the plain name and gets a separate note child from
    // `SkEntryBuildRow`, so the note never appears twice.
    if (SkEntryHasNote(entry) && !(entry->flags & GM_CTL_SK_LIST_ENTRY_DESATURATED))
        CtlTextSetCodedText(name, TextEncodeArgs(SK_ENTRY_TEXT_NAME_WITH_NOTE, TEXT_PARAM_STR1, entry->name.Ptr(),
                                                 TEXT_PARAM_SEG2, TextEncode(SkEntryNoteText(entry)), TEXT_PARAM_END));
    else
        CtlTextSetText(name, entry->name.Ptr());
}

void SkEntryBuildRow(const SkEntry* entry, const ConstSkill& skill) {
    uint32_t frame = entry->frameId;
    uint32_t selection = FrameCreate(frame, 0, GM_CTL_SK_LIST_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
    // The art must lie behind its siblings, because its rectangle covers the whole row.
    FrameSetDepth(selection, -1);
    uint32_t image = FrameCreate(frame, 0, GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE, GmCtlSkImageProc, nullptr, nullptr);
    FrameSetMouseFlags(image, 0, ~0u);
    SkEntryShowSkill(image, entry->skillId, entry->flags);
    uint32_t name = FrameCreate(frame, SK_ENTRY_NAME_STYLE, GM_CTL_SK_LIST_ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(name, SK_ENTRY_NAME_TEXT_STYLE);
    // The flagged colour is tested first, so a skill with both flags gets it rather than the elite
    // colour.
    if (skill.flags & SK_ENTRY_SKILL_FLAG_FLAGGED)
        CtlTextSetColor(name, SK_ENTRY_COLOR_FLAGGED);
    else if (skill.flags & SKILL_FLAG_ELITE)
        CtlTextSetColor(name, SK_ENTRY_COLOR_ELITE);
    // The name may still be the empty string from creation; the decoded text refreshes it later.
    SkEntryRefreshName(entry);
    if (SkEntryHasNote(entry) && (entry->flags & GM_CTL_SK_LIST_ENTRY_DESATURATED)) {
        uint32_t note = FrameCreate(frame, SK_ENTRY_NOTE_STYLE, GM_CTL_SK_LIST_ENTRY_CHILD_NOTE, CtlTextProc, nullptr,
                                    nullptr);
        FrameSetTextStyle(note, SK_ENTRY_NOTE_TEXT_STYLE);
        CtlTextSetCodedText(note, TextEncode(SkEntryNoteText(entry)));
        // The note takes the place of the cost columns, so a row has one or the other.
        return;
    }
    uint32_t types[GM_CTL_SK_STAT_COLUMNS];
    GmCtlSkStatColumnsOf(skill, types);
    for (uint32_t column = 0; column < GM_CTL_SK_STAT_COLUMNS; ++column) {
        // This type marks a column without a value. No child is made for it, and the layout finds
        // it missing and leaves its space empty.
        if (types[column] == GM_CTL_SKILL_STAT_TYPES)
            continue;
        GmCtlSkStatCreate create = {entry->skillId, types[column]};
        // The column number is added to the first child code, so the column codes must follow each
        // other in the order in which `GmCtlSkStatColumnsOf` fills the types.
        uint32_t stat = FrameCreate(frame, SK_ENTRY_STAT_STYLE, GM_CTL_SK_LIST_ENTRY_CHILD_COST + column,
                                    GmCtlSkStatProc, &create, nullptr);
        FrameSetMouseFlags(stat, 0, ~0u);
    }
}

// Expects a frame without children: the child codes are fixed, so building over an old view would
// give two children one code.
void SkEntryBuildChildren(const SkEntry* entry) {
    const ConstSkill& skill = *ConstSkillGet(entry->skillId);
    switch (entry->viewMode) {
    case SKILL_LIST_VIEW_LARGE:
    case SKILL_LIST_VIEW_SMALL: {
        uint32_t image =
            FrameCreate(entry->frameId, 0, GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE, GmCtlSkImageProc, nullptr, nullptr);
        FrameSetMouseFlags(image, 0, ~0u);
        SkEntryShowSkill(image, entry->skillId, entry->flags);
        break;
    }
    case SKILL_LIST_VIEW_DETAIL: SkEntryBuildRow(entry, skill); break;
    default: break;
    }
}

// Rebuilds the entry for another view. The mode is stored first because the child building and the
// tooltip placement both read it. Setting the current view again returns early and so keeps the
// children with their hover and selection.
void SkEntrySetView(SkEntry* entry, uint32_t viewMode) {
    ASSERT_MSG(viewMode <= SK_ENTRY_VIEW_NONE, "No valid case for switch variable 'm_viewMode'");
    // The none view passes this test and leaves the entry without children; larger values are
    // refused.
    if (viewMode > SK_ENTRY_VIEW_NONE || viewMode == entry->viewMode)
        return;
    entry->viewMode = viewMode;
    FrameDestroyChildren(entry->frameId);
    SkEntryBuildChildren(entry);
    SkEntryPlaceTooltip(entry);
    FrameUpdateLayout(entry->frameId);
    FrameInvalidateLayout(entry->frameId);
}

// The row: the selection art behind it all, the icon at the left, the columns (or the note) at
// the right, the name between them.
void SkEntryLayoutRow(const SkEntry* entry, float width, float height) {
    // What is left of the row. Each placement that takes width cuts its share off this rectangle,
    // so the order of the calls decides where things sit, and the name comes last to get the
    // remainder.
    MathRect margins = {0, 0, width, height};
    FrameMarginsAdjust(1, FRAME_EDGE_BOTTOM, &margins);
    // Placed before the side margins are cut, so that the art spans the full width. It fills
    // without taking width, leaving the rectangle as it was for the icon.
    FrameMarginsPlace(SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_SELECTION), SK_ENTRY_FILL, &margins, nullptr);
    FrameMarginsAdjust(1, FRAME_EDGE_LEFT, &margins);
    FrameMarginsParams icon = {};
    icon.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
    // The icon is square: a row 26 high gives a side of 24. The lower bound keeps a row lower than
    // the inset from producing a negative size.
    icon.width = icon.height = std::max(0.0f, height - SK_ENTRY_ICON_INSET);
    FrameMarginsPlace(SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE), SK_ENTRY_ICON_PLACE, &margins, &icon);
    FrameMarginsAdjust(SK_ENTRY_ICON_INSET, FRAME_EDGE_RIGHT, &margins);
    if (uint32_t note = SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_NOTE)) {
        // The note sits 8 below the top edge. The vertical range is restored afterwards, because
        // the name takes its own 8 further down and would otherwise end up at 16; the width the
        // note took stays taken.
        MathRect full = margins;
        FrameMarginsAdjust(8, FRAME_EDGE_TOP, &margins);
        FrameMarginsPlace(note, SK_ENTRY_NOTE_PLACE, &margins, nullptr);
        margins.y1 = full.y1;
        margins.y2 = full.y2;
    } else {
        FrameMarginsParams column = {};
        column.inputMask = FRAME_MARGINS_WIDTH_MIN;
        column.width = SK_ENTRY_COLUMN_WIDTH;
        // An empty column keeps its width, so the columns of all rows line up.
        for (uint32_t code : {GM_CTL_SK_LIST_ENTRY_CHILD_RECHARGE, GM_CTL_SK_LIST_ENTRY_CHILD_ACTIVATION,
                              GM_CTL_SK_LIST_ENTRY_CHILD_COST}) {
            if (uint32_t stat = SkEntryChild(entry, code))
                FrameMarginsPlace(stat, SK_ENTRY_COLUMN_PLACE, &margins, &column);
            else
                FrameMarginsAdjust(SK_ENTRY_COLUMN_WIDTH, FRAME_EDGE_RIGHT, &margins);
        }
        // Unlike the other three, a missing extra column reserves nothing and its width goes to
        // the name.
        if (uint32_t extra = SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_EXTRA))
            FrameMarginsPlace(extra, SK_ENTRY_COLUMN_PLACE, &margins, &column);
    }
    FrameMarginsAdjust(3, FRAME_EDGE_LEFT, &margins);
    FrameMarginsAdjust(5, FRAME_EDGE_RIGHT, &margins);
    FrameMarginsAdjust(8, FRAME_EDGE_TOP, &margins);
    FrameMarginsPlace(SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_NAME), SK_ENTRY_NAME_PLACE, &margins, nullptr);
}

void SkEntryLayout(const SkEntry* entry, const FrameMsgLayout& layout) {
    if (SkEntryIsIconView(entry)) {
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        FrameMarginsAdjust(SK_ENTRY_ICON_INSET, EDGE_FLAGS, &margins);
        FrameMarginsPlace(SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE), SK_ENTRY_FILL, &margins, nullptr);
    } else if (entry->viewMode == SKILL_LIST_VIEW_DETAIL) {
        SkEntryLayoutRow(entry, layout.clientWidth, layout.clientHeight);
    }
}

// A row uses the whole width it is offered at a fixed height; the icons ignore the offer. Before a
// view is set the entry measures 0 by 0 and takes no room in the list.
Vec2 SkEntryMeasure(const SkEntry* entry, const FrameMsgMeasure& measure) {
    switch (entry->viewMode) {
    case SKILL_LIST_VIEW_LARGE: return Vec2{SK_ENTRY_LARGE_SIDE, SK_ENTRY_LARGE_SIDE};
    case SKILL_LIST_VIEW_SMALL: return Vec2{SK_ENTRY_SMALL_SIDE, SK_ENTRY_SMALL_SIDE};
    case SKILL_LIST_VIEW_DETAIL: return Vec2{measure.availWidth, SK_ENTRY_ROW_HEIGHT};
    default: return Vec2{0, 0};
    }
}

// --- Input ---

void SkEntryShowState(const SkEntry* entry, uint32_t imageMsg, uint32_t selectionMsg, uint32_t on) {
    if (SkEntryIsIconView(entry))
        SkEntrySend(SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE), imageMsg, on);
    else if (entry->viewMode == SKILL_LIST_VIEW_DETAIL)
        SkEntrySend(SkEntryChild(entry, GM_CTL_SK_LIST_ENTRY_CHILD_SELECTION), selectionMsg, on);
}

// A press selects the entry; the parent may then let the skill be dragged. Every answer may have
// destroyed the entry, which ends the press.
void SkEntryPress(const SkEntry* entry) {
    uint32_t frame = entry->frameId;
    // Copied before the first notification, since its answer may delete `entry`; from there on
    // only the locals and the frame id are used, and the id is tested after each notification.
    const uint32_t skillId = entry->skillId, flags = entry->flags, agent = entry->agent;
    FrameNotify(frame, GM_CTL_SK_LIST_ENTRY_NOTIFY_PRESSED, 0, nullptr);
    if (!FrameIsValid(frame))
        return;
    // Stays 0 when the parent does not answer, so dragging has to be granted explicitly.
    uint32_t mayDrag = 0;
    FrameNotify(frame, GM_CTL_SK_LIST_ENTRY_NOTIFY_MAY_DRAG, 0, &mayDrag);
    if (!FrameIsValid(frame) || !mayDrag)
        return;
    // The default is 56 by 56, which the parent may overwrite; the point passed to the drag is
    // half the final size, here 28, 28.
    Vec2 size = {SK_ENTRY_DRAG_SIDE, SK_ENTRY_DRAG_SIDE};
    FrameNotify(frame, GM_CTL_SK_LIST_ENTRY_NOTIFY_DRAG_SIZE, 0, &size);
    if (!FrameIsValid(frame))
        return;
    uint32_t drag = FrameDragBegin(0, GmCtlSkImageProc, nullptr, size, Vec2{size.x / 2, size.y / 2});
    SkEntryShowSkill(drag, skillId, flags);
    const GmSkDragData dragData = {skillId, agent, GM_SK_DRAG_NO_HOTKEY};
    FrameDragDropBegin(frame, 0, 0, GM_SK_DRAG_OPERATION, &dragData, sizeof(dragData));
}

void SkEntryCreate(const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!obj");
    // The creation data is the address of a pointer to the description, hence the double
    // indirection. The description is read only during this call; skill and flags are copied.
    const auto* create = data ? *static_cast<const GmCtlSkListEntry* const*>(data) : nullptr;
    ASSERT_MSG(create, "msg.createParam");
    if (*hdr->param || !create)
        return;
    ASSERT_MSG(create->skillId, "m_skillId");
    auto* entry = MemNewObject<SkEntry>(__FILE__, __LINE__);
    *hdr->param = entry;
    entry->frameId = hdr->frameId;
    entry->skillId = create->skillId;
    entry->flags = create->flags;
    // A lone terminator makes the name a valid empty string, so it can be shown or compared before
    // the decoded text arrives.
    entry->name.Add(0);
    // The text comes back as `FRAME_MSG_TEXT_DECODED`, which is dropped for a frame without an
    // entry; the entry therefore has to be in the frame's param before this request.
    FrameDecodeText(entry->frameId, TextEncode(ConstSkillGet(entry->skillId)->name), 0);
    SkEntryAttachTooltip(entry);
    FrameSubscribe(entry->frameId, FRAME_MSG_TEXT_LANGUAGE);
}

void SkEntryNameDecoded(SkEntry* entry, const FrameMsgTextDecoded& decoded) {
    const wchar_t* text = decoded.text ? decoded.text : L"";
    // The terminator is counted: a name of 3 characters stores 4, and an empty one stores 1.
    entry->name.Set(text, uint32_t(StrLen(text) + 1));
    SkEntryRefreshName(entry);
    // Comes last because the parent may ask for the new name in reply, or even destroy the entry;
    // nothing touches the entry afterwards.
    if (decoded.param == 0)
        FrameNotify(entry->frameId, GM_CTL_SK_LIST_ENTRY_NOTIFY_RENAMED, 0, nullptr);
}

uint32_t SkEntryOwnMessage(SkEntry* entry, uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case GM_CTL_SK_LIST_ENTRY_MSG_GET_NAME:
        ASSERT_MSG(result, "decodedText");
        // The copy includes the terminator, so the caller's array can be used as a string
        // directly.
        if (result)
            static_cast<TArray<wchar_t>*>(result)->Set(entry->name.Ptr(), entry->name.Count());
        break;
    case GM_CTL_SK_LIST_ENTRY_MSG_GET_ENTRY:
        ASSERT_MSG(result, "entry");
        if (result)
            *static_cast<GmCtlSkListEntry*>(result) = GmCtlSkListEntry{entry->skillId, entry->flags};
        break;
    case GM_CTL_SK_LIST_ENTRY_MSG_SET_AGENT: {
        uint32_t agent = uint32_t(reinterpret_cast<uintptr_t>(data));
        // The tooltip is attached again only for a different agent, as it was described with the
        // old one.
        if (agent != entry->agent) {
            entry->agent = agent;
            SkEntryAttachTooltip(entry);
        }
        break;
    }
    case GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW: SkEntrySetView(entry, uint32_t(reinterpret_cast<uintptr_t>(data))); break;
    default: break;
    }
    return 0;
}

}  // namespace

// Tells whether A belongs after B: for "Beta" and "Alpha" it gives 1, for the reverse and for
// equal names 0.
uint32_t GmCtlSkListEntryOrder(uint32_t frameA, uint32_t frameB) {
    TArray<wchar_t> nameA, nameB;
    FrameSendMessage(frameA, GM_CTL_SK_LIST_ENTRY_MSG_GET_NAME, nullptr, &nameA);
    FrameSendMessage(frameB, GM_CTL_SK_LIST_ENTRY_MSG_GET_NAME, nullptr, &nameB);
    // An array stays empty when its frame did not answer; then no order is claimed. A name not
    // decoded yet has a count of 1 and compares as an empty string.
    if (!nameA.Count() || !nameB.Count())
        return 0;
    return StrCmp(nameA.Ptr(), nameB.Ptr()) > 0 ? 1 : 0;
}

// The entry is null before creation and after destruction, so the cases that use it test it first.
uint32_t GmCtlSkListEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    auto* entry = hdr->param ? static_cast<SkEntry*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: SkEntryCreate(hdr, data); return 0;
    case FRAME_MSG_DESTROY:
        // The param is cleared right after, so a message that still reaches the frame finds no
        // entry instead of a deleted one.
        MemDeleteObject(entry);
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_MOUSE_DOWN:
        // Only button 0 selects and drags. The press may destroy this frame, so nothing reads the
        // entry after the call.
        if (entry && static_cast<const FrameMsgMouse*>(data)->button == 0)
            SkEntryPress(entry);
        return 0;
    case FRAME_MSG_MOUSE_OVER:
        if (entry)
            SkEntryShowState(entry, GM_CTL_SKILL_IMAGE_MSG_SHOW_HOVER, GM_CTL_SELECTION_MSG_HIGHLIGHT, data ? 1 : 0);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_DRAG_END: FrameDragEnd(); return 0;
    case FRAME_MSG_MOVED:
        if (entry)
            SkEntryPlaceTooltip(entry);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_LAYOUT:
        if (entry)
            SkEntryLayout(entry, *static_cast<const FrameMsgLayout*>(data));
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_MEASURE:
        if (entry)
            *static_cast<FrameMsgMeasure*>(data)->result = SkEntryMeasure(entry, *static_cast<FrameMsgMeasure*>(data));
        return 0;
    case FRAME_MSG_TEXT_DECODED:
        if (entry)
            SkEntryNameDecoded(entry, *static_cast<const FrameMsgTextDecoded*>(data));
        return 0;
    case FRAME_MSG_TEXT_LANGUAGE:
        // The old name stays visible until the text in the new language has been decoded and
        // replaces it.
        if (entry)
            FrameDecodeText(entry->frameId, TextEncode(ConstSkillGet(entry->skillId)->name),
                            static_cast<const FrameMsgTextLanguage*>(data)->language);
        return 0;
    case CTL_FRAMELIST_ITEM_DESELECTED:
        if (entry)
            SkEntryShowState(entry, GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET, GM_CTL_SELECTION_MSG_PRESSED, 0);
        return 0;
    case CTL_FRAMELIST_ITEM_SELECTED:
        // Compact lists do not show a selection, so the message is ignored there, while
        // deselection clears the mark in either style.
        if (entry && !FrameTestStyles(entry->frameId, GM_CTL_SK_LIST_STYLE_COMPACT))
            SkEntryShowState(entry, GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET, GM_CTL_SELECTION_MSG_PRESSED, 1);
        return 0;
    default:
        // The entry's own messages are recognised by range, so their ids must lie between these
        // two; a new one outside would fall through to the default procedure.
        if (entry && hdr->msgId >= GM_CTL_SK_LIST_ENTRY_MSG_GET_NAME && hdr->msgId <= GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW)
            return SkEntryOwnMessage(entry, hdr->msgId, data, result);
        return FrameDefProc(hdr, data, result);
    }
}
