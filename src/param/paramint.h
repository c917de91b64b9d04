// The parameter module's inner layer, for its tests: the parse of a given command line.
#pragma once

// Parses `commandLine` (the parameters only, without the program name), or the process's own
// command line when it is null, and copies every option of the table into the parameters: an
// option not given is stored as off, empty or 0. Runs whether or not a parse ran before.
void IParamParseCommandLine(const wchar_t* commandLine);
