// The in-game view's world render beside Direct3D 9 straight: CPU time of the calling thread per
// frame of the road's map (tools/mapwriter, as scripts/run makes it) with 25, 100 and 400
// characters walking back and forth across it, a square of them around the load point, each showing the map's pillar
// model, drawn by the view's render hook, its world composition and the end of the frame through the graphics core and
// the Direct3D 9 back end on Wine's Direct3D; against the same frame's triangles, recorded at the back end's draws with
// every state they were drawn with, drawn straight through Direct3D 9 by a program of our own (d3d9straight.cpp) on a
// device of its own. Post-processing is not started: both sides draw into the back buffer. The agents walk between the
// measured renders; their walking is not timed. The process's CPU time, which takes in Wine's own threads (its command
// stream and Mesa's rasteriser), is printed beside. How the cost grows is the cost per character added from the
// smallest square to the largest, ours beside the straight program's. The recorded draws must
// hash as they always have: a faster render draws the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "benchfigure.h"
#include "benchhash.h"
#include "client/agentview/avview_test.h"
#include "d3d9frame.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdx9_test.h"
#include "engine/map/mapquery.h"
#include "testkit/linux.h"
#include "ui/game/gmviewint.h"

namespace {

const uint32_t WIDTH = 1024;
const uint32_t HEIGHT = 768;
const uint32_t MAP_FILE = 5000;
const uint32_t PILLAR_FILE = 5003;
// Where the road's game server puts the player.
const float LOAD_X = 1.0f, LOAD_Y = 2.0f;
// The squares' sides, each with the hash of the draws its frame records.
struct Square {
    uint32_t side;
    uint64_t drawsHash;
};
const Square SQUARES[] = {
    {5, 0x6C68EAA4ECBAEA71ull},
    {10, 0x51A40BD4F818F2A9ull},
    {20, 0x663F2C9F0461BAD8ull},
};
const float AGENT_SPACING = 240.0f;
// Each agent walks this far one way, then back.
const float WALK_REACH = 200.0f;
const uint32_t FRAME_MS = 16;
const uint32_t FRAMES_PER_LEG = 75;
const float FOV = 1.0f;
const uint32_t WARM_UP_FRAMES = 60;
const uint32_t ROUNDS = 5;
const uint32_t FRAMES_PER_ROUND = 60;

struct CpuTime {
    double thread = 0;
    double process = 0;
};

// The world the render draws: the agents' world and their views on the road's map, a frame for
// the view's camera, and the back end's device. Built as the agent-view tests build theirs.
class CWorldScene : public AvTest {
public:
    bool Start() {
        m_device = GrTestWindowedDevice(WIDTH, HEIGHT);
        if (!m_device)
            return false;
        OpenArchive();
        AgentTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharFactory);
        if (!PutRoadMap())
            return false;
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(MAP_FILE, name);
        if (!MapCreate(name, nullptr, 0))
            return false;
        MapRect rect;
        MapGetRect(&rect);
        const float bounds[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
        AgentSetWorldBounds(bounds);
        PrefTestInitializeOnce();
        AvStartup();
        IFrameUiScaleUpdate(WIDTH, HEIGHT);
        IFrameRootCreate();
        m_view = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{float(WIDTH), float(HEIGHT)});
        IFrameLayoutPass();
        LookAtWalkers();
        return true;
    }

    // The walkers back to their homes in a square of `side` by `side` around the load point, each
    // showing the pillar model: those of the square before removed, as the server removes them,
    // and new agents made.
    bool PlaceWalkers(uint32_t side) {
        for (const Walker& walker : m_walkers) {
            AvCharDestroy(walker.agent);
            Send({AGENT_REMOVE_MSG, walker.agent});
        }
        m_walkers.clear();
        m_frames = 0;
        m_outward = false;
        const float start = -AGENT_SPACING * float(side - 1) / 2;
        for (uint32_t i = 0; i < side * side; ++i) {
            const Walker walker = {
                ++m_lastAgent,
                {LOAD_X + start + AGENT_SPACING * float(i % side), LOAD_Y + start + AGENT_SPACING * float(i / side)}};
            m_walkers.push_back(walker);
            if (!AddCharShowing(walker.agent, PILLAR_FILE, walker.home.x, walker.home.y))
                return false;
        }
        return true;
    }

    void Stop() {
        if (m_view)
            FrameDestroy(m_view);
        IFrameRootDestroy();
        if (m_context)
            TearDown();
        HandleClose(m_device);
    }

    // The agents' time step of a frame: the server's time, then the views' update, which steps
    // the agents; every leg they turn round.
    void Walk() {
        if (m_frames++ % FRAMES_PER_LEG == 0) {
            m_outward = !m_outward;
            for (const Walker& walker : m_walkers)
                Move(walker.agent, walker.home.x + (m_outward ? WALK_REACH : 0.0f), walker.home.y);
        }
        Time(FRAME_MS);
        AvUpdate(float(FRAME_MS) / 1000);
    }

    // One frame of the world as the game view draws it: the camera, the render hook, the
    // composition and the end of the frame.
    void Render() {
        GmViewState* state = IGmViewGet();
        GmViewApplyCamera(m_view, state->eye, state->target, FOV);
        GmViewRender(m_view, float(FRAME_MS) / 1000);
        GmViewComposeWorld();
        GrDeviceEndFrame(nullptr);
    }

    void TestBody() override {}

private:
    // The road's map and the files it names, written as scripts/run writes them.
    bool PutRoadMap() {
        const std::wstring folder = TestScratchFolder();
        const LinuxResult written =
            LinuxRun({"python3", "python3-numpy"},
                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/mapwriter/mapwriter.py") + " " +
                         LinuxQuote(LinuxPathOf(folder)) + " --map-id " + std::to_string(MAP_FILE) + " --around " +
                         std::to_string(int(LOAD_X)) + " " + std::to_string(int(LOAD_Y)));
        if (written.exitCode) {
            std::printf("the map writer failed: %s\n", written.err.c_str());
            return false;
        }
        std::istringstream files(TestReadFile(folder + L"files"));
        for (std::string id; files >> id;)
            PutArchiveFile(uint32_t(std::stoul(id)), TestReadFile(folder + std::wstring(id.begin(), id.end())));
        PutArchiveFile(MAP_FILE, TestReadFile(folder + L"map"));
        return true;
    }

    // The camera above and behind the square, looking at its middle on the ground (z grows down).
    void LookAtWalkers() {
        GmViewState* state = IGmViewGet();
        const float ground = MapGetTerrainAltitude({LOAD_X, LOAD_Y}, 0.0f);
        state->target = {LOAD_X, LOAD_Y, ground};
        state->eye = {LOAD_X - 2600.0f, LOAD_Y, ground - 1400.0f};
        state->fov = FOV;
        AvSetCamera(state->eye, state->target);
    }

    HGrDevice m_device = nullptr;
    uint32_t m_view = 0;
    struct Walker {
        AgentId agent;
        Vec2 home;
    };
    // The server's message that removes an agent.
    static const uint32_t AGENT_REMOVE_MSG = 33;

    std::vector<Walker> m_walkers;
    AgentId m_lastAgent = 0;
    uint32_t m_frames = 0;
    bool m_outward = false;
};

CpuTime Now() {
    return {BenchCpuSeconds(), BenchCpuSeconds(true)};
}

// Microseconds of CPU per frame of `frames` runs of `draw`, with `between` run untimed before each.
template <class Draw, class Between>
CpuTime PerFrame(uint32_t frames, Draw draw, Between between) {
    CpuTime spent;
    for (uint32_t i = 0; i < frames; ++i) {
        between();
        const CpuTime start = Now();
        draw();
        const CpuTime end = Now();
        spent.thread += end.thread - start.thread;
        spent.process += end.process - start.process;
    }
    return {spent.thread * 1e6 / frames, spent.process * 1e6 / frames};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The hash of what a frame's draws hand Direct3D 9: each draw's state and triangles, and the
// shaders, declarations, textures, vertices and indices they read.
uint64_t DrawsHash(const D3d9Frame& frame) {
    std::vector<uint64_t> parts;
    for (const auto& draw : frame.draws) {
        parts.push_back(BenchHash(&draw->state, sizeof(draw->state)));
        const uint32_t fields[] = {draw->indexed,     draw->wideIndices, draw->baseVertex,
                                   draw->vertexCount, draw->firstIndex,  draw->triangles};
        parts.push_back(BenchHash(fields, sizeof(fields)));
    }
    auto list = [&](const auto& items) {
        for (const auto& item : items)
            parts.push_back(BenchHash(item.data(), item.size() * sizeof(item[0])));
    };
    list(frame.vertexShaders);
    list(frame.pixelShaders);
    list(frame.declarations);
    for (const D3d9Texture& texture : frame.textures)
        parts.push_back(BenchHash(texture.bits.data(), texture.bits.size()));
    parts.push_back(BenchHash(frame.vertices.data(), frame.vertices.size()));
    parts.push_back(BenchHash(frame.indices.data(), frame.indices.size() * sizeof(uint16_t)));
    parts.push_back(BenchHash(frame.wideIndices.data(), frame.wideIndices.size() * sizeof(uint32_t)));
    return BenchHash(parts.data(), parts.size() * sizeof(uint64_t));
}

// Medians of a square's rounds, microseconds of the calling thread's CPU per frame.
struct Row {
    double hook = 0;
    double straight = 0;
};

// Measures the scene's frames with its walkers in `square`; false when its draws cannot be
// recorded or drawn straight, or differ from those recorded before.
bool Measure(CWorldScene* scene, const Square& square, Row* row) {
    for (uint32_t i = 0; i < WARM_UP_FRAMES; ++i) {
        scene->Walk();
        scene->Render();
    }
    D3d9Frame frame;
    D3d9RecordDraws(&frame);
    scene->Walk();
    scene->Render();
    D3d9RecordDraws(nullptr);
    uint64_t triangles = 0;
    for (const auto& draw : frame.draws)
        triangles += draw->triangles;
    const uint32_t characters = square.side * square.side;
    const D3DPRESENT_PARAMETERS& presentation = frame.presentation;
    std::printf(
        "%u characters: back buffer %ux%u format %u, depth format %u, multisampling %u, presentation "
        "interval %#x\n",
        characters, presentation.BackBufferWidth, presentation.BackBufferHeight,
        unsigned(presentation.BackBufferFormat), unsigned(presentation.AutoDepthStencilFormat),
        unsigned(presentation.MultiSampleType), unsigned(presentation.PresentationInterval));
    const uint64_t hash = DrawsHash(frame);
    std::printf(
        "%u characters: recorded %zu draws of %llu triangles, %zu shaders, %zu textures (%u draws "
        "unreadable), hash %016llx\n",
        characters, frame.draws.size(), (unsigned long long)triangles,
        frame.vertexShaders.size() + frame.pixelShaders.size(), frame.textures.size(), frame.unreadable,
        (unsigned long long)hash);
    if (hash != square.drawsHash) {
        std::printf("%u characters: the draws differ from the recorded ones\n", characters);
        return false;
    }
    CD3d9Straight straight;
    if (frame.draws.empty() || !straight.Create(frame)) {
        std::printf("the frame could not be recorded or drawn straight\n");
        return false;
    }
    // Wine makes the straight side's textures and shaders ready on their first draws.
    for (uint32_t i = 0; i < WARM_UP_FRAMES; ++i)
        straight.DrawFrame();
    std::vector<double> ours, reference, oursProcess, referenceProcess;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        const CpuTime hook = PerFrame(
            FRAMES_PER_ROUND, [&] { scene->Render(); }, [&] { scene->Walk(); });
        const CpuTime plain = PerFrame(
            FRAMES_PER_ROUND, [&] { straight.DrawFrame(); }, [] {});
        ours.push_back(hook.thread);
        reference.push_back(plain.thread);
        oursProcess.push_back(hook.process);
        referenceProcess.push_back(plain.process);
        std::printf(
            "%u characters, round %u: render hook %8.0f us/frame (process %8.0f)  straight %8.0f us/frame "
            "(process %8.0f)\n",
            characters, round + 1, hook.thread, hook.process, plain.thread, plain.process);
    }
    row->hook = Median(ours);
    row->straight = Median(reference);
    std::printf(
        "worldrender %3u characters  hook %8.0f us/frame  straight %8.0f us/frame  hook/straight %.2f  "
        "(process: %.2f)\n",
        characters, row->hook, row->straight, row->hook / row->straight,
        Median(oursProcess) / Median(referenceProcess));
    // Time per frame: the ratio is the reference over ours, so that above 1 means ours is better.
    const std::string name = "worldrender_" + std::to_string(characters);
    BenchFigure(name.c_str(), row->hook, row->straight, row->straight / row->hook);
    return true;
}

int Measure(CWorldScene* scene) {
    const uint32_t squares = sizeof(SQUARES) / sizeof(SQUARES[0]);
    Row rows[squares];
    for (uint32_t i = 0; i < squares; ++i) {
        if (!scene->PlaceWalkers(SQUARES[i].side)) {
            std::printf("the walkers could not be placed\n");
            return 1;
        }
        if (!Measure(scene, SQUARES[i], &rows[i]))
            return 1;
    }
    // What each character added from the smallest square to the largest costs.
    const Square& first = SQUARES[0];
    const Square& last = SQUARES[squares - 1];
    const double added = double(last.side * last.side - first.side * first.side);
    const double hook = (rows[squares - 1].hook - rows[0].hook) / added;
    const double straight = (rows[squares - 1].straight - rows[0].straight) / added;
    std::printf("worldrender per added character  hook %6.1f us  straight %6.1f us  hook/straight %.2f\n", hook,
                straight, hook / straight);
    BenchFigure("worldrender_per_character", hook, straight, straight / hook);
    return 0;
}

}  // namespace

int main() {
    CWorldScene scene;
    if (!scene.Start()) {
        std::printf("the world could not be set up\n");
        scene.Stop();
        return 1;
    }
    const int result = Measure(&scene);
    scene.Stop();
    return result;
}
