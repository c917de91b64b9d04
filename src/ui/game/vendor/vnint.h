// What the vendor window's files share among themselves.
#pragma once

// The log severity of server data the vendor pages skip.
const int VN_LOG_WARNING = 2;
