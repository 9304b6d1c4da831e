// Exit codes of vitrelle-preview.
#pragma once

#define PREVIEW_EXIT_OK            0  // the dialog was shown and closed
#define PREVIEW_EXIT_USAGE         1  // bad command line or dialog id
#define PREVIEW_EXIT_NO_MODULE     2  // the module cannot be loaded
#define PREVIEW_EXIT_NO_DIALOG     3  // the module has no such dialog
#define PREVIEW_EXIT_CANNOT_CREATE 4  // damaged template, or creation failed
#define PREVIEW_EXIT_UNKNOWN_CLASS 5  // the template names unregistered classes
