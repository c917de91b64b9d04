// The account wizards' branches of the Game frame, of uigame.h.
#include "base/os/win32/installreg.h"
#include "base/rtl/log.h"
#include "engine/lang/lang.h"
#include "ui/account/actwizard.h"
#include "ui/uiapi.h"
#include "ui/uigame.h"
#include "ui/uilanguage.h"
#include "ui/uipregame.h"

namespace {

// The two territories whose accounts are made on their own web site when the text is Chinese.
const int32_t UI_TERRITORY_SEPARATE_A = 5;
const int32_t UI_TERRITORY_SEPARATE_B = 6;
const uint32_t UI_URL_ACCOUNT_CREATE_SEPARATE = 26;

// The pre-game screen asks for a new account without a territory of the login screen.
const uint32_t UI_PREGAME_NOTIFY_CREATE_ACCOUNT_NEW = 8;
const uint32_t UI_ACCOUNT_CREATE_STYLE_NEW = 0x8000;
// The edit wizard asks for the account's web page.
const uint32_t UI_ACCOUNT_EDIT_NOTIFY_WEB = 7;
const uint32_t UI_URL_ACCOUNT_EDIT_WEB = 48;

// The pre-game screen's page hides while a wizard lies over it.
void ShowPregamePage(uint32_t frameId, bool show) {
    uint32_t flag = show;
    if (uint32_t pregame = FrameGetChild(frameId, UI_GAME_CHILD_PREGAME))
        FrameSendMessage(pregame, UI_PREGAME_MSG_SHOW_PAGE, &flag, nullptr);
}

// One wizard of a kind: a second request while it is open is logged and dropped.
bool MayOpen(uint32_t frameId, uint32_t code) {
    uint32_t child = FrameGetChild(frameId, code);
    if (!child || FrameIsDestroying(child))
        return true;
    LogMsg(1, "Ui: account wizard %u is open already", code);
    return false;
}

}  // namespace

void UiGameOpenAccountCreate(uint32_t frameId, uint32_t style, void* param) {
    int32_t territory = InstallGetTerritory();
    bool separate = territory == UI_TERRITORY_SEPARATE_A || territory == UI_TERRITORY_SEPARATE_B;
    if (UiGetCurrentLanguage(0) == LANGUAGE_CHINESE_SIMPLIFIED && separate) {
        UiOpenUrlId(UI_URL_ACCOUNT_CREATE_SEPARATE);
        return;
    }
    if (!MayOpen(frameId, UI_GAME_CHILD_ACCOUNT_CREATE))
        return;
    ShowPregamePage(frameId, false);
    FrameCreate(frameId, style, UI_GAME_CHILD_ACCOUNT_CREATE, ActCreateProc, param, L"AccountCreate");
}

void UiGameOpenAccountEdit(uint32_t frameId, uint32_t style) {
    if (!MayOpen(frameId, UI_GAME_CHILD_ACCOUNT_EDIT))
        return;
    ShowPregamePage(frameId, false);
    FrameCreate(frameId, style, UI_GAME_CHILD_ACCOUNT_EDIT, ActEditProc, nullptr, L"AccountEdit");
}

bool UiGameOnAccountNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    switch (notify.childCode) {
    case UI_GAME_CHILD_ACCOUNT_CREATE:
    case UI_GAME_CHILD_ACCOUNT_EDIT:
        if (notify.notifyId == ACT_WIZARD_NOTIFY_CLOSED)
            ShowPregamePage(frameId, true);
        else if (notify.childCode == UI_GAME_CHILD_ACCOUNT_EDIT && notify.notifyId == UI_ACCOUNT_EDIT_NOTIFY_WEB)
            UiOpenUrlId(UI_URL_ACCOUNT_EDIT_WEB);
        return true;
    case UI_GAME_CHILD_PREGAME:
        switch (notify.notifyId) {
        case UI_PREGAME_NOTIFY_CREATE_ACCOUNT:
            UiGameOpenAccountCreate(frameId, 0, reinterpret_cast<void*>(notify.value));
            return true;
        case UI_PREGAME_NOTIFY_EDIT_ACCOUNT: UiGameOpenAccountEdit(frameId, 0); return true;
        case UI_PREGAME_NOTIFY_CREATE_ACCOUNT_NEW:
            UiGameOpenAccountCreate(frameId, UI_ACCOUNT_CREATE_STYLE_NEW, nullptr);
            return true;
        case UI_PREGAME_NOTIFY_LOGIN_ACCOUNT_EDIT: UiGameOpenAccountEdit(frameId, ACT_EDIT_STYLE_PASSWORD_RESET); return true;
        default: return false;
        }
    default: return false;
    }
}
