// The loading screen of uiloading.h.
#include "ui/uiloading.h"
#include "ui/uiforms.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/map.h"
#include "engine/map/mapupdate.h"
#include "engine/text/text.h"
#include "ui/uiart.h"
#include "ui/uictlprogressaction.h"

namespace {

// Texture files of the regions' art by the map's region.
const uint32_t LD_REGION_ART[] = {
    134761, 134767, 134771, 134773, 134769, 134763, 134775, 134765, 164522, 164516, 164520, 164518, 205497, 205495,
    205491, 205493, 205499, 283969, 283975, 283971, 283973, 293929, 337363, 337357, 337361, 337359, 369352,
};
const uint32_t LD_TOP_BAND_ART = 205453;
// A map never shown in a still.
const uint32_t LD_MAP_WITHOUT_STILL = 855;
const uint32_t LD_SERVER_CHARS = 32;

// The loading screen draws at most 60 frames a second, in a window and full screen.
const uint32_t LD_MODE_FULL_SCREEN = 0;
const uint32_t LD_MODE_WINDOW = 2;
const uint32_t LD_FRAME_LIMIT = 60;

const uint32_t LD_CAP_READ_BACK = 0x80000;
// In radians; equals 75 degrees.
const float LD_STILL_FOV = 1.308997f;
const float LD_STILL_FAR = 48000;
const uint32_t LD_STILL_MAX_SIDE = 1024;
const uint32_t LD_STILL_TEXTURE_FLAGS = 0x30;
const uint32_t LD_REGION_TEXTURE_FLAGS = 0x10;
const Vec2 LD_REGION_ART_SIZE = {1024, 768};

const uint32_t LD_FLAG_OPEN = 0x1;
const uint32_t LD_FLAG_CLOSING = 0x2;
const float LD_FADE_SECONDS = 1.5f;
const uint32_t LD_UPDATE_MS = 100;

const TextId LD_TEXT_NONE = 1;
const TextId LD_TEXT_SERVER = 8;
const TextId LD_TEXT_WAITING = 680;
const TextId LD_TEXT_KILOBYTES = 681;
const TextId LD_TEXT_MEGABYTES = 682;
const TextId LD_TEXT_DECOMPRESSING = 683;
const TextId LD_TEXT_LOADING = 684;
const TextId LD_TEXT_FAILED = 685;
const TextId LD_TEXT_FILES = 686;

const uint32_t LD_SERVER_COLOR = 0xFF7F7F7F;
const uint32_t LD_MAP_NAME_COLOR = 0xFFFFFFFF;
const uint32_t LD_SERVER_TEXT_STYLE = 2;
const uint32_t LD_MAP_NAME_TEXT_STYLE = 8;
const uint32_t LD_STATUS_DRAW_FLAGS = 8;
const uint32_t LD_BAR_SKIN = 1;

// Number of open loading screens, held to 0 or 1 by assertions, because the state below exists
// only once.
uint32_t s_count;
uint32_t s_frameId;
uint32_t s_mapId;
uint32_t s_ldFlags;
// Token of the progress answer last shown; an answer with the same token is not drawn again.
uint32_t s_lastToken;
uint32_t s_lastUpdateMs;
// The limit found when the screen opened, put back when it is destroyed.
uint32_t s_savedFrameLimit;

void SetFrameLimit(uint32_t limit) {
    GrDeviceSetModeMetric(nullptr, LD_MODE_FULL_SCREEN, GR_METRIC_FPS_LIMIT, limit);
    GrDeviceSetModeMetric(nullptr, LD_MODE_WINDOW, GR_METRIC_FPS_LIMIT, limit);
}

// The caller owns the returned texture and must close it.
HGrTexture TextureOfArt(uint32_t fileId, uint32_t flags) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, art);
    return GrTextureCreateFromFile(art, flags);
}

// A picture for an image control: the part of the texture from `topLeft` to `bottomRight`.
struct Picture {
    // Owned by the picture until ShowPicture, which closes it whether or not the drawing succeeds.
    HGrTexture texture;
    Vec2 bottomRight;
    Vec2 topLeft;
    Vec2 size;
};

// The picture's colour with the drawing's alpha (the texture factor), so the screen fades as a whole.
HGrMaterial BackgroundMaterial(HGrTexture texture) {
    const uint32_t bufferOp = 7, stages = 1, argMask = 0x9, colorOp = 0, alphaOp = 0, stageFlags = 0x20612;
    return GrMaterialCreateFromPasses(1, &bufferOp, &stages, 1, &argMask, &texture, &colorOp, &alphaOp, &stageFlags,
                                      nullptr, nullptr, 992, 0);
}

// Shows the picture when the device can draw it; false, logged, when it cannot.
bool ShowPicture(uint32_t image, const Picture& picture) {
    HGrMaterial material = picture.texture ? BackgroundMaterial(picture.texture) : nullptr;
    HandleCloseSafe(picture.texture);
    // A missing texture leaves the material null, which is tested first, so the device is only
    // asked about a real material.
    bool valid = material && GrDeviceValidateMaterial(nullptr, material);
    if (valid) {
        // The control takes an extent and a corner, not two corners. For the region art the width
        // is (1 - 1/1024) - 0.5/1024 = 1 - 1.5/1024.
        Vec2 texSize = {picture.bottomRight.x - picture.topLeft.x, picture.bottomRight.y - picture.topLeft.y};
        CtlImgSetImage(image, material, picture.size, texSize, picture.topLeft);
    } else {
        LogMsg(2, "LdFrame: the device refuses the background of map %u", s_mapId);
    }
    HandleCloseSafe(material);
    return valid;
}

// The corners are drawn in slightly from 0 and 1, so the outermost edge of the texture is not
// sampled. LdFrameRegionArt always yields some file, falling back to the first region.
Picture RegionPicture() {
    return {TextureOfArt(LdFrameRegionArt(s_mapId), LD_REGION_TEXTURE_FLAGS),
            Vec2{1 - 1.0f / 1024, 1 - 1.0f / 512},
            Vec2{0.5f / 1024, 0.5f / 512},
            LD_REGION_ART_SIZE};
}

// A still of the map being left, seen from its last view; no texture when the device cannot
// read its back buffer.
Picture StillPicture() {
    Picture still = {};
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    // A zero height would also break the aspect ratio below. The empty picture, with its null
    // texture, tells SetBackground to use the region's art.
    if (!(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & LD_CAP_READ_BACK) || !width || !height)
        return still;
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, LD_STILL_FOV, LD_STILL_FAR, float(width) / float(height),
                           GR_PERSPECTIVE_DIAGONAL);
    Vec3 eye, target;
    // Up is negative z, so z grows downward in the world.
    const Vec3 up = {0, 0, -1};
    MapGetLastView(&eye, &target);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    // Stays in force until AvResume below. There is no return between the two; one added there
    // would leave the agent views suspended.
    AvSuspend();
    MapRenderSnapshot(eye, target, up);
    GrDeviceValidate(nullptr);
    Coord2u dims(width, height);
    ImgLevels screen = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    const GrPoint2u readDims = {width, height};
    GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB8888, &readDims, screen[0]);
    Coord2u scaledDims;
    // Both images are allocated for this still and freed here, once the texture has been created
    // from the scaled one.
    ImgLevels scaled = LdFrameScaleStill(screen, dims, &scaledDims);
    still.texture = GrTextureCreate(scaled, GR_FORMAT_ARGB8888, scaledDims, 1, LD_STILL_TEXTURE_FLAGS);
    GrImageFree(scaled);
    GrImageFree(screen);
    AvResume();
    still.bottomRight = {1, 1};
    // The size is that of the screen, not of the texture. A 1920 by 1080 screen is scaled to 1024
    // by 1024 and stretched back when drawn, which restores its proportions.
    still.size = {float(width), float(height)};
    return still;
}

// Tries the still first and ends with the region's art, also when the device refuses the still. It
// reads s_mapId, which must be set beforehand.
void SetBackground(uint32_t frameId, uint32_t snapshot) {
    // A background already there is destroyed first, so the child code is free for the new one.
    if (uint32_t old = FrameGetChild(frameId, UI_LOADING_CHILD_BACKGROUND))
        FrameDestroy(old);
    uint32_t image = FrameCreate(frameId, 0x2080, UI_LOADING_CHILD_BACKGROUND, CtlImgProc, nullptr, nullptr);
    // Below the texts and the bar, which are given depths of 1 and 2.
    FrameSetDepth(image, -1);
    FrameSetHideWithUi(image, false);
    if (s_mapId != LD_MAP_WITHOUT_STILL && snapshot) {
        // A still needs the map being left; a travel without one shows the region's art.
        if (!MapIsCreated())
            LogMsg(2, "LdFrame: a still of map %u was asked without a map", s_mapId);
        else if (Picture still = StillPicture(); still.texture && ShowPicture(image, still))
            return;
    }
    ShowPicture(image, RegionPicture());
}

uint32_t CreateText(uint32_t frameId, uint32_t style, uint32_t code, const wchar_t* name, const wchar_t* coded) {
    return FrameCreate(frameId, style, code, CtlTextProc, const_cast<wchar_t*>(coded), name);
}

void BuildContent(uint32_t frameId) {
    // A map id out of range gives no data, and the name line is then created without text.
    const ConstMissionClientData* map = s_mapId < MISSIONS ? ConstMissionGetClientData(s_mapId) : nullptr;
    uint32_t name = CreateText(frameId, 0x24000, UI_LOADING_CHILD_MAP_NAME, L"Mission",
                               map ? TextEncode(map->name) : nullptr);
    CtlTextSetTextStyle(name, LD_MAP_NAME_TEXT_STYLE);
    CtlTextSetColor(name, LD_MAP_NAME_COLOR);
    FrameSetDepth(name, 1);
    uint32_t bar = FrameCreate(frameId, 0x2100, UI_LOADING_CHILD_BAR, UiCtlProgressActionProc, nullptr, nullptr);
    // The skin number travels in the pointer-sized argument itself; it is not an address.
    FrameSendMessage(bar, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, reinterpret_cast<void*>(uintptr_t(LD_BAR_SKIN)),
                     nullptr);
    FrameSetDepth(bar, 1);
    // Both lines show the waiting text until the first accepted progress answer replaces it in
    // Update.
    for (uint32_t code : {UI_LOADING_CHILD_STATUS, UI_LOADING_CHILD_FILES}) {
        uint32_t line = CreateText(frameId, code == UI_LOADING_CHILD_STATUS ? 0x80100 : 0x8100, code, nullptr,
                                   TextEncode(LD_TEXT_WAITING));
        FrameSendMessage(line, CTLTEXT_MSG_SET_TEXT_STYLE, reinterpret_cast<void*>(uintptr_t(LD_STATUS_DRAW_FLAGS)),
                         nullptr);
        FrameSetDepth(line, 1);
    }
    FrameCreate(frameId, 0x80, UI_LOADING_CHILD_BOTTOM_BAND, LdFrameArtBandProc, nullptr, nullptr);
    uint32_t band = FrameCreate(frameId, 0x100, UI_LOADING_CHILD_TOP_BAND, CtlImgProc, nullptr, nullptr);
    HGrTexture texture = TextureOfArt(LD_TOP_BAND_ART, LD_STILL_TEXTURE_FLAGS);
    const uint32_t texOp = 7, layerFlags = 0x112;
    HGrMaterial material =
        texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, 992, 0) : nullptr;
    HandleCloseSafe(texture);
    CtlImgSetImage(band, material, Vec2{8, 32}, Vec2{1, 1}, Vec2{0, 0});
    HandleCloseSafe(material);
    FrameLoadForm(frameId, UI_FORM_LOADING);
}

void LoadingCreate(uint32_t frameId, const MissionTravelStart& start) {
    ASSERT_MSG(!s_count++, "!count++");
    FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
    // Must be read before the next line overwrites it, or the destroy would restore the loading
    // limit.
    s_savedFrameLimit = GrDeviceGetModeMetric(nullptr, LD_MODE_WINDOW, GR_METRIC_FPS_LIMIT);
    SetFrameLimit(LD_FRAME_LIMIT);
    uint32_t server = CreateText(frameId, 0, UI_LOADING_CHILD_SERVER, L"ServerIp", nullptr);
    CtlTextSetColor(server, LD_SERVER_COLOR);
    CtlTextSetTextStyle(server, LD_SERVER_TEXT_STYLE);
    FrameSetDepth(server, 2);
    // Hidden means "address not yet known": ShowServerAddress uses the visibility as its only
    // record of having run.
    FrameShow(server, false);
    s_frameId = frameId;
    // Assigned, not or-ed, so a closing flag left by the previous screen disappears; with it set,
    // Update would return at once.
    s_ldFlags = LD_FLAG_OPEN;
    // SetBackground and BuildContent both take the map from here, so this precedes them.
    s_mapId = start.mapId;
    SetBackground(frameId, start.sameMap);
    FrameSubscribe(frameId, FRAME_MSG_TIME);
    // Cancelling comes before the manifest request, which keeps that request out of the
    // cancellation.
    DownloadCancelAll();
    DownloadRequestManifest();
    // Forgets the token of an earlier screen, which could otherwise match this one's first answer
    // and suppress it.
    s_lastToken = 0;
    DownloadTrackBegin(start.notify != 0, true);
    BuildContent(frameId);
}

// The game server's address, once the mission client knows it; it stays until the screen goes.
void ShowServerAddress(uint32_t frameId) {
    uint32_t server = FrameGetChild(frameId, UI_LOADING_CHILD_SERVER);
    if (FrameIsShown(server))
        return;
    ExeSockAddr address = {};
    MissionCliGetServerAddr(&address);
    // The address was zeroed above, so a first byte of zero means none was filled in; the next
    // tick asks again.
    if (!*reinterpret_cast<const uint8_t*>(&address))
        return;
    wchar_t text[LD_SERVER_CHARS];
    ExeAddrToString(&address, text, LD_SERVER_CHARS, EXE_ADDR_FORMAT_ADDRESS);
    CtlTextSetCodedText(server, TextEncodeArgs(LD_TEXT_SERVER, TEXT_PARAM_STR1, text, TEXT_PARAM_END));
    FrameShow(server, true);
}

void Update(uint32_t frameId) {
    // While the screen fades out it keeps its last figures.
    if (s_ldFlags & LD_FLAG_CLOSING)
        return;
    // Stands before the time limit, so the address is looked for on every tick.
    ShowServerAddress(frameId);
    TrackAnswer answer = DownloadGetTrackProgress();
    uint32_t now = TimeGetMs();
    // The unsigned difference survives the clock wrapping: from 0xFFFFFFF0 to 50 it gives 66 ms.
    // An answer arriving too early is not recorded as shown, so a later tick can still take it.
    if (now - s_lastUpdateMs < LD_UPDATE_MS || answer.token == s_lastToken)
        return;
    s_lastToken = answer.token;
    s_lastUpdateMs = now;
    FrameSendMessage(FrameGetChild(frameId, UI_LOADING_CHILD_BAR), CTLPROGRESS_MSG_SET_PERCENT,
                     reinterpret_cast<void*>(uintptr_t(answer.percent)), nullptr);
    CtlTextSetCodedText(FrameGetChild(frameId, UI_LOADING_CHILD_STATUS), LdFrameStatusText(answer));
    CtlTextSetCodedText(FrameGetChild(frameId, UI_LOADING_CHILD_FILES), LdFrameFilesText(answer));
}

void LoadingLayout(uint32_t frameId, float width, float height) {
    uint32_t bar = FrameGetChild(frameId, UI_LOADING_CHILD_BAR);
    Vec2 barSize;
    // The bar is offered 80 percent of the width and centred by the size it reports. In a 1024 by
    // 768 window it is offered 819.2, and its y is 16.
    FrameMeasure(&barSize, bar, Vec2{width * 0.8f, 0});
    float x = (width - barSize.x) / 2;
    float y = height * (1.0f / 48);
    FrameSetRect(bar, Vec2{x, y}, barSize);
    uint32_t status = FrameGetChild(frameId, UI_LOADING_CHILD_STATUS);
    Vec2 statusSize;
    FrameMeasure(&statusSize, status, Vec2{width, height});
    // Since y grows upward, this is 4 units beyond the bar's upper edge.
    FrameSetRect(status, Vec2{x, y + barSize.y + 4}, statusSize);
    uint32_t files = FrameGetChild(frameId, UI_LOADING_CHILD_FILES);
    Vec2 filesSize;
    FrameMeasure(&filesSize, files, Vec2{width, height});
    // The file count sits right-aligned under the bar unless the status line reaches it.
    bool fits = x + statusSize.x <= x + barSize.x - filesSize.x;
    // With a bar 800 wide and a file count 150 wide, the status line may take up to 650; at
    // exactly 650 they touch and both are shown. While hidden, the file count keeps its old
    // rectangle.
    FrameShow(files, fits);
    if (fits)
        FrameSetRect(files, Vec2{x + barSize.x - filesSize.x, y + barSize.y + 4}, filesSize);
    // Y grows upward here: the band's corner at the origin would lay it over the bottom band.
    float bandHeight = height * (100.0f / 768);
    // In a window 768 high the band is 100 high and starts at 668, ending at the top edge.
    FrameSetRect(FrameGetChild(frameId, UI_LOADING_CHILD_TOP_BAND), Vec2{0, height - bandHeight},
                 Vec2{width, bandHeight});
}

// Undoes LoadingCreate: frame limit, download tracking and time subscription. It runs when the
// frame is destroyed, so after a close request the tracking lasts through the fade.
void LoadingDestroy(uint32_t frameId) {
    ASSERT_MSG(!--s_count, "!--count");
    SetFrameLimit(s_savedFrameLimit);
    DownloadTrackEnd();
    FrameUnsubscribe(frameId, FRAME_MSG_TIME);
    s_frameId = 0;
}

}  // namespace

uint32_t LdFrameRegionArt(uint32_t mapId) {
    const ConstMissionClientData* map = mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
    if (!map)
        LogMsg(1, "LdFrame: map %u has no region", mapId);
    uint32_t region = map ? map->region : 0;
    // A missing map and a region beyond the table both use the first entry, so the result is
    // always a listed file.
    return LD_REGION_ART[region < std::size(LD_REGION_ART) ? region : 0];
}

const wchar_t* LdFrameStatusText(const TrackAnswer& answer) {
    uint32_t kilobytes = answer.bytes >> 10;
    // Rounds to the nearest kilobyte: 1535 gives 1 and 1536 gives 2. The amount above is cut off
    // instead.
    uint32_t rate = (answer.rate + 512) / 1024;
    switch (answer.phase) {
    case TRACK_PHASE_CONNECTING: return TextEncode(LD_TEXT_WAITING);
    case TRACK_PHASE_DOWNLOADING:
        if (kilobytes < 1000)
            return TextEncodeArgs(LD_TEXT_KILOBYTES, TEXT_PARAM_NUM1, kilobytes, TEXT_PARAM_NUM2, rate,
                                  TEXT_PARAM_END);
        // A megabyte counts as 1000 of these kilobytes. 2345 is passed as 2 and the tenths digit 3
        // (2345 / 100 = 23, 23 % 10 = 3), cut off, not rounded.
        return TextEncodeArgs(LD_TEXT_MEGABYTES, TEXT_PARAM_NUM1, kilobytes / 1000, TEXT_PARAM_NUM2,
                              kilobytes / 100 % 10, TEXT_PARAM_NUM3, rate, TEXT_PARAM_END);
    case TRACK_PHASE_DECOMPRESSING: return TextEncode(LD_TEXT_DECOMPRESSING);
    case TRACK_PHASE_LOADING: return TextEncode(LD_TEXT_LOADING);
    case TRACK_PHASE_FAILED: return TextEncode(LD_TEXT_FAILED);
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'progress'");
        return TextEncode(LD_TEXT_WAITING);
    }
}

const wchar_t* LdFrameFilesText(const TrackAnswer& answer) {
    // -1 means the count is unknown; cast to unsigned it would read 4294967295.
    if (answer.remaining == -1)
        return TextEncode(LD_TEXT_NONE);
    return TextEncodeArgs(LD_TEXT_FILES, TEXT_PARAM_NUM1, uint32_t(answer.remaining), TEXT_PARAM_END);
}

// Each side is scaled on its own, so proportions change; the drawing size in StillPicture makes up
// for it. The caller frees the returned image.
ImgLevels LdFrameScaleStill(const ImgLevels screen, const Coord2u& dims, Coord2u* scaledDims) {
    auto side = [](uint32_t length) {
        uint32_t power = 1;
        // Finds the smallest power of two that is not below the length, up to 1024: 500 gives 512,
        // 512 stays, 800 and 1920 both give 1024. A length of 0 gives 1.
        while (power < length && power < LD_STILL_MAX_SIDE)
            power <<= 1;
        return power;
    };
    *scaledDims = Coord2u(side(dims.x), side(dims.y));
    ImgLevels scaled = GrImageAlloc(GR_FORMAT_ARGB8888, *scaledDims, 1, nullptr);
    GrImageScale(scaled, nullptr, GR_FORMAT_ARGB8888, *scaledDims, screen, nullptr, GR_FORMAT_ARGB8888, dims, 1.0f);
    return scaled;
}

// Draws the band and then hands every message, including those handled here, to the default
// procedure.
uint32_t LdFrameArtBandProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        UiArtDrawBottomBar(hdr->frameId, Vec2{draw.windowWidth, draw.windowHeight}, 0);
        break;
    }
    case FRAME_MSG_CREATE: FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t LdFrameProc(const FrameMsgHdr* hdr, void* data, void*) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The creation data points to a pointer to the travel's start, hence the double
        // dereference.
        LoadingCreate(frameId, **static_cast<const MissionTravelStart* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        LoadingDestroy(frameId);
        return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        LoadingLayout(frameId, layout.clientWidth, layout.clientHeight);
        return 0;
    }
    case FRAME_MSG_TIME: Update(frameId); return 0;
    case UI_LOADING_MSG_CLOSE:
        // Set before the fade starts, so ticks arriving during the 1.5 seconds change nothing. The
        // fade is asked to destroy the frame at its end, and the cleanup follows from the destroy
        // message.
        s_ldFlags |= LD_FLAG_CLOSING;
        FrameFadeOpacity(frameId, 1, 0, LD_FADE_SECONDS, FRAME_FADE_DESTROY);
        return 0;
    default: return 0;
    }
}
