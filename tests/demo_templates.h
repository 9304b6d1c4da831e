// The demo's dialog templates as the program must hold them, and a reader
// of classic and extended dialog templates.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "resource.h"

namespace demotest {

// One control: an image static's text is "#<resource id>".
struct TemplateControl {
    // Entries written with -1 share that value, as three controls of the main dialog do, so an
    // entry is identified by its position in the list and not by its id.
    int id;
    // Predefined classes use the spelling that TemplateReader::ClassName() returns for their
    // ordinals, so an expected name and a parsed one can be compared as plain strings.
    const wchar_t *className;
    const wchar_t *text;
    // The tables write these two bits out through CV. Control 1038 has WS_CHILD without
    // WS_VISIBLE, because the placeholder has to start hidden.
    DWORD style;    // WS_CHILD and WS_VISIBLE are added unless noted
    DWORD exStyle;
    // Dialog units as stored in the resource, not pixels; the dialog font decides what they come
    // to on screen.
    short x, y, cx, cy;
};

// The expected side of a comparison, with ParsedDialog as its counterpart. The strings are
// literals that nobody frees. Controls stand in template order, which is also the order in which
// Windows creates them and tabs through them, so moving an entry changes what is expected.
struct TemplateDialog {
    UINT resourceId;
    // Tells which of the two binary layouts the resource must have; TemplateReader finds this out
    // from the first four bytes.
    bool extended;
    DWORD style;
    DWORD exStyle;
    const wchar_t *caption;
    short cx, cy;
    WORD pointSize;
    const wchar_t *font;
    std::vector<TemplateControl> controls;
};

// Both shorthands are undefined again after the tables, so that such short names do not leak into
// the sources that include this header.
#define CV (WS_CHILD | WS_VISIBLE)
// DS_SETFONT belongs here because a template carries its point size and face name only when the
// style asks for a font.
#define DLG_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT)

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. As the function is inline, all sources that include it share one table.
inline const TemplateDialog &MainDialogTemplate()
{
    // Initialisation goes by member order, so the lone number after the styles is exStyle and the
    // last four are the rectangle. The OK button's 0, 15, 7, 52, 14 means no extended style,
    // position (15, 7), size 52 by 14.
    static const TemplateDialog dialog = {
        IDD_VITRELLE_DIALOG, true, DLG_STYLE | WS_VISIBLE, WS_EX_APPWINDOW, L"vitrelle", 319, 324, 8,
        L"MS Sans Serif",
        {
            {1, L"Button", L"OK", CV | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 15, 7, 52, 14},
            {1006, L"Button", L"MonthCal", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 72, 7, 52, 14},
            {1018, L"Button", L"Toggle Aero", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 128, 7, 52, 14},
            {1027, L"SysIPAddress32", L"IPAddress1", CV | WS_TABSTOP, 0, 183, 7, 100, 15},
            {2, L"Button", L"Cancel", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 15, 29, 52, 14},
            {1036, L"Button", L"RichEdit", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 72, 29, 52, 14},
            {1026, L"Button", L"Mixed controls", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 128, 29, 52, 14},
            {1020, L"SysAnimate32", L"Animate1", CV | ACS_TRANSPARENT | WS_TABSTOP, 0, 186, 29, 52, 44},
            {1023, L"msctls_updown32", L"Spin1", CV | UDS_ARROWKEYS, 0, 243, 29, 11, 14},
            {1022, L"msctls_trackbar32", L"Slider2",
             CV | TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE | WS_TABSTOP, 0, 268, 29, 30, 48},
            {1000, L"Button", L"Radio1", CV | BS_AUTORADIOBUTTON, 0, 15, 47, 52, 15},
            {1002, L"Button", L"Radio3", CV | BS_AUTORADIOBUTTON, 0, 72, 47, 52, 15},
            {1025, L"msctls_updown32", L"Spin1", CV | UDS_ARROWKEYS | UDS_HORZ, 0, 242, 47, 22, 12},
            {1001, L"Button", L"Check1", CV | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 15, 63, 49, 10},
            {1014, L"Button", L"Check2", CV | BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 0, 72, 63, 52, 10},
            {1003, L"Button", L"Veryveryverlongtextsdfsdfsdfsdfafasdfasdfas",
             CV | BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP, 0, 15, 73, 165, 10},
            {1016, L"Button", L"Right aligned and vertically centered",
             CV | BS_AUTORADIOBUTTON | BS_RIGHT | BS_VCENTER, 0, 15, 87, 165, 23},
            {1024, L"ScrollBar", L"", CV | SBS_HORZ, 0, 184, 86, 114, 11},
            {-1, L"Button", L"A group box with static controls", CV | BS_GROUPBOX, 0, 15, 110, 165, 73},
            {1021, L"msctls_trackbar32", L"Slider1",
             CV | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE | WS_TABSTOP, 0, 185, 105, 113, 24},
            {1010, L"Static", L"Static 2 with so many words that it spans two lines", CV | SS_LEFT | WS_GROUP, 0,
             22, 120, 106, 20},
            {1008, L"msctls_progress32", L"Progress1", CV | WS_BORDER, 0, 184, 132, 114, 14},
            {1017, L"Static", L"Left aligned", CV | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, 22, 144, 102, 11},
            {1011, L"Static", L"Centered", CV | SS_CENTER | WS_GROUP, 0, 22, 155, 102, 11},
            {1028, L"SysDateTimePick32", L"DateTimePicker1",
             CV | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | WS_TABSTOP, 0, 186, 151, 112, 15},
            {1015, L"Static", L"Right aligned", CV | SS_RIGHT | WS_GROUP, 0, 22, 166, 102, 11},
            {-1, L"Static", L"#128", CV | SS_ICON, 0, 141, 159, 20, 20},
            {1004, L"Edit", L"", CV | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 184, 169, 54, 14},
            {1005, L"Edit", L"", CV | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 0, 244, 169, 54, 14},
            {1012, L"SysListView32", L"List2", CV | LVS_REPORT | WS_BORDER | WS_TABSTOP, 0, 15, 188, 73, 50},
            {1031, L"SysTreeView32", L"Tree1", CV | TVS_HASLINES | WS_BORDER | WS_TABSTOP, 0, 97, 188, 83, 104},
            {1030, L"Edit", L"", CV | ES_AUTOHSCROLL | WS_DISABLED | WS_BORDER | WS_TABSTOP, 0, 184, 189, 114, 14},
            {1019, L"Edit", L"",
             CV | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 184,
             209, 56, 38},
            {1029, L"Edit", L"",
             CV | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_DISABLED |
                 WS_TABSTOP,
             0, 242, 209, 56, 38},
            {1013, L"SysListView32", L"List2", CV | LVS_REPORT | WS_BORDER | WS_TABSTOP, 0, 15, 243, 74, 50},
            {1007, L"ListBox", L"",
             CV | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 184,
             251, 114, 46},
            {1034, L"ComboBoxEx32", L"", CV | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, 15, 302, 165,
             73},
            {1009, L"ComboBox", L"", CV | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, 185, 302, 113, 59},
            {-1, L"Static", L"#129", CV | SS_BITMAP, 0, 139, 120, 32, 30},
        }};
    return dialog;
}

// Control ids repeat from one dialog to the next (1000 and 1001 occur in three of these four), so
// look a control up within its own dialog. The legal notice has NULL as its text: test for that
// before comparing, since a std::wstring must not be built from a null pointer.
inline const std::vector<TemplateDialog> &OtherDialogTemplates()
{
    static const std::vector<TemplateDialog> dialogs = {
        {IDD_ABOUTBOX, false, DLG_STYLE, 0, L"About vitrelle", 235, 55, 8, L"MS Sans Serif",
         {
             {-1, L"Static", L"#128", CV | SS_ICON, 0, 11, 17, 20, 20},
             {-1, L"Static", L"vitrelle Version 1.0", CV | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, 40, 10, 119, 8},
             {-1, L"Static", NULL /* the legal notice */, CV | SS_LEFT | WS_GROUP, 0, 40, 25, 119, 8},
             {1, L"Button", L"OK", CV | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 178, 7, 50, 14},
         }},
        {IDD_MONTHCAL_DIALOG, false, DLG_STYLE, 0, L"How to deal with the month cal control...", 256, 136, 8,
         L"MS Sans Serif",
         {
             {1, L"Button", L"OK", CV | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 199, 7, 50, 14},
             {2, L"Button", L"Cancel", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 199, 24, 50, 14},
             {1032, L"SysMonthCal32", L"MonthCalendar1", CV | MCS_NOTODAY | WS_TABSTOP, 0, 7, 7, 153, 100},
             {1000, L"Button", L"Some translucent radio control", CV | BS_AUTORADIOBUTTON, 0, 7, 119, 122, 10},
             {1001, L"Button", L"Some translucent check box", CV | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 137, 119, 112,
              10},
             {-1, L"Static",
              L"Note that all controls on this dialog box except for the month calendar control are drawn with a "
              L"translucent background.",
              CV | SS_LEFT | WS_GROUP, 0, 170, 52, 79, 55},
         }},
        {IDD_RICHEDIT_DIALOG, true, DLG_STYLE, 0, L"Working with rich edit", 186, 94, 8, L"MS Sans Serif",
         {
             {1, L"Button", L"OK", CV | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 129, 7, 50, 14},
             {2, L"Button", L"Cancel", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 129, 24, 50, 14},
             {1001, L"Button", L"Check1", CV | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 138, 66, 41, 10},
             {1000, L"Button", L"Radio1", CV | BS_AUTORADIOBUTTON, 0, 140, 48, 39, 10},
             {1035, L"RICHEDIT", L"", CV | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
              WS_EX_TRANSPARENT, 7, 7, 100, 80},
         }},
        {IDD_MIXED_DIALOG, false, DLG_STYLE, 0, L"Dialog with mixed controls", 282, 138, 8, L"MS Sans Serif",
         {
             {1041, L"Static",
              L"This static control is rendered on Aero Glass, followed by controls that are rendered inside the "
              L"area occupied by the placeholder control on battleship grey background:",
              CV | SS_LEFT | WS_GROUP, 0, 7, 7, 268, 17},
             {1038, L"Button", L"I am an invisible placeholder", WS_CHILD | BS_GROUPBOX, 0, 21, 27, 239, 46},
             {-1, L"Static", L"X:", CV | SS_RIGHT | WS_GROUP, 0, 24, 38, 25, 8},
             {1004, L"Edit", L"", CV | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 60, 35, 55, 14},
             {-1, L"Static", L"Y:", CV | SS_RIGHT | WS_GROUP, 0, 24, 57, 25, 8},
             {1005, L"Edit", L"", CV | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 60, 54, 55, 14},
             {1000, L"Button", L"Foo", CV | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 141, 37, 28, 10},
             {1002, L"Button", L"Bar", CV | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 141, 51, 27, 10},
             {-1, L"Static", L"#128", CV | SS_ICON, 0, 204, 37, 21, 20},
             {1039, L"Static", L"And now this static and other controls are rendered again on Aero Glass:",
              CV | SS_LEFT | WS_GROUP, 0, 7, 79, 253, 8},
             {1003, L"Button", L"Foo", CV | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 19, 96, 28, 10},
             {1006, L"Button", L"Bar", CV | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 59, 96, 34, 10},
             {1001, L"Button", L"Never again ask me such dumb questions", CV | BS_AUTOCHECKBOX | WS_TABSTOP, 0,
              130, 96, 145, 10},
             {1040, L"Static", L"#128", CV | SS_ICON, 0, 19, 111, 21, 20},
             {1, L"Button", L"OK", CV | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 172, 117, 47, 14},
             {2, L"Button", L"Cancel", CV | BS_PUSHBUTTON | WS_TABSTOP, 0, 224, 117, 51, 14},
         }},
    };
    return dialogs;
}

#undef CV
#undef DLG_STYLE

// ---- Reading a template from the resources -------------------------------
struct ParsedControl {
    int id;
    std::wstring className;
    // An ordinal arrives here as "#128", the same form the expected tables use for icons and
    // bitmaps. Literal text of that spelling would look no different.
    std::wstring text;
    DWORD style, exStyle;
    short x, y, cx, cy;
};

// The defaults matter: a classic template has no weight, italic or charset, and one without a font
// leaves the point size and face name untouched as well. Pass a fresh object to Read(), which
// appends to controls without emptying it first; leftovers would make the final count check fail.
struct ParsedDialog {
    bool extended = false;
    DWORD style = 0, exStyle = 0;
    std::wstring caption;
    short cx = 0, cy = 0;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring font;
    std::vector<ParsedControl> controls;
};

// A cursor that walks the template once from front to back. Reads beyond the end yield zero
// instead of touching memory, and Word() still moves the cursor, so Read() can leave error checks
// to the end and compare positions there.
class TemplateReader {
public:
    // The bytes are borrowed, not copied, and must stay valid until Read() returns. The size is in
    // bytes.
    TemplateReader(const BYTE *data, size_t size) : m_p(data), m_end(data + size) {}

    // Returns true when all counted controls were read without running past the end. On false the
    // dialog may be partly filled. The cursor is not rewound, so use one reader for one call.
    bool Read(ParsedDialog *dialog)
    {
        // Kept for two purposes: going back when the template turns out to be classic, and as the
        // base for aligning the controls.
        const BYTE *start = m_p;
        WORD version = Word(), signature = Word();
        // An extended template begins with the bytes 01 00 FF FF, read here as the words 1 and
        // 0xFFFF. In a classic one the same four bytes are the style.
        dialog->extended = version == 1 && signature == 0xFFFF;
        WORD count;
        if (dialog->extended) {
            // Unused, but it has to be consumed. Note that extended templates store exStyle before
            // style, and classic ones the other way round; the controls below follow the same
            // rule.
            Dword();  // help id
            dialog->exStyle = Dword();
            dialog->style = Dword();
        } else {
            m_p = start;
            dialog->style = Dword();
            dialog->exStyle = Dword();
        }
        count = Word();
        // The dialog's x and y, which are dropped.
        Word();
        Word();
        dialog->cx = short(Word());
        dialog->cy = short(Word());
        // Menu and class vary in length, so the caption can be found only by reading through both.
        SzOrOrd();  // menu
        SzOrOrd();  // class
        dialog->caption = SzOrOrd();
        // Without a font these fields are absent, and reading them anyway would swallow the start
        // of the first control.
        if (dialog->style & (DS_SETFONT | DS_SHELLFONT)) {
            dialog->pointSize = Word();
            if (dialog->extended) {
                dialog->weight = Word();
                dialog->italic = Byte();
                dialog->charset = Byte();
            }
            dialog->font = SzOrOrd();
        }
        // The position check ends the loop early when the data is cut short, however large the
        // stored count is.
        for (WORD i = 0; i < count && m_p < m_end; i++) {
            // Controls start on a four-byte boundary counted from the template's start, while the
            // strings before them may end between two boundaries.
            Align(start);
            ParsedControl c;
            if (dialog->extended) {
                Dword();  // help id
                c.exStyle = Dword();
                c.style = Dword();
            } else {
                c.style = Dword();
                c.exStyle = Dword();
            }
            c.x = short(Word());
            c.y = short(Word());
            c.cx = short(Word());
            c.cy = short(Word());
            // The id is 32 bits wide in extended templates and 16 in classic ones. Going through
            // short keeps the sign, so a classic 0xFFFF becomes -1, as the tables have it, and not
            // 65535.
            c.id = dialog->extended ? int(Dword()) : int(short(Word()));
            c.className = ClassName(SzOrOrd());
            c.text = SzOrOrd();
            // Length in bytes of the creation data, which is skipped. A length beyond the end puts
            // the cursor past m_end, which stops the loop and makes the result false.
            WORD extra = Word();
            m_p += extra;
            dialog->controls.push_back(c);
        }
        // Both tests are needed. If the data ends inside the last of three controls, three have
        // been stored and only the position shows the damage; if it ends earlier, the count does.
        // Bytes left over after the last control are accepted.
        return m_p <= m_end && dialog->controls.size() == count;
    }

private:
    // Unlike Word(), this stays put at the end of the data. The face name read right after the two
    // bytes then moves the cursor past the end, so the truncation still shows.
    BYTE Byte() { return m_p < m_end ? *m_p++ : 0; }
    WORD Word()
    {
        WORD w = 0;
        if (m_p + 2 <= m_end)
            memcpy(&w, m_p, 2);
        // Advances even when nothing could be read; this is what lets Read() notice truncated
        // data.
        m_p += 2;
        return w;
    }
    DWORD Dword()
    {
        // The low word comes first. Reading it in a statement of its own fixes the order, which a
        // single expression with two Word() calls would leave to the compiler.
        DWORD d = Word();
        return d | DWORD(Word()) << 16;
    }
    // Rounds the offset from start up to a multiple of four: 37 becomes 40, and 40 stays 40.
    void Align(const BYTE *start) { m_p = start + ((m_p - start + 3) & ~size_t(3)); }
    // A string, or "#<ordinal>" for an ordinal.
    std::wstring SzOrOrd()
    {
        // The first word decides the form: 0 is an empty string, 0xFFFF announces an ordinal in
        // the next word, and anything else is already the first character.
        WORD first = Word();
        if (first == 0)
            return std::wstring();
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(Word());
        std::wstring s(1, wchar_t(first));
        for (WORD c = Word(); c != 0 && m_p < m_end; c = Word())
            s += wchar_t(c);
        return s;
    }
    // Turns the ordinals 0x80 to 0x85 into names, so "#130" becomes "Static"; other names come
    // back unchanged. Applied to class names and not to texts, where "#128" is an image id.
    static std::wstring ClassName(const std::wstring &name)
    {
        static const wchar_t *const predefined[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar",
                                                     L"ComboBox"};
        // The bound is the length of the array above, and the array's order is that of the
        // ordinals; change them together.
        for (int i = 0; i < 6; i++)
            if (name == L"#" + std::to_wstring(0x80 + i))
                return predefined[i];
        return name;
    }

    const BYTE *m_p;
    const BYTE *m_end;
};

// Returns false when the resource is missing as well as when it cannot be read to the end. The
// resource memory belongs to the module and needs no release.
inline bool LoadDialogTemplate(HMODULE module, UINT id, ParsedDialog *dialog)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : NULL;
    const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : NULL;
    if (data == NULL)
        return false;
    // Read() copies the strings, so the parsed dialog does not depend on the module staying
    // loaded.
    TemplateReader reader(data, SizeofResource(module, resource));
    return reader.Read(dialog);
}

}  // namespace demotest
