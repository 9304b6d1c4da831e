// The new-classes demo dialog.
#include "newclassesdlg.h"

#include <commctrl.h>
#include <wchar.h>

#include "backdropmenu.h"
#include "glass.h"
#include "resource.h"
#include "wizarddlg.h"

// Fills a dialog with a toolbar, a two-page tab, a list, a rich edit and a scroll bar, then puts
// all of it on glass. The controls get their content in OnInitDialog before the dialog is
// subclassed. Afterwards WindowProc routes tab changes and link clicks to ShowPage, which keeps
// the selected tab and the visible page in step. The About box and the wizard run modally from the
// same procedure.
static const wchar_t *const kTabLabels[] = {L"Files", L"Notes"};
static const wchar_t *const kFiles[][2] = {
    {L"report.txt", L"12 KB"}, {L"summary.doc", L"40 KB"}, {L"figures.csv", L"3 KB"}, {L"notes.txt", L"1 KB"}};

static const wchar_t kRichText[] =
    L"A rich edit control on glass keeps its text opaque, however it is scrolled or edited.";

CNewClassesDlg::CNewClassesDlg(CWnd *parent) : CDialog(IDD_NEWCLASSES_DIALOG, parent) {}

// Buttons with the common controls' standard images and text: normal, checked,
// disabled, and a separator.
static void FillToolbar(HWND toolbar)
{
    // The toolbar must know the structure's size before the first button is added.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Loads the common controls' own small images, so the STD_ values below are valid image
    // indexes.
    SendMessageW(toolbar, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
    const struct {
        int image;
        BYTE state;
        BYTE style;
        const wchar_t *text;
    } buttons[] = {
        {STD_FILENEW, TBSTATE_ENABLED, BTNS_BUTTON, L"New"},
        {STD_FILEOPEN, TBSTATE_ENABLED, BTNS_BUTTON, L"Open"},
        {0, 0, BTNS_SEP, NULL},
        {STD_CUT, 0, BTNS_BUTTON, L"Cut"},
        {STD_COPY, TBSTATE_ENABLED, BTNS_BUTTON, L"Copy"},
        {STD_PROPERTIES, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, L"Details"},
    };
    // The index also numbers the commands: New gets 1100, the separator uses up 1102, Cut gets
    // 1103 and Details 1105. Inserting a row shifts the ids behind it.
    for (int i = 0; i < int(sizeof(buttons) / sizeof(buttons[0])); i++) {
        TBBUTTON button = {};
        button.iBitmap = buttons[i].image;
        button.idCommand = IDC_NC_FIRST_BUTTON + i;
        // A state without TBSTATE_ENABLED, as for Cut, shows the button disabled.
        button.fsState = buttons[i].state;
        // Autosize fits a button to its text; the separator has none and is left out.
        button.fsStyle = BYTE(buttons[i].style | (buttons[i].style == BTNS_SEP ? 0 : BTNS_AUTOSIZE));
        // The field takes either a string pointer or an index; -1 stands for no text.
        button.iString = buttons[i].text ? reinterpret_cast<INT_PTR>(buttons[i].text) : -1;
        SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }
}

static void FillTabAndList(HWND tab, HWND list)
{
    for (int i = 0; i < int(sizeof(kTabLabels) / sizeof(kTabLabels[0])); i++) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(kTabLabels[i]);
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    const wchar_t *const columns[] = {L"Name", L"Size"};
    const int widths[] = {110, 60};
    // The columns come before the items, since a report list shows subitem text only under an
    // existing column.
    for (int i = 0; i < 2; i++) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = widths[i];
        column.pszText = const_cast<wchar_t *>(columns[i]);
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    for (int i = 0; i < int(sizeof(kFiles) / sizeof(kFiles[0])); i++) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t *>(kFiles[i][0]);
        // Inserting creates the row with its first column only; the size needs the second message
        // below.
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t *>(kFiles[i][1]);
        // Addresses the row by i, not by the index the insertion returned, so it relies on the
        // list keeping insertion order.
        SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    }
}

BOOL CNewClassesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillToolbar(GetDlgItem(IDC_NC_TOOLBAR));
    FillTabAndList(GetDlgItem(IDC_NC_TAB), GetDlgItem(IDC_NC_LIST));
    SetDlgItemText(IDC_NC_RICHEDIT, kRichText);
    // Range 0 to 100, page 20, position 30. With a page of 20 the thumb can reach 100 - 20 + 1 =
    // 81 at most.
    SCROLLINFO scroll = {sizeof(scroll), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 30, 0};
    ::SetScrollInfo(GetDlgItem(IDC_NC_SCROLLBAR), SB_CTL, &scroll, TRUE);
    SubclassDialogForGlass(m_hWnd, GLASS_EVERY_CLASS, 0);
    ApplyDemoBackdrop(m_hWnd);
    return TRUE;
}

// Page 0 shows the list of files, page 1 the notes.
void CNewClassesDlg::ShowPage(int page)
{
    HWND tab = GetDlgItem(IDC_NC_TAB);
    // Needed when a link asks for the page; after a click on a tab the selection already matches.
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not call back into ShowPage, and the
    // windows are switched here.
    if (::SendMessageW(tab, TCM_GETCURSEL, 0, 0) != page)
        ::SendMessageW(tab, TCM_SETCURSEL, page, 0);
    ::ShowWindow(GetDlgItem(IDC_NC_LIST), page == 0 ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_NC_NOTES), page == 1 ? SW_SHOW : SW_HIDE);
}

// The tab control switches pages; the links switch them too, or open the
// About box; the Wizard button opens the glass wizard.
LRESULT CNewClassesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_NC_WIZARD && HIWORD(wParam) == BN_CLICKED) {
        CGlassWizard wizard(this);   // modal to this dialog
        wizard.DoModal();
        // The click ends here, while the notifications below still go on to the base class after
        // they are handled.
        return 0;
    }
    if (message == WM_NOTIFY && lParam) {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->idFrom == IDC_NC_TAB && header->code == TCN_SELCHANGE) {
            // TCN_SELCHANGE comes after the change, so the current selection is already the new
            // page.
            ShowPage(int(::SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        } else if ((header->idFrom == IDC_NC_LINK || header->idFrom == IDC_NC_LINK_TRANSPARENT) &&
                   (header->code == NM_CLICK || header->code == NM_RETURN)) {
            // This cast holds only for notifications of a link control, whose structure begins
            // with an NMHDR; the sender and code are therefore checked first.
            const NMLINK *link = reinterpret_cast<const NMLINK *>(lParam);
            // The id is the one given to the link in the control's markup; one that matches none
            // of the three names does nothing here.
            if (wcscmp(link->item.szID, L"about") == 0) {
                CDialog about(IDD_ABOUTBOX, this);   // modal to this dialog
                about.DoModal();
            } else if (wcscmp(link->item.szID, L"notes") == 0) {
                ShowPage(1);
            } else if (wcscmp(link->item.szID, L"files") == 0) {
                ShowPage(0);
            }
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
