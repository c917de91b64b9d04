// The objectives text of a quest: lines, each opened by a marker, "{s}" for an open objective or
// "{sc}" for a completed one, in any case. The quest's details page splits the decoded text into
// the lines it shows.
#pragma once

#include <cstdint>

struct QuestObjectiveLine {
    const wchar_t* text;  // not terminated: `length` characters of the parsed text
    uint32_t length;      // never 0
    bool completed;
};

// Calls `onLine` for each line of `text` in order. Text before the first marker is an open line;
// a '{' that starts no marker still starts a new line, which keeps the '{'.
typedef void (*QuestObjectiveLineFunc)(const QuestObjectiveLine& line, void* user);
void QuestObjectivesParse(const wchar_t* text, QuestObjectiveLineFunc onLine, void* user);
