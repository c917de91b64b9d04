// The edit wizard's address page of acteditint.h.
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/account/acteditint.h"
#include "ui/account/actint.h"
#include "ui/uictlborder.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

// The numbers skipped below 12 belong to the labels: ADDRESS_FIELDS gives them 0, 2, 5, 7, 9 and
// 11. FrameGetChild finds a child by its code, so a new child needs one that neither place uses.
enum AddressChild : uint32_t {
    NAME_FIRST_EDIT = 1,
    NAME_LAST_EDIT = 3,
    ADDRESS_EXPLAIN = 4,
    ADDRESS1_EDIT = 6,
    ADDRESS2_EDIT = 8,
    CITY_EDIT = 10,
    POSTAL_EDIT = 12,
    COUNTRY_TEXT = 13,
    COUNTRY_DROPLIST = 14,
    ADDRESS_BORDER = 15,
    ADDRESS_STATUS = 16,
    ADDRESS_HINT = 18,
};

// One row makes a label and its edit field in AddressCreate; chars is the limit handed to
// CtlEditSetMaxCharCount.
struct AddressField {
    uint32_t labelCode;
    const wchar_t* labelName;
    TextId label;
    AddressChild editCode;
    const wchar_t* editName;
    uint32_t chars;
};
const AddressField ADDRESS_FIELDS[] = {
    {0, L"NameFirstText", 45, NAME_FIRST_EDIT, L"NameFirstEdit", 28},
    {2, L"NameLastText", 46, NAME_LAST_EDIT, L"NameLastEdit", 28},
    {5, L"Address1Text", 47, ADDRESS1_EDIT, L"Address1Edit", 32},
    {7, L"Address2Text", 48, ADDRESS2_EDIT, L"Address2Edit", 32},
    {9, L"CityText", 49, CITY_EDIT, L"CityEdit", 28},
    {11, L"PostalText", 50, POSTAL_EDIT, L"PostalEdit", 12},
};
// Fields that must all be filled; of the two address lines one is enough.
const AddressChild REQUIRED_EDITS[] = {NAME_FIRST_EDIT, NAME_LAST_EDIT, CITY_EDIT, POSTAL_EDIT};

const TextId TEXT_EXPLAIN = 44;
const TextId TEXT_COUNTRY = 51;
const TextId TEXT_NO_REGION = 79;
const TextId TEXT_HINT = 43;

// A region's item value is its country index + 1; 0 is "__", none chosen.
const uint32_t REGION_NONE = 0;
// The order counts: a code's index + 1 is its rank, so CA ranks 1 and US 7. FavouredRank compares
// with strcmp, so the spelling must match what ConstCountryGetCode returns, case included.
const char* const FAVOURED_REGIONS[] = {"CA", "FR", "DE", "IT", "ES", "GB", "US"};
const uint32_t FAVOURED_COUNT = sizeof(FAVOURED_REGIONS) / sizeof(FAVOURED_REGIONS[0]);

// The status marks, as the e-mail page's.
HFrameImageList sm_addressMarks;

// Undoes the + 1 of the item value. Without the test for REGION_NONE, 0 - 1 would wrap to
// 4294967295 and be used as a country index.
const char* RegionCode(uint32_t value) {
    return value == REGION_NONE ? "__" : ConstCountryGetCode(value - 1);
}

// The place of a region among the favoured ones, which come first: "__" before all of them.
uint32_t FavouredRank(uint32_t value) {
    if (value == REGION_NONE)
        return 0;
    const char* code = RegionCode(value);
    // A null code ends the loop at once, and the region then ranks with the ordinary ones.
    for (uint32_t i = 0; code && i < FAVOURED_COUNT; ++i) {
        if (!std::strcmp(code, FAVOURED_REGIONS[i]))
            return i + 1;
    }
    // Regions outside the favoured list share rank 8, one past US.
    return FAVOURED_COUNT + 1;
}

// Sort predicate of the droplist, nonzero if A goes before B. Rank decides first and names count
// only within rank 8, so US with rank 7 stands above an ordinary region whatever the two are
// called.
uint32_t RegionBefore(const wchar_t* textA, uint32_t valueA, const wchar_t* textB, uint32_t valueB) {
    uint32_t rankA = FavouredRank(valueA), rankB = FavouredRank(valueB);
    if (rankA != rankB)
        return rankA < rankB;
    // Equal ranks up to 7 mean the same region twice, so neither goes before the other.
    if (rankA <= FAVOURED_COUNT)
        return 0;
    return StrCmpI(textA, textB) < 0;
}

// Counts characters only, so a single space passes as filled.
bool Filled(uint32_t page, uint32_t code) {
    return CtlEditGetTextLength(FrameGetChild(page, code)) != 0;
}

bool IsComplete(uint32_t page) {
    // Fields report changes while the page is still being made; the list comes after them.
    uint32_t list = FrameGetChild(page, COUNTRY_DROPLIST);
    if (!list)
        return false;
    for (AddressChild code : REQUIRED_EDITS) {
        if (!Filled(page, code))
            return false;
    }
    if (!Filled(page, ADDRESS1_EDIT) && !Filled(page, ADDRESS2_EDIT))
        return false;
    // The selection is a position in the list and does not tell the country; the item's value
    // does. The "__" entry can be selected like the others, hence the second test.
    uint32_t selection = CtlDropListGetSelection(list);
    return selection != CTL_DROPLIST_INDEX_NULL && CtlDropListGetItemValue(list, selection) != REGION_NONE;
}

// Works the answer out afresh from the children, keeps no result, and notifies after each check
// even if nothing has changed since the last one.
void AddressCheck(uint32_t page) {
    bool complete = IsComplete(page);
    // The mark is created after the list, so a check made in between finds no mark to set.
    if (uint32_t status = FrameGetChild(page, ADDRESS_STATUS))
        CtlImageListSetImageIndex(status, complete ? ACT_MARK_VALID : ACT_MARK_INVALID);
    FrameNotify(page, complete ? ACT_ADDRESS_NOTIFY_VALID : ACT_ADDRESS_NOTIFY_INVALID, 0, nullptr);
}

void AddressLabel(uint32_t page, uint32_t code, TextId text, const wchar_t* name) {
    FrameCreate(page, 0, code, CtlTextProc, const_cast<wchar_t*>(TextEncode(text)), name);
}

void AddressCreate(uint32_t page) {
    AddressLabel(page, ADDRESS_EXPLAIN, TEXT_EXPLAIN, L"AddressExplainText");
    for (const AddressField& field : ADDRESS_FIELDS) {
        AddressLabel(page, field.labelCode, field.label, field.labelName);
        uint32_t edit = FrameCreate(page, 0, field.editCode, UiCtlEditProc, nullptr, field.editName);
        CtlEditSetMaxCharCount(edit, field.chars);
    }
    AddressLabel(page, COUNTRY_TEXT, TEXT_COUNTRY, L"CountryText");
    uint32_t list = FrameCreate(page, 0, COUNTRY_DROPLIST, UiCtlDropListProc, nullptr, L"CountryDroplist");
    CtlDropListAddItem(list, TextEncode(TEXT_NO_REGION), REGION_NONE);
    for (uint32_t country = 0; country < CONST_COUNTRIES; ++country)
        CtlDropListAddItem(list, TextEncode(ConstCountryGetName(country)), country + 1);
    CtlDropListSetSortFunc(list, RegionBefore);
    // Entry 0 is "__", which is added first and also ranks first, so the page stays incomplete
    // until the player picks a region.
    CtlDropListSetSelection(list, 0);
    uint32_t border = FrameCreate(page, 0, ADDRESS_BORDER, UiCtlBorderProc, nullptr, L"Border");
    FrameSetDepth(border, -1);
    FrameSetMouseFlags(border, 0, 0xFFFFFFFF);
    // Starts as invalid to agree with the empty fields. With no image list the control is created
    // without data.
    CtlImageListImage mark = {sm_addressMarks, ACT_MARK_INVALID};
    FrameCreate(page, 0, ADDRESS_STATUS, CtlImageListProc, sm_addressMarks ? &mark : nullptr, L"AddressStatus");
    AddressLabel(page, ADDRESS_HINT, TEXT_HINT, L"AddressHint");
    // Loaded last, when the children it lays out exist.
    FrameLoadForm(page, UI_FORM_ACT_CR_ADDRESS);
}

// The sender is tested along with the notice id, so that an id from the list is not read as a
// change in an edit field, or the other way round.
void AddressOnNotify(uint32_t page, const FrameNotifyRecord& note) {
    bool edit = note.childCode != COUNTRY_DROPLIST && note.notifyId == CTLEDIT_NOTIFY_CHANGED;
    bool region = note.childCode == COUNTRY_DROPLIST && note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED;
    if (edit || region)
        AddressCheck(page);
}

}  // namespace

uint32_t ActCrAddressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ACT_MARK_ART, art);
        // One image list serves the whole class; AddressCreate hands it to each page's status
        // mark.
        sm_addressMarks = FrameImageListCreate(0, 7, 26, Coord2u(32, 32), Coord2u(64, 64), art, 4);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(sm_addressMarks);
        // Cleared so that the closed handle is not used again; AddressCreate takes null to mean no
        // marks.
        sm_addressMarks = nullptr;
        break;
    case FRAME_MSG_CREATE:
        AddressCreate(hdr->frameId);
        break;
    case FRAME_MSG_NOTIFY:
        AddressOnNotify(hdr->frameId, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
