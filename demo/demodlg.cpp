// The main demo dialog: one or more of every control the glass library
// draws, filled with sample content, and the About box.
#include "demodlg.h"

#include <cstdio>
#include <new>

#include "aeroglss.h"
#include "backdropmenu.h"
#include "glass.h"
#include "mixeddlg.h"
#include "monthcaldlg.h"
#include "newclassesdlg.h"
#include "resource.h"
#include "richeditdlg.h"

// Actions of DwmEnableComposition.
#ifndef DWM_EC_DISABLECOMPOSITION
#define DWM_EC_DISABLECOMPOSITION 0
#define DWM_EC_ENABLECOMPOSITION 1
#endif

// Progress timer: one step a second.
#define PROGRESS_TIMER_ID 100
#define PROGRESS_TIMER_MS 1000

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

// Groups of four: an index divisible by 4 is a category and the next three are its members, so 5
// (Hummingbird) belongs to 4 (Birds). The tree and the extended combo box derive parents, images
// and indents from this layout, so a new name must keep it.
const wchar_t *const CDemoDlg::kTreeNames[12] = {
    L"Dogs", L"German Shepherd", L"Dalmatian", L"Great Dane",
    L"Birds", L"Hummingbird", L"Pigeon", L"Eagle",
    L"Fish", L"Snapper", L"Sole", L"Salmon",
};

CDemoDlg::CDemoDlg(CWnd *parent) : CDialog(IDD_VITRELLE_DIALOG, parent), m_pImageList(NULL), m_treeItems()
{
    // LoadIconW looks for an icon group, hence RT_GROUP_ICON in the module search. The icon it
    // returns is shared and needs no DestroyIcon.
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
    m_hIcon = LoadIconW(module, MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CDemoDlg::~CDemoDlg() {}

// Runs from UpdateData, first during OnInitDialog and again when OK is pressed. The second pass
// binds nothing, because DDX_Control skips a member that already has a window.
void CDemoDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBOBOXEX, m_comboEx);
    DDX_Control(pDX, IDC_TREE, m_tree);
    DDX_Control(pDX, IDC_IPADDRESS, m_ipAddress);
    DDX_Control(pDX, IDC_SLIDER2, m_slider2);
    DDX_Control(pDX, IDC_SLIDER1, m_slider1);
    DDX_Control(pDX, IDC_ANIMATE, m_animate);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_LIST2, m_list2);
    DDX_Control(pDX, IDC_LIST1, m_list1);
    DDX_Control(pDX, IDC_COMBO, m_combo);
    DDX_Control(pDX, IDC_LISTBOX, m_listBox);
}

const MessageMap *CDemoDlg::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapMessage<WM_SYSCOMMAND, &CDemoDlg::OnSysCommand>(),
        MapMessage<WM_PAINT, &CDemoDlg::OnPaint>(),
        MapMessage<WM_QUERYDRAGICON, &CDemoDlg::OnQueryDragIcon>(),
        MapCommand<BN_CLICKED, IDC_MONTHCAL, &CDemoDlg::OnBnClickedMonthCal>(),
        MapMessage<WM_TIMER, &CDemoDlg::OnTimer>(),
        MapCommand<BN_CLICKED, IDC_TOGGLE_AERO, &CDemoDlg::OnBnClickedToggleAero>(),
        MapMessage<WM_DESTROY, &CDemoDlg::OnDestroy>(),
        MapCommand<BN_CLICKED, IDC_RICHEDIT_BUTTON, &CDemoDlg::OnBnClickedRichEdit>(),
        MapCommand<BN_CLICKED, IDC_MIXED_CONTROLS, &CDemoDlg::OnBnClickedMixedControls>(),
    };
    static const MessageMap map = MakeMessageMap(&CDialog::GetThisMessageMap, entries);
    return &map;
}

BOOL CDemoDlg::OnInitDialog()
{
    // Has to come first: it binds the control members through DoDataExchange, and the calls on
    // m_list1, m_tree and the others below need their window handles.
    CDialog::OnInitDialog();

    // The About entry of the system menu.
    HMENU systemMenu = GetSystemMenu(FALSE);
    if (systemMenu != NULL) {
        wchar_t aboutText[128];
        // LoadStringW returns 0 when the string is missing; the entry and its separator are then
        // left out together.
        int length = LoadStringW(AfxGetResourceHandle(), IDS_ABOUTBOX, aboutText, int(std::size(aboutText)));
        wchar_t newClassesText[128];
        int newClassesLength =
            LoadStringW(AfxGetResourceHandle(), IDS_NEWCLASSES, newClassesText, int(std::size(newClassesText)));
        if (newClassesLength > 0) {
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, NULL);
            AppendMenuW(systemMenu, MF_STRING, IDM_NEWCLASSES, newClassesText);
        }
        AppendBackdropMenu(systemMenu);
        if (length > 0) {
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, NULL);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // A multi-line edit control breaks lines at the CR LF pair, not at a lone line feed.
    static const wchar_t kSixLines[] = L"ABCD\r\nEFGH\r\nIJKL\r\nMNOP\r\nQRST\r\nUVWX";
    SetDlgItemText(IDC_EDIT_NORMAL, L"normal");
    SetDlgItemText(IDC_EDIT_READONLY, L"read only");
    SetDlgItemText(IDC_EDIT_DISABLED, L"This is a disabled edit control");
    SetDlgItemText(IDC_EDIT_MULTILINE, kSixLines);
    SetDlgItemText(IDC_EDIT_MULTILINE_DISABLED, kSixLines);

    m_list1.InsertColumn(0, L"Column 0", LVCFMT_LEFT, 50);
    m_list1.InsertColumn(1, L"Column 1", LVCFMT_LEFT, 80);
    m_list2.InsertColumn(0, L"Column 0", LVCFMT_LEFT, 50);
    m_list2.InsertColumn(1, L"Column 1", LVCFMT_LEFT, 80);

    for (int item = 0; item < 20; item++) {
        wchar_t text[32];
        swprintf(text, std::size(text), L"Item %d", item);
        ::SendDlgItemMessageW(m_hWnd, IDC_LISTBOX, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ::SendDlgItemMessageW(m_hWnd, IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The row must exist before SetItemText can fill its second column. Row 7 reads "Item 7"
        // and "SubItem 7". With LVIF_TEXT alone in the mask, the zeros for state, image and data
        // are ignored.
        m_list1.InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0);
        m_list2.InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0);
        wchar_t subItemText[40];
        swprintf(subItemText, std::size(subItemText), L"Sub%ls", text);
        m_list1.SetItemText(item, 1, subItemText);
        m_list2.SetItemText(item, 1, subItemText);
    }

    // A window timer without a callback arrives as WM_TIMER in OnTimer, and it ends with the
    // window.
    SetTimer(PROGRESS_TIMER_ID, PROGRESS_TIMER_MS, NULL);

    ::SendDlgItemMessageW(m_hWnd, IDC_IPADDRESS, IPM_SETADDRESS, 0, MAKEIPADDRESS(127, 0, 0, 1));

    // The image list shared by the tree view and the extended combo box:
    // a normal and a selected image per category.
    m_pImageList = new (std::nothrow) CImageList;
    // If the allocation fails, the dialog still opens and both controls are given a NULL image
    // list.
    if (m_pImageList != NULL) {
        m_pImageList->Create(32, 16, ILC_MASK, 6, 4);
        // Relies on the bitmap ids being consecutive and alternating normal and selected per
        // category, because the image indices below are computed as 2 * category and 2 * category
        // + 1.
        for (UINT id = IDB_DOGS; id <= IDB_FISH_SELECTED; id++) {
            HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_BITMAP);
            HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
            m_pImageList->Add(bitmap, RGB(255, 255, 255));
            // The loaded bitmap belongs to this loop, so it is deleted in each pass after the Add
            // call.
            if (bitmap != NULL)
                DeleteObject(bitmap);
        }
    }
    HIMAGELIST imageList = m_pImageList != NULL ? m_pImageList->GetSafeHandle() : NULL;

    // The tree view does not take ownership of the image list; m_pImageList keeps it until
    // OnDestroy.
    m_tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList));
    for (int i = 0; i < 12; i++) {
        TVINSERTSTRUCTW insert = {};
        // Integer division finds the category: for i = 6 the parent is m_treeItems[4], the image 2
        // and the selected image 3. Categories come before their members in the array, so the
        // parent handle is already stored when a member needs it. A NULL parent inserts at the
        // root.
        insert.hParent = i % 4 == 0 ? NULL : m_treeItems[4 * (i / 4)];
        // Siblings are sorted by text, so the tree shows Birds, Dogs, Fish whatever the array
        // order. The images still follow the array index.
        insert.hInsertAfter = TVI_SORT;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.pszText = const_cast<LPWSTR>(kTreeNames[i]);
        insert.item.iImage = 2 * (i / 4);
        insert.item.iSelectedImage = 2 * (i / 4) + 1;
        m_treeItems[i] = reinterpret_cast<HTREEITEM>(
            m_tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    // Glass for the whole dialog; the animation renderer must be attached
    // before the clip is opened.
    SubclassDialogForGlass(m_hWnd, GLASS_ALL_CONTROLS, 0);
    ApplyDemoBackdrop(m_hWnd);

    // The last parameter carries a resource id in place of a file name.
    m_animate.SendMessage(ACM_OPENW, 0, LPARAM(IDR_CLIP));
    // A repeat count of -1 plays the clip endlessly, and the frame pair 0 and 0xFFFF means from
    // the first frame to the last.
    m_animate.SendMessage(ACM_PLAY, WPARAM(UINT(-1)), MAKELPARAM(0, 0xFFFF));

    // Neither the range nor the selection calls redraw the slider, so each one is invalidated and
    // updated once both are set. The selections 12 to 14 and 5 to 7 lie inside their ranges.
    m_slider1.SetRange(10, 15, FALSE);
    m_slider2.SetRange(0, 8, FALSE);
    m_slider1.SetSelection(12, 14);
    m_slider1.InvalidateRgn(NULL, TRUE);
    m_slider1.UpdateWindow();
    m_slider2.SetSelection(5, 7);
    m_slider2.InvalidateRgn(NULL, TRUE);
    m_slider2.UpdateWindow();

    m_comboEx.SendMessage(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imageList));
    for (int j = 0; j < 12; j++) {
        COMBOBOXEXITEMW item = {};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT;
        item.iItem = j;
        item.pszText = const_cast<LPWSTR>(kTreeNames[j]);
        item.cchTextMax = int(wcslen(kTreeNames[j]));
        item.iImage = 2 * (j / 4);
        item.iSelectedImage = 2 * (j / 4) + 1;
        item.iOverlay = 0;
        // Indentation imitates the tree in the flat list: entry 4 (Birds) gets 0 and entry 5
        // (Hummingbird) gets 1, both with images 2 and 3.
        item.iIndent = j % 4 == 0 ? 0 : 1;
        item.lParam = 0;
        m_comboEx.SendMessage(CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    return TRUE;
}

// Windows uses the low four bits of a WM_SYSCOMMAND id itself, so they are masked off before
// comparing: 0x0042 is handled as 0x0040. This is why the menu's ids are multiples of 16.
// HandleBackdropCommand does its work inside the condition, which leaves its branch empty. The
// base class gets the unmasked id.
void CDemoDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else if ((id & 0xFFF0) == IDM_NEWCLASSES) {
        CNewClassesDlg newClasses;
        newClasses.DoModal();
    } else if (HandleBackdropCommand(m_hWnd, id & 0xFFF0)) {
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CDemoDlg::OnPaint()
{
    // Only a minimized window draws its own icon; otherwise painting is left to the default
    // processing.
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // BeginPaint in this object clears the update region, so this path does not go on to the base
    // handler as well.
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    int iconWidth = GetSystemMetrics(SM_CXICON);
    int iconHeight = GetSystemMetrics(SM_CYICON);
    // Centres the icon, with an odd remainder rounded up: a 37-pixel client area and a 32-pixel
    // icon give (37 - 32 + 1) / 2 = 3.
    int x = (client.right - client.left - iconWidth + 1) / 2;
    int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CDemoDlg::OnQueryDragIcon()
{
    // Win32 icon and cursor handles are interchangeable, so the cast is enough.
    return static_cast<HCURSOR>(m_hIcon);
}

void CDemoDlg::OnTimer(UINT_PTR id)
{
    // The id is not examined, so any further timer set on this dialog would move the bar too.
    m_progress.SendMessage(PBM_STEPIT, 0, 0);
    CDialog::OnTimer(id);
}

void CDemoDlg::OnBnClickedToggleAero()
{
    // Without a loadable DWM library the button does nothing and shows no message.
    DwmBinding dwm;
    if (!dwm.Load())
        return;
    BOOL enabled = dwm.DwmIsCompositionEnabled();
    HRESULT hr = dwm.DwmEnableComposition(enabled ? DWM_EC_DISABLECOMPOSITION : DWM_EC_ENABLECOMPOSITION);
    if (FAILED(hr))
        AfxMessageBox(L"Failed to change Desktop Domposition", MB_OK, 0);
}

void CDemoDlg::OnDestroy()
{
    // The default processing runs before the image list goes. Deleting the object destroys the
    // native list as well, and the NULL afterwards stops the pointer being used or deleted again.
    CDialog::OnDestroy();
    if (m_pImageList != NULL) {
        delete m_pImageList;
        m_pImageList = NULL;
    }
}

void CDemoDlg::OnBnClickedMonthCal()
{
    // The object can live on the stack because DoModal returns only after the dialog has closed.
    CMonthCalDlg dialog;
    dialog.DoModal();
}

void CDemoDlg::OnBnClickedRichEdit()
{
    CRichEditDlg dialog;
    dialog.DoModal();
}

void CDemoDlg::OnBnClickedMixedControls()
{
    CMixedDlg dialog;
    dialog.DoModal();
}
