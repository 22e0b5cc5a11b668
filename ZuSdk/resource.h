// Resource and control ids shared by ZuSdk.rc and the dialog code. Plain
// macros, so that the resource compiler reads this header too.
#pragma once

// Dialog templates and the bitmap.
#define ZU_IDD_CONFIG 103        // the configuration dialog
#define ZU_IDD_CALIBRATION 104   // the full-screen calibration window
#define ZU_IDD_ERROR 105         // the error dialog
#define ZU_IDB_ERROR 106         // the error dialog's picture

// Controls of the configuration dialog.
#define ZU_IDC_TYPE_GROUP 1001       // group box around the type list
#define ZU_IDC_TYPE_LIST 1002        // list of the installed display types
#define ZU_IDC_LOCATION_GROUP 1003   // group box around the schematic
#define ZU_IDC_SCHEMATIC 1004        // hidden static marking the schematic
#define ZU_IDC_CALIBRATE 1005        // opens the calibration window

// Controls of the error dialog.
#define ZU_IDC_ERROR_MESSAGE 1006   // the caller's message
#define ZU_IDC_ERROR_DETAILS 1007   // the thread's trace
#define ZU_IDC_ERROR_COPY 1008      // copies the report to the clipboard
