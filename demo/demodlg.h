// The main demo dialog (template 102) and the About box (template 100).
#pragma once

#include "framework/appctrls.h"

// Declares two dialogs on top of CDialog: a small one with only a constructor, and a large one
// with its own message map and wrapper objects for controls. A message for the large dialog is
// looked up in its own table first and then in the tables of its base classes. The wrappers are
// members, so they are destroyed before the base class destroys a window that still exists.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};

class CDemoDlg : public CDialog {
public:
    explicit CDemoDlg(CWnd *parent = nullptr);
    ~CDemoDlg() override;

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

    // The tree's sample data: categories at 0, 4 and 8, each followed by its
    // three members.
    static const wchar_t *const kTreeNames[12];

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedMonthCal();
    void OnTimer(UINT_PTR id);
    void OnBnClickedToggleAero();
    void OnDestroy();
    void OnBnClickedRichEdit();
    void OnBnClickedMixedControls();

    CImageList *m_pImageList;
    HTREEITEM m_treeItems[12];
    CComboBoxEx m_comboEx;
    CTreeCtrl m_tree;
    CIPAddressCtrl m_ipAddress;
    CSliderCtrl m_slider2;
    CSliderCtrl m_slider1;
    CAnimateCtrl m_animate;
    CProgressCtrl m_progress;
    CListCtrl m_list2;
    CListCtrl m_list1;
    CComboBox m_combo;
    CListBox m_listBox;
    HICON m_hIcon;
};
