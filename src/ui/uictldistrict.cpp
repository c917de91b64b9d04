// The district control of uictldistrict.h.
#include "ui/uictldistrict.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/mission/missioncli.h"
#include "client/party/partycliui.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctldroplist.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gameterritory.h"
#include "engine/text/text.h"
#include "ui/uictldistrictint.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uidistrictcountscontext.h"
#include "ui/uigame.h"
#include "ui/uilanguage.h"
#include "ui/uitravel.h"

namespace {

const uint32_t DISTRICT_CHILD_LIST = 0;
const uint32_t CHILD_SELECTION_DIALOG = 1;
const uint32_t DISTRICT_CHILD_CONFIRM = 2;
const uint32_t DISTRICT_LIST_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const float DISTRICT_DROP_HEIGHT = 150;
const uint32_t DISTRICT_DIALOG_STYLE = FRAME_STYLE_MODAL;
const uint32_t DISTRICT_DIALOG_STYLE_TRAVEL = 0x1000;
const uint32_t DISTRICT_CONFIRM_STYLE = 0x254000;
const uint32_t DISTRICT_TEXT_MORE = 68165;
const uint32_t DISTRICT_TEXT_CONFIRM = 1144;
const uint32_t DISTRICT_TEXT_CONFIRM_YES = 25;
const uint32_t DISTRICT_TEXT_CONFIRM_NO = 26;
const uint32_t DISTRICT_MOUSE_ALL = 0x3F;
// The item value of the entry that opens the selection dialog. DistrictOnChosen relies on
// IUiDistrictEntryFromValue turning it back into kind DISTRICT_ENTRY_MORE.
const uint32_t DISTRICT_MORE_VALUE = 0x07122000;
// Maps of this type are played by every territory together.
const uint32_t DISTRICT_MAP_TYPE_SHARED = 19;
// The last visited non-international district, kept with the account.
const uint32_t DISTRICT_PREF_LAST_LANGUAGE = 5;
const uint32_t DISTRICT_PREF_LAST_TERRITORY = 6;
// The territories tried by DistrictAddElsewhere. It stops at the first that qualifies and keeps
// only the fact that one was found, so the order does not change the result.
const int32_t DISTRICT_WALK[] = {0, 2, 1, 4, 3, 6, 5, -2};

// MISSIONS as the mission marks a key that is not set. DistrictKeyIsValid refuses it, so once a
// real district has been set, current does not return to this value.
const UiDistrictKey DISTRICT_KEY_NONE = {MISSIONS, DISTRICT_TERRITORY_NONE, DISTRICT_LANGUAGE_NONE,
                                         DISTRICT_INSTANCE_NONE};

// Bit numbers within waitFlags, not masks; WAIT_TYPES is the bound that DistrictSetWait checks.
enum DistrictWait : uint32_t {
    WAIT_COUNTS,
    WAIT_TRAVEL,
    WAIT_DIALOG,
    WAIT_CONFIRM,
    WAIT_TYPES
};

// Holds two keys: current is what UI_CTL_DISTRICT_MSG_SET last delivered, shown is what the list
// displays. They differ while a choice waits for the dialog, the confirmation or the journey, and
// a refusal is undone by showing current again.
struct DistrictControl {
    uint32_t frameId;
    UiDistrictKey current;
    UiDistrictKey shown;
    // The list is disabled while this is not zero.
    uint32_t waitFlags;
};

bool DistrictKeysEqual(const UiDistrictKey& a, const UiDistrictKey& b) {
    return a.mission == b.mission && a.territory == b.territory && a.language == b.language &&
           a.instance == b.instance;
}

// Usable only between create and destroy, while the slot holds the control.
DistrictControl* DistrictFrom(const FrameMsgHdr* hdr) {
    auto* control = static_cast<DistrictControl*>(*hdr->param);
    ASSERT_MSG(control, "ptr");
    return control;
}

uint32_t DistrictList(const DistrictControl& control) {
    return FrameGetChild(control.frameId, DISTRICT_CHILD_LIST);
}

bool DistrictTravels(const DistrictControl& control) {
    return FrameTestStyles(control.frameId, UI_CTL_DISTRICT_STYLE_TRAVEL) != 0;
}

// Worked out anew from both conditions, so the end of a wait does not enable the list of a
// disabled control, and enabling the control does not cut a wait short.
void DistrictEnableList(const DistrictControl& control) {
    FrameEnable(DistrictList(control), FrameIsEnabled(control.frameId) && !control.waitFlags);
}

void DistrictSetWait(DistrictControl* control, uint32_t type, bool on) {
    ASSERT_MSG(type < WAIT_TYPES, "waitType < WAIT_TYPES");
    // The list is touched only when the first wait begins or the last one ends. Adding WAIT_TRAVEL
    // to WAIT_COUNTS takes the flags from 1 to 3 and changes nothing in the list.
    const bool waited = control->waitFlags != 0;
    if (on)
        control->waitFlags |= 1u << type;
    else
        control->waitFlags &= ~(1u << type);
    if (waited != (control->waitFlags != 0))
        DistrictEnableList(*control);
}

void DistrictAdd(uint32_t list, const IUiDistrictEntry& entry) {
    const wchar_t* name = IUiDistrictName(entry.territory, entry.language);
    CtlDropListAddItem(list, IUiDistrictEntryText(entry, name), IUiDistrictEntryValue(entry));
}

// A server may count thousands of districts: their common name is made once.
void DistrictAddNumbers(uint32_t list, const UiDistrictKey& current, uint32_t count) {
    const wchar_t* name = IUiDistrictName(current.territory, current.language);
    // Numbers start at 1 because instance 0 stands for any district of the language. A count of 0
    // adds nothing.
    for (uint32_t number = 1; number <= count; ++number) {
        const IUiDistrictEntry entry = {DISTRICT_ENTRY_NUMBERED, current.territory, current.language, number};
        CtlDropListAddItem(list, IUiDistrictEntryText(entry, name), IUiDistrictEntryValue(entry));
    }
}

// Instance 0 becomes a language entry, any other instance a numbered one.
IUiDistrictEntry DistrictEntryOf(const UiDistrictKey& key) {
    return {key.instance ? DISTRICT_ENTRY_NUMBERED : DISTRICT_ENTRY_LANGUAGE, key.territory, key.language,
            key.instance};
}

bool DistrictOffers(int32_t territory, int32_t language) {
    // A language counts as offered if GameTerritoryLanguage gives the same one back. The sign is
    // tested first, since the casts would turn a negative language into a huge number.
    return language >= 0 && GameTerritoryLanguage(uint32_t(territory), uint32_t(language)) == uint32_t(language);
}

// Whether the territory offers a district other than the current territory and language.
bool DistrictOffersOther(int32_t territory, const UiDistrictKey& current) {
    uint32_t count = 0;
    const uint32_t* languages = GameTerritoryGetLanguages(uint32_t(territory), &count);
    for (uint32_t i = 0; i < count; ++i) {
        // In another territory any language will do; in the current one it must differ from the
        // current language.
        if (territory != current.territory || int32_t(languages[i]) != current.language)
            return true;
    }
    return false;
}

// Back from the international district, the player is offered the one last visited, or home.
IUiDistrictEntry DistrictWayHome(int32_t home, uint32_t textLanguage) {
    const uint32_t territory = PrefGetValue(DISTRICT_PREF_LAST_TERRITORY);
    const uint32_t language = PrefGetValue(DISTRICT_PREF_LAST_LANGUAGE);
    // The stored values are checked against their ranges before they are used, and the territory
    // must still match the player's home and still offer that language. If one of these fails, the
    // home territory in the text language is used.
    if (territory < TERRITORIES && language < DISTRICT_COUNT_LANGUAGES &&
        GameTerritoryMatch(home, int32_t(territory)) && DistrictOffers(int32_t(territory), int32_t(language)))
        return {DISTRICT_ENTRY_LANGUAGE, int32_t(territory), int32_t(language), 0};
    return {DISTRICT_ENTRY_LANGUAGE, home, int32_t(GameTerritoryLanguage(uint32_t(home), textLanguage)), 0};
}

// The entries that lead out of the current territory: the international district or the way back
// from it, and the selection dialog.
void DistrictAddElsewhere(uint32_t list, const UiDistrictKey& current, int32_t home, uint32_t textLanguage) {
    if (ConstMissionGetClientData(current.mission)->kind == DISTRICT_MAP_TYPE_SHARED &&
        GameTerritoryMatch(home, TERRITORY_INTERNATIONAL))
        return;
    // An entry that leads elsewhere makes sense only if some matching territory has another
    // district to offer; otherwise not even the selection dialog is listed.
    bool found = false;
    for (int32_t territory : DISTRICT_WALK) {
        if (GameTerritoryMatch(home, territory) && DistrictOffersOther(territory, current)) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    // This test and the next exclude each other, so the list gets the way to the international
    // district or the way back, not both.
    if (current.territory != TERRITORY_INTERNATIONAL && GameTerritoryMatch(home, TERRITORY_INTERNATIONAL)) {
        const int32_t language = int32_t(GameTerritoryLanguage(uint32_t(TERRITORY_INTERNATIONAL), 0));
        DistrictAdd(list, {DISTRICT_ENTRY_LANGUAGE, TERRITORY_INTERNATIONAL, language, 0});
    }
    if (current.territory == TERRITORY_INTERNATIONAL)
        DistrictAdd(list, DistrictWayHome(home, textLanguage));
    CtlDropListAddItem(list, TextEncode(DISTRICT_TEXT_MORE), DISTRICT_MORE_VALUE);
}

// Searches from the last entry: the first match from the end is selected.
bool DistrictSelectEntry(uint32_t list, const IUiDistrictEntry& wanted) {
    ASSERT(wanted.kind <= DISTRICT_ENTRY_NUMBERED);
    // The decrement inside the condition makes the unsigned index run from count - 1 down to 0:
    // three items are visited as 2, 1, 0, and an empty list not at all.
    for (uint32_t index = CtlDropListGetCount(list); index-- > 0;) {
        const IUiDistrictEntry entry = IUiDistrictEntryFromValue(CtlDropListGetItemValue(list, index));
        bool match = false;
        if (wanted.kind == DISTRICT_ENTRY_MORE)
            match = entry.kind == DISTRICT_ENTRY_MORE;
        else if (entry.kind != DISTRICT_ENTRY_MORE && entry.territory == wanted.territory &&
                 entry.language == wanted.language)
            match = wanted.kind != DISTRICT_ENTRY_NUMBERED || entry.number == wanted.number;
        if (match) {
            CtlDropListSetSelection(list, index);
            return true;
        }
    }
    return false;
}

// Refills the list from current, shown and the known counts. The order is the current language,
// its numbers, extra entries for keys the numbers do not cover, other languages of the territory,
// then the ways out of it. DistrictSelectEntry needs an entry for both keys, which is why the
// extra ones are added.
void DistrictRebuild(const DistrictControl& control) {
    const uint32_t list = DistrictList(control);
    const UiDistrictKey& current = control.current;
    const UiDistrictKey& shown = control.shown;
    IUiDistrictEntry remembered = {DISTRICT_ENTRY_NONE, 0, 0, 0};
    const uint32_t selection = CtlDropListGetSelection(list);
    // The selection is decoded before the list is cleared, because its index means nothing in the
    // refilled list.
    if (selection != CTL_DROPLIST_INDEX_NULL)
        remembered = IUiDistrictEntryFromValue(CtlDropListGetItemValue(list, selection));
    const uint32_t textLanguage = UiGetLanguageForUse(UI_LANGUAGE_USE_TEXT);
    const int32_t home = GcGetHomeTerritory();
    CtlDropListClear(list);

    DistrictAdd(list, {DISTRICT_ENTRY_LANGUAGE, current.territory, current.language, 0});
    const uint32_t count = IUiDistrictCount(current.mission, current.territory, current.language);
    DistrictAddNumbers(list, current, count);
    // With a count of 3 and a current instance of 5, the loop above made 1 to 3, so 5 gets its own
    // entry. Instance 2 is already there, and instance 0 is the language entry.
    if (current.instance > count)
        DistrictAdd(list, DistrictEntryOf(current));
    // The same for the displayed key: it is added if it has another territory or language, or a
    // number beyond the count that was not just added for current. A mission of MISSIONS means
    // nothing has been displayed yet.
    if (shown.mission != MISSIONS &&
        (shown.territory != current.territory || shown.language != current.language ||
         (shown.instance > count && shown.instance != current.instance)))
        DistrictAdd(list, DistrictEntryOf(shown));
    uint32_t languageCount = 0;
    const uint32_t* languages = GameTerritoryGetLanguages(uint32_t(current.territory), &languageCount);
    for (uint32_t i = 0; i < languageCount; ++i) {
        const int32_t language = int32_t(languages[i]);
        // Within the territory only language 0 and the player's text language are listed directly.
        // The current language already has the first entry.
        if (language != current.language && (language == 0 || uint32_t(language) == textLanguage))
            DistrictAdd(list, {DISTRICT_ENTRY_LANGUAGE, current.territory, language, 0});
    }
    DistrictAddElsewhere(list, current, home, textLanguage);

    // A rebuild keeps the user's selection if an entry for it still exists, and falls back to
    // current otherwise.
    if (remembered.kind != DISTRICT_ENTRY_NONE && DistrictSelectEntry(list, remembered))
        return;
    const bool entryWasFound = DistrictSelectEntry(list, DistrictEntryOf(current));
    // Holds because an entry for current was added above, whether it is a language or a number.
    ASSERT(entryWasFound);
}

void DistrictShowKey(DistrictControl* control, const UiDistrictKey& key) {
    if (DistrictKeysEqual(key, control->shown))
        return;
    // Set before the rebuild, which reads shown to decide whether the key needs an entry of its
    // own.
    control->shown = key;
    DistrictRebuild(*control);
    // The rebuild tries to restore the old selection, so the new key has to be selected
    // afterwards.
    const bool entryWasFound = DistrictSelectEntry(DistrictList(*control), DistrictEntryOf(key));
    ASSERT(entryWasFound);
}

// The server may send any words as the district: only a key the list can show is taken.
bool DistrictKeyIsValid(const UiDistrictKey& key) {
    return key.mission < MISSIONS && IUiDistrictTerritoryIsValid(key.territory) && key.language >= 0 &&
           key.language < DISTRICT_LANGUAGE_NONE && key.instance <= DISTRICT_INSTANCE_MAX;
}

// Takes the district the owner reports. A repeated key changes nothing, and one that fails the
// check is logged and leaves current as it was.
void DistrictSetCurrent(DistrictControl* control, const UiDistrictKey& key) {
    if (DistrictKeysEqual(key, control->current))
        return;
    if (!DistrictKeyIsValid(key)) {
        LogMsg(1, "Ui: district of map %u, territory %d, language %d, number %u ignored", key.mission, key.territory,
               key.language, key.instance);
        return;
    }
    control->current = key;
    const uint32_t list = DistrictList(*control);
    CtlDropListClose(list);
    DistrictRebuild(*control);
    // While the list is disabled, shown is left alone, so a choice still waiting for an answer
    // stays on display even though current has moved on.
    if (FrameIsEnabled(list))
        DistrictShowKey(control, key);
}

// A district without anybody in it is asked for as any district of its language.
UiDistrictKey DistrictToAskFor(UiDistrictKey key) {
    // The key is a copy, so clearing its number does not alter the caller's choice.
    if (IUiDistrictIsEmpty(key.mission, key.territory, key.language))
        key.instance = 0;
    return key;
}

void DistrictNotifyParent(const DistrictControl& control, const UiDistrictKey& chosen) {
    UiDistrictKey key = DistrictToAskFor(chosen);
    // The parent gets the address of a local, so it must copy the key before the call returns.
    FrameNotify(control.frameId, UI_CTL_DISTRICT_NOTIFY_CHOSEN, reinterpret_cast<uintptr_t>(&key), nullptr);
}

// The list stays disabled until the journey is answered one way or another.
void DistrictRequestTravel(DistrictControl* control, const UiDistrictKey& chosen) {
    const UiDistrictKey key = DistrictToAskFor(chosen);
    UiMsgTravelToMap travel = {key.mission, key.territory, key.language, key.instance};
    FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &travel, 0);
    DistrictSetWait(control, WAIT_TRAVEL, true);
}

// The number counts too: a player in district 3 who picks the entry for any district (instance 0)
// is not where the key points, and is asked to confirm.
bool DistrictIsWherePlayerIs(const UiDistrictKey& key) {
    const UiDistrictKey here = {MissionCliGetMapId(), GcGetTerritory(), int32_t(MissionCliGetDistrictLanguage()),
                                uint32_t(MissionCliGetDistrict())};
    return DistrictKeysEqual(key, here);
}

void DistrictOpenDialog(DistrictControl* control, const UiDistrictKey& key) {
    // One dialog at a time. WAIT_DIALOG keeps the list disabled until the dialog is accepted or
    // cancelled.
    ASSERT_MSG(!FrameGetChild(control->frameId, CHILD_SELECTION_DIALOG),
               "!FrameGetChild(m_frameId, CHILD_SELECTION_DIALOG)");
    const uint32_t style = DISTRICT_DIALOG_STYLE | (DistrictTravels(*control) ? DISTRICT_DIALOG_STYLE_TRAVEL : 0);
    const uint32_t dialog =
        FrameCreate(control->frameId, style, CHILD_SELECTION_DIALOG, UiCtlDistrictSelectProc, nullptr, nullptr);
    // A copy is sent because the message data is not const.
    UiDistrictKey load = key;
    FrameSendMessage(dialog, UI_CTL_DISTRICT_MSG_SET, &load, nullptr);
    DistrictSetWait(control, WAIT_DIALOG, true);
}

// Takes no key: DistrictShowKey has already stored the choice in shown, and DistrictOnConfirm
// reads it from there.
void DistrictConfirm(DistrictControl* control) {
    DlgMsgCreate create = {TextEncode(DISTRICT_TEXT_CONFIRM)};
    const uint32_t box =
        FrameCreate(control->frameId, DISTRICT_CONFIRM_STYLE, DISTRICT_CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(DISTRICT_TEXT_CONFIRM_YES)), nullptr);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(DISTRICT_TEXT_CONFIRM_NO)), nullptr);
    DistrictSetWait(control, WAIT_CONFIRM, true);
}

// The list is closed as soon as it reports opening, so that it does not show outdated numbers.
// With current counts it is rebuilt and opened again at once; otherwise counts are requested and
// DistrictOnCounts opens it when they arrive.
void DistrictOnOpening(DistrictControl* control) {
    const uint32_t list = DistrictList(*control);
    CtlDropListClose(list);
    // No district has been set yet, so there is nothing to ask counts for and the list stays
    // closed.
    if (control->current.mission == MISSIONS)
        return;
    const uint32_t found = DistrictCountsFind(control->current.mission, control->current.territory);
    switch (found) {
    case DISTRICT_COUNTS_NONE:
    case DISTRICT_COUNTS_STALE:
        DistrictCountsRequest(control->current.mission, control->current.territory);
        DistrictSetWait(control, WAIT_COUNTS, true);
        break;
    case DISTRICT_COUNTS_CURRENT:
        // Rebuilt before opening, since the counts may have changed after the last fill.
        DistrictRebuild(*control);
        CtlDropListOpen(list);
        break;
    default: ASSERT_NO_SWITCH_CASE(found); break;
    }
}

void DistrictOnChosen(DistrictControl* control, uint32_t index) {
    if (index == CTL_DROPLIST_INDEX_NULL)
        return;
    const IUiDistrictEntry entry = IUiDistrictEntryFromValue(CtlDropListGetItemValue(DistrictList(*control), index));
    const UiDistrictKey& current = control->current;
    // Right as it stands for a language entry; the switch below adjusts the other two kinds.
    UiDistrictKey key = {current.mission, entry.territory, entry.language, 0};
    switch (entry.kind) {
    case DISTRICT_ENTRY_LANGUAGE: break;
    // This entry stands for no district, so the dialog starts from the current territory and
    // language.
    case DISTRICT_ENTRY_MORE: key = {current.mission, current.territory, current.language, 0}; break;
    case DISTRICT_ENTRY_NUMBERED: key.instance = entry.number; break;
    default: ASSERT_NO_SWITCH_CASE(entry.kind); return;
    }
    // Comes before the branches because DistrictConfirm depends on shown holding the choice.
    DistrictShowKey(control, key);
    // Without the travel style the parent decides what to do with the choice. With it the player
    // is asked first, and choosing the district the player is already in does nothing more.
    if (entry.kind == DISTRICT_ENTRY_MORE)
        DistrictOpenDialog(control, key);
    else if (!DistrictTravels(*control))
        DistrictNotifyParent(*control, key);
    else if (!DistrictIsWherePlayerIs(key))
        DistrictConfirm(control);
}

// The key is read only for ACCEPTED and CHANGED; a cancelled dialog needs none.
void DistrictOnDialog(DistrictControl* control, uint32_t notifyId, const UiDistrictKey* key) {
    switch (notifyId) {
    case UI_CTL_DISTRICT_SELECT_NOTIFY_ACCEPTED:
        DistrictSetWait(control, WAIT_DIALOG, false);
        if (DistrictTravels(*control))
            DistrictRequestTravel(control, *key);
        else
            DistrictNotifyParent(*control, *key);
        break;
    case UI_CTL_DISTRICT_SELECT_NOTIFY_CANCELLED:
        DistrictSetWait(control, WAIT_DIALOG, false);
        // Drops whatever CHANGED put on display while the dialog was open.
        DistrictShowKey(control, control->current);
        break;
    // Follows the selection in the dialog; the wait goes on, so the list stays disabled.
    case UI_CTL_DISTRICT_SELECT_NOTIFY_CHANGED: DistrictShowKey(control, *key); break;
    default: break;
    }
}

// Button 6 carries the yes text and button 4 the no text; other notifications leave the wait in
// place.
void DistrictOnConfirm(DistrictControl* control, uint32_t notifyId) {
    if (notifyId == DLGMSG_NOTIFY_BUTTON_6) {
        DistrictSetWait(control, WAIT_CONFIRM, false);
        // The key comes from shown, set when the entry was chosen. The travel wait then takes over
        // from the confirmation wait.
        DistrictRequestTravel(control, control->shown);
    } else if (notifyId == DLGMSG_NOTIFY_BUTTON_4) {
        DistrictSetWait(control, WAIT_CONFIRM, false);
        DistrictShowKey(control, control->current);
    }
}

// The meaning of value depends on the child: an item index from the list, a pointer to a key from
// the dialog.
void DistrictOnNotify(DistrictControl* control, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case DISTRICT_CHILD_LIST:
        if (note.notifyId == CTL_DROPLIST_NOTIFY_OPENED)
            DistrictOnOpening(control);
        else if (note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
            DistrictOnChosen(control, uint32_t(note.value));
        break;
    case CHILD_SELECTION_DIALOG:
        DistrictOnDialog(control, note.notifyId, reinterpret_cast<const UiDistrictKey*>(note.value));
        break;
    case DISTRICT_CHILD_CONFIRM: DistrictOnConfirm(control, note.notifyId); break;
    default: break;
    }
}

void DistrictOnCounts(DistrictControl* control, const UiMsgDistrictCounts& counts) {
    // Counts may be for another map or territory, or may arrive when this control did not ask.
    // Without the wait test the list would drop open although nobody clicked it.
    if (counts.map != control->current.mission || counts.territory != control->current.territory ||
        !(control->waitFlags & (1u << WAIT_COUNTS)))
        return;
    // Ending the wait comes first, so that the list can be enabled again before it is opened.
    DistrictSetWait(control, WAIT_COUNTS, false);
    DistrictRebuild(*control);
    CtlDropListOpen(DistrictList(*control));
}

// The journey was refused or cancelled, so the display goes back to current. Clearing a wait that
// is not set has no effect on the list.
void DistrictOnTravelOver(DistrictControl* control) {
    DistrictSetWait(control, WAIT_TRAVEL, false);
    DistrictShowKey(control, control->current);
}

void DistrictCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* control = MemNewObject<DistrictControl>(__FILE__, __LINE__);
    *control = {hdr->frameId, DISTRICT_KEY_NONE, DISTRICT_KEY_NONE, 0};
    *hdr->param = control;
    FrameSetMouseFlags(hdr->frameId, 0, DISTRICT_MOUSE_ALL);
    // Created after the slot is filled, because the notification and layout handlers reach the
    // control through DistrictFrom, which asserts on an empty slot.
    const uint32_t list =
        FrameCreate(hdr->frameId, DISTRICT_LIST_STYLE, DISTRICT_CHILD_LIST, UiCtlDropListProc, nullptr, nullptr);
    CtlDropListSetDropHeight(list, DISTRICT_DROP_HEIGHT);
    // Brings the new list in line with the frame's enabled state, as no wait is set yet.
    DistrictEnableList(*control);
    // Each of these has a case in UiCtlDistrictProc; they end a wait for counts or for a journey.
    for (uint32_t message :
         {UI_MSG_PARTY_REFUSED, UI_MSG_PARTY_ENGAGED_CHANGED, UI_MSG_DISTRICT_COUNTS_CHANGED, UI_MSG_TRAVEL_CANCELLED})
        FrameSubscribe(hdr->frameId, message);
}

void DistrictLayout(const FrameMsgHdr* hdr, const FrameMsgLayout& layout) {
    const uint32_t list = DistrictList(*DistrictFrom(hdr));
    Vec2 size = {0, 0};
    // The list gives its own size for the client width. The height is kept, and the width is
    // stretched only with the fill style.
    FrameMeasure(&size, list, {layout.clientWidth, 0});
    if (hdr->style & UI_CTL_DISTRICT_STYLE_FILL_WIDTH)
        size.x = layout.clientWidth;
    FrameSetRect(list, {0, 0}, size);
}

}  // namespace

uint32_t UiCtlDistrictProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: DistrictCreate(hdr); break;
    case FRAME_MSG_DESTROY:
        // The slot is cleared after the delete, so FrameDefProc, which still runs for this
        // message, finds it empty instead of dangling.
        MemDeleteObject(DistrictFrom(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_ENABLE: DistrictEnableList(*DistrictFrom(hdr)); break;
    case FRAME_MSG_NOTIFY: DistrictOnNotify(DistrictFrom(hdr), *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_LAYOUT: DistrictLayout(hdr, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The control asks for the whole available width with or without the fill style; only the
        // height comes from the list.
        Vec2 size = {0, 0};
        FrameMeasure(&size, DistrictList(*DistrictFrom(hdr)), {measure.availWidth, 0});
        *measure.result = {measure.availWidth, size.y};
        return 0;
    }
    case UI_CTL_DISTRICT_MSG_SET: DistrictSetCurrent(DistrictFrom(hdr), *static_cast<const UiDistrictKey*>(data)); return 0;
    case UI_MSG_DISTRICT_COUNTS_CHANGED:
        DistrictOnCounts(DistrictFrom(hdr), *static_cast<const UiMsgDistrictCounts*>(data));
        break;
    case UI_MSG_PARTY_REFUSED:
    case UI_MSG_TRAVEL_CANCELLED: DistrictOnTravelOver(DistrictFrom(hdr)); break;
    case UI_MSG_PARTY_ENGAGED_CHANGED:
        // Only the value 0 ends the wait; other values leave the journey pending.
        if (*static_cast<const uint32_t*>(data) == 0)
            DistrictOnTravelOver(DistrictFrom(hdr));
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
