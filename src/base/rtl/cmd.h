// The command-line parser: reads a command line against a table of argument definitions and keeps
// the values for the caller to read back by id. Switches start with '-' or '/' and carry boolean,
// integer, unsigned, float or string values; other tokens fill the positional arguments; a token
// starting with '@' names a response file (UTF-16 text with its byte-order mark) whose text is read
// in its place. The program's parameter module builds its one parser here. Handles are closed
// with HandleClose.
//
//     const CmdArgDef defs[] = {{CMD_TYPE_UNSIGNED, L"port", 1}, {CMD_TYPE_BOOL, L"mute", 2}};
//     HCmdParser parser = CmdParserCreate(defs, 2);
//     if (CmdParse(parser, nullptr, ReportError, L"-port=6112 -mute", nullptr))
//         port = uint32_t(CmdGetArgString(parser, 1));
//     HandleClose(parser);
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"

typedef HHandle HCmdParser;

// The access key of HCmdParser handles.
const uint32_t CMD_HANDLE_KEY = HandleKey("cmd");

// --- Definition flags ---

// Bits 0-7, the kind: a named switch, a required positional argument; any other kind is an
// optional positional argument. Positional arguments have no name.
const uint32_t CMD_KIND_MASK = 0xFF;
const uint32_t CMD_KIND_SWITCH = 0;
const uint32_t CMD_KIND_OPTIONAL = 1;
const uint32_t CMD_KIND_REQUIRED = 2;

// Bits 8-15, the type of the value.
const uint32_t CMD_TYPE_MASK = 0xFF00;
const uint32_t CMD_TYPE_BOOL = 0x000;
const uint32_t CMD_TYPE_FLOAT = 0x100;
const uint32_t CMD_TYPE_INT = 0x200;
const uint32_t CMD_TYPE_STRING = 0x300;
const uint32_t CMD_TYPE_UNSIGNED = 0x400;

// A boolean that is 1 until the command line says otherwise.
const uint32_t CMD_DEFAULT_TRUE = 0x20000;

// The switch name is matched with case; otherwise A-Z match either case.
const uint32_t CMD_CASE_SENSITIVE = 0x1000000;

// One argument the parser knows.
struct CmdArgDef {
    uint32_t flags;        // CMD_KIND_, CMD_TYPE_ and the other CMD_ bits above
    const wchar_t* name;   // the switch without its '-' or '/'; null for a positional argument
    uint32_t id;           // by which the caller reads the value back
};

// --- Errors, as the error procedure receives them ---

const uint32_t CMD_ERROR_INVALID_ARG = 0;    // "Invalid argument: %s" (the unmatched switch text)
const uint32_t CMD_ERROR_INVALID_FILE = 1;   // "Invalid file: %s" (the response file)
const uint32_t CMD_ERROR_INVALID_VALUE = 2;  // "Argument %s invalid value: %s" (the name, the value)
const uint32_t CMD_ERROR_TOO_FEW_ARGS = 3;   // "Too few arguments"
const uint32_t CMD_ERROR_TOO_MANY_ARGS = 4;  // "Too many arguments: %s" (the extra token)
const uint32_t CMD_ERRORS = 5;

// Asked about a positional token beyond the defined ones; answers whether it took the token.
typedef bool (*CmdExtraProc)(const wchar_t* text, void* userData);

// Receives each error: the formatted message, the CMD_ERROR_ code and the texts the message names
// (empty when it names none).
typedef void (*CmdErrorProc)(const wchar_t* message, uint32_t code, const wchar_t* argument, const wchar_t* value,
                             void* userData);

// --- Parsing ---

// A new parser over copies of `count` definitions, each value at its default (booleans 0, or 1
// with CMD_DEFAULT_TRUE; numbers 0; strings empty). A positional definition with a name or an
// unknown type is a fatal assertion.
HCmdParser CmdParserCreate(const CmdArgDef* defs, uint32_t count);

// Parses `commandLine`, or the process's own command line after the program name when it is null,
// into the parser's values. Errors go to `errorProc` (may be null). A positional token beyond the
// defined ones goes to `extraProc` (may be null), or is an error. Parsing stops at an unknown
// switch, an unreadable response file or a surplus token; a bad value is reported and skipped.
// Answers true when no error was reported.
bool CmdParse(HCmdParser parser, CmdExtraProc extraProc, CmdErrorProc errorProc, const wchar_t* commandLine,
              void* userData);

// The value word of the argument `id`: 0 or 1 for a boolean, the integer, the float's bits, or for
// a string a `const wchar_t*` that stays valid while the parser lives and the value is not parsed
// again. An unknown id is a fatal assertion.
uintptr_t CmdGetArgString(HCmdParser parser, uint32_t id);
