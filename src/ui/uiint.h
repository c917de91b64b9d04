// The UI shell's inner layer: the names its files share, and the decisions of start-up that tests
// drive without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"

// --- Frame-rate cap ---

// What the cap depends on besides the requested rate.
struct IUiFrameRateLimits {
    uint32_t commandLineFps;  // the command line's `fps`; 0 when not given
    int32_t fpsLimit;         // the `FpsLimit` preference
    uint32_t monitorRefresh;  // the monitor's refresh rate, 60 when unknown
    bool hasDevice;           // a default device exists
    bool verticalSync;        // and presents in step with the monitor
};

// The rate EventSetFrameRate is given for a requested `fps` (0: unlimited); 0 means no cap.
uint32_t IUiCalcFrameRateCap(uint32_t fps, const IUiFrameRateLimits& limits);

// --- Display modes ---

// One (width, height, colour bits) key the adapter reports, with its refresh rates ascending.
struct IUiModeKey {
    uint32_t width;
    uint32_t height;
    uint32_t colorBits;
    std::vector<uint32_t> refreshRates;
};
typedef std::vector<IUiModeKey> IUiModeTable;

// Adds one reported mode; a refresh rate already listed for its key is kept once.
void IUiModeTableAdd(IUiModeTable* table, uint32_t width, uint32_t height, uint32_t colorBits, uint32_t refresh);

struct IUiFullscreenMode {
    uint32_t width;
    uint32_t height;
    uint32_t refresh;  // 0: the adapter's default
};

// The full-screen mode for the preferred size and refresh: 800 x 600 at the default refresh when
// the adapter lacks the size in 24-bit colour or in safe mode, the default refresh when it lacks
// the rate for that size.
IUiFullscreenMode IUiChooseFullscreenMode(const IUiModeTable& table, uint32_t width, uint32_t height,
                                          uint32_t refresh, bool safeMode);

// Sends the device's pending settings; true when the back end takes them.
typedef bool (*IUiApplyFunc)(HGrDevice device);

// Configures `device` from the preferences and the command line and selects the first display
// mode `apply` takes: full screen, a window, then the fallback modes. False when none is taken.
bool IUiConfigureDevice(HGrDevice device, bool safeMode, IUiApplyFunc apply);

// --- Video cards ---

// Whether the card with PCI ids `vendor` and `device` is warned about, given the device id of the
// last start `lastDevice`; `*remember` says whether `device` is to be stored as the last device.
bool IUiVideoCardWarns(uint32_t vendor, uint32_t device, uint32_t lastDevice, bool* remember);

// --- District populations ---

struct EventHdr;

// The handler of the login server's answers (event 35): a district-count answer updates its
// record and is announced; a refused one ends the record's wait.
void IUiDistrictCountsOnEvent(const EventHdr* hdr, const void* data);

// --- Texts ---

// The coded text that stands for its one parameter, a literal: {7 = literal}.
const uint32_t UI_TEXT_LITERAL = 8;
const uint32_t UI_TEXT_OK = 23;
const uint32_t UI_TEXT_CANCEL = 24;

// The text style of a page's or a list's headers.
const uint32_t UI_HEADER_TEXT_STYLE = 8;

// `text` as the literal parameter of a coded text, uncut (valid until the text system's temporary
// buffers are flushed).
const wchar_t* IUiLiteralArg(const wchar_t* text);

// Sends `box` the message `msgId` with the coded text `text` as its data.
void IUiSendText(uint32_t box, uint32_t msgId, uint32_t text);

// `text` as it stands, as a coded text (valid until the text system's temporary buffers are
// flushed); cut before the first unit a literal cannot carry.
const wchar_t* IUiLiteralText(const wchar_t* text);

// `text` cut before the first unit a coded text's literal cannot carry, for a literal parameter.
std::wstring IUiLiteralPart(const wchar_t* text);

// --- Preferences ---

// The last visited district, kept with the account.
const uint32_t UI_PREF_VALUE_LAST_DISTRICT_LANGUAGE = 3;
const uint32_t UI_PREF_VALUE_LAST_DISTRICT_TERRITORY = 4;
const uint32_t UI_PREF_VALUE_LANGUAGE = 10;
const uint32_t UI_PREF_VALUE_LANGUAGE_AUDIO = 11;
// Where the window stood when the game last closed.
const uint32_t UI_PREF_VALUE_WINDOW_POS_X = 30;
const uint32_t UI_PREF_VALUE_WINDOW_POS_Y = 31;

// --- District preferences ---

// What the district choice for a map starts from.
struct IUiDistrictPrefInputs {
    uint32_t lastTerritory;     // the preferences' last visited district territory
    uint32_t lastLanguage;      // and language
    int32_t loginTerritory;     // the territory the login server reported
    int32_t homeTerritory;      // the account's home territory
    uint32_t districtLanguage;  // the current district's language
    bool sharedMap;             // the map is one every territory plays together (mission type 19)
};

// The territory and language UiGetMissionDistrictPrefs offers for `inputs`.
void IUiCalcDistrictPrefs(const IUiDistrictPrefInputs& inputs, int32_t* territory, uint32_t* language);

// --- Fonts, text styles and string files ---

// Registers the constant fonts (each in its language, interface size and index, with its glyph
// files over the shared character ranges) and the text styles with the frame toolkit. Once per
// process: the toolkit keeps the registry for good.
void IUiRegisterFonts();

// Gives the text system the string files of every language, fetched through the download client
// when missing.
void UiInitTextFiles();

// --- Sounds ---

// The sound type of the interface's own sounds.
const uint32_t UI_SOUND_TYPE_INTERFACE = 2;

// --- Frames and handles ---

// The transform stack slot a control's models are placed through.
const int32_t UI_MODEL_TRANSFORM = 2;

// Destroys the child of `frameId` with control code `code`, if there is one.
void IUiDestroyChild(uint32_t frameId, uint32_t code);

// Closes `*handle` if it is open and forgets it.
template <typename H>
void IUiRelease(H* handle) {
    if (*handle)
        HandleClose(*handle);
    *handle = nullptr;
}
