// What the template files share among themselves.
#pragma once

// The severity of a log line about data from outside that was passed over.
const int TEMPLATES_LOG_WARNING = 2;
