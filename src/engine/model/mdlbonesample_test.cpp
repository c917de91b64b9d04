// The four-bone samples against the one-bone sample, bit for bit.
#include "engine/model/mdlbonesample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Comparing the bits as integers is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN
// equals a NaN of the same pattern.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A key block of `counts` keys (position, rotation, scale) at times from `times`, values seeded.
std::vector<uint8_t> KeyBlock(const uint16_t counts[3], const std::vector<int32_t>& times, std::mt19937* random) {
    // A component's mean square is 0.75 in this range, so a rotation key's squared length averages
    // 3, well outside the 0.9 to 1.1 within which QuatBlend keeps the result of NewtonScale.
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    // Six bytes of counts, then a 4-byte time and 12 or 16 bytes of value a key: counts {3, 3, 2}
    // give 6 + 48 + 60 + 32 = 146 bytes.
    std::vector<uint8_t> block(6 + 16 * size_t(counts[0]) + 20 * size_t(counts[1]) + 16 * size_t(counts[2]));
    std::memcpy(block.data(), counts, 6);
    uint8_t* at = block.data() + 6;
    const uint32_t widths[3] = {3, 4, 3};
    for (uint32_t track = 0; track < 3; ++track) {
        // Each track takes the leading entries of the same list, so `times` must hold at least as
        // many as the largest count. The block's floats and times lie at unaligned addresses,
        // hence the copies.
        std::memcpy(at, times.data(), 4 * size_t(counts[track]));
        at += 4 * size_t(counts[track]);
        for (uint32_t v = 0; v < counts[track] * widths[track]; ++v, at += 4) {
            float f = value(*random);
            std::memcpy(at, &f, 4);
        }
    }
    return block;
}

TEST(MdlBoneSample, FourBonesMatchTheOneBoneSampleBitForBit) {
    // Key counts per lane, times shared or not, equal times, and sample times before, at, between
    // and after the keys; rotations far from unit length take the exact normalisation.
    const uint16_t countsTable[][3] = {{4, 4, 0}, {2, 3, 0}, {1, 4, 0}, {4, 1, 0}, {0, 0, 0}, {3, 3, 2}, {7, 7, 0}};
    const std::vector<int32_t> timesTable[] = {
        {0, 100, 250, 900, 1000, 1500, 4000}, {-50, 0, 0, 300, 301, 2000, 2500}, {10, 20, 30, 40, 50, 60, 70}};
    const int32_t samples[] = {-100, -50, 0, 1, 99, 100, 260, 300, 900, 1999, 4000, 5000};
    // The fixed seed repeats the same draws each run, so the round named in a failure can be
    // reached again.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // The records point into these buffers, which therefore have to live until the last sample
        // of the round.
        std::vector<uint8_t> blocks[MDL_BONE_LANES];
        MdlGeoAnim records[MDL_BONE_LANES];
        const MdlGeoAnim* anims[MDL_BONE_LANES];
        for (uint32_t j = 0; j < MDL_BONE_LANES; ++j) {
            const uint16_t* counts = countsTable[random() % std::size(countsTable)];
            blocks[j] = KeyBlock(counts, timesTable[random() % std::size(timesTable)], &random);
            // The rest x differs by lane, -1.5, -0.5, 0.5 and 1.5, so a mix-up of lanes shows in
            // the offsets of the axes.
            records[j] = {{float(j) - 1.5f, 0.25f * float(round % 5), -0.5f}, 0, blocks[j].data()};
            // About one lane in eight gets no record, and is then expected to hold the defaults at
            // a rest position of 0.
            anims[j] = random() % 8 ? &records[j] : nullptr;
        }
        const int32_t t = samples[random() % std::size(samples)];
        MdlBoneLanes lanes;
        IMdlBoneLanesSample(anims, t, &lanes);
        for (uint32_t j = 0; j < MDL_BONE_LANES; ++j) {
            SCOPED_TRACE(testing::Message() << "round " << round << " lane " << j << " t " << t);
            const MdlBoneSample one = anims[j] ? IMdlBoneSample(*anims[j], t) : MdlBoneSample();
            const float rest[3] = {anims[j] ? records[j].rest[0] : 0, anims[j] ? records[j].rest[1] : 0,
                                   anims[j] ? records[j].rest[2] : 0};
            EXPECT_EQ(one.hasRot, ((lanes.hasRot >> j) & 1) != 0);
            EXPECT_EQ(one.hasScale, ((lanes.hasScale >> j) & 1) != 0);
            for (uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(Bits(one.pos[c]), Bits(lanes.pos[c][j])) << "position " << c;
                EXPECT_EQ(Bits(one.scale[c]), Bits(lanes.scale[c][j])) << "scale " << c;
            }
            for (uint32_t c = 0; c < 4; ++c)
                EXPECT_EQ(Bits(one.rot[c]), Bits(lanes.rot[c][j])) << "rotation " << c;
            const float p[3] = {rest[0] + one.pos[0], rest[1] + one.pos[1], rest[2] + one.pos[2]};
            GrAxis rows[3];
            IMdlAnimQuatToAxes(one.rot, p, rows);
            for (uint32_t r = 0; r < 3; ++r) {
                // In the order of the lanes' rows: r = 1, c = 3 is the offset of the second axis,
                // held in axes[7].
                const float row[4] = {rows[r].x, rows[r].y, rows[r].z, rows[r].offset};
                for (uint32_t c = 0; c < 4; ++c)
                    EXPECT_EQ(Bits(row[c]), Bits(lanes.axes[4 * r + c][j])) << "axis " << r << c;
            }
        }
    }
}

TEST(MdlBoneSample, ACursorKeptAcrossBonesMatchesAFreshSearch) {
    // Bones whose tracks are keyed at other times than the pair the cursor holds must search
    // again; bones keyed alike take the pair as it is.
    const uint16_t counts[3] = {4, 4, 0};
    // The first two rows are equal, which makes neighbouring bones keyed alike more frequent. At
    // time 260 they have the pair 250 to 900 at index 2, where the third row has 300 and 301, so
    // that row is searched again.
    const std::vector<int32_t> timesTable[] = {
        {0, 100, 250, 900}, {0, 100, 250, 900}, {-50, 0, 300, 301}, {10, 20, 30, 40}};
    const int32_t samples[] = {-60, 0, 5, 15, 99, 100, 260, 300, 600, 1000};
    std::mt19937 random(12);
    for (int round = 0; round < 100; ++round) {
        const int32_t t = samples[random() % std::size(samples)];
        // A cursor's fraction holds for its own time only, so each round starts a new one and its
        // six groups share it.
        MdlKeyCursor cursor(t);
        for (int group = 0; group < 6; ++group) {
            std::vector<uint8_t> blocks[MDL_BONE_LANES];
            MdlGeoAnim records[MDL_BONE_LANES];
            const MdlGeoAnim* anims[MDL_BONE_LANES];
            for (uint32_t j = 0; j < MDL_BONE_LANES; ++j) {
                // Four position and four rotation keys without scale keep every lane on the vector
                // path, the one that uses the cursor.
                blocks[j] = KeyBlock(counts, timesTable[random() % std::size(timesTable)], &random);
                records[j] = {{0.5f, -1.0f, float(j)}, 0, blocks[j].data()};
                anims[j] = &records[j];
            }
            MdlBoneLanes kept, fresh;
            IMdlBoneLanesSample(anims, &cursor, &kept);
            // This overload makes its own cursor, so nothing found for an earlier group reaches
            // the reference.
            IMdlBoneLanesSample(anims, t, &fresh);
            SCOPED_TRACE(testing::Message() << "round " << round << " group " << group << " t " << t);
            // The arrays are plain floats without padding, so one compare covers all components of
            // the four lanes, bit for bit.
            EXPECT_EQ(0, std::memcmp(kept.pos, fresh.pos, sizeof(kept.pos)));
            EXPECT_EQ(0, std::memcmp(kept.rot, fresh.rot, sizeof(kept.rot)));
            EXPECT_EQ(0, std::memcmp(kept.axes, fresh.axes, sizeof(kept.axes)));
            EXPECT_EQ(fresh.hasRot, kept.hasRot);
        }
    }
}

}  // namespace
