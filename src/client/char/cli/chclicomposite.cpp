// What the character client answers the composite models about monsters (chcliint.h).
#include "client/char/cli/chcliint.h"
#include "client/composite/composite.h"

namespace {

// Gives the composite models a monster class's file ids and flags through a table of function
// pointers. An unknown class leaves the output untouched and returns false, while an unknown agent
// class reads as flags 0.
bool GetMonsterClass(uint32_t classWord, CompositeMonsterClass* out) {
    const CharCliClassInfo* info = CharCliClassFindInfo(classWord);
    if (!info)
        return false;
    out->modelFileId = info->word[CHAR_CLASS_WORD_MODEL_FILE];
    out->skinFileId = info->word[CHAR_CLASS_WORD_SKIN_FILE];
    out->flags = info->word[CHAR_CLASS_WORD_FLAGS];
    return true;
}

uint32_t GetAgentClassFlags(uint32_t agent) {
    const CharCliClassInfo* info = CharCliAgentGetClassInfo(agent);
    return info ? info->word[CHAR_CLASS_WORD_FLAGS] : 0;
}

// Static because the composite module is given its address, not a copy made here.
const CompositeCharSource s_compositeSource = {GetMonsterClass, GetAgentClassFlags, CharCliAgentGetModelParams,
                                               CharCliCharacterEnumCompositeData};

}  // namespace

void ICharCliAnswerComposites() {
    CompositeSetCharSource(&s_compositeSource);
}
