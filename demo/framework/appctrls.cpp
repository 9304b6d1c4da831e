// Control wrappers and the image list.
#include "appctrls.h"

// Turns typed calls into image list functions and control messages. The image list methods share
// one owned handle, so Create must succeed before Add can return anything but -1. The control
// methods keep no state: they pack their arguments into a message parameter or a structure on the
// stack and send it at once, so the wrapper must already be bound to a window.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // Frees the list of an earlier Create, whose handle would otherwise be lost.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != NULL;
}

int CImageList::Add(HBITMAP bitmap, COLORREF maskColor)
{
    return m_hImageList != NULL ? ImageList_AddMasked(m_hImageList, bitmap, maskColor) : -1;
}

int CImageList::GetImageCount() const
{
    return m_hImageList != NULL ? ImageList_GetImageCount(m_hImageList) : 0;
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == NULL)
        return FALSE;
    BOOL destroyed = ImageList_Destroy(m_hImageList);
    // Cleared even when the destroy call failed, so the destructor does not try the same handle
    // again.
    m_hImageList = NULL;
    return destroyed;
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) const
{
    // Each end gets 16 bits of the parameter: 0 and 100 travel as 0x00640000, and larger values
    // are cut.
    SendMessage(TBM_SETRANGE, WPARAM(redraw), MAKELPARAM(minimum, maximum));
}

void CSliderCtrl::SetSelection(int minimum, int maximum) const
{
    SendMessage(TBM_SETSEL, FALSE, MAKELPARAM(minimum, maximum));
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem) const
{
    LVCOLUMNW info = {};
    info.mask = LVCF_FMT | LVCF_TEXT;
    info.fmt = format;
    info.pszText = const_cast<LPWSTR>(heading);
    // The control reads cx only when its mask bit is set, so -1 leaves the width to the control.
    if (width != -1) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1) {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return int(SendMessage(LVM_INSERTCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&info)));
}

int CListCtrl::InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int image,
                          LPARAM data) const
{
    LVITEMW info = {};
    info.mask = mask;
    info.iItem = item;
    info.pszText = const_cast<LPWSTR>(text);
    info.state = state;
    info.stateMask = stateMask;
    info.iImage = image;
    info.lParam = data;
    return int(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) const
{
    LVITEMW info = {};
    info.iSubItem = subItem;
    info.pszText = const_cast<LPWSTR>(text);
    return BOOL(SendMessage(LVM_SETITEMTEXTW, WPARAM(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CMonthCalCtrl::SizeMinReq(BOOL repaint) const
{
    RECT minimum;
    if (!SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&minimum)))
        return FALSE;
    UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    return SetWindowPos(m_hWnd, NULL, 0, 0, minimum.right - minimum.left, minimum.bottom - minimum.top, flags);
}
