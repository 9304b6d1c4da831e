// The month-calendar demo dialog.
#include "monthcaldlg.h"

#include "aeroglss.h"
#include "backdropmenu.h"
#include "glass.h"
#include "holemargins.h"
#include "resource.h"

// Shows a month calendar in an opaque hole of a glass dialog. The base initialisation comes first
// so that m_monthCal is bound to its control; the calendar is then sized, and only after that
// measured for the margins. ExtendFrameAroundCalendar serves both initialisation and painting, and
// its result tells OnPaint whether black will show as glass.
CMonthCalDlg::CMonthCalDlg(CWnd *parent) : CDialog(IDD_MONTHCAL_DIALOG, parent) {}

void CMonthCalDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MONTHCALENDAR, m_monthCal);
}

const MessageMap *CMonthCalDlg::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapMessage<WM_PAINT, &CMonthCalDlg::OnPaint>(),
    };
    static const MessageMap map = MakeMessageMap(&CDialog::GetThisMessageMap, entries);
    return &map;
}

BOOL CMonthCalDlg::ExtendFrameAroundCalendar()
{
    RECT calendar;
    m_monthCal.GetClientRect(&calendar);
    // The count of 2 maps the RECT as two points, its top left and bottom right corners, from the
    // calendar's client area to the dialog's.
    MapWindowPoints(m_monthCal.m_hWnd, m_hWnd, reinterpret_cast<POINT *>(&calendar), 2);
    RECT client;
    GetClientRect(&client);

    MARGINS margins = MarginsAroundHole(calendar, client);

    DwmBinding dwm;
    // The order matters: the binding is loaded before it is used, and the frame is extended only
    // with composition on.
    return dwm.Load() && dwm.DwmIsCompositionEnabled() &&
           SUCCEEDED(dwm.DwmExtendFrameIntoClientArea(m_hWnd, &margins));
}

BOOL CMonthCalDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Resizes the calendar to its minimum size for a month; it must come before the margins are
    // worked out from that size.
    m_monthCal.SizeMinReq(TRUE);
    ExtendFrameAroundCalendar();
    SubclassDialogForGlass(m_hWnd, GLASS_NO_FRAME_EXTENSION | GLASS_ALL_CONTROLS, 0);
    ApplyDemoBackdrop(m_hWnd);
    return TRUE;
}

void CMonthCalDlg::OnPaint()
{
    CPaintDC dc(this);
    // The margins are set again at each paint that is not minimised, so a calendar that moved, or
    // composition switched on since, is picked up here. On FALSE nothing is blackened and the
    // ordinary background stays.
    if (!IsIconic() && ExtendFrameAroundCalendar()) {
        RECT client;
        GetClientRect(&client);
        PatBlt(dc.m_hDC, client.left, client.top, client.right - client.left, client.bottom - client.top,
               BLACKNESS);
    }
}
