// 3D placement of software voices (aud_voice_software.h): the channel's position relative to the
// listener, its spread and its 3D pan level become one level per speaker and input channel,
// blended with the channel's 2D setting.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_pan.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice_software.h"

namespace {

// Rows are speaker indices and columns are input channels of the source. Update3D cuts the channel
// count to COLUMNS before it indexes any table.
const int32_t ROWS = 8;
const int32_t COLUMNS = 16;

float Dot(const AudVector& a, const AudVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Offsets of the input channels across the spread, by channel count.
float SpreadOffset(int32_t channels, int32_t j) {
    // Offsets run from -1 to 1, and Update3D scales them by half the spread angle. Two inputs at 0
    // stay on the source's own direction.
    static const float FOUR[4] = {-1, 1, 0, 0};
    static const float SIX[6] = {-0.5f, 0.5f, 0, 0, -1, 1};
    static const float EIGHT[8] = {-0.333f, 0.333f, 0, 0, -1, 1, -0.667f, 0.667f};
    if (channels == 4)
        return FOUR[j];
    if (channels == 6)
        return SIX[j];
    if (channels == 8)
        return EIGHT[j];
    // The divisor is 0 for one channel, so Update3D skips the spread when k is 1. Two channels
    // give -1 and 1, three give -1, 0 and 1.
    return 2.0f * float(j) / float(channels - 1) - 1.0f;
}

bool Present(const AudSystem* system, int32_t speaker) {
    for (int32_t i = 0; i < system->speakerOrderCount; i++) {
        if (system->speakerOrder[i] && system->speakerOrder[i]->index == speaker)
            return true;
    }
    return false;
}

// Puts the levels of a source at `angle` degrees into column `column` between the two speakers of
// the system's ring whose arc holds it.
void PanAngle(const AudSystem* system, int32_t angle, float table[ROWS][COLUMNS], int32_t column) {
    // The ring must be ordered by rising angle, since neighbouring entries form the arcs. With no
    // speakers at all, row 0 takes the full level.
    int32_t count = system->speakerOrderCount;
    if (count == 0) {
        table[0][column] = 1.0f;
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        const AudSpeaker* a = system->speakerOrder[i];
        const AudSpeaker* b = system->speakerOrder[(i + 1) % count];
        if (!a || !b)
            continue;
        int32_t from = a->angle;
        // The last arc runs from the last speaker round to the first, so its end is raised by 360
        // degrees. The source is tried at `angle + 360` too, which lets a small angle fall into
        // that arc. With speakers at 30 and 330 the last arc is 330 to 390, and a source at 0
        // matches as 360.
        int32_t to = i + 1 < count ? b->angle : b->angle + 360;
        for (int32_t candidate : {angle, angle + 360}) {
            if (candidate < from || candidate >= to || to == from)
                continue;
            float t = float(candidate - from) / float(to - from);
            // Square roots keep the summed power at 1: halfway along the arc t is 0.5 and both
            // speakers get about 0.707.
            table[a->index][column] += sqrtf(1.0f - t);
            table[b->index][column] += sqrtf(t);
            return;
        }
    }
    // Reached when no arc holds the angle, for example because null entries broke the ring. The
    // first speaker then takes everything, so the source is still heard.
    table[system->speakerOrder[0] ? system->speakerOrder[0]->index : 0][column] = 1.0f;
}

}  // namespace

// Clears the angle left by the voice's previous playback before the base class allocates.
AudResult AudVoiceSoftware3D::Alloc() {
    sourceAngle = 0.0f;
    return AudVoice::Alloc();
}

// Works in three steps: a direction per input channel, a 3D level table from those directions,
// then a blend with the 2D setting by `panLevel3D` (1 is all 3D, 0 all 2D). Frequency and volume
// are applied as well, even in the speaker modes that skip the levels.
AudResult AudVoiceSoftware3D::Update3D() {
    if (!(mode & AUD_MODE_3D) || !parent)
        return AudResOk;
    int32_t k = SourceChannels();
    if (k <= 0)
        return AudResInvalidHandle;
    if (k > COLUMNS)
        k = COLUMNS;
    const AudChannel* c = parent;
    float dx[COLUMNS] = {};
    float dy[COLUMNS] = {};
    int32_t overall = 0;
    float x = 0.0f, y = 0.0f;
    // With any other listener count the directions stay 0, so panning spreads the source evenly
    // over the speakers and `sourceAngle` keeps its value.
    if (system->listenerCount == 1) {
        const AudListener& listener = system->listeners[0];
        AudVector position = c->position3D;
        AudVector forward = {0, 0, 1};
        AudVector right = {1, 0, 0};
        // A head-relative position is already in the listener's frame, so the listener's place is
        // not subtracted and the fixed axes serve as forward and right.
        if (!(mode & AUD_MODE_3D_HEAD_RELATIVE)) {
            position = {position.x - listener.position.x, position.y - listener.position.y,
                        position.z - listener.position.z};
            forward = listener.forward;
            right = listener.right;
        }
        if (system->flags & AUD_INIT_3D_RIGHT_HANDED) {
            forward.z = -forward.z;
            position.z = -position.z;
        }
        // A source exactly at the listener has no direction. Skipping the division leaves x and y
        // at 0, which the panning loop treats as coming from everywhere.
        float length = sqrtf(Dot(position, position));
        if (length > 0.0f)
            position = {position.x / length, position.y / length, position.z / length};
        x = Dot(position, right);
        y = Dot(position, forward);
        // Dot products of unit vectors stay within -1 to 1, and the 0.01 allows for rounding.
        // Listener axes that are not of unit length can end here, before frequency, levels or
        // volume are touched.
        if (x < -1.01f || x > 1.01f || y < -1.01f || y > 1.01f)
            return AudRes3DDirection;
        overall = AudAngleOfVector(int32_t(x * 256.0f), int32_t(y * 256.0f));
        // The check above lets y reach 1.01, for which acosf would give NaN, hence the clamp.
        float clamped = y < -1.0f ? -1.0f : y > 1.0f ? 1.0f : y;
        sourceAngle = acosf(clamped) * 57.2957763671875f;
        float spread = c->spreadAngle * 0.01745329238474369f;
        for (int32_t j = 0; j < k; j++) {
            dx[j] = x;
            dy[j] = y;
            if (spread != 0.0f && k != 1) {
                // Turns the direction by the channel's share of half the spread. For stereo with a
                // 90 degree spread and the source straight ahead (x 0, y 1), phi is +45 and -45
                // degrees, so dx becomes -0.707 for the first channel and 0.707 for the second.
                float phi = SpreadOffset(k, j) * spread * -0.5f;
                dx[j] = cosf(phi) * x - sinf(phi) * y;
                dy[j] = cosf(phi) * y + sinf(phi) * x;
            }
        }
    }
    SetFrequency(c->frequency);
    uint32_t speakerMode = system->speakerMode;
    if (speakerMode != AUD_SPEAKERMODE_RAW && speakerMode != AUD_SPEAKERMODE_MONO) {
        float table[ROWS][COLUMNS] = {};
        bool hasLfe = speakerMode == AUD_SPEAKERMODE_5POINT1 || speakerMode == AUD_SPEAKERMODE_7POINT1;
        if (hasLfe) {
            for (int32_t j = 0; j < k; j++)
                table[AUD_SPEAKER_LOW_FREQUENCY][j] = c->lowFrequencyLevel;
        }
        // `panned` counts the speakers that share a source without direction, `rows` the table
        // rows sent to the voice. They differ where a low frequency row exists: 5 and 6 for 5.1, 7
        // and 8 for 7.1.
        int32_t panned, rows;
        switch (speakerMode) {
            case AUD_SPEAKERMODE_STEREO: panned = 2, rows = 2; break;
            case AUD_SPEAKERMODE_QUAD: panned = 4, rows = 4; break;
            case AUD_SPEAKERMODE_SURROUND: panned = 5, rows = 5; break;
            case AUD_SPEAKERMODE_7POINT1: panned = 7, rows = 8; break;
            default: panned = 5, rows = 6; break;
        }
        float level = c->panLevel3D;
        if (level > 0.0f) {
            for (int32_t j = 0; j < k; j++) {
                // No direction: the speakers present get equal levels, in stereo 1.414 / 2 = 0.707
                // each.
                if (dx[j] == 0.0f && dy[j] == 0.0f) {
                    for (int32_t s : {0, 1, 2, 4, 5, 6, 7}) {
                        if (Present(system, s))
                            table[s][j] = 1.4142135f / float(panned);
                    }
                    continue;
                }
                bool unchanged = dx[j] == x && dy[j] == y;
                int32_t angle = unchanged ? overall : AudAngleOfVector(int32_t(dx[j] * 256.0f), int32_t(dy[j] * 256.0f));
                PanAngle(system, angle, table, j);
            }
        }
        // A mono source is set through one level per speaker; sources with more channels need the
        // full table below.
        if (k < 2) {
            float mix[ROWS];
            for (int32_t r = 0; r < ROWS; r++)
                mix[r] = table[r][0];
            if (level < 1.0f) {
                for (int32_t r = 0; r < ROWS; r++) {
                    if (r == AUD_SPEAKER_LOW_FREQUENCY)
                        continue;
                    float twoD;
                    if (c->speakerKind == AUD_SPEAKERS_PAN) {
                        // Maps pan from -1..1 to 0..1 and takes equal-power levels: pan 0 gives
                        // 0.707 on both sides. With a 3D level of 0.25 and a panned level of 1,
                        // row 0 becomes 0.25 + 0.75 * 0.707, about 0.78.
                        float q = (c->pan + 1.0f) * 0.5f;
                        twoD = r == 0 ? sqrtf(1.0f - q) : r == 1 ? sqrtf(q) : 0.0f;
                        mix[r] = r < 2 ? level * mix[r] + (1.0f - level) * twoD : mix[r] * level;
                        continue;
                    }
                    // A mono source reads the first column of the matrix, whose rows are
                    // `maxInputChannels` apart. Rows past the system's speaker count, or a missing
                    // matrix, count as silence.
                    twoD = c->speakerKind == AUD_SPEAKERS_MIX ? c->speakerMix[r]
                           : c->levelMatrix && r < IAudSystemSpeakerCount(system)
                               ? c->levelMatrix[r * system->maxInputChannels]
                               : 0.0f;
                    mix[r] = (1.0f - level) * twoD + level * mix[r];
                }
            }
            // The blend skipped this row because the low frequency level does not depend on
            // direction or on the 3D pan level.
            mix[AUD_SPEAKER_LOW_FREQUENCY] = c->lowFrequencyLevel;
            SetSpeakerMix(mix);
        } else {
            if (level < 1.0f) {
                float twoD[ROWS][COLUMNS] = {};
                int32_t columns = 0;
                if (c->speakerKind == AUD_SPEAKERS_MATRIX && c->levelMatrix) {
                    for (int32_t r = 0; r < ROWS && r < IAudSystemSpeakerCount(system); r++) {
                        for (int32_t j = 0; j < k && j < system->maxInputChannels; j++)
                            twoD[r][j] = c->levelMatrix[r * system->maxInputChannels + j];
                    }
                } else {
                    float eight[8];
                    if (c->speakerKind == AUD_SPEAKERS_MIX) {
                        memcpy(eight, c->speakerMix, sizeof(eight));
                    } else {
                        // Here pan acts as a balance that lowers one side and keeps the other
                        // full, unlike the equal-power mono case. Pan 0 gives 1 and 1; pan 0.5
                        // gives e = 0.75, so left 0.5 and right 1.
                        float e = (c->pan + 1.0f) * 0.5f;
                        float left = e <= 0.5f ? 1.0f : 2.0f * (1.0f - e);
                        float right = e <= 0.5f ? 2.0f * e : 1.0f;
                        float fromPan[8] = {left, right, 0, 0, 0, 0, 0, 0};
                        memcpy(eight, fromPan, sizeof(eight));
                    }
                    AudSpeakerLevelsCalc(eight, speakerMode, k, AUD_LAYOUT_SPEAKERS, twoD, &columns);
                }
                for (int32_t r = 0; r < ROWS; r++) {
                    // The table already holds the channel's low frequency level in this row;
                    // blending would scale it.
                    if (r == AUD_SPEAKER_LOW_FREQUENCY)
                        continue;
                    for (int32_t j = 0; j < k; j++)
                        table[r][j] = (1.0f - level) * twoD[r][j] + level * table[r][j];
                }
            }
            if (speakerMode == AUD_SPEAKERMODE_PROLOGIC) {
                // Folds the columns one at a time, as if each were a mono source, so that the
                // input channels keep separate levels. The result sits in the first two rows and
                // the other rows are cleared, apart from the low frequency one.
                for (int32_t j = 0; j < k; j++) {
                    float eight[8];
                    for (int32_t r = 0; r < ROWS; r++)
                        eight[r] = table[r][j];
                    float folded[ROWS][COLUMNS] = {};
                    int32_t columns = 0;
                    AudSpeakerLevelsCalc(eight, speakerMode, 1, AUD_LAYOUT_SPEAKERS, folded, &columns);
                    for (int32_t r = 0; r < ROWS; r++) {
                        if (r == AUD_SPEAKER_LOW_FREQUENCY)
                            continue;
                        table[r][j] = r < 2 ? folded[r][0] : 0.0f;
                    }
                }
            }
            for (int32_t r = 0; r < rows; r++)
                SetSpeakerLevels(r, table[r], k);
        }
    }
    // Muting acts on the volume alone, so levels and frequency stay current and are right when the
    // mute ends.
    return SetVolume((c->flags & AUD_CHANNEL_MUTE_IN_EFFECT) ? 0.0f : c->volume);
}
