// The configuration dialog's texts: its error messages with the contact
// inserted, the message drawn instead of the schematic, the default help
// file beside the library and the help topic of each control.
#pragma once

#include <cstddef>

#include "ZuSdk.h"
#include "dialogs/dialog_state.h"

namespace zu {

// Error messages; "%s" stands for the contact.
constexpr const char kReadMessage[] =
    "Cannot read display configuration!\n\nThe 3D display management is maybe not installed or "
    "corrupted?\n\nPlease contact %s for help.";
constexpr const char kPaintMessage[] =
    "Cannot paint schematic of display configuration!\n\nPlease contact %s for help.";
constexpr const char kSaveMessage[] =
    "Cannot save the 3D display settings!\n(administrator privileges are needed here?)\n\n"
    "Please contact %s for help.";
constexpr const char kCalibrationMessage[] =
    "Cannot show window for 3D display calibration!\n\nPlease contact %s for help.";

constexpr const char kDefaultTitle[] = "3D Display Configuration";
constexpr const char kDefaultContact[] = "support";

// Writes format into errorMessage with each "%s" replaced by contact, cut to
// fit the field with its terminator.
void SetErrorMessage(DisplayDialogState *state, const char *format);

// Fills an empty text field with an ASCII default.
void DefaultText(ZuWChar *field, const char *text);

// The library's own help file for the dialog: modulePath (the library's file
// name, null when it could not be read) with everything from its last
// backslash replaced by "\ZuSdk.chm::/ZuDisDlg.html". Left empty when there
// is no backslash or too little room behind it in the field.
void DefaultHelpPath(ZuWChar helpPath[kDialogHelpPathUnits], const ZuWChar *modulePath);

// The help topic of a control of the dialog, null for none.
const ZuWChar *ConfigHelpTopic(int controlId);

// The text shown instead of the schematic while no location is found: the
// type's required video mode, or a request to choose a type when info is
// null.
void LocationHint(char *text, size_t size, const DisplayInfo *info);

}  // namespace zu
