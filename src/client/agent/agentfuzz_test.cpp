// Seeded mutations of the game server's agent message streams, each stream run through the
// handlers of the agent table while the frames advance, the client steers and every live agent
// is queried, as the program would.
#include <cmath>

#include "client/agent/agent_test.h"
#include "testkit/fuzz.h"

namespace {

const uint32_t RECORD_WORDS = 29;  // the largest agent message, the create

std::string Stream(const std::vector<std::vector<uint32_t>>& records) {
    std::string bytes;
    for (std::vector<uint32_t> record : records) {
        record.resize(RECORD_WORDS);
        bytes.append(reinterpret_cast<const char*>(record.data()), RECORD_WORDS * sizeof(uint32_t));
    }
    return bytes;
}

class AgentFuzzTest : public AgentTest {
protected:
    static std::vector<uint32_t> Moving(AgentId agent, uint32_t stop, float targetX) {
        CreateArgs args;
        args.agent = agent;
        args.timeStopMovement = stop;
        args.timePoint = 0;
        args.velocityX = 200;
        args.targetX = args.segmentX = targetX;
        args.targetY = args.segmentY = 1000;
        return CreateWords(args);
    }

    static std::vector<uint32_t> Numbered(AgentId agent) {
        CreateArgs args;
        args.agent = agent;
        return CreateWords(args);
    }

    // Runs one stream in the test's context, emptied after it. One context serves every case: the
    // agent arrays grow once to the highest id met instead of anew in every case.
    static void RunStream(const uint8_t* data, size_t bytes) {
        const float bounds[4] = {0, 0, 8192, 8192};
        AgentSetWorldBounds(bounds);
        for (size_t at = 0; at < bytes; at += RECORD_WORDS * sizeof(uint32_t)) {
            uint32_t words[RECORD_WORDS] = {};
            std::memcpy(words, data + at, std::min(bytes - at, sizeof(words)));
            // Any word becomes one of the agent messages; the valid ids stay what they were.
            words[0] = 30 + (words[0] - 30) % 18;
            // A time message may be as long as the server likes, but the run stays short.
            if (words[0] == 30 && int32_t(words[1]) >= 0)
                words[1] %= 100000;
            Send(std::vector<uint32_t>(words, words + RECORD_WORDS));
            // Frame lengths and the player's commands follow from the stream too.
            uint32_t mix = (words[1] ^ words[2] ^ uint32_t(at)) * 2654435761u;
            AgentAdvance((mix >> 24) % 64);
            Steer(mix >> 8, mix);
            QueryAll();
        }
        AgentClear(1);
    }

    // The player's commands, as the character client gives them to a live agent.
    static void Steer(uint32_t choice, uint32_t word) {
        AgentId agent = (word & 3) + 1;
        if (!AgentValidate(agent))
            return;
        switch (choice % 6) {
        case 0: {
            AgentPoint target = {{float(word >> 16) / 8, float(word & 0xFFFF) / 8}, 0, 0};
            AgentMoveToPoint(agent, &target, 0.5f, (word >> 4) & 15, word);
            break;
        }
        case 1:
            AgentRotateTo(agent, float(int32_t(word % 6000) - 3000) / 1000, 1.5f, word);
            break;
        case 2:
            AgentStopMoving(agent, word);
            break;
        case 3:
            AgentReleaseControl(agent);
            break;
        case 4: {
            Vec2 direction = {1, float(word % 3)};
            AgentSetFacing(agent, &direction, word & 15);
            break;
        }
        default:
            break;
        }
    }

    static void QueryAll() {
        for (AgentId agent = 1; agent <= 8; ++agent) {
            if (!AgentValidate(agent))
                continue;
            AgentPoint point;
            Vec2 vector;
            AgentGetPoint(&point, agent);
            AgentGetRotation(&vector, agent);
            AgentGetVelocity(&vector, agent);
            AgentGetTeamToken(agent);
            uint32_t def;
            void* data;
            AgentGetDef(agent, &def, &data);
        }
    }
};

TEST_F(AgentFuzzTest, MutatedMessageStreamsNeitherCrashNorAssert) {
    CreateArgs second;
    second.agent = 2;
    second.x = 1100;
    std::vector<std::string> samples = {
        Stream({CreateWords({}), CreateWords(second), {30, 16}, {41, 1, FloatBits(3000), FloatBits(1000), 0, 0},
                {46, 2, FloatBits(2.0f), FloatBits(1.0f)}, {43, 1, FloatBits(0.5f), 2}, {30, 500},
                {37, 2, FloatBits(0), FloatBits(1), 1}, {38, 1, 3}, {39, 1, FloatBits(0.0f)}, {40, 1},
                {42, 2, FloatBits(1000), FloatBits(1000), 0, 0, 1}, {44, 1, FloatBits(4000), FloatBits(4000), 0},
                {45, 2}, {47, 1, 3}, {35, 1, 0}, {36, 1, 0}, {34, 1, 5}, {30, 2000}, {33, 2}}),
        // Extreme ids, NaN, a past stop time, a create after a clearing notice, a clock reset.
        Stream({Moving(3, 1, 4000), {34, 0, 0}, Moving(3, 100, 6000), Numbered(65535), Numbered(70000),
                {41, 3, FloatBits(NAN), FloatBits(0), 0, 0}, {46, 3, FloatBits(INFINITY), FloatBits(NAN)},
                {30, 0xFFFFFFFFu}, {31, 0xFFFFFF00u}, {30, 5000}, {34, 0, 0}, CreateWords({}), {30, 70000}}),
    };
    TestFuzz(samples, 0xA6E7, 200, RunStream);
}

}  // namespace
