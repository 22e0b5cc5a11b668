#include "sample_display.h"

#include "display_choice.h"

namespace zi {

// ZI_SAMPLE_DISPLAY is relative to the executable's folder ("/" separated).
std::string SampleDisplayPath()
{
    std::string folder = zutool::ExecutableFolder();
    return folder.empty() ? folder : folder + ZI_SAMPLE_DISPLAY;
}

}  // namespace zi
