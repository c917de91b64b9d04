// The item colour page of critemcolor.h.
#include "ui/game/charcreate/critemcolor.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/game/controls/gmctlcolorpick.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"
#include "ui/uiforms.h"

namespace {

// Indexed by creation slot like the two name tables below; CreateColorPage reads all three with
// one slot number, so their order must match.
const uint32_t COLOR_LABEL_TEXT[CHAR_CREATE_COLOR_PICKERS] = {385, 386, 387, 388, 389};
const wchar_t* const PICKER_NAME[CHAR_CREATE_COLOR_PICKERS] = {L"Head", L"Torso", L"Legs", L"Hands", L"Feet"};
const wchar_t* const LABEL_NAME[CHAR_CREATE_COLOR_PICKERS] = {L"HeadLabel", L"TorsoLabel", L"LegsLabel", L"HandsLabel",
                                                              L"FeetLabel"};
const uint32_t HEAD_PICKER = 0;
const float COLOR_FADE_SECONDS = 0.25f;
// Opacity of a picker that is not lit; a lit one has 1.
const float COLOR_RESTING = 0.1f;
const uint32_t COLORS_STYLE = 256;
// The pickers' icons stand without frame art.
const uint32_t ICON_STYLE = 0x2;
const uint32_t SHOW_HEAD_STYLE = 0x8000;
const uint32_t SHOW_HEAD_TEXT = 409;
// Professions whose helm takes no dye, and the item types of such helms.
const uint32_t UNDYED_HELM_PROFESSIONS[] = {6, 9};
const uint32_t UNDYED_HELM_TYPES[] = {6, 9};

// These two go from a picker to the page. The page learns the slot of a colour from the record,
// and uses the child code only to tell pickers from labels.
const uint32_t PAGE_NOTIFY_HEADGEAR = 6;  // value: 1 shown, 0 hidden
const uint32_t PAGE_NOTIFY_COLOR = 7;     // value: PickedColor

// Travels by address in the notification value and lives on the sender's stack, so a receiver must
// read it during the call and not keep the pointer.
struct PickedColor {
    uint32_t slot;
    uint32_t index;
};

// The parameter is a reference to an array of exactly two, so a list that grows to three entries
// stops compiling here instead of being searched in part.
bool Contains(const uint32_t (&list)[2], uint32_t value) {
    return list[0] == value || list[1] == value;
}

// The helm flag matters for the head picker alone; the other slots get the common form whatever is
// passed.
const wchar_t* PickerForm(uint32_t slot, bool undyedHelm) {
    if (slot != HEAD_PICKER)
        return UI_FORM_CHAR_CREATE_ITEM_COLOR_PICK;
    return undyedHelm ? UI_FORM_CHAR_CREATE_ITEM_COLOR_NO_HELM_COLOR : UI_FORM_CHAR_CREATE_ITEM_COLOR_PICK_HEAD;
}

// --- A picker ---

struct Picker {
    // State of one picker frame, allocated on create, kept in the frame's param and deleted on
    // destroy.
    uint32_t frameId;
    uint32_t m_slot;
};

// Makes a labelled UI button by answering the base query with the text and the button procedure.
// The query still goes on to FrameDefProc, while the glyph request is answered here and ends.
uint32_t ShowHeadProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseParam = const_cast<wchar_t*>(TextEncode(SHOW_HEAD_TEXT));
        query->baseProc = UiCtlBtnProc;
    } else if (hdr->msgId == CTLBTN_MSG_GET_GLYPH) {
        *static_cast<CtlBtnGlyph*>(data) = CtlBtnGlyph{16, 16, 2};
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

void CreatePicker(const FrameMsgHdr* hdr, uint32_t slot) {
    ASSERT_MSG(slot < CHAR_CREATE_COLOR_PICKERS, "m_slot < EQUIPMENT_SLOTS");
    // Stored in the param before the children exist, because the notify handler dereferences it
    // without a null check.
    Picker* picker = MemNewObject<Picker>(__FILE__, __LINE__);
    *hdr->param = picker;
    *picker = Picker{hdr->frameId, slot};
    // Other pickers have no such child, which OnPickerNotify relies on when it looks the box up
    // and gets 0.
    if (slot == HEAD_PICKER)
        FrameCreate(hdr->frameId, SHOW_HEAD_STYLE, CHAR_CREATE_PICKER_SHOW_HEAD, ShowHeadProc, nullptr, L"ShowHead");
    GmItemImageCreate none = {ICON_STYLE, 0, 0, GM_CTL_ITEM_TYPE_ITEM};
    uint32_t icon = FrameCreate(hdr->frameId, 0, CHAR_CREATE_PICKER_ICON, GmItemImageProc, &none, L"ItemIcon");
    FrameSetMouseFlags(icon, 0, 0xFFFFFFFF);
    // The control is given the table CREATE_DYES itself, so the index it reports is a position in
    // that table and not a colour id. SelectColor translates the other way.
    const GmColorPickCreate colors = {CREATE_DYES, 0, nullptr, CREATE_DYE_COUNT, 2, GM_COLOR_PICK_NONE};
    FrameCreate(hdr->frameId, COLORS_STYLE, CHAR_CREATE_PICKER_COLORS, GmColorPickProc,
                const_cast<GmColorPickCreate*>(&colors), L"Colors");
    // No item is known yet, so the dyeable layout is loaded first; ShowItem picks the form again
    // when the page sends an item.
    FrameLoadForm(hdr->frameId, PickerForm(slot, false));
    FrameSubscribe(hdr->frameId, UI_MSG_GAME_DISCONNECTED);
}

// Shows an item, or clears the icon for item 0, and hides the dye colours when the head item is a
// helm of a type that takes none. The form is chosen again on each call, so a picker returns to
// its dyeable layout once such a helm is replaced.
void ShowItem(const Picker& picker, uint32_t item) {
    uint32_t icon = FrameGetChild(picker.frameId, CHAR_CREATE_PICKER_ICON);
    GmItemImageItem show = {0, item, GM_CTL_ITEM_TYPE_ITEM};
    FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SET_ITEM, &show, nullptr);
    bool undyedHelm = false;
    // Item 0 is not looked up; it counts as dyeable, so clearing the head slot brings the colours
    // back.
    if (picker.m_slot == HEAD_PICKER && item) {
        ItemCliData data;
        ItemCliGetData(item, &data);
        undyedHelm = Contains(UNDYED_HELM_TYPES, data.type);
    }
    FrameShow(FrameGetChild(picker.frameId, CHAR_CREATE_PICKER_COLORS), !undyedHelm);
    FrameLoadForm(picker.frameId, PickerForm(picker.m_slot, undyedHelm));
    FrameUpdateLayout(picker.frameId);
}

// Turns a colour id into its index in CREATE_DYES and selects that one. A colour that is not in
// the table sends nothing, and the earlier selection stays.
void SelectColor(const Picker& picker, uint32_t color) {
    for (uint32_t index = 0; index < CREATE_DYE_COUNT; ++index) {
        if (CREATE_DYES[index] == color) {
            FrameSendMessage(FrameGetChild(picker.frameId, CHAR_CREATE_PICKER_COLORS), GM_COLOR_PICK_MSG_SELECT, &index,
                             nullptr);
            return;
        }
    }
}

// Translates what the child controls report into the page's two notifications. A dye picked on the
// head picker while its box is unticked yields both: first the colour, then headgear shown.
void OnPickerNotify(const Picker& picker, const FrameNotifyRecord& notify) {
    if (notify.childCode == CHAR_CREATE_PICKER_SHOW_HEAD &&
        (notify.notifyId == CTLBTN_NOTIFY_CHECKED || notify.notifyId == CTLBTN_NOTIFY_UNCHECKED)) {
        UiPlaySound(CHAR_CREATE_PICK_SOUND, false);
        FrameNotify(picker.frameId, PAGE_NOTIFY_HEADGEAR, notify.notifyId == CTLBTN_NOTIFY_CHECKED ? 1 : 0, nullptr);
    } else if (notify.childCode == CHAR_CREATE_PICKER_COLORS && notify.notifyId == GM_COLOR_PICK_NOTIFY_PICKED) {
        PickedColor picked = {picker.m_slot, uint32_t(notify.value)};
        FrameNotify(picker.frameId, PAGE_NOTIFY_COLOR, reinterpret_cast<uintptr_t>(&picked), nullptr);
        // A dyed helm is one to be seen; ticking the box tells nobody, so the page is told.
        uint32_t showHead = FrameGetChild(picker.frameId, CHAR_CREATE_PICKER_SHOW_HEAD);
        // The first test skips the pickers without a box, the second avoids repeating the
        // notification when the helm is already shown.
        if (showHead && !CtlBtnIsChecked(showHead)) {
            CtlBtnSetChecked(showHead, true);
            FrameNotify(picker.frameId, PAGE_NOTIFY_HEADGEAR, 1, nullptr);
        }
    }
}

// --- The page ---

struct ItemColorPage {
    // Borrowed from the create parameter: destroying the page leaves the context alone, so the
    // context has to outlive the page.
    CharCreateContext* m_context;
    uint32_t frameId;
};

uint32_t PickerFrame(const ItemColorPage& page, uint32_t slot) {
    return FrameGetChild(page.frameId, slot);
}

// One picker is lit at rest: slot 1 for profession 6, slot 0 for the others. For profession 6 the
// head picker therefore rests at 0.1 and the torso at 1.
float RestingOpacity(const ItemColorPage& page, uint32_t slot) {
    uint32_t lit = page.m_context->Profession() == 6 ? 1 : 0;
    return slot == lit ? 1.0f : COLOR_RESTING;
}

// Copies the context's state of one slot into its picker. These messages only set what the picker
// shows; they do not come back as a player's pick.
void SendItemAndColor(const ItemColorPage& page, uint32_t slot) {
    uint32_t item = page.m_context->SlotItem(slot), color = page.m_context->SlotColor(slot);
    FrameSendMessage(PickerFrame(page, slot), CHAR_CREATE_PICKER_MSG_ITEM, &item, nullptr);
    FrameSendMessage(PickerFrame(page, slot), CHAR_CREATE_PICKER_MSG_COLOR, &color, nullptr);
}

void Redraw(const ItemColorPage& page, uint32_t slot) {
    FrameSendMessage(PickerFrame(page, slot), CHAR_CREATE_PICKER_MSG_REDRAW, nullptr, nullptr);
}

bool UndyedHelmProfession(const ItemColorPage& page) {
    return Contains(UNDYED_HELM_PROFESSIONS, page.m_context->Profession());
}

void LoadPageForm(const ItemColorPage& page) {
    FrameLoadForm(page.frameId, UndyedHelmProfession(page) ? UI_FORM_CHAR_CREATE_ITEM_COLOR_GROUP_NO_HELM_COLOR
                                                           : UI_FORM_CHAR_CREATE_ITEM_COLOR_GROUP);
}

void CreateColorPage(const FrameMsgHdr* hdr, CharCreateContext* context) {
    // The slot loop below reads the context at once, so a page cannot be created without one.
    ASSERT_MSG(context, "m_context");
    ItemColorPage* page = MemNewObject<ItemColorPage>(__FILE__, __LINE__);
    *hdr->param = page;
    *page = ItemColorPage{context, hdr->frameId};
    // The slot number serves as the picker's child id, as its create parameter and as the offset
    // of its label: slot 2 gives picker child 2 and label child 7.
    for (uint32_t slot = 0; slot < CHAR_CREATE_COLOR_PICKERS; ++slot) {
        uint32_t picker = FrameCreate(hdr->frameId, 0, slot, CharCreateColorPickerProc,
                                      reinterpret_cast<void*>(uintptr_t(slot)), PICKER_NAME[slot]);
        FramePushClass(picker, UiCtlTipProc, 0);
        uint32_t label = FrameCreate(hdr->frameId, 0, CHAR_CREATE_COLOR_PICKERS + slot, CtlTextProc,
                                     const_cast<wchar_t*>(TextEncode(COLOR_LABEL_TEXT[slot])), LABEL_NAME[slot]);
        CtlTextSetColor(label, CHAR_CREATE_LABEL_COLOR);
        CtlTextSetTextStyle(label, CHAR_CREATE_LABEL_TEXT_STYLE);
        FramePushClass(label, CharCreateLabelArtProc, 0);
        uint32_t color = context->SlotColor(slot), item = context->SlotItem(slot);
        FrameSendMessage(picker, CHAR_CREATE_PICKER_MSG_COLOR, &color, nullptr);
        FrameSendMessage(picker, CHAR_CREATE_PICKER_MSG_ITEM, &item, nullptr);
        // Set at once and not faded, so the page opens with its resting picker already lit.
        FrameSetOpacity(picker, RestingOpacity(*page, slot));
    }
    for (uint32_t msgId : {CHAR_CREATE_MSG_SEX, CHAR_CREATE_MSG_SLOT_ITEM, CHAR_CREATE_MSG_PROFESSION, FRAME_MSG_POINTED})
        FrameSubscribe(hdr->frameId, msgId);
    LoadPageForm(*page);
}

// Lights the picker that contains the pointed frame, which may be a control deep inside it, and
// dims the rest. When the pointed frame lies in none of them, all five go to 0.1, the resting one
// included.
void OnColorPointed(const ItemColorPage& page, uint32_t pointed) {
    for (uint32_t slot = 0; slot < CHAR_CREATE_COLOR_PICKERS; ++slot) {
        uint32_t picker = PickerFrame(page, slot);
        bool lit = FrameIsAncestor(picker, pointed);
        FrameFadeOpacity(picker, lit ? COLOR_RESTING : 1.0f, lit ? 1.0f : COLOR_RESTING, COLOR_FADE_SECONDS, 0);
    }
}

void OnProfession(const ItemColorPage& page) {
    for (uint32_t slot = 0; slot < CHAR_CREATE_COLOR_PICKERS; ++slot) {
        // A slot without an item is not sent, so its picker keeps what it shows.
        if (page.m_context->SlotItem(slot))
            SendItemAndColor(page, slot);
        float resting = RestingOpacity(page, slot);
        // Start and end are both the resting value, so a picker lit by pointing also ends at its
        // resting opacity.
        FrameFadeOpacity(PickerFrame(page, slot), resting, resting, COLOR_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
        // Comes after SendItemAndColor on purpose: ShowItem has just loaded a form by item type,
        // and this one, chosen by profession, must be the last to apply.
        if (slot == HEAD_PICKER)
            FrameLoadForm(PickerFrame(page, slot), PickerForm(slot, UndyedHelmProfession(page)));
        Redraw(page, slot);
    }
    LoadPageForm(page);
}

void OnPageNotify(const ItemColorPage& page, const FrameNotifyRecord& notify) {
    // Children 5 to 9 are the labels; their notifications are swallowed here.
    if (notify.childCode >= CHAR_CREATE_COLOR_PICKERS)
        return;
    // In any other state the change below still reaches the context, but without a sound.
    if (page.m_context->State() == CREATE_STATE_BODY)
        UiPlaySound(CHAR_CREATE_PICK_SOUND, false);
    if (notify.notifyId == PAGE_NOTIFY_HEADGEAR) {
        page.m_context->SetOptions(CHAR_CREATE_OPTION_HEADGEAR, notify.value != 0);
    } else if (notify.notifyId == PAGE_NOTIFY_COLOR) {
        const PickedColor& picked = *reinterpret_cast<const PickedColor*>(notify.value);
        // An index past the end of the table is dropped and the slot keeps its colour.
        if (picked.index < CREATE_DYE_COUNT)
            page.m_context->SetSlotColor(picked.slot, CREATE_DYES[picked.index]);
    }
}

}  // namespace

// Keeps the pickers in step with the creation context: context messages go down to them, their
// notifications come back up through OnPageNotify. Create, destroy and pointed messages also go on
// to FrameDefProc; the others handled here end with 0.
uint32_t CharCreateItemColorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    ItemColorPage* page = hdr->param ? static_cast<ItemColorPage*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The data points to the create parameter, which is itself a pointer, hence the extra
        // dereference.
        CreateColorPage(hdr, *static_cast<CharCreateContext* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(page);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: OnPageNotify(*page, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_POINTED:
        OnColorPointed(*page, static_cast<const FrameMsgPointed*>(data)->newId);
        break;
    case CHAR_CREATE_MSG_SEX:
        for (uint32_t slot = 0; slot < CHAR_CREATE_COLOR_PICKERS; ++slot)
            Redraw(*page, slot);
        return 0;
    case CHAR_CREATE_MSG_SLOT_ITEM: {
        uint32_t slot = *static_cast<const uint32_t*>(data);
        // The message can name a slot that has no picker on this page; such a slot is ignored.
        if (slot < CHAR_CREATE_COLOR_PICKERS) {
            SendItemAndColor(*page, slot);
            Redraw(*page, slot);
        }
        return 0;
    }
    case CHAR_CREATE_MSG_PROFESSION: OnProfession(*page); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CharCreateColorPickerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    Picker* picker = hdr->param ? static_cast<Picker*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The page passed the slot number itself in place of a pointer, so the value is cast back
        // and nothing is dereferenced beyond the parameter.
        CreatePicker(hdr, uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data))));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(picker);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: OnPickerNotify(*picker, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case CHAR_CREATE_PICKER_MSG_COLOR: SelectColor(*picker, *static_cast<const uint32_t*>(data)); return 0;
    case CHAR_CREATE_PICKER_MSG_ITEM: ShowItem(*picker, *static_cast<const uint32_t*>(data)); return 0;
    // Item 0 empties the icon so that it no longer refers to an item of the game just left. The
    // message then goes on to FrameDefProc.
    case UI_MSG_GAME_DISCONNECTED: ShowItem(*picker, 0); break;
    case CHAR_CREATE_PICKER_MSG_REDRAW: {
        uint32_t icon = FrameGetChild(hdr->frameId, CHAR_CREATE_PICKER_ICON);
        ASSERT_MSG(icon, "itemIcon");
        // The pickers' icons show no count: clearing the override only draws the icon again.
        FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SET_COUNT,
                         reinterpret_cast<void*>(uintptr_t(GM_ITEM_IMAGE_NO_OVERRIDE)), nullptr);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
