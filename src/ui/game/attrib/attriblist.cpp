// The attribute list and its rows (attriblist.h).
#include "ui/game/attrib/attriblist.h"

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/attrib/gmtipcharattrib.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

// Keeps a scrollable list of rows in step with the attributes of one agent. AttribListProc owns
// the record and passes the agent request and the client's messages to ListOnMessage, which
// refills the whole list or adds or removes a single row. Rows are found by item code, which is
// the attribute itself, so no separate index is kept. AttribListRowProc builds a row's buttons,
// level and name once; later level changes are left to those parts.
const uint32_t LIST_VIEW_STYLE = 0x20280;
const uint32_t LIST_NAME_STYLE = 0xA0000;
const uint32_t LIST_NAME_COLOR = 0xFFFFEAB8;
const uint32_t LIST_NAME_TEXT_STYLE = 64;
const uint32_t LIST_NAME_MOUSE_FLAGS = FRAME_MOUSE_HOVER;

struct AttribList {
    uint32_t frameId;
    // The agent whose attributes are listed; 0 means none and gives an empty list.
    uint32_t agent;
};

// The rows are not direct children of the list: they sit in the frame list that is the page of the
// scroll view. The view must exist before this is called.
uint32_t ListRows(const AttribList& list) {
    return CtlViewGetPageFrame(FrameGetChild(list.frameId, ATTRIB_LIST_CHILD_VIEW));
}

// The parameter lives only for this call, so a row and its parts must take what they need from it
// while they are being created. The attribute doubles as the item code, by which later messages
// find the row.
void ListAddRow(const AttribList& list, uint32_t attribute) {
    AttribRowParam param = {list.agent, attribute};
    CtlFrameListAddItem(ListRows(list), 0, attribute, AttribListRowProc, &param);
}

void ListFill(const AttribList& list) {
    // Clearing comes before the agent test, so that switching to agent 0 empties the list instead
    // of leaving the old rows.
    CtlFrameListClear(ListRows(list));
    if (!list.agent)
        return;
    const uint32_t* ids = nullptr;
    const uint32_t count = CharCliAgentGetKnownAttribs(list.agent, &ids);
    for (uint32_t i = 0; i < count; ++i)
        ListAddRow(list, ids[i]);
}

void ListCreate(const FrameMsgHdr* hdr) {
    AttribList* list = GmPanelRecordCreate<AttribList>(hdr);
    // The frame list is made as the page of the view, which is where ListRows looks for it.
    CtlViewChild page = {0, CtlFrameListProc, nullptr};
    uint32_t view = FrameCreate(list->frameId, LIST_VIEW_STYLE, ATTRIB_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
    if (!(hdr->style & ATTRIB_LIST_STYLE_NO_BORDER))
        FramePushClass(view, UiCtlBorderProc, 0);
    // No agent has been requested yet, so this leaves the list empty until
    // ATTRIB_LIST_MSG_SHOW_AGENT arrives.
    ListFill(*list);
    for (uint32_t msgId : {UI_MSG_CHAR_ATTRIB_REMOVED, UI_MSG_CHAR_ATTRIB_CHANGED, UI_MSG_CHAR_PROFESSION_CHANGED})
        FrameSubscribe(list->frameId, msgId);
}

void ListOnMessage(AttribList* list, uint32_t msgId, const void* data) {
    switch (msgId) {
    case ATTRIB_LIST_MSG_SHOW_AGENT: {
        // The agent number travels in the pointer value itself; data must not be dereferenced
        // here.
        const uint32_t agent = uint32_t(reinterpret_cast<uintptr_t>(data));
        // Asking again for the agent already shown keeps the existing rows and their frames.
        if (agent != list->agent) {
            list->agent = agent;
            ListFill(*list);
        }
        break;
    }
    case UI_MSG_CHAR_ATTRIB_REMOVED: {
        const auto& removed = *static_cast<const CharCliAttribRemoved*>(data);
        // The row is looked up first, so a removal for an attribute that has no row does nothing.
        if (removed.agent == list->agent && CtlFrameListGetItemFrameId(ListRows(*list), removed.attribute))
            CtlFrameListRemoveItem(ListRows(*list), removed.attribute);
        break;
    }
    case UI_MSG_CHAR_ATTRIB_CHANGED: {
        const auto& change = *static_cast<const CharCliAttribChange*>(data);
        // Only a missing row is added. Where the row exists, its level text handles the same
        // message by itself.
        if (change.agent == list->agent && !CtlFrameListGetItemFrameId(ListRows(*list), change.entry->id))
            ListAddRow(*list, change.entry->id);
        break;
    }
    case UI_MSG_CHAR_PROFESSION_CHANGED:
        // A profession change can alter the set of known attributes, so the rows are rebuilt. The
        // test for agent 0 keeps an empty list from matching a message that carries 0.
        if (list->agent && *static_cast<const uint32_t*>(data) == list->agent)
            ListFill(*list);
        break;
    default: break;
    }
}

// Builds the four parts of a row. The buttons and the level share one create parameter, while the
// name gets its encoded text directly. The casts only satisfy FrameCreate's non-const parameter.
void CreateRowChildren(uint32_t row, const AttribRowParam& param) {
    FrameCreate(row, 0, ATTRIB_ROW_CHILD_DECREASE, AttribBtnDecProc, const_cast<AttribRowParam*>(&param), L"BtnDec");
    FrameCreate(row, 0, ATTRIB_ROW_CHILD_INCREASE, AttribBtnIncProc, const_cast<AttribRowParam*>(&param), L"BtnInc");
    FrameCreate(row, 0, ATTRIB_ROW_CHILD_LEVEL, AttribLevelProc, const_cast<AttribRowParam*>(&param), L"Level");
    const uint32_t name = FrameCreate(row, LIST_NAME_STYLE, ATTRIB_ROW_CHILD_NAME, CtlTextProc,
                                      const_cast<wchar_t*>(TextEncode(ConstAttribGetName(param.attribute))), L"Name");
    CtlTextSetColor(name, LIST_NAME_COLOR);
    CtlTextSetTextStyle(name, LIST_NAME_TEXT_STYLE);
    // The two masks are complements, so each mouse flag is named in exactly one of them.
    FrameSetMouseFlags(name, LIST_NAME_MOUSE_FLAGS, ~LIST_NAME_MOUSE_FLAGS);
    const GmTipCharAttribParam tip = {param.agent, param.attribute};
    FrameSetTooltip(name, 0, GmTipCharAttribProc, &tip, sizeof(tip));
    FrameUpdateTooltip(name, FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_LEFT, Vec2{0, 0});
    // The form is loaded last, when all the children it arranges exist.
    FrameLoadForm(row, UI_FORM_ATTRIBUTES_LIST_ITEM);
}

}  // namespace

uint32_t AttribListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ListCreate(hdr);
        return 0;
    }
    AttribList* list = GmPanelRecordGet<AttribList>(hdr);
    if (!list)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<AttribList>(hdr); return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The list has no size of its own: it reports what its scroll view needs in the available
        // space.
        FrameMeasure(measure.result, FrameGetChild(list->frameId, ATTRIB_LIST_CHILD_VIEW),
                     Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    case ATTRIB_LIST_MSG_SHOW_AGENT: ListOnMessage(list, hdr->msgId, data); return 0;
    case UI_MSG_CHAR_ATTRIB_REMOVED:
    case UI_MSG_CHAR_ATTRIB_CHANGED:
    case UI_MSG_CHAR_PROFESSION_CHANGED: ListOnMessage(list, hdr->msgId, data); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// A row keeps no record. It acts only on creation, and its children hold the agent and attribute
// they need.
uint32_t AttribListRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        const auto* param = *static_cast<const AttribRowParam* const*>(data);
        ASSERT_MSG(param, "msg.createParam");
        CreateRowChildren(hdr->frameId, *param);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}
