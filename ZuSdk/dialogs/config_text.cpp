// The configuration dialog's texts (see config_text.h).
#include "dialogs/config_text.h"

#include <cstdio>

#include "resource.h"

namespace zu {

namespace {

// Assembles the dialog's texts unit by unit into fixed-size fields, widening ASCII as it copies.
// SetErrorMessage and DefaultText write into fields of the dialog state, and DefaultHelpPath joins
// the library's folder with the name below. ConfigHelpTopic hands out constant strings that stay
// valid for good, while LocationHint formats plain char text into the caller's buffer.
constexpr ZuWChar kHelpFile[] = {'\\', 'Z', 'u', 'S', 'd', 'k', '.', 'c', 'h', 'm', ':', ':',
                                 '/',  'Z', 'u', 'D', 'i', 's', 'D', 'l', 'g', '.', 'h', 't',
                                 'm',  'l', 0};
// The library's file name must leave this many units of the field from its
// last backslash on.
constexpr size_t kHelpFileRoom = 33;

constexpr ZuWChar kTopicSelectType[] = {'#', 'S', 'e', 'l', 'e', 'c', 't',
                                        'T', 'y', 'p', 'e', 0};
constexpr ZuWChar kTopicSelectLocation[] = {'#', 'S', 'e', 'l', 'e', 'c', 't', 'L',
                                            'o', 'c', 'a', 't', 'i', 'o', 'n', 0};
constexpr ZuWChar kTopicCalibrate[] = {'#', 'C', 'a', 'l', 'i', 'b', 'r', 'a', 't', 'e', 0};

}  // namespace

// Only "%s" is special; any other "%" is copied as it stands. The inserted contact is not scanned
// again, so a "%s" inside it stays literal.
void SetErrorMessage(DisplayDialogState *state, const char *format)
{
    ZuWChar *out = state->errorMessage;
    const size_t last = kDialogErrorUnits - 1;
    size_t n = 0;
    for (const char *f = format; *f != '\0' && n < last; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            for (const ZuWChar *c = state->contact; *c != 0 && n < last; ++c)
                out[n++] = *c;
            // Steps onto the "s"; the loop's own increment then passes it.
            ++f;
        } else {
            // The cast keeps bytes from 0x80 up from being sign-extended into wrong wide units.
            out[n++] = static_cast<unsigned char>(*f);
        }
    }
    out[n] = 0;
}

// Does not check the field's size, so the default must fit: kDefaultTitle needs 25 units of 100.
void DefaultText(ZuWChar *field, const char *text)
{
    if (field[0] != 0)
        return;
    size_t n = 0;
    for (; text[n] != '\0'; ++n)
        field[n] = static_cast<unsigned char>(text[n]);
    field[n] = 0;
}

void DefaultHelpPath(ZuWChar helpPath[kDialogHelpPathUnits], const ZuWChar *modulePath)
{
    helpPath[0] = 0;
    if (modulePath == nullptr)
        return;
    size_t length = 0;
    // The limit stops the scan at 299 units, so a longer path is searched only in its first part.
    while (length < kDialogHelpPathUnits - 1 && modulePath[length] != 0)
        ++length;
    size_t slash = length;
    for (size_t i = length; i-- > 0;) {
        if (modulePath[i] == '\\') {
            slash = i;
            break;
        }
    }
    // A slash equal to length means no backslash was found. The name takes 27 units with its
    // terminator, so the 33 required leave a margin; the last accepted position is 267.
    if (slash == length || kDialogHelpPathUnits - slash < kHelpFileRoom)
        return;
    // Stops before the backslash, since kHelpFile brings its own: "C:\app\Zu.dll" becomes
    // "C:\app\ZuSdk.chm::/ZuDisDlg.html".
    for (size_t i = 0; i < slash; ++i)
        helpPath[i] = modulePath[i];
    for (size_t i = 0; i < sizeof kHelpFile / sizeof kHelpFile[0]; ++i)
        helpPath[slash + i] = kHelpFile[i];  // the terminator included
}

const ZuWChar *ConfigHelpTopic(int controlId)
{
    // A group box and the control it frames share a topic, so help on either opens the same place.
    switch (controlId) {
    case ZU_IDC_TYPE_GROUP:
    case ZU_IDC_TYPE_LIST: return kTopicSelectType;
    case ZU_IDC_LOCATION_GROUP:
    case ZU_IDC_SCHEMATIC: return kTopicSelectLocation;
    case ZU_IDC_CALIBRATE: return kTopicCalibrate;
    }
    return nullptr;
}

void LocationHint(char *text, size_t size, const DisplayInfo *info)
{
    // Tested first because the message below reads the required mode from info.
    if (info == nullptr) {
        std::snprintf(text, size, "\n\n   Please select your 3D display type first...!");
        return;
    }
    std::snprintf(text, size,
                  "This 3D display type requires a resolution of %ux%u pixel at %u Hz!\n\n"
                  "Please change your display settings under Windows!\n\n"
                  "If you use the \"horizontal span\" mode [or \"vertical span\" mode], you must "
                  "double the width [or height] of the required resolution to set.",
                  info->resolutionX, info->resolutionY, info->refreshRate);
}

}  // namespace zu
