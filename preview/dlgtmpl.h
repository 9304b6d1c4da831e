// Reading a dialog template from a foreign module: its window classes, and
// a writable copy that can be shown as a top-level dialog.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What a dialog template names, read with every length checked.
struct DIALOGTEMPLATEINFO {
    BOOL extended;                     // DLGTEMPLATEEX
    DWORD style;
    DWORD styleOffset;                 // byte offset of the style in the template
    std::wstring caption;
    std::wstring dialogClass;          // empty: the standard dialog class
    std::vector<std::wstring> classes; // each control's class, ordinals as names
};

// Parses size bytes of a template. FALSE with ERROR_INVALID_DATA when the
// template is damaged (truncated, no terminators).
BOOL ReadDialogTemplate(const BYTE *data, DWORD size, DIALOGTEMPLATEINFO *info);

// The classes among info's that no module of this process has registered,
// each named once.
std::vector<std::wstring> FindMissingClasses(const DIALOGTEMPLATEINFO &info);

// A copy of the template, zero-padded and DWORD aligned, shown as a
// top-level dialog: a child template (a property sheet page, a control
// dialog) becomes a popup with a caption and system menu, and nothing
// starts disabled.
std::vector<BYTE> MakeTopLevelTemplate(const BYTE *data, DWORD size, const DIALOGTEMPLATEINFO &info);
