// Command-line parameters: the process's command line turned once, at start-up, into a fixed table
// of numbered flags, strings and unsigned values that any module reads by id at any time. Start-up
// calls ParamParseCommandLine before anything reads a parameter; a parameter the command line did
// not give reads as off, empty or 0.
#pragma once

#include <cstdint>

// --- Parameter ids: one number space in three ranges ---

const uint32_t PARAM_FLAG_FIRST = 0;
const uint32_t PARAM_FLAGS = 36;
const uint32_t PARAM_STRING_FIRST = 36;
const uint32_t PARAM_STRINGS = 12;
const uint32_t PARAM_VALUE_FIRST = 48;
const uint32_t PARAM_VALUES = 4;

// Characters of a stored string, terminator included.
const uint32_t PARAM_STRING_CHARS = 260;

// Flags, each named after its option. Ids of the range that no option names stay off.
const uint32_t PARAM_FLAG_BMP = 1;
const uint32_t PARAM_FLAG_DIAG = 3;
const uint32_t PARAM_FLAG_DSOUND = 4;
const uint32_t PARAM_FLAG_IMAGE = 5;
const uint32_t PARAM_FLAG_NOFQDN = 7;
const uint32_t PARAM_FLAG_FQDN = 8;
const uint32_t PARAM_FLAG_LODFULL = 11;
const uint32_t PARAM_FLAG_MUTE = 14;
const uint32_t PARAM_FLAG_NOSHADERS = 17;
const uint32_t PARAM_FLAG_NOSOUND = 18;
const uint32_t PARAM_FLAG_NOUI = 19;
const uint32_t PARAM_FLAG_OLDFOV = 20;
const uint32_t PARAM_FLAG_PERF = 21;
const uint32_t PARAM_FLAG_MCE = 23;
const uint32_t PARAM_FLAG_REPAIR = 24;
const uint32_t PARAM_FLAG_RESETMAP = 25;
const uint32_t PARAM_FLAG_SNDASIO = 26;
const uint32_t PARAM_FLAG_SNDFASTBUF = 27;
const uint32_t PARAM_FLAG_SNDWINMM = 28;
const uint32_t PARAM_FLAG_UNINSTALL = 31;
const uint32_t PARAM_FLAG_UPDATE = 32;
const uint32_t PARAM_FLAG_WINDOWED = 33;
const uint32_t PARAM_FLAG_PREFRESETLOCAL = 34;
const uint32_t PARAM_FLAG_EXIT = 35;

// Strings.
const uint32_t PARAM_STRING_AUTHSRV = 37;
const uint32_t PARAM_STRING_CHARACTER = 38;
const uint32_t PARAM_STRING_EMAIL = 39;
const uint32_t PARAM_STRING_MAP = 40;
const uint32_t PARAM_STRING_PASSWORD = 42;
const uint32_t PARAM_STRING_PORTALDLL = 45;
const uint32_t PARAM_STRING_PORTAL = 46;

// Unsigned values.
const uint32_t PARAM_VALUE_PORT = 48;
const uint32_t PARAM_VALUE_FPS = 50;

// Parses the process's own command line into the parameters; later calls do nothing. Malformed
// command lines are not reported: the first argument that is no option of the table ends the
// parse, and the options before it keep their values.
void ParamParseCommandLine();

// The stored word of flag `flag` (PARAM_FLAG_FIRST up to PARAM_FLAGS ids): 0 means off. An id
// outside the range is a fatal assertion.
int32_t ParamGetFlag(uint32_t flag);

// The stored string `string` (PARAM_STRING_FIRST up to PARAM_STRINGS ids), never null, empty when
// not given. An id outside the range is a fatal assertion.
const wchar_t* ParamGetString(uint32_t string);

// The stored unsigned value `value` (PARAM_VALUE_FIRST up to PARAM_VALUES ids). An id outside the
// range is a fatal assertion.
uint32_t ParamGetValue(uint32_t value);

// Stores `value` as flag `flag` and answers true. An id outside the range is a fatal assertion.
bool ParamSetFlag(uint32_t flag, int32_t value);

// Stores `number` as value `value`, as a command line would: for tests only.
void ParamTestSetValue(uint32_t value, uint32_t number);

// Stores a copy of `str` (not null), cut to PARAM_STRING_CHARS - 1 characters, as string `string`
// and answers true. An id outside the range is a fatal assertion.
bool ParamSetString(uint32_t string, const wchar_t* str);
