// What a test program that paints glass needs around all its tests: GDI+
// started, as the demo starts it, and a private temporary directory, so that
// only the program's own "aer" files are counted.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <wchar.h>

#include <string>

#include <windows.h>
#include <gdiplus.h>

namespace everyclass {

class GlassEnvironment : public ::testing::Environment {
public:
    // startGdiplus returns whether to start GDI+ in this process.
    GlassEnvironment(const wchar_t *tempPrefix, bool (*startGdiplus)()) : m_prefix(tempPrefix), m_start(startGdiplus) {}

    void SetUp() override
    {
        if (!m_start || m_start()) {
            Gdiplus::GdiplusStartupInput input;
            ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_gdiplus, &input, NULL));
        }
        wchar_t base[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, base));
        wchar_t name[64];
        swprintf(name, 64, L"%ls%lu\\", m_prefix, static_cast<unsigned long>(GetCurrentProcessId()));
        m_temp = std::wstring(base) + name;
        ASSERT_TRUE(CreateDirectoryW(m_temp.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
        SetEnvironmentVariableW(L"TMP", m_temp.c_str());
        SetEnvironmentVariableW(L"TEMP", m_temp.c_str());
    }
    void TearDown() override
    {
        RemoveDirectoryW(m_temp.c_str());
        if (m_gdiplus)
            Gdiplus::GdiplusShutdown(m_gdiplus);
    }

private:
    const wchar_t *m_prefix;
    bool (*m_start)();
    ULONG_PTR m_gdiplus = 0;
    std::wstring m_temp;
};

}  // namespace everyclass
