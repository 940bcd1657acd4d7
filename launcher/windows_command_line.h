// Windows command lines as the Microsoft C runtime reads them, for the Linux stand-in layer:
// splitting one into arguments, and quoting arguments into one that splits back unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornik::launcher {

// The program name ends at a blank or tab outside double quotes, which only toggle. In the
// other arguments 2n backslashes before a double quote give n backslashes and the quote
// toggles; 2n+1 give n backslashes and a literal quote; "" inside quotes gives a literal quote;
// other backslashes are literal. An empty command line gives no arguments.
std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view commandLine);

// The inverse of the split for any argument list whose program name holds no double quote
// (one that does loses its quotes). Arguments holding characters up to 0x20 or double quotes
// are quoted.
std::u16string JoinWindowsCommandLine(const std::vector<std::u16string>& args);

}  // namespace vornik::launcher
