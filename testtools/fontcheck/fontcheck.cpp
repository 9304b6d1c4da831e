// vitrelle-fontcheck: prints what the dialog fonts resolve to in this
// Windows (or Wine prefix): for each face a dialog asks for at 8 points, the
// face the system picked, its size and the dialog base units it gives; then
// the stock system and GUI fonts and the message font.
//
//   vitrelle-fontcheck           print the table
//   vitrelle-fontcheck --check   also exit with 1 unless a dialog in
//                                "MS Shell Dlg" 8 gets Tahoma with base
//                                units 6x13, as on Windows
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <vector>

namespace {

struct FontFacts {
    wchar_t face[LF_FACESIZE];   // GetTextFace: the name the font was made with
    wchar_t family[LF_FACESIZE]; // the outline's own family name, or the face of a bitmap font
    wchar_t full[64];            // the outline's full name ("Tahoma Bold"), or the family
    BOOL trueType;
    DWORD bytes;                 // GetFontData of the whole font; 0 for a bitmap font
    LONG height;
    LONG averageWidth;
};

void CopyName(wchar_t *to, const wchar_t *from)
{
    wcsncpy(to, from, LF_FACESIZE - 1);
    to[LF_FACESIZE - 1] = L'\0';
}

BOOL ReadFontFacts(HFONT font, FontFacts *facts)
{
    ZeroMemory(facts, sizeof(*facts));
    HDC dc = CreateCompatibleDC(NULL);
    if (!dc)
        return FALSE;
    HGDIOBJ old = SelectObject(dc, font);
    GetTextFaceW(dc, LF_FACESIZE, facts->face);
    CopyName(facts->family, facts->face);
    CopyName(facts->full, facts->face);
    TEXTMETRICW metrics;
    BOOL ok = GetTextMetricsW(dc, &metrics);
    if (ok) {
        facts->height = metrics.tmHeight;
        facts->averageWidth = metrics.tmAveCharWidth;
        facts->trueType = (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    }
    if (ok && facts->trueType) {
        UINT size = GetOutlineTextMetricsW(dc, 0, NULL);
        std::vector<BYTE> buffer(size ? size : 1);
        OUTLINETEXTMETRICW *outline = reinterpret_cast<OUTLINETEXTMETRICW *>(buffer.data());
        if (size && GetOutlineTextMetricsW(dc, size, outline)) {
            const BYTE *base = buffer.data();
            CopyName(facts->family,
                     reinterpret_cast<const wchar_t *>(base + reinterpret_cast<UINT_PTR>(outline->otmpFamilyName)));
            wcsncpy(facts->full,
                    reinterpret_cast<const wchar_t *>(base + reinterpret_cast<UINT_PTR>(outline->otmpFaceName)), 63);
            facts->full[63] = L'\0';
        }
        DWORD bytes = GetFontData(dc, 0, 0, NULL, 0);
        facts->bytes = bytes == GDI_ERROR ? 0 : bytes;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return ok;
}

// An empty, hidden dialog in FACE at 8 points (DS_SHELLFONT when asked).
HWND CreateDialogInFont(const wchar_t *face, BOOL shellFont)
{
    std::vector<WORD> t;
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT | (shellFont ? DS_FIXEDSYS : 0);
    t.push_back(1);      // dlgVer
    t.push_back(0xFFFF); // signature: DLGTEMPLATEEX
    t.push_back(0); t.push_back(0);                                     // helpID
    t.push_back(0); t.push_back(0);                                     // exStyle
    t.push_back(LOWORD(style)); t.push_back(HIWORD(style));
    t.push_back(0);                                                     // no items
    t.push_back(0); t.push_back(0); t.push_back(100); t.push_back(50);  // x, y, cx, cy
    t.push_back(0); t.push_back(0); t.push_back(0);                     // menu, class, title
    t.push_back(8);                                                     // point size
    t.push_back(FW_NORMAL);
    t.push_back(MAKEWORD(FALSE, DEFAULT_CHARSET));                     // italic, charset
    for (const wchar_t *c = face; *c; ++c)
        t.push_back(static_cast<WORD>(*c));
    t.push_back(0);
    return CreateDialogIndirectParamW(GetModuleHandleW(NULL), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                      NULL, NULL, 0);
}

void PrintFacts(const wchar_t *asked, const FontFacts &facts)
{
    wprintf(L"%-22ls %-20ls %-9ls", asked, facts.full, facts.trueType ? L"TrueType" : L"bitmap");
    if (facts.bytes)
        wprintf(L" %7lu bytes", static_cast<unsigned long>(facts.bytes));
    else
        wprintf(L" %13ls", L"");
    wprintf(L"  %2ld px high, %ld wide", static_cast<long>(facts.height), static_cast<long>(facts.averageWidth));
}

struct DialogFont {
    const wchar_t *face;
    BOOL shellFont;
};

const DialogFont kDialogFonts[] = {
    {L"MS Shell Dlg", FALSE},
    {L"MS Shell Dlg", TRUE},
    {L"MS Shell Dlg 2", FALSE},
    {L"MS Sans Serif", FALSE},
    {L"Tahoma", FALSE},
    {L"Microsoft Sans Serif", FALSE},
};

} // namespace

extern "C" int wmain(int argc, wchar_t **argv)
{
    BOOL check = argc > 1 && wcscmp(argv[1], L"--check") == 0;
    if (argc > 2 || (argc == 2 && !check)) {
        fwprintf(stderr, L"usage: vitrelle-fontcheck [--check]\n");
        return 2;
    }
    BOOL pinned = FALSE;
    wprintf(L"dialog font (8 pt)     resolved to\n");
    for (const DialogFont &entry : kDialogFonts) {
        HWND dialog = CreateDialogInFont(entry.face, entry.shellFont);
        if (!dialog) {
            fwprintf(stderr, L"vitrelle-fontcheck: no dialog in %ls (error %lu)\n", entry.face, GetLastError());
            return 1;
        }
        FontFacts facts;
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        RECT units = {0, 0, 4, 8};
        MapDialogRect(dialog, &units);
        if (font && ReadFontFacts(font, &facts)) {
            wchar_t asked[64];
            swprintf(asked, 64, L"%ls%ls", entry.face, entry.shellFont ? L" (shell)" : L"");
            PrintFacts(asked, facts);
            wprintf(L", dialog base units %ldx%ld\n", static_cast<long>(units.right), static_cast<long>(units.bottom));
            if (wcscmp(entry.face, L"MS Shell Dlg") == 0 && !entry.shellFont)
                pinned = wcscmp(facts.family, L"Tahoma") == 0 && units.right == 6 && units.bottom == 13;
        }
        DestroyWindow(dialog);
    }
    struct {
        const wchar_t *name;
        int object;
    } stock[] = {{L"SYSTEM_FONT", SYSTEM_FONT}, {L"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT}};
    for (const auto &s : stock) {
        FontFacts facts;
        if (ReadFontFacts(static_cast<HFONT>(GetStockObject(s.object)), &facts)) {
            PrintFacts(s.name, facts);
            wprintf(L"\n");
        }
    }
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
        FontFacts facts;
        if (font && ReadFontFacts(font, &facts)) {
            PrintFacts(L"message font", facts);
            wprintf(L" (asked: %ls)\n", metrics.lfMessageFont.lfFaceName);
        }
        if (font)
            DeleteObject(font);
    }
    LONG base = GetDialogBaseUnits();
    wprintf(L"GetDialogBaseUnits     %dx%d\n", LOWORD(base), HIWORD(base));
    if (check && !pinned) {
        fwprintf(stderr, L"vitrelle-fontcheck: a dialog in \"MS Shell Dlg\" 8 does not get Tahoma with dialog base "
                         L"units 6x13\n");
        return 1;
    }
    return 0;
}
