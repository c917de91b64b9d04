/*
 * Checks the loading screen's helpers (status texts, region art, still scaling), its behaviour as
 * a live frame, and the pixels it draws. The live tests swap the download file client for stub
 * functions that report whatever s_loadingProgress holds, so a test sets bytes there, steps the
 * clock and reads the coded text back from the screen's children. The pixel tests put a synthetic
 * eight-colour picture into the archive under map 0's region art and compare sampled window pixels
 * with it. Both fixtures install the stub client before creating a screen and remove it only after
 * destroying their frames.
 */
#include "ui/uiloading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/time.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/text/text.h"
#include "testkit/linux.h"
#include "ui/uipixels_test.h"

namespace {

// Fits texts with exactly two numbers; the megabyte text takes three, so its cases spell out the
// whole argument list.
std::wstring Coded(TextId id, uint32_t a, uint32_t b) {
    return TextEncodeArgs(id, TEXT_PARAM_NUM1, a, TEXT_PARAM_NUM2, b, TEXT_PARAM_END);
}

// Kilobytes are cut off while the rate is rounded: 1023999 bytes / 1024 gives 999, but a rate of
// 511 shows 0 and 512 shows 1. At 1000 kilobytes (1024000 bytes) the text changes to megabytes
// with one decimal, counted in thousands of kilobytes: 1536000 / 1024 = 1500, shown as 1 and 5.
TEST(UiLoadingText, StatusLineByPhaseBytesAndRate) {
    const struct {
        uint32_t phase;
        uint32_t bytes;
        uint32_t rate;
        std::wstring shown;
    } cases[] = {
        {0, 5000, 0, TextEncode(680)},
        {2, 1023999, 2048, Coded(681, 999, 2)},
        {2, 1024000, 511, TextEncodeArgs(682, TEXT_PARAM_NUM1, 1, TEXT_PARAM_NUM2, 0, TEXT_PARAM_NUM3, 0,
                                         TEXT_PARAM_END)},
        {2, 1536000, 512, TextEncodeArgs(682, TEXT_PARAM_NUM1, 1, TEXT_PARAM_NUM2, 5, TEXT_PARAM_NUM3, 1,
                                         TEXT_PARAM_END)},
        {3, 0, 0, TextEncode(683)},
        {4, 0, 0, TextEncode(684)},
        {5, 0, 0, TextEncode(685)},
    };
    for (const auto& c : cases) {
        TrackAnswer answer = {};
        answer.phase = c.phase;
        answer.bytes = c.bytes;
        answer.rate = c.rate;
        EXPECT_EQ(std::wstring(LdFrameStatusText(answer)), c.shown) << c.phase << " " << c.bytes;
    }
    TrackAnswer files = {};
    // A count of -1 means the number of files is not known, and the line then carries text 1
    // instead of a number.
    files.remaining = -1;
    EXPECT_EQ(std::wstring(LdFrameFilesText(files)), std::wstring(TextEncode(1)));
    files.remaining = 12;
    EXPECT_EQ(std::wstring(LdFrameFilesText(files)),
              std::wstring(TextEncodeArgs(686, TEXT_PARAM_NUM1, 12, TEXT_PARAM_END)));
}

TEST(UiLoadingArt, ByRegionAndTheFirstForMapsOutsideTheTable) {
    EXPECT_EQ(LdFrameRegionArt(MISSIONS), 134761u);
    EXPECT_EQ(LdFrameRegionArt(1000), 134761u);
    // Indexed by region, not by map; several maps can share an entry.
    const uint32_t expected[27] = {134761, 134767, 134771, 134773, 134769, 134763, 134775, 134765, 164522,
                                   164516, 164520, 164518, 205497, 205495, 205491, 205493, 205499, 283969,
                                   283975, 283971, 283973, 293929, 337363, 337357, 337361, 337359, 369352};
    uint32_t checked = 0;
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        uint32_t region = ConstMissionGetClientData(map)->region;
        // A region past the end of the table falls back to the first region's art, just as a map
        // outside the table does.
        EXPECT_EQ(LdFrameRegionArt(map), region < 27 ? expected[region] : 134761u) << map;
        checked |= region < 27 ? 1u << region : 0;
    }
    // Bit n is set once a map of region n was compared. A mask of 1 would mean that only region 0
    // was met, so anything above 1 proves that the loop reached other entries of the table.
    EXPECT_GT(checked, 1u);
}

// A smooth picture with some detail: what a still of a map looks like to a scaler.
uint32_t StillPixel(uint32_t x, uint32_t y) {
    // Maps -1..1 onto the whole byte range: -1 gives 0, 0 gives 128 after rounding and 1 gives
    // 255, so no channel can spill into its neighbour when packed.
    auto channel = [](double v) { return uint32_t(std::lround(127.5 + 127.5 * v)); };
    uint32_t r = channel(std::sin(x * 0.013) * std::cos(y * 0.021));
    uint32_t g = channel(std::cos((x + y) * 0.008));
    uint32_t b = channel(std::sin(y * 0.017 + x * 0.004));
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Each side goes up to the next power of two and is capped at 1024, independently of the other, so
// the proportions may change: 1000 x 600 becomes 1024 x 1024. The content is compared with
// ImageMagick's resize of the same picture.
TEST(UiLoadingStill, ScaledLikeImageMagickToPowersOfTwo) {
    const Coord2u dims(1000, 600);
    ImgLevels screen = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(screen[0]);
    // Binary PPM holds three bytes per pixel in the order red, green, blue and has no alpha, so
    // each ARGB pixel is taken apart by hand below.
    std::string ppm = "P6\n1000 600\n255\n";
    for (uint32_t y = 0; y < dims.y; ++y) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t p = StillPixel(x, y);
            pixels[y * dims.x + x] = p;
            ppm += char(p >> 16 & 0xFF);
            ppm += char(p >> 8 & 0xFF);
            ppm += char(p & 0xFF);
        }
    }
    Coord2u scaledDims;
    ImgLevels scaled = LdFrameScaleStill(screen, dims, &scaledDims);
    EXPECT_EQ(scaledDims.x, 1024u);
    EXPECT_EQ(scaledDims.y, 1024u);
    // The exclamation mark makes ImageMagick ignore the proportions. Without it the result would
    // be about 1024 x 614 and the size check below would fail.
    LinuxResult reference = LinuxRun({"imagemagick"}, "convert ppm:- -resize '1024x1024!' ppm:-", ppm);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    // These are assertions because the pixel loop indexes the output by a fixed offset; a shorter
    // or differently headed reply must stop the test first.
    const std::string header = "P6\n1024 1024\n255\n";
    ASSERT_EQ(reference.out.size(), header.size() + 1024 * 1024 * 3);
    ASSERT_EQ(reference.out.substr(0, header.size()), header);
    const uint32_t* ours = reinterpret_cast<const uint32_t*>(scaled[0]);
    double squares = 0;
    for (uint32_t i = 0; i < 1024 * 1024; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
            // The cast to uint8_t matters where char is signed: a byte above 127 would otherwise
            // turn negative and ruin the difference.
            double theirs = double(uint8_t(reference.out[header.size() + 3 * i + c]));
            // Channel 0 is red at shift 16, 1 is green at shift 8 and 2 is blue at shift 0,
            // matching the byte order of the PPM.
            double mine = double(ours[i] >> (16 - 8 * c) & 0xFF);
            squares += (theirs - mine) * (theirs - mine);
        }
    }
    // Peak signal-to-noise ratio in decibels over all channels. The limit of 30 allows a mean
    // squared error of about 65, or roughly 8 levels of 255, which leaves room for a different
    // filter but not for a shifted, flipped or channel-swapped picture.
    double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (1024.0 * 1024 * 3)));
    EXPECT_GE(psnr, 30.0);
    GrImageFree(scaled);
    GrImageFree(screen);

    // Only the sizes matter here; the pixels are left as allocated. The cases cover the cap (1536
    // becomes 1024), rounding up (640 becomes 1024, 480 becomes 512) and a size that already fits.
    const struct {
        uint32_t x, y, scaledX, scaledY;
    } sizes[] = {{2048, 1536, 1024, 1024}, {640, 480, 1024, 512}, {512, 256, 512, 256}};
    for (const auto& s : sizes) {
        ImgLevels big = GrImageAlloc(GR_FORMAT_ARGB8888, Coord2u(s.x, s.y), 1, nullptr);
        ImgLevels small = LdFrameScaleStill(big, Coord2u(s.x, s.y), &scaledDims);
        EXPECT_EQ(scaledDims.x, s.scaledX) << s.x;
        EXPECT_EQ(scaledDims.y, s.scaledY) << s.y;
        // Both images are freed even for 512 x 256, where nothing has to be scaled, so the scaler
        // must return a separate image there and not its input.
        GrImageFree(small);
        GrImageFree(big);
    }
}

// The file client as the loading screen sees it: connected, its bytes set by the test.
FcProgress s_loadingProgress;

// Runs on across tests, so a test that reads it sets it to zero first.
uint32_t s_loadingRequested;
uint32_t LoadingRequest(const uint32_t*, uint32_t count, uint32_t) {
    // Adds the number of files, not of calls, so the total is the same however the requests are
    // batched.
    s_loadingRequested += count;
    return 1;
}
void LoadingCancel(uint32_t) {}
uint32_t LoadingTaskState(uint32_t) {
    return FC_STATE_CONNECTED;
}
uint32_t LoadingProgress(FcProgress* progress) {
    *progress = s_loadingProgress;
    return FC_STATE_CONNECTED;
}
void LoadingSetMode(uint32_t) {}
uint32_t LoadingPoll() {
    return 0;
}
// The entries are matched by position, so their order must follow the members of
// DownloadFileClient.
const DownloadFileClient s_loadingClient = {LoadingRequest, LoadingCancel, LoadingTaskState,
                                            LoadingProgress, LoadingSetMode, LoadingPoll};

// Holds the loading screen under a plain parent frame. No time passes by itself: a test moves the
// clock and publishes the time message through Pass.
class UiLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_loadingProgress = {};
        s_loadingProgress.indexTotal = 4;
        DownloadTestSetFileClient(&s_loadingClient);
        // Both modes start at 144, a value different from the screen's own cap of 60, so that
        // capping and restoring can each be seen.
        GrDeviceSetModeMetric(nullptr, 2, GR_METRIC_FPS_LIMIT, 144);
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_FPS_LIMIT, 144);
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    }
    void TearDown() override {
        // The parent goes while the stub client is still installed, as some tests leave their
        // screen open.
        FrameDestroy(m_parent);
        DownloadTestSetFileClient(nullptr);
    }

    void Open(uint32_t map, uint32_t still) {
        // The record lives only as long as this call, so the screen has to take what it needs from
        // it during creation.
        MissionTravelStart start = {map, still, 0};
        m_screen = FrameCreate(m_parent, 0, 0, LdFrameProc, &start, L"Loading");
    }
    // One frame's time, `ms` after the last.
    void Pass(uint32_t ms) {
        // The clock moves before the message goes out, so a handler that reads the time sees the
        // new value. The message carries the same step in seconds: 150 ms becomes 0.15.
        TimeAdvance(ms);
        FrameMsgTime time = {float(ms) / 1000, float(ms) / 1000};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }
    std::wstring Status() {
        TArray<wchar_t> coded;
        // The text is copied into a string on return, as the array ends with this function.
        CtlTextGetCodedText(FrameGetChild(m_screen, UI_LOADING_CHILD_STATUS), &coded);
        return coded.Ptr();
    }

    uint32_t m_parent = 0;
    uint32_t m_screen = 0;
};

}  // namespace

TEST_F(UiLoadingTest, AStillWithoutAMapShowsTheRegionArtAndTheFrameRateIsCappedWhileOpen) {
    // MISSIONS is the id just past the map table, so there is no map to take a still of although
    // one is asked for.
    Open(MISSIONS, 1);
    EXPECT_TRUE(FrameGetChild(m_screen, UI_LOADING_CHILD_BACKGROUND));
    EXPECT_TRUE(DownloadIsLoadingScreenActive());
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 0, GR_METRIC_FPS_LIMIT), 60u);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 2, GR_METRIC_FPS_LIMIT), 60u);
    // Destroyed directly, without the closing message and its fade: the frame rate limits must
    // come back on this path too.
    FrameDestroy(m_screen);
    EXPECT_FALSE(DownloadIsLoadingScreenActive());
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 0, GR_METRIC_FPS_LIMIT), 144u);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 2, GR_METRIC_FPS_LIMIT), 144u);
}

TEST_F(UiLoadingTest, ProgressShowsAtMostEveryTenthOfASecondAndNotOnceClosing) {
    Open(0, 0);
    ASSERT_EQ(Status(), std::wstring(TextEncode(680)));
    uint32_t before = TimeGetMs();
    // A check of the test's own means: if the clock ran by itself, the intervals below would prove
    // nothing.
    Pass(1);
    ASSERT_EQ(TimeGetMs(), before + 1) << "the test steps the clock";
    s_loadingProgress.totalReceived = 1023999;
    Pass(150);
    // Compares only the first coded character, which depends on the text id, because the rate in
    // the rest of the text is not set by this test.
    EXPECT_EQ(Status()[0], TextEncode(681)[0]) << "kilobytes";
    std::wstring shown = Status();
    // One byte more crosses from kilobytes to megabytes, so an update cannot go unnoticed. After
    // 50 ms the old text must stand; after 50 + 60 = 110 ms the tenth of a second is over and the
    // new one appears.
    s_loadingProgress.totalReceived = 1024000;
    Pass(50);
    EXPECT_EQ(Status(), shown);
    Pass(60);
    EXPECT_NE(Status(), shown);
    shown = Status();
    FrameSendMessage(m_screen, UI_LOADING_MSG_CLOSE, nullptr, nullptr);
    // 3000000 bytes would read 2.9 megabytes instead of 1.0, so an unchanged text shows that
    // updates stopped with the closing message.
    s_loadingProgress.totalReceived = 3000000;
    Pass(200);
    EXPECT_EQ(Status(), shown);
    EXPECT_TRUE(FrameIsValid(m_screen));
    // 1.6 is longer than the fade, which stands at half after 0.75 in the pixel test below. The
    // screen must be gone once the second, zero-length pass has run.
    IFrameContentPass(1.6f);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(m_screen));
}

// The top band runs along the window's upper edge: at the lower one it would hide the bottom
// band and the bar over it.
TEST_F(UiLoadingTest, TheTopBandRunsAlongTheUpperEdge) {
    Open(0, 0);
    FrameSetRect(m_screen, Vec2{0, 0}, Vec2{1024, 768});
    // The children's rectangles are read only after a layout pass, which applies the new size of
    // the screen.
    IFrameLayoutPass();
    Vec2 position = {}, size = {};
    FrameGetRects(FrameGetChild(m_screen, UI_LOADING_CHILD_TOP_BAND), &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 0);
    // Vertical positions count upwards from the lower edge: 668 + 100 = 768 puts the band against
    // the top of the window.
    EXPECT_FLOAT_EQ(position.y, 668);
    EXPECT_FLOAT_EQ(size.x, 1024);
    EXPECT_FLOAT_EQ(size.y, 100);
}

// The map's name and the server's address draw in their text styles; the status lines in the one
// their style message names.
TEST_F(UiLoadingTest, TheTextsDrawInTheirStyles) {
    Open(0, 0);
    const struct {
        uint32_t code, style;
    } cases[] = {{UI_LOADING_CHILD_MAP_NAME, 8}, {UI_LOADING_CHILD_SERVER, 2}, {UI_LOADING_CHILD_STATUS, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(m_screen, c.code)), c.style) << c.code;
}

// The game server's address shows once the mission client knows it, and stays.
TEST_F(UiLoadingTest, TheServerAddressShowsOnceKnown) {
    MissionCliContext* context = IMissionCliGetContext();
    // The mission context is shared by the whole process, so the address is saved here and put
    // back at the end.
    ExeSockAddr saved = context->travel.block;
    context->travel.block = {};
    Open(0, 0);
    uint32_t server = FrameGetChild(m_screen, UI_LOADING_CHILD_SERVER);
    Pass(150);
    EXPECT_FALSE(FrameIsShown(server));
    context->travel.block.family = 2;
    context->travel.block.address = 0x0401000A;  // 10.0.1.4, network order
    // A single millisecond is enough, so the address does not wait for the tenth-of-a-second
    // interval of the progress lines.
    Pass(1);
    EXPECT_TRUE(FrameIsShown(server));
    TArray<wchar_t> coded;
    CtlTextGetCodedText(server, &coded);
    EXPECT_NE(std::wstring(coded.Ptr()).find(L"10.0.1.4"), std::wstring::npos);
    // Clearing the address again must not hide the line, even after a full interval.
    context->travel.block = {};
    Pass(150);
    EXPECT_TRUE(FrameIsShown(server));
    context->travel.block = saved;
}

// The files of the first manifest are asked for as the screen opens.
TEST_F(UiLoadingTest, OpeningAsksForTheLoadingManifest) {
    uint32_t count = 0;
    ASSERT_TRUE(ConstManifestGet(1, &count));
    ASSERT_TRUE(count);
    s_loadingRequested = 0;
    Open(0, 0);
    // Requests are gathered into a batch, and the flush hands them to the stub client so that they
    // can be counted.
    DownloadFlushBatch();
    EXPECT_GT(s_loadingRequested, 0u);
    // The manifest's size is only an upper limit; asking for fewer files than it lists also
    // passes.
    EXPECT_LE(s_loadingRequested, count);
}

namespace {

// The region art of map 0 as the road stages it (an uncompressed 32-bit picture twice as wide as
// high), in two rows of four colour columns, so that the pixels tell which part of it shows where.
const uint32_t LOADING_ART_TOP[4] = {0xFFC02020, 0xFF20C020, 0xFF2020C0, 0xFFC0C020};
const uint32_t LOADING_ART_BOTTOM[4] = {0xFF20C0C0, 0xFFC020C0, 0xFF808080, 0xFFE0A060};
// Black makes the fade easy to predict: a half-transparent screen leaves half of each colour
// channel.
const uint32_t LOADING_PIXEL_BACKGROUND = 0xFF000000;

std::string LoadingArtColour(uint32_t argb) {
    // Room for the hash sign, six hexadecimal digits and the terminating zero. The alpha byte is
    // masked off, as it would add two more digits.
    char name[8];
    snprintf(name, sizeof(name), "#%06X", argb & 0xFFFFFF);
    return name;
}

// Builds one ImageMagick command: four 64 x 64 tiles joined side by side make a 256 x 64 row, and
// the two rows stacked give 256 x 128. The parentheses are quoted to keep the shell from
// interpreting them.
std::string LoadingRegionArt() {
    std::string command = "convert";
    for (const uint32_t* row : {LOADING_ART_TOP, LOADING_ART_BOTTOM}) {
        command += " '('";
        for (uint32_t column = 0; column < 4; ++column)
            command += " -size 64x64 xc:'" + LoadingArtColour(row[column]) + "'";
        command += " +append ')'";
    }
    command += " -append -alpha set -define dds:compression=none -define dds:mipmaps=0 dds:-";
    LinuxResult made = LinuxRun({"imagemagick"}, command);
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

class UiLoadingPixels : public UiPixelTest {
protected:
    // Stored once for the suite, under the file id that the screen will look up for map 0.
    static void SetUpTestSuite() { UiPixelPutArchiveFile(LdFrameRegionArt(0), LoadingRegionArt()); }
    void SetUp() override {
        UiPixelTest::SetUp();
        // Texture loading is made immediate before the screen is created, so that the art is there
        // for the first drawing; TearDown puts both settings back.
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        s_loadingProgress = {};
        DownloadTestSetFileClient(&s_loadingClient);
        MissionTravelStart start = {0, 0, 0};
        m_screen = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, LdFrameProc, &start, L"Loading");
    }
    void TearDown() override {
        // The screen destroys itself when its fade ends, so it may already be gone here.
        if (FrameIsValid(m_screen))
            FrameDestroy(m_screen);
        DownloadTestSetFileClient(nullptr);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        UiPixelTest::TearDown();
    }
    // Where across the art window column x samples, in art columns: the 1024 x 768 picture covers
    // the interface's 4:3 root whole, so the art's full width spans the window.
    static float ArtColumn(uint32_t x) { return 4 * (float(x) + 0.5f) / float(UI_PIXELS); }
    // The art's colour expected at window pixel (x, y), rows from the top.
    static uint32_t ArtAt(uint32_t x, uint32_t y) {
        // Cutting off the fraction gives the column index. The largest x stays just under 4, so
        // the index cannot pass 3.
        return (y < UI_PIXELS / 2 ? LOADING_ART_TOP : LOADING_ART_BOTTOM)[uint32_t(ArtColumn(x))];
    }
    // Window pixels in the middle of each row of the art, away from its column edges.
    static std::vector<std::pair<uint32_t, uint32_t>> Samples() {
        std::vector<std::pair<uint32_t, uint32_t>> samples;
        for (uint32_t y : {UI_PIXELS * 3 / 10, UI_PIXELS * 7 / 10}) {
            for (uint32_t x = 2; x < UI_PIXELS; x += 4) {
                // Skips pixels within a twentieth of a column of an edge, where texture filtering
                // mixes two neighbouring colours.
                if (std::fabs(ArtColumn(x) - std::round(ArtColumn(x))) > 0.05f)
                    samples.push_back({x, y});
            }
        }
        return samples;
    }

    uint32_t m_screen = 0;
};

}  // namespace

// Wine's Direct3D 9 device draws the region art behind the screen: the 1024 x 768 picture over
// the whole window, its top up; as the screen fades on closing, the art fades with it.
TEST_F(UiLoadingPixels, TheRegionArtCoversTheWindowAndFadesWithTheScreen) {
    ASSERT_TRUE(FrameGetChild(m_screen, UI_LOADING_CHILD_BACKGROUND));
    std::vector<uint32_t> pixels = DrawInterface(LOADING_PIXEL_BACKGROUND);
    const auto samples = Samples();
    // Guards against an empty or tiny sample list, with which the loops below would pass without
    // checking much.
    ASSERT_GT(samples.size(), 50u);
    for (auto [x, y] : samples)
        ASSERT_TRUE(NearColour(ArtAt(x, y), pixels[y * UI_PIXELS + x], 3)) << x << ", " << y;

    FrameSendMessage(m_screen, UI_LOADING_MSG_CLOSE, nullptr, nullptr);
    pixels = DrawInterface(LOADING_PIXEL_BACKGROUND, 0.75f);
    for (auto [x, y] : samples) {
        const uint32_t art = ArtAt(x, y);
        // Halves each channel over the black background and keeps alpha full: 0xFFC02020 becomes
        // 0xFF601010. The tolerance is wider than for the opaque picture, since the exact strength
        // depends on the fade's timing.
        uint32_t half = 0xFF000000;
        for (int shift : {16, 8, 0})
            half |= ((art >> shift & 0xFF) / 2) << shift;
        ASSERT_TRUE(NearColour(half, pixels[y * UI_PIXELS + x], 12)) << x << ", " << y;
    }
}
