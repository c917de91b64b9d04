/*
 * Turns a pan position or a set of speaker levels into a matrix saying how strongly each source
 * channel feeds each output speaker. Both functions pick a rule by speaker mode and channel count.
 * Neither clears the matrix: many rules write only their nonzero cells, so leftovers from earlier
 * use would remain. The pan function uses a tightly packed matrix, while the speaker function
 * works on rows of 16 floats and reports how many columns count.
 */
#include "External/Src/Aud/src/aud_pan.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Sends channel r to speaker r at full level, up to the smaller of the two counts; surplus
// speakers or channels get nothing.
void Identity(int32_t rows, int32_t columns, float* levels) {
    for (int32_t r = 0; r < rows && r < columns; r++)
        levels[r * columns + r] = 1.0f;
}

}  // namespace

void AudPanMatrix(float pan, int32_t rows, int32_t columns, uint32_t speakerMode, float* levels) {
    // Maps pan -1..1 to 0..1. The two gains act as a balance control: the side panned towards
    // stays at 1 while the other fades. Centre gives 1 and 1; pan 0.5 gives a = 0.75, so left is
    // 0.5 and right is 1.
    float a = (pan + 1.0f) / 2.0f;
    float gainLeft = a > 0.5f ? 2.0f * (1.0f - a) : 1.0f;
    float gainRight = a > 0.5f ? 1.0f : 2.0f * a;
    float* left = levels;
    float* right = levels + columns;
    switch (speakerMode) {
        case AUD_SPEAKERMODE_RAW:
            Identity(rows, columns, levels);
            return;
        // One speaker has no left or right, so pan is ignored and every source channel is summed
        // at full level.
        case AUD_SPEAKERMODE_MONO:
            for (int32_t c = 0; c < columns; c++)
                levels[c] = 1.0f;
            return;
        case AUD_SPEAKERMODE_STEREO:
        case AUD_SPEAKERMODE_LINEAR_STEREO:
            // The rules below write a second row, which must exist.
            if (rows < 2)
                return;
            switch (columns) {
                case 1:
                    // Plain stereo keeps the power constant: at centre each side gets 0.707, whose
                    // squares add to 1. The linear mode keeps the sum of the levels constant
                    // instead, with 0.5 on each side.
                    left[0] = speakerMode == AUD_SPEAKERMODE_STEREO ? sqrtf(1.0f - a) : 1.0f - a;
                    right[0] = speakerMode == AUD_SPEAKERMODE_STEREO ? sqrtf(a) : a;
                    return;
                case 2:
                    // Channels stay on their own side, so panning fades the far one and never
                    // moves it across.
                    left[0] = gainLeft;
                    right[1] = gainRight;
                    return;
                case 4:
                    // Columns 2 and 3 feed both speakers at 0.707, column 3 with its sign
                    // inverted.
                    left[0] = gainLeft, left[2] = 0.707f * gainLeft, left[3] = -0.707f * gainLeft;
                    right[1] = gainRight, right[2] = 0.707f * gainRight, right[3] = -0.707f * gainRight;
                    return;
                case 6:
                case 8:
                    // Column 3 gets no level. Columns 4 and 5 reach both speakers with opposite
                    // signs, weighted 0.872 and 0.49, whose squares add to about 1, so each keeps
                    // its power at centre pan.
                    left[0] = gainLeft, left[2] = 0.707f * gainLeft, left[4] = -0.872f * gainLeft;
                    left[5] = -0.49f * gainLeft;
                    right[1] = gainRight, right[2] = 0.707f * gainRight, right[4] = 0.49f * gainRight;
                    right[5] = 0.872f * gainRight;
                    if (columns == 8)
                        left[6] = gainLeft, right[7] = gainRight;
                    return;
                default:
                    Identity(rows, columns, levels);
                    return;
            }
        case AUD_SPEAKERMODE_QUAD:
        case AUD_SPEAKERMODE_SURROUND:
        case AUD_SPEAKERMODE_5POINT1:
        case AUD_SPEAKERMODE_7POINT1:
        case AUD_SPEAKERMODE_PROLOGIC:
            // A single output row cannot hold a left and a right, so the pan is dropped.
            if (rows < 2) {
                Identity(rows, columns, levels);
                return;
            }
            // Mono and stereo sources are panned between the first two speakers only; the other
            // rows are not touched. Wider sources already have a place per channel and ignore pan.
            if (columns == 1) {
                left[0] = sqrtf(1.0f - a);
                right[0] = sqrtf(a);
            } else if (columns == 2) {
                left[0] = gainLeft;
                right[1] = gainRight;
            } else {
                Identity(rows, columns, levels);
            }
            return;
        // An unknown mode leaves the matrix exactly as the caller passed it.
        default:
            return;
    }
}

namespace {

// Indexes the eight input levels and, in the modes with an LFE row, the output rows too, so the
// order must match both.
enum { FL, FR, C, LFE, BL, BR, SL, SR };

// Writes one row of `n` values.
void Row(float matrix[][16], int32_t row, std::initializer_list<float> values) {
    // Cells beyond the given values keep their old content.
    int32_t c = 0;
    for (float v : values)
        matrix[row][c++] = v;
}

}  // namespace

// Tries the two special layouts first, then a table by mode and channel count. Each matching rule
// returns directly; falling out of the table means there is no rule.
AudResult AudSpeakerLevelsCalc(const float l[8], uint32_t mode, int32_t n, int32_t layout, float m[][16],
                               int32_t* columns) {
    *columns = 0;
    float h[8], sq[8];
    // Halves serve where a level is split over two cells, squares where levels are combined as
    // power.
    for (int i = 0; i < 8; i++) {
        h[i] = l[i] * 0.5f;
        sq[i] = l[i] * l[i];
    }
    // Every source channel gets the centre level. Modes without a centre speaker spread it over
    // the front two at 0.707, which keeps its power; those with one use row 2. The bound of 16 is
    // the row width.
    if (mode != AUD_SPEAKERMODE_MONO && layout == AUD_LAYOUT_CENTERS) {
        for (int32_t k = 0; k < n && k < 16; k++) {
            if (mode == AUD_SPEAKERMODE_STEREO || mode == AUD_SPEAKERMODE_QUAD || mode == AUD_SPEAKERMODE_PROLOGIC) {
                m[0][k] = 0.707f * l[C];
                m[1][k] = 0.707f * l[C];
            } else if (mode == AUD_SPEAKERMODE_SURROUND || mode == AUD_SPEAKERMODE_5POINT1 ||
                       mode == AUD_SPEAKERMODE_7POINT1) {
                m[2][k] = l[C];
            }
        }
        *columns = n;
        return AudResOk;
    }
    // Even channels go left and odd ones right. More than 8 channels are treated this way whatever
    // the layout, as the table below ends at 8; mono does not come here.
    if (mode != AUD_SPEAKERMODE_MONO && (layout == AUD_LAYOUT_PAIRS || n > 8)) {
        for (int32_t k = 0; k < n && k < 16; k++) {
            if (k % 2 == 0)
                m[0][k] = l[FL];
            else
                m[1][k] = l[FR];
        }
        *columns = n;
        return AudResOk;
    }
    // Folds front, centre and back into one level by adding power, with the centre at half power
    // and the back at a quarter. The centre alone at 1 gives 0.707; all three at 1 give the square
    // root of 1.75, about 1.32.
    float monoLeft = sqrtf(sq[FL] + sq[C] / 2 + sq[BL] / 4);
    float monoRight = sqrtf(sq[FR] + sq[C] / 2 + sq[BR] / 4);
    *columns = n;
    switch (mode) {
        case AUD_SPEAKERMODE_MONO:
            switch (n) {
                case 1: Row(m, 0, {monoLeft}); return AudResOk;
                case 2: Row(m, 0, {monoLeft}); *columns = 1; return AudResOk;
                case 4: Row(m, 0, {l[FL], 0, h[BL], 0}); return AudResOk;
                case 6: Row(m, 0, {l[FL], l[FR], l[C], l[LFE], l[BL], l[BR]}); return AudResOk;
                case 8: Row(m, 0, {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]}); return AudResOk;
            }
            break;
        case AUD_SPEAKERMODE_STEREO:
            switch (n) {
                case 1: Row(m, 0, {monoLeft}); Row(m, 1, {monoRight}); return AudResOk;
                case 2: Row(m, 0, {monoLeft, 0}); Row(m, 1, {0, monoRight}); return AudResOk;
                case 4: Row(m, 0, {l[FL], 0, h[BL], 0}); Row(m, 1, {0, l[FR], 0, h[BR]}); return AudResOk;
                case 6:
                    // Centre and LFE have no speaker of their own here, so half of each goes to
                    // either side. The backs are folded in at half level, and with 8 channels the
                    // sides at 0.75.
                    Row(m, 0, {l[FL], 0, h[C], h[LFE], h[BL], 0});
                    Row(m, 1, {0, l[FR], h[C], h[LFE], 0, h[BR]});
                    return AudResOk;
                case 8:
                    Row(m, 0, {l[FL], 0, h[C], h[LFE], h[BL], 0, 0.75f * l[SL], 0});
                    Row(m, 1, {0, l[FR], h[C], h[LFE], 0, h[BR], 0, 0.75f * l[SR]});
                    return AudResOk;
            }
            break;
        case AUD_SPEAKERMODE_QUAD:
            switch (n) {
                case 1:
                    // The centre is added directly to both fronts, so front and centre at 1 give
                    // 2.
                    Row(m, 0, {l[FL] + l[C]}); Row(m, 1, {l[FR] + l[C]}); Row(m, 2, {l[BL]}); Row(m, 3, {l[BR]});
                    return AudResOk;
                case 2:
                    Row(m, 0, {l[FL], 0}); Row(m, 1, {0, l[FR]}); Row(m, 2, {l[BL], 0}); Row(m, 3, {0, l[BR]});
                    return AudResOk;
                case 4:
                    Row(m, 0, {l[FL], 0, 0, 0}); Row(m, 1, {0, l[FR], 0, 0});
                    Row(m, 2, {0, 0, h[BL], 0}); Row(m, 3, {0, 0, 0, h[BR]});
                    return AudResOk;
                case 6: {
                    // The LFE channel is shared by all four speakers, a quarter each, so the
                    // shares add up to its level.
                    float q = l[LFE] / 4;
                    Row(m, 0, {l[FL], 0, h[C], q, 0, 0}); Row(m, 1, {0, l[FR], h[C], q, 0, 0});
                    Row(m, 2, {0, 0, 0, q, l[BL], 0}); Row(m, 3, {0, 0, 0, q, 0, l[BR]});
                    return AudResOk;
                }
                case 8: {
                    float q = l[LFE] / 4;
                    // Each side channel is split in half between the front and back speakers of
                    // its side.
                    Row(m, 0, {l[FL], 0, h[C], q, 0, 0, h[SL], 0}); Row(m, 1, {0, l[FR], h[C], q, 0, 0, 0, h[SR]});
                    Row(m, 2, {0, 0, 0, q, l[BL], 0, h[SL], 0}); Row(m, 3, {0, 0, 0, q, 0, l[BR], 0, h[SR]});
                    return AudResOk;
                }
            }
            break;
        case AUD_SPEAKERMODE_SURROUND:
            switch (n) {
                case 1:
                    // This mode has five rows and none for LFE, so the index skips level 3: rows 3
                    // and 4 take levels 4 and 5, the backs.
                    for (int r = 0; r < 5; r++)
                        Row(m, r, {l[r < 3 ? r : r + 1]});
                    return AudResOk;
                case 2:
                    // The centre speaker is fed from both channels at half level each.
                    Row(m, 0, {l[FL], 0}); Row(m, 1, {0, l[FR]}); Row(m, 2, {h[C], h[C]});
                    Row(m, 3, {l[BL], 0}); Row(m, 4, {0, l[BR]});
                    return AudResOk;
                case 4:
                    Row(m, 0, {l[FL], 0, 0, 0}); Row(m, 1, {0, l[FR], 0, 0}); Row(m, 2, {h[C], h[C], 0, 0});
                    Row(m, 3, {0, 0, l[BL], 0}); Row(m, 4, {0, 0, 0, l[BR]});
                    return AudResOk;
                case 6:
                    Row(m, 0, {l[FL], 0, 0, 0, 0, 0}); Row(m, 1, {0, l[FR], 0, 0, 0, 0});
                    // Column 3 is zero in every row: with no LFE speaker, the source's LFE channel
                    // is dropped.
                    Row(m, 2, {0, 0, l[C], 0, 0, 0}); Row(m, 3, {0, 0, 0, 0, l[BL], 0});
                    Row(m, 4, {0, 0, 0, 0, 0, l[BR]});
                    return AudResOk;
                case 8:
                    Row(m, 0, {l[FL], 0, 0, 0, 0, 0, h[SL], 0}); Row(m, 1, {0, l[FR], 0, 0, 0, 0, 0, h[SR]});
                    Row(m, 2, {0, 0, l[C], 0, 0, 0, 0, 0}); Row(m, 3, {0, 0, 0, 0, l[BL], 0, h[SL], 0});
                    Row(m, 4, {0, 0, 0, 0, 0, l[BR], 0, h[SR]});
                    return AudResOk;
            }
            break;
        case AUD_SPEAKERMODE_5POINT1:
            switch (n) {
                case 1:
                    for (int r = 0; r < 6; r++)
                        Row(m, r, {l[r]});
                    return AudResOk;
                case 2:
                    Row(m, 0, {l[FL], 0}); Row(m, 1, {0, l[FR]}); Row(m, 2, {h[C], h[C]});
                    Row(m, 3, {h[LFE], h[LFE]}); Row(m, 4, {l[BL], 0}); Row(m, 5, {0, l[BR]});
                    return AudResOk;
                case 4:
                    Row(m, 0, {l[FL], 0, 0, 0}); Row(m, 1, {0, l[FR], 0, 0}); Row(m, 2, {h[C], h[C], 0, 0});
                    Row(m, 3, {h[LFE], h[LFE], 0, 0}); Row(m, 4, {0, 0, l[BL], 0}); Row(m, 5, {0, 0, 0, l[BR]});
                    return AudResOk;
                case 6:
                case 8:
                    // Each speaker takes its own channel at its own level. With 8 columns the last
                    // two come out zero here, as r stops at 5, and are filled next.
                    for (int r = 0; r < 6; r++) {
                        for (int c = 0; c < n; c++)
                            m[r][c] = r == c ? l[r] : 0.0f;
                    }
                    if (n == 8) {
                        // With no side speakers, each side channel goes half to the front and half
                        // to the back of its side.
                        m[FL][6] = m[BL][6] = h[SL];
                        m[FR][7] = m[BR][7] = h[SR];
                    }
                    return AudResOk;
            }
            break;
        case AUD_SPEAKERMODE_7POINT1:
            switch (n) {
                case 1:
                    for (int r = 0; r < 8; r++)
                        Row(m, r, {l[r]});
                    return AudResOk;
                case 2:
                    Row(m, 0, {l[FL], 0}); Row(m, 1, {0, l[FR]}); Row(m, 2, {h[C], h[C]});
                    Row(m, 3, {h[LFE], h[LFE]}); Row(m, 4, {l[BL], 0}); Row(m, 5, {0, l[BR]});
                    Row(m, 6, {l[SL], 0}); Row(m, 7, {0, l[SR]});
                    return AudResOk;
                case 4:
                    // The source's back pair feeds both the back and the side speakers, at half of
                    // each speaker's level.
                    Row(m, 0, {l[FL], 0, 0, 0}); Row(m, 1, {0, l[FR], 0, 0}); Row(m, 2, {h[C], h[C], 0, 0});
                    Row(m, 3, {h[LFE], h[LFE], 0, 0}); Row(m, 4, {0, 0, h[BL], 0}); Row(m, 5, {0, 0, 0, h[BR]});
                    Row(m, 6, {0, 0, h[SL], 0}); Row(m, 7, {0, 0, 0, h[SR]});
                    return AudResOk;
                case 6:
                    for (int r = 0; r < 6; r++) {
                        for (int c = 0; c < 6; c++)
                            m[r][c] = r == c ? l[r] : 0.0f;
                    }
                    // A source of 6 has no side channels, so each side speaker is fed from the
                    // front and back channels of its side at half level.
                    Row(m, 6, {h[SL], 0, 0, 0, h[SL], 0});
                    Row(m, 7, {0, h[SR], 0, 0, 0, h[SR]});
                    return AudResOk;
                case 8:
                    for (int r = 0; r < 8; r++) {
                        for (int c = 0; c < 8; c++)
                            m[r][c] = r == c ? l[r] : 0.0f;
                    }
                    return AudResOk;
            }
            break;
        case AUD_SPEAKERMODE_PROLOGIC: {
            // This mode works on squared levels, so a level of 0.5 counts as 0.25; the centre
            // enters both rows at 0.707.
            float c = 0.707f * sq[C];
            switch (n) {
                case 1:
                    // The backs are folded into the two rows with opposite signs: subtracted on
                    // the left, added on the right. Front and centre at 1 with silent backs give
                    // 1.707 on both sides.
                    Row(m, 0, {sq[FL] + c - 0.872f * sq[BL] - 0.49f * sq[BR]});
                    Row(m, 1, {sq[FR] + c + 0.49f * sq[BL] + 0.872f * sq[BR]});
                    return AudResOk;
                case 2:
                    // The same fold, kept apart by source channel: the left channel carries the
                    // left back and the right channel the right back. With all levels at 1, row 0
                    // becomes 0.835 and 0.217.
                    Row(m, 0, {sq[FL] + c - 0.872f * sq[BL], c - 0.49f * sq[BR]});
                    Row(m, 1, {c + 0.49f * sq[BL], sq[FR] + c + 0.872f * sq[BR]});
                    return AudResOk;
                case 4:
                    Row(m, 0, {sq[FL], 0, sq[BL] / 2, 0}); Row(m, 1, {0, sq[FR], 0, sq[BR] / 2});
                    return AudResOk;
                case 6:
                    Row(m, 0, {sq[FL], 0, sq[C] / 2, h[LFE], sq[BL], 0});
                    Row(m, 1, {0, sq[FR], sq[C] / 2, h[LFE], 0, sq[BR]});
                    return AudResOk;
            }
            break;
        }
    }
    *columns = 0;
    // Reached by channel counts without a rule, such as 3, 5 or 7, and by modes not in the table.
    // The count set before the switch is reset to 0, so success alone does not mean a matrix was
    // made.
    return AudResOk;
}
