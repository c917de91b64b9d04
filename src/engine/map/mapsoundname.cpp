// Implements mapsoundname.h.
#include "engine/map/mapsoundname.h"

#include <atomic>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

// Interns names in one hash table. Acquiring a name looks it up by its text, adds a node with a
// private copy when there is none, and raises the count. Releasing finds the node by the same text
// and lowers the count, and the last holder unlinks and frees it.
struct MapSoundNameNode {
    THashKeyStrI key;  // owns the copy of the name
    THashLink<MapSoundNameNode> link;
    std::atomic<int32_t> refs{0};
};

THashTable<MapSoundNameNode, THashKeyStrI>& Table() {
    static THashTable<MapSoundNameNode, THashKeyStrI> table(offsetof(MapSoundNameNode, link));
    return table;
}

}  // namespace

const wchar_t* MapSoundNameAcquire(const wchar_t* name) {
    if (!name)
        return nullptr;
    MapSoundNameNode* node = Table().Find(name);
    if (!node) {
        node = MemNewObject<MapSoundNameNode>(__FILE__, __LINE__);
        node->key.m_str = StrDup(name);
        Table().Add(node, THashKeyStrI::Hash(name));
    }
    // A new node starts at 0, so this line brings it to 1 for its first holder.
    node->refs.fetch_add(1);
    return node->key.m_str;
}

void MapSoundNameRelease(const wchar_t* name) {
    if (!name)
        return;
    // Equal names share one node, so the name finds its own.
    MapSoundNameNode* node = Table().Find(name);
    ASSERT_MSG(node, "obj");
    const int32_t prevCount = node->refs.fetch_sub(1);
    ASSERT_MSG(prevCount > 0, "prevCount");
    if (prevCount > 1)
        return;
    // Unlinked while its key, the string freed next, can still be read.
    Table().Remove(node);
    MemFree(const_cast<wchar_t*>(node->key.m_str));
    MemDeleteObject(node);
}
