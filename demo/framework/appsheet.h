// Property sheets and wizards: a sheet object runs PropertySheetW over page
// objects, each page bound to its dialog as a CDialog is.
#pragma once

#include "appframe.h"

#include <prsht.h>

#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    // The page's template, and for an interior page of a wizard with a
    // header its header title and subtitle (NULL: none).
    explicit CPropertyPage(UINT templateId, LPCWSTR headerTitle = nullptr, LPCWSTR headerSubTitle = nullptr);

    // The sheet the page belongs to (NULL before AddPage).
    CPropertySheet *GetSheet() const { return m_pSheet; }

    // PSN_SETACTIVE: TRUE lets the page be shown. The base accepts.
    virtual BOOL OnSetActive();

    // The page's PROPSHEETPAGEW; dwFlags may get more PSP_ flags before the
    // sheet runs (PSP_HIDEHEADER for a wizard's first and last page).
    PROPSHEETPAGEW m_psp;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPropertySheet;
    friend INT_PTR CALLBACK FrameworkPageProc(HWND, UINT, WPARAM, LPARAM);
    CPropertySheet *m_pSheet;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(LPCWSTR caption, CWnd *parent = nullptr);

    // Pages are shown in the order they are added; they must outlive DoModal.
    void AddPage(CPropertyPage *page);
    // Makes the sheet a wizard (PSH_WIZARD97): Back, Next and Finish
    // instead of tabs.
    void SetWizardMode();
    // PSWIZB_ flags, for a wizard that is running.
    void SetWizardButtons(DWORD flags) const;

    // Runs the sheet modally, owned as a CDialog is. PropertySheetW's
    // result (-1 when it could not be made).
    virtual INT_PTR DoModal();

    // The header; the caller may add PSH_ flags and pictures before DoModal
    // (dwFlags, hbmWatermark, hbmHeader, ...).
    PROPSHEETHEADERW m_psh;

protected:
    // The sheet's window exists (PSCB_INITIALIZED, m_hWnd bound) and is not
    // yet shown.
    virtual void OnInitialized() {}

private:
    static int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM lParam);

    std::wstring m_caption;
    CWnd *m_pParentWnd;
    std::vector<CPropertyPage *> m_pages;
    std::vector<PROPSHEETPAGEW> m_built;
};

// The dialog procedure of every framework page: binds the page on
// WM_INITDIALOG (the object comes in its PROPSHEETPAGEW's lParam) and runs
// OnInitDialog; everything else is left to the page's default processing.
INT_PTR CALLBACK FrameworkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
