// Wrappers of the common and standard controls the demo binds with
// DDX_Control, and the image list. Each wrapper offers only what the demo
// asks of its control; everything else is a message sent to m_hWnd.
#pragma once

#include "appframe.h"

#include <commctrl.h>

// An image list that the object owns: destroyed with the object.
class CImageList {
public:
    CImageList() : m_hImageList(NULL) {}
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList &) = delete;
    CImageList &operator=(const CImageList &) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Adds the bitmap's images with maskColor as the transparent colour;
    // returns the first new index or -1.
    int Add(HBITMAP bitmap, COLORREF maskColor);
    int GetImageCount() const;
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    HIMAGELIST m_hImageList;
};

class CComboBox : public CWnd {};
class CListBox : public CWnd {};
class CComboBoxEx : public CWnd {};
class CTreeCtrl : public CWnd {};
class CIPAddressCtrl : public CWnd {};
class CAnimateCtrl : public CWnd {};
class CProgressCtrl : public CWnd {};

class CSliderCtrl : public CWnd {
public:
    // TBM_SETRANGE with the redraw flag.
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE) const;
    // TBM_SETSEL without redraw.
    void SetSelection(int minimum, int maximum) const;
};

class CListCtrl : public CWnd {
public:
    // subItem -1: the column gets no sub-item index. Returns the new
    // column's index or -1.
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1) const;
    // Returns the new item's index or -1.
    int InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int image,
                   LPARAM data) const;
    BOOL SetItemText(int item, int subItem, LPCWSTR text) const;
};

class CMonthCalCtrl : public CWnd {
public:
    // Resizes the calendar to the minimum size that shows one whole month,
    // keeping its top-left corner; without repaint the window is not redrawn.
    BOOL SizeMinReq(BOOL repaint = TRUE) const;
};
