// Where the sample display type lies: in the samples folder that the build
// and the install place at a fixed path relative to the tool itself.
#pragma once

#include <string>

namespace zi {

// The sample display file beside this executable's installed data, or an
// empty text when the executable's own path cannot be found.
std::string SampleDisplayPath();

}  // namespace zi
