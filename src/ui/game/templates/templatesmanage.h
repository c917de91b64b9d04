// The template manage dialog: a page per template type, each browsing that type's stored
// templates to delete or rename them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t TEMPLATES_MANAGE_CHILD_PAGES = 0;
// The pages' codes are the template types.

enum TemplatesManagePageChild : uint32_t {
    TEMPLATES_MANAGE_PAGE_CHILD_CLOSE = 0,
    TEMPLATES_MANAGE_PAGE_CHILD_DELETE = 1,
    TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER = 2,
    TEMPLATES_MANAGE_PAGE_CHILD_REFRESH = 3,
    TEMPLATES_MANAGE_PAGE_CHILD_RENAME = 4,
    TEMPLATES_MANAGE_PAGE_CHILD_LIST = 5,
    TEMPLATES_MANAGE_PAGE_CHILD_RENAME_DIALOG = 6,
};

enum TemplatesRenameChild : uint32_t {
    TEMPLATES_RENAME_CHILD_CANCEL = 0,
    TEMPLATES_RENAME_CHILD_RENAME = 1,
    TEMPLATES_RENAME_CHILD_NAME = 2,
    TEMPLATES_RENAME_CHILD_LABEL = 3,
};

// A page tells the dialog that the player closed it.
const uint32_t TEMPLATES_MANAGE_PAGE_NOTIFY_CLOSE = 6;
// The rename dialog asks its page: the list's folder (out: a TEMPLATES_PATH_CHARS buffer); the
// page's type (out: uint32_t).
const uint32_t TEMPLATES_RENAME_NOTIFY_GET_PATH = 6;
const uint32_t TEMPLATES_RENAME_NOTIFY_GET_TYPE = 7;

// Create parameter: the type (uint32_t*) whose page shows first; ACCOUNT_TEMPLATE_TYPES shows skills.
uint32_t TemplatesManageProc(const FrameMsgHdr* hdr, void* data, void* result);
// A page; create parameter: the type (uint32_t*).
uint32_t TemplatesManagePageProc(const FrameMsgHdr* hdr, void* data, void* result);
// The rename dialog, a child of a page; create parameter: the template id (uint32_t*).
uint32_t TemplatesRenameProc(const FrameMsgHdr* hdr, void* data, void* result);
