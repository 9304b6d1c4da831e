// The glass wizard: a PSH_WIZARD97 sheet of three pages, opened from the
// new-classes dialog. The first and last pages are exterior pages with the
// watermark; the middle one has a header title, subtitle and picture.
#pragma once

#include "framework/appsheet.h"

class CGlassWizardPage : public CPropertyPage {
public:
    // buttons: the PSWIZB_ flags the page shows; titleFont: the big bold
    // font of the exterior pages' title (control IDC_WZ_TITLE), if it has one.
    CGlassWizardPage(UINT templateId, DWORD buttons, const HFONT *titleFont, LPCWSTR headerTitle = nullptr,
                     LPCWSTR headerSubTitle = nullptr);

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

private:
    DWORD m_buttons;
    const HFONT *m_titleFont;
};

class CGlassWizard : public CPropertySheet {
public:
    explicit CGlassWizard(CWnd *parent = nullptr);
    ~CGlassWizard() override;

    // Loads the header picture and the watermark, makes the title font and
    // runs the wizard.
    INT_PTR DoModal() override;

protected:
    void OnInitialized() override;

private:
    void FreeResources();

    CGlassWizardPage m_welcome;
    CGlassWizardPage m_look;
    CGlassWizardPage m_done;
    HBITMAP m_header;
    HBITMAP m_watermark;
    HFONT m_titleFont;
};
