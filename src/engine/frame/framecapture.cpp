// Screen capture of replayed recordings, of frameint.h: every rendered frame of a replay becomes
// one picture file, so that a recorded session can be turned into a film.
#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"

namespace {

const wchar_t FRAME_CAPTURE_FOLDER[] = L"Capture";

// The display mode the capture switches to, and its width and height metrics.
const uint32_t FRAME_CAPTURE_MODE = 1;
const uint32_t FRAME_CAPTURE_METRIC_WIDTH = 10;
const uint32_t FRAME_CAPTURE_METRIC_HEIGHT = 11;
const uint32_t FRAME_CAPTURE_WIDTH = 640;
const uint32_t FRAME_CAPTURE_HEIGHT = 480;

struct FrameCapture {
    ImgLevels captureBits = nullptr;  // the back buffer, ARGB 8888
    ImgLevels bufferBits = nullptr;   // the same in RGB 888, as the files hold it
    uint32_t counter = 0;             // names the next file
};

FrameCapture s_capture;

bool CaptureFolderExists() {
    TArray<PathFindRecord> found;
    PathFindFiles(&found, FRAME_CAPTURE_FOLDER, PATH_FIND_DIR);
    return found.Count() != 0;
}

}  // namespace

void IFrameCaptureStart(HGrDevice device) {
    if (!CaptureFolderExists())
        return;
    GrDeviceSetModeMetric(device, FRAME_CAPTURE_MODE, FRAME_CAPTURE_METRIC_WIDTH, FRAME_CAPTURE_WIDTH);
    GrDeviceSetModeMetric(device, FRAME_CAPTURE_MODE, FRAME_CAPTURE_METRIC_HEIGHT, FRAME_CAPTURE_HEIGHT);
    GrDeviceSetMode(device, FRAME_CAPTURE_MODE);
    ASSERT_MSG(!s_capture.captureBits, "!s_captureBits");
    ASSERT_MSG(!s_capture.bufferBits, "!s_bufferBits");
    const Coord2u dims(FRAME_CAPTURE_WIDTH, FRAME_CAPTURE_HEIGHT);
    s_capture.captureBits = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    s_capture.bufferBits = GrImageAlloc(GR_FORMAT_RGB888, dims, 1, nullptr);
}

void IFrameCaptureFrame() {
    if (!s_capture.captureBits)
        return;
    wchar_t name[MAX_PATH];
    StrPrintf(name, MAX_PATH, L"%08u.bmp", unsigned(s_capture.counter++));
    wchar_t path[MAX_PATH];
    PathAddFilename(path, FRAME_CAPTURE_FOLDER, name, MAX_PATH);
    const Coord2u dims(FRAME_CAPTURE_WIDTH, FRAME_CAPTURE_HEIGHT);
    const GrPoint2u size = {FRAME_CAPTURE_WIDTH, FRAME_CAPTURE_HEIGHT};
    GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB8888, &size, s_capture.captureBits[0]);
    GrImageBlt(s_capture.bufferBits, nullptr, GR_FORMAT_RGB888, s_capture.captureBits, nullptr, GR_FORMAT_ARGB8888,
               dims, 1, 0);
    GrImageSaveFile(path, s_capture.bufferBits, nullptr, GR_FORMAT_RGB888, dims, 1);
}

void IFrameCaptureStop() {
    if (!s_capture.captureBits)
        return;
    ASSERT_MSG(s_capture.bufferBits, "s_bufferBits");
    GrImageFree(s_capture.captureBits);
    GrImageFree(s_capture.bufferBits);
    s_capture = FrameCapture();
}
