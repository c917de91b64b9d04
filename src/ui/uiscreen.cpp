// Screenshots of uiscreen.h.
#include "ui/uiscreen.h"

#include <algorithm>
#include <cwchar>

#include "base/os/win32/install/install.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/comm/commcli.h"
#include "engine/frame/frinput.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/map/map.h"
#include "engine/model/model.h"
#include "engine/text/text.h"
#include "param/param.h"

namespace {

const uint32_t SCREENSHOT_NUMBERS = 1000;  // 0..999; numbers from 1 are given out
// Set outright for terrain and reflections, but only a lower bound for shadows.
const uint32_t PICTURE_QUALITY = 3;
const uint32_t FINEST_TEXTURE_DETAIL = 0;
const uint32_t CHAT_CHANNEL_NOTICE = 10;
const uint32_t TEXT_SAVED = 1862;
const uint32_t TEXT_NOT_SAVED = 1863;
const size_t PATH_CHARS = 260;

// The player's settings from before the picture, filled by UiScreenshotBegin and valid only while
// a screenshot is pending.
struct Saved {
    uint32_t reflections;
    uint32_t terrainQuality;
    uint32_t shadows;
    uint32_t textureDetail;
};

bool s_waitComplete;
// Remembers that the interface was hidden, because UiScreenshotComplete is not told about `keepUi`
// and must resume only what was suspended.
bool s_screenUiHidden;
Saved s_saved;

// Writes the value for both modes, so the active one is covered whichever it is.
void SetTextureDetail(uint32_t detail) {
    for (uint32_t mode : {GR_MODE_FULLSCREEN, GR_MODE_WINDOWED})
        GrDeviceSetModeMetric(nullptr, mode, GR_METRIC_TEXTURE_DETAIL, detail);
}

// The number in a "kv???.???" file name: the three characters before its extension, read as
// far as they are digits.
bool NumberOf(const wchar_t* path, uint32_t* number) {
    // Reading stops at the first character that is not a digit: "kv007.jpg" gives 7, "kv12a.jpg"
    // gives 12 and "kvabc.jpg" gives 0, still with true. False means there is no extension, or
    // fewer than three characters before it.
    wchar_t name[MAX_PATH];
    PathCopyFileName(name, path, std::size(name));
    const wchar_t* dot = std::wcsrchr(name, L'.');
    if (!dot || dot - name < 3)
        return false;
    *number = 0;
    for (const wchar_t* c = dot - 3; c < dot && *c >= L'0' && *c <= L'9'; ++c)
        *number = *number * 10 + uint32_t(*c - L'0');
    return true;
}

void PrintNotice(const wchar_t* codedText) {
    CommCliPrint(CHAT_CHANNEL_NOTICE, codedText);
}

bool WriteBmp(size_t chars, wchar_t* path, const ImgLevels captured, const Coord2u& dims) {
    // The extension changes in the caller's own buffer, so the path later shown to the player
    // names the file that was really written.
    PathSetExtension(path, path, L".bmp", chars);
    ImgLevels rgb = GrImageAlloc(GR_FORMAT_RGB888, dims, 1, nullptr);
    ASSERT_MSG(rgb && rgb[0], "dstBits[0]");
    GrImageBlt(rgb, nullptr, GR_FORMAT_RGB888, captured, nullptr, GR_FORMAT_ARGB8888, dims, 1, 0);
    bool written = GrImageSaveFile(path, rgb, nullptr, GR_FORMAT_RGB888, dims, 1) != 0;
    GrImageFree(rgb);
    return written;
}

}  // namespace

void UiScreenshotBegin(bool keepUi) {
    // A second begin would save the raised picture settings over the player's own, and those could
    // then not be restored.
    if (s_waitComplete)
        return;
    if (!keepUi) {
        s_screenUiHidden = true;
        FrameShowUi(false);
        AvSuspend();
    }
    FrameShowCursor(false);
    ModelSuppressImpostors(1);
    // All four values are read before the first one is changed.
    s_saved.reflections = MapGetPref(MAP_PREF_REFLECTIONS);
    s_saved.shadows = AvPrefGet(AV_PREF_SHADOWS);
    s_saved.textureDetail = GrDeviceGetMetric(nullptr, GR_METRIC_TEXTURE_DETAIL);
    s_saved.terrainQuality = MapGetPref(MAP_PREF_TEX_QUALITY);
    MapSetPref(MAP_PREF_TEX_QUALITY, PICTURE_QUALITY);
    MapSetPref(MAP_PREF_REFLECTIONS, PICTURE_QUALITY);
    // Shadows are raised but never lowered: a saved 1 becomes 3, and a saved value above 3 stays.
    AvPrefSet(AV_PREF_SHADOWS, std::max(s_saved.shadows, PICTURE_QUALITY));
    SetTextureDetail(FINEST_TEXTURE_DETAIL);
    MapApplyTerrainPrefs();
    s_waitComplete = true;
}

bool UiScreenshotIsPending() {
    return s_waitComplete;
}

void UiScreenshotComplete() {
    ASSERT_MSG(s_waitComplete, "s_waitComplete");
    wchar_t path[PATH_CHARS];
    // The path is printed only after the write, which may have changed its extension to ".bmp".
    // The settings are restored after that, so the picture is read while the scene still has its
    // picture quality.
    if (!UiScreenshotMakePath(PATH_CHARS, path))
        PrintNotice(TextEncode(TEXT_NOT_SAVED));
    else if (UiScreenshotWrite(PATH_CHARS, path))
        PrintNotice(TextEncodeArgs(TEXT_SAVED, TEXT_PARAM_STR1, path, TEXT_PARAM_END));
    if (s_screenUiHidden) {
        s_screenUiHidden = false;
        FrameShowUi(true);
        AvResume();
    }
    FrameShowCursor(true);
    ModelSuppressImpostors(0);
    MapSetPref(MAP_PREF_TEX_QUALITY, s_saved.terrainQuality);
    MapSetPref(MAP_PREF_REFLECTIONS, s_saved.reflections);
    AvPrefSet(AV_PREF_SHADOWS, s_saved.shadows);
    SetTextureDetail(s_saved.textureDetail);
    MapApplyTerrainPrefs();
    // Cleared last, once everything is restored, so a new screenshot starts from the player's own
    // settings.
    s_waitComplete = false;
}

bool UiScreenshotMakePath(size_t chars, wchar_t* path) {
    wchar_t folder[PATH_CHARS];
    InstallGetUserDataPath(folder, PATH_CHARS);
    PathAddFilename(folder, folder, L"Screens", PATH_CHARS);
    uint32_t error = PathCreateDirectory(folder, PATH_DIR_ALL);
    if (error != PATH_CREATE_OK) {
        LogMsg(0, "PathCreateDirectory() failed: %u", error);
        return false;
    }
    wchar_t pattern[PATH_CHARS];
    // The pattern accepts any three-character extension, so JPEG and BMP files share one series
    // and a number is not used twice.
    PathAddFilename(pattern, folder, L"kv???.???", PATH_CHARS);
    TArray<PathFindRecord> files;
    PathFindFiles(&files, pattern, PATH_FIND_FILE);
    bool used[SCREENSHOT_NUMBERS] = {};
    uint32_t highest = 0;
    for (const PathFindRecord& file : files) {
        uint32_t number = 0;
        if (!NumberOf(file.path, &number))
            continue;
        highest = std::max(highest, number);
        if (number < SCREENSHOT_NUMBERS)
            used[number] = true;
    }
    // Normally the number follows the highest one found: with 1, 2 and 7 present the next is 8,
    // and the gap at 3 is left alone. Only after 999 does the search return to 1 and take the
    // lowest free number.
    uint32_t number = highest + 1;
    if (number >= SCREENSHOT_NUMBERS) {
        number = 1;
        while (number < SCREENSHOT_NUMBERS && used[number])
            ++number;
        if (number == SCREENSHOT_NUMBERS)
            return false;
    }
    wchar_t name[16];
    StrPrintf(name, std::size(name), L"kv%03u.jpg", number);
    PathAddFilename(path, folder, name, chars);
    return true;
}

bool UiScreenshotWrite(size_t chars, wchar_t* path) {
    const uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    const uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    // A device without a size has nothing to read, so this ends before any image is allocated.
    if (!width || !height)
        return false;
    const Coord2u dims(width, height);
    ImgLevels captured = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    ASSERT_MSG(captured && captured[0], "srcBits[0]");
    const GrPoint2u readDims = {width, height};
    GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB8888, &readDims, captured[0]);
    // XRGB reads the same memory with the alpha byte ignored: the JPEG has no alpha to carry.
    bool written = !ParamGetFlag(PARAM_FLAG_BMP) &&
                   GrImageSaveFile(path, captured, nullptr, GR_FORMAT_XRGB8888, dims, 1) != 0;
    // Reached in two cases, when the BMP flag skipped the JPEG and when saving the JPEG failed.
    // The captured image must stay allocated until here because WriteBmp converts from it.
    if (!written)
        written = WriteBmp(chars, path, captured, dims);
    GrImageFree(captured);
    return written;
}
