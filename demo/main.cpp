// The process entry and the one application object.
#include "aeroglss.h"
#include "demoapp.h"

CDemoApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int cmdShow)
{
    // Before anything loads a DLL by bare name: none comes from the
    // program's folder.
    UseSystemDirectoryForDlls();
    return AfxWinMain(instance, previous, cmdLine, cmdShow);
}
