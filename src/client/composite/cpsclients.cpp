// What composites ask of the character and mission clients through the sources those clients
// hand over (composite.h, cpsint.h).
#include "client/composite/cpsint.h"

#include "base/rtl/log.h"

namespace {

const CompositeCharSource* s_charSource = nullptr;
CompositeOutpostProc s_outpostProc = nullptr;

}  // namespace

void CompositeSetCharSource(const CompositeCharSource* source) {
    s_charSource = source;
}

void CompositeSetOutpostSource(CompositeOutpostProc proc) {
    s_outpostProc = proc;
}

bool ICompositeGetMonsterClass(uint32_t classWord, CompositeMonsterClass* out) {
    *out = CompositeMonsterClass();
    return s_charSource && s_charSource->getClass(classWord, out);
}

uint32_t ICompositeGetAgentClassFlags(uint32_t agent) {
    return s_charSource ? s_charSource->getAgentClassFlags(agent) : 0;
}

uint32_t ICompositeGetModelParams(uint32_t agent) {
    return s_charSource ? s_charSource->getModelParams(agent) : 0;
}

bool ICompositeIsOutpost() {
    return s_outpostProc && s_outpostProc();
}

uint32_t ICompositeCollectAgentParts(uint32_t agent, uint32_t ids[COMPOSITE_AGENT_PARTS]) {
    if (!s_charSource)
        return 0;
    uint32_t count = 0;
    uint32_t iterator = 0;
    uint32_t id = 0;
    while (s_charSource->enumCompositeData(agent, &iterator, &id)) {
        // A model takes as many parts as a monster class may list; a longer list loses its tail.
        if (count == COMPOSITE_AGENT_PARTS) {
            LogMsg(1,
                   "CharCliCharacterEnumCompositeData() returned more than %u composite ids and the model geometry "
                   "was truncated.",
                   COMPOSITE_AGENT_PARTS);
            break;
        }
        if (!ICompositeIsFileId(id)) {
            LogMsg(2, "Composite: part %#x of agent %u names no file; left out", id, agent);
            continue;
        }
        ids[count++] = id;
    }
    return count;
}
