// The template dialogs' keys of gmkeysint.h: each opens its dialog, or closes it when shown, through
// the dialogs' own messages, so the keys and the other openers share one path.
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frame.h"
#include "ui/game/gmkeysint.h"
#include "ui/game/templates/templates.h"

namespace {

// Manage lists the templates of both kinds.
const uint32_t MANAGE_BOTH_KINDS = 2;

struct TemplateKey {
    TemplatesDialog dialog;
    uint32_t type;
    bool equipment;  // equipment templates need a character that may wear player-versus-player equipment
};

// Keys 209..213 in order: load equipment, load skills, manage, save equipment, save skills.
const TemplateKey TEMPLATE_KEYS[] = {
    {TEMPLATES_DIALOG_LOAD_EQUIP, ACCOUNT_TEMPLATE_TYPE_EQUIP, true},
    {TEMPLATES_DIALOG_LOAD_SKILL, ACCOUNT_TEMPLATE_TYPE_SKILL, false},
    {TEMPLATES_DIALOG_MANAGE, MANAGE_BOTH_KINDS, false},
    {TEMPLATES_DIALOG_SAVE_EQUIP, ACCOUNT_TEMPLATE_TYPE_EQUIP, true},
    {TEMPLATES_DIALOG_SAVE_SKILL, ACCOUNT_TEMPLATE_TYPE_SKILL, false},
};

void Open(const TemplateKey& key) {
    const AgentId self = AvGetControlledAgent();
    switch (key.dialog) {
    case TEMPLATES_DIALOG_MANAGE: {
        uint32_t type = key.type;
        FrameBroadcast(UI_MSG_TEMPLATES_MANAGE_OPEN, &type, 0);
        break;
    }
    case TEMPLATES_DIALOG_LOAD_EQUIP:
    case TEMPLATES_DIALOG_LOAD_SKILL: {
        TemplatesLoadOpen open = {key.type, self};
        FrameBroadcast(UI_MSG_TEMPLATES_LOAD_OPEN, &open, 0);
        break;
    }
    default: {
        TemplatesSaveOpen open = {};
        open.type = key.type;
        open.sourceAgent = self;
        FrameBroadcast(UI_MSG_TEMPLATES_SAVE_OPEN, &open, 0);
        break;
    }
    }
}

}  // namespace

void IGmKeyTemplateDialog(uint32_t index) {
    const TemplateKey& key = TEMPLATE_KEYS[index];
    if (key.equipment && !CharCliLocalPlayerIsPvp())
        return;
    uint32_t shown = 0;
    TemplatesShownQuery query = {key.dialog, &shown};
    FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, &query, 0);
    if (!shown) {
        Open(key);
        return;
    }
    uint32_t dialog = key.dialog;
    FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_CLOSE, &dialog, 0);
}
