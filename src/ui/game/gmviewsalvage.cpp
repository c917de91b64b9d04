// The view's salvage flow of gmviewsalvage.h.
#include "ui/game/gmviewsalvage.h"

#include "base/rtl/log.h"
#include "client/comm/commcli.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmint.h"
#include "ui/game/inventory/invsalvage.h"
#include "ui/uiconfirm.h"

namespace {

// Takes a salvage from the drop to the player's answer. The drop's target and kit are kept in two
// statics, which the later prompt reads, so the drop has to be announced before the prompt
// arrives. The prompt weighs the item's formula and flags against the kind of kit and then
// cancels, confirms, asks a question or opens the salvage window. A question's answer returns as a
// notification and becomes a call to the item client.
const uint32_t TEXT_CANNOT_SALVAGE = 2516;
const uint32_t TEXT_CONFIRM = 31618;
const uint32_t TEXT_CONFIRM_SPECIAL = 44178;
const uint32_t CONFIRM_STYLE = 0x94000;

// Item data flags the decision reads.
const uint32_t FLAGS_NO_SALVAGE = 0x1100;
// One bit of the mask is enough: 0x4000000 alone lets an item without a formula through.
const uint32_t FLAGS_SALVAGED_ANYWAY = 0x4110000;  // salvaged even without a formula
const uint32_t FLAGS_ASK_FIRST = 0x420000;
const uint32_t FLAG_SPECIAL = 0x800000;
// The kit that salvages without the salvage window, asking first for some items.
const uint32_t TOOL_KIND_ASKING_KIT = 3;
const uint32_t TOOL_KIND_NONE = 10;

// Words of the prompt.
const uint32_t PROMPT_ITEM = 0;
const uint32_t PROMPT_FIRST_COMPONENT = 2;

// The salvage drop that the prompt answers. The inventory slot announces {target, kit}.
uint32_t s_target;
uint32_t s_kit;

// A question still open under the same code is replaced, so a repeated prompt leaves one question.
void SalvageAsk(uint32_t view, uint32_t code, uint32_t text) {
    if (uint32_t open = FrameGetChild(view, code))
        FrameDestroy(open);
    UiConfirmCreate(view, code, CONFIRM_STYLE, TextEncode(text));
}

// The item and components come from the prompt, the target and kit from the remembered drop.
void OpenSalvageWindow(uint32_t view, const uint32_t* words) {
    InvSalvageCreate record = {words[PROMPT_ITEM], {}, s_target, s_kit};
    for (uint32_t i = 0; i < INV_SALVAGE_COMPONENTS; ++i)
        record.components[i] = words[PROMPT_FIRST_COMPONENT + i];
    GmDialogShow(view, DLG_SALVAGE, true, &record);
}

}  // namespace

bool GmViewSalvageRemember(uint32_t, uint32_t, void* data) {
    const auto* words = static_cast<const uint32_t*>(data);
    s_target = words[0];
    s_kit = words[1];
    return true;
}

bool GmViewSalvagePrompt(uint32_t view, uint32_t, void* payload) {
    const auto* words = static_cast<const uint32_t*>(payload);
    const uint32_t item = words[PROMPT_ITEM];
    // The server names the item; without its description the player cannot be asked about it.
    if (!item || !ItemCliHasDetails(item)) {
        LogMsg(2, "GmView: the salvage prompt names item %u, which is not known; the salvage is cancelled", item);
        ItemCliToolCancel();
        return true;
    }
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    const bool noSalvage = ItemCliGetFormula(item) == ITEM_FORMULAS || (data.flags & FLAGS_NO_SALVAGE);
    if (noSalvage && !(data.flags & FLAGS_SALVAGED_ANYWAY)) {
        CommCliPrint(GM_CHAT_CHANNEL_ERRORS, TextEncode(TEXT_CANNOT_SALVAGE));
        ItemCliToolCancel();
        return true;
    }
    // No kit, or one without details, counts as a kind other than the asking kit and takes the
    // general path below.
    const uint32_t kitKind = s_kit && ItemCliHasDetails(s_kit) ? ItemCliGetToolType(s_kit) : TOOL_KIND_NONE;
    // Decided before the special flag is looked at: with this kit an item flagged only 0x800000 is
    // confirmed at once.
    if (kitKind == TOOL_KIND_ASKING_KIT) {
        if (data.flags & FLAGS_ASK_FIRST)
            SalvageAsk(view, GM_VIEW_CHILD_SALVAGE_CONFIRM, TEXT_CONFIRM);
        else
            ItemCliToolConfirm();
        return true;
    }
    // The special question comes before the window: flags 0x820000 ask, while 0x20000 alone opens
    // the window.
    if (data.flags & FLAG_SPECIAL)
        SalvageAsk(view, GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL, TEXT_CONFIRM_SPECIAL);
    else if (noSalvage || (data.flags & (FLAGS_SALVAGED_ANYWAY | FLAGS_ASK_FIRST)))
        OpenSalvageWindow(view, words);
    else
        ItemCliToolConfirm();
    return true;
}

bool GmViewSalvageAcknowledge(uint32_t, uint32_t, void*) {
    ItemCliToolAcknowledge();
    return true;
}

// Other child codes return false and stay unanswered here. For the two questions button 6 accepts,
// by acknowledging the special one and confirming the other, and button 4 cancels; other
// notifications from them are claimed without a call.
bool GmViewSalvageNotify(const FrameNotifyRecord& notify) {
    const bool special = notify.childCode == GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL;
    if (notify.childCode != GM_VIEW_CHILD_SALVAGE_CONFIRM && !special)
        return false;
    if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_6) {
        if (special)
            ItemCliToolAcknowledge();
        else
            ItemCliToolConfirm();
    } else if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_4) {
        ItemCliToolCancel();
    }
    return true;
}
