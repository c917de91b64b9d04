// The gadget client's interim operations (gadgetcli.h).
#include "gadget/gadgetcli.h"

#include "gadget/gadgetmsg.h"

void GadgetCliReceive(const void* record) {
    MsgLogInterim("GadgetCliReceive", GadgetMsgGetTables(), record);
}

// The index is ignored, so callers take their path for a missing definition with every gadget.
const GadgetCliDef* GadgetCliGetDef(uint32_t) {
    return nullptr;
}

const wchar_t* GadgetCliAgentGetName(uint32_t) {
    return nullptr;
}
