// The Game frame's steps after a sign-in (uigame.h): the interface serves the new account, reads
// its preferences, opens character select, asks for what the account still lacks and offers the
// game its last session broke off.
#include "base/os/win32/installreg.h"
#include "base/rtl/assertion.h"
#include "client/friend/friendcli.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/uicontext.h"
#include "ui/uidlgskilltext.h"
#include "ui/uierror.h"
#include "ui/uigame.h"
#include "ui/uilanguage.h"
#include "ui/uipregame.h"

namespace {

// An account without a home territory picks one in the account wizard's territory page.
const int32_t UI_NO_TERRITORY = -1;
const uint32_t UI_ACCOUNT_EDIT_STYLE_TERRITORY = 0x4000;
// The text that tells the player the language they used is not offered to their account.
const uint32_t UI_TEXT_LANGUAGE_REFUSED = 1382;
// The offer to rejoin the game the account's character was in when its last session broke off.
const uint32_t UI_TEXT_REJOIN_AT_SIGN_IN = 47344;
const uint32_t UI_FRIEND_STATUS_ONLINE = 1;
// What the reconnect dialog tells its parent.
const uint32_t UI_REJOIN_YES = 6;
const uint32_t UI_REJOIN_NO = 7;

// The account's preferences, key map included, as the login server keeps them; nothing of the
// account signed in before stays.
void LoadAccountPrefs() {
    uint8_t block[GC_AUTH_DATA_BYTES];
    uint32_t bytes = GcGetAuthData(block);
    PrefResetServerPrefs();
    PrefLoadAccountData(bytes, bytes ? block : nullptr);
}

// The login library's status words beside the territory are all zero for an account that simply
// has none chosen yet.
bool LacksTerritory(const GcLoginResult& record) {
    if (GcGetHomeTerritory() != UI_NO_TERRITORY)
        return false;
    for (uint16_t word : record.portalStatus) {
        if (word)
            return false;
    }
    return true;
}

// The text language the account may not use gives way to the default one; the player is told
// when the account's territory was the reason.
void CheckTextLanguage() {
    uint32_t language = UiGetCurrentLanguage(UI_LANGUAGE_USE_TEXT);
    uint32_t reason = UI_LANGUAGE_OK;
    if (UiCanSelectLanguage(language, UI_LANGUAGE_USE_TEXT, &reason))
        return;
    UiApplyDefaultLanguage();
    if (reason != UI_LANGUAGE_TERRITORY)
        return;
    const wchar_t* name = TextEncode(LangGetName(language));
    UiMsgDialogCreate(0, 0, TextEncodeArgs(UI_TEXT_LANGUAGE_REFUSED, TEXT_PARAM_SEG1, name, TEXT_PARAM_END), false,
                      false);
}

}  // namespace

void UiGameOnSignedIn(uint32_t frameId, const GcLoginResult* record) {
    UiContextSetIdentity(record->accountId);
    GuildCliReset();
    MissionCliSetAccountName(record->accountName);
    ErrMailSetSender(record->accountName);
    LoadAccountPrefs();
    if (uint32_t pregame = FrameGetChild(frameId, UI_GAME_CHILD_PREGAME))
        FrameSendMessage(pregame, UI_PREGAME_MSG_SIGNED_IN, const_cast<GcLoginResult*>(record), nullptr);
    if (LacksTerritory(*record))
        UiGameOpenAccountEdit(frameId, UI_ACCOUNT_EDIT_STYLE_TERRITORY);
    int32_t territory = GcGetHomeTerritory();
    InstallSetTerritory(territory);
    PrefSetValue(PREF_VALUE_TERRITORY, uint32_t(territory));
    CheckTextLanguage();
    if (MissionCliReconnectMatches(record->characterId))
        UiGameOfferRejoin(frameId, UI_GAME_CHILD_REJOIN_AT_SIGN_IN, 0, UI_TEXT_REJOIN_AT_SIGN_IN);
    if (PrefGetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS))
        FrameCreate(frameId, 0, UI_GAME_CHILD_SKILL_TEXT_OFFER, ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
}

void UiGameOnSignInRejoinNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId == UI_REJOIN_NO) {
        FrameDestroy(notify.childId);
        MissionCliReconnectClear();
    } else if (notify.notifyId == UI_REJOIN_YES) {
        FrameDestroy(notify.childId);
        GcCharacterEntry current;
        GcFindCharacter(nullptr, &current);
        MissionCliSetCharacter(current.id);
        MissionCliSetCharacterName(current.name);
        UiMsgInWorld inWorld = {1, 0};
        FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, &inWorld, 0);
        FriendCliSetStatus(UI_FRIEND_STATUS_ONLINE);
        if (!MissionCliReconnect())
            UiMsgDialogCreate(frameId, UI_GAME_CHILD_LEFT_ERROR, TextEncode(UI_TEXT_REJOIN_FAILED), false, false);
    }
}
