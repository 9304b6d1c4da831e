// A small dialog-application framework: the application object and its
// entry, windows bound to C++ objects, dialogs with data exchange, typed
// message maps, and the few helpers the demo uses.
//
// Shape of a program:
//
//   class CMyApp : public CWinApp { BOOL InitInstance() override; };
//   CMyApp theApp;                        // the one application object
//   int WINAPI wWinMain(HINSTANCE i, HINSTANCE p, LPWSTR c, int s)
//   { return AfxWinMain(i, p, c, s); }
//
// A window object receives the messages of its window through
// FrameworkWndProc, the procedure that SubclassWindow installs. The procedure
// looks the message up in the object's message map (the class's own table,
// then its base classes' tables); a handler that calls Default() hands the
// very message it is handling to the procedure that was replaced.
#pragma once

#include <windows.h>

#include <cstddef>
#include <iterator>
#include <string>

class CCmdTarget;
class CWnd;
class CWinApp;

// ---- Message maps ---------------------------------------------------------
// One row: a message (and, for WM_COMMAND, a notification code and a control
// or command id) and the function that unpacks the arguments and calls the
// member handler. The invoker returns TRUE when the handler itself gave the
// message's result (stored in *result); a void handler leaves the result to
// the caller: what Default() returned if the handler called it, else 0.
typedef BOOL (*MessageInvoker)(CCmdTarget *target, WPARAM wParam, LPARAM lParam, LRESULT *result);

struct MessageMapEntry {
    UINT message;
    UINT notifyCode;  // WM_COMMAND: HIWORD(wParam); otherwise 0
    UINT commandId;   // WM_COMMAND: LOWORD(wParam); otherwise 0
    MessageInvoker invoke;
};

struct MessageMap {
    const MessageMap *(*base)();  // the base class's map; NULL ends the chain
    const MessageMapEntry *entries;
    size_t count;
};

// Builds a MessageMap from a base map getter and a table of entries.
template <size_t N>
constexpr MessageMap MakeMessageMap(const MessageMap *(*base)(), const MessageMapEntry (&entries)[N])
{
    return MessageMap{base, entries, N};
}

namespace msgmap_detail {

template <class M> struct MemberClass;
template <class T, class R, class... A> struct MemberClass<R (T::*)(A...)> { typedef T type; };

// How each mappable message reaches its handler. A message without a
// cracker here cannot be mapped: the compiler says so.
template <UINT Msg> struct Cracker;

// void OnXxx(): WM_PAINT, WM_DESTROY, WM_NCDESTROY.
struct NoArguments {
    template <class T> using Handler = void (T::*)();
    template <class T, Handler<T> H> static BOOL Invoke(CCmdTarget *target, WPARAM, LPARAM, LRESULT *)
    {
        (static_cast<T *>(target)->*H)();
        return FALSE;
    }
};
template <> struct Cracker<WM_PAINT> : NoArguments {};
template <> struct Cracker<WM_DESTROY> : NoArguments {};
template <> struct Cracker<WM_NCDESTROY> : NoArguments {};

// void OnSysCommand(UINT id, LPARAM lParam)
template <> struct Cracker<WM_SYSCOMMAND> {
    template <class T> using Handler = void (T::*)(UINT, LPARAM);
    template <class T, Handler<T> H> static BOOL Invoke(CCmdTarget *target, WPARAM wParam, LPARAM lParam, LRESULT *)
    {
        (static_cast<T *>(target)->*H)(UINT(wParam), lParam);
        return FALSE;
    }
};

// HCURSOR OnQueryDragIcon()
template <> struct Cracker<WM_QUERYDRAGICON> {
    template <class T> using Handler = HCURSOR (T::*)();
    template <class T, Handler<T> H> static BOOL Invoke(CCmdTarget *target, WPARAM, LPARAM, LRESULT *result)
    {
        *result = reinterpret_cast<LRESULT>((static_cast<T *>(target)->*H)());
        return TRUE;
    }
};

// void OnTimer(UINT_PTR id)
template <> struct Cracker<WM_TIMER> {
    template <class T> using Handler = void (T::*)(UINT_PTR);
    template <class T, Handler<T> H> static BOOL Invoke(CCmdTarget *target, WPARAM wParam, LPARAM, LRESULT *)
    {
        (static_cast<T *>(target)->*H)(UINT_PTR(wParam));
        return FALSE;
    }
};

// BOOL OnHelpInfo(HELPINFO *info)
template <> struct Cracker<WM_HELP> {
    template <class T> using Handler = BOOL (T::*)(HELPINFO *);
    template <class T, Handler<T> H> static BOOL Invoke(CCmdTarget *target, WPARAM, LPARAM lParam, LRESULT *result)
    {
        *result = LRESULT((static_cast<T *>(target)->*H)(reinterpret_cast<HELPINFO *>(lParam)));
        return TRUE;
    }
};

// void OnCommandXxx()
struct CommandCracker {
    template <class T> using Handler = void (T::*)();
    template <class T, Handler<T> H> static BOOL Invoke(CCmdTarget *target, WPARAM, LPARAM, LRESULT *)
    {
        (static_cast<T *>(target)->*H)();
        return FALSE;
    }
};

}  // namespace msgmap_detail

// A row for a window message: MapMessage<WM_PAINT, &CMyDlg::OnPaint>().
template <UINT Msg, auto Handler>
constexpr MessageMapEntry MapMessage()
{
    typedef typename msgmap_detail::MemberClass<decltype(Handler)>::type T;
    return MessageMapEntry{Msg, 0, 0, &msgmap_detail::Cracker<Msg>::template Invoke<T, Handler>};
}

// A row for WM_COMMAND with a notification code from a control (or a menu
// or accelerator command with code 0):
// MapCommand<BN_CLICKED, IDC_BUTTON, &CMyDlg::OnBnClickedButton>().
template <UINT Code, UINT Id, auto Handler>
constexpr MessageMapEntry MapCommand()
{
    typedef typename msgmap_detail::MemberClass<decltype(Handler)>::type T;
    return MessageMapEntry{WM_COMMAND, Code, Id, &msgmap_detail::CommandCracker::template Invoke<T, Handler>};
}

// Every class with a map declares it with these two members:
//   static const MessageMap *GetThisMessageMap();
//   const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }
class CCmdTarget {
public:
    CCmdTarget() {}
    virtual ~CCmdTarget() {}
    CCmdTarget(const CCmdTarget &) = delete;
    CCmdTarget &operator=(const CCmdTarget &) = delete;

    static const MessageMap *GetThisMessageMap();
    virtual const MessageMap *GetMessageMap() const { return GetThisMessageMap(); }

    // The first row of this object's maps for the message, or NULL.
    const MessageMapEntry *FindMessageEntry(UINT message, WPARAM wParam) const;
    // Runs the WM_COMMAND handler for (code, id) if the maps hold one.
    BOOL OnCmdMsg(UINT code, UINT id);
};

// ---- Windows --------------------------------------------------------------
class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object bound to a window by SubclassWindow, or NULL.
    static CWnd *FromHandlePermanent(HWND window);

    // Binding: installs FrameworkWndProc on the window and remembers the
    // procedure it replaced. FALSE (ERROR_ALREADY_INITIALIZED) when either is
    // already bound; FALSE with ERROR_INVALID_WINDOW_HANDLE for no window.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd *parent);
    // Puts the replaced procedure back (if FrameworkWndProc is still the
    // window's procedure) and unbinds; returns the window.
    HWND UnsubclassWindow();
    BOOL DestroyWindow();

    // Message processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message being handled, given to the replaced procedure.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC GetSuperWndProc() const { return m_pfnSuper; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Thin wrappers of the functions of the same name.
    HWND GetDlgItem(int id) const;
    void SetDlgItemText(int id, LPCWSTR text) const;
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    void GetClientRect(RECT *rect) const;
    void GetWindowRect(RECT *rect) const;
    void InvalidateRgn(HRGN region, BOOL erase = TRUE) const;
    void Invalidate(BOOL erase = TRUE) const;
    void UpdateWindow() const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) const;
    BOOL KillTimer(UINT_PTR id) const;
    HMENU GetSystemMenu(BOOL revert) const;
    HICON SetIcon(HICON icon, BOOL bigIcon) const;
    DWORD GetStyle() const;

    // Default handlers: each gives its message to Default().
    void OnPaint();
    void OnDestroy();
    void OnNcDestroy();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    HCURSOR OnQueryDragIcon();
    // F1 on a top-level window: ID_HELP to the main window (no modifier
    // key held); otherwise the default processing.
    BOOL OnHelpInfo(HELPINFO *info);

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    // Called after the window's WM_NCDESTROY, once the object is unbound.
    virtual void PostNcDestroy() {}

private:
    friend LRESULT CALLBACK FrameworkWndProc(HWND, UINT, WPARAM, LPARAM);

    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        BOOL defaulted;    // Default() ran for it
        LRESULT result;    // what Default() returned
        CurrentMessage *outer;
    };

    void DetachAfterNcDestroy();
    LRESULT DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, BOOL *handled);

    WNDPROC m_pfnSuper;
    CurrentMessage *m_current;
};

// The window procedure of every bound window.
LRESULT CALLBACK FrameworkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Dialogs --------------------------------------------------------------
class CDataExchange {
public:
    CDataExchange(CWnd *dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd *m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Binds control id of the dialog to the wrapper object: the control is
// subclassed with FrameworkWndProc. A wrapper that is already bound, or an id
// that names no control, is left as it is.
void DDX_Control(CDataExchange *pDX, int id, CWnd &control);

class CDialog : public CWnd {
public:
    CDialog(UINT templateId, CWnd *parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally. Without a parent window the dialog is owned by
    // the application's main window (its top-level window), if there is one
    // with a window. Returns EndDialog's result, or -1 when the dialog could
    // not be created.
    virtual INT_PTR DoModal();
    void EndDialog(INT_PTR result);

    // Base initialisation: the data exchange that binds the controls.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange *pDX);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void OnOK();
    virtual void OnCancel();

    UINT TemplateId() const { return m_nIDTemplate; }

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    UINT m_nIDTemplate;
    CWnd *m_pParentWnd;

private:
    friend INT_PTR CALLBACK FrameworkDlgProc(HWND, UINT, WPARAM, LPARAM);
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
};

// The owner of a modal dialog or sheet: the top-level window of parent, or
// without one of the main window; NULL when that would be the window itself.
HWND AfxGetDialogOwner(const CWnd *dialog, CWnd *parent);

// The dialog procedure of every framework dialog: binds the dialog on
// WM_INITDIALOG and runs OnInitDialog; everything else is left to the
// dialog's default processing.
INT_PTR CALLBACK FrameworkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Painting inside WM_PAINT.
class CPaintDC {
public:
    explicit CPaintDC(CWnd *window);
    ~CPaintDC();
    CPaintDC(const CPaintDC &) = delete;
    CPaintDC &operator=(const CPaintDC &) = delete;

    HDC m_hDC;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

// ---- The application ------------------------------------------------------
class CWinApp : public CCmdTarget {
public:
    // appName NULL: the name comes from string AFX_IDS_APP_TITLE if the
    // resources hold it, else from the executable's file name without its
    // extension. Registers the object as the process's application.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Runs the message loop until WM_QUIT, then ExitInstance.
    virtual int Run();
    // Returns the exit code: WM_QUIT's wParam, 0 when no loop ran.
    virtual int ExitInstance();

    // The help command. The demo ships no help file: when none is found
    // next to the executable (<name>.chm) it gives the default beep and shows
    // nothing; otherwise it opens the file with the shell.
    void OnHelp();

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance;
    LPWSTR m_lpCmdLine;
    int m_nCmdShow;
    CWnd *m_pMainWnd;

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

private:
    friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPWSTR, int);
    std::wstring m_appName;
    int m_exitCode;
};

#define AFX_IDS_APP_TITLE 0xE000
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

CWinApp *AfxGetApp();
// The application's main window object, or NULL.
CWnd *AfxGetMainWnd();
// The application's name; without an application object, the
// executable's file name without its extension.
LPCWSTR AfxGetAppName();

// Module that holds the program's resources (the executable unless set).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The module that holds resource (name, type): the resource module if it
// has the resource, else the executable.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);

// Sets the application's instance handles and name. AfxWinMain calls it.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int cmdShow);
// The process entry: AfxWinInit, InitInstance, then Run when it returned
// TRUE or ExitInstance when it returned FALSE. Returns the exit code.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int cmdShow);

// A message box owned by the main window (or the active window) with the
// application's name as caption. helpId is accepted for symmetry and not
// used: there is no help file.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);

// Enables the hosting of controls. The framework's dialogs hold only
// window-class controls (no ActiveX controls), so nothing has to be
// initialised: the call only records that hosting was asked for.
void AfxEnableControlContainer();
BOOL AfxControlContainerEnabled();

// Loads the rich edit library, version 1 (riched32.dll, window class
// "RICHEDIT"), from the system directory only (by full path where the loader
// lacks LOAD_LIBRARY_SEARCH_SYSTEM32). Once per process; TRUE when the
// library is loaded.
BOOL AfxInitRichEdit();
