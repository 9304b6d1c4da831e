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
        // A new directory each run: one left by a killed process whose id
        // came round again would hold its files.
        bool created = false;
        for (unsigned attempt = 0; attempt < 1000 && !created; attempt++) {
            wchar_t name[64];
            swprintf(name, 64, L"%ls%lu-%u\\", m_prefix, static_cast<unsigned long>(GetCurrentProcessId()), attempt);
            m_temp = std::wstring(base) + name;
            created = CreateDirectoryW(m_temp.c_str(), NULL) != FALSE;
            ASSERT_TRUE(created || GetLastError() == ERROR_ALREADY_EXISTS);
        }
        ASSERT_TRUE(created);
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
