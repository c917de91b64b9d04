// Pets (chcliapi.h): agents that follow and fight for an owner, with their names and commands;
// with the receive entries of messages 177 to 179 (chcliint.h; 97 and 98 are the heroes').
#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// The table is kept sorted by agent, which FindPet's search depends on.
TArray<CharCliPet>& Pets() {
    return ICharCliGetContext()->petTable;
}

// On a hit `index` is the pet's position, which Remove deletes; on a miss it is where PetAdd must
// insert.
CharCliPet* FindPet(uint32_t agent, uint32_t* index) {
    return ArraySortedFind(Pets(), agent, index);
}

void PostValue(uint32_t messageId, uint32_t agent, uint32_t value) {
    uint32_t message[2] = {agent, value};
    FrameBroadcast(messageId, message, 0);
}

// The fields are filled by position, so their order here must follow the declaration of
// CharCliPetData.
void Copy(const CharCliPet& pet, CharCliPetData* out) {
    *out = {pet.agent, pet.owner, pet.name.Get(), pet.look1, pet.look2, pet.aiMode, pet.lockedTarget};
}

// Removes the pet of `agent`; false when the agent is no pet.
bool Remove(uint32_t agent) {
    uint32_t index = 0;
    if (!FindPet(agent, &index))
        return false;
    // The ordered delete keeps the table sorted for later searches.
    Pets().DeleteOrdered(index);
    // Posted after the delete, so a listener that looks the pet up finds nothing.
    FrameBroadcast(UI_MSG_PET_REMOVED, nullptr, agent);
    return true;
}

}  // namespace

// A second add for the same agent only logs: the existing name, looks and mode stay as they are.
void PetAdd(uint32_t agent, uint32_t owner, const wchar_t* name, uint32_t look1, uint32_t look2, uint32_t aiMode) {
    uint32_t index = 0;
    if (FindPet(agent, &index)) {
        LogMsg(2, "PetAdd (agent %d, aiMode %d): Pet already added", agent, aiMode);
        return;
    }
    CharCliPet* pet = ICharCliArrayInsertEmpty(Pets(), index);
    pet->agent = agent;
    pet->owner = owner;
    pet->name.Set(name);
    pet->look1 = look1;
    pet->look2 = look2;
    pet->aiMode = aiMode;
    // Posted once the fields are filled, so a listener can read the whole pet.
    PostValue(UI_MSG_PET_ADDED, agent, aiMode);
}

void PetRemove(uint32_t agent) {
    if (!Remove(agent))
        LogMsg(2, "PetRemove (agent %d): Pet not added", agent);
}

// Unlike PetRemove it accepts an agent that is no pet without logging.
void PetRemoveAgent(uint32_t agent) {
    Remove(agent);
}

void PetRename(uint32_t agent, const wchar_t* name) {
    uint32_t index = 0;
    CharCliPet* pet = FindPet(agent, &index);
    if (!pet) {
        LogMsg(2, "PetRename (agent %d): Pet data not reported", agent);
        return;
    }
    pet->name.Set(name);
    // The post carries only the agent; the new name is read with CharCliPetGetData.
    FrameBroadcast(UI_MSG_PET_RENAMED, nullptr, agent);
}

// An agent that is no pet is ignored without a log. A known one posts even if the mode is
// unchanged.
void PetSetAiMode(uint32_t agent, uint32_t mode) {
    uint32_t index = 0;
    if (CharCliPet* pet = FindPet(agent, &index)) {
        pet->aiMode = mode;
        PostValue(UI_MSG_PET_AI_MODE_CHANGED, agent, mode);
    }
}

void PetSetLockedTarget(uint32_t agent, uint32_t target) {
    uint32_t index = 0;
    if (CharCliPet* pet = FindPet(agent, &index)) {
        pet->lockedTarget = target;
        PostValue(UI_MSG_PET_TARGET_CHANGED, agent, target);
    }
}

// The caller starts `index` at 0 and calls until the result is 0. Pets should not be removed
// during the walk: after the first is read, deleting it moves the second into its place, and the
// next call returns the third.
uint32_t CharCliPetEnum(uint32_t* index, CharCliPetData* out) {
    const TArray<CharCliPet>& pets = Pets();
    if (*index >= pets.Count())
        return 0;
    Copy(pets[(*index)++], out);
    return 1;
}

// The end of the walk is also 0, so a pet stored under agent 0 would look like the end.
uint32_t CharCliPetEnumAgent(uint32_t* index) {
    const TArray<CharCliPet>& pets = Pets();
    return *index < pets.Count() ? pets[(*index)++].agent : 0;
}

uint32_t CharCliPetGetData(uint32_t agent, CharCliPetData* out) {
    uint32_t index = 0;
    const CharCliPet* pet = FindPet(agent, &index);
    if (!pet)
        return 0;
    Copy(*pet, out);
    return 1;
}

// --- Receive entries ---

namespace {

// Laid over the received record by a cast, so field order and sizes must match the message.
struct PetAddRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t owner;
    wchar_t name[32];
    uint32_t look1;
    uint32_t look2;
    uint32_t aiMode;
};

// Serves both 178 and 179; a removal reads only the agent.
struct PetNameRecord {
    uint32_t id;
    uint32_t agent;
    wchar_t name[32];
};

}  // namespace

int ICharCliOnPetAdd(const void* record, void*) {
    const PetAddRecord* msg = static_cast<const PetAddRecord*>(record);
    // Owner and agent must both pass, or the pet is dropped. The entry still returns 1.
    if (ICharCliBadAgent(msg->id, msg->agent) || ICharCliBadAgent(msg->id, msg->owner))
        return 1;
    PetAdd(msg->agent, msg->owner, msg->name, msg->look1, msg->look2, msg->aiMode);
    return 1;
}

// Messages 178 and 179.
int ICharCliOnPetChange(const void* record, void*) {
    const PetNameRecord* msg = static_cast<const PetNameRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    if (msg->id == 178)
        PetRemove(msg->agent);
    else
        PetRename(msg->agent, msg->name);
    return 1;
}
