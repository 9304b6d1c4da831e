// Property sheets and wizards of the framework.
#include "appsheet.h"

#include <commctrl.h>

CPropertyPage::CPropertyPage(UINT templateId, LPCWSTR headerTitle, LPCWSTR headerSubTitle)
    : CDialog(templateId), m_psp(), m_pSheet(nullptr)
{
    m_psp.dwSize = sizeof(m_psp);
    m_psp.dwFlags = PSP_DEFAULT;
    m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
    m_psp.pfnDlgProc = FrameworkPageProc;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    if (headerTitle) {
        m_psp.dwFlags |= PSP_USEHEADERTITLE;
        m_psp.pszHeaderTitle = headerTitle;
    }
    if (headerSubTitle) {
        m_psp.dwFlags |= PSP_USEHEADERSUBTITLE;
        m_psp.pszHeaderSubTitle = headerSubTitle;
    }
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

// The sheet's notifications to the page; the page's answer is its
// DWLP_MSGRESULT as well as the message's result.
LRESULT CPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->code == PSN_SETACTIVE) {
            LRESULT result = OnSetActive() ? 0 : -1;
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
            return result;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

INT_PTR CALLBACK FrameworkPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    const PROPSHEETPAGEW *psp = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
    CPropertyPage *object = psp ? reinterpret_cast<CPropertyPage *>(psp->lParam) : nullptr;
    if (object == NULL || !object->SubclassWindow(page))
        return TRUE;
    return object->OnInitDialog();
}

// The sheet DoModal is making, for its callback (sheets are made on the
// program's one user-interface thread).
static CPropertySheet *t_creating;

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd *parent)
    : m_psh(), m_caption(caption ? caption : L""), m_pParentWnd(parent)
{
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    m_psh.pfnCallback = SheetCallback;
}

void CPropertySheet::AddPage(CPropertyPage *page)
{
    page->m_pSheet = this;
    m_pages.push_back(page);
}

void CPropertySheet::SetWizardMode()
{
    m_psh.dwFlags |= PSH_WIZARD97;
}

void CPropertySheet::SetWizardButtons(DWORD flags) const
{
    if (m_hWnd)
        ::SendMessageW(m_hWnd, PSM_SETWIZBUTTONS, 0, LPARAM(flags));
}

INT_PTR CPropertySheet::DoModal()
{
    if (m_pages.empty() || m_hWnd)
        return -1;
    m_built.clear();
    for (CPropertyPage *page : m_pages) {
        PROPSHEETPAGEW psp = page->m_psp;
        psp.hInstance = AfxFindResourceHandle(psp.pszTemplate, RT_DIALOG);
        m_built.push_back(psp);
    }
    PROPSHEETHEADERW header = m_psh;
    header.hwndParent = AfxGetDialogOwner(this, m_pParentWnd);
    header.hInstance = AfxGetResourceHandle();
    header.pszCaption = m_caption.c_str();
    header.nPages = UINT(m_built.size());
    header.ppsp = m_built.data();
    CPropertySheet *outer = t_creating;
    t_creating = this;
    INT_PTR result = PropertySheetW(&header);
    t_creating = outer;
    return result;
}

int CALLBACK CPropertySheet::SheetCallback(HWND sheet, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED && t_creating && !t_creating->m_hWnd) {
        CPropertySheet *object = t_creating;
        t_creating = nullptr;
        if (object->SubclassWindow(sheet))
            object->OnInitialized();
    }
    return 0;
}
