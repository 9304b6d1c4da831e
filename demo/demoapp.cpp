// The demo's application object.
#include "demoapp.h"

#include "demodlg.h"

static Gdiplus::Status WINAPI CallGdiplusStartup(ULONG_PTR *token, const Gdiplus::GdiplusStartupInput *input,
                                                 Gdiplus::GdiplusStartupOutput *output)
{
    return Gdiplus::GdiplusStartup(token, input, output);
}

static void WINAPI CallGdiplusShutdown(ULONG_PTR token)
{
    Gdiplus::GdiplusShutdown(token);
}

const GdiplusEntryPoints *SystemGdiplusEntryPoints()
{
    static const GdiplusEntryPoints system = {CallGdiplusStartup, CallGdiplusShutdown};
    return &system;
}

CDemoApp::CDemoApp(const GdiplusEntryPoints *gdiplus)
    : CWinApp(NULL), m_gdiplusToken(0), m_gdiplusStatus(Gdiplus::NotImplemented), m_gdiplus(gdiplus)
{
}

const MessageMap *CDemoApp::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        MapCommand<0, ID_HELP, &CWinApp::OnHelp>(),
    };
    static const MessageMap map = MakeMessageMap(&CWinApp::GetThisMessageMap, entries);
    return &map;
}

// The major version the system reports (0 if it does not answer).
static DWORD SystemMajorVersion()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    GetVersionExW(&version);
    return version.dwMajorVersion;
}

BOOL CDemoApp::InitInstance()
{
    AfxEnableControlContainer();
    AfxInitRichEdit();

    // Desktop composition exists from version 6 on; before it the glass
    // library draws nothing and GDI+ stays unloaded.
    if (SystemMajorVersion() >= 6) {
        Gdiplus::GdiplusStartupInput input;
        input.GdiplusVersion = 1;
        input.DebugEventCallback = NULL;
        input.SuppressBackgroundThread = FALSE;
        input.SuppressExternalCodecs = FALSE;
        m_gdiplusStatus = m_gdiplus->startup(&m_gdiplusToken, &input, NULL);
    }

    CDemoDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();

    // No message loop: the framework goes on to ExitInstance.
    return FALSE;
}

int CDemoApp::ExitInstance()
{
    if (m_gdiplusStatus == Gdiplus::Ok)
        m_gdiplus->shutdown(m_gdiplusToken);
    return CWinApp::ExitInstance();
}
