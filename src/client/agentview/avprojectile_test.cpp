// Projectile arcs against numpy: the flight follows z = z0 + t (vz + g t), lands on its end (or on
// the ground above it) at the flight time and passes above a ridge between; and the refusals of
// creation at the range limits and for numbers that are not finite.
#include "client/agentview/avprojectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "client/agentview/avview_test.h"
#include "testkit/linux.h"

namespace {

// Per line "T sx sy sz ex ey ez vx vy vz g n x0 y0 z0 ... " (the profile as given, before the
// plan rewrote it): prints "ok" or what failed.
const char* PROJECTILE_NUMPY_CHECK = R"(
import sys
import numpy as np
for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    v = [float.fromhex(x) for x in line.split()]
    T, s, e, (vx, vy, vz, g) = v[0], np.array(v[1:4]), np.array(v[4:7]), v[7:11]
    n = int(v[11])
    prof = np.array(v[12:12 + 3 * n]).reshape(n, 3)
    z = lambda t: s[2] + t * (vz + g * t)
    landing = min(e[2], prof[-1, 2])
    problems = []
    if abs(z(T) - landing) > 1e-3 * max(1.0, abs(landing)):
        problems.append("lands at %g, not %g" % (z(T), landing))
    xy = s[:2] + np.array([vx, vy]) * T
    if np.hypot(*(xy - e[:2])) > 1e-3 * max(1.0, np.hypot(*(e[:2] - s[:2]))):
        problems.append("ends at %s, not %s" % (xy, e[:2]))
    if T > 0.25 and g < 7200:
        d = np.hypot(prof[1:-1, 0] - s[0], prof[1:-1, 1] - s[1])
        speed = np.hypot(vx, vy)
        t = d / speed
        below = z(t) - prof[1:-1, 2]
        if below.size and below.max() > 1e-2:
            problems.append("passes %g below the ground" % below.max())
    print("; ".join(problems) if problems else "ok")
)";

// Hexadecimal floating-point text carries the exact value to Python's float.fromhex, so no
// rounding in print can upset the comparison. The leading space separates the fields.
std::string ProjHex(float value) {
    char text[48];
    std::snprintf(text, sizeof(text), " %a", double(value));
    return text;
}

}  // namespace

// Plans 80 random flights over ridged ground, collects the accepted ones as lines of text and has
// one Python process check them all against the arc formula. The fixed seed makes a failing flight
// repeatable.
TEST(ProjectileArc, FlightsLandOnTimeAndClearARidgeAsNumpyComputes) {
    std::mt19937 random(118);
    std::uniform_real_distribution<float> coord(-2000.0f, 2000.0f), height(-300.0f, 300.0f), time(0.1f, 3.0f),
        ridge(0.0f, 600.0f);
    std::ostringstream input;
    const uint32_t FLIGHTS = 80;
    uint32_t planned = 0;
    for (uint32_t n = 0; n < FLIGHTS; ++n) {
        Vec3 start = {coord(random), coord(random), height(random)};
        Vec3 end = {coord(random), coord(random), height(random)};
        float T = time(random);
        // A tent-shaped ridge halfway, rising `peak` above the straight ground (z grows downward);
        // every other flight's end lies below the ground, which it must land on.
        float peak = ridge(random), sink = n % 2 ? 40.0f : -40.0f;
        TArray<Vec3> profile;
        const uint32_t POINTS = 21;
        for (uint32_t i = 0; i < POINTS; ++i) {
            float k = float(i) / (POINTS - 1);
            // The factor 1 - |2k - 1| is 0 at both ends and 1 in the middle, so at i = 10, k =
            // 0.5, the ground lies the full peak above the straight line. Subtracting raises it,
            // as z grows downward. At k = 1 the ground is at end.z + sink: a sink of -40 puts it
            // 40 units above the end, so the flight has to stop there.
            float ground = start.z + k * (end.z + sink - start.z) - peak * (1 - std::fabs(2 * k - 1));
            profile.Add({start.x + k * (end.x - start.x), start.y + k * (end.y - start.y), ground});
        }
        // ProjectilePlanArc rewrites its profile into distances and relative heights, so the
        // script needs this copy of the original points.
        TArray<Vec3> given;
        for (const Vec3& p : profile)
            given.Add(p);
        ProjectileArc arc = {};
        // A refusal is a valid answer for steep or long flights, so it is skipped here and limited
        // by the count check after the loop.
        if (!ProjectilePlanArc(start, end, T, &profile, &arc))
            continue;
        ++planned;
        // The order is fixed by the indices in the script: time at 0, start from 1, end from 4,
        // arc from 7, the number of points at 11 and the points from 12.
        input << ProjHex(T) << ProjHex(start.x) << ProjHex(start.y) << ProjHex(start.z) << ProjHex(end.x)
              << ProjHex(end.y) << ProjHex(end.z) << ProjHex(arc.vx) << ProjHex(arc.vy) << ProjHex(arc.vz)
              << ProjHex(arc.g) << ProjHex(float(POINTS));
        for (const Vec3& p : given)
            input << ProjHex(p.x) << ProjHex(p.y) << ProjHex(p.z);
        input << "\n";
    }
    // Without this a planner that refused everything would pass with nothing checked. At least 41
    // of the 80 flights must be planned.
    EXPECT_GT(planned, FLIGHTS / 2);
    LinuxResult result =
        LinuxRun({"python3", "python3-numpy"}, "python3 -c " + LinuxQuote(PROJECTILE_NUMPY_CHECK), input.str());
    // Stops here if the script failed, since its output would then say nothing about the arcs.
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    uint32_t checked = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ("ok", line) << "flight " << checked;
        ++checked;
    }
    // The script prints one line for each flight, so output that breaks off early fails here even
    // if each line it did print was ok.
    EXPECT_EQ(planned, checked);
}

namespace {

const uint32_t PROJ_TEST_MODEL_ID = 0x5A51;

// Writes a generated model into the archive before each test, so that ProjectileCreate can open a
// real file through m_name.
class ProjectileTest : public AvTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before the file calls below use the archive.
        AvTest::SetUp();
        std::string model = MdlTestWriteModel();
        HFile file = FileOpenArchiveId(nullptr, PROJ_TEST_MODEL_ID, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, model.data(), uint32_t(model.size())));
        HandleClose(file);
        // The name is built from the id the model was written under, so the two have to stay the
        // same.
        FileMakeIdName(PROJ_TEST_MODEL_ID, m_name);
    }
    // Uses EXPECT_EQ because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns a string.
    static std::string MdlTestWriteModel() {
        LinuxResult result = LinuxRun({"python3"},
                                      "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/mdlwriter/mdlwriter.py") +
                                          " - -",
                                      R"({"skeleton": {"sequences": [{"key": 1}]}})");
        EXPECT_EQ(0, result.exitCode) << result.err;
        return result.out;
    }
    Projectile* Launch(Vec3 start, Vec3 end, float T) { return ProjectileCreate(m_name, start, end, T, 0); }
    wchar_t m_name[FILE_ID_NAME_CHARS] = {};
};

}  // namespace

// Runs a table of launches around each limit, then uses the two accepted flights to check that
// projectiles leave the active list on time.
TEST_F(ProjectileTest, CreationRefusesRangesOutsideTwelveToFiveThousandAndNumbersNotFinite) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec3 start, end;
        float T;
        bool flies;
    } cases[] = {
        {{100, 100, 0}, {112, 100, 0}, 1.0f, true},     // 12 units: accepted
        {{100, 100, 0}, {111.9f, 100, 0}, 1.0f, false},  // nearer
        {{0, 0, 0}, {3000, 4000, 0}, 1.0f, true},        // 5000 units
        {{0, 0, 0}, {3000, 4000.5f, 0}, 1.0f, false},    // farther
        {{100, 100, 0}, {300, 100, 0}, 0.0f, false},
        {{100, 100, 0}, {300, 100, 0}, -1.0f, false},
        {{100, 100, 0}, {300, 100, 0}, nan, false},
        {{100, 100, 0}, {300, 100, 0}, inf, false},
        {{nan, 100, 0}, {300, 100, 0}, 1.0f, false},
        {{100, 100, 0}, {300, nan, 0}, 1.0f, false},
        {{100, 100, nan}, {300, 100, 0}, 1.0f, false},
        {{inf, 100, 0}, {300, 100, 0}, 1.0f, false},
    };
    // Accepted projectiles stay in flight through the loop, so the count after it covers the whole
    // table.
    for (const Case& c : cases) {
        Projectile* p = Launch(c.start, c.end, c.T);
        EXPECT_EQ(c.flies, p != nullptr) << c.end.x << " " << c.end.y << " " << c.T;
        if (p)
            ProjectileSetStreak(p, 0);  // a streak that would never end: ignored
    }
    // Only the launches of exactly 12 and exactly 5000 units fly. The count also shows that no
    // refused launch left a record in the active list.
    EXPECT_EQ(2u, ProjectileTestCount());
    TArray<HGrModel> models;
    // Half of the one-second flight has passed, so both must still be there.
    ProjectileUpdateAll(0.5f, &models);
    EXPECT_EQ(2u, ProjectileTestCount());
    // The total is now 1.1 seconds, past the flight time of 1, and both are retired.
    ProjectileUpdateAll(0.6f, &models);
    EXPECT_EQ(0u, ProjectileTestCount());
}
