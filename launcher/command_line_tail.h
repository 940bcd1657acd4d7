#pragma once

namespace vornik::launcher {

// The part of a process's command line after its program name and the separators that follow
// it, unchanged. The program name is a run of characters above 0x20 in which a double quote
// opens or closes a quoted section, inside which every character belongs to the name. A null
// command line gives an empty tail.
const char16_t* CommandLineTail(const char16_t* commandLine);

}  // namespace vornik::launcher
