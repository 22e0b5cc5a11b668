/* zuconfig: opens the 3D display configuration dialog, as a host program
 * offers it to its users, and prints what was stored.
 *
 *   zuconfig [CONTACT]
 *
 * CONTACT is whom the dialog's error messages tell the user to contact
 * (default: "support"). Exit status 0 when the dialog saved the display, 1
 * otherwise (the error dialog has then told the user why), 2 for a command
 * line it does not take. */
#include <stdio.h>
#include <string.h>

#include "ZuSdk.h"

static const char kHelp[] =
    "usage: zuconfig [CONTACT]\n"
    "Opens the 3D display configuration dialog: the user picks the display's\n"
    "type and where it sits, may calibrate it, and closing the dialog stores it\n"
    "as the configured display (the setting ZuSdk\\DisplayDev), which zuconfig\n"
    "then prints. CONTACT is whom error messages name (default: support).\n"
    "The dialog needs Windows. Elsewhere set the configured display with\n"
    "  zudis configure TYPE [--distance MM] [--centering F] [--at X,Y]\n"
    "and show it with 'zudis configured'.\n";

int main(int argc, char **argv)
{
    DisplayDialogParamsA params;
    char stored[2048];
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kHelp, stdout);
        return 0;
    }
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("zuconfig %s\n", ZUCONFIG_VERSION);
        return 0;
    }
    if (argc > 2 || (argc > 1 && argv[1][0] == '-')) {
        fprintf(stderr, "zuconfig: %s\nRun 'zuconfig --help' for the usage.\n",
                argc > 2 ? "give at most one CONTACT" : "unknown option");
        return 2;
    }
    memset(&params, 0, sizeof params);
    if (argc > 1)
        strncpy(params.contact, argv[1], sizeof params.contact - 1);
    if (!ZuDisDlgA(&params)) {
#if defined(_WIN32)
        fprintf(stderr, "zuconfig: the display was not configured\n");
#else
        fprintf(stderr,
                "zuconfig: the configuration dialog needs Windows; nothing was configured.\n"
                "Set the configured display with: zudis configure TYPE [--distance MM] "
                "[--centering F] [--at X,Y]\n"
                "and show it with: zudis configured\n");
#endif
        return 1;
    }
    if (ZuCfgGet("ZuSdk\\DisplayDev", stored, sizeof stored))
        printf("ZuSdk\\DisplayDev = %s\n", stored);
    return 0;
}
