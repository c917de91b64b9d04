// The template summary: a preview of one build template, stored (by id, following its changes) or
// given as data, with an optional button that opens its code. The tip shows a summary as a list
// row's tooltip; the wait notice stands over a list while a type's templates load. The template
// dialogs build on them.
#pragma once

#include <cstdint>

#include "client/account/accountcli.h"
#include "engine/frame/frame.h"

// Styles, which exclude each other: the summary has a button that opens the template's code; the
// summary and its children take no mouse input.
const uint32_t TEMPLATES_SUMMARY_STYLE_CODE_BUTTON = 0x1000;
const uint32_t TEMPLATES_SUMMARY_STYLE_PASSIVE = 0x2000;

const uint32_t TEMPLATES_SUMMARY_CHILD_CODE_BUTTON = 0;
const uint32_t TEMPLATES_SUMMARY_CHILD_SKILLS = 1;  // ACCOUNT_TEMPLATE_TYPE_SKILL + 1
const uint32_t TEMPLATES_SUMMARY_CHILD_EQUIP = 2;   // ACCOUNT_TEMPLATE_TYPE_EQUIP + 1
const uint32_t TEMPLATES_SUMMARY_CHILD_ERROR = 4;
const uint32_t TEMPLATES_SUMMARY_CHILD_TITLE = 5;

// Messages: the title (data: coded text, or null for none), which wins over the rest; the name
// (data: plain text, or null), which wins over a stored template's; the agent the preview is for
// (data: the agent id in the pointer); equipment data (data: AccountTemplateDataEquip*); a stored
// template (data: the id in the pointer, 0 for none); skill data (data: AccountTemplateDataSkill*).
// Data replaces a stored template and a stored template replaces data.
const uint32_t TEMPLATES_SUMMARY_MSG_SET_TITLE = 70;
const uint32_t TEMPLATES_SUMMARY_MSG_SET_NAME = 71;
const uint32_t TEMPLATES_SUMMARY_MSG_SET_AGENT = 72;
const uint32_t TEMPLATES_SUMMARY_MSG_SET_EQUIP = 73;
const uint32_t TEMPLATES_SUMMARY_MSG_SET_TEMPLATE = 74;
const uint32_t TEMPLATES_SUMMARY_MSG_SET_SKILL = 75;

// The summary's class; it reads no create parameter and shows nothing until told what to show.
uint32_t TemplatesSummaryProc(const FrameMsgHdr* hdr, void* data, void* result);

// The children of the shown preview. Equipment: the profession line, and for entry j the item
// image (j + 1) and its upgrades' images (j + 11, j + 21, j + 31). Skills: the skills' images by
// slot, the attributes line (hidden while empty), the professions line.
const uint32_t TEMPLATES_EQUIP_CHILD_PROFESSION = 0;
const uint32_t TEMPLATES_EQUIP_CHILD_ITEM_FIRST = 1;
const uint32_t TEMPLATES_EQUIP_CHILD_UPGRADE_FIRST = 11;
const uint32_t TEMPLATES_EQUIP_UPGRADE_STRIDE = 10;
const uint32_t TEMPLATES_SKILL_CHILD_SKILL_FIRST = 0;
const uint32_t TEMPLATES_SKILL_CHILD_ATTRIBUTES = 9;
const uint32_t TEMPLATES_SKILL_CHILD_PROFESSIONS = 10;

// --- Tip and wait notice ---

struct TemplatesTipCreate {
    uint32_t templateId;  // not 0
    uint32_t targetAgent;
};
const uint32_t TEMPLATES_TIP_CHILD_SUMMARY = 0;
// A list row's tooltip: a passive summary of the stored template for the target.
uint32_t TemplatesTipProc(const FrameMsgHdr* hdr, void* data, void* result);

const uint32_t TEMPLATES_WAIT_TYPES = 1;
struct TemplatesWaitCreate {
    uint32_t templateType;  // below ACCOUNT_TEMPLATE_TYPES
    uint32_t waitType;      // below TEMPLATES_WAIT_TYPES
};
// The notice shown while the templates of a type load.
uint32_t TemplatesWaitProc(const FrameMsgHdr* hdr, void* data, void* result);
