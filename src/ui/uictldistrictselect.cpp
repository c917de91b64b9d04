// The district selection dialog of uictldistrict.h: region, language and district number lists.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gameterritory.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictldistrictint.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uidistrictcountscontext.h"

namespace {

// Lets the player pick a region, a language and a district number, and reports the choice as a
// district key. The lists hold the choice and each depends on the one before, so they are filled
// in the order regions, languages, numbers, and the key is read back from their selections. A
// DistrictSelect in the frame parameter adds the mission, column widths and a waiting flag.
// Opening the number list may first request counts; the lists then stay disabled until the counts
// message reopens it. Accepting or cancelling notifies first and destroys the frame last.
const uint32_t SELECT_CHILD_ACCEPT = 0;
const uint32_t SELECT_CHILD_CANCEL = 1;
const uint32_t SELECT_CHILD_NUMBERS = 2;
const uint32_t SELECT_CHILD_LANGUAGES = 3;
const uint32_t SELECT_CHILD_REGIONS = 4;
const uint32_t SELECT_COLUMNS = 3;  // numbers, languages, regions
const uint32_t SELECT_ACCEPT_STYLE = 0x24300;
const uint32_t SELECT_CANCEL_STYLE = 0x22300;
const uint32_t SELECT_LIST_STYLE = 0x300;
const uint32_t SELECT_STYLE_TRAVEL = 0x1000;
const uint32_t SELECT_TEXT_TRAVEL = 687;
const uint32_t SELECT_TEXT_ACCEPT = 35;
const uint32_t SELECT_TEXT_CANCEL = 24;
const uint32_t SELECT_TEXT_INTERNATIONAL = 3;
const uint32_t SELECT_TEXT_ANY = 68155;
const uint32_t SELECT_TEXT_NUMBER = 68157;
const float SELECT_DROP_HEIGHT = 150;
const uint32_t SELECT_DLG_THIN = 0x20;
const uint32_t SELECT_PLACE_BUTTONS = 0x89;
const uint32_t SELECT_PLACE_COLUMN = 0x98;
const uint32_t SELECT_PLACE_REST = 0x30;
// Order of the entries in the region list. The numbers are region indexes and become the item
// values, so reordering them moves entries without changing what a selection means.
const uint32_t SELECT_REGION_ORDER[DISTRICT_REGIONS] = {0, 4, 3, 1, 2, 5};
// Upper bound of the languages listed from a 32-bit mask, so it must not exceed 32.
const int32_t SELECT_LANGUAGES = 18;

// State of one dialog: allocated in SelectCreate, kept in the frame parameter and freed on the
// destroy message.
struct DistrictSelect {
    uint32_t frameId;
    // Index 0 is the numbers column, 1 languages and 2 regions, the order SelectMeasure and
    // SelectLayout rely on.
    float columnWidths[SELECT_COLUMNS];
    // Holds MISSIONS until SelectLoad stores a real mission; SelectAccept asserts that this has
    // happened.
    uint32_t mission;
    // Set from the request for counts until SelectOnCounts takes the answer; SelectEnableLists
    // disables the lists while it is set.
    bool m_waitingForDistrictCountUpdate;
};

DistrictSelect* SelectFrom(const FrameMsgHdr* hdr) {
    auto* select = static_cast<DistrictSelect*>(*hdr->param);
    ASSERT_MSG(select, "ptr");
    return select;
}

uint32_t SelectChild(const DistrictSelect& select, uint32_t code) {
    return FrameGetChild(select.frameId, code);
}

// Returns `none` when nothing is selected. The caller supplies that value because 0 is a real one
// here: it can be region 0, language 0 or the entry for any district.
uint32_t SelectedValue(const DistrictSelect& select, uint32_t code, uint32_t none) {
    const uint32_t list = SelectChild(select, code);
    const uint32_t index = CtlDropListGetSelection(list);
    return index == CTL_DROPLIST_INDEX_NULL ? none : CtlDropListGetItemValue(list, index);
}

// Selects the entry of `value`; false when there is none.
bool SelectValue(uint32_t list, uint32_t value) {
    for (uint32_t index = 0; index < CtlDropListGetCount(list); ++index) {
        if (CtlDropListGetItemValue(list, index) == value) {
            CtlDropListSetSelection(list, index);
            return true;
        }
    }
    return false;
}

// Finds the territory behind a region and a listed language, the reverse of IUiDistrictRegion, and
// must change together with it. Region 3 covers three territories, so the language decides there:
// 1 gives territory 1, 6 gives 3, 8 gives 4, and another language gives none. The other regions
// need no such choice, but a missing language still yields none.
int32_t SelectTerritoryOf(uint32_t region, int32_t language) {
    if (region >= DISTRICT_REGIONS || language == DISTRICT_LANGUAGE_NONE)
        return DISTRICT_TERRITORY_NONE;
    switch (region) {
    case 0: return 0;
    case 1: return 6;
    case 2: return 5;
    case 3: return language == 1 ? 1 : language == 6 ? 3 : language == 8 ? 4 : DISTRICT_TERRITORY_NONE;
    case 4: return 2;
    case 5: return TERRITORY_INTERNATIONAL;
    default: ASSERT_NO_SWITCH_CASE(region); return DISTRICT_TERRITORY_NONE;
    }
}

// Builds the key from the selections as they stand, so code that clears a list must read the key
// first. The language list holds shown languages; GameTerritoryLanguage turns the selected one
// into the language of the key once the territory is known. Without a territory the language is
// none as well.
UiDistrictKey SelectReadKey(const DistrictSelect& select) {
    const uint32_t region = SelectedValue(select, SELECT_CHILD_REGIONS, DISTRICT_REGIONS);
    const int32_t language = int32_t(SelectedValue(select, SELECT_CHILD_LANGUAGES, uint32_t(DISTRICT_LANGUAGE_NONE)));
    const uint32_t number = SelectedValue(select, SELECT_CHILD_NUMBERS, DISTRICT_INSTANCE_NONE);
    const int32_t territory = SelectTerritoryOf(region, language);
    const int32_t keyLanguage = territory == DISTRICT_TERRITORY_NONE
                                    ? DISTRICT_LANGUAGE_NONE
                                    : int32_t(GameTerritoryLanguage(uint32_t(territory), uint32_t(language)));
    return {select.mission, territory, keyLanguage, number};
}

// A list with fewer than two entries offers no choice and is disabled. It must run again whenever
// an entry count or the waiting flag changes.
void SelectEnableLists(const DistrictSelect& select) {
    for (uint32_t code : {SELECT_CHILD_NUMBERS, SELECT_CHILD_LANGUAGES, SELECT_CHILD_REGIONS}) {
        const uint32_t list = SelectChild(select, code);
        FrameEnable(list, !select.m_waitingForDistrictCountUpdate && CtlDropListGetCount(list) >= 2);
    }
}

// The regions of the territories served with the home territory. The region to select comes from
// the server: one that is not offered leaves the first selected.
void SelectFillRegions(const DistrictSelect& select, uint32_t wanted) {
    const int32_t home = GcGetHomeTerritory();
    // One bit per region, so territories that share a region give a single entry: territories 1, 3
    // and 4 each set bit 3.
    uint32_t regions = 0;
    for (int32_t territory = int32_t(TERRITORIES) - 1; territory >= 0; --territory) {
        if (GameTerritoryMatch(home, territory))
            regions |= 1u << IUiDistrictRegion(territory);
    }
    // Needs its own test because the loop above covers only 0 to TERRITORIES - 1.
    if (GameTerritoryMatch(home, TERRITORY_INTERNATIONAL))
        regions |= 1u << DISTRICT_REGION_INTERNATIONAL;
    const uint32_t list = SelectChild(select, SELECT_CHILD_REGIONS);
    // Read before the list is cleared, since clearing takes the selected item away. With no
    // selection it is DISTRICT_REGIONS, which matches no entry below.
    const uint32_t previous = SelectedValue(select, SELECT_CHILD_REGIONS, DISTRICT_REGIONS);
    CtlDropListClear(list);
    for (uint32_t region : SELECT_REGION_ORDER) {
        if (regions & (1u << region))
            CtlDropListAddItem(list, IUiDistrictRegionName(region), region);
    }
    // The wanted region comes first, then the one selected before. Only when neither is listed
    // does the first entry take over.
    if (SelectValue(list, wanted) || SelectValue(list, previous))
        return;
    LogMsg(1, "Ui: district region %u is not offered", wanted);
    if (CtlDropListGetCount(list))
        CtlDropListSetSelection(list, 0);
}

// Fills the languages of the selected region, so a region must be selected already. Pass
// DISTRICT_LANGUAGE_NONE for no particular wish; the previous language is then kept if the new
// region lists it.
void SelectFillLanguages(const DistrictSelect& select, int32_t wanted) {
    const uint32_t region = SelectedValue(select, SELECT_CHILD_REGIONS, DISTRICT_REGIONS);
    ASSERT_MSG(DISTRICT_REGIONS != region, "DISTRICT_REGIONS != selectedRegion");
    const uint32_t list = SelectChild(select, SELECT_CHILD_LANGUAGES);
    const uint32_t previous = SelectedValue(select, SELECT_CHILD_LANGUAGES, uint32_t(DISTRICT_LANGUAGE_NONE));
    CtlDropListClear(list);
    if (region == DISTRICT_REGION_INTERNATIONAL) {
        uint32_t count = 0;
        const uint32_t* languages = GameTerritoryGetLanguages(uint32_t(TERRITORY_INTERNATIONAL), &count);
        ASSERT_MSG(count, "outpostLanguageCount");
        // The international region gets one entry under a fixed text, with the first language of
        // the territory as its value. SelectShowLanguages hides the list, but SelectReadKey still
        // takes the language from it.
        CtlDropListAddItem(list, TextEncode(SELECT_TEXT_INTERNATIONAL), languages[0]);
    } else {
        const int32_t home = GcGetHomeTerritory();
        // Union of the shown languages of the served territories in this region. For region 3 with
        // territories 1, 3 and 4 served, bits 1, 6 and 8 give 0x142 and three entries, listed in
        // ascending order.
        uint32_t shown = 0;
        for (int32_t territory = 0; territory < int32_t(TERRITORIES); ++territory) {
            if (IUiDistrictRegion(territory) != region || !GameTerritoryMatch(home, territory))
                continue;
            uint32_t count = 0;
            const uint32_t* languages = GameTerritoryGetLanguages(uint32_t(territory), &count);
            for (uint32_t i = 0; i < count; ++i)
                shown |= 1u << IUiDistrictShownLanguage(territory, int32_t(languages[i]));
        }
        for (int32_t language = 0; language < SELECT_LANGUAGES; ++language) {
            if (shown & (1u << language))
                CtlDropListAddItem(list, TextEncode(LangGetName(uint32_t(language))), uint32_t(language));
        }
    }
    ASSERT(CtlDropListGetCount(list));
    if (!SelectValue(list, uint32_t(wanted)) && !SelectValue(list, previous))
        CtlDropListSetSelection(list, 0);
}

// Needs the region and language lists filled and selected, because the count belongs to their
// territory and language. Entry value 0 stands for any district; real numbers start at 1.
void SelectFillNumbers(const DistrictSelect& select, uint32_t wanted) {
    const UiDistrictKey key = SelectReadKey(select);
    ASSERT_MSG(DISTRICT_TERRITORY_NONE != key.territory, "TERRITORIES != selectedTerritory");
    ASSERT_MSG(DISTRICT_LANGUAGE_NONE != key.language, "LANGUAGES != selectedDistrictLanguage");
    const uint32_t list = SelectChild(select, SELECT_CHILD_NUMBERS);
    // The key was read before the clear, so it still carries the number selected until now.
    const uint32_t previous = key.instance;
    CtlDropListClear(list);
    CtlDropListAddItem(list, TextEncode(SELECT_TEXT_ANY), 0);
    const uint32_t count = IUiDistrictCount(select.mission, key.territory, key.language);
    for (uint32_t number = 1; number <= count; ++number)
        CtlDropListAddItem(list, TextEncodeArgs(SELECT_TEXT_NUMBER, TEXT_PARAM_NUM1, number, TEXT_PARAM_END), number);
    // Keeps a wanted district selectable when the known count does not reach it: with count 3 and
    // wanted 5 the values are 0, 1, 2, 3, 5. DISTRICT_INSTANCE_NONE is excluded because it is no
    // district number.
    if (wanted != DISTRICT_INSTANCE_NONE && wanted > count)
        CtlDropListAddItem(list, TextEncodeArgs(SELECT_TEXT_NUMBER, TEXT_PARAM_NUM1, wanted, TEXT_PARAM_END), wanted);
    // A previous number beyond the count is not added back, so after a change of region or
    // language it falls to entry 0, which was added above.
    if (!SelectValue(list, wanted) && !SelectValue(list, previous))
        SelectValue(list, 0);
    // Done last, when all three lists have their final entry counts.
    SelectEnableLists(select);
}

// Hides the language list for the international region. The layout is invalidated only on a real
// change, because the region list takes over the space of a hidden column.
void SelectShowLanguages(const DistrictSelect& select) {
    const bool shown = SelectedValue(select, SELECT_CHILD_REGIONS, DISTRICT_REGIONS) != DISTRICT_REGION_INTERNATIONAL;
    const uint32_t list = SelectChild(select, SELECT_CHILD_LANGUAGES);
    if (FrameIsShown(list) == shown)
        return;
    FrameShow(list, shown);
    FrameInvalidateLayout(select.frameId);
}

// Shows a given key without sending a notification itself. The mission is stored first because
// SelectFillNumbers looks up its count, and each fill reads the selections made by the one before.
// The key's language is converted to its shown form to match the list's values.
void SelectLoad(DistrictSelect* select, const UiDistrictKey& key) {
    select->mission = key.mission;
    SelectFillRegions(*select, IUiDistrictRegion(key.territory));
    SelectFillLanguages(*select, IUiDistrictShownLanguage(key.territory, key.language));
    SelectFillNumbers(*select, key.instance);
    SelectShowLanguages(*select);
}

// The receiver gets a pointer to a local key, so it must take what it needs before the call
// returns.
void SelectNotify(const DistrictSelect& select, uint32_t notifyId) {
    UiDistrictKey key = SelectReadKey(select);
    FrameNotify(select.frameId, notifyId, reinterpret_cast<uintptr_t>(&key), nullptr);
}

// Accepting requires a complete key, and the assertions name the part that is lacking.
void SelectAccept(const DistrictSelect& select) {
    const UiDistrictKey key = SelectReadKey(select);
    ASSERT_MSG(MISSIONS != key.mission, "MISSIONS != district.mission");
    ASSERT_MSG(DISTRICT_TERRITORY_NONE != key.territory, "TERRITORIES != district.territory");
    ASSERT_MSG(DISTRICT_LANGUAGE_NONE != key.language, "LANGUAGES != district.language");
    ASSERT_MSG(DISTRICT_INSTANCE_NONE != key.instance, "(unsigned)-1 != district.instance");
    SelectNotify(select, UI_CTL_DISTRICT_SELECT_NOTIFY_ACCEPTED);
    // Must stay last: the destroy message frees `select`, and the notification needs the lists
    // still alive.
    FrameDestroy(select.frameId);
}

// Runs when the player opens the number list. The list is closed at once, since its entries are
// about to be rebuilt, and opened again when they are up to date.
void SelectOnNumbersOpening(DistrictSelect* select) {
    ASSERT_MSG(!select->m_waitingForDistrictCountUpdate, "!m_waitingForDistrictCountUpdate");
    const uint32_t list = SelectChild(*select, SELECT_CHILD_NUMBERS);
    CtlDropListClose(list);
    const UiDistrictKey key = SelectReadKey(*select);
    // Without current counts the opening is put off: the request is sent, the lists are disabled
    // and SelectOnCounts finishes the job. The disabled lists are what the assertion above relies
    // on.
    if (DistrictCountsFind(key.mission, key.territory) != DISTRICT_COUNTS_CURRENT) {
        DistrictCountsRequest(key.mission, key.territory);
        select->m_waitingForDistrictCountUpdate = true;
        SelectEnableLists(*select);
        return;
    }
    SelectFillNumbers(*select, key.instance);
    CtlDropListOpen(list);
}

// A change passes down the chain: a new region refills languages and numbers, a new language
// refills numbers, and a new number refills nothing. The parent is notified after the refills, so
// the key it gets is consistent.
void SelectOnNotify(DistrictSelect* select, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case SELECT_CHILD_ACCEPT:
        if (note.notifyId == CTLBTN_NOTIFY_CLICK)
            SelectAccept(*select);
        break;
    case SELECT_CHILD_CANCEL:
        if (note.notifyId == CTLBTN_NOTIFY_CLICK) {
            SelectNotify(*select, UI_CTL_DISTRICT_SELECT_NOTIFY_CANCELLED);
            FrameDestroy(select->frameId);
        }
        break;
    case SELECT_CHILD_REGIONS:
        if (note.notifyId != CTL_DROPLIST_NOTIFY_SELECTED)
            break;
        // Languages before numbers, since the number count depends on the language selected here.
        SelectFillLanguages(*select, DISTRICT_LANGUAGE_NONE);
        SelectFillNumbers(*select, DISTRICT_INSTANCE_NONE);
        SelectShowLanguages(*select);
        SelectNotify(*select, UI_CTL_DISTRICT_SELECT_NOTIFY_CHANGED);
        break;
    case SELECT_CHILD_LANGUAGES:
        if (note.notifyId != CTL_DROPLIST_NOTIFY_SELECTED)
            break;
        SelectFillNumbers(*select, DISTRICT_INSTANCE_NONE);
        SelectNotify(*select, UI_CTL_DISTRICT_SELECT_NOTIFY_CHANGED);
        break;
    case SELECT_CHILD_NUMBERS:
        if (note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
            SelectNotify(*select, UI_CTL_DISTRICT_SELECT_NOTIFY_CHANGED);
        else if (note.notifyId == CTL_DROPLIST_NOTIFY_OPENED)
            SelectOnNumbersOpening(select);
        break;
    default: break;
    }
}

// Finishes an opening that waited for counts. Messages for another mission or territory, or ones
// that come when nothing is awaited, are ignored, so the list does not spring open by itself.
void SelectOnCounts(DistrictSelect* select, const UiMsgDistrictCounts& counts) {
    const UiDistrictKey key = SelectReadKey(*select);
    if (counts.map != select->mission || counts.territory != key.territory || !select->m_waitingForDistrictCountUpdate)
        return;
    // Cleared before the refill, because SelectFillNumbers ends in SelectEnableLists, which would
    // otherwise leave the lists disabled when they are opened.
    select->m_waitingForDistrictCountUpdate = false;
    SelectFillNumbers(*select, key.instance);
    CtlDropListOpen(SelectChild(*select, SELECT_CHILD_NUMBERS));
}

uint32_t SelectButton(uint32_t dialog, uint32_t style, uint32_t code, uint32_t text) {
    const uint32_t button =
        FrameCreate(dialog, style, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(text)), nullptr);
    FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
    return button;
}

// The lists start empty and the mission unset; UI_CTL_DISTRICT_MSG_SET must follow to fill them.
// The zero column widths let the first measurement set them.
void SelectCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* select = MemNewObject<DistrictSelect>(__FILE__, __LINE__);
    *select = {hdr->frameId, {0, 0, 0}, MISSIONS, false};
    *hdr->param = select;
    const bool travel = (hdr->style & SELECT_STYLE_TRAVEL) != 0;
    SelectButton(hdr->frameId, SELECT_ACCEPT_STYLE, SELECT_CHILD_ACCEPT, travel ? SELECT_TEXT_TRAVEL : SELECT_TEXT_ACCEPT);
    SelectButton(hdr->frameId, SELECT_CANCEL_STYLE, SELECT_CHILD_CANCEL, SELECT_TEXT_CANCEL);
    for (uint32_t code : {SELECT_CHILD_NUMBERS, SELECT_CHILD_LANGUAGES, SELECT_CHILD_REGIONS})
        FrameCreate(hdr->frameId, SELECT_LIST_STYLE, code, UiCtlDropListProc, nullptr, nullptr);
    CtlDropListSetDropHeight(SelectChild(*select, SELECT_CHILD_NUMBERS), SELECT_DROP_HEIGHT);
    // Delivers the message that ends the wait begun in SelectOnNumbersOpening.
    FrameSubscribe(hdr->frameId, UI_MSG_DISTRICT_COUNTS_CHANGED);
}

void SelectPlaceColumn(uint32_t list, float width, MathRect* rect) {
    FrameMarginsParams params = {};
    params.inputMask = FRAME_MARGINS_WIDTH_MIN;
    params.width = width;
    FrameMarginsPlace(list, SELECT_PLACE_COLUMN, rect, &params);
}

// Returns the height of the taller button and stores the sum of both widths: 100 by 20 and 120 by
// 24 give height 24 and width 220.
float SelectButtonsHeight(const DistrictSelect& select, float* widths) {
    float height = 0;
    *widths = 0;
    for (uint32_t code : {SELECT_CHILD_CANCEL, SELECT_CHILD_ACCEPT}) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, SelectChild(select, code), {0, 0});
        height = size.y > height ? size.y : height;
        *widths += size.x;
    }
    return height;
}

void SelectLayout(const DistrictSelect& select, const FrameMsgLayout& layout) {
    MathRect rect = {0, 0, layout.clientWidth, layout.clientHeight};
    // The buttons are placed in a copy, so that `rect` stays whole for the columns and loses only
    // the button height below.
    MathRect buttons = rect;
    for (uint32_t code : {SELECT_CHILD_CANCEL, SELECT_CHILD_ACCEPT})
        FrameMarginsPlace(SelectChild(select, code), SELECT_PLACE_BUTTONS, &buttons, nullptr);
    float widths = 0;
    FrameMarginsAdjust(SelectButtonsHeight(select, &widths), FRAME_EDGE_BOTTOM, &rect);
    SelectPlaceColumn(SelectChild(select, SELECT_CHILD_NUMBERS), select.columnWidths[0], &rect);
    const uint32_t languages = SelectChild(select, SELECT_CHILD_LANGUAGES);
    // A hidden language list gets no column, which leaves its width to the regions placed last.
    if (FrameIsShown(languages))
        SelectPlaceColumn(languages, select.columnWidths[1], &rect);
    FrameMarginsPlace(SelectChild(select, SELECT_CHILD_REGIONS), SELECT_PLACE_REST, &rect, nullptr);
}

// The columns only grow, so that the dialog does not shrink under the pointer.
Vec2 SelectMeasure(DistrictSelect* select) {
    const uint32_t columns[SELECT_COLUMNS] = {SELECT_CHILD_NUMBERS, SELECT_CHILD_LANGUAGES, SELECT_CHILD_REGIONS};
    float width = 0, height = 0;
    // Hidden languages are measured too, so switching to the international region does not narrow
    // the dialog. If widths of 80, 100 and 90 are followed by 60, 100 and 90, the total stays 270.
    for (uint32_t i = 0; i < SELECT_COLUMNS; ++i) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, SelectChild(*select, columns[i]), {0, 0});
        if (size.x > select->columnWidths[i])
            select->columnWidths[i] = size.x;
        width += select->columnWidths[i];
        height = size.y > height ? size.y : height;
    }
    float buttonWidths = 0;
    const float buttonHeight = SelectButtonsHeight(*select, &buttonWidths);
    return {width > buttonWidths ? width : buttonWidths, height + buttonHeight};
}

}  // namespace

// Frame procedure layered over UiCtlDlgProc. Cases that break go on to FrameDefProc; the base
// query, measuring and setting a key are answered here in full.
uint32_t UiCtlDistrictSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlDlgProc;
        query->baseParam = nullptr;
        // Added to the flags already in the query rather than replacing them.
        query->baseFlags |= SELECT_DLG_THIN;
        return 0;
    }
    case FRAME_MSG_CREATE: SelectCreate(hdr); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(SelectFrom(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: SelectOnNotify(SelectFrom(hdr), *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_LAYOUT: SelectLayout(*SelectFrom(hdr), *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: *static_cast<FrameMsgMeasure*>(data)->result = SelectMeasure(SelectFrom(hdr)); return 0;
    case UI_CTL_DISTRICT_MSG_SET: SelectLoad(SelectFrom(hdr), *static_cast<const UiDistrictKey*>(data)); return 0;
    case UI_MSG_DISTRICT_COUNTS_CHANGED:
        SelectOnCounts(SelectFrom(hdr), *static_cast<const UiMsgDistrictCounts*>(data));
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
