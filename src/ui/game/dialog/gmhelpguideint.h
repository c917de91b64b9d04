// The help guide's parts (gmhelpguide.h): the guide page and the entry groups it lists.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The log level of the server data the guide skips.
const int HELP_GUIDE_WARNING = 2;

// A group item of this style shows a header the player opens and closes it by.
const uint32_t HELP_ENTRY_GROUP_STYLE_HEADER = 0x1000;

// Children of a group by code.
const uint32_t HELP_ENTRY_GROUP_CHILD_HEADER = 0;
const uint32_t HELP_ENTRY_GROUP_CHILD_ENTRIES = 1;

// Message to a group: whether it has an entry with a page (result: uint32_t).
const uint32_t HELP_ENTRY_GROUP_MSG_PAGES_ARE_AVAILABLE = 70;
// Notification of a group: it gained its first entry with a page (value 1) or lost its last (0).
const uint32_t HELP_ENTRY_GROUP_NOTIFY_PAGES = 6;

// Whether groups of type `groupType` show their entries: one state per type while any group lives,
// every type open at first.
bool HelpEntryGroupTypeIsOpen(uint32_t groupType);

// The guide page; it reads no create parameter.
uint32_t HelpGuidePageProc(const FrameMsgHdr* hdr, void* data, void* result);
// A group; the create parameter is its HelpEntryGroupType.
uint32_t HelpEntryGroupProc(const FrameMsgHdr* hdr, void* data, void* result);
