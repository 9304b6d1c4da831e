/* The example program's dialog: ids shared by its resources and its code. */
#ifndef GLASS_CONSUMER_H
#define GLASS_CONSUMER_H

#define IDD_CONSUMER   100
#define IDC_NAME       1001
#define IDC_REMEMBER   1002
#define IDC_PROGRESS   1003
#define IDC_LIST       1004
#define IDC_LATE_NOTE  1005

#ifndef RC_INVOKED
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Turns the dialog into glass, then adds a note and hands it over too.
   FALSE, with the last error set, when the library refused. */
BOOL InitGlassDialog(HWND dialog);

#ifdef __cplusplus
}
#endif
#endif

#endif /* GLASS_CONSUMER_H */
