// Start-up and shutdown of uiapi.h.
#include "base/os/win32/osinput.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/url.h"
#include "client/agentview/avapi.h"
#include "client/alert/alert.h"
#include "client/friend/friendcli.h"
#include "client/pref/pref.h"
#include "engine/const/constkey.h"
#include "engine/const/consttext.h"
#include "engine/controls/ctltextml.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/lang/lang.h"
#include "engine/map/map.h"
#include "engine/model/amet/amet.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postprocrender.h"
#include "param/param.h"
#include "sound/sound.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmcamapi.h"
#include "ui/uiapi.h"
#include "ui/uicontext.h"
#include "ui/uiicon.h"
#include "ui/uiint.h"
#include "ui/uilanguage.h"

namespace {

const uint32_t UI_PREF_VALUE_LAST_DEVICE = 12;
const uint32_t UI_PREF_FLAG_ENABLE_GAMEPAD = 93;

// Sound types of the volume settings.
const uint32_t UI_SOUND_TYPE_BACKGROUND = 0;
const uint32_t UI_SOUND_TYPE_EFFECTS = 1;
const uint32_t UI_SOUND_TYPE_MUSIC = 3;
const uint32_t UI_SOUND_TYPE_DIALOG = 4;

// Archive files: the model effects every model may name, the interface's forms and the image
// markup texts show beside list items.
const uint32_t UI_MODEL_EFFECTS_FILE = 206255;
const uint32_t UI_FORM_FILE = 96337;
const uint32_t UI_INLINE_IMAGE_FILE = 192402;
const Vec2 UI_INLINE_IMAGE_SIZE = {16, 16};
const Vec2 UI_INLINE_IMAGE_OFFSET = {0, 3.0f};

// Embedded texts of the native alerts.
const uint32_t UI_EMBED_CONTINUE = 56;
const uint32_t UI_EMBED_UNSUPPORTED_CARD = 57;
const uint32_t UI_EMBED_DRIVER_ERROR = 58;
const uint32_t UI_EMBED_NO_3D = 59;
const uint32_t UI_EMBED_CONTINUE_QUESTION = 56;

// Every capability the back end lets us switch off: the shader paths.
const uint32_t UI_NO_SHADER_CAPS = 0xC08000;

// Gamepad buttons to the key-binding table's actions, alone and with either trigger held.
struct GamepadMap {
    uint32_t modifier;
    uint32_t actions[GAMEPAD_BUTTON_COUNT];
};
const GamepadMap UI_GAMEPAD_MAPS[] = {
    {0, {0, 128, 302, 304, 205, 303, 0, 0, 134, 0, 0, 183, 301, 202, 306, 203, 305}},
    {9, {0, 167, 166, 165, 164, 136, 161, 0, 0, 160, 0, 183, 0, 196, 0, 197, 0}},
    {10, {0, 171, 170, 169, 168, 139, 140, 0, 0, 159, 0, 183, 0, 132, 130, 129, 131}},
};

// The tables of the mapped value preferences belong to the windows that show them.
template <uint32_t PREF>
void UiPrefChoices(const PrefMapping** table, uint32_t* tableSize) {
    GmGetPrefChoices(PREF, table, tableSize);
}

// During static initialisation: start-up initialises the preferences, which take the tables' first
// pairs as defaults, before it starts the interface.
const bool s_mappingsRegistered = [] {
    PrefSetMappingProc(PREF_VALUE_AUTO_TOURN_PARTY_SORT, UiPrefChoices<PREF_VALUE_AUTO_TOURN_PARTY_SORT>);
    PrefSetMappingProc(PREF_VALUE_SKILL_LIST_FILTER_RARITY, UiPrefChoices<PREF_VALUE_SKILL_LIST_FILTER_RARITY>);
    PrefSetMappingProc(PREF_VALUE_SKILL_LIST_SORT_METHOD, UiPrefChoices<PREF_VALUE_SKILL_LIST_SORT_METHOD>);
    PrefSetMappingProc(PREF_VALUE_SKILL_LIST_VIEW_MODE, UiPrefChoices<PREF_VALUE_SKILL_LIST_VIEW_MODE>);
    return true;
}();

ClientStartInfo* s_startInfo;
HGrDevice s_device;

void CloseDevice() {
    if (s_device)
        HandleClose(s_device);
    s_device = nullptr;
}

bool Quit() {
    CloseDevice();
    UiContextDestroy();
    EventContextQuit();
    return false;
}

bool CreateDevice(bool safeMode) {
    s_device = GrDeviceCreate(0, 0, nullptr);
    return s_device && IUiConfigureDevice(s_device, safeMode, GrDeviceApplySettings);
}

// Warns about a card below the minimum; false when the player stops or the device no longer takes
// its settings.
bool CheckVideoCard() {
    uint32_t device = GrDeviceGetMetric(s_device, GR_METRIC_DEVICE_ID);
    uint32_t vendor = GrDeviceGetMetric(s_device, GR_METRIC_VENDOR_ID);
    bool remember;
    bool warn = IUiVideoCardWarns(vendor, device, PrefGetValue(UI_PREF_VALUE_LAST_DEVICE), &remember);
    // Stored before asking: a declined warning is not repeated for the same card.
    if (remember)
        PrefSetValue(UI_PREF_VALUE_LAST_DEVICE, device);
    if (!warn)
        return true;
    LogMsg(1, "Ui: unsupported video card %04x:%04x", vendor, device);
    HWND window = static_cast<HWND>(GrDeviceGetWindow(s_device));
    OsWindowMinimize(window);
    if (!AlertAsk(ConstTextEmbGet(UI_EMBED_UNSUPPORTED_CARD), ConstTextEmbGet(UI_EMBED_CONTINUE_QUESTION), URL_ID_NEWS))
        return false;
    OsWindowRestore(window);
    return GrDeviceApplySettings(s_device);
}

// The preferred language of `use` when it may be chosen, else the first of 0 to 10 that may.
void SelectStartLanguage(uint32_t preferred, uint32_t use) {
    if (UiSelectLanguage(preferred, use, nullptr))
        return;
    for (uint32_t language = LANGUAGE_ENGLISH; language <= LANGUAGE_RUSSIAN; ++language) {
        if (UiSelectLanguage(language, use, nullptr))
            return;
    }
}

// The display, map, camera, shadow and sound settings the start record carries.
void ApplyStartSettings(const ClientStartInfo& info) {
    if (info.postProcess)
        PostProcInit();
    MapSetPref(MAP_PREF_REFLECTIONS, uint32_t(info.reflections));
    MapSetPref(MAP_PREF_TEX_QUALITY, uint32_t(info.terrainQuality));
    MapSetPref(MAP_PREF_FULL_DETAIL, info.noLod ? 1 : 0);
    MapApplyTerrainPrefs();
    GmCamSetFov(float(PrefGetValue(PREF_VALUE_CAMERA_FOV)));
    GmCamSetRotateSpeed(float(PrefGetValue(PREF_VALUE_CAMERA_ROTATION_SPEED)) / 100);
    AvPrefSet(AV_PREF_SHADOWS, uint32_t(info.shadowQuality));
    SndSetMasterVolume(float(info.volMaster) / 100);
    const struct {
        uint32_t type;
        uint32_t volume;
    } volumes[] = {{UI_SOUND_TYPE_MUSIC, info.volMusic},   {UI_SOUND_TYPE_BACKGROUND, info.volBackground},
                   {UI_SOUND_TYPE_EFFECTS, info.volEffect}, {UI_SOUND_TYPE_DIALOG, info.volDialog},
                   {UI_SOUND_TYPE_INTERFACE, info.volUi}};
    for (const auto& volume : volumes)
        SndSetTypeVolume(volume.type, float(volume.volume) / 100);
    SndSetQuality(int32_t(info.soundQuality));
    SndSetForceStereo(info.soundOptimizeStereo != 0);
    SndSetHardwareEnabled(info.soundHardware3d != 0);
    SndSetReverbEnabled(info.soundEax != 0);
    SndSetPlayInBackground(info.soundGlobalFocus != 0);
    GrDeviceSetModeMetric(s_device, GR_MODE_WINDOWED, GR_METRIC_TEXTURE_DETAIL, info.textureLod);
    GrDeviceSetModeMetric(s_device, GR_MODE_FULLSCREEN, GR_METRIC_TEXTURE_DETAIL, info.textureLod);
}

void InstallInput() {
    FrameSetKeyRemap(KEYS, ConstKeyGetDefaultMap());
    if (!PrefGetFlag(UI_PREF_FLAG_ENABLE_GAMEPAD))
        return;
    for (const GamepadMap& map : UI_GAMEPAD_MAPS)
        FrameSetGamepadButtons(map.modifier, GAMEPAD_BUTTON_COUNT, map.actions);
}

// The back end met a driver error it cannot recover from: the event layer's event 8 comes from
// nothing else.
void UiOnDeviceError(const EventHdr*, const void*) {
    AlertShow(ConstTextEmbGet(UI_EMBED_DRIVER_ERROR), URL_ID_SYSTEM_REQUIREMENTS);
    LogMsg(2, "Driver internal error encountered.");
    EventContextQuit();
}

void SetInlineImage() {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_INLINE_IMAGE_FILE, name);
    CtlTextMlSetBulletImage(name, UI_INLINE_IMAGE_SIZE, Vec2{0, 0}, UI_INLINE_IMAGE_SIZE, UI_INLINE_IMAGE_OFFSET);
}

void LoadForms() {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_FORM_FILE, name);
    FrameLoadFormFile(name);
}

}  // namespace

bool UiStartup(ClientStartInfo* startInfo) {
    UiContextCreate();
    UiKeepStartInfo(startInfo);
    if (!CreateDevice(startInfo->altCtrlShiftHeld != 0)) {
        LogMsg(2, "Ui: no graphics device takes a display mode");
        AlertShow(ConstTextEmbGet(UI_EMBED_NO_3D), URL_ID_HOME);
        return Quit();
    }
    if (!CheckVideoCard())
        return Quit();
    EventRegisterHandler(EVENT_DEVICE_LOST, UiOnDeviceError, 0);
    GrDeviceSetDefault(s_device);
    if (ParamGetFlag(PARAM_FLAG_NOSHADERS))
        GrDeviceDisableCaps(s_device, UI_NO_SHADER_CAPS);
    FrameInit(s_device);
    uint32_t text = PrefGetValue(UI_PREF_VALUE_LANGUAGE);
    SelectStartLanguage(text, UI_LANGUAGE_USE_TEXT);
    bool audioFollowsText = PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT) != 0;
    SelectStartLanguage(audioFollowsText ? text : PrefGetValue(UI_PREF_VALUE_LANGUAGE_AUDIO), UI_LANGUAGE_USE_AUDIO);
    UiInitTextFiles();
    FrameSetUiSize(PrefGetEnum(PREF_ENUM_UI_SCALE));
    SndSetWindow(GrDeviceGetWindow(s_device));
    if (ParamGetFlag(PARAM_FLAG_NOUI)) {
        FrameShowUi(false);
        AvSuspend();
    }
    InstallInput();
    ApplyStartSettings(*startInfo);
    ModelImpostorsStartup();
    FriendCliStartup();
    ModelEffectsLoad(UI_MODEL_EFFECTS_FILE, nullptr);
    IUiRegisterFonts();
    SetInlineImage();
    LoadForms();
    LogMsg(0, "Ui: started");
    return true;
}

void UiShutdown() {
    FriendCliShutdown();
    // Icons still cached hold graphics handles, which must go before the graphics core does.
    UiIconFlush();
    CtlTextMlSetBulletImage(nullptr, Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0});
    EventUnregisterHandler(EVENT_DEVICE_LOST, UiOnDeviceError);
    SndSetWindow(nullptr);
    PostProcShutdown();
    FrameShutdown();
    CloseDevice();
    s_startInfo = nullptr;
    UiContextDestroy();
    LogMsg(0, "Ui: shut down");
}

ClientStartInfo* UiGetStartInfo() {
    return s_startInfo;
}

void UiKeepStartInfo(ClientStartInfo* startInfo) {
    s_startInfo = startInfo;
}
