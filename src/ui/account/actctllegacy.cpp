// The login page of actlogin.h: the account and password fields, the remember box, the account
// field's character marks and the login-name suffix behind a name typed without '@'.
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/event/event.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"
#include "ui/uiforms.h"
#include "ui/uilanguage.h"

namespace {

// The numbers serve twice: FrameGetChild finds a control by them, and a control's notice arrives
// with the same number in childCode.
enum LegacyChild : uint32_t {
    CHILD_TXT_ACCOUNT = 0,
    CHILD_EDIT_ACCOUNT = 1,
    CHILD_BTN_REMEMBER = 2,
    CHILD_TXT_PASSWORD = 3,
    CHILD_EDIT_PASSWORD = 4,
};

const uint32_t TEXT_ACCOUNT = 171;
const uint32_t TEXT_PASSWORD = 172;
const uint32_t LEGACY_TEXT_REMEMBER = 175;
const uint32_t TEXT_SUFFIX = 8;
const uint32_t LABEL_STYLE = 0x20000;
const uint32_t LABEL_TEXT_STYLE = 8;
const uint32_t SUFFIX_STYLE = 0x20100;
const uint32_t SUFFIX_COLOR = 0x60FFFFFF;
const float SUFFIX_GAP = 4;
// The edit's limits count the terminator.
const uint32_t ACCOUNT_LIMIT = GC_ACCOUNT_NAME_CHARS + 1;

// The account field's own messages.
const uint32_t ACCOUNT_MSG_GET_NAME = 82;       // data: characters n; result: buffer of n
const uint32_t ACCOUNT_MSG_SET_TERRITORY = 83;  // data: the login territory
const uint32_t ACCOUNT_MSG_REFRESH_SUFFIX = 84;

const uint32_t BTN_NOTIFY_CHECKED = 7;
const uint32_t BTN_NOTIFY_UNCHECKED = 8;
const uint32_t PAGE_NOTIFY_CHANGED = 6;

// Reads the typed name alone, without the suffix. The array reference makes the compiler reject a
// buffer of another size; the extra element is for the terminator.
void AccountText(uint32_t edit, wchar_t (&text)[GC_ACCOUNT_NAME_CHARS + 1]) {
    CtlEditGetText(edit, text, GC_ACCOUNT_NAME_CHARS + 1);
}

// The account field's param slot holds the territory number itself, cast to a pointer. It is not
// an address, so there is nothing to dereference or free.
uint32_t LoginTerritory(const FrameMsgHdr* hdr) {
    return uint32_t(reinterpret_cast<uintptr_t>(*hdr->param));
}

// Keeps child 0 of the edit, the suffix label, in step with the typed name. The label is created
// when a suffix applies, destroyed when none does, and rewritten when the territory differs from
// the one noted in its user data or when force is set. A name holding '@' asks for
// ACT_LOGIN_SUFFIX_NONE whatever the login territory is.
void RefreshSuffix(uint32_t edit, uint32_t loginTerritory, bool force) {
    wchar_t text[GC_ACCOUNT_NAME_CHARS + 1];
    AccountText(edit, text);
    uint32_t label = FrameGetChild(edit, 0);
    uint32_t territory = StrChr(text, L'@')
                             ? ACT_LOGIN_SUFFIX_NONE
                             : ActLoginSuffixTerritory(loginTerritory, UiGetCurrentLanguage(0), GcGetTerritory());
    const wchar_t* suffix = ActLoginSuffix(territory);
    if (!suffix) {
        // With the label gone, ACCOUNT_MSG_GET_NAME adds nothing to the typed name and PlaceSuffix
        // has nothing to place.
        if (label)
            FrameDestroy(label);
        return;
    }
    if (!label) {
        label = FrameCreate(edit, SUFFIX_STYLE, 0, CtlTextProc, nullptr, nullptr);
        // A new label has no text yet. Noting ACT_LOGIN_SUFFIX_NONE makes the comparison below see
        // a change for any other territory and write the text.
        FrameSetUserData(label, ACT_LOGIN_SUFFIX_NONE);
        CtlTextSetColor(label, SUFFIX_COLOR);
    }
    // Typing further letters leaves the territory equal, so the text is not encoded again. After a
    // language change the territory can be equal too, hence force.
    if (FrameGetUserData(label) != territory || force) {
        CtlTextSetCodedText(label, TextEncodeArgs(TEXT_SUFFIX, TEXT_PARAM_STR1, suffix, TEXT_PARAM_END));
        FrameSetUserData(label, territory);
    }
}

// Puts the label SUFFIX_GAP behind the measured end of the typed text. In a field 200 wide, text
// of 90 puts the label at 94 with a width of 106. Text of 198 puts it at 202, past the edge, and
// the width is then 0 instead of negative.
void PlaceSuffix(uint32_t edit, const FrameMsgLayout& layout) {
    uint32_t label = FrameGetChild(edit, 0);
    if (!label)
        return;
    wchar_t text[GC_ACCOUNT_NAME_CHARS + 1];
    AccountText(edit, text);
    Vec2 size = {0, 0};
    FrameTextLayout measure = {0xFFFFFFFF, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, 0,
                               FRAME_TEXT_STYLE_DEFAULT, 0, 0xFFFFFFFF};
    FrameMeasureText(&size, edit, text, measure, nullptr);
    float x = size.x + SUFFIX_GAP;
    FrameSetRect(label, Vec2{x, 0}, Vec2{layout.clientWidth > x ? layout.clientWidth - x : 0, layout.clientHeight});
}

// The account field: the product edit with the suffix label behind the typed name.
uint32_t ActCtlLoginLegacyEditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t edit = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlEditProc;
        *query->style |= CTL_EDIT_STYLE_NO_WHITESPACE;
        return 0;
    }
    case FRAME_MSG_CREATE: {
        *hdr->param = reinterpret_cast<void*>(uintptr_t(ACT_LOGIN_TERRITORY_NONE));
        uint32_t answer = FrameDefProc(hdr, data, result);
        // The limit equals the buffer size AccountText uses; the two must change together, or a
        // long name no longer fits the buffers here.
        CtlEditSetMaxCharCount(edit, ACCOUNT_LIMIT);
        RefreshSuffix(edit, ACT_LOGIN_TERRITORY_NONE, false);
        // Brings the language message handled below, which has the suffix text encoded again.
        FrameSubscribe(edit, FRAME_MSG_TEXT_LANGUAGE);
        return answer;
    }
    // Answers with the complete login name: the typed text, then the label's text if there is a
    // label. Typed "pilot" with a label reading "X" gives "pilotX". The data pointer is the
    // buffer's size as a number, not an address.
    case ACCOUNT_MSG_GET_NAME: {
        uint32_t chars = uint32_t(reinterpret_cast<uintptr_t>(data));
        wchar_t* buffer = static_cast<wchar_t*>(result);
        // With a size of 0 there is no room even for a terminator, so the buffer is left
        // untouched.
        if (!chars)
            return 0;
        CtlEditGetText(edit, buffer, chars);
        if (uint32_t label = FrameGetChild(edit, 0)) {
            TArray<wchar_t> suffix;
            // The label was given coded text; the name needs the characters as they are displayed.
            CtlTextGetDecodedText(label, &suffix);
            if (suffix.Count())
                StrCat(buffer, suffix.Ptr(), chars);
        }
        return 0;
    }
    // The number is stored before the refresh, because later refreshes, after typing or a language
    // change, read it back from the slot.
    case ACCOUNT_MSG_SET_TERRITORY: {
        uint32_t territory = uint32_t(reinterpret_cast<uintptr_t>(data));
        ASSERT_MSG(territory < ACT_LOGIN_TERRITORIES, "territory < LOGIN_TERRITORIES");
        *hdr->param = reinterpret_cast<void*>(uintptr_t(territory));
        RefreshSuffix(edit, territory, true);
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        // The base lays out the edit first; the suffix is then placed from the same client size.
        uint32_t answer = FrameDefProc(hdr, data, result);
        PlaceSuffix(edit, *static_cast<const FrameMsgLayout*>(data));
        return answer;
    }
    // Breaks rather than returns, so that the default handling gets the language change as well.
    case FRAME_MSG_TEXT_LANGUAGE: RefreshSuffix(edit, LoginTerritory(hdr), true); break;
    case ACCOUNT_MSG_REFRESH_SUFFIX: RefreshSuffix(edit, LoginTerritory(hdr), false); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

bool MayLogIn(uint32_t page) {
    wchar_t account[GC_ACCOUNT_NAME_CHARS + 1];
    AccountText(FrameGetChild(page, CHILD_EDIT_ACCOUNT), account);
    // Only whether the password is empty matters here: it is not read out.
    wchar_t first[2];
    // A size of 2 leaves room for one character and the terminator, enough to tell an empty
    // password from a typed one.
    CtlEditGetText(FrameGetChild(page, CHILD_EDIT_PASSWORD), first, 2);
    bool may = ActLoginMayLogIn(account, first);
    first[0] = 0;
    return may;
}

// The notice carries MayLogIn's answer as its value, so a listener can switch its login button
// without asking back.
void NotifyChanged(uint32_t page) {
    FrameNotify(page, PAGE_NOTIFY_CHANGED, MayLogIn(page), nullptr);
}

// Runs after each change of the account text: marks the characters, then brings the suffix up to
// date, since an '@' may have been typed or removed. The flags array has one entry for each
// character the field can hold.
void MarkAccount(uint32_t page) {
    uint32_t edit = FrameGetChild(page, CHILD_EDIT_ACCOUNT);
    wchar_t text[GC_ACCOUNT_NAME_CHARS + 1];
    AccountText(edit, text);
    uint32_t length = uint32_t(StrLen(text));
    uint32_t flags[GC_ACCOUNT_NAME_CHARS + 1];
    ActLoginMarkAccountChars(text, length, flags);
    CtlEditSetMarks(edit, length, flags);
    // Sent as a message because the login territory lives in the field's own param slot, which the
    // field's procedure reads from its header.
    FrameSendMessage(edit, ACCOUNT_MSG_REFRESH_SUFFIX, nullptr, nullptr);
    // The label's position depends on the width of the typed text and is set on layout alone, so
    // each change needs a new layout.
    FrameInvalidateLayout(edit);
}

// A disabled account field is passed over even when empty. The password field is the fallback and
// gets the focus whether or not it holds text.
void FocusFirstEmpty(uint32_t page) {
    uint32_t account = FrameGetChild(page, CHILD_EDIT_ACCOUNT);
    if (!CtlEditGetTextLength(account) && FrameIsEnabled(account))
        FrameSetFocus(account);
    else
        FrameSetFocus(FrameGetChild(page, CHILD_EDIT_PASSWORD));
}

// The account is asked for by message so that the suffix is included; the password is copied as
// typed. The caller then holds a readable password and has to wipe it, as LogIn in the
// re-authentication dialog does.
void LegacyGetCredentials(uint32_t page, ActLoginCredentials* credentials) {
    ActLoginWipe(credentials);
    FrameSendMessage(FrameGetChild(page, CHILD_EDIT_ACCOUNT), ACCOUNT_MSG_GET_NAME,
                     reinterpret_cast<void*>(uintptr_t(GC_ACCOUNT_NAME_CHARS)), credentials->accountName);
    CtlEditGetText(FrameGetChild(page, CHILD_EDIT_PASSWORD), credentials->password, ACT_PASSWORD_CHARS);
}

void LegacyCreate(uint32_t page, const ActLoginDefaults* defaults) {
    ASSERT_MSG(defaults, "msg.createParam");
    FrameSetMouseFlags(page, 0, 0xFFFFFFFF);
    uint32_t label = FrameCreate(page, LABEL_STYLE, CHILD_TXT_ACCOUNT, CtlTextProc, nullptr, L"TxtAccount");
    CtlTextSetTextStyle(label, LABEL_TEXT_STYLE);
    CtlTextSetCodedText(label, TextEncode(TEXT_ACCOUNT));
    uint32_t account = FrameCreate(page, 0, CHILD_EDIT_ACCOUNT, ActCtlLoginLegacyEditProc, nullptr, L"EditAccount");
    if (FrameTestStyles(page, ACT_LOGIN_STYLE_ACCOUNT_LOCKED))
        FrameEnable(account, false);
    // A null name and an empty one both count as no preset; the focus then starts in the account
    // field instead of the password field.
    bool preset = defaults->accountName && defaults->accountName[0];
    if (preset)
        CtlEditSetText(account, defaults->accountName);
    if (!FrameTestStyles(page, ACT_LOGIN_STYLE_NO_REMEMBER)) {
        uint32_t remember = FrameCreate(page, CTLBTN_STYLE_CHECKBOX, CHILD_BTN_REMEMBER, UiCtlBtnProc, nullptr,
                                        L"BtnRemember");
        CtlBtnSetCodedText(remember, TextEncode(LEGACY_TEXT_REMEMBER));
        // The box starts from the stored preference, and LegacyOnNotify writes it back as soon as
        // the box is toggled, without waiting for a login.
        CtlBtnSetChecked(remember, PrefGetFlag(ACT_PREF_FLAG_REMEMBER_ACCOUNT) != 0);
    }
    label = FrameCreate(page, LABEL_STYLE, CHILD_TXT_PASSWORD, CtlTextProc, nullptr, L"TxtPassword");
    CtlTextSetTextStyle(label, LABEL_TEXT_STYLE);
    CtlTextSetCodedText(label, TextEncode(TEXT_PASSWORD));
    uint32_t password =
        FrameCreate(page, CTL_EDIT_STYLE_PASSWORD, CHILD_EDIT_PASSWORD, UiCtlEditProc, nullptr, L"EditPassword");
    // The same constant sizes the read in LegacyGetCredentials, so the longest password fits there
    // with its terminator.
    CtlEditSetMaxCharCount(password, ACT_PASSWORD_CHARS);
    FrameSetFocus(preset ? password : account);
    FrameLoadForm(page, UI_FORM_ACT_CTL_LOGIN);
}

// Enabling the page must not open a locked account field, so the style is tested again here. The
// fields are switched before the focus is set because FocusFirstEmpty asks whether the account
// field is enabled.
void OnEnable(uint32_t page, bool enable) {
    uint32_t account = FrameGetChild(page, CHILD_EDIT_ACCOUNT);
    FrameEnable(account, enable && !FrameTestStyles(page, ACT_LOGIN_STYLE_ACCOUNT_LOCKED));
    FrameEnable(FrameGetChild(page, CHILD_EDIT_PASSWORD), enable);
    if (!enable)
        FrameSetFocus(0);
    else
        FocusFirstEmpty(page);
}

void LegacyOnNotify(uint32_t page, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHILD_EDIT_ACCOUNT:
    case CHILD_EDIT_PASSWORD:
        // MarkAccount comes before the notice, so the marks and suffix are current when the
        // listener hears of the change.
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED) {
            if (note.childCode == CHILD_EDIT_ACCOUNT)
                MarkAccount(page);
            NotifyChanged(page);
        } else if (note.notifyId == CTLEDIT_NOTIFY_TAB) {
            // With two text fields, the tab key simply moves to the other one.
            FrameSetFocus(
                FrameGetChild(page, note.childCode == CHILD_EDIT_ACCOUNT ? CHILD_EDIT_PASSWORD : CHILD_EDIT_ACCOUNT));
        } else if (note.childCode == CHILD_EDIT_PASSWORD && note.notifyId == CTLEDIT_NOTIFY_FOCUS_GAINED) {
            // While the password field has the focus, a recording keeps no typed text.
            EventSetRecordSecret(true);
        } else if (note.childCode == CHILD_EDIT_PASSWORD && note.notifyId == CTLEDIT_NOTIFY_FOCUS_LOST) {
            // Ends what gaining the focus began; without it, recordings would go on leaving out
            // text typed elsewhere.
            EventSetRecordSecret(false);
        }
        break;
    case CHILD_BTN_REMEMBER:
        if (note.notifyId == BTN_NOTIFY_CHECKED || note.notifyId == BTN_NOTIFY_UNCHECKED)
            PrefSetFlag(ACT_PREF_FLAG_REMEMBER_ACCOUNT, note.notifyId == BTN_NOTIFY_CHECKED);
        break;
    default: break;
    }
}

}  // namespace

// Creation and enabling go on to the default handling after the page's own work; the other handled
// messages end here.
uint32_t ActCtlLoginLegacyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t page = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The message data points to the create parameter, which is itself a pointer to the
        // defaults, hence the double indirection.
        LegacyCreate(page, *static_cast<const ActLoginDefaults* const*>(data));
        break;
    // The data pointer is the flag itself: null disables, anything else enables.
    case FRAME_MSG_ENABLE: OnEnable(page, data != nullptr); break;
    case FRAME_MSG_NOTIFY:
        LegacyOnNotify(page, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case ACT_LOGIN_MSG_GET_CREDENTIALS:
        LegacyGetCredentials(page, static_cast<ActLoginCredentials*>(data));
        return 0;
    // A change notice follows the clearing of each field, so the listener's login button follows
    // the page's state.
    case ACT_LOGIN_MSG_CLEAR:
        CtlEditSetText(FrameGetChild(page, CHILD_EDIT_PASSWORD), L"");
        NotifyChanged(page);
        CtlEditSetText(FrameGetChild(page, CHILD_EDIT_ACCOUNT), L"");
        FrameSetFocus(FrameGetChild(page, CHILD_EDIT_ACCOUNT));
        NotifyChanged(page);
        return 0;
    case ACT_LOGIN_MSG_CLEAR_PASSWORD:
        CtlEditSetText(FrameGetChild(page, CHILD_EDIT_PASSWORD), L"");
        NotifyChanged(page);
        return 0;
    case ACT_LOGIN_MSG_MAY_LOG_IN: *static_cast<int32_t*>(result) = MayLogIn(page); return 0;
    case ACT_LOGIN_MSG_FOCUS_ACCOUNT:
        FrameSetFocus(FrameGetChild(page, CHILD_EDIT_ACCOUNT));
        return 0;
    case ACT_LOGIN_MSG_FOCUS_FIRST_EMPTY: FocusFirstEmpty(page); return 0;
    case ACT_LOGIN_MSG_SET_TERRITORY:
        // The page receives a pointer to the territory, while the field's message carries the
        // number in the pointer; this is where one becomes the other.
        FrameSendMessage(FrameGetChild(page, CHILD_EDIT_ACCOUNT), ACCOUNT_MSG_SET_TERRITORY,
                         reinterpret_cast<void*>(uintptr_t(*static_cast<const uint32_t*>(data))), nullptr);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
