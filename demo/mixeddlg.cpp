// The mixed-controls demo dialog: glass around an invisible placeholder
// whose rectangle keeps the ordinary look.
#include "mixeddlg.h"

#include "aerodraw.h"
#include "aeroglss.h"
#include "aerosubc.h"
#include "backdropmenu.h"
#include "glass.h"
#include "holemargins.h"
#include "resource.h"

// Turns a dialog into glass everywhere except the rectangle of a placeholder control. OnInitDialog
// subclasses the dialog without frame extension and then hands over the controls listed here one
// by one, so the others keep their ordinary look. OnPaint measures the placeholder, extends the
// frame up to its edges and blackens the strips around it. The array length is repeated in the
// class declaration, so both change together when a control is added.
const INT32 CMixedDlg::kGlassControls[8] = {
    IDOK, IDCANCEL, IDC_MX_STATIC_AGAIN, IDC_MX_STATIC_TOP,
    IDC_MX_ICON_GLASS, IDC_MX_FOO_GLASS, IDC_MX_BAR_GLASS, IDC_MX_NEVER_AGAIN,
};

CMixedDlg::CMixedDlg(CWnd *parent) : CDialog(IDD_MIXED_DIALOG, parent) {}

const MessageMap *CMixedDlg::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapMessage<WM_PAINT, &CMixedDlg::OnPaint>(),
    };
    static const MessageMap map = MakeMessageMap(&CDialog::GetThisMessageMap, entries);
    return &map;
}

BOOL CMixedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The frame extension is left out because OnPaint does it with margins of its own; if the
    // library refuses, no control is handed over either.
    if (SubclassDialogForGlass(m_hWnd, GLASS_NO_FRAME_EXTENSION, 0)) {
        for (INT32 id : kGlassControls)
            SubclassControlForGlass(GetDlgItem(id));
        ApplyDemoBackdrop(m_hWnd);
    }
    return TRUE;
}

void CMixedDlg::OnPaint()
{
    // Made before the minimised check, since WM_PAINT keeps coming until the update region is
    // validated.
    CPaintDC dc(this);
    if (IsIconic())
        return;

    RECT client;
    GetClientRect(&client);
    RECT placeholder;
    ::GetWindowRect(GetDlgItem(IDC_MX_PLACEHOLDER), &placeholder);
    // GetWindowRect answers in screen coordinates, while the margins are measured from the client
    // area.
    ScreenRectToClient(m_hWnd, &placeholder);
    MARGINS margins = MarginsAroundHole(placeholder, client);

    DwmBinding dwm;
    if (dwm.Load() && dwm.DwmIsCompositionEnabled() &&
        SUCCEEDED(dwm.DwmExtendFrameIntoClientArea(m_hWnd, &margins))) {
        HDC hdc = dc.m_hDC;
        int width = client.right - client.left;
        int height = client.bottom - client.top;
        // Black written by GDI has zero alpha, which shows as glass inside the extended frame.
        // With a 300 by 200 client and a hole from (100, 50) to (200, 150), the strips are 100
        // wide at left and right and 50 high at top and bottom; they overlap in the corners, and
        // the hole is never touched.
        PatBlt(hdc, client.left, client.top, margins.cxLeftWidth - client.left, height, BLACKNESS);
        PatBlt(hdc, client.left, client.top, width, margins.cyTopHeight - client.top, BLACKNESS);
        PatBlt(hdc, client.right - margins.cxRightWidth, client.top, margins.cxRightWidth, height, BLACKNESS);
        PatBlt(hdc, client.left, client.bottom - margins.cyBottomHeight, width, margins.cyBottomHeight, BLACKNESS);
    }
}
