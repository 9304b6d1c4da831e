// A dialog that keeps the month calendar opaque in a hole of the glass.
#pragma once

#include "framework/appctrls.h"

class CMonthCalDlg : public CDialog {
public:
    explicit CMonthCalDlg(CWnd *parent = nullptr);

    // Extends the glass frame up to the calendar's client rectangle; TRUE
    // when composition is on and the extension succeeded.
    BOOL ExtendFrameAroundCalendar();

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
    void OnPaint();

    CMonthCalCtrl m_monthCal;
};
