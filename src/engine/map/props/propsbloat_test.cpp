/*
 * Checks PropsBloat on downloaded payloads built in memory, and PropAnglesToAxes on its own.
 * StrippedPayload writes a payload, BloatPayload runs the bloat over it, and the tests read the
 * result at computed offsets or walk its records with BloatedTags. The two formats frame their
 * records differently: a downloaded record opens with a bare tag byte, a bloated one with a tag
 * byte and a 32-bit length. Malformed and fuzzed payloads must either be refused with nothing
 * appended or give a complete run of records.
 */
#include "engine/map/props/propsbloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/props/propaxes.h"
#include "engine/map/services/mschunk.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// A model name the archive cannot hold: the collision pass finds no outline and radius 0.
const wchar_t PROPS_BLOAT_NAMES[] = L"plain.mdl\0";

// Appends the value's bytes as they lie in memory, so the argument's type sets the field's width;
// callers cast counts and indices to the stored width.
template <typename T>
void PutStripped(std::string* out, const T& value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A placement before the bloat takes 20 bytes, with its model index and footprint count. Angles
// and scale are single bytes, and a footprint point is an offset from x and y, not a position.
struct StrippedProp {
    float x, y, z;
    uint8_t a, b, c, scale, flags;
    std::vector<std::pair<int16_t, int16_t>> footprint;
};

// A downloaded payload of version `version` with `props`, `ids` pairs and, when `textureVersion`
// is not negative, a texture-name record of that version with one pair.
std::string StrippedPayload(uint8_t version, const std::vector<StrippedProp>& props, uint16_t ids,
                            int textureVersion) {
    std::string out;
    PutStripped(&out, PROPS_MAGIC);
    PutStripped(&out, version);
    out += char(0);
    PutStripped(&out, uint16_t(props.size()));
    for (const StrippedProp& p : props) {
        PutStripped(&out, uint16_t(0));
        PutStripped(&out, p.x);
        PutStripped(&out, p.y);
        PutStripped(&out, p.z);
        // The footprint count is one byte, so a test prop can have at most 255 points.
        for (uint8_t byte : {p.a, p.b, p.c, p.scale, p.flags, uint8_t(p.footprint.size())})
            PutStripped(&out, byte);
        for (auto [dx, dy] : p.footprint) {
            PutStripped(&out, dx);
            PutStripped(&out, dy);
        }
    }
    out += char(4);
    PutStripped(&out, ids);
    // Pairs of id and prop index: 100 names prop 0, 101 names prop 1. Nothing ties `ids` to the
    // number of props.
    for (uint16_t i = 0; i < ids; ++i) {
        PutStripped(&out, uint16_t(100 + i));
        PutStripped(&out, i);
    }
    if (textureVersion >= 0) {
        out += char(6);
        PutStripped(&out, uint8_t(textureVersion));
        PutStripped(&out, uint16_t(1));
        PutStripped(&out, uint32_t(0));
    }
    out += char(255);
    return out;
}

// Seeds the output with one byte to show that PropsBloat appends, then hands back only what was
// added. Offsets in `bloated` therefore count from the payload's own header, and a refusal leaves
// it empty.
bool BloatPayload(const std::string& payload, std::vector<uint8_t>* bloated) {
    TArray<uint8_t> buffer;
    buffer.Add(0xAA);  // an earlier chunk's byte
    PropsBloatArgs args = {uint32_t(payload.size()), payload.data(), PROPS_BLOAT_NAMES, nullptr, &buffer};
    bool ok = PropsBloat(args);
    EXPECT_EQ(buffer[0], 0xAA);
    bloated->assign(buffer.begin() + 1, buffer.end());
    return ok;
}

float BloatedFloat(const std::vector<uint8_t>& bytes, size_t at) {
    float value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// The tags of the bloated records after the header, each record's length checked to fit.
std::vector<uint32_t> BloatedTags(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> tags;
    const uint8_t* at = bytes.data() + 5;
    const uint8_t* end = bytes.data() + bytes.size();
    while (at < end) {
        uint32_t tag, length;
        // An unreadable tag gives an empty list, so a comparison with the expected tags fails
        // instead of passing on a partial walk.
        if (!MsChunkReadAnyTag(MAP_STAGE_BLOAT, &at, end, &tag, &length))
            return {};
        tags.push_back(tag);
        at += length;
    }
    return tags;
}

}  // namespace

// Version 18 goes in and 17 comes out. The id pair names prop 0 although there are no props: the
// bloat passes it through, and ImportIds is the step that refuses it.
TEST(PropsBloat, AnEmptyChunkKeepsItsHeaderIdsAndEndAndGainsEmptyPathRecords) {
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(BloatPayload(StrippedPayload(PROPS_VERSION_STRIPPED_NEWER, {}, 1, -1), &bloated));
    const std::vector<uint8_t> expected = {
        0x92, 0x33, 0x58, 0x39, 17,               // magic, version 17
        0, 2, 0, 0, 0, 0, 0,                      // props: count 0
        1, 4, 0, 0, 0, 0, 0, 0, 0,                // collision points
        2, 4, 0, 0, 0, 0, 0, 0, 0,                // layer table
        3, 4, 0, 0, 0, 0, 0, 0, 0,                // portal points
        4, 6, 0, 0, 0, 1, 0, 100, 0, 0, 0,        // ids
        255, 0, 0, 0, 0};
    EXPECT_EQ(bloated, expected);
}

// The scale bytes 0, 255 and 128 fit 1/128 + byte / 256 * (2 - 1/128), giving 0.0078125,
// 1.992218017578125 and 1.00390625. A float holds these exactly, so they are compared with
// EXPECT_EQ.
TEST(PropsBloat, PlacementsGainAxesScalesAndAbsoluteFootprints) {
    const std::vector<StrippedProp> props = {
        {1000.5f, -200.25f, 3.0f, 0, 0, 0, 0, 0x12, {{-5, 7}, {2, -1}}},
        {0, 0, 0, 0, 0, 64, 255, 0, {}},
        {0, 0, 0, 0, 0, 0, 128, 0, {}},
    };
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(BloatPayload(StrippedPayload(PROPS_VERSION, props, 0, 0), &bloated));
    EXPECT_EQ(BloatedTags(bloated), (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 255}));
    // Header 5, tag and length 5 and count 2 put the first record at 12. It takes 48 bytes and its
    // two footprint points 8 each, so the second starts at 76 and, as that one has no footprint,
    // the third at 124.
    const size_t first = 5 + 5 + 2, second = first + 48 + 16, third = second + 48;
    EXPECT_EQ(BloatedFloat(bloated, first + 2), 1000.5f);
    const float up[3] = {0, 0, -1}, forward[3] = {0, 1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(BloatedFloat(bloated, first + 14 + 4 * k), up[k]) << k;
        EXPECT_EQ(BloatedFloat(bloated, first + 26 + 4 * k), forward[k]) << k;
    }
    EXPECT_EQ(BloatedFloat(bloated, first + 38), 0.0078125f);
    EXPECT_EQ(BloatedFloat(bloated, first + 42), 0.0f);
    EXPECT_EQ(bloated[first + 46], 0x12);
    EXPECT_EQ(bloated[first + 47], 2);
    // Offsets become positions: 1000.5 - 5 = 995.5, -200.25 + 7 = -193.25, and the second point's
    // x is 1000.5 + 2 = 1002.5.
    EXPECT_EQ(BloatedFloat(bloated, first + 48), 995.5f);
    EXPECT_EQ(BloatedFloat(bloated, first + 52), -193.25f);
    EXPECT_EQ(BloatedFloat(bloated, first + 56), 1002.5f);
    EXPECT_EQ(BloatedFloat(bloated, second + 38), 1.992218017578125f);
    EXPECT_NEAR(BloatedFloat(bloated, second + 26), 1.0f, 1e-6f);  // a quarter turn: forward +x
    EXPECT_EQ(BloatedFloat(bloated, third + 38), 1.00390625f);
}

// With a and b at zero, c swings forward from +y towards +x and leaves up at -z. The negative
// angle would expose a lost sign.
TEST(PropsBloat, TheThirdAngleTurnsForwardWithinTheGround) {
    const float turns[] = {0.0f, 0.5f, 1.5f, 3.0f, -2.0f};
    for (float c : turns) {
        Vec3 forward, up;
        PropAnglesToAxes(0.0f, 0.0f, c, &forward, &up);
        EXPECT_NEAR(forward.x, std::sin(c), 1e-6f) << c;
        EXPECT_NEAR(forward.y, std::cos(c), 1e-6f) << c;
        EXPECT_NEAR(forward.z, 0.0f, 1e-6f) << c;
        EXPECT_NEAR(up.z, -1.0f, 1e-6f) << c;
    }
}

// The strides sample 7 * 9 * 5 = 315 of the byte triples. For each, both axes must have length 1
// and a dot product of 0.
TEST(PropsBloat, EveryAngleTripleGivesOrthonormalAxes) {
    for (uint32_t a = 0; a < 256; a += 37) {
        for (uint32_t b = 0; b < 256; b += 29) {
            for (uint32_t c = 0; c < 256; c += 53) {
                const float step = 6.283185307179586f / 256.0f;
                Vec3 f, u;
                PropAnglesToAxes(a * step, b * step, c * step, &f, &u);
                EXPECT_NEAR(f.x * f.x + f.y * f.y + f.z * f.z, 1.0f, 1e-5f) << a << " " << b << " " << c;
                EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0f, 1e-5f) << a << " " << b << " " << c;
                EXPECT_NEAR(f.x * u.x + f.y * u.y + f.z * u.z, 0.0f, 1e-5f) << a << " " << b << " " << c;
            }
        }
    }
}

TEST(PropsBloat, MalformedPayloadsAreRefusedAndAppendNothing) {
    std::string good = StrippedPayload(PROPS_VERSION, {{0, 0, 0, 0, 0, 0, 0, 0, {{1, 1}}}}, 1, 0);
    std::string badMagic = good, badVersion = good, badTexture = StrippedPayload(PROPS_VERSION, {}, 0, 1);
    badMagic[0] ^= 1;
    // Byte 4 is the version, and 19 is the first value past the two accepted ones.
    badVersion[4] = 19;
    struct Case {
        const char* name;
        std::string payload;
    };
    // The footprint cut ends after header 5, tag and count 3, record 20 and 2 bytes of a 4-byte
    // point, so the record claims more than is left.
    const Case cases[] = {
        {"magic", badMagic},
        {"version", badVersion},
        {"texture record version 1", badTexture},
        {"without end", good.substr(0, good.size() - 1)},
        {"footprint cut", good.substr(0, 5 + 3 + 20 + 2)},
        {"empty", std::string()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bloated;
        EXPECT_FALSE(BloatPayload(c.payload, &bloated)) << c.name;
        EXPECT_TRUE(bloated.empty()) << c.name;
    }
    // The unspoiled payload must pass, which shows that its spoiled copies fail for what was
    // changed in them.
    std::vector<uint8_t> bloated;
    EXPECT_TRUE(BloatPayload(good, &bloated));
}

TEST(PropsBloat, AChunkWithNamesButNoDataIsRefusedLogged) {
    CTestLogCapture log;
    TArray<uint8_t> buffer;
    PropsBloatArgs args = {0, nullptr, PROPS_BLOAT_NAMES, nullptr, &buffer};
    EXPECT_FALSE(PropsBloat(args));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(L"no data to bloat"), std::wstring::npos);
}

TEST(PropsBloatFuzz, AcceptedPayloadsBloatToWellFramedRecords) {
    const std::vector<std::string> samples = {
        StrippedPayload(PROPS_VERSION, {{5, 6, 7, 1, 2, 3, 4, 0, {{1, 2}, {3, 4}}}, {0, 0, 0, 0, 0, 0, 0, 1, {}}}, 2, 0),
        StrippedPayload(PROPS_VERSION_STRIPPED_NEWER, {}, 0, -1),
    };
    size_t accepted = 0;
    TestFuzz(samples, 43, 400, [&](const uint8_t* data, size_t bytes) {
        std::vector<uint8_t> bloated;
        if (!BloatPayload(std::string(reinterpret_cast<const char*>(data), bytes), &bloated))
            return;
        ++accepted;
        std::vector<uint32_t> tags = BloatedTags(bloated);
        // Five fixed records and the end tag make six. The check also keeps begin() + 5 and back()
        // inside the list when BloatedTags returns nothing.
        ASSERT_GE(tags.size(), 6u);
        EXPECT_EQ(std::vector<uint32_t>(tags.begin(), tags.begin() + 5), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(tags.back(), 255u);
    });
    // With no accepted payload the checks above would never run and the test would pass for
    // nothing.
    EXPECT_GT(accepted, 0u);
}
