// The demo's application object: starts the services the glass library
// needs, runs the main dialog modally and stops GDI+ at exit.
#pragma once

#include "framework/appframe.h"

#include <gdiplus.h>

// GDI+ start-up and shut-down as CDemoApp calls them. The default table
// calls GDI+ itself; a test may hand the application a table of its own.
struct GdiplusEntryPoints {
    Gdiplus::Status(WINAPI *startup)(ULONG_PTR *token, const Gdiplus::GdiplusStartupInput *input,
                                     Gdiplus::GdiplusStartupOutput *output);
    void(WINAPI *shutdown)(ULONG_PTR token);
};
const GdiplusEntryPoints *SystemGdiplusEntryPoints();

class CDemoApp : public CWinApp {
public:
    explicit CDemoApp(const GdiplusEntryPoints *gdiplus = SystemGdiplusEntryPoints());

    BOOL InitInstance() override;
    int ExitInstance() override;

    ULONG_PTR m_gdiplusToken;
    // The status GdiplusStartup returned; Ok (0) means GDI+ runs and must be
    // shut down. NotImplemented (6) until start-up ran.
    Gdiplus::Status m_gdiplusStatus;

    static const MessageMap *GetThisMessageMap();
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

private:
    const GdiplusEntryPoints *m_gdiplus;
};
