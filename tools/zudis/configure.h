// zudis configure and zudis configured: the configured display set and
// shown from the command line, for systems without the configuration dialog.
#pragma once

#include <string>
#include <vector>

namespace zudis {

// Makes one display the configured display (ZuDis2Conf): args are TYPE
// (an installed type's number or name, or a .zudis file of an installed
// type, or "none" for no display) and the options --distance MM,
// --centering F and --at X,Y. Returns the exit status.
int Configure(const std::vector<std::string> &args);

// Prints the configured displays as the library reads them.
int Configured();

}  // namespace zudis
