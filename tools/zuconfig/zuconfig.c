/* zuconfig: opens the 3D display configuration dialog, as a host program
 * offers it to its users, and prints what was stored.
 *
 *   zuconfig [CONTACT]
 *
 * CONTACT is whom the dialog's error messages tell the user to contact
 * (default: "support"). Exit status 0 when the dialog saved the display, 1
 * otherwise (the error dialog has then told the user why). */
#include <stdio.h>
#include <string.h>

#include "ZuSdk.h"

int main(int argc, char **argv)
{
    DisplayDialogParamsA params;
    char stored[2048];
    memset(&params, 0, sizeof params);
    if (argc > 1)
        strncpy(params.contact, argv[1], sizeof params.contact - 1);
    if (!ZuDisDlgA(&params)) {
        fprintf(stderr, "zuconfig: the display was not configured\n");
        return 1;
    }
    if (ZuCfgGet("ZuSdk\\DisplayDev", stored, sizeof stored))
        printf("ZuSdk\\DisplayDev = %s\n", stored);
    return 0;
}
