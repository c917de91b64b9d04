// The game masters' developer keys of gmkeysint.h: Ctrl+Shift with a letter, F2..F11, PageDown or
// PageUp.
#include <cwchar>

#include "base/os/win32/oskeys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/frame/frform.h"
#include "engine/gr/grcloth.h"
#include "engine/map/map.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postproc.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmint.h"
#include "ui/game/gmkeysint.h"
#include "ui/game/gmscreeneffect.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewskilllog.h"
#include "ui/uictldlg.h"
#include "ui/uidlgdevsound.h"
#include "ui/uidlgdevtext.h"
#include "ui/uiforms.h"

namespace {

// Runs the developer shortcuts that a game master presses with Ctrl and Shift. IGmKeyDevRegister
// claims the keys for the view, IGmKeyDev carries out a press, and keys it does not know go on to
// IGmKeyDevMap. Most of the work is toggling, with the state kept in the view state, in
// s_fullDetail, or in the engine and the preferences. Only D acts while held: its press and
// release swap the key's registration, so EngageConcise and IGmKeyDevUp must stay mirror images.
const uint32_t DEV_LETTERS[] = {'A', 'D', 'E', 'F', 'K', 'L', 'O', 'P', 'R', 'S', 'T', 'V', 'Z'};
const uint32_t KEY_CONCISE = 'D';
const uint32_t DEV_MODIFIERS = KEY_MOD_CTRL | KEY_MOD_SHIFT;
const uint32_t DEV_REGISTER_FLAGS = FRAME_KEY_OVERRIDE | FRAME_KEY_CTRL | FRAME_KEY_SHIFT;
// While the quick toggle is held, its release must arrive whatever the modifiers do meanwhile.
const uint32_t HELD_REGISTER_FLAGS = FRAME_KEY_OVERRIDE | FRAME_KEY_ANY_MODIFIERS;
const uint32_t PREF_CONCISE_SKILL_TEXTS = 50;

// The developer dialogs: the sound dialog with the dialog class's parameter 65, and "DevText".
const uint32_t CHILD_DEV_SOUND = 16;
const uint32_t DEV_SOUND_STYLE = 0x20;
const uint32_t DEV_SOUND_DIALOG_CLASS = 65;
const uint32_t CHILD_DEV_TEXT = 17;

// The key's screen-effect presets: 1 to 8, then off.
const uint32_t DEV_SCREEN_PRESET_LAST = 8;

// Whether the key forces full model detail now.
bool s_fullDetail;

// The %ls format keeps a percent sign in the command from being read as a format. GM_COMMAND_CHARS
// includes the terminating null, so a command must be shorter than that.
void SendCommand(const wchar_t* command) {
    wchar_t text[GM_COMMAND_CHARS];
    std::swprintf(text, GM_COMMAND_CHARS, L"%ls", command);
    CommCliSend(text, 0);
}

// Flips the stored preference itself, so the press and the release must each flip it exactly once
// to bring back the user's setting.
void FlipConcise() {
    PrefSetFlag(PREF_CONCISE_SKILL_TEXTS, !PrefGetFlag(PREF_CONCISE_SKILL_TEXTS));
}

void EngageConcise(uint32_t view) {
    GmViewState* state = IGmViewGet();
    // A held key can report further presses. Without this test the second one would flip the
    // preference back while the key is still down.
    if (state->flags & GM_VIEW_CONCISE_TOGGLE)
        return;
    LogMsg(0, "Engaging quick-toggle of concise skill descriptions.");
    FlipConcise();
    state->flags |= GM_VIEW_CONCISE_TOGGLE;
    // Swaps the registration so that the release is delivered even when Ctrl or Shift is let go
    // before D. The flags given here must be those the key was registered with.
    FrameUnregisterKey(view, KEY_CONCISE, DEV_REGISTER_FLAGS);
    FrameRegisterKey(view, KEY_CONCISE, HELD_REGISTER_FLAGS);
}

void ToggleFreeCamera(uint32_t view) {
    GmCamSetMode(GM_CAM_MODE_FREE, !GmCamIsModeSet(GM_CAM_MODE_FREE));
    GmViewRegisterKeysAnew(view);
}

// One flag drives both calls, so forced detail and suppressed impostors go on and off together.
void ToggleFullDetail() {
    s_fullDetail = !s_fullDetail;
    ModelForceFullDetail(s_fullDetail ? 1 : 0);
    ModelSuppressImpostors(s_fullDetail ? 1 : 0);
}

// Closes the view's child `code` when it is open; false when it was not.
bool CloseChild(uint32_t view, uint32_t code) {
    const uint32_t child = FrameGetChild(view, code);
    if (child)
        FrameDestroy(child);
    return child != 0;
}

void ToggleSoundDialog(uint32_t view) {
    if (CloseChild(view, CHILD_DEV_SOUND))
        return;
    const uint32_t dialog = FrameCreate(view, DEV_SOUND_STYLE, CHILD_DEV_SOUND, DlgDevSoundProc, nullptr, nullptr);
    // The dialog class is pushed onto the frame after its creation with DlgDevSoundProc, so the
    // frame must exist first.
    FramePushClass(dialog, UiCtlDlgProc, DEV_SOUND_DIALOG_CLASS);
}

void ToggleTextDialog(uint32_t view) {
    if (CloseChild(view, CHILD_DEV_TEXT))
        return;
    FrameCreate(view, 0, CHILD_DEV_TEXT, DlgDevTextProc, nullptr, L"DevText");
    // The form is loaded for the view, the dialog's parent, once the child has been created.
    FrameLoadForm(view, UI_FORM_GM_VIEW_DIALOG);
}

void StepScreenPreset() {
    GmViewState* state = IGmViewGet();
    if (state->devScreenPreset == DEV_SCREEN_PRESET_LAST) {
        state->devScreenPreset = 0;
        PostProcEffectBlendOut(GM_SCREEN_EFFECT_BLEND_SECONDS);
        return;
    }
    // Increments before applying, so the first press from 0 applies preset 1 and the eighth
    // applies 8. The ninth takes the branch above, blends the effect out and returns to 0.
    GmScreenEffectApply(++state->devScreenPreset, 1);
}

void ToggleVisDebug() {
    MapSetPref(MAP_PREF_VIS_DEBUG, MapGetPref(MAP_PREF_VIS_DEBUG) ? 0 : 1);
}

void ToggleSkillUseLog(uint32_t view) {
    GmViewState* state = IGmViewGet();
    // The flag is flipped first and then decides between subscribing and unsubscribing, which
    // keeps it in step with the view's subscriptions. The message range includes its last id.
    state->flags ^= GM_VIEW_SKILL_USE_LOG;
    const bool on = (state->flags & GM_VIEW_SKILL_USE_LOG) != 0;
    for (uint32_t msgId = GM_SKILL_USE_MSG_FIRST; msgId <= GM_SKILL_USE_MSG_LAST; ++msgId) {
        if (on)
            FrameSubscribe(view, msgId);
        else
            FrameUnsubscribe(view, msgId);
    }
}

}  // namespace

void IGmKeyDevRegister(uint32_t view) {
    for (uint32_t letter : DEV_LETTERS)
        FrameRegisterKey(view, letter, DEV_REGISTER_FLAGS);
    // Relies on the function keys having consecutive codes, as the Windows virtual keys do.
    for (uint32_t key = KEY_F2; key <= KEY_F11; ++key)
        FrameRegisterKey(view, key, DEV_REGISTER_FLAGS);
    FrameRegisterKey(view, KEY_PAGE_DOWN, DEV_REGISTER_FLAGS);
    FrameRegisterKey(view, KEY_PAGE_UP, DEV_REGISTER_FLAGS);
}

bool IGmKeyDev(uint32_t view, const FrameMsgKey& key) {
    // The caller must already have checked for a game master; this asserts it and does not filter.
    ASSERT_MSG(MissionCliIsGameMaster(), "MissionCliIsGameMaster()");
    // Compares for equality, so a press with a further modifier on top of Ctrl and Shift is left
    // to others too.
    if (key.modifiers != DEV_MODIFIERS)
        return false;
    switch (key.key) {
    case 'A':
        AvLogSaved();
        return true;
    case 'D': EngageConcise(view); return true;
    case 'E':
    case 'R': return true;
    case 'F': ToggleFreeCamera(view); return true;
    case 'L': ToggleSkillUseLog(view); return true;
    case 'S': AgentResyncAll(); return true;
    case 'V': ToggleVisDebug(); return true;
    case 'Z': SendCommand(L"/.hotkey 1 4"); return true;
    case KEY_F3: ToggleFullDetail(); return true;
    case KEY_F4:
        ModelDebugToggle();
        return true;
    case KEY_F5: ToggleSoundDialog(view); return true;
    case KEY_F6: ToggleTextDialog(view); return true;
    case KEY_F7: StepScreenPreset(); return true;
    // The graphics' debug switch: cloth stops and vanishes, or works again.
    case KEY_F9:
        GrClothEnable(!GrClothIsEnabled());
        return true;
    case KEY_F10: SendCommand(L"/.write"); return true;
    default:
        // The map keys end here, for example T or PageUp. IGmKeyDevMap returns true for its keys
        // even when no map exists, and false for unknown ones.
        return IGmKeyDevMap(key.key);
    }
}

// Checks neither the modifiers nor the game master, since the flag alone tells whether a toggle is
// under way. Without it a plain release of D would flip the preference.
void IGmKeyDevUp(uint32_t view, uint32_t key) {
    GmViewState* state = IGmViewGet();
    if (key != KEY_CONCISE || !(state->flags & GM_VIEW_CONCISE_TOGGLE))
        return;
    LogMsg(0, "Disengaging quick-toggle of concise skill descriptions.");
    FlipConcise();
    state->flags &= ~GM_VIEW_CONCISE_TOGGLE;
    // Reverses the swap made on the press, so that D again answers only to its Ctrl+Shift
    // registration.
    FrameUnregisterKey(view, KEY_CONCISE, HELD_REGISTER_FLAGS);
    FrameRegisterKey(view, KEY_CONCISE, DEV_REGISTER_FLAGS);
}
