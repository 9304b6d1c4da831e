// The dialog-application framework: window binding, message dispatch,
// dialogs, the application object and its entry.
#include "appframe.h"

#include <shellapi.h>

#include "aeroglss.h"

#include <unordered_map>

// ---- Message maps ---------------------------------------------------------
const MessageMap *CCmdTarget::GetThisMessageMap()
{
    // End of every chain: the NULL base stops the walk in FindMessageEntry.
    static const MessageMap map = {NULL, NULL, 0};
    return &map;
}

// Commands must also match in notification code and id: wParam 0x00000001 splits into code 0
// (BN_CLICKED) and id 1 (IDOK). Menu commands carry code 0 too, so an entry with code 0 serves a
// menu item and a button with the same id.
static BOOL EntryMatches(const MessageMapEntry &entry, UINT message, WPARAM wParam)
{
    if (entry.message != message)
        return FALSE;
    if (message != WM_COMMAND)
        return TRUE;
    return entry.notifyCode == HIWORD(wParam) && entry.commandId == LOWORD(wParam);
}

// Searches from the most derived map towards the base and takes the first match, so a derived
// class overrides a base entry by listing the same message.
const MessageMapEntry *CCmdTarget::FindMessageEntry(UINT message, WPARAM wParam) const
{
    for (const MessageMap *map = GetMessageMap(); map != NULL; map = map->base ? map->base() : NULL) {
        for (size_t i = 0; i < map->count; i++) {
            if (EntryMatches(map->entries[i], message, wParam))
                return &map->entries[i];
        }
    }
    return NULL;
}

// TRUE means that an entry was found and invoked; what the handler returned is discarded.
BOOL CCmdTarget::OnCmdMsg(UINT code, UINT id)
{
    const MessageMapEntry *entry = FindMessageEntry(WM_COMMAND, MAKEWPARAM(id, code));
    if (entry == NULL)
        return FALSE;
    LRESULT ignored = 0;
    entry->invoke(this, MAKEWPARAM(id, code), 0, &ignored);
    return TRUE;
}

// ---- Window binding -------------------------------------------------------
// Windows bound to objects, per user-interface thread.
static std::unordered_map<HWND, CWnd *> &BoundWindows()
{
    // Each thread has its own map, so looking up a window bound on another thread yields NULL.
    static thread_local std::unordered_map<HWND, CWnd *> windows;
    return windows;
}

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL), m_current(NULL) {}

// Destroying the window normally unbinds the object through WM_NCDESTROY, which leaves m_hWnd
// NULL. The second test covers a window that had already gone or could not be destroyed. Derived
// parts of the object no longer exist here, so their overrides do not see these last messages.
CWnd::~CWnd()
{
    // A window must not outlive the object that receives its messages.
    if (m_hWnd != NULL && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    if (m_hWnd != NULL)
        UnsubclassWindow();
}

CWnd *CWnd::FromHandlePermanent(HWND window)
{
    auto &windows = BoundWindows();
    auto found = windows.find(window);
    return found == windows.end() ? NULL : found->second;
}

// Binds one object to one window: it fails if the object already has a window or the window
// already has an object. On failure the object is left as it was and the last error tells why.
BOOL CWnd::SubclassWindow(HWND window)
{
    if (window == NULL || !::IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (m_hWnd != NULL || FromHandlePermanent(window) != NULL) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    // Registered before the procedure is replaced, so that FrameworkWndProc finds the object from
    // the very first message.
    BoundWindows()[window] = this;
    m_hWnd = window;
    // SetWindowLongPtrW returns 0 both on failure and when the old value was 0. Clearing the last
    // error first lets the test below tell the two apart.
    SetLastError(0);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameworkWndProc)));
    if (m_pfnSuper == NULL && GetLastError() != 0) {
        // Saved because the clean-up may overwrite the last error before the caller reads it.
        DWORD error = GetLastError();
        BoundWindows().erase(window);
        m_hWnd = NULL;
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd *parent)
{
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, int(id)) : NULL;
    if (control == NULL) {
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return FALSE;
    }
    return SubclassWindow(control);
}

// Puts the old procedure back only while FrameworkWndProc is still the window's current one. If
// somebody subclassed the window later, restoring would cut them out of the chain, so the
// procedure stays, and FrameworkWndProc passes messages for the now unknown window to
// DefWindowProcW. Returns the former handle, or NULL if nothing was bound.
HWND CWnd::UnsubclassWindow()
{
    HWND window = m_hWnd;
    if (window == NULL)
        return NULL;
    if (::IsWindow(window) &&
        GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(FrameworkWndProc) &&
        m_pfnSuper != NULL)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    BoundWindows().erase(window);
    m_hWnd = NULL;
    m_pfnSuper = NULL;
    return window;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd != NULL && ::DestroyWindow(m_hWnd);
}

// Clears the application's main window pointer too, so that it does not outlast a dialog object on
// the stack. PostNcDestroy comes last, and neither this method nor FrameworkWndProc touches the
// object after it.
void CWnd::DetachAfterNcDestroy()
{
    UnsubclassWindow();
    CWinApp *app = AfxGetApp();
    if (app != NULL && app->m_pMainWnd == this)
        app->m_pMainWnd = NULL;
    PostNcDestroy();
}

LRESULT CALLBACK FrameworkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd *object = CWnd::FromHandlePermanent(window);
    if (object == NULL)
        return DefWindowProcW(window, message, wParam, lParam);

    // Handlers can cause further messages to the same window before they return. Each call
    // therefore puts its own record on the stack, linked to the outer one, and restores that one
    // afterwards, so Default() always refers to the innermost message.
    CWnd::CurrentMessage current = {message, wParam, lParam, FALSE, 0, object->m_current};
    object->m_current = &current;
    LRESULT result = object->WindowProc(message, wParam, lParam);
    object->m_current = current.outer;

    // WM_NCDESTROY is a window's last message, so the binding is dropped only after the handlers
    // have seen it. The handle test skips an object that was already unbound during the message.
    if (message == WM_NCDESTROY && object->m_hWnd == window)
        object->DetachAfterNcDestroy();
    return result;
}

// ---- Message processing ---------------------------------------------------
LRESULT CWnd::DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, BOOL *handled)
{
    CCmdTarget *target = this;
    const MessageMapEntry *entry = FindMessageEntry(message, wParam);
    // Commands the window does not handle go on to the application.
    if (entry == NULL && message == WM_COMMAND && AfxGetApp() != NULL) {
        // This is how ID_HELP sent to the main window reaches the application's OnHelp.
        target = AfxGetApp();
        entry = target->FindMessageEntry(message, wParam);
    }
    *handled = entry != NULL;
    if (entry == NULL)
        return 0;

    LRESULT result = 0;
    // When invoke returns zero, the handler supplied no result of its own. If that handler called
    // Default(), the value recorded there becomes the answer; otherwise it stays 0. The target
    // test is needed because m_current describes this window's message, not the application.
    if (!entry->invoke(target, wParam, lParam, &result) && target == this && m_current != NULL &&
        m_current->defaulted)
        result = m_current->result;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL handled = FALSE;
    LRESULT result = DispatchMapped(message, wParam, lParam, &handled);
    return handled ? result : DefWindowProc(message, wParam, lParam);
}

// Repeats the message with the parameters it arrived with, so changes a handler made to its
// arguments have no effect here. The result is recorded for DispatchMapped. Outside a message it
// does nothing and returns 0.
LRESULT CWnd::Default()
{
    if (m_current == NULL)
        return 0;
    LRESULT result = DefWindowProc(m_current->message, m_current->wParam, m_current->lParam);
    if (m_current != NULL) {
        m_current->defaulted = TRUE;
        m_current->result = result;
    }
    return result;
}

// The replaced procedure must be reached through CallWindowProcW, since the stored value may be a
// handle and not a plain function address.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != NULL)
        return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

HWND CWnd::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
void CWnd::SetDlgItemText(int id, LPCWSTR text) const { ::SetDlgItemTextW(m_hWnd, id, text); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::GetClientRect(RECT *rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT *rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::InvalidateRgn(HRGN region, BOOL erase) const { ::InvalidateRgn(m_hWnd, region, erase); }
void CWnd::Invalidate(BOOL erase) const { ::InvalidateRect(m_hWnd, NULL, erase); }
void CWnd::UpdateWindow() const { ::UpdateWindow(m_hWnd); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) const { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id); }
HMENU CWnd::GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }
DWORD CWnd::GetStyle() const { return DWORD(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }

// WM_SETICON returns the icon that was set before, and that becomes the return value.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) const
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

// The base handlers all forward to Default(), so an override that calls its base version keeps the
// normal processing of the message.
void CWnd::OnPaint() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

BOOL CWnd::OnHelpInfo(HELPINFO *)
{
    CWnd *mainWindow = AfxGetMainWnd();
    // GetKeyState is negative while a key is down, so only plain F1 in a non-child window becomes
    // ID_HELP. Other cases go to the default processing, which for a child window passes WM_HELP
    // on to its parent.
    if ((GetStyle() & WS_CHILD) == 0 && mainWindow != NULL && mainWindow->m_hWnd != NULL &&
        GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        mainWindow->SendMessage(WM_COMMAND, ID_HELP, 0);
        return TRUE;
    }
    return BOOL(Default());
}

const MessageMap *CWnd::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapMessage<WM_HELP, &CWnd::OnHelpInfo>(),
    };
    static const MessageMap map = MakeMessageMap(&CCmdTarget::GetThisMessageMap, entries);
    return &map;
}

// ---- Dialogs --------------------------------------------------------------
void DDX_Control(CDataExchange *pDX, int id, CWnd &control)
{
    // An already bound control is left alone, which lets the same exchange run again when OnOK
    // calls UpdateData(TRUE).
    if (pDX == NULL || pDX->m_pDlgWnd == NULL || control.m_hWnd != NULL)
        return;
    control.SubclassDlgItem(UINT(id), pDX->m_pDlgWnd);
}

CDialog::CDialog(UINT templateId, CWnd *parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {}

// The owner of a dialog without a parent: the main window's top-level
// window, unless that is the dialog itself or has no window yet.
HWND AfxGetDialogOwner(const CWnd *dialog, CWnd *parent)
{
    // The main dialog is registered as main window before it opens, so it would find itself here;
    // it gets no owner instead.
    CWnd *owner = parent != NULL ? parent : AfxGetMainWnd();
    if (owner == NULL || owner == dialog || owner->m_hWnd == NULL)
        return NULL;
    HWND root = GetAncestor(owner->m_hWnd, GA_ROOT);
    return root != NULL ? root : owner->m_hWnd;
}

// The object travels through the dialog's creation parameter to FrameworkDlgProc, which binds it
// to the new window. Returns the value given to EndDialog, or that of DialogBoxParamW if the
// dialog could not be created.
INT_PTR CDialog::DoModal()
{
    HWND owner = AfxGetDialogOwner(this, m_pParentWnd);
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(m_nIDTemplate), RT_DIALOG);
    INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(m_nIDTemplate), owner, FrameworkDlgProc,
                                     reinterpret_cast<LPARAM>(this));
    return result;
}

void CDialog::EndDialog(INT_PTR result)
{
    ::EndDialog(m_hWnd, result);
}

// Binds the controls through UpdateData, so an override calls this before using its members. TRUE
// lets Windows set the initial focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange *) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

// The data is read while the controls still exist; only then is the dialog told to close.
void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

const MessageMap *CDialog::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapCommand<BN_CLICKED, IDOK, &CDialog::OnOKCommand>(),
        MapCommand<BN_CLICKED, IDCANCEL, &CDialog::OnCancelCommand>(),
    };
    static const MessageMap map = MakeMessageMap(&CWnd::GetThisMessageMap, entries);
    return &map;
}

// Matters only for WM_INITDIALOG, when the object is bound. From then on FrameworkWndProc sees
// messages first, and the FALSE here lets the dialog's default processing go on for those passed
// down. Messages sent before WM_INITDIALOG do not reach the object.
INT_PTR CALLBACK FrameworkDlgProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog *object = reinterpret_cast<CDialog *>(lParam);
    if (object == NULL || !object->SubclassWindow(dialog))
        return TRUE;
    return object->OnInitDialog();
}

// Keeps the window handle itself so that EndPaint in the destructor gets the same one as
// BeginPaint.
CPaintDC::CPaintDC(CWnd *window) : m_hDC(NULL), m_ps(), m_hWnd(window->m_hWnd)
{
    m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    EndPaint(m_hWnd, &m_ps);
}

// ---- The application ------------------------------------------------------
static CWinApp *g_application;
// NULL stands for the executable, as AfxGetResourceHandle resolves it.
static HINSTANCE g_resourceModule;

CWinApp::CWinApp(LPCWSTR appName)
    : m_pszAppName(NULL), m_hInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWNORMAL), m_pMainWnd(NULL),
      m_exitCode(0)
{
    // m_pszAppName points into m_appName, so changing that string later means setting the pointer
    // again. Without a name it stays NULL until AfxWinInit or AfxGetAppName fills it in.
    if (appName != NULL) {
        m_appName = appName;
        m_pszAppName = m_appName.c_str();
    }
    g_application = this;
}

CWinApp::~CWinApp()
{
    if (g_application == this)
        g_application = NULL;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    MSG msg;
    BOOL got;
    // GetMessageW returns 0 for WM_QUIT and -1 on error. Both end the loop, but only WM_QUIT
    // supplies an exit code.
    while ((got = GetMessageW(&msg, NULL, 0, 0)) != 0 && got != -1) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (got == 0)
        m_exitCode = int(msg.wParam);
    return ExitInstance();
}

int CWinApp::ExitInstance() { return m_exitCode; }

// The executable's path without its extension (NULL-terminated in path).
static BOOL ModulePathWithoutExtension(wchar_t *path, DWORD capacity)
{
    DWORD length = GetModuleFileNameW(NULL, path, capacity);
    // A length equal to the capacity means the path was cut off, so it counts as failure.
    if (length == 0 || length >= capacity)
        return FALSE;
    // The dot is looked for only after the last separator, so a dot in a folder name survives:
    // C:\my.dir\demo.exe becomes C:\my.dir\demo.
    wchar_t *name = path;
    for (wchar_t *p = path; *p; p++) {
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    }
    wchar_t *dot = NULL;
    for (wchar_t *p = name; *p; p++) {
        if (*p == L'.')
            dot = p;
    }
    if (dot != NULL)
        *dot = 0;
    return TRUE;
}

// The result points into the given path and is valid only as long as that is.
static const wchar_t *BaseName(const wchar_t *path)
{
    const wchar_t *name = path;
    for (const wchar_t *p = path; *p; p++) {
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    }
    return name;
}

void CWinApp::OnHelp()
{
    // The helper may fill at most MAX_PATH characters, so the 8 extra ones leave room for ".chm".
    wchar_t path[MAX_PATH + 8];
    if (ModulePathWithoutExtension(path, MAX_PATH)) {
        wcscat(path, L".chm");
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            CWnd *mainWindow = AfxGetMainWnd();
            ShellExecuteW(mainWindow ? mainWindow->m_hWnd : NULL, L"open", path, NULL, NULL, SW_SHOWNORMAL);
            return;
        }
    }
    MessageBeep(MB_OK);
}

const MessageMap *CWinApp::GetThisMessageMap()
{
    static const MessageMap map = {&CCmdTarget::GetThisMessageMap, NULL, 0};
    return &map;
}

CWinApp *AfxGetApp() { return g_application; }

CWnd *AfxGetMainWnd()
{
    return g_application != NULL ? g_application->m_pMainWnd : NULL;
}

// The name when the application gave none: string AFX_IDS_APP_TITLE, else
// the executable's file name without its extension.
static std::wstring DefaultAppName()
{
    wchar_t text[256];
    int length = LoadStringW(AfxGetResourceHandle(), AFX_IDS_APP_TITLE, text, int(std::size(text)));
    if (length > 0)
        return std::wstring(text, size_t(length));
    wchar_t path[MAX_PATH];
    if (!ModulePathWithoutExtension(path, MAX_PATH))
        return std::wstring();
    return BaseName(path);
}

LPCWSTR AfxGetAppName()
{
    if (g_application != NULL) {
        // Covers a call made before AfxWinInit has run. The application's own fields are passed
        // back in so that the command line and show state keep their values.
        if (g_application->m_pszAppName == NULL)
            AfxWinInit(g_application->m_hInstance, NULL, g_application->m_lpCmdLine, g_application->m_nCmdShow);
        return g_application->m_pszAppName;
    }
    static std::wstring name;
    if (name.empty())
        name = DefaultAppName();
    return name.c_str();
}

HINSTANCE AfxGetResourceHandle()
{
    return g_resourceModule != NULL ? g_resourceModule : GetModuleHandleW(NULL);
}

void AfxSetResourceHandle(HINSTANCE module) { g_resourceModule = module; }

// Prefers the module set by AfxSetResourceHandle and falls back to the executable. The fallback is
// not searched, so the caller's own load can still fail.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type)
{
    HINSTANCE resources = AfxGetResourceHandle();
    if (FindResourceW(resources, name, type) != NULL)
        return resources;
    return GetModuleHandleW(NULL);
}

// Needs an application object constructed beforehand and fails without one. A name given to the
// constructor is kept.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int cmdShow)
{
    CWinApp *app = g_application;
    if (app == NULL)
        return FALSE;
    app->m_hInstance = instance != NULL ? instance : GetModuleHandleW(NULL);
    app->m_lpCmdLine = cmdLine;
    app->m_nCmdShow = cmdShow;
    if (app->m_pszAppName == NULL) {
        app->m_appName = DefaultAppName();
        app->m_pszAppName = app->m_appName.c_str();
    }
    return TRUE;
}

int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int cmdShow)
{
    CWinApp *app = AfxGetApp();
    if (app == NULL || !AfxWinInit(instance, previous, cmdLine, cmdShow))
        return -1;
    // An InitInstance that runs a modal dialog returns FALSE to skip the message loop. By then the
    // closed dialog has cleared m_pMainWnd in DetachAfterNcDestroy, so nothing is left to destroy.
    // ExitInstance still runs and supplies the exit code.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd != NULL)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT)
{
    CWnd *mainWindow = AfxGetMainWnd();
    HWND owner = mainWindow != NULL ? mainWindow->m_hWnd : NULL;
    // With a modal dialog open, the last active popup is that dialog, so the box appears above it
    // and not above the disabled main window.
    if (owner != NULL)
        owner = GetLastActivePopup(GetAncestor(owner, GA_ROOT));
    else
        owner = GetActiveWindow();
    return MessageBoxW(owner, text, AfxGetAppName(), type);
}

static BOOL g_controlContainer;

void AfxEnableControlContainer() { g_controlContainer = TRUE; }
BOOL AfxControlContainerEnabled() { return g_controlContainer; }

BOOL AfxInitRichEdit()
{
    // Kept for the process: later calls reuse the module, while a failed load is tried again.
    // Loading it registers the rich edit window class, so this must precede any dialog that
    // contains such a control.
    static HMODULE richEdit;
    if (richEdit == NULL)
        richEdit = LoadSystemLibrary(L"riched32.dll");
    return richEdit != NULL;
}
