// Character select of uichselect.h.
#include "ui/char/uichselect.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcaccount.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/char/uichdelete.h"
#include "ui/char/uichinfo.h"
#include "ui/char/uichint.h"
#include "ui/char/uichlist.h"
#include "ui/char/uichmodel.h"
#include "ui/char/uichorder.h"
#include "ui/char/uichrename.h"
#include "ui/char/uichselector.h"
#include "ui/char/uichsort.h"
#include "ui/char/uichsummary.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"
#include "ui/uigame.h"

namespace {

// Runs the character select screen. Rebuild reads the characters into the screen's state, orders
// them and feeds them to the selector; Select then brings the chosen name, the info panel, the
// buttons and the selector into step. OnNotify takes what the children report and starts the
// delete request, while Play starts the one for entering the game; both disable the screen and put
// up a wait box first. OnApp receives the replies, removes the box and enables the screen before
// acting on the result. List entries and found records point into the state's records, so they
// must not be kept across a Rebuild.
enum SelectChild : uint32_t {
    CHILD_LOGOUT = 6,
    CHILD_PLAY = 7,
    CHILD_PLAY_NO_CHAR = 8,
    CHILD_CREATE = 10,
    CHILD_CREATE_NO_CHAR = 11,
    SELECT_CHILD_DELETE = 12,
    CHILD_EDIT_ACCOUNT = 13,
    CHILD_INFO = 14,
    CHILD_DELETE_DIALOG = 15,
    CHILD_RENAME = 16,
    CHILD_STATUS = 17,
    CHILD_RENAME_DIALOG = 19,
    CHILD_FORCED_RENAME = 20,
    CHILD_SELECTOR = 21,
    CHILD_SLOT_COUNT = 22,
    CHILD_SORT = 23,
    CHILD_DELETE_WAIT = 24,
    CHILD_SELECT_WAIT = 25,
    CHILD_ERROR = 26,
};

// The product buttons; their names bind them to the form "UiCharSelect".
const struct {
    uint32_t code, style, text;
    const wchar_t* name;
} SELECT_BUTTONS[] = {
    {CHILD_LOGOUT, 0x222000, 450, L"Logout"},
    {CHILD_PLAY, 0x620000, 451, L"Play"},
    {CHILD_PLAY_NO_CHAR, 0x220000, 451, L"PlayNoChar"},
    {CHILD_CREATE, 0x220000, 447, L"CharCreate"},
    {CHILD_CREATE_NO_CHAR, 0x620000, 447, L"CharCreateNoChar"},
    {SELECT_CHILD_DELETE, 0x220002, 448, L"CharDelete"},
    {CHILD_EDIT_ACCOUNT, 0x220000, 449, L"EditAcct"},
    {CHILD_RENAME, 0x220002, 87533, L"CharRename"},
};

// The info panel's background art: 128 x 128, on content layer 1, reaching 36 units above the panel.
const uint32_t INFO_ART = 296984;
const uint32_t INFO_ART_SIDE = 128;
const uint32_t INFO_ART_LAYER = 1;
const float INFO_ART_RAISE = 36;
const uint32_t INFO_ART_TEX_OP = 7;
const uint32_t TEXT_SLOT_COUNT = 41843;
const uint32_t SLOT_COUNT_STYLE = 0x4000;
const uint32_t SLOT_COUNT_TEXT_STYLE = 8;
// The shared header art lies over the top of the screen on this content layer.
const uint32_t HEADER_LAYER = 0;
const uint32_t DIALOG_STYLE = 0x30;
const uint32_t CLICK_SOUND = 175328;
const uint32_t ACCOUNT_VALUE_SLOTS = 1;
const uint32_t PREF_STRING_SLOT_ORDER = 1;
const uint32_t RESTRICTION_RENAME = 107;
// The online statuses a character may enter the game with, in the list's order: the first is
// chosen at creation.
const struct {
    TextId text;
    // The value differs from the place in the list: place 0 carries status 1 and place 3 carries
    // status 0. The choice therefore has to be read as the item's value, as ChosenStatus does, not
    // as the selection index.
    uint32_t status;
} ONLINE_STATUSES[] = {{71971, 1}, {71968, 3}, {71969, 2}, {71970, 0}};
const uint32_t SORT_STYLE = 0x300;
const int32_t SORT_DEPTH = 2;
const float FADE_SECONDS = 0.25f;
const uint32_t NAME_CHARS = 64;

const uint32_t INFO_MSG_SHOW = 75;

// Screen messages the pre-game screen sends.
const uint32_t SELECT_MSG_GET_INDEX = 70;
const uint32_t SELECT_MSG_PLAY = 71;
const uint32_t SELECT_MSG_SELECT_QUIET = 72;

const uint32_t NOTIFY_CREATED = 2;
const uint32_t NOTIFY_DESTROYED = 3;
const uint32_t NOTIFY_CANCEL = 7;
const uint32_t REQUEST_DELETE = 12;
const uint32_t REQUEST_SELECT = 17;

// One per screen, made at create and reached through the frame's parameter until destroy.
struct CharSelect {
    // Empty means that nothing is selected; the buttons, Rebuild and Play all go by the first
    // character.
    wchar_t m_selectedChar[NAME_CHARS] = {};
    // The last place known in the selector, kept at 0 or above. It stands in for the selector's
    // answer when that is negative.
    int32_t m_selectorIndex = 0;
    uint32_t m_slotCount = 0;
    uint32_t m_sortOrder = 0;
    uint32_t m_charCount = 0;
    TArray<GcCharacterEntry> m_records;
    // The parent is given the address of this record, so it lives in the state and not on the
    // stack of the method that fills it. The next play overwrites it.
    UiCharPlayRecord m_play = {};
};

CharSelect* State(const FrameMsgHdr* hdr) {
    return static_cast<CharSelect*>(*hdr->param);
}

uint32_t Child(uint32_t screen, uint32_t code) {
    return FrameGetChild(screen, code);
}

// Answers a pointer into the state's records, or null when no name matches. The next Rebuild
// refills those records, so look the name up again instead of keeping the pointer.
const GcCharacterEntry* FindRecord(const CharSelect& state, const wchar_t* name) {
    for (uint32_t i = 0; i < state.m_records.Count(); ++i) {
        if (!StrCmp(state.m_records[i].name, name, GC_CHARACTER_NAME_CHARS))
            return &state.m_records[i];
    }
    return nullptr;
}

// Play and create each have two buttons, one for a screen with a selection and one for a screen
// without, and one of each pair is shown. Create also needs a free slot: with 3 characters in 3
// slots both create buttons are disabled, with 3 in 4 both are enabled. The screen's own enabled
// state is read first, so callers that change it do so before calling this.
void UpdateButtons(uint32_t screen, const CharSelect& state) {
    bool enabled = FrameIsEnabled(screen);
    bool selected = state.m_selectedChar[0] != 0;
    bool room = state.m_charCount < state.m_slotCount;
    FrameShow(Child(screen, CHILD_PLAY), selected);
    FrameEnable(Child(screen, CHILD_PLAY), selected && enabled);
    FrameEnable(Child(screen, CHILD_STATUS), selected && enabled);
    FrameShow(Child(screen, CHILD_PLAY_NO_CHAR), !selected);
    FrameEnable(Child(screen, CHILD_PLAY_NO_CHAR), false);
    FrameShow(Child(screen, CHILD_CREATE), selected);
    FrameShow(Child(screen, CHILD_CREATE_NO_CHAR), !selected);
    FrameEnable(Child(screen, CHILD_CREATE), enabled && room);
    FrameEnable(Child(screen, CHILD_CREATE_NO_CHAR), enabled && room);
    bool canChange = enabled && state.m_charCount > 0 && selected;
    FrameEnable(Child(screen, SELECT_CHILD_DELETE), canChange);
    FrameEnable(Child(screen, CHILD_RENAME), canChange);
    FrameEnable(Child(screen, CHILD_EDIT_ACCOUNT), enabled);
    FrameEnable(Child(screen, CHILD_LOGOUT), enabled);
}

// The info panel's background: its art over the drawn panel, the upper edge raised.
uint32_t InfoBackgroundProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DRAWN && data) {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // The art is added just when its own layer has to be filled again; a draw of other layers
        // leaves it alone.
        if (draw.invalidLayers & (1u << INFO_ART_LAYER)) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(INFO_ART, art);
            MathRect rect = draw.window;
            // y2 is the upper edge and y grows upwards, so a panel whose top is at 200 gets art up
            // to 236.
            rect.y2 += INFO_ART_RAISE;
            FrameContentAddArt(hdr->frameId, rect, art, FrameArtDims{INFO_ART_SIDE, INFO_ART_SIDE}, Vec2{0, 0},
                               Vec2{float(INFO_ART_SIDE), float(INFO_ART_SIDE)}, INFO_ART_TEX_OP, 0, INFO_ART_LAYER,
                               nullptr);
        }
    }
    return FrameDefProc(hdr, data, result);
}

void ShowInfo(uint32_t screen, const wchar_t* name) {
    // A panel that already exists, even one faded out by HideInfo, is given the new name and faded
    // in again; it is not created twice.
    if (uint32_t info = Child(screen, CHILD_INFO)) {
        FrameSendMessage(info, INFO_MSG_SHOW, const_cast<wchar_t*>(name), nullptr);
        FrameFadeOpacity(info, 0, 1, FADE_SECONDS, 0);
        return;
    }
    uint32_t info = FrameCreate(screen, 0, CHILD_INFO, UiCharInfoProc, const_cast<wchar_t*>(name), L"Info");
    // The form was first loaded by SelectCreate, before this child existed. Loading it again binds
    // the new child through its name.
    FrameLoadForm(screen, UI_FORM_UI_CHAR_SELECT);
    FramePushClass(info, InfoBackgroundProc, 0);
    FrameSetDepth(info, 1);
    FrameFadeOpacity(info, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
}

// The panel is faded to nothing but not destroyed, which is why ShowInfo looks for an existing one
// first.
void HideInfo(uint32_t screen) {
    if (uint32_t info = Child(screen, CHILD_INFO))
        FrameFadeOpacity(info, 1, 0, FADE_SECONDS, 0);
}

// A null or empty name clears the selection. The state is written first because UpdateButtons
// reads it, then the parent is told if `notify` is set, and the selector is told in either case.
void Select(uint32_t screen, CharSelect* state, const wchar_t* name, bool notify) {
    StrCopy(state->m_selectedChar, name ? name : L"", NAME_CHARS);
    if (state->m_selectedChar[0])
        ShowInfo(screen, state->m_selectedChar);
    else
        HideInfo(screen);
    UpdateButtons(screen, *state);
    // Left out when the parent asked for the selection by message, and after a delete, which has a
    // notification of its own.
    if (notify)
        FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_SELECTED, reinterpret_cast<uintptr_t>(name), nullptr);
    FrameSendMessage(Child(screen, CHILD_SELECTOR), UI_CHAR_SELECTOR_MSG_SELECT, const_cast<wchar_t*>(name), nullptr);
}

TArray<uint8_t> SavedSlotOrder() {
    TArray<uint8_t> bytes;
    const wchar_t* saved = PrefGetString(PREF_STRING_SLOT_ORDER);
    if (!saved)
        return bytes;
    // The order is a byte string kept in the preference's 16-bit units, ended by a zero byte.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(saved);
    uint32_t units = uint32_t(StrLen(saved));
    // Two conditions end the loop because the byte count may be even or odd. Bytes 3 1 2 4 fill
    // two units without a zero, so the unit count stops it after 4; bytes 3 1 2 leave the upper
    // half of the second unit zero, which stops it after 3.
    for (uint32_t i = 0; i < units * sizeof(wchar_t) && raw[i]; ++i)
        bytes.Add(raw[i]);
    return bytes;
}

void WriteSlotOrder(const TArray<UiCharListEntry>& entries) {
    TArray<uint8_t> bytes;
    UiCharWriteSlotOrder(entries.Ptr(), entries.Count(), &bytes);
    // No length is passed, so the end of the string has to be found in the bytes themselves.
    PrefSetString(PREF_STRING_SLOT_ORDER, reinterpret_cast<const wchar_t*>(bytes.Ptr()));
}

// The list entries of the records (and of `extra`, a name no longer listed) in name order, padded
// with empty places to the slots.
void BuildEntries(const CharSelect& state, const wchar_t* extra, TArray<UiCharListEntry>* entries) {
    entries->SetCount(0);
    if (extra)
        entries->Add(UiCharListEntry{-1, extra, true, false});
    for (uint32_t i = 0; i < state.m_records.Count(); ++i) {
        const GcCharacterEntry& record = state.m_records[i];
        UiCharSummary summary;
        // The stored length is tested before decoding, so a record claiming more bytes than its
        // buffer holds is never decoded. Such a character still gets its entry, marked as not
        // decodable.
        bool decodable = record.summaryBytes <= sizeof(record.summary) &&
                         UiCharSummaryDecode(&summary, record.summaryBytes, record.summary, nullptr);
        entries->Add(UiCharListEntry{-1, record.name, decodable, summary.pvp != 0});
    }
    // Sorting has to come before the padding: the comparison reads both names, and the empty
    // places have none.
    std::sort(entries->begin(), entries->end(),
              [](const UiCharListEntry& a, const UiCharListEntry& b) { return StrCmp(a.name, b.name) < 0; });
    // With 3 entries and 5 slots, 2 empty places are added. If there are more entries than slots,
    // nothing is added and nothing is cut.
    while (entries->Count() < state.m_slotCount)
        entries->Add(UiCharListEntry{-1, nullptr, true, false});
}

// Name order needs no work because BuildEntries has already sorted by name. A value that is
// neither name nor PvP first is handled as the saved slot order.
void ApplySortOrder(CharSelect* state, TArray<UiCharListEntry>* entries) {
    if (state->m_sortOrder == UI_CHAR_SORT_NAME)
        return;
    if (state->m_sortOrder == UI_CHAR_SORT_PVP_FIRST) {
        UiCharSortPvpFirst(entries->Ptr(), entries->Count());
        return;
    }
    TArray<uint8_t> saved = SavedSlotOrder();
    // A true answer leads to the order being written back, so the next read of the preference
    // starts from the places just given.
    if (UiCharApplySlotOrder(entries->Ptr(), entries->Count(), saved.Ptr(), saved.Count()))
        WriteSlotOrder(*entries);
    UiCharSortBySlot(entries->Ptr(), entries->Count());
}

// Reads the characters, the slots and the order afresh and fills the selector again. The parent
// hears of it in a fixed sequence: the rebuild, then one entry for each place, empty ones
// included, then the selection.
void Rebuild(uint32_t screen, CharSelect* state, uint32_t sortOrder) {
    state->m_sortOrder = sortOrder;
    state->m_records.SetCount(0);
    UiCharReadList(&state->m_records);
    state->m_charCount = state->m_records.Count();
    state->m_slotCount = UiCharSlotCount(GcGetAccountValue(ACCOUNT_VALUE_SLOTS));
    CtlTextSetCodedText(Child(screen, CHILD_SLOT_COUNT),
                        TextEncodeArgs(TEXT_SLOT_COUNT, TEXT_PARAM_NUM1, state->m_slotCount, TEXT_PARAM_NUM2,
                                       state->m_charCount, TEXT_PARAM_END));
    // These entries borrow their names from the state's records, which stay untouched until the
    // loop below is done.
    TArray<UiCharListEntry> entries;
    BuildEntries(*state, nullptr, &entries);
    ApplySortOrder(state, &entries);
    FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_REBUILD, 0, nullptr);
    uint32_t selector = Child(screen, CHILD_SELECTOR);
    FrameSendMessage(selector, UI_CHAR_SELECTOR_MSG_CLEAR, nullptr, nullptr);
    for (const UiCharListEntry& entry : entries) {
        // An empty place is passed on as a pair of null pointers, so it still takes up its
        // position in the selector.
        UiCharSelectorAdd pair = {nullptr, nullptr};
        UiCharModel* model = nullptr;
        if (entry.name) {
            model = UiCharModelCreate();
            // This reference keeps the model alive through both calls below and is given back
            // after them. A receiver that wants the model for longer has to hold a reference of
            // its own.
            UiCharModelAddRef(model);
            pair.record = FindRecord(*state, entry.name);
            pair.model = model;
        }
        FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_ENTRY, reinterpret_cast<uintptr_t>(&pair), nullptr);
        FrameSendMessage(selector, UI_CHAR_SELECTOR_MSG_ADD, &pair, nullptr);
        if (model)
            UiCharModelRelease(model);
    }
    // An existing selection is kept over the rebuild. Without one, the active character is chosen
    // if there is one and its `requested` is 0; otherwise the selection is cleared.
    if (state->m_selectedChar[0]) {
        Select(screen, state, state->m_selectedChar, true);
    } else {
        GcCharacterEntry active;
        // `active` is looked at only after the search has succeeded, so the order of the two
        // conditions matters.
        bool listed = GcFindCharacter(nullptr, &active) && active.requested == 0;
        Select(screen, state, listed ? active.name : nullptr, true);
    }
    // Stays -1 if the selector gives no answer, and any negative index is stored as 0.
    int32_t index = -1;
    FrameSendMessage(selector, UI_CHAR_SELECTOR_MSG_GET_INDEX, nullptr, &index);
    state->m_selectorIndex = index < 0 ? 0 : index;
}

// The status chosen in the list, which holds only values below UI_CHAR_ONLINE_STATUSES.
uint32_t ChosenStatus(uint32_t screen) {
    uint32_t list = Child(screen, CHILD_STATUS);
    uint32_t status = CtlDropListGetItemValue(list, CtlDropListGetSelection(list));
    ASSERT_MSG(status < UI_CHAR_ONLINE_STATUSES, "status < FRIEND_STATUSES");
    return status;
}

// The checks run from the specific to the general: a record that is not listed, the forced rename,
// any other restriction, the character that is already active, and last the request to the server.
void Play(uint32_t screen, CharSelect* state) {
    ASSERT_MSG(state->m_selectedChar[0], "m_selectedChar[0]");
    const GcCharacterEntry* record = FindRecord(*state, state->m_selectedChar);
    if (!record) {
        LogMsg(1, "UiCharSelect: the selected character is not listed");
        return;
    }
    // Has to stand before the general test below: RESTRICTION_RENAME is 107, which is not zero
    // either, and would otherwise end in an error box instead of the rename dialog.
    if (record->value == RESTRICTION_RENAME) {
        // The dialog is given a pointer to this pointer; being static, it is still there after
        // Play has returned.
        static const wchar_t* s_name;
        s_name = state->m_selectedChar;
        uint32_t dialog = FrameCreate(screen, DIALOG_STYLE, CHILD_FORCED_RENAME, UiCharRenameProc, &s_name, nullptr);
        FramePushClass(dialog, UiCtlDlgProc, 0);
        return;
    }
    if (record->value) {
        UiErrorDialogCreateForCode(screen, CHILD_ERROR, record->value);
        return;
    }
    GcCharacterEntry active;
    // The character is already the active one, so the parent gets its play record at once and no
    // request is sent.
    if (GcFindCharacter(nullptr, &active) && !StrCmp(active.name, state->m_selectedChar, GC_CHARACTER_NAME_CHARS)) {
        UiCharMakePlayRecord(*record, ChosenStatus(screen), &state->m_play);
        FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_PLAY, reinterpret_cast<uintptr_t>(&state->m_play), nullptr);
        return;
    }
    // The screen is disabled and the wait box created before the request goes out. OnApp undoes
    // both when the play reply comes, whether it succeeded or not.
    FrameEnable(screen, false);
    FrameCreate(screen, 0, CHILD_SELECT_WAIT, DlgNetCancelProc, nullptr, nullptr);
    uint32_t none[2] = {0, 0};
    FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, none, 0);
    GcPlayCharacter(state->m_selectedChar);
}

void CharacterDeleted(uint32_t screen, CharSelect* state, const wchar_t* name) {
    // A reply the list cannot hold (no character left) is the server's mistake: logged.
    if (!state->m_charCount) {
        LogMsg(1, "UiCharSelect: a delete reply with no character listed ignored");
        return;
    }
    FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_DELETED, reinterpret_cast<uintptr_t>(name), nullptr);
    // The parent's handler for the notification above may have destroyed the screen, so neither
    // the children nor the state may be touched until this has been checked.
    if (!FrameIsValid(screen) || FrameIsDestroying(screen))
        return;
    FrameSendMessage(Child(screen, CHILD_SELECTOR), UI_CHAR_SELECTOR_MSG_REMOVE, const_cast<wchar_t*>(name), nullptr);
    // Clears the selection without telling the parent. The Rebuild at the end then finds none to
    // keep and looks for the active character.
    Select(screen, state, nullptr, false);
    // The deleted character's place is freed in the saved order: the others keep theirs.
    TArray<UiCharListEntry> entries;
    BuildEntries(*state, name, &entries);
    TArray<uint8_t> saved = SavedSlotOrder();
    UiCharApplySlotOrder(entries.Ptr(), entries.Count(), saved.Ptr(), saved.Count());
    for (uint32_t i = 0; i < entries.Count(); ++i) {
        if (entries[i].name && !StrCmp(entries[i].name, name)) {
            entries.DeleteOrdered(i);
            break;
        }
    }
    WriteSlotOrder(entries);
    if (!--state->m_charCount) {
        Select(screen, state, nullptr, false);
        FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_CREATE, 0, nullptr);
    }
    Rebuild(screen, state, state->m_sortOrder);
}

void OnApp(uint32_t screen, CharSelect* state, const FrameMsgApp& app) {
    // A reply begins with a 32-bit result. One too short to hold it counts as cancelled, which
    // brings the screen back without an error box.
    uint32_t result = app.bytes >= sizeof(uint32_t) ? *static_cast<const uint32_t*>(app.data) : GC_ERROR_CANCELLED;
    switch (app.code) {
    case GC_EVENT_CHARACTER: {
        // Done for any result, so a failed or cancelled delete also gives the screen back.
        // Enabling comes before UpdateButtons, which reads the screen's enabled state.
        if (uint32_t wait = Child(screen, CHILD_DELETE_WAIT))
            FrameDestroy(wait);
        FrameEnable(screen, true);
        UpdateButtons(screen, *state);
        // The name follows the 4 bytes of the result and must be there in its full field width. A
        // success reply without it changes nothing, since the error branch leaves out
        // GC_ERROR_NONE.
        if (result == GC_ERROR_NONE && app.bytes >= sizeof(uint32_t) + GC_CHARACTER_NAME_CHARS * sizeof(wchar_t)) {
            wchar_t name[GC_CHARACTER_NAME_CHARS];
            StrCopy(name, reinterpret_cast<const wchar_t*>(static_cast<const uint8_t*>(app.data) + 4),
                    GC_CHARACTER_NAME_CHARS);
            CharacterDeleted(screen, state, name);
        } else if (result != GC_ERROR_CANCELLED && result != GC_ERROR_NONE) {
            UiErrorDialogCreate(screen, CHILD_ERROR, GC_EVENT_CHARACTER, app.data, app.bytes);
        }
        break;
    }
    case GC_EVENT_PLAY_CHARACTER: {
        if (uint32_t wait = Child(screen, CHILD_SELECT_WAIT))
            FrameDestroy(wait);
        FrameEnable(screen, true);
        UpdateButtons(screen, *state);
        if (result == GC_ERROR_NONE) {
            // Looked up again by name, because the records may have been refilled since the
            // request was sent. If the name is no longer listed, the parent is not told to play.
            if (const GcCharacterEntry* record = FindRecord(*state, state->m_selectedChar)) {
                UiCharMakePlayRecord(*record, ChosenStatus(screen), &state->m_play);
                FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_PLAY, reinterpret_cast<uintptr_t>(&state->m_play), nullptr);
            }
        } else if (result != GC_ERROR_CANCELLED) {
            UiErrorDialogCreate(screen, CHILD_ERROR, GC_EVENT_PLAY_CHARACTER, app.data, app.bytes);
        }
        break;
    }
    default: break;
    }
}

// The dialog gets the address of a static pointer to the state's own name buffer, so the pointer
// outlasts this call. Opening another dialog here sets it anew.
void OpenDialog(uint32_t screen, CharSelect* state, uint32_t code, FrameProc proc) {
    static const wchar_t* s_name;
    s_name = state->m_selectedChar;
    uint32_t dialog = FrameCreate(screen, DIALOG_STYLE, code, proc, &s_name, nullptr);
    // The delete dialog is the one opened here without the dialog class on top.
    if (code != CHILD_DELETE_DIALOG)
        FramePushClass(dialog, UiCtlDlgProc, 0);
}

void OnNotify(uint32_t screen, CharSelect* state, const FrameNotifyRecord& note) {
    if (note.childCode && note.notifyId == UI_CHAR_NOTIFY_CLICKED)
        UiPlaySound(CLICK_SOUND, false);
    bool clicked = note.notifyId == UI_CHAR_NOTIFY_CLICKED;
    switch (note.childCode) {
    case CHILD_LOGOUT:
        if (clicked)
            FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_LOGOUT, 0, nullptr);
        break;
    case CHILD_PLAY:
    case CHILD_PLAY_NO_CHAR:
        if (clicked)
            Play(screen, state);
        break;
    case CHILD_CREATE:
    case CHILD_CREATE_NO_CHAR:
        if (clicked) {
            int32_t index = -1;
            FrameSendMessage(Child(screen, CHILD_SELECTOR), UI_CHAR_SELECTOR_MSG_GET_INDEX, nullptr, &index);
            // When the selector has no place to report, the last remembered one is passed, so the
            // parent receives an index of 0 or above.
            if (index < 0)
                index = state->m_selectorIndex;
            FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_CREATE, uintptr_t(index), nullptr);
            // With the name emptied, a later Rebuild does not return to the old selection but
            // looks for the active character.
            state->m_selectedChar[0] = 0;
        }
        break;
    case SELECT_CHILD_DELETE:
        if (clicked)
            OpenDialog(screen, state, CHILD_DELETE_DIALOG, UiCharDeleteProc);
        break;
    case CHILD_EDIT_ACCOUNT:
        if (clicked)
            FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT, 0, nullptr);
        break;
    case CHILD_RENAME:
        if (clicked)
            OpenDialog(screen, state, CHILD_RENAME_DIALOG, UiCharRenameServiceProc);
        break;
    case CHILD_DELETE_DIALOG:
    case CHILD_RENAME_DIALOG:
    case CHILD_FORCED_RENAME:
        // The screen is disabled for as long as one of these dialogs exists: its creation turns
        // the screen off and its destruction turns it on again.
        if (note.notifyId == NOTIFY_CREATED || note.notifyId == NOTIFY_DESTROYED) {
            FrameEnable(screen, note.notifyId == NOTIFY_DESTROYED);
            UpdateButtons(screen, *state);
        } else if (clicked && note.childCode == CHILD_DELETE_DIALOG) {
            FrameEnable(screen, false);
            FrameCreate(screen, 0, CHILD_DELETE_WAIT, DlgNetCancelProc, nullptr, nullptr);
            // The notification's value is the name to delete. The answer comes to OnApp as
            // GC_EVENT_CHARACTER, which removes the wait box made above.
            GcCharacterRequest(reinterpret_cast<const wchar_t*>(note.value));
        } else if (clicked) {
            // The value points to two name fields of fixed width, the old name and then the new
            // one, so the new one starts GC_CHARACTER_NAME_CHARS characters in, whatever the
            // length of the old.
            const auto* names = reinterpret_cast<const wchar_t*>(note.value);
            HideInfo(screen);
            ShowInfo(screen, names + GC_CHARACTER_NAME_CHARS);
            StrCopy(state->m_selectedChar, names + GC_CHARACTER_NAME_CHARS, NAME_CHARS);
            FrameNotify(screen, UI_CHAR_SELECT_NOTIFY_RENAMED, note.value, nullptr);
            FrameSendMessage(Child(screen, CHILD_SELECTOR), UI_CHAR_SELECTOR_MSG_RENAME, reinterpret_cast<void*>(note.value),
                             nullptr);
        }
        break;
    case CHILD_SORT:
        // The range is tested before the value is saved, so a picked value outside the known
        // orders reaches neither the preference nor the list.
        if (note.notifyId == UI_CHAR_SORT_NOTIFY_PICKED && note.value < UI_CHAR_SORT_ORDERS) {
            PrefSetEnum(UI_CHAR_SORT_PREF, int32_t(note.value));
            Rebuild(screen, state, uint32_t(note.value));
        }
        break;
    case CHILD_SELECTOR:
        if (note.notifyId == UI_CHAR_SELECTOR_NOTIFY_PICKED && note.value) {
            const auto& pick = *reinterpret_cast<const UiCharSelectorPick*>(note.value);
            Select(screen, state, pick.name, true);
            state->m_selectorIndex = pick.index < 0 ? 0 : pick.index;
            // An activated character presses play and an activated empty place presses create, so
            // both go through the buttons and not through a second path of their own.
            if (pick.activate)
                CtlBtnPress(Child(screen, pick.name ? CHILD_PLAY : CHILD_CREATE));
        }
        break;
    case CHILD_DELETE_WAIT:
        // This only withdraws the request. The wait box and the disabled screen are left to OnApp,
        // which clears them when the reply event arrives.
        if (note.notifyId == NOTIFY_CANCEL)
            GcCancelRequest(REQUEST_DELETE);
        break;
    case CHILD_SELECT_WAIT:
        if (note.notifyId == NOTIFY_CANCEL)
            GcCancelRequest(REQUEST_SELECT);
        break;
    default: break;
    }
}

// The children come first, then the form that binds them by name, then Rebuild, which fills the
// selector and sets the buttons and so needs them to exist.
void SelectCreate(uint32_t screen, CharSelect* state) {
    FrameSetMouseFlags(screen, 0, 0xFFFFFFFF);
    for (const auto& button : SELECT_BUTTONS) {
        uint32_t id = FrameCreate(screen, button.style, button.code, UiCtlBtnProc, nullptr, button.name);
        CtlBtnSetCodedText(id, TextEncode(button.text));
    }
    uint32_t status = FrameCreate(screen, 0, CHILD_STATUS, UiCtlDropListProc, nullptr, L"StatusOverride");
    for (const auto& choice : ONLINE_STATUSES)
        CtlDropListAddItem(status, TextEncode(choice.text), choice.status);
    // The first item, which carries status 1.
    CtlDropListSetSelection(status, 0);
    uint32_t selector = FrameCreate(screen, 0, CHILD_SELECTOR, UiCharSelectorProc, nullptr, L"Selector");
    FrameSetDepth(selector, -1);
    uint32_t sort = FrameCreate(screen, SORT_STYLE, CHILD_SORT, UiCharSortProc, nullptr, L"Sort");
    FrameSetDepth(sort, SORT_DEPTH);
    uint32_t slotCount = FrameCreate(screen, SLOT_COUNT_STYLE, CHILD_SLOT_COUNT, CtlTextProc, nullptr, L"SlotCount");
    CtlTextSetTextStyle(slotCount, SLOT_COUNT_TEXT_STYLE);
    FrameLoadForm(screen, UI_FORM_UI_CHAR_SELECT);
    FrameSubscribe(screen, FRAME_MSG_APP);
    state->m_selectedChar[0] = 0;
    int32_t order = PrefGetEnum(UI_CHAR_SORT_PREF);
    // A negative preference falls back to the slot order. A value above the known orders is let
    // through, and ApplySortOrder treats it as the slot order too.
    Rebuild(screen, state, order < 0 ? UI_CHAR_SORT_SLOT_ORDER : uint32_t(order));
    FrameFadeOpacity(screen, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    // With no characters there is nothing to choose from, so the screen goes on to creation as if
    // the button had been clicked.
    if (!state->m_charCount)
        CtlBtnPress(Child(screen, CHILD_CREATE));
}

}  // namespace

uint32_t UiCharSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t screen = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        *hdr->param = MemNewObject<CharSelect>(__FILE__, __LINE__);
        // The state is stored in the frame's parameter before this call, because creating children
        // can send this procedure messages that read it.
        SelectCreate(screen, State(hdr));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(State(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_ENABLE:
        // An enable message can come while there is no state, before it is made or after destroy
        // has set the parameter to null.
        if (State(hdr))
            UpdateButtons(screen, *State(hdr));
        break;
    // The selector follows the screen's visibility; `data` is used as a flag here, not as a
    // pointer to read from.
    case FRAME_MSG_SHOW: FrameShow(Child(screen, CHILD_SELECTOR), data != nullptr); break;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & (1u << HEADER_LAYER))
            UiArtDrawHeader(screen, Vec2{draw.windowWidth, draw.windowHeight}, HEADER_LAYER);
        break;
    }
    case FRAME_MSG_NOTIFY: OnNotify(screen, State(hdr), *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_APP: OnApp(screen, State(hdr), *static_cast<const FrameMsgApp*>(data)); return 0;
    case SELECT_MSG_GET_INDEX: *static_cast<int32_t*>(result) = State(hdr)->m_selectorIndex; return 0;
    case SELECT_MSG_SELECT_QUIET: Select(screen, State(hdr), static_cast<const wchar_t*>(data), false); return 0;
    case SELECT_MSG_PLAY:
        Select(screen, State(hdr), static_cast<const wchar_t*>(data), false);
        // Pressing the button leads through OnNotify to Play, so the restrictions apply here just
        // as they do to a click.
        CtlBtnPress(Child(screen, CHILD_PLAY));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
