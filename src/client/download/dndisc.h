// Installing the content archive from discs: the archive parts of a disc series are copied into
// the content archive one disc after the other, with a window showing the progress and asking for
// each disc. The disc folder is the registry's "CD" value; each disc describes itself in
// "..\CDROM.ini" beside that folder.
#pragma once

#include <cstdint>

// True when the series was copied or there is no disc to install from; false when the player
// closed the window. The content archive must be open.
bool InstallFromDisc();

// The percent shown while copying `copied` of `toCopy` bytes of the disc whose part of the series
// starts at `sectionStart` and holds `sectionBytes` of `seriesBytes`: never above 100.
uint32_t IDiscCopyPercent(uint64_t copied, uint64_t toCopy, uint64_t sectionStart, uint64_t sectionBytes,
                          uint64_t seriesBytes);

// What a disc's description says; zeros where it says nothing usable.
struct DiscDescription {
    uint64_t partBytes;
    uint64_t seriesBytes;
    uint32_t disc;
    uint32_t discCount;
    int32_t chapter;
};

// Reads the description beside the disc folder `discFolder`; false when it cannot be read.
bool IDiscReadDescription(const wchar_t* discFolder, DiscDescription* description);
