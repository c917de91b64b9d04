// The bone pass of 500 model instances of 50 bones each (position and rotation keys, bones nested
// five deep) beside the same keys run through GLM on the Linux side: interpolation, the rotation
// matrix and the product with the parent's matrix, in bones per microsecond.
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "benchfigure.h"
#include "benchhash.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlinst_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t INSTANCES = 500;
const uint32_t BONES = 50;
const uint32_t KEYS = 4;
const uint32_t DEPTH = 5;
const int32_t KEY_SPAN = 10000;
// The hash of every bone matrix the pass stores for each instance at a pose of its own, each
// bone's rotation interpolated and normalised once: a faster pass must keep them bit for bit.
const uint64_t POSED_HASH = 0xDAE7847F0462E347ull;
const double MIN_SECONDS = 1.0;

// A geo-anim key block: counts, then position times and values, then rotation times and values.
std::vector<uint8_t> KeyBlock(uint32_t bone) {
    std::vector<uint8_t> block(6 + KEYS * (4 + 12) + KEYS * (4 + 16));
    const uint16_t counts[3] = {KEYS, KEYS, 0};
    std::memcpy(block.data(), counts, sizeof(counts));
    uint8_t* at = block.data() + 6;
    for (uint32_t k = 0; k < KEYS; ++k) {
        int32_t t = int32_t(k) * KEY_SPAN;
        std::memcpy(at + 4 * k, &t, 4);
        const float p[3] = {float(bone % 7), float(k), 0.5f * float(bone)};
        std::memcpy(at + 4 * KEYS + 12 * k, p, sizeof(p));
    }
    at += KEYS * 16;
    for (uint32_t k = 0; k < KEYS; ++k) {
        int32_t t = int32_t(k) * KEY_SPAN;
        std::memcpy(at + 4 * k, &t, 4);
        float s = 0.1f * float(k + bone % 3);
        const float q[4] = {s, 0.0f, 0.0f, 1.0f};
        float n = 1.0f / std::sqrt(s * s + 1.0f);
        const float unit[4] = {q[0] * n, 0.0f, 0.0f, q[3] * n};
        std::memcpy(at + 4 * KEYS + 16 * k, unit, sizeof(unit));
    }
    return block;
}

// The GLM program of the same work, timed by its CPU time as ours is, so that a loaded machine
// does not count against either; prints bones per microsecond.
const char* GLM_PROGRAM = R"(
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
int main() {
    const int instances = 500, bones = 50, keys = 4, depth = 5, span = 10000;
    std::vector<glm::vec3> pos(bones * keys);
    std::vector<glm::quat> rot(bones * keys);
    for (int b = 0; b < bones; ++b)
        for (int k = 0; k < keys; ++k) {
            pos[b * keys + k] = glm::vec3(float(b % 7), float(k), 0.5f * float(b));
            float s = 0.1f * float(k + b % 3);
            rot[b * keys + k] = glm::normalize(glm::quat(1.0f, s, 0.0f, 0.0f));
        }
    std::vector<glm::mat4> out(bones);
    double done = 0, seconds = 0;
    float sink = 0;
    auto cpuSeconds = [] {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
    };
    const double start = cpuSeconds();
    for (int round = 0; seconds < 1.0; ++round) {
        for (int i = 0; i < instances; ++i) {
            int t = (round * 97 + i * 13) % ((keys - 1) * span);
            int k = t / span;
            float f = float(t - k * span) / float(span);
            glm::mat4 stack[depth + 1];
            stack[0] = glm::mat4(1.0f);
            for (int b = 0; b < bones; ++b) {
                int level = b % depth;
                glm::vec3 p = glm::mix(pos[b * keys + k], pos[b * keys + k + 1], f);
                glm::quat qa = rot[b * keys + k], qb = rot[b * keys + k + 1];
                if (glm::dot(qa, qb) < 0) qb = -qb;
                glm::quat q = glm::normalize(qa * (1 - f) + qb * f);
                glm::mat4 local = glm::mat4_cast(q);
                local[3] = glm::vec4(p, 1.0f);
                stack[level + 1] = stack[level] * local;
                out[b] = stack[level + 1];
            }
            sink += out[bones - 1][3][0];
        }
        done += double(instances) * bones;
        seconds = cpuSeconds() - start;
    }
    std::printf("%f %f\n", done / seconds / 1e6, sink);
    return 0;
}
)";

// The hash of the matrices the pass stores for every instance, each at a time of its own.
uint64_t PosedHash(const std::vector<CMdlInstance*>& instances) {
    std::vector<GrMatrix> stored;
    for (uint32_t i = 0; i < INSTANCES; ++i) {
        CMdlInstance* instance = instances[i];
        instance->m_primary.time = int32_t((i * 13) % ((KEYS - 1) * KEY_SPAN));
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        IMdlAnimBones(instance, 0.0f);
        for (uint32_t b = 0; b < BONES; ++b) {
            GrModelLoadTransform(instance->m_grModel, b);
            stored.push_back(*GrTransformGetCurrent(GR_TRANSFORM_WORLD));
        }
    }
    return BenchHash(stored.data(), stored.size() * sizeof(GrMatrix));
}

}  // namespace

int main() {
    std::vector<std::vector<uint8_t>> blocks;
    for (uint32_t b = 0; b < BONES; ++b)
        blocks.push_back(KeyBlock(b));
    CMdlSkel* skel = MdlSkelRecordCreate(L"");
    MdlSequence sequence = {1, 0, 0, (KEYS - 1) * KEY_SPAN, 0.0f, 0, 0, nullptr};
    skel->m_seqs = &sequence;
    skel->m_seqCount = 1;
    std::vector<MdlGeoAnim> anims(BONES);
    for (uint32_t b = 0; b < BONES; ++b) {
        // Every fifth bone goes back to the root; the others nest under the bone before.
        anims[b] = {{0, 0, 0}, (b % DEPTH == 0 && b) ? DEPTH : 0u, blocks[b].data()};
    }
    skel->m_geoAnims = anims.data();
    skel->m_geoAnimCount = BONES;
    skel->m_geoAnimFlags = 0;
    std::vector<CMdlInstance*> instances;
    const float origin[3] = {0, 0, 0};
    for (uint32_t i = 0; i < INSTANCES; ++i) {
        auto* instance = MemNewObject<CMdlInstance>(__FILE__, __LINE__, skel, MdlGeomRecordCreate(L""), 0u, origin);
        instance->m_grModel = MdlTestBoneModel(BONES);
        instances.push_back(instance);
    }
    uint32_t round = 0;
    double ours = BenchSpeed(double(INSTANCES) * BONES, MIN_SECONDS, [&] {
        for (uint32_t i = 0; i < INSTANCES; ++i) {
            CMdlInstance* instance = instances[i];
            instance->m_primary.time = int32_t((round * 97 + i * 13) % ((KEYS - 1) * KEY_SPAN));
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            IMdlAnimBones(instance, 0.0f);
        }
        ++round;
    });
    LinuxResult glm = LinuxRun({"g++", "libglm-dev"},
                               "cat > b.cpp && g++ -O2 b.cpp -o b && ./b",
                               GLM_PROGRAM, 600000);
    if (glm.exitCode) {
        std::printf("GLM could not be run: %s\n", glm.err.c_str());
        return 1;
    }
    double theirs = std::atof(glm.out.c_str());
    std::printf("bones_500x50       ours %8.2f bones/us  GLM %8.2f bones/us  ours/GLM %.2f\n", ours, theirs,
                ours / theirs);
    const uint64_t posed = PosedHash(instances);
    if (posed != POSED_HASH) {
        std::printf("the bone matrices differ from the recorded ones: hash %016llx\n", (unsigned long long)posed);
        return 1;
    }
    BenchFigure("bones_500x50", ours, theirs, ours / theirs);
    return 0;
}
