// A dialog that keeps a rich edit control opaque in a hole of the glass.
#pragma once

#include "framework/appframe.h"

class CRichEditDlg : public CDialog {
public:
    explicit CRichEditDlg(CWnd *parent = nullptr);

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
};
