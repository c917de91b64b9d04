// The rows of the template list (templateslist.h).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// Row codes: folder rows 2 x folder id (the parent row 0), template rows 2 x template id + 1.
inline uint32_t ITemplatesFolderCode(uint32_t dirId) {
    return dirId * 2;
}
inline uint32_t ITemplatesTemplateCode(uint32_t templateId) {
    return templateId * 2 + 1;
}

// Row messages besides the frame list's selection pair: 1 for folder rows (result uint32_t);
// the row's full name (result const wchar_t*); a template row's refused flag (result uint32_t);
// a template row's target (data: the agent in the pointer).
const uint32_t ITEMPLATES_ROW_MSG_IS_FOLDER = 72;
const uint32_t ITEMPLATES_ROW_MSG_GET_NAME = 73;
const uint32_t ITEMPLATES_ROW_MSG_IS_REFUSED = 74;
const uint32_t ITEMPLATES_ROW_MSG_SET_TARGET = 75;

// A row tells the list it was activated (a double click) with this notification.
const uint32_t ITEMPLATES_ROW_NOTIFY_ACTIVATE = 8;
// A template row whose refused flag changed.
const uint32_t ITEMPLATES_ROW_NOTIFY_REFUSED_CHANGED = 9;

// Create parameters: the folder id (0 for the parent row); {template id, target}.
struct ITemplatesTemplateRowCreate {
    uint32_t templateId;
    uint32_t target;
};
uint32_t ITemplatesFolderRowProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t ITemplatesTemplateRowProc(const FrameMsgHdr* hdr, void* data, void* result);

// The frame-list sort handler over two rows.
uint32_t ITemplatesRowSortHandler(uint32_t frameA, uint32_t frameB);

// The rows' three icons, open while a template list exists.
HFrameImageList ITemplatesRowIcons();
