// The character creation wizard of charcreate.h.
#include "ui/game/charcreate/charcreate.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/composite/cpscache.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crappearance.h"
#include "ui/game/charcreate/crappearancedoll.h"
#include "ui/game/charcreate/crbodyscale.h"
#include "ui/game/charcreate/crchapter.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/critemcolor.h"
#include "ui/game/charcreate/crname.h"
#include "ui/game/charcreate/crprofession.h"
#include "ui/game/charcreate/crsex.h"
#include "ui/game/charcreate/crslotorder.h"
#include "ui/game/charcreate/crstate.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/uiapi.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"
#include "ui/uigame.h"
#include "ui/uiicon.h"
#include "ui/uipregame.h"
#include "ui/uiwizardbtn.h"

namespace {

const uint32_t NAVIGATION_SOUND = 175328;
const uint32_t DIALOG_CONFIRM = 6;
const uint32_t DIALOG_CANCEL = 7;
const uint32_t CONTROL_MSG_SET_CODED_TEXT = 76;

// flags
const uint32_t WIZARD_CANCELLED = 0x1;
const uint32_t WIZARD_PLAY_PENDING = 0x2;

// One child frame of the wizard and the steps it belongs to. ShowPages reads this to create, show
// and hide the child.
struct Page {
    const wchar_t* name;
    FrameProc proc;
    uint32_t states;  // bit n: shown in state n
    int32_t depth;    // 0: the default
    // A page with this set gets CtlDefProc pushed once, at creation, and takes the keyboard focus
    // each time ShowPages shows it.
    bool focus;
};

// The index is the child code, so the rows must stay in the order of the CHAR_CREATE_CHILD_
// constants from 0 to 14. The masks read by bit: 0x38 is steps 3 to 5, 0x1F is steps 0 to 4 (no
// next button on the last step) and 0x3E is steps 1 to 5 (no previous button on the first).
const Page PAGES[CHAR_CREATE_PAGES] = {
    {L"Appearance", CharCreateAppearanceProc, 1u << 3, 0, false},
    {L"BodyScale", CharCreateBodyScaleProc, 1u << 4, 0, false},
    {L"CameraHelp", CharCreateCameraHelpProc, 1u << 5, 0, false},
    {L"Chapter", CharCreateChapterProc, 1u << 0, 0, false},
    {L"Doll", CharCreateDollProc, 0x38, 0, false},
    {L"ItemColor", CharCreateItemColorProc, 1u << 4, 0, false},
    {L"Name", CharCreateNameProc, 1u << 5, 0, true},
    {L"Profession", CharCreateProfessionProc, 1u << 1, 0, false},
    {L"Sex", CharCreateSexProc, 1u << 2, 0, true},
    {L"State", CharCreateStateProc, 0xFFFFFFFF, 0, false},
    {L"StateCancel", UiCtlBtnPrevProc, 1u << 0, 2, false},
    {L"StateCreate", CharCreateCreateButtonProc, 1u << 5, 2, false},
    {L"StateNext", UiCtlBtnNextProc, 0x1F, 2, false},
    {L"StatePrev", UiCtlBtnPrevProc, 0x3E, 2, false},
    {L"StateTitle", CharCreateTitleProc, 0xFFFFFFFF, 1, false},
};

struct StateForm {
    const wchar_t* form;
    uint32_t title;
};

// Indexed by the step, in the same numbering as the bits of Page::states.
const StateForm STATE_FORMS[CREATE_STATES] = {
    {UI_FORM_CHAR_CREATE_STATE_CHAPTER_SELECTION, 362},
    {UI_FORM_CHAR_CREATE_STATE_PROFESSION, 364},
    {UI_FORM_CHAR_CREATE_STATE_SEX, 366},
    {UI_FORM_CHAR_CREATE_STATE_APPEARANCE, 360},
    {UI_FORM_CHAR_CREATE_STATE_BODY, 361},
    {UI_FORM_CHAR_CREATE_STATE_NAME, 365},
};

// Subscribed for the wizard's whole life. FRAME_MSG_APP is left out on purpose: OnCreated
// subscribes to it and OnPlayReply drops it again, so login replies are heard only while a play
// request is out.
const uint32_t SUBSCRIPTIONS[] = {
    CHAR_CREATE_MSG_STATE,          CHAR_CREATE_MSG_READY,    FRAME_MSG_UPDATE,        UI_MSG_CHAR_ATTRIB_CHANGED,
    UI_MSG_CHAR_PROFESSION_CHANGED, UI_MSG_CHAR_CREATE_VALUE, UI_MSG_CHAR_CREATE_DATA, UI_MSG_ITEM_CREATED,
    UI_MSG_ITEM_DELETED,            UI_MSG_ITEM_UNCHANGED,    UI_MSG_ITEM_CONFIRMED,   UI_MSG_QUERY_CHAR_CREATE_CANCELLED,
    UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING,
};

// The state of one wizard frame, kept in the frame's param slot from CreateWizard to Destroy. It
// owns m_context, which the pages receive as their create parameter.
struct Wizard {
    CharCreateContext* m_context;
    uint32_t m_frameId;
    uint32_t m_flags;
    // Its name is filled first, by ReadName, and is what Submit sends. The other fields are filled
    // when the server reports the character.
    CharCreateResult m_created;
};

void SendCreate(const wchar_t* name, uint32_t appearance) {
    MissionCliSendCharacter(name, appearance, 0);
}

const CharCreateWizardRequests DEFAULT_WIZARD_REQUESTS = {SendCreate, GcPlayCharacter};
// Not owned: a replacement set by a test must outlive its use here.
const CharCreateWizardRequests* s_wizardRequests = &DEFAULT_WIZARD_REQUESTS;

uint32_t Child(const Wizard& wizard, uint32_t code) {
    return FrameGetChild(wizard.m_frameId, code);
}

// Brings the children in line with the current step. A page is created the first time its step
// comes up and afterwards only hidden and shown, so it keeps its frame and what it holds when the
// player steps back and forth.
void ShowPages(Wizard* wizard) {
    uint32_t state = wizard->m_context->State();
    ASSERT_MSG(state < CREATE_STATES, "state < CREATE_STATES");
    for (uint32_t code = 0; code < CHAR_CREATE_PAGES; ++code) {
        const Page& page = PAGES[code];
        uint32_t child = Child(*wizard, code);
        // In step 3, for example, 1u << 3 is 8: the doll's 0x38 contains it and is shown, the
        // cancel button's 1 doesn't and is hidden.
        if (!(page.states & (1u << state))) {
            if (child)
                FrameShow(child, false);
            continue;
        }
        if (!child) {
            child = FrameCreate(wizard->m_frameId, 0, code, page.proc, wizard->m_context, page.name);
            if (page.focus)
                FramePushClass(child, CtlDefProc, 0);
            if (page.depth)
                FrameSetDepth(child, page.depth);
        }
        FrameShow(child, true);
        if (page.focus)
            FrameSetFocus(child);
        if (code == CHAR_CREATE_CHILD_TITLE)
            FrameSendMessage(child, CONTROL_MSG_SET_CODED_TEXT,
                             const_cast<wchar_t*>(TextEncode(STATE_FORMS[state].title)), nullptr);
    }
    // Loaded last, when each child of this step exists.
    FrameLoadForm(wizard->m_frameId, STATE_FORMS[state].form);
}

// Locks the wizard while a request is out and unlocks it after a refusal. Children not yet created
// are skipped.
void EnablePages(const Wizard& wizard, bool enable) {
    for (uint32_t code = 0; code < CHAR_CREATE_PAGES; ++code) {
        if (uint32_t child = Child(wizard, code))
            FrameEnable(child, enable);
    }
    // Must follow the loop, which has just enabled the create button like the others: it may only
    // be enabled when the context is ready too.
    if (uint32_t create = Child(wizard, CHAR_CREATE_CHILD_CREATE))
        FrameEnable(create, enable && wizard.m_context->IsReady());
}

// The name page gets the buffer's size in characters in place of a data pointer and writes the
// text through the result pointer. Without a name page the name stays empty.
void ReadName(const Wizard& wizard, wchar_t (&name)[MISSION_CHARACTER_NAME_CHARS]) {
    std::memset(name, 0, sizeof(name));
    if (uint32_t page = Child(wizard, CHAR_CREATE_CHILD_NAME))
        FrameSendMessage(page, CHAR_CREATE_MSG_GET_NAME, reinterpret_cast<void*>(uintptr_t(MISSION_CHARACTER_NAME_CHARS)),
                         name);
    name[MISSION_CHARACTER_NAME_CHARS - 1] = 0;
}

// Sends the name already in m_created, so the caller settles it first: the create button reads it
// just before, and a retry uses the one OnCreateFailed read. The server's answer comes later as
// UI_MSG_CHAR_CREATE_DATA or UI_MSG_CHAR_CREATE_VALUE.
void Submit(Wizard* wizard) {
    UiPlaySound(NAVIGATION_SOUND, false);
    uint32_t appearance = wizard->m_context->Word();
    EnablePages(*wizard, false);
    int32_t slot = -1;
    if (uint32_t pregame = wizard->m_context->PregameFrame())
        FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_SLOT, nullptr, &slot);
    CharCreateInsertSlotOrder(wizard->m_created.name, uint32_t(slot) & 0xFF);
    s_wizardRequests->create(wizard->m_created.name, appearance);
}

// Changes the context only. The pages follow when CHAR_CREATE_MSG_STATE arrives and runs
// ShowPages.
void SetState(Wizard* wizard, uint32_t state) {
    UiPlaySound(NAVIGATION_SOUND, false);
    wizard->m_context->SetState(state);
}

// Turns what the children report into steps, requests and notifications to the parent. The
// chapter, profession and sex pages share the next button's case, so such a page can move the
// wizard on by itself.
void OnChildNotify(Wizard* wizard, const FrameNotifyRecord& notify) {
    uint32_t state = wizard->m_context->State();
    switch (notify.childCode) {
    case CHAR_CREATE_CHILD_CHAPTER:
    case CHAR_CREATE_CHILD_PROFESSION:
    case CHAR_CREATE_CHILD_SEX:
    case CHAR_CREATE_CHILD_NEXT:
        // The last step is CREATE_STATES - 1, where state + 1 fails the test and the click does
        // nothing.
        if (notify.notifyId == CHAR_CREATE_NOTIFY_CLICK && state + 1 < CREATE_STATES)
            SetState(wizard, state + 1);
        break;
    case CHAR_CREATE_CHILD_PREV:
        if (notify.notifyId == CHAR_CREATE_NOTIFY_CLICK && state > 0 && state < CREATE_STATES)
            SetState(wizard, state - 1);
        break;
    case CHAR_CREATE_CHILD_CANCEL:
        if (notify.notifyId != CHAR_CREATE_NOTIFY_CLICK)
            break;
        UiPlaySound(NAVIGATION_SOUND, false);
        // Set before the parent is told, so a parent that queries the wizard while handling the
        // notification already reads 1. Nothing in the wizard clears it again.
        wizard->m_flags |= WIZARD_CANCELLED;
        FrameNotify(wizard->m_frameId, CHAR_CREATE_NOTIFY_CANCELLED, 0, nullptr);
        break;
    case CHAR_CREATE_CHILD_CREATE:
        if (notify.notifyId != CHAR_CREATE_NOTIFY_CLICK)
            break;
        ReadName(*wizard, wizard->m_created.name);
        Submit(wizard);
        break;
    case CHAR_CREATE_CHILD_CREATE_ERROR:
        // Id 7 sends the creation again with the name read at the refusal, and id 6 hands the
        // pages back for editing.
        if (notify.notifyId == DIALOG_CANCEL)
            Submit(wizard);
        else if (notify.notifyId == DIALOG_CONFIRM)
            EnablePages(*wizard, true);
        break;
    case CHAR_CREATE_CHILD_PLAY_ERROR:
        // The character already exists on the server at this point, so both ids leave the wizard
        // instead of going back to the pages.
        if (notify.notifyId == DIALOG_CONFIRM || notify.notifyId == DIALOG_CANCEL)
            FrameNotify(wizard->m_frameId, CHAR_CREATE_NOTIFY_LEAVE, 0, nullptr);
        break;
    default: break;
    }
}

// The server has made the character: records it, locks the pages behind the wait dialog and asks
// for it to be selected for play. OnPlayReply finishes the work.
void OnCreated(Wizard* wizard, const MissionCharCreated& msg) {
    // While a play request is out, m_created belongs to it. A second message would overwrite the
    // record that OnPlayReply is about to hand to the parent.
    if (wizard->m_flags & WIZARD_PLAY_PENDING) {
        LogMsg(1, "CharCreate: a second created character while the first waits for play is ignored");
        return;
    }
    CharCreateResult& created = wizard->m_created;
    StrCopy(created.name, msg.name, MISSION_CHARACTER_NAME_CHARS);
    PrefSetString(PREF_STRING_SECURITY_CHARACTER, created.name);
    EnablePages(*wizard, false);
    wizard->m_context->MarkCreated();
    FrameCreate(wizard->m_frameId, 0, CHAR_CREATE_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    uint32_t none[2] = {0, 0};
    FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, none, 0);
    std::memcpy(created.key, msg.key, sizeof(created.key));
    created.mapId = msg.mapId;
    // The count is the server's: a summary beyond the record is dropped, the character kept.
    if (msg.summaryBytes <= sizeof(created.summary)) {
        created.summaryBytes = msg.summaryBytes;
        std::memcpy(created.summary, msg.summary, msg.summaryBytes);
    } else {
        LogMsg(1, "CharCreate: a summary of %u bytes is dropped", msg.summaryBytes);
        // A count of 0 marks the summary as absent, so readers must go by summaryBytes: the array
        // itself isn't cleared.
        created.summaryBytes = 0;
    }
    // Comes before the request, so the wizard is already listening when the reply arrives.
    FrameSubscribe(wizard->m_frameId, FRAME_MSG_APP);
    s_wizardRequests->play(created.name);
    wizard->m_flags |= WIZARD_PLAY_PENDING;
}

// Ends the wait for play. The flag, the subscription and the wait dialog are all cleared before
// the outcome is looked at, so the parent never gets a notification with the request still marked
// as pending.
void OnPlayReply(Wizard* wizard, const FrameMsgApp& app) {
    if (app.code != GC_EVENT_PLAY_CHARACTER)
        return;
    // A reply too short to hold an error word counts as cancelled, which leaves the wizard without
    // a dialog.
    uint32_t error = app.bytes >= sizeof(uint32_t) ? *static_cast<const uint32_t*>(app.data) : GC_ERROR_CANCELLED;
    wizard->m_flags &= ~WIZARD_PLAY_PENDING;
    FrameUnsubscribe(wizard->m_frameId, FRAME_MSG_APP);
    if (uint32_t wait = Child(*wizard, CHAR_CREATE_CHILD_WAIT))
        FrameDestroy(wait);
    // The value points into the wizard itself, so the parent must copy the record before it
    // destroys the frame.
    if (error == GC_ERROR_NONE)
        FrameNotify(wizard->m_frameId, CHAR_CREATE_NOTIFY_CREATED, reinterpret_cast<uintptr_t>(&wizard->m_created),
                    nullptr);
    else if (error == GC_ERROR_CANCELLED)
        FrameNotify(wizard->m_frameId, CHAR_CREATE_NOTIFY_LEAVE, 0, nullptr);
    else
        UiErrorDialogCreate(wizard->m_frameId, CHAR_CREATE_CHILD_PLAY_ERROR, GC_EVENT_PLAY_CHARACTER, app.data,
                            app.bytes);
}

void OnCreateFailed(Wizard* wizard, uint32_t error) {
    EnablePages(*wizard, true);
    if (!Child(*wizard, CHAR_CREATE_CHILD_NAME))
        return;
    // Read now, because the retry from the dialog goes to Submit without asking the page again.
    // What is typed after this doesn't change the name that is resent.
    ReadName(*wizard, wizard->m_created.name);
    UiErrorDialogCreateForType(wizard->m_frameId, CHAR_CREATE_CHILD_CREATE_ERROR, error, wizard->m_created.name);
}

// The first word is the agent and the second its profession. Changes of agents other than the
// controlled one are ignored.
void OnProfessionChanged(Wizard* wizard, const uint32_t* message) {
    if (message[0] == CharCliAgentGetControlled())
        wizard->m_context->OnServerProfession(message[1]);
}

// The order matters: the wizard goes into the param slot before a child exists, since messages to
// CharCreateProc look it up there, and the context is made before the pages that take it as their
// parameter.
void CreateWizard(const FrameMsgHdr* hdr, const CharCreateParam& param) {
    Wizard* wizard = MemNewObject<Wizard>(__FILE__, __LINE__);
    std::memset(wizard, 0, sizeof(*wizard));
    *hdr->param = wizard;
    wizard->m_frameId = hdr->frameId;
    UiIconCreateOverlays();
    wizard->m_context = MemNewObject<CharCreateContext>(__FILE__, __LINE__, param.pregameFrame);
    wizard->m_context->SetPvp(param.pvp != 0);
    // The doll is made ahead of its first step. ShowPages then finds it and, as 0x38 lacks bit 0,
    // hides it while the chapter step shows.
    FrameCreate(hdr->frameId, 0, CHAR_CREATE_CHILD_DOLL, PAGES[CHAR_CREATE_CHILD_DOLL].proc, wizard->m_context,
                PAGES[CHAR_CREATE_CHILD_DOLL].name);
    ShowPages(wizard);
    for (uint32_t msgId : SUBSCRIPTIONS)
        FrameSubscribe(hdr->frameId, msgId);
}

// The context goes before the wizard that holds its pointer, and the param slot is cleared last so
// that CharCreateProc finds no wizard from then on.
void Destroy(const FrameMsgHdr* hdr, Wizard* wizard) {
    CompositeCacheFlush();
    UiIconFlush();
    ASSERT_MSG(wizard->m_context, "m_context");
    MemDeleteObject(wizard->m_context);
    MemDeleteObject(wizard);
    *hdr->param = nullptr;
}

uint32_t ItemId(const void* data) {
    return *static_cast<const uint32_t*>(data);
}

}  // namespace

void CharCreateTestSetWizardRequests(const CharCreateWizardRequests* requests) {
    s_wizardRequests = requests ? requests : &DEFAULT_WIZARD_REQUESTS;
}

// Cases that return have dealt with the message fully. Create, destroy and update break out
// instead, so that FrameDefProc handles them as well.
uint32_t CharCreateProc(const FrameMsgHdr* hdr, void* data, void* result) {
    Wizard* wizard = hdr->param ? static_cast<Wizard*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The data is a pointer to the create parameter's pointer, hence the two dereferences.
        CreateWizard(hdr, **static_cast<const CharCreateParam* const*>(data));
        break;
    case FRAME_MSG_DESTROY: Destroy(hdr, wizard); break;
    case FRAME_MSG_NOTIFY: OnChildNotify(wizard, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_UPDATE: wizard->m_context->Step(); break;
    case FRAME_MSG_APP: OnPlayReply(wizard, *static_cast<const FrameMsgApp*>(data)); return 0;
    case UI_MSG_QUERY_CHAR_CREATE_CANCELLED:
        *static_cast<uint32_t*>(result) = wizard->m_flags & WIZARD_CANCELLED ? 1 : 0;
        return 0;
    case UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING:
        *static_cast<uint32_t*>(result) = wizard->m_flags & WIZARD_PLAY_PENDING ? 1 : 0;
        return 0;
    case UI_MSG_CHAR_PROFESSION_CHANGED: OnProfessionChanged(wizard, static_cast<const uint32_t*>(data)); return 0;
    case UI_MSG_CHAR_ATTRIB_CHANGED: return 0;
    case UI_MSG_ITEM_CREATED: wizard->m_context->OnItemAdded(ItemId(data)); return 0;
    case UI_MSG_ITEM_DELETED: wizard->m_context->OnItemRemoved(ItemId(data)); return 0;
    case UI_MSG_ITEM_CONFIRMED:
    case UI_MSG_ITEM_UNCHANGED:
        // Taking the item out and adding it again makes the context handle it afresh under the
        // same id.
        wizard->m_context->OnItemRemoved(ItemId(data));
        wizard->m_context->OnItemAdded(ItemId(data));
        return 0;
    case UI_MSG_CHAR_CREATE_DATA: OnCreated(wizard, *static_cast<const MissionCharCreated*>(data)); return 0;
    case UI_MSG_CHAR_CREATE_VALUE: OnCreateFailed(wizard, *static_cast<const uint32_t*>(data)); return 0;
    case CHAR_CREATE_MSG_READY:
        // The button doesn't exist before the name step is first shown, and readiness can change
        // earlier.
        if (uint32_t create = Child(*wizard, CHAR_CREATE_CHILD_CREATE))
            FrameEnable(create, wizard->m_context->IsReady());
        return 0;
    case CHAR_CREATE_MSG_STATE: ShowPages(wizard); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
