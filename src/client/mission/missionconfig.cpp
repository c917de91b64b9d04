// The game server's named values (missioncli.h): three tables by 8-bit name, of which the client
// reads only the configuration values. They live as long as the mission client's record, across
// game servers, until a server sends new ones.
#include <cstddef>

#include "base/os/win32/osstr.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/mission/missioncliint.h"

namespace {

const uint32_t CONFIG_NAME_BYTES = 128;
const uint32_t CONFIG_TEXT_CHARS = 256;  // the terminator included

}  // namespace

// Not in the file's anonymous namespace: the configuration, which links by name, holds them.
struct MissionConfigNode {
    THashKeyStrA m_key;  // a heap copy of the name
    THashLink<MissionConfigNode> m_link;
    uint32_t value;
    wchar_t text[CONFIG_TEXT_CHARS];
};

namespace {

using ConfigTable = THashTable<MissionConfigNode, THashKeyStrA>;

// The node of `name` (in the 8-bit code page, as the tables key it), made when the table lacks it.
MissionConfigNode* NodeFor(ConfigTable* table, const wchar_t* name) {
    char narrow[CONFIG_NAME_BYTES];
    OsStrToAnsi(narrow, name, CONFIG_NAME_BYTES);
    if (MissionConfigNode* node = table->Find(narrow))
        return node;
    MissionConfigNode* node = MemNewObject<MissionConfigNode>(__FILE__, __LINE__);
    node->m_key.m_str = StrDupA(narrow);
    node->value = 0;
    node->text[0] = 0;
    table->Add(node, THashKeyStrA::Hash(node->m_key.m_str));
    return node;
}

void Empty(ConfigTable* table) {
    while (MissionConfigNode* node = table->Head()) {
        table->Remove(node);
        MemFree(const_cast<char*>(node->m_key.m_str));
        MemDeleteObject(node);
    }
}

}  // namespace

struct MissionConfig {
    ConfigTable numbers{int32_t(offsetof(MissionConfigNode, m_link))};
    ConfigTable values{int32_t(offsetof(MissionConfigNode, m_link))};
    ConfigTable texts{int32_t(offsetof(MissionConfigNode, m_link))};
};

MissionConfig* IMissionCliConfigCreate() {
    return MemNewObject<MissionConfig>(__FILE__, __LINE__);
}

void IMissionCliConfigDestroy(MissionConfig* config) {
    Empty(&config->numbers);
    Empty(&config->values);
    Empty(&config->texts);
    MemDeleteObject(config);
}

void IMissionCliConfigSetNumber(const wchar_t* name, uint32_t value) {
    NodeFor(&IMissionCliGetContext()->config->numbers, name)->value = value;
}

void IMissionCliConfigSetValue(const wchar_t* name, uint32_t value) {
    NodeFor(&IMissionCliGetContext()->config->values, name)->value = value;
}

void IMissionCliConfigSetText(const wchar_t* name, const wchar_t* text) {
    StrCopy(NodeFor(&IMissionCliGetContext()->config->texts, name)->text, text, CONFIG_TEXT_CHARS);
}

uint32_t MissionCliConfigGet(const char* name, uint32_t defaultValue) {
    const MissionConfigNode* node = IMissionCliGetContext()->config->values.Find(name);
    return node ? node->value : defaultValue;
}
