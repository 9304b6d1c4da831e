// The DPI a taken-over window is drawn at, and the library's own metrics
// scaled to it. Internal to the library.
#pragma once

#include <windows.h>

// The DPI of the desktop's logical inch.
#define GLASS_BASE_DPI 96

// The DPI window is drawn at: GetDpiForWindow where the system has it
// (looked up at run time), else the system DPI (the screen's LOGPIXELSY);
// GLASS_BASE_DPI when neither answers.
UINT GetGlassWindowDpi(HWND window);

// A length given at GLASS_BASE_DPI, at dpi (rounded to the nearest pixel).
int ScaleForDpi(int length, UINT dpi);

// GetSystemMetrics(index) at dpi: GetSystemMetricsForDpi where the system
// has it, else the system DPI's value scaled to dpi.
int GetGlassSystemMetric(int index, UINT dpi);
