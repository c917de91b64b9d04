// The secondary-authentication dialog of actlogin.h: the second factor the login-client library
// asks for, typed as a code.
#include <cwchar>

#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace {

// The codes serve twice: to find a child again with FrameGetChild, and to tell in
// ActDlgSecondaryAuthProc which child a notification came from.
enum SecondaryChild : uint32_t {
    SECONDARY_CHILD_INTRO = 0,
    SECONDARY_CHILD_LINK = 1,
    SECONDARY_CHILD_PROMPT = 2,
    SECONDARY_CHILD_CODE = 3,
    SECONDARY_CHILD_REMEMBER = 4,
    SECONDARY_CHILD_LOG_IN = 5,
    SECONDARY_CHILD_CANCEL = 6,
};

// The creation word that selects TEXT_INTRO_B; any other word, 0 included, gives TEXT_INTRO_A.
const uint32_t INTRO_KIND_B = 4;
const uint32_t TEXT_INTRO_A = 88922;
const uint32_t TEXT_INTRO_B = 99707;
const uint32_t TEXT_LINK = 100278;
const uint32_t TEXT_PROMPT = 100276;
const uint32_t SECONDARY_TEXT_REMEMBER = 100277;
const uint32_t URL_ACCOUNT_HELP = 10;
const uint32_t CODE_STYLE = 0xC00100;
const uint32_t CODE_LIMIT = 9;  // 8 digits and the terminator
// Larger than CODE_LIMIT, so a full code and its terminator fit the buffer in SecondarySubmit.
const uint32_t CODE_READ_CHARS = 17;
const uint32_t LOG_IN_STYLE = 0x24100;
const uint32_t SECONDARY_CANCEL_STYLE = 0x22100;
const float DIALOG_WIDTH = 400;
const float DIALOG_HEIGHT = 200;
const uint32_t NOTIFY_DONE = 6;

// Results of the login that end the dialog without a word of its own.
bool EndsQuietly(uint32_t result) {
    return result == 42 || result == 49 || result == 241 || result == 244;
}

uint32_t Text(uint32_t dialog, uint32_t code, const wchar_t* coded) {
    uint32_t text = FrameCreate(dialog, ACT_TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(text, coded);
    return text;
}

// A text with markup: its links tell the dialog of a press.
void MarkupText(uint32_t dialog, uint32_t code, const wchar_t* coded) {
    // The coded text travels as the creation parameter, which is an untyped pointer, hence the
    // const_cast.
    FrameCreate(dialog, ACT_TEXT_STYLE, code, CtlTextMlProc, const_cast<wchar_t*>(coded), nullptr);
}

void SecondaryCreate(uint32_t dialog, uint32_t word) {
    FrameSetRect(dialog, Vec2{0, 0}, Vec2{DIALOG_WIDTH, DIALOG_HEIGHT});
    MarkupText(dialog, SECONDARY_CHILD_INTRO, TextEncode(word == INTRO_KIND_B ? TEXT_INTRO_B : TEXT_INTRO_A));
    // The address comes as a narrow string but goes into the text as a wide parameter, so it is
    // converted first. Both buffers hold 256 characters.
    char url[256];
    UrlGet(URL_ACCOUNT_HELP, sizeof(url), url);
    wchar_t address[256];
    StrFromUtf8(address, url, 256);
    MarkupText(dialog, SECONDARY_CHILD_LINK, TextEncodeArgs(TEXT_LINK, TEXT_PARAM_STR1, address, TEXT_PARAM_END));
    Text(dialog, SECONDARY_CHILD_PROMPT, TextEncode(TEXT_PROMPT));
    uint32_t code = FrameCreate(dialog, CODE_STYLE, SECONDARY_CHILD_CODE, UiCtlEditProc, nullptr, nullptr);
    CtlEditSetMaxCharCount(code, CODE_LIMIT);
    uint32_t remember =
        FrameCreate(dialog, CTLBTN_STYLE_CHECKBOX, SECONDARY_CHILD_REMEMBER, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(remember, TextEncode(SECONDARY_TEXT_REMEMBER));
    // Checked from the start, so SecondarySubmit sends 1 unless the player clears the box.
    CtlBtnSetChecked(remember, true);
    uint32_t logIn = FrameCreate(dialog, LOG_IN_STYLE, SECONDARY_CHILD_LOG_IN, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(logIn, TextEncode(ACT_TEXT_LOG_IN));
    uint32_t cancel =
        FrameCreate(dialog, SECONDARY_CANCEL_STYLE, SECONDARY_CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(cancel, TextEncode(ACT_TEXT_CANCEL));
    // Without this subscription the login result would not reach SecondaryOnLoginResult, and a
    // refused code would leave the dialog standing.
    FrameSubscribe(dialog, FRAME_MSG_APP);
    FrameSetFocus(code);
}

// Sends the typed code on and leaves the dialog open; the answer comes later as GC_EVENT_LOGIN.
// The log-in button is disabled first so that one code is not sent twice, and nothing in this
// dialog enables it again, because a failed result ends the dialog.
void SecondarySubmit(uint32_t dialog) {
    FrameEnable(FrameGetChild(dialog, SECONDARY_CHILD_LOG_IN), false);
    wchar_t code[CODE_READ_CHARS];
    CtlEditGetText(FrameGetChild(dialog, SECONDARY_CHILD_CODE), code, CODE_READ_CHARS);
    // Parsing in base 10 drops leading zeros: 00123456 is sent as 123456. It stops at the first
    // character that is not a digit, and an empty field is sent as 0. Eight digits, at most
    // 99999999, fit 32 bits.
    GcLoginSecondaryAuth(uint32_t(std::wcstoul(code, nullptr, 10)),
                         CtlBtnIsChecked(FrameGetChild(dialog, SECONDARY_CHILD_REMEMBER)) ? 1 : 0);
}

void SecondaryOnLoginResult(uint32_t dialog, const FrameMsgApp& app) {
    // Only the leading 32-bit result is read, so a reply too short to hold it is ignored and the
    // dialog stays up.
    if (app.bytes < sizeof(uint32_t))
        return;
    uint32_t result = *static_cast<const uint32_t*>(app.data);
    // A login that went through is the login dialog's to report: ending here would cancel it.
    if (result == GC_ERROR_NONE)
        return;
    // Each failure ends the dialog with the same notification. What differs is the cancel button:
    // for 42, 49, 241 and 244 it keeps its state, while for another error, say 5, it is disabled
    // before the parent is told.
    if (!EndsQuietly(result))
        FrameEnable(FrameGetChild(dialog, SECONDARY_CHILD_CANCEL), false);
    FrameNotify(dialog, NOTIFY_DONE, 0, nullptr);
}

}  // namespace

uint32_t ActDlgSecondaryAuthProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The creation parameter is itself the number, not an address to read it from: data points
        // to the slot that holds it. A null parameter therefore means word 0.
        SecondaryCreate(dialog, uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data))));
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // For an anchor notification the value tells which link was pressed, and 1 is the first.
        // Presses on the intro's links are not handled here.
        if (note.childCode == SECONDARY_CHILD_LINK && note.notifyId == CTLTEXTML_NOTIFY_ANCHOR && note.value == 1)
            UiOpenUrlId(URL_ACCOUNT_HELP);
        if (note.notifyId != ACT_NOTIFY_CLICKED)
            return 0;
        if (note.childCode == SECONDARY_CHILD_LOG_IN) {
            SecondarySubmit(dialog);
        } else if (note.childCode == SECONDARY_CHILD_CANCEL) {
            // Disabled first so that a second press cannot report the end twice. The parent gets
            // the same NOTIFY_DONE as for a failed login.
            FrameEnable(note.childId, false);
            FrameNotify(dialog, NOTIFY_DONE, 0, nullptr);
        }
        return 0;
    }
    case FRAME_MSG_APP: {
        const auto& app = *static_cast<const FrameMsgApp*>(data);
        if (app.code == GC_EVENT_LOGIN)
            SecondaryOnLoginResult(dialog, app);
        // Events of other kinds also arrive through the subscription; they end here without
        // reaching FrameDefProc.
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
