// The network diagnostic utility, which start-up runs instead of the game with `diag`.
//
// Interim: the utility is not built yet; each function logs its call at debug level.
#pragma once

// The name of the utility's log file in the data folder: "NetworkDiag.log".
const wchar_t* DiagGetLogName();

// Runs the utility's dialog, writing its log to `logPath`.
void DiagRunDialog(const wchar_t* logPath);
