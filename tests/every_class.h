// A dialog with one control of every class the library takes over, filled
// with a little content, for the soak and fault tests and the benchmark.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "glasstest.h"
#include "leakcount.h"

namespace everyclass {

// A row describes one dialog control. Specs turns the rows into ControlSpec entries,
// CreateDialogWithEveryClass builds the dialog from them, and FillContent then finds the controls
// again by id, so the table, the ids and FillContent have to change together. A null text makes a
// control without one.
struct ClassControl {
    const wchar_t *className;
    const wchar_t *text;
    DWORD style;
    short x, y, cx, cy;  // dialog units
    WORD id;
};

// One row per renderer; the ids are the rows' positions plus kFirstId.
const WORD kFirstId = 400;
// FillContent and kAnimateRow address rows by number, so a new row belongs at the end. For
// example, kFirstId + 5 is 405, the list box; renumbering the rows would send its strings to
// another class.
const ClassControl kControls[] = {
    {L"Button", L"Push", BS_PUSHBUTTON, 4, 4, 60, 14, kFirstId + 0},
    {L"Static", L"Static text", SS_LEFT, 4, 22, 60, 10, kFirstId + 1},
    {L"Edit", L"Edit text", WS_BORDER | ES_AUTOHSCROLL, 4, 36, 60, 12, kFirstId + 2},
    {L"ComboBox", NULL, CBS_DROPDOWN | WS_VSCROLL, 4, 52, 60, 60, kFirstId + 3},
    {L"ComboBoxEx32", NULL, CBS_DROPDOWN, 4, 70, 60, 60, kFirstId + 4},
    {L"ListBox", NULL, WS_BORDER | LBS_NOTIFY, 70, 4, 60, 40, kFirstId + 5},
    {L"SysListView32", NULL, LVS_REPORT | WS_BORDER, 70, 48, 60, 40, kFirstId + 6},
    {L"SysHeader32", NULL, HDS_BUTTONS, 70, 92, 60, 10, kFirstId + 7},
    {L"SysTreeView32", NULL, TVS_HASLINES | TVS_HASBUTTONS | WS_BORDER, 136, 4, 60, 40, kFirstId + 8},
    {L"msctls_trackbar32", NULL, TBS_AUTOTICKS, 136, 48, 60, 16, kFirstId + 9},
    {L"msctls_updown32", NULL, 0, 136, 68, 10, 14, kFirstId + 10},
    {L"msctls_progress32", NULL, 0, 136, 86, 60, 8, kFirstId + 11},
    {L"SysDateTimePick32", NULL, 0, 4, 88, 60, 12, kFirstId + 12},
    {L"SysIPAddress32", NULL, 0, 4, 104, 60, 12, kFirstId + 13},
    {L"SysAnimate32", NULL, ACS_TRANSPARENT, 136, 100, 60, 30, kFirstId + 14},
};
const size_t kControlCount = sizeof(kControls) / sizeof(kControls[0]);
// Has to follow the SysAnimate32 row if that row moves, since the animation tests take both its
// style and its id from here.
const size_t kAnimateRow = 14;

// Two check boxes and a radio button join the push button: the button
// renderer draws them itself.
inline std::vector<glasstest::ControlSpec> Specs(bool withExtraButtons = true)
{
    std::vector<glasstest::ControlSpec> specs;
    // Each table row gets WS_TABSTOP added to its own style; the extra buttons below do not.
    for (const ClassControl &c : kControls)
        specs.push_back({c.className, c.text, c.style | WS_TABSTOP, 0, c.x, c.y, c.cx, c.cy, c.id});
    // Ids 420 to 422 keep clear of the table's 400 to 414, which leaves five free for more rows.
    if (withExtraButtons) {
        specs.push_back({L"Button", L"Check", BS_AUTOCHECKBOX, 0, 70, 104, 60, 10, WORD(kFirstId + 20)});
        specs.push_back({L"Button", L"Radio", BS_AUTORADIOBUTTON, 0, 70, 116, 60, 10, WORD(kFirstId + 21)});
        specs.push_back({L"Button", L"Group", BS_GROUPBOX, 0, 200, 4, 40, 40, WORD(kFirstId + 22)});
    }
    return specs;
}

// Large enough, in dialog units, for the outermost controls: the group box ends at 200 + 40 = 240
// across and the animation at 100 + 30 = 130 down.
inline glasstest::DialogSpec DialogSize()
{
    glasstest::DialogSpec spec;
    spec.cx = 250;
    spec.cy = 140;
    return spec;
}

// Items, columns and ranges, so that every control has something to paint.
inline void FillContent(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kFirstId + 5);
    for (const wchar_t *item : {L"Alpha", L"Beta", L"Gamma", L"Delta"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    HWND combo = GetDlgItem(dialog, kFirstId + 3);
    for (const wchar_t *item : {L"One", L"Two"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Selects "One", so the closed combo box has text to paint.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);

    HWND view = GetDlgItem(dialog, kFirstId + 6);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 60;
    column.pszText = const_cast<LPWSTR>(L"Name");
    // A report view shows its items under columns, so the column goes in before the items.
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < 3; i++) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(i == 0 ? L"First" : i == 1 ? L"Second" : L"Third");
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }

    HWND header = GetDlgItem(dialog, kFirstId + 7);
    HDITEMW headerItem = {};
    headerItem.mask = HDI_TEXT | HDI_WIDTH;
    headerItem.cxy = 50;
    headerItem.pszText = const_cast<LPWSTR>(L"Column");
    SendMessageW(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&headerItem));

    HWND tree = GetDlgItem(dialog, kFirstId + 8);
    // Zeroed, so hParent is null and the first insertion makes a top-level item.
    TVINSERTSTRUCTW insert = {};
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(L"Root");
    HTREEITEM root = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // The structure is used again: the mask and TVI_LAST stay, only the parent and the text
    // change.
    insert.hParent = root;
    insert.item.pszText = const_cast<LPWSTR>(L"Leaf");
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    // Expanding waits until the leaf exists, because an item without children has nothing to open.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));

    HWND trackbar = GetDlgItem(dialog, kFirstId + 9);
    // The range is set before the position, so that 4 is placed on a scale of 0 to 10.
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 4);
    HWND progress = GetDlgItem(dialog, kFirstId + 11);
    // No range is set here, so 40 counts against the control's default range of 0 to 100.
    SendMessageW(progress, PBM_SETPOS, 40, 0);
    SendMessageW(GetDlgItem(dialog, kFirstId + 13), IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 0, 1));
}

inline HWND CreateDialogWithEveryClass(DLGPROC dialogProc = NULL)
{
    HWND dialog = glasstest::CreateTestDialog(Specs(), DialogSize(), dialogProc);
    // If creation failed there is nothing to fill, and the caller gets the null handle.
    if (dialog)
        FillContent(dialog);
    return dialog;
}

inline void DrainMessages() { glasstest::DrainQueue(); }

// The demo program's clip (resource 130 of vitrelle.exe, built beside the
// test programs), opened from the program loaded as a data file.
const WORD kDemoClip = 130;

inline HMODULE DemoModule()
{
    // Loaded once and kept until the process ends. A failed load leaves null here, so the next
    // call tries again.
    static HMODULE module;
    if (!module) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(NULL, self, MAX_PATH);
        std::wstring path(self);
        // Keeps everything up to the last backslash: C:\build\tests\a.exe becomes
        // C:\build\tests\..\demo\vitrelle.exe.
        path = path.substr(0, path.find_last_of(L'\\') + 1) + L"..\\demo\\vitrelle.exe";
        module = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    return module;
}

// One repaint of a window and its children, the posted follow-ups included.
inline void Repaint(HWND window)
{
    // RDW_UPDATENOW makes the windows paint before the call returns; messages posted by that
    // painting are still queued then, and DrainMessages handles them.
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DrainMessages();
}

}  // namespace everyclass
