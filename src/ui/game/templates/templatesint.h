// What the template files share among themselves.
#pragma once

#include <cstdint>

#include "account/accountcli.h"
#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// The severity of a log line about data from outside that was passed over.
const int TEMPLATES_LOG_WARNING = 2;

// The account client's word that a stored template changed (data: its id).
const uint32_t UI_MSG_ACCOUNT_TEMPLATE_CHANGED = 0x10000005;

// The previews of the summary; their frame style carries the summary's styles. Messages: the
// agent (data: the id in the pointer), the data (data: AccountTemplateDataSkill*, respectively
// AccountTemplateDataEquip*).
const uint32_t TEMPLATES_PREVIEW_MSG_SET_AGENT = 70;
const uint32_t TEMPLATES_PREVIEW_MSG_SET_DATA = 71;
uint32_t TemplatesSkillPreviewProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t TemplatesEquipPreviewProc(const FrameMsgHdr* hdr, void* data, void* result);

// Appends coded `text` to `line`, in the warning colour when `warn`.
void TemplatesAppendMarked(TArray<wchar_t>* line, const wchar_t* text, bool warn);
