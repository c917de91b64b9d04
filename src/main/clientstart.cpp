// The main event context's handlers and the start record, of client.h.
#include <cstring>

#include "base/os/win32/installreg.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ossys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/random.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/agent/agent.h"
#include "client/composite/composite.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/consttext.h"
#include "engine/gr/grdevice.h"
#include "engine/model/model.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gamerandom.h"
#include "engine/text/text.h"
#include "main/clientint.h"
#include "main/clientmsg.h"
#include "param/param.h"
#include "sound/mp3/mp3.h"
#include "sound/sound.h"
#include "ui/uiapi.h"

namespace {

const uint32_t CLIENT_FRAME_RATE = 60;
// While the game is not in front it needs no more frames than this.
const uint32_t CLIENT_INACTIVE_FRAME_RATE = 60;
const int32_t CLIENT_TERRITORY_LAST = 6;
const uint32_t CLIENT_SOUND_CONFIG_FILE = 175192;
const uint32_t CLIENT_REVERB_CONFIG_FILE = 175191;

// The game server's catalogue is complete before main, long before anything connects.
struct GameTablesAtStart {
    GameTablesAtStart() { ClientMsgRegister(); }
} s_gameTables;

// The start record the UI keeps for the whole run.
ClientStartInfo s_startInfo;
bool s_active;
// Whether the mission client was started, so that the context's end stops it.
bool s_missionStarted;

void SetActive(bool active) {
    if (active == s_active)
        return;
    s_active = active;
    SndSetAppActive(active ? 1 : 0);
    UiSetFrameRateCap(active ? 0 : CLIENT_INACTIVE_FRAME_RATE);
}

void OnAppActivate(const EventHdr* hdr, const void* data) {
    uint32_t active;
    ASSERT(hdr->bytes == sizeof(active));
    std::memcpy(&active, data, sizeof(active));
    if (GrDeviceGetMode(nullptr) == GR_MODE_FULLSCREEN)
        SetActive(active != 0);
}

void OnActivate(const EventHdr*, const void*) {
    SetActive(true);
}

void OnDeactivate(const EventHdr*, const void*) {
    SetActive(false);
}

void OnTick(const EventHdr*, const void*) {
    UiSetFrameRateCap(s_active ? 0 : CLIENT_INACTIVE_FRAME_RATE);
}

void OnDestroy(const EventHdr*, const void*) {
    PrefFlush();
    UiShutdown();
    // No login took the password from the record: it goes now.
    MemWipe(s_startInfo.password, sizeof(s_startInfo.password));
    AgentClear(1);
    if (s_missionStarted)
        MissionCliShutdown();
    GcApiShutdown();
    CompositeShutdown();
    ModelShutdown();
    SndShutdown();
    // The decoder's shared tables outlive every sound: they go last.
    Mp3Shutdown();
}

// A seed from the clock, two words mixed from the file time's halves.
void SeedRandom() {
    uint64_t now = TimeGetFileTime();
    uint32_t hi = uint32_t(now >> 32);
    uint32_t lo = uint32_t(now);
    uint32_t a = ~hi ^ lo;
    uint32_t b = ((hi << 22) | (lo >> 10)) ^ ~lo;
    uint32_t hashB;
    uint32_t hashA;
    HashBytes(&hashB, &b, sizeof(b));
    HashBytes(&hashA, &a, sizeof(a));
    RandomSeed(hashB, hashA);
}

void StartSound() {
    ClientSoundChoice choice = ClientChooseSound();
    SndSetWindow(GrDeviceGetWindow(nullptr));
    for (uint32_t i = 0; i < choice.paramCount; ++i)
        SndSetParam(choice.params[i], 1);
    if (choice.deviceType != SND_DEVICE_AUTO)
        SndSetDeviceType(choice.deviceType);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(CLIENT_SOUND_CONFIG_FILE, name);
    SndLoadConfig(name);
    FileMakeIdName(CLIENT_REVERB_CONFIG_FILE, name);
    SndLoadReverbConfig(name);
    SndInitialize(0);
}

// The preference kept with the player's settings, or the one of the command line when it gives one.
const wchar_t* ParamOrPref(uint32_t param, uint32_t pref, const char* name) {
    const wchar_t* text = ParamGetString(param);
    ASSERT_MSG(text, name);
    if (!text[0])
        text = PrefGetString(pref);
    ASSERT_MSG(text, name);
    return text;
}

}  // namespace

ClientSoundChoice ClientChooseSound() {
    struct Option {
        uint32_t flag;
        uint32_t deviceType;
        uint32_t param;
    };
    const Option OPTIONS[] = {
        {PARAM_FLAG_NOSOUND, SND_DEVICE_NULL, 0},
        {PARAM_FLAG_MUTE, SND_DEVICE_MUTE, 0},
        {PARAM_FLAG_DSOUND, SND_DEVICE_DSOUND, 0},
        {PARAM_FLAG_SNDASIO, SND_DEVICE_AUD, SND_PARAM_AUD_ASIO},
        {PARAM_FLAG_SNDWINMM, SND_DEVICE_AUD, SND_PARAM_AUD_WINMM},
        {PARAM_FLAG_SNDFASTBUF, SND_DEVICE_AUTO, SND_PARAM_AUD_SHORT_BUFFERS},
    };
    ClientSoundChoice choice = {SND_DEVICE_AUTO, {}, 0};
    for (const Option& option : OPTIONS) {
        if (!ParamGetFlag(option.flag))
            continue;
        choice.deviceType = option.deviceType;
        if (option.param)
            choice.params[choice.paramCount++] = option.param;
        break;
    }
    return choice;
}

void ClientBuildStartInfo(ClientStartInfo* info) {
    std::memset(info, 0, sizeof(*info));
    info->soundEax = PrefGetFlag(PREF_FLAG_SOUND_EAX);
    info->soundOptimizeStereo = PrefGetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO);
    StrCopy(info->email, ParamOrPref(PARAM_STRING_EMAIL, PREF_STRING_EMAIL, "email"), std::size(info->email));
    info->altCtrlShiftHeld =
        OsInputIsKeyDownAsync(KEY_ALT) && OsInputIsKeyDownAsync(KEY_CTRL) && OsInputIsKeyDownAsync(KEY_SHIFT);
    info->postProcess = PrefGetFlag(PREF_FLAG_POST_PROCESS);
    info->soundGlobalFocus = PrefGetFlag(PREF_FLAG_SOUND_GLOBAL_FOCUS);
    info->soundHardware3d = PrefGetFlag(PREF_FLAG_SOUND_HARDWARE_3D);
    StrCopy(info->password, ParamGetString(PARAM_STRING_PASSWORD), std::size(info->password));
    StrCopy(info->securityCharacterName,
            ParamOrPref(PARAM_STRING_CHARACTER, PREF_STRING_SECURITY_CHARACTER, "securityCharacterName"),
            std::size(info->securityCharacterName));
    info->reflections = PrefGetEnum(PREF_ENUM_REFLECTIONS);
    info->shadowQuality = PrefGetEnum(PREF_ENUM_SHADOW_QUALITY);
    info->terrainQuality = PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY);
    info->textureLod = PrefGetValue(PREF_VALUE_TEXTURE_LOD);
    info->noLod = PrefGetFlag(PREF_FLAG_NO_LOD);
    info->volMaster = PrefGetValue(PREF_VALUE_VOL_MASTER);
    info->volMusic = PrefGetValue(PREF_VALUE_VOL_MUSIC);
    info->volBackground = PrefGetValue(PREF_VALUE_VOL_BACKGROUND);
    info->volDialog = PrefGetValue(PREF_VALUE_VOL_DIALOG);
    info->volEffect = PrefGetValue(PREF_VALUE_VOL_EFFECT);
    info->volUi = PrefGetValue(PREF_VALUE_VOL_UI);
    info->soundQuality = PrefGetValue(PREF_VALUE_SOUND_QUALITY);
}

void ClientOnStart(const EventHdr* hdr, const void* data) {
    ASSERT(hdr->bytes == sizeof(EventStartHead) + sizeof(ClientStartInfo));
    const uint8_t* record = static_cast<const uint8_t*>(data) + sizeof(EventStartHead);
    std::memcpy(&s_startInfo, record, sizeof(s_startInfo));
    // The start event's copy lies in the queue's memory, which is ours and reused: the password
    // must not stay in it.
    MemWipe(const_cast<uint8_t*>(record) + offsetof(ClientStartInfo, password), sizeof(s_startInfo.password));

    EventRegisterHandler(EVENT_QUIT, OnDestroy, 0);
    EventRegisterHandler(EVENT_APP_ACTIVATE, OnAppActivate, 0);
    EventRegisterHandler(EVENT_FOCUS_GAINED, OnActivate, 0);
    EventRegisterHandler(EVENT_FOCUS_LOST, OnDeactivate, 0);
    EventRegisterHandler(EVENT_TIME, OnTick, 0);
    EventSetFrameRate(CLIENT_FRAME_RATE);
    SeedRandom();
    TextSetSecureStrings(CONST_SECURE_STRINGS, ConstTextGetSecureBits());
    ModelSetKeepUnused(1);
    int32_t territory = InstallGetTerritory();
    if (territory < 0 || territory > CLIENT_TERRITORY_LAST)
        InstallSetTerritory(int32_t(PrefGetValue(PREF_VALUE_TERRITORY)));

    bool started = DownloadCheckAtStart(!IClientIsInstalled(), ParamGetFlag(PARAM_FLAG_IMAGE) != 0,
                                        ParamGetFlag(PARAM_FLAG_UPDATE) || ParamGetFlag(PARAM_FLAG_REPAIR), 0,
                                        ParamGetFlag(PARAM_FLAG_FQDN) != 0);
    if (started) {
        CompositeStartup();
        started = GcApiInitialize(FcGetServerPort());
    }
    // The mission client hears the game server's connection results from here on.
    if (started) {
        MissionCliStartup();
        s_missionStarted = true;
    }
    // The splash belongs to this thread: it is closed here on every way out, as shutdown runs on
    // another thread that cannot destroy it.
    if (!started) {
        DownloadCloseProgressWindow();
        EventQuitAll();
        return;
    }
    // A UI that cannot start has shown its error and asked the context to quit.
    if (!UiStartup(&s_startInfo)) {
        DownloadCloseProgressWindow();
        return;
    }
    StartSound();
    UiCreateRoot();
    if (ParamGetFlag(PARAM_FLAG_LODFULL)) {
        ModelForceFullDetail(1);
        ModelSuppressImpostors(1);
    }
    DownloadCloseProgressWindow();
}
