// The program's windows as windows of the host's own (`ombi --host`), on SDL's dummy video
// driver: which windows show, where, with what in the host's taskbar, and which point of
// the simulated screen a point of a host window is.
#include "frontend/desktop/HostWindows.h"

#include "unit/win32/WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using frontend::HostWindows;
namespace driver = win32::driver;

constexpr Uint32 kLastWindowId = 64;

struct HostWindowsTest : wintest::MachineFixture {
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            GTEST_SKIP() << SDL_GetError();
        }
        std::string error;
        m_pFonts = frontend::Fonts::Open(1252, &error);
        if (!m_pFonts) {
            GTEST_SKIP() << error;
        }
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "HostTest";
        ASSERT_NE(RegisterClassA(&cls), 0);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    static HWND Make(const char* caption, DWORD style, RECT r, HWND owner = nullptr) {
        HWND hwnd =
            CreateWindowExA(0, "HostTest", caption, style | WS_VISIBLE, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
        driver::RunUntilIdle();
        return hwnd;
    }
    // The host's windows there are, found by their SDL identifiers.
    static std::vector<SDL_Window*> HostWindowList() {
        std::vector<SDL_Window*> list;
        for (Uint32 id = 1; id <= kLastWindowId; ++id) {
            if (SDL_Window* w = SDL_GetWindowFromID(id)) {
                list.push_back(w);
            }
        }
        return list;
    }
    static SDL_Window* Titled(const char* title) {
        for (SDL_Window* w : HostWindowList()) {
            if (std::string(SDL_GetWindowTitle(w)) == title) {
                return w;
            }
        }
        return nullptr;
    }

    std::unique_ptr<frontend::Fonts> m_pFonts;
    frontend::ImageCache m_images;
};

constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

TEST_F(HostWindowsTest, ShownWindowsBecomeHostWindowsCentredAsTheProgramCentresThem) {
    // Centred on the simulated screen above its taskbar, as the program centres its window.
    Make("Ombi", kMainStyle, RECT{343, 250, 343 + 338, 250 + 238});
    HWND dialog = Make("Login", WS_POPUP | WS_CAPTION | WS_SYSMENU, RECT{345, 288, 678, 450},
                       driver::TopLevelWindows().front());
    Make("Parked", kMainStyle, RECT{-5000, 0, -5000 + 338, 238}); // the hidden main window
    HostWindows view(*m_pFonts, m_images, 1252);
    ASSERT_TRUE(view.Open(false));
    view.Present(true, true);

    ASSERT_EQ(HostWindowList().size(), 2U) << "the parked window has no host window";
    SDL_Window* main = Titled("Ombi");
    SDL_Window* login = Titled("Login");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(login, nullptr);
    SDL_Rect usable{};
    SDL_GetDisplayUsableBounds(0, &usable);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(main, &x, &y);
    SDL_GetWindowSize(main, &w, &h);
    EXPECT_EQ(w, 338);
    EXPECT_EQ(h, 238);
    EXPECT_EQ(x + w / 2, usable.x + usable.w / 2);
    EXPECT_EQ(y + h / 2, usable.y + usable.h / 2);
    // The main window is in the host's taskbar; the dialog it owns is not.
    EXPECT_EQ(SDL_GetWindowFlags(main) & SDL_WINDOW_SKIP_TASKBAR, 0U);
    EXPECT_NE(SDL_GetWindowFlags(login) & SDL_WINDOW_SKIP_TASKBAR, 0U);
    EXPECT_NE(SDL_GetWindowFlags(main) & SDL_WINDOW_BORDERLESS, 0U) << "the program's own caption";

    // A point of a host window is the point of its window on the simulated screen.
    const auto p = view.ToScreen(SDL_GetWindowID(login), 10, 5);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 355);
    EXPECT_EQ(p->y, 293);
    EXPECT_FALSE(view.ToScreen(kLastWindowId + 1, 10, 5).has_value());

    // Gone with the program's window; none while hidden in the notification area.
    DestroyWindow(dialog);
    driver::RunUntilIdle();
    view.Present(true, true);
    EXPECT_EQ(HostWindowList().size(), 1U);
    view.Hide();
    view.Present(true, true);
    EXPECT_TRUE(HostWindowList().empty());
    view.Show(true);
    view.Present(true, true);
    EXPECT_NE(Titled("Ombi"), nullptr);
}

} // namespace
