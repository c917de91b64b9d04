// The agent-view tests' fixture: the agent tests' world on the default map shrunk to one chunk (0..3072) with
// the holed square (0..300, hole 100..200) as its path data, the view manager started on it, and a
// view kind that records what the manager asks of it.
#pragma once

#include <string>

#include "base/rtl/file.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "client/agent/agent_test.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/pref/pref_test.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapvis.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/child.h"

// A view with a body cylinder of its own (no model), standing on the ground, that counts its updates and flushes and
// notes its destruction.
class AvTestView : public CAgentView {
public:
    AvTestView(AgentId agent, uint32_t kind, bool* destroyed = nullptr)
        : CAgentView(agent, kind), m_destroyed(destroyed) {
        m_dims[1][0] = 20;
        m_dims[1][1] = 80;
        // Standing on the ground as SetModel would place a model.
        m_position.z = QueryGround({{m_position.x, m_position.y}, m_plane, 0}, nullptr);
    }
    ~AvTestView() override {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void Update(float elapsed) override {
        ++m_updates;
        CAgentView::Update(elapsed);
    }
    void Flush() override { ++m_flushes; }
    bool Render(bool culled, float, TArray<HGrModel>*) override {
        m_culled = culled;
        return false;
    }

    bool* m_destroyed;
    uint32_t m_updates = 0;
    uint32_t m_flushes = 0;
    bool m_culled = true;
};

class AvTest : public AgentTest {
protected:
    // A map lights its environment, and lights belong to the interactive (graphics) context.
    uint32_t ContextFlags() const override { return PROP_CONTEXT_INTERACTIVE; }

    void SetUp() override {
        OpenArchive();
        AgentTest::SetUp();
        // The views' records and the preferences keep the context's game clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        // The agent tests hand every agent a made-up owner record, which the character client would
        // read as its character: the views' characters here have none.
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharFactory);
        MapCreate(L"(null)", nullptr, 0);
        PrepareMap();
        // The views read preferences, which the client sets up once at its start.
        PrefTestInitializeOnce();
        AvStartup();
    }
    void TearDown() override {
        // A test may have handed the world to the Game frame, which ends it when it goes.
        if (ManagerIsStarted())
            AvShutdown();
        if (MapIsCreated())
            MapDestroy();
        AgentTest::TearDown();
        HandleClose(m_archive);
    }

    // The current map as the views' tests know it: a square with a hole to stand around, on a
    // rectangle of 3072, everything seen.
    static void PrepareMap() {
        const uint32_t keys[4] = {1, 2, 3, 4};
        std::string chunk = PathTestChunk({PathTestHoledSquare()}, {0});
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        PathData* path = PathImport(keys, uint32_t(chunk.size()), chunk.data(), &progress);
        ASSERT_NE(path, nullptr);
        Map* map = MapGetCurrent();
        map->params.rect = {0, 0, 3072, 3072};
        PathDestroy(map->path);
        map->path = path;
        // As the map's first update does: everything counts as seen.
        MapVisSetAllVisible();
    }

    // The selection rings' textures are archive files; an empty archive gives placeholders. The
    // default archive is set, and cleared by its close, outside the agents' property context.
    void OpenArchive() {
        std::wstring archivePath = TestScratchFile(L"agentview.dat");
        FileDelete(archivePath.c_str(), nullptr);
        m_archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
    }

    // An agent standing at (x, y), on the square outside its hole, with its test view filed.
    static AvTestView* AddView(AgentId agent, float x, float y, uint32_t kind = AV_KIND_GADGET) {
        CreateArgs args;
        args.agent = agent;
        args.x = x;
        args.y = y;
        Create(args);
        AvTestView* view = MemNewObject<AvTestView>(__FILE__, __LINE__, agent, kind);
        ManagerAddView(view);
        return view;
    }

    // Writes `bytes` as archive file `fileId`.
    static void PutArchiveFile(uint32_t fileId, const std::string& bytes) {
        HFile file = FileOpenArchiveId(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }

    // A character agent at (x, y) with its character view.
    static CCharView* AddChar(AgentId agent, float x = 50, float y = 50) {
        CreateArgs args;
        args.agent = agent;
        args.x = x;
        args.y = y;
        Create(args);
        AvCharCreate(agent, 0);
        return AvCharFind(agent);
    }

    // A character standing at (x, y) whose view shows the model of archive file `modelId`; null,
    // with a failure, when either is missing.
    static CCharView* AddCharShowing(AgentId agent, uint32_t modelId, float x = 50, float y = 50) {
        CCharView* view = AddChar(agent, x, y);
        EXPECT_NE(nullptr, view);
        if (!view)
            return nullptr;
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(modelId, name);
        const float origin[3] = {x, y, 0};
        HModel model = ModelCreate(name, origin, 0, nullptr);
        EXPECT_TRUE(ModelIsBuilt(model));
        view->SetModel(model);
        HandleClose(model);
        view->TakeAnimData();
        return view;
    }

    static void CharFactory(AgentId, uint32_t, uintptr_t, AgentNotifyFunc* func, void** data, float*, uint32_t*) {
        *func = Note;
        *data = nullptr;
    }

    HArchive m_archive = nullptr;
};
