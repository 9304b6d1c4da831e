// The rich-edit demo dialog.
#include "richeditdlg.h"

#include "aerodraw.h"
#include "aeroglss.h"
#include "aerosubc.h"
#include "backdropmenu.h"
#include "glass.h"
#include "holemargins.h"
#include "resource.h"

// Shows sample text in a rich edit control that stays opaque in a glass dialog. OnInitDialog
// subclasses the dialog and its controls but leaves the frame to OnPaint, which works out the
// margins at each paint. While the control is visible its window rectangle is the hole; while it
// is hidden the whole client area becomes glass. Without composition, OnPaint draws a thin frame
// around the control instead.
static const wchar_t kSampleText[] =
    L"nemo enim voluptatem, quia voluptas sit, aspernatur aut odit aut fugit, sed quia consequuntur magni "
    L"dolores eos, qui ratione voluptatem sequi nesciunt, neque porro quisquam est, qui dolorem ipsum, quia "
    L"dolor sit, amet, consectetur, adipisci velit, sed quia non numquam eius modi tempora incidunt, ut "
    L"labore et dolore magnam aliquam quaerat voluptatem.";

CRichEditDlg::CRichEditDlg(CWnd *parent) : CDialog(IDD_RICHEDIT_DIALOG, parent) {}

const MessageMap *CRichEditDlg::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapMessage<WM_PAINT, &CRichEditDlg::OnPaint>(),
    };
    static const MessageMap map = MakeMessageMap(&CDialog::GetThisMessageMap, entries);
    return &map;
}

BOOL CRichEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_RICHEDIT, kSampleText);
    SubclassDialogForGlass(m_hWnd, GLASS_NO_FRAME_EXTENSION | GLASS_ALL_CONTROLS, 0);
    ApplyDemoBackdrop(m_hWnd);
    return TRUE;
}

void CRichEditDlg::OnPaint()
{
    CPaintDC dc(this);
    if (IsIconic())
        return;

    // Margins of -1 ask for glass over the entire client area; they stay in force only when the
    // control is hidden.
    MARGINS margins = {-1, -1, -1, -1};
    HWND richEdit = GetDlgItem(IDC_RICHEDIT);
    BOOL visible = ::IsWindowVisible(richEdit);
    RECT client;
    GetClientRect(&client);
    RECT edit = {};
    if (visible) {
        ::GetWindowRect(richEdit, &edit);
        ScreenRectToClient(m_hWnd, &edit);
        margins = MarginsAroundHole(edit, client);
    }

    DwmBinding dwm;
    if (dwm.Load() && dwm.DwmIsCompositionEnabled() &&
        SUCCEEDED(dwm.DwmExtendFrameIntoClientArea(m_hWnd, &margins))) {
        PatBlt(dc.m_hDC, client.left, client.top, client.right - client.left, client.bottom - client.top,
               BLACKNESS);
    } else if (visible) {
        // Also reached when the extension fails. FrameRect draws its one-pixel line inside the
        // rectangle it is given, so growing it first puts the line just outside the control: (10,
        // 10) to (210, 110) becomes (9, 9) to (211, 111).
        InflateRect(&edit, 1, 1);
        FrameRect(dc.m_hDC, &edit, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    }
}
