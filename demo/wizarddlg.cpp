// The glass wizard of the demo.
#include "wizarddlg.h"

#include <commctrl.h>

#include "backdropmenu.h"
#include "glass.h"
#include "resource.h"

// Runs a three-page wizard on glass with a header picture, a watermark and a bold title font. The
// sheet owns the two bitmaps and the font; DoModal creates them before the base class runs the
// sheet and frees them once it has closed. The pages hold only the address of the font handle,
// which they read when they are initialised.
CGlassWizardPage::CGlassWizardPage(UINT templateId, DWORD buttons, const HFONT *titleFont, LPCWSTR headerTitle,
                                   LPCWSTR headerSubTitle)
    : CPropertyPage(templateId, headerTitle, headerSubTitle), m_buttons(buttons), m_titleFont(titleFont)
{
    // A page without a header title is an exterior page and hides the header band.
    if (!headerTitle)
        m_psp.dwFlags |= PSP_HIDEHEADER;
}

BOOL CGlassWizardPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    HWND title = GetDlgItem(IDC_WZ_TITLE);
    // The middle page passes no font address, and the handle itself is NULL if the font could not
    // be made; the title then keeps the dialog font.
    if (title && m_titleFont && *m_titleFont)
        ::SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(*m_titleFont), FALSE);
    if (GetDlgItem(IDC_WZ_GLASS)) {
        ::CheckRadioButton(m_hWnd, IDC_WZ_GLASS, IDC_WZ_PLAIN, IDC_WZ_GLASS);
        SetDlgItemText(IDC_WZ_NAME, L"Sample window");
    }
    return TRUE;
}

BOOL CGlassWizardPage::OnSetActive()
{
    // The buttons belong to the sheet, not the page, so each page sets its own whenever it becomes
    // active.
    if (GetSheet())
        GetSheet()->SetWizardButtons(m_buttons);
    return TRUE;
}

// The pages are initialised before m_titleFont, which is fine because they take only its address.
// That address must stay valid as long as the pages do.
CGlassWizard::CGlassWizard(CWnd *parent)
    : CPropertySheet(L"Glass wizard", parent),
      m_welcome(IDD_WIZARD_WELCOME, PSWIZB_NEXT, &m_titleFont),
      m_look(IDD_WIZARD_LOOK, PSWIZB_BACK | PSWIZB_NEXT, nullptr, L"Choose a look",
             L"Name the sample window and pick how it looks. Nothing on this computer is changed."),
      m_done(IDD_WIZARD_DONE, PSWIZB_BACK | PSWIZB_FINISH, &m_titleFont), m_header(NULL), m_watermark(NULL),
      m_titleFont(NULL)
{
    SetWizardMode();
    // The USEHBM flags make the sheet read bitmap handles instead of resource names; DoModal fills
    // those in.
    m_psh.dwFlags |= PSH_WATERMARK | PSH_USEHBMWATERMARK | PSH_HEADER | PSH_USEHBMHEADER;
    AddPage(&m_welcome);
    AddPage(&m_look);
    AddPage(&m_done);
}

CGlassWizard::~CGlassWizard()
{
    FreeResources();
}

void CGlassWizard::FreeResources()
{
    if (m_header)
        DeleteObject(m_header);
    if (m_watermark)
        DeleteObject(m_watermark);
    if (m_titleFont)
        DeleteObject(m_titleFont);
    // Clearing the handles lets this run repeatedly: DoModal calls it before and after the sheet,
    // and the destructor once more.
    m_header = m_watermark = NULL;
    m_titleFont = NULL;
}

// The exterior pages' title: the dialog font's face, 12 points, bold.
static HFONT CreateTitleFont()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW font = {};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        font = metrics.lfMessageFont;
    HDC screen = GetDC(NULL);
    // A negative height asks for character height without internal leading. At 96 dpi, 12 points
    // give 12 * 96 / 72 = 16 pixels, so -16; at 144 dpi it is -24.
    font.lfHeight = -MulDiv(12, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
    if (screen)
        ReleaseDC(NULL, screen);
    // Zero lets the font mapper choose the width that suits the new height.
    font.lfWidth = 0;
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

INT_PTR CGlassWizard::DoModal()
{
    FreeResources();
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(IDB_WIZARD_HEADER), RT_BITMAP);
    m_header = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(IDB_WIZARD_HEADER), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    module = AfxFindResourceHandle(MAKEINTRESOURCEW(IDB_WIZARD_WATERMARK), RT_BITMAP);
    m_watermark = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(IDB_WIZARD_WATERMARK), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    m_titleFont = CreateTitleFont();
    m_psh.hbmHeader = m_header;
    m_psh.hbmWatermark = m_watermark;
    INT_PTR result = CPropertySheet::DoModal();
    // Only after the sheet has closed, since it draws with these handles while it runs.
    FreeResources();
    return result;
}

void CGlassWizard::OnInitialized()
{
    // Needs the sheet's window, so it waits for this call instead of being done in DoModal.
    SubclassPropertySheetForGlass(m_hWnd, GLASS_EVERY_CLASS, 0);
    ApplyDemoBackdrop(m_hWnd);
}
