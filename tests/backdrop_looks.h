// Shared by the backdrop tests and the benchmark: the materials and modes,
// a glass dialog with every class the library knows, and where each
// control's text on the backdrop lies.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "contrast.h"
#include "every_class.h"
#include "glass.h"
#include "glasstest.h"

namespace backdroplooks {

struct Look {
    const char *name;
    DWORD backdrop;
    DWORD mode;
};

// Every material in both modes.
const Look kMaterials[] = {
    {"MicaLight", GLASS_BACKDROP_MICA, GLASS_MODE_LIGHT},
    {"MicaDark", GLASS_BACKDROP_MICA, GLASS_MODE_DARK},
    {"MicaAltLight", GLASS_BACKDROP_MICA_ALT, GLASS_MODE_LIGHT},
    {"MicaAltDark", GLASS_BACKDROP_MICA_ALT, GLASS_MODE_DARK},
    {"AcrylicLight", GLASS_BACKDROP_ACRYLIC, GLASS_MODE_LIGHT},
    {"AcrylicDark", GLASS_BACKDROP_ACRYLIC, GLASS_MODE_DARK},
};

const WORD kLinkId = 440;
const WORD kToolbarId = 441;
const WORD kTabId = 442;
const WORD kPushId = everyclass::kFirstId + 0;
const WORD kStaticId = everyclass::kFirstId + 1;
const WORD kCheckId = everyclass::kFirstId + 20;
const WORD kRadioId = everyclass::kFirstId + 21;
const WORD kGroupId = everyclass::kFirstId + 22;

// A control's text and where in the control it lies: the glyph of a check
// box or radio button and a group box's frame are parts, not text.
struct TextControl {
    const char *name;
    WORD id;
    int skipLeft;      // pixels left of the text
    int bandHeight;    // 0: the whole height; else the caption line only
    bool onBackdrop;   // drawn on the backdrop, not on a part of its own
};

const TextControl kTextControls[] = {
    {"Static", kStaticId, 0, 0, true},
    {"Button check box", kCheckId, 16, 0, true},
    {"Button radio button", kRadioId, 16, 0, true},
    {"Button group box", kGroupId, 8, 12, true},
    {"SysLink", kLinkId, 0, 0, true},
    {"ToolbarWindow32", kToolbarId, 0, 0, true},
    {"Button push button", kPushId, 4, 0, false},
    {"SysTabControl32", kTabId, 0, 14, false},
};

inline bool IsBackdropText(WORD id)
{
    for (const TextControl &t : kTextControls)
        if (t.id == id && t.onBackdrop)
            return true;
    return false;
}

// The every-class dialog with a link, a toolbar with two text buttons and
// a tab control with two tabs, taken over with every class; hidden.
inline HWND CreateEveryClassDialog()
{
    std::vector<glasstest::ControlSpec> specs = everyclass::Specs();
    specs.push_back({L"SysLink", L"Text with <a>a link</a>", 0, 0, 200, 50, 48, 20, kLinkId});
    specs.push_back({L"ToolbarWindow32", NULL,
                     TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0, 200, 74, 48,
                     14, kToolbarId});
    specs.push_back({WC_TABCONTROLW, NULL, 0, 0, 200, 92, 48, 40, kTabId});
    glasstest::DialogSpec spec = everyclass::DialogSize();
    spec.style &= ~WS_VISIBLE;
    HWND dialog = glasstest::CreateTestDialog(specs, spec);
    if (!dialog)
        return NULL;
    // No control takes the focus, whatever activation another program gives.
    glasstest::KeepFocusOutOfDialog(dialog);
    everyclass::FillContent(dialog);
    HWND toolbar = GetDlgItem(dialog, kToolbarId);
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[2] = {};
    const wchar_t *texts[2] = {L"Open", L"Save"};
    for (int i = 0; i < 2; i++) {
        buttons[i].iBitmap = I_IMAGENONE;
        buttons[i].idCommand = 300 + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        buttons[i].iString = reinterpret_cast<INT_PTR>(texts[i]);
    }
    SendMessageW(toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
    HWND tab = GetDlgItem(dialog, kTabId);
    for (const wchar_t *label : {L"One", L"Two"}) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(label);
        SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0);
    return dialog;
}

// The text area of a control, in the dialog's client coordinates.
inline RECT TextArea(HWND dialog, const TextControl &t)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, t.id), &r);
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&r), 2);
    r.left += t.skipLeft;
    if (t.bandHeight)
        r.bottom = r.top + t.bandHeight;
    return r;
}

// The contrast of each text control's text as the desktop composes the
// dialog now, in the order of kTextControls.
inline std::vector<glasstest::TextContrast> MeasureTexts(HWND dialog)
{
    std::vector<glasstest::TextContrast> results;
    glasstest::Pixels captured;
    glasstest::Pixels composed = glasstest::ComposeGlass(dialog, &captured);
    for (const TextControl &t : kTextControls) {
        glasstest::TextContrast c = {0, 0, 0, 0};
        if (!composed.Empty())
            c = glasstest::MeasureTextContrast(composed, captured, TextArea(dialog, t));
        results.push_back(c);
    }
    return results;
}

}  // namespace backdroplooks
