// The localized text system. User-visible text travels through the program as coded strings:
// zero-terminated strings of 16-bit words that name localized strings by id and carry the
// parameters to fill into them (numbers, literal text, further coded strings). Modules build them
// with the encoder below, the constant tables hold their ids and the servers send them; only for
// display are they decoded, asynchronously, into text in the player's language from the string
// files of the archive. All state lives in the calling thread's property context (slot 6).
//
// Word format: 0 ends the string (TERM_FINAL); 1 ends a literal run or a nested parameter
// (TERM_INTERMEDIATE); 2 joins a further item (CONCAT_CODED); 3 opens a literal run
// (CONCAT_LITERAL), whose first word may be 4 (MARKUP_RUN: the program's own markup, never
// quoted); literal characters are 10 and above; 0x101 to 0x10F tag parameters; values
// (ids, numbers, keys) are base-0x7F00 digits d stored as d + 0x100, all but the last carrying
// 0x8000.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <source_location>

#include "base/rtl/array.h"
#include "engine/lang/lang.h"

typedef uint32_t TextId;

// The text id that stands for no text: tables of text ids hold it where an entry has none.
const TextId TEXTSTRS = 100298;

// The text that reads as nothing, which screens show where they have no text of their own, and the
// id a coded string that does not validate becomes: empty by design, never missing.
const TextId TEXT_ID_EMPTY = 1;
const TextId TEXT_ID_INVALID = 0;

const wchar_t TERM_FINAL = 0;
const wchar_t TERM_INTERMEDIATE = 1;
const wchar_t CONCAT_CODED = 2;
const wchar_t CONCAT_LITERAL = 3;
const wchar_t MARKUP_RUN = 4;
const wchar_t STRING_CHAR_FIRST = 10;
const wchar_t WORD_VALUE_BASE = 0x100;
const wchar_t WORD_BIT_MORE = 0x8000;
const uint32_t TEXT_VALUE_RADIX = 0x7F00;

// Parameter types; a parameter's tag word is WORD_VALUE_BASE + its type. A parameter list passed
// to the encoder is pairs (type, value) ended by TEXT_PARAM_END: numeric values are uint32_t,
// literal values zero-terminated wide strings, nested values coded strings.
enum TextParamType : uint32_t {
    TEXT_PARAM_END = 0,
    // Numbers for %num1% to %num6%.
    TEXT_PARAM_NUM1 = 1,
    TEXT_PARAM_NUM2,
    TEXT_PARAM_NUM3,
    TEXT_PARAM_NUM4,
    TEXT_PARAM_NUM5,
    TEXT_PARAM_NUM6,
    // Literal text for %str1% to %str3%.
    TEXT_PARAM_STR1,
    TEXT_PARAM_STR2,
    TEXT_PARAM_STR3,
    // A nested coded string for %str1% to %str3%.
    TEXT_PARAM_SEG1,
    TEXT_PARAM_SEG2,
    TEXT_PARAM_SEG3,
    // Numbers for TextResolveParams, never shown.
    TEXT_PARAM_ID1,
    TEXT_PARAM_ID2,
    TEXT_PARAM_ID3,
    TEXT_PARAM_TYPES
};

// Nested bodies deeper than this do not validate: a string from outside cannot make the readers,
// which recurse into nested parameters, run out of stack.
const uint32_t TEXT_NESTING_MAX = 32;

// --- Encoding -------------------------------------------------------------------------------
// The forms without "To" answer a string in one of the thread's temporary buffers, valid until
// the thread's owner calls TextFlushTempBuffers. Misuse (a null or malformed coded string, a
// buffer that does not end a string) is a fatal assertion. An id that the secure-string set marks
// is logged and encoded as id 0: such strings are only shown from server strings with their key.

// The coded string of `id` without parameters.
const wchar_t* TextEncode(TextId id);
// The coded string of `id` with the parameter pairs that follow, ended by TEXT_PARAM_END.
const wchar_t* TextEncodeArgs(TextId id, ...);
const wchar_t* TextEncodeArgsV(TextId id, va_list args);

// Empties `buffer` and encodes into it; answers its data, which lives as long as the buffer.
const wchar_t* TextEncodeTo(TArray<wchar_t>* buffer, TextId id);
const wchar_t* TextEncodeArgsTo(TArray<wchar_t>* buffer, TextId id, ...);

// The first item of `coded` (its id and key, without its parameters) with new parameters.
const wchar_t* TextEncodeCodedArgs(const wchar_t* coded, ...);

// Appends an item, an item with parameters, respectively a whole coded string, to `buffer`,
// which is empty or holds a coded string; answers the buffer's data.
const wchar_t* TextAppendTo(TArray<wchar_t>* buffer, TextId id);
const wchar_t* TextAppendArgsTo(TArray<wchar_t>* buffer, TextId id, ...);
const wchar_t* TextAppendCodedTo(TArray<wchar_t>* buffer, const wchar_t* coded);
// Appends `markup`, tags of the program's own such as a colour, to `buffer` as a literal run
// that the decoder does not quote; the markup holds no '[', ']' or '\\'. Answers the buffer's
// data. Strings from outside never carry such a run: TextValidateCoded refuses them.
const wchar_t* TextAppendMarkupTo(TArray<wchar_t>* buffer, const wchar_t* markup);

// A new temporary string: `existing` (a coded string, or empty) followed by the item, the item
// with parameters, respectively the coded string.
const wchar_t* TextConcat(const wchar_t* existing, TextId id);
const wchar_t* TextConcatArgs(const wchar_t* existing, TextId id, ...);
const wchar_t* TextConcatCoded(const wchar_t* existing, const wchar_t* coded);

// Answers the coded string of a numeric parameter's value, or null.
typedef const wchar_t* (*TextResolveFunc)(uint32_t value);

// A temporary copy of `coded` in which every numeric parameter of a type from `low` to `high`
// becomes a nested parameter holding what `resolver` answers for its value (type 10 + type - low),
// or an empty literal (type 7 + type - low) when it answers null. A result that does not validate
// becomes the coded string of id 0.
const wchar_t* TextResolveParams(const wchar_t* coded, uint32_t low, uint32_t high, TextResolveFunc resolver);

// --- Validation -----------------------------------------------------------------------------

// The reader of the coded-string grammar. Each reader takes the position, the end of the range
// (one past the word that should end the string) and the mode: strictly, a malformation is a
// fatal assertion preceded by a dump of the string to the log; leniently it answers null.
class CParser {
public:
    // The position after the word that ended the top-level body: `term` for a string ended by
    // TERM_FINAL exactly at its end, the position after a TERM_INTERMEDIATE for a nested body.
    static const wchar_t* Validate(const wchar_t* data, const wchar_t* term, bool strict);

    // The position after a value, a literal run (its terminator included), a parameter, an item
    // (id and key, not its parameters), respectively a body and its terminator.
    static const wchar_t* ReadValue(const wchar_t* data, const wchar_t* term, bool strict);
    static const wchar_t* ReadLiteral(const wchar_t* data, const wchar_t* term, bool strict);
    static const wchar_t* ReadParam(const wchar_t* data, const wchar_t* term, bool strict);
    static const wchar_t* ReadItem(const wchar_t* data, const wchar_t* term, bool strict);
    static const wchar_t* ReadBody(const wchar_t* data, const wchar_t* term, bool strict, uint32_t depth = 0);
};

// 1 when `text` is a coded string that begins with an item and validates to its terminator, else
// 0: the check for coded strings from the servers or stored by players before anything uses them.
// Leniently, as here, a markup run does not validate: only the program's own strings open tags.
uint32_t TextValidateCoded(const wchar_t* text);

// The first character of `text` that a literal parameter cannot carry (one below
// STRING_CHAR_FIRST), 0 when there is none: the check for server texts before they are encoded.
wchar_t TextLiteralUnfit(const wchar_t* text);

// --- Context, string files and cache ----------------------------------------------------------

// Asks for the archive file `fileId` to be downloaded.
typedef void (*TextDownloadFunc)(uint32_t fileId);

// Sets the download function and the number of string records in each string file.
void TextSetDownloadFunc(TextDownloadFunc func, uint32_t stringsPerFile);

// Gives `language` its `count` string files, file n holding the strings n × strings per file
// onwards; `names` are encoded archive file-id names (or paths) and are copied. Once per language.
void TextSetLanguageFiles(uint32_t language, uint32_t count, const wchar_t* const* names);

// The set of string ids stored encrypted: bit id mod 32 of word id / 32 of `bits`, for ids below
// `count`. The set must outlive the context; a second call must give the same count.
void TextSetSecureStrings(uint32_t count, const uint32_t* bits);

// The language, respectively the player's grammatical gender (1 female), for later decodes.
void TextSetLanguage(uint32_t language);
uint32_t TextGetLanguage();
void TextSetPlayerFemale(uint32_t female);

// Advances the cache by `ms`: drops strings unused for a minute, reads string files that requests
// wait for (asking for missing ones to be downloaded) and serves the waiting decodes.
void TextUpdate(uint32_t ms);

// Takes back every temporary buffer; strings from the temporary forms die with it.
void TextFlushTempBuffers();

// --- Decoding -------------------------------------------------------------------------------

// Receives the decoded text, valid only during the call; an invalid result arrives empty.
typedef void (*TextResultFunc)(void* param, const wchar_t* text);
typedef const void* HTextDecode;

// Starts decoding `coded` (copied at once; it must begin with an item and validate strictly) into
// the current language. `func` is called with `param` and the text once every string it needs has
// arrived, possibly before TextDecode returns. Answers a handle of the request. A string the string
// files hold no text for is reported missing (logmissing.h) as asked for by `caller`.
HTextDecode TextDecode(const wchar_t* coded, TextResultFunc func, void* param,
                       const std::source_location& caller = std::source_location::current());

// Cancels every decode in progress started with `func` and `param`: nothing will be called.
void TextCancelDecode(TextResultFunc func, void* param);

// Decoded text quotes every '<' of literal text for the markup ("<quote=1><"), so that text from
// players never opens a tag. Appends `decoded`, terminated, to `plain` as it reads where no markup
// is read (titles, log lines): each such quote dropped and the character it quotes kept as it is.
void TextAppendPlain(TArray<wchar_t>* plain, const wchar_t* decoded);

// --- Language fix-ups -------------------------------------------------------------------------

// Fix-up languages besides the language numbers: an entry of TEXT_FIXUP_ANY serves every language.
const uint32_t TEXT_FIXUP_ANY = 18;

enum TextFixupType : uint32_t {
    FIXUP_TYPE_BARRIER = 0,
    FIXUP_TYPE_ESCAPE = 1,
    FIXUP_TYPE_GENDER = 2,
    FIXUP_TYPE_PLURAL = 3,
    FIXUP_TYPE_ATTRIBUTE = 4,
    FIXUP_TYPE_ARTICLE = 5,
    FIXUP_TYPE_PARTICLE = 6
};

// Where a tag stands: after a word, at the start of a word, or anywhere (matches both).
enum TextFixupPosition : uint32_t { FIXUP_POS_SUFFIX = 0, FIXUP_POS_PREFIX = 1, FIXUP_POS_ANY = 2 };

// One tag of the fix-up table.
struct TextFixup {
    uint32_t language;
    uint32_t type;
    uint32_t hash;  // StrHashI of the tag's name
    uint32_t position;
};

// The names of the tags the table gives by meaning only, for string texts written for this system.
extern const wchar_t TEXT_FIXUP_NAME_ADDRESSEE_MALE[];
extern const wchar_t TEXT_FIXUP_NAME_ADDRESSEE_FEMALE[];
extern const wchar_t TEXT_FIXUP_NAME_PROPER[];

// The first entry of the table with `hash` that serves `language` (or any) at `position` (or
// anywhere); null when none does.
const TextFixup* TextFixupFind(uint32_t hash, uint32_t language, uint32_t position);

// The fix-up table, for its tests.
const TextFixup* TextTestGetFixups(uint32_t* count);
