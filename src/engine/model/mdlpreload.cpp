// Preloading: model files of the archive read ahead asynchronously and held as instances, so that
// their records stay loaded until the real users come. At most MAX_FINISHED finished preloads
// stay, the least recently asked for going first.
#include "engine/model/mdlpreload.h"

#include <cstddef>

#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlload.h"
#include "engine/model/model.h"

namespace {

const uint32_t MAX_FINISHED = 32;

struct Preload {
    THashKeyVal<uint32_t> m_id;
    HFile m_file = nullptr;  // while its read is pending
    THashLink<Preload> m_tableLink;
    TLink<Preload> m_recentLink;
    HModel m_model = nullptr;
    TLink<Preload> m_pendingLink;
};

struct PreloadState {
    THashTable<Preload, THashKeyVal<uint32_t>> table{int32_t(offsetof(Preload, m_tableLink))};
    TList<Preload> recent{int32_t(offsetof(Preload, m_recentLink))};
    TList<Preload> pending{int32_t(offsetof(Preload, m_pendingLink))};
    // Counts pending and finished preloads alike: ModelPreload adds one on creation, Destroy takes
    // one off.
    uint32_t count = 0;
    PreloadState() { table.SetSlotCount(8); }
};

PreloadState& Preloads() {
    static PreloadState s_state;
    return s_state;
}

// Turns a finished read into an instance and does nothing while the read is pending. The preload
// stays in the table and the recent list, so a later request for the same id still finds it.
void Poll(Preload* preload) {
    if (!FileIsReady(preload->m_file))
        return;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(preload->m_id.m_value, name);
    const float origin[3] = {0, 0, 0};
    preload->m_model = ModelCreateFromFile(name, origin);
    preload->m_pendingLink.Unlink();
    HandleClose(preload->m_file);
    preload->m_file = nullptr;
}

// Serves pending and finished preloads alike. A preload never holds both handles for long, so one
// of them is normally null here, hence HandleCloseSafe.
void Destroy(Preload* preload) {
    HandleCloseSafe(preload->m_file);
    HandleCloseSafe(preload->m_model);
    --Preloads().count;
    Preloads().table.Remove(preload);
    preload->m_recentLink.Unlink();
    preload->m_pendingLink.Unlink();
    MemDeleteObject(preload);
}

}  // namespace

bool ModelPreload(const wchar_t* fileName) {
    uint32_t id = ExtractArchiveFileId(fileName, nullptr);
    // Without an archive id there is nothing to read ahead, so the caller has nothing to wait for.
    if (!id)
        return true;
    PreloadState& state = Preloads();
    if (Preload* found = state.table.Find(id)) {
        if (!found->m_model)
            Poll(found);
        // Linking again moves the preload to the end of the list, which keeps the one asked for
        // longest ago at the head.
        state.recent.Link(found);
        return found->m_model != nullptr;
    }
    if (MdlIsGeometryLoaded(fileName))
        return true;
    HFile file = FileOpenArchiveId(nullptr, id, MDL_STREAM_BLOATED, FILE_OPEN_READ, nullptr);
    if (!file)
        return true;
    auto* preload = MemNewObject<Preload>(__FILE__, __LINE__);
    ++state.count;
    preload->m_id.m_value = id;
    preload->m_file = file;
    state.table.Add(preload, HashDword(id));
    state.recent.Link(preload);
    state.pending.Link(preload);
    Poll(preload);
    return preload->m_model != nullptr;
}

void ModelPreloadUpdate() {
    PreloadState& state = Preloads();
    for (Preload* preload = state.pending.Head(); preload;) {
        // Fetched first, because Poll unlinks a finished preload from this list.
        Preload* next = state.pending.Next(preload);
        Poll(preload);
        preload = next;
    }
    // Pending preloads are passed over but still count: with 30 finished and 5 pending the count
    // is 35, so the 3 oldest finished ones go and 27 stay.
    for (Preload* preload = state.recent.Head(); preload && state.count > MAX_FINISHED;) {
        Preload* next = state.recent.Next(preload);
        if (preload->m_model)
            Destroy(preload);
        preload = next;
    }
}

void ModelPreloadShutdown() {
    // Destroy unlinks the head, so the loop ends once the list is empty.
    while (Preload* preload = Preloads().recent.Head())
        Destroy(preload);
}

uint32_t MdlPreloadTestCount() {
    return Preloads().count;
}
