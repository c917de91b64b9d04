// The creation wizard's e-mail page and its field checks, of actwizard.h and actcreateint.h.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/frform.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "ui/account/actcreateint.h"
#include "ui/account/actint.h"
#include "ui/account/actwizard.h"
#include "ui/uictlborder.h"
#include "ui/uictledit.h"
#include "ui/uiforms.h"

namespace {

// Numbered from 0 up to 15 for the last image; the hints then start at 17. A new entry in the
// middle shifts the codes after it, and the tests use them as plain numbers.
enum EmailChild : uint32_t {
    EMAIL_EXPLAIN,
    EMAIL_POLICY_TEXT,
    EMAIL_AGE_TEXT,
    EMAIL_TEXT,
    EMAIL_EDIT,
    EMAIL_VERIFY_TEXT,
    EMAIL_VERIFY_EDIT,
    PASSWORD_TEXT,
    PASSWORD_EDIT,
    PASSWORD_VERIFY_TEXT,
    PASSWORD_VERIFY_EDIT,
    EMAIL_BORDER,
    ERROR_EMAIL_IMG,
    ERROR_EMAIL_VERIFY_IMG,
    ERROR_PASSWORD_IMG,
    ERROR_PASSWORD_VERIFY_IMG,
    ERROR_EMAIL = 17,
    ERROR_EMAIL_VERIFY,
    ERROR_PASSWORD,
    ERROR_PASSWORD_VERIFY,
};

// The four checked fields, in the order of the fault bits; each with its status image and a hint
// that, clicked, takes the player to the field.
const uint32_t FIELDS = 4;
// The arrays from here to FIELD_HINT_TEXTS are parallel. Index 2, for example, ties the password
// edit (8) to its image (14), its hint (19) and fault bit 2, so a change of order has to be made
// in all of them.
const EmailChild FIELD_EDITS[FIELDS] = {EMAIL_EDIT, EMAIL_VERIFY_EDIT, PASSWORD_EDIT, PASSWORD_VERIFY_EDIT};
const EmailChild FIELD_IMAGES[FIELDS] = {ERROR_EMAIL_IMG, ERROR_EMAIL_VERIFY_IMG, ERROR_PASSWORD_IMG,
                                         ERROR_PASSWORD_VERIFY_IMG};
const EmailChild FIELD_HINTS[FIELDS] = {ERROR_EMAIL, ERROR_EMAIL_VERIFY, ERROR_PASSWORD, ERROR_PASSWORD_VERIFY};
const wchar_t* const FIELD_IMAGE_NAMES[FIELDS] = {L"ErrorEmailImg", L"ErrorEmailVerifyImg", L"ErrorPasswordImg",
                                                  L"ErrorPasswordVerifyImg"};
const wchar_t* const FIELD_HINT_NAMES[FIELDS] = {L"ErrorEmail", L"ErrorEmailVerify", L"ErrorPassword",
                                                 L"ErrorPasswordVerify"};
const TextId FIELD_HINT_TEXTS[FIELDS] = {52, 129, 297, 53};

struct EmailLabel {
    EmailChild code;
    const wchar_t* name;
    TextId text;
    bool policy;  // drawn in the policy texts' style
};
const EmailLabel LABELS[] = {
    {EMAIL_EXPLAIN, L"EmailExplain", 31429, false},      {EMAIL_POLICY_TEXT, L"EmailPolicyText", 54, true},
    {EMAIL_AGE_TEXT, L"EmailAgeText", 79267, true},       {EMAIL_TEXT, L"EmailText", 55, false},
    {EMAIL_VERIFY_TEXT, L"EmailVerifyText", 56, false},   {PASSWORD_TEXT, L"PasswordText", 172, false},
    {PASSWORD_VERIFY_TEXT, L"PasswordVerifyText", 57, false},
};

const uint32_t POLICY_TEXT_STYLE = 8;
const uint32_t HINT_STYLE = 0x2000;
// The shortest password the hint names.
const uint32_t HINT_PASSWORD_CHARS = 7;
const uint32_t EMAIL_CHARS = 64;

// The pass and fail marks of the field checks, shared with the name rules' marks.
HFrameImageList sm_imageList;

// A field's text; `text` holds `chars` characters.
void FieldText(uint32_t page, uint32_t code, wchar_t* text, uint32_t chars) {
    CtlEditGetText(FrameGetChild(page, code), text, chars);
}

// Creates the edits before the images and hints, then loads the form once the children it lays out
// exist. EmailCheck therefore has to cope with images that are not there yet.
void EmailCreate(uint32_t page) {
    for (const EmailLabel& label : LABELS) {
        uint32_t text = FrameCreate(page, 0, label.code, CtlTextProc, const_cast<wchar_t*>(TextEncode(label.text)),
                                    label.name);
        if (label.policy)
            CtlTextSetTextStyle(text, POLICY_TEXT_STYLE);
    }
    IActCreateEdit(page, EMAIL_EDIT, 0, EMAIL_CHARS, L"EmailEdit");
    IActCreateEdit(page, EMAIL_VERIFY_EDIT, 0, EMAIL_CHARS, L"EmailVerifyEdit");
    IActCreateEdit(page, PASSWORD_EDIT, CTL_EDIT_STYLE_PASSWORD, ACT_PASSWORD_CHARS, L"PasswordEdit");
    IActCreateEdit(page, PASSWORD_VERIFY_EDIT, CTL_EDIT_STYLE_PASSWORD, ACT_PASSWORD_CHARS, L"PasswordVerifyEdit");
    uint32_t border = FrameCreate(page, 0, EMAIL_BORDER, UiCtlBorderProc, nullptr, L"Border");
    FrameSetDepth(border, -1);
    FrameSetMouseFlags(border, 0, 0xFFFFFFFF);
    for (uint32_t field = 0; field < FIELDS; ++field) {
        // The marks start as invalid, which agrees with the empty fields.
        CtlImageListImage mark = {sm_imageList, ACT_MARK_INVALID};
        FrameCreate(page, 0, FIELD_IMAGES[field], CtlImageListProc, sm_imageList ? &mark : nullptr,
                    FIELD_IMAGE_NAMES[field]);
        // Only the password hint, at index 2, has a number to fill in, the 7 of
        // HINT_PASSWORD_CHARS. TEXT_PARAM_END closes the variable argument list and must stay
        // last.
        const wchar_t* hint = field == 2 ? TextEncodeArgs(FIELD_HINT_TEXTS[field], TEXT_PARAM_NUM1,
                                                          HINT_PASSWORD_CHARS, TEXT_PARAM_END)
                                         : TextEncode(FIELD_HINT_TEXTS[field]);
        FrameCreate(page, HINT_STYLE, FIELD_HINTS[field], CtlTextBtnProc, const_cast<wchar_t*>(hint),
                    FIELD_HINT_NAMES[field]);
    }
    FrameLoadForm(page, UI_FORM_ACT_CR_EMAIL);
}

// Reads all four fields whichever one changed, because a field's verdict can depend on another:
// editing the address alone can make its repeat wrong.
void EmailCheck(uint32_t page) {
    // Room for 64 characters and the terminator.
    wchar_t address[EMAIL_CHARS + 1], addressVerify[EMAIL_CHARS + 1];
    wchar_t password[ACT_PASSWORD_CHARS], passwordVerify[ACT_PASSWORD_CHARS];
    FieldText(page, EMAIL_EDIT, address, EMAIL_CHARS + 1);
    FieldText(page, EMAIL_VERIFY_EDIT, addressVerify, EMAIL_CHARS + 1);
    FieldText(page, PASSWORD_EDIT, password, ACT_PASSWORD_CHARS);
    FieldText(page, PASSWORD_VERIFY_EDIT, passwordVerify, ACT_PASSWORD_CHARS);
    uint32_t faults = ActEmailCheck(address, addressVerify, password, passwordVerify);
    // The plain copies of both passwords are needed only for the check, so they are wiped before
    // the images are updated and the wizard is notified.
    MemWipe(password, sizeof(password));
    MemWipe(passwordVerify, sizeof(passwordVerify));
    for (uint32_t field = 0; field < FIELDS; ++field) {
        // Bit n of the faults belongs to field n: faults of 0xC mark both password fields invalid
        // and both address fields valid.
        if (uint32_t image = FrameGetChild(page, FIELD_IMAGES[field]))
            CtlImageListSetImageIndex(image, (faults >> field) & 1 ? ACT_MARK_INVALID : ACT_MARK_VALID);
    }
    // Sent after each check, even with the same verdict; the wizard turns it into the state of its
    // create button.
    FrameNotify(page, faults ? ACT_EMAIL_NOTIFY_INVALID : ACT_EMAIL_NOTIFY_VALID, 0, nullptr);
}

// An edit's change runs the check, and a hint's click moves the focus to the edit at the same
// index. The codes in both arrays are distinct, so one notice matches at most one field.
void EmailOnNotify(uint32_t page, const FrameNotifyRecord& note) {
    for (uint32_t field = 0; field < FIELDS; ++field) {
        if (note.childCode == FIELD_EDITS[field] && note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            EmailCheck(page);
        else if (note.childCode == FIELD_HINTS[field] && note.notifyId == CTLTEXTBTN_NOTIFY_CLICK)
            FrameSetFocus(FrameGetChild(page, FIELD_EDITS[field]));
    }
}

// The fields keep their text: a refused request is tried again as it stands.
void EmailGetCredentials(uint32_t page, ActLoginCredentials* credentials) {
    // The address goes out as typed, not in the form that GameEmailValidate writes during the
    // check.
    FieldText(page, EMAIL_EDIT, credentials->accountName, GC_ACCOUNT_NAME_CHARS);
    FieldText(page, PASSWORD_EDIT, credentials->password, ACT_PASSWORD_CHARS);
}

}  // namespace

// Judges the four texts without touching a frame, so that it can be tested on its own; EmailCheck
// feeds it the page's contents. Zero means that all fields hold.
uint32_t ActEmailCheck(const wchar_t* address, const wchar_t* addressVerify, const wchar_t* password,
                       const wchar_t* passwordVerify) {
    wchar_t checked[EMAIL_CHARS + 1];
    // GameEmailValidate returns zero for a good address, hence the negation. Its output in checked
    // is not used further.
    bool addressValid = !GameEmailValidate(checked, address, EMAIL_CHARS + 1, ACT_EMAIL_CHECK_FLAGS);
    bool passwordValid = GamePasswordIsValid(password);
    uint32_t faults = 0;
    if (!addressValid)
        faults |= ACT_EMAIL_FAULT_ADDRESS;
    // A repeat cannot be right while the first entry is wrong: "new@example" typed twice faults
    // both address fields. Without the first test the repeat would be marked valid beside its
    // invalid original.
    if (!addressValid || StrCmp(address, addressVerify))
        faults |= ACT_EMAIL_FAULT_ADDRESS_VERIFY;
    if (!passwordValid)
        faults |= ACT_EMAIL_FAULT_PASSWORD;
    // The same rule for passwords: "123456" typed twice sets both bits, while "Secret7" against
    // "secret7" sets only this one.
    if (!passwordValid || StrCmp(password, passwordVerify))
        faults |= ACT_EMAIL_FAULT_PASSWORD_VERIFY;
    return faults;
}

uint32_t ActCrEmailProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t page = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        // The list belongs to the class, not to a page. A second initialisation would overwrite
        // the handle and leave the first list unclosed.
        ASSERT_MSG(!sm_imageList, "!sm_imageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ACT_MARK_ART, art);
        sm_imageList = FrameImageListCreate(0, 7, 26, Coord2u(32, 32), Coord2u(64, 64), art, 4);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(sm_imageList, "sm_imageList");
        HandleCloseSafe(sm_imageList);
        // Back to null, so that the assertion holds if the class is initialised again.
        sm_imageList = nullptr;
        break;
    case FRAME_MSG_CREATE:
        EmailCreate(page);
        break;
    case FRAME_MSG_NOTIFY:
        EmailOnNotify(page, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    // The wizard sends this message directly, and the caller's struct is filled before the send
    // returns. The page keeps no pointer to it.
    case ACT_EMAIL_MSG_GET_CREDENTIALS:
        EmailGetCredentials(page, static_cast<ActLoginCredentials*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
