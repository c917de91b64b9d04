// The territory choice of the login dialog (actlogin.h): players of two territories choose the
// login territory their account belongs to; the rest see no choice.
#include "base/os/win32/installreg.h"
#include "base/rtl/assertion.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/account/actlogin.h"
#include "ui/uictlskins.h"

namespace {

// One choice of the list: its text, the territory that selects it in ActLoginTerritoryRow, and the
// value the login page is given for it.
struct TerritoryRow {
    uint32_t text;
    int32_t matched;
    uint32_t loginTerritory;
};

// The order is the order of the drop list: a selected row is used directly as an index into this
// table, so rows must be added or moved here and nowhere else.
const TerritoryRow TERRITORY_ROWS[] = {{47369, 7, 0}, {47368, 5, 1}, {47759, 6, 2}};
const uint32_t TERRITORY_TEXT = 47364;
const uint32_t CHOICE_LANGUAGE = 7;
const int32_t CHOICE_TERRITORY_A = 5;
const int32_t CHOICE_TERRITORY_B = 6;
const int32_t OTHER_TERRITORY = 7;

}  // namespace

// Language 7 is treated as territory 5 whatever the server says. Otherwise 5 and 6 stand for
// themselves and the rest become 7, the first row's match. So language 0 with server territory 6
// gives row 2, and with -1 gives row 0.
uint32_t ActLoginTerritoryRow(uint32_t language, int32_t serverTerritory, uint32_t* loginTerritory) {
    int32_t territory = CHOICE_TERRITORY_A;
    if (language != CHOICE_LANGUAGE)
        territory = serverTerritory == CHOICE_TERRITORY_A || serverTerritory == CHOICE_TERRITORY_B ? serverTerritory
                                                                                                  : OTHER_TERRITORY;
    uint32_t row = 0;
    for (; row < sizeof(TERRITORY_ROWS) / sizeof(TERRITORY_ROWS[0]); ++row) {
        if (TERRITORY_ROWS[row].matched == territory)
            break;
    }
    // Every territory to match has its row: the others count as the first row's.
    ASSERT(row < sizeof(TERRITORY_ROWS) / sizeof(TERRITORY_ROWS[0]));
    *loginTerritory = TERRITORY_ROWS[row].loginTerritory;
    return row;
}

// Goes by the installed territory, while ActLoginTerritoryRow goes by the server's, so a row other
// than the first can be selected while the choice is hidden.
bool ActLoginTerritoryShown(int32_t installedTerritory, uint32_t language) {
    return installedTerritory == CHOICE_TERRITORY_A || installedTerritory == CHOICE_TERRITORY_B ||
           language == CHOICE_LANGUAGE;
}

void ActDlgLoginCreateTerritory(uint32_t dialog) {
    uint32_t text = FrameCreate(dialog, 0, ACT_DLG_LOGIN_CHILD_TERRITORY_TEXT, CtlTextProc, nullptr, L"TxtTerritory");
    CtlTextSetCodedText(text, TextEncode(TERRITORY_TEXT));
    FrameSetDepth(text, 1);
    uint32_t drop = FrameCreate(dialog, 0, ACT_DLG_LOGIN_CHILD_TERRITORY, UiCtlDropListProc, nullptr, L"DrpTerritory");
    FrameSetDepth(drop, 1);
    for (const TerritoryRow& row : TERRITORY_ROWS) {
        // The item also carries its login territory, but ActDlgLoginOnTerritoryChosen goes by the
        // row number alone.
        CtlDropListAdd add = {TextEncode(row.text), row.loginTerritory};
        FrameSendMessage(drop, CTL_DROPLIST_MSG_ADD_ITEM, &add, nullptr);
    }
}

// Brings the login page, the selected row and the visibility into line with the language. The
// login page is told even when the choice is hidden, since players who see no choice need a login
// territory too.
void ActDlgLoginUpdateTerritory(uint32_t dialog, uint32_t language) {
    uint32_t loginTerritory = 0;
    uint32_t row = ActLoginTerritoryRow(language, GcGetTerritory(), &loginTerritory);
    FrameSendMessage(FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_SET_TERRITORY, &loginTerritory,
                     nullptr);
    uint32_t drop = FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY);
    // Here the pointer argument is the row number itself, whereas CTL_DROPLIST_MSG_GET_SELECTION
    // takes the address of a variable to fill.
    FrameSendMessage(drop, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(row)), nullptr);
    bool shown = ActLoginTerritoryShown(InstallGetTerritory(), language);
    FrameShow(drop, shown);
    FrameShow(FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY_TEXT), shown);
}

void ActDlgLoginOnTerritoryChosen(uint32_t dialog) {
    uint32_t drop = FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY);
    uint32_t row = CTL_DROPLIST_INDEX_NULL;
    FrameSendMessage(drop, CTL_DROPLIST_MSG_GET_SELECTION, &row, nullptr);
    // A row outside the table, as with no selection, leaves the login page with the territory it
    // already has.
    if (row >= sizeof(TERRITORY_ROWS) / sizeof(TERRITORY_ROWS[0]))
        return;
    uint32_t loginTerritory = TERRITORY_ROWS[row].loginTerritory;
    FrameSendMessage(FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_SET_TERRITORY, &loginTerritory,
                     nullptr);
}
