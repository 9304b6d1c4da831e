// The new-classes dialog: a tab control with two pages, a toolbar, two link
// controls, a rich edit and a scroll bar, the whole dialog on glass with
// every class the library knows.
#pragma once

#include "framework/appframe.h"

class CNewClassesDlg : public CDialog {
public:
    explicit CNewClassesDlg(CWnd *parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowPage(int page);
};
