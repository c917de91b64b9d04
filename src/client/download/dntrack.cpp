/*
 * Turns the file client's raw counters into the steady figures shown to a player. TrackBegin must
 * come first: it stores the starting counters in the one static s_track, and later figures are
 * measured against them. With downloading enabled, TrackQuery moves the fraction on through
 * TrackSmooth, records the byte count in a small ring, derives the rate from that ring, then picks
 * a phase and packs a token. TrackSmooth changes the stored state even when called alone.
 */
#include "client/download/dntrack.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/assertion.h"
#include "client/download/dnapi.h"
#include "client/download/dnarchive.h"

namespace {

const uint32_t TRACK_FLAG_HOLD = 0x1;
const uint32_t TRACK_FLAG_LOADING_SCREEN = 0x2;
const uint32_t TRACK_SAMPLES = 8;
const uint32_t TRACK_FRACTION_LAST = TRACK_FRACTION_WHOLE - 1;
// Bytes a file is expected to take until files have told better, how many files it takes them to
// tell, and what a file still to come adds besides.
const uint32_t TRACK_BYTES_PER_FILE = 15360;
// Must stay 32 as long as ExpectedBytesPerFile divides by shifting right 5 places.
const uint32_t TRACK_BLEND_FILES = 32;
const uint32_t TRACK_PENDING_BYTES = 131072;
// Files finishing faster than one per tick count as a burst.
const uint32_t TRACK_TICK_MS = 10;
const uint32_t TRACK_COMMIT_MS = 5000;

struct TrackSample {
    uint32_t bytes;
    uint32_t time;
};

struct Track {
    uint32_t lastBloatIndex = 0;
    uint32_t lastTime = 0;
    // Files finished beyond one per tick. TrackSmooth takes them out of both sides of its file
    // ratio, so a burst does not make the bar leap.
    uint32_t quickFiles = 0;
    // Bytes already spent on fraction steps; what has arrived beyond this is still to be turned
    // into movement.
    uint32_t bytesShown = 0;
    uint32_t fraction = 0;
    uint32_t lastFlush = 0;
    TrackSample samples[TRACK_SAMPLES] = {};
    uint32_t lastSample = TRACK_SAMPLES - 1;
    uint32_t nextSample = 0;
    FcProgress start = {};
    uint32_t flags = 0;
};

Track s_track;
uint32_t (*s_trackClock)() = nullptr;

uint32_t Now() {
    return s_trackClock ? s_trackClock() : ExeClockMs();
}

uint32_t FilesSinceStart(const FcProgress& progress) {
    return (progress.downloadIndex - progress.localIndex) - (s_track.start.downloadIndex - s_track.start.localIndex);
}

// The measured average gains weight with the files fetched until, at 32, it stands alone. With 8
// files averaging 31360 bytes the answer is 15360 + 16000 * 8 / 32 = 19360. Bytes of the file in
// transit are left out because that file is not counted yet. An average below 15360 wraps in the
// unsigned subtraction, and the addition after it brings it back.
uint32_t ExpectedBytesPerFile(const FcProgress& progress) {
    uint32_t files = FilesSinceStart(progress);
    if (!files)
        return TRACK_BYTES_PER_FILE;
    uint32_t perFile = (TrackBytesSinceStart(progress) - progress.received) / files;
    if (files < TRACK_BLEND_FILES)
        perFile = ((perFile - TRACK_BYTES_PER_FILE) * files + TRACK_BYTES_PER_FILE * TRACK_BLEND_FILES) >> 5;
    return perFile;
}

// Adds up bytes and time over neighbouring samples from oldest to newest, at most seven pairs. Six
// pairs of 10000 bytes and 100 ms give 60000 * 1000 / 600 = 100000 a second. After 1000 ms of
// quiet, the 800 ms beyond twice the interval join the time and the rate drops to 42857.
uint32_t Rate(uint32_t now) {
    uint32_t db = 0;
    uint32_t dt = 0;
    uint32_t pairs = 0;
    for (uint32_t i = s_track.nextSample; i != s_track.lastSample; i = (i + 1) % TRACK_SAMPLES) {
        const TrackSample& first = s_track.samples[i];
        const TrackSample& second = s_track.samples[(i + 1) % TRACK_SAMPLES];
        // Zero bytes mark a slot not yet filled; Sample never stores a zero.
        if (!first.bytes)
            continue;
        db += second.bytes - first.bytes;
        dt += second.time - first.time;
        ++pairs;
    }
    if (!pairs)
        return 0;
    // A transfer gone quiet for longer than twice the average interval decays the rate.
    uint32_t quiet = now - s_track.samples[s_track.lastSample].time;
    uint32_t expected = 2 * dt / pairs;
    if (quiet > expected)
        dt += quiet - expected;
    return dt ? (db * 1000 + dt / 2) / dt : 0;
}

// Stores only growth, so repeated queries in a quiet spell leave the last sample's time alone and
// Rate can measure the silence.
void Sample(uint32_t bytes, uint32_t now) {
    if (bytes <= s_track.samples[s_track.lastSample].bytes)
        return;
    s_track.samples[s_track.nextSample] = {bytes, now};
    s_track.lastSample = s_track.nextSample;
    s_track.nextSample = (s_track.nextSample + 1) % TRACK_SAMPLES;
}

}  // namespace

uint32_t TrackBytesSinceStart(const FcProgress& progress) {
    return uint32_t(progress.totalReceived - s_track.start.totalReceived);
}

void TrackBegin(bool hold, bool loadingScreen, const FcProgress& start) {
    ArchiveCommitDefault(false);
    s_track.flags = (s_track.flags & ~(TRACK_FLAG_HOLD | TRACK_FLAG_LOADING_SCREEN)) | (hold ? TRACK_FLAG_HOLD : 0) |
                    (loadingScreen ? TRACK_FLAG_LOADING_SCREEN : 0);
    s_track.start = start;
    s_track.lastBloatIndex = start.bloatIndex;
    s_track.lastTime = s_track.lastFlush = Now();
    s_track.quickFiles = s_track.bytesShown = s_track.fraction = 0;
    for (TrackSample& sample : s_track.samples)
        sample = {};
    // Points at an empty slot, so the first nonzero count is accepted and goes into slot 0.
    s_track.lastSample = TRACK_SAMPLES - 1;
    s_track.nextSample = 0;
}

void TrackEnd() {
    ArchiveCommitDefault(true);
    s_track.flags = 0;
}

void TrackClearHold() {
    s_track.flags &= ~TRACK_FLAG_HOLD;
}

bool ITrackIsLoadingScreenActive() {
    return (s_track.flags & TRACK_FLAG_LOADING_SCREEN) != 0;
}

// One unit of movement costs the unshown plus the expected bytes, shared over the units left below
// 4095 and rounded up. With 10000 bytes in, 399500 expected and nothing shown, a unit costs 100
// and the fraction rises to 100, if the file target allows it.
uint32_t TrackSmooth(const FcProgress& progress) {
    if ((s_track.flags & TRACK_FLAG_HOLD) || progress.busy)
        return s_track.fraction;
    if (progress.bloatIndex == progress.indexTotal) {
        s_track.fraction = TRACK_FRACTION_WHOLE;
        return s_track.fraction;
    }
    if (s_track.fraction == TRACK_FRACTION_WHOLE)
        return s_track.fraction;
    uint32_t perFile = ExpectedBytesPerFile(progress);
    uint32_t downloading = progress.downloadIndex != progress.indexTotal && progress.size ? 1 : 0;
    ASSERT_MSG(progress.downloadIndex + downloading <= progress.indexTotal,
               "progress.downloadIndex + downloadingFile <= progress.totalFileCount");
    uint32_t remainingFiles = progress.indexTotal - progress.downloadIndex - downloading;
    uint32_t expectedRemaining =
        remainingFiles * perFile + (remainingFiles ? TRACK_PENDING_BYTES : 0) + (progress.size - progress.received);
    uint32_t now = Now();
    uint32_t ticks = (now - s_track.lastTime) / TRACK_TICK_MS;
    uint32_t finished = progress.bloatIndex - s_track.lastBloatIndex;
    // Ten files finished in 30 ms are 3 ticks' worth, so 7 count as quick.
    if (finished > ticks)
        s_track.quickFiles += finished - ticks;
    s_track.lastBloatIndex = progress.bloatIndex;
    s_track.lastTime = now;
    uint32_t done = progress.bloatIndex - s_track.quickFiles - s_track.start.bloatIndex;
    uint32_t span = progress.indexTotal - s_track.quickFiles - s_track.start.bloatIndex;
    uint32_t target = span ? ((done + 1) * TRACK_FRACTION_WHOLE + span / 2) / span : TRACK_FRACTION_WHOLE;
    if (s_track.fraction == TRACK_FRACTION_LAST)
        return s_track.fraction;
    uint32_t bytes = TrackBytesSinceStart(progress);
    for (;;) {
        uint32_t step = (bytes - s_track.bytesShown - s_track.fraction + expectedRemaining + TRACK_FRACTION_WHOLE - 2) /
                        (TRACK_FRACTION_LAST - s_track.fraction);
        if (bytes - s_track.bytesShown < step || s_track.fraction >= target)
            break;
        ++s_track.fraction;
        s_track.bytesShown += step;
        if (s_track.fraction == TRACK_FRACTION_LAST)
            break;
    }
    return s_track.fraction;
}

TrackAnswer TrackQuery(uint32_t state, const FcProgress& progress) {
    TrackAnswer answer = {0, 0, 0, TRACK_PHASE_CONNECTING, 0, 0, -1};
    bool hold = (s_track.flags & TRACK_FLAG_HOLD) != 0;
    if (!DownloadIsEnabled()) {
        answer.percent = hold ? 0 : 100;
        answer.fraction = hold ? 0 : TRACK_FRACTION_WHOLE;
        answer.token = hold ? 0 : 100;
        answer.phase = TRACK_PHASE_LOADING;
        return answer;
    }
    uint32_t now = Now();
    if (now - s_track.lastFlush >= TRACK_COMMIT_MS) {
        s_track.lastFlush = now;
        ArchiveCommitDefault(false);
    }
    answer.fraction = TrackSmooth(progress);
    // Rounds down, so 4095 shows as 99 and only a complete fraction as 100.
    answer.percent = answer.fraction * 100 / TRACK_FRACTION_WHOLE;
    uint32_t bytes = TrackBytesSinceStart(progress);
    Sample(bytes, now);
    uint32_t rate = Rate(now);
    switch (state) {
    case FC_STATE_LOOKING_UP:
    case FC_STATE_CONNECTING: answer.phase = TRACK_PHASE_CONNECTING; break;
    case FC_STATE_CONNECTED:
    case FC_STATE_DONE:
        answer.bytes = bytes;
        answer.rate = rate;
        // Connecting is reached here only while hold or busy keeps the fraction short of whole
        // although the last file is expanded.
        answer.phase = progress.downloadIndex != progress.indexTotal ? TRACK_PHASE_DOWNLOADING
                       : progress.bloatIndex != progress.indexTotal  ? TRACK_PHASE_DECOMPRESSING
                       : answer.fraction == TRACK_FRACTION_WHOLE     ? TRACK_PHASE_LOADING
                                                                     : TRACK_PHASE_CONNECTING;
        answer.remaining = hold || progress.busy ? -1 : int32_t(progress.indexTotal - progress.bloatIndex);
        break;
    // The file client's failures: no server left, or the manifest given up.
    case FC_STATE_NO_SERVER:
    case FC_STATE_FAILED: answer.phase = TRACK_PHASE_FAILED; break;
    default: ASSERT_NO_SWITCH_CASE(state);
    }
    // The whole percentage goes in from bit 25 and the phase from bit 22, so a fraction of 2048
    // contributes 50 << 25. The rest is added on top, where a remaining of -1 takes one off by
    // unsigned wrap.
    answer.token = answer.phase * (1u << 22) + ((answer.fraction * 819200u) & ~0x1FFFFFFu) + answer.bytes +
                   answer.rate + uint32_t(answer.remaining);
    return answer;
}

void TrackTestSetClock(uint32_t (*clock)()) {
    s_trackClock = clock;
}
