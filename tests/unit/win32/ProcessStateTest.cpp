// What Windows and the C library keep for a program (its thread's last error, its rand()
// sequence, a resource table put in place of its own) and what the window manager hands
// out (window handles) belong to one simulated PC: two PCs in one host process never see
// each other's.
#include "platform/machine/Machine.h"
#include "platform/win32/crt.h"
#include "platform/win32/kernel.h"
#include "platform/win32/restable.h"
#include "platform/win32/winuser.h"

#include <gtest/gtest.h>

namespace {

struct TwoMachines : ::testing::Test {
    machine::Machine m_first;
    machine::Machine m_second;
};

TEST_F(TwoMachines, EachProgramThreadKeepsItsOwnLastError) {
    {
        machine::ScopedCurrent current(m_first);
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    {
        machine::ScopedCurrent current(m_second);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "a new thread starts clean";
        SetLastError(ERROR_INVALID_HANDLE);
    }
    machine::ScopedCurrent current(m_first);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(TwoMachines, EachProgramKeepsItsOwnRandSequence) {
    // The classic sequence from seed 1: 41, 18467, 6334.
    {
        machine::ScopedCurrent current(m_first);
        msvcrt::srand(1);
        EXPECT_EQ(msvcrt::rand(), 41);
    }
    {
        machine::ScopedCurrent current(m_second);
        EXPECT_EQ(msvcrt::rand(), 41) << "an unseeded program starts as if seeded with 1";
        EXPECT_EQ(msvcrt::rand(), 18467);
    }
    machine::ScopedCurrent current(m_first);
    EXPECT_EQ(msvcrt::rand(), 18467);
    EXPECT_EQ(msvcrt::rand(), 6334);
}

TEST_F(TwoMachines, WindowHandlesAreCountedOnEachMachine) {
    auto firstWindow = [] {
        HWND hwnd = CreateWindowExA(0, "STATIC", "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    };
    HWND onFirst = nullptr;
    {
        machine::ScopedCurrent current(m_first);
        onFirst = firstWindow();
        EXPECT_NE(firstWindow(), onFirst);
    }
    machine::ScopedCurrent current(m_second);
    EXPECT_EQ(firstWindow(), onFirst) << "the second machine's first window";
}

TEST_F(TwoMachines, AnInstalledResourceTableServesOneMachineOnly) {
    constexpr UINT kId = 7;
    win32::res::Table table;
    table.strings.push_back({kId, win32::res::kLangEnglish, "installed"});
    {
        machine::ScopedCurrent current(m_first);
        win32::res::SetResourcesForTest(&table);
    }
    {
        machine::ScopedCurrent current(m_second);
        const std::string* text = win32::res::FindString(kId, win32::res::kLangEnglish);
        EXPECT_TRUE(text == nullptr || *text != "installed");
    }
    machine::ScopedCurrent current(m_first);
    const std::string* text = win32::res::FindString(kId, win32::res::kLangEnglish);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, "installed");
    win32::res::SetResourcesForTest(nullptr);
}

} // namespace
