// What the template files share among themselves.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/account/accountcli.h"
#include "engine/frame/frame.h"

// The severity of a log line about data from outside that was passed over.
const int TEMPLATES_LOG_WARNING = 2;

// The account client's words about its stored templates: one was added, deleted (also each one
// of a type unloaded) or changed (data: its id); a type's templates were listed (data: the type).
const uint32_t UI_MSG_ACCOUNT_TEMPLATE_ADDED = 0x10000002;
const uint32_t UI_MSG_ACCOUNT_TEMPLATE_DELETED = 0x10000003;
const uint32_t UI_MSG_ACCOUNT_TEMPLATES_LOADED = 0x10000004;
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

// The text that shows its parameter as it stands.
const uint32_t TEMPLATES_TEXT_LITERAL = 8;
// Text `text` as it stands, coded, or null when a literal cannot carry it (which is logged).
const wchar_t* TemplatesLiteral(const wchar_t* text);
