// The vendor window's guild registration page: a player without a guild founds one by typing its
// name and tag and paying the registrar's price. A player who belongs to a guild is told so; when
// they leave it the page becomes the registration form.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the form; a member is shown the text and the close button.
enum VnGuildRegisterChild : uint32_t {
    VN_GUILD_REGISTER_CHILD_REGISTER = 0,
    VN_GUILD_REGISTER_CHILD_CANCEL = 1,
    VN_GUILD_REGISTER_CHILD_ENTRY = 2,
    VN_GUILD_REGISTER_CHILD_MEMBER_TEXT = 3,
    VN_GUILD_REGISTER_CHILD_PRICE = 4,
    VN_GUILD_REGISTER_CHILD_ERROR = 5,
};

// Children of the name entry panel.
enum VnGuildRegisterEntryChild : uint32_t {
    VN_GUILD_REGISTER_ENTRY_CHILD_NAME = 0,
    VN_GUILD_REGISTER_ENTRY_CHILD_TAG = 1,
    VN_GUILD_REGISTER_ENTRY_CHILD_NAME_LABEL = 2,
    VN_GUILD_REGISTER_ENTRY_CHILD_TAG_LABEL = 3,
};

// Messages of the entry panel: the guild name and the tag (data: the buffer's size in characters,
// result: the buffer); whether both are valid (result: uint32_t).
const uint32_t VN_GUILD_REGISTER_ENTRY_MSG_GET_NAME = 70;
const uint32_t VN_GUILD_REGISTER_ENTRY_MSG_GET_TAG = 71;
const uint32_t VN_GUILD_REGISTER_ENTRY_MSG_IS_VALID = 72;
// What the panel tells the page: an entry changed.
const uint32_t VN_GUILD_REGISTER_ENTRY_NOTIFY_CHANGED = 6;

// The characters the page reads of the guild name and of the tag, terminator included.
const uint32_t VN_GUILD_REGISTER_NAME_CHARS = 32;
const uint32_t VN_GUILD_REGISTER_TAG_CHARS = 5;

// The page's frame procedure; its create parameter is the offer, whose head word is the price.
uint32_t VnGuildRegisterProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t VnGuildRegisterEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
