// A dialog with glass and ordinary controls side by side.
#pragma once

#include "framework/appframe.h"

class CMixedDlg : public CDialog {
public:
    explicit CMixedDlg(CWnd *parent = nullptr);

    // The controls outside the placeholder, handed to the glass library.
    static const INT32 kGlassControls[8];

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
};
