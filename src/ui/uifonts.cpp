// The fonts, text styles and string files of uiint.h.
#include "base/rtl/log.h"
#include "client/download/dnapi.h"
#include "engine/const/consttext.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "ui/uiint.h"

namespace {

// String files are fetched one at a time, ahead of other content.
const uint32_t UI_TEXT_DOWNLOAD_FLAGS = 0x10;

// The order the text system learns the languages in; the languages without text are left out.
const uint32_t UI_TEXT_FILE_LANGUAGES[] = {LANGUAGE_ENGLISH,
                                           LANGUAGE_KOREAN,
                                           LANGUAGE_FRENCH,
                                           LANGUAGE_GERMAN,
                                           LANGUAGE_ITALIAN,
                                           LANGUAGE_SPANISH,
                                           LANGUAGE_CHINESE_TRADITIONAL,
                                           LANGUAGE_JAPANESE,
                                           LANGUAGE_EXTRA,
                                           LANGUAGE_CHINESE_SIMPLIFIED,
                                           LANGUAGE_POLISH,
                                           LANGUAGE_RUSSIAN};

const uint32_t UI_OPAQUE = 0xFF000000;

void UiTextDownloadFile(uint32_t fileId) {
    DownloadRequestFiles(1, &fileId, UI_TEXT_DOWNLOAD_FLAGS);
}

}  // namespace

void IUiRegisterFonts() {
    // The table gives each range's end, the toolkit wants its last character.
    const ConstFontRange* constRanges = ConstFontGetRanges();
    FrameFontRange ranges[CONST_FONT_RANGES];
    for (uint32_t i = 0; i < CONST_FONT_RANGES; ++i)
        ranges[i] = {constRanges[i].first, constRanges[i].end - 1};
    // A font record's first four words are the toolkit's language, interface size, font index and
    // layout flags; its two sizes the glyph cell.
    for (uint32_t index = 0; index < CONST_FONTS; ++index) {
        const ConstFont& font = *ConstFontGet(index);
        FrameFontRegister(font.family, font.style, font.sizeClass, font.flag, Coord2u(font.size, font.lineSize),
                          CONST_FONT_RANGES, font.file, ranges);
    }
    for (uint32_t index = 0; index < CONST_TEXT_STYLES; ++index) {
        const ConstTextStyle& style = *ConstTextStyleGet(index);
        uint32_t color = UI_OPAQUE | style.red << 16 | style.green << 8 | style.blue;
        FrameTextStyleRegister(style.index, style.font, style.flags, color, style.name);
    }
}

void UiInitTextFiles() {
    TextSetDownloadFunc(UiTextDownloadFile, CONST_STRINGS_PER_FILE);
    for (uint32_t language : UI_TEXT_FILE_LANGUAGES)
        TextSetLanguageFiles(language, CONST_STRING_FILES, ConstTextGetFileIds(language));
}
