// Checks the desktop's screenshots against the layout of the main window, its pop-up menu
// and the login dialog: the pictures of res/bitmaps must sit where the window's layout
// puts them, and the windows and menus must be drawn where the window layer places them.
// With one screenshot, only the start-up screen is checked.
//   desktop_screenshot_check BITMAP_FOLDER STARTUP.png [MENU.png LOGIN.png]
#include "ScreenshotFiles.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using display::Color;
using display::Image;
using shots::Check;
using shots::LoadBmp;
using shots::LoadPng;

// The simulated screen: 1024 × 768 with a 30-pixel taskbar, the disk panel to its right.
constexpr int kShotWidth = 1024 + 240;
constexpr int kShotHeight = 768;
constexpr int kWorkWidth = 1024;
constexpr int kWorkHeight = 768 - 30;
// Window frames: 3-pixel dialog frame, 18-pixel caption.
constexpr int kFrame = 3;
constexpr int kCaption = 18;

// The main window: the login button's right and bottom edges fix its size (button at
// 219,108, 93 × 94: width 312 + 26, height 202 + 36), and it is centred on the work area.
constexpr int kMainWidth = 219 + 93 + 26;
constexpr int kMainHeight = 108 + 94 + 36;
constexpr int kMainX = (kWorkWidth - kMainWidth) / 2;
constexpr int kMainY = (kWorkHeight - kMainHeight) / 2;
constexpr int kClientX = kMainX + kFrame;
constexpr int kClientY = kMainY + kFrame + kCaption;
// The 332 × 208 background picture is centred in its 332 × 210 static.
constexpr int kPictureTop = 1;
// The combo box of drive letters at 80,73.
constexpr int kComboX = 80;
constexpr int kComboY = 73;

// The login dialog: template 218 × 85 dialog units of 6 × 13 base units, centred.
constexpr int kLoginWidth = 218 * 6 / 4 + 2 * kFrame;
constexpr int kLoginHeight = (85 * 13 + 4) / 8 + 2 * kFrame + kCaption;
constexpr int kLoginX = (kWorkWidth - kLoginWidth) / 2;
constexpr int kLoginY = (kWorkHeight - kLoginHeight) / 2;

// The notification-area icon sits where a tray click puts the pointer; its menu pops up
// with that point as its bottom-right corner.
constexpr int kTrayX = 990;
constexpr int kTrayY = 753;

constexpr Color kDesktop = 0xFF3A6EA5;
constexpr Color kFace = 0xFFD4D0C8;
constexpr Color kShadow = 0xFF808080;
constexpr Color kDarkShadow = 0xFF404040;
constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kActiveCaption = 0xFF0A246A;
constexpr Color kInactiveCaption = 0xFF808080;
constexpr std::size_t kMinimumColours = 100;

Color At(const Image& shot, int x, int y) {
    return shot.At(x, y) | 0xFF000000u;
}

// The picture appears pixel for pixel with its top-left corner at (x, y), rows from
// `firstRow` to `lastRow`.
bool ShowsPicture(const Image& shot, const Image& picture, int x, int y, int firstRow,
                  int lastRow) {
    for (int py = firstRow; py < lastRow; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            if (At(shot, x + px, y + py) != (picture.At(px, py) | 0xFF000000u)) {
                return false;
            }
        }
    }
    return true;
}

int CountWhere(const Image& shot, int left, int top, int right, int bottom, Color c) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            n += At(shot, x, y) == c ? 1 : 0;
        }
    }
    return n;
}

void CheckNotBlank(const Image& shot, const std::string& name) {
    Check(shot.width == kShotWidth && shot.height == kShotHeight,
          name + " is " + std::to_string(kShotWidth) + " x " + std::to_string(kShotHeight));
    std::set<Color> colours;
    for (Color c : shot.pixels) {
        colours.insert(c);
        if (colours.size() > kMinimumColours) {
            break;
        }
    }
    Check(colours.size() > kMinimumColours, name + " is not blank");
}

void CheckStartup(const Image& shot, const std::string& bitmaps) {
    CheckNotBlank(shot, "start-up");
    Check(At(shot, 10, 10) == kDesktop, "the desktop has its background colour");
    Check(At(shot, kWorkWidth / 2, kWorkHeight + 20) == kFace, "the taskbar is drawn");
    Check(CountWhere(shot, kTrayX - 8, kTrayY - 8, kTrayX + 8, kTrayY + 8, kFace) < 200,
          "the notification area shows Ombi's icon");
    Check(At(shot, kMainX + kFrame, kMainY + kFrame) == kActiveCaption,
          "the main window's caption bar is active at its centred place");
    auto background = LoadBmp(bitmaps, "background.bmp");
    Check(background && ShowsPicture(shot, *background, kClientX, kClientY + kPictureTop, 0,
                                     kComboY - kPictureTop),
          "the background picture fills the main window's client area");
    const struct {
        const char* file;
        int x;
        int y;
    } buttons[] = {
        {"pclock_open_normal.bmp", 22, 108},
        {"format_normal.bmp", 112, 108},
        // The first drive letter, unit 1's, is selected: the login is offered from the start.
        {"login_normal.bmp", 219, 108},
    };
    for (const auto& b : buttons) {
        auto picture = LoadBmp(bitmaps, b.file);
        Check(picture &&
                  ShowsPicture(shot, *picture, kClientX + b.x, kClientY + b.y, 0, picture->height),
              std::string("button picture ") + b.file + " at " + std::to_string(b.x) + "," +
                  std::to_string(b.y));
    }
    Check(At(shot, kClientX + kComboX, kClientY + kComboY) == kShadow &&
              At(shot, kClientX + kComboX + 1, kClientY + kComboY + 1) == kDarkShadow,
          "the drive-letter list's sunken edge at 80,73");
}

void CheckMenu(const Image& shot, const Image& startup) {
    CheckNotBlank(shot, "menu");
    Check(At(shot, kTrayX - 1, kTrayY - 1) == kDarkShadow,
          "the pop-up menu's frame ends at the tray click");
    const int inside = CountWhere(shot, kTrayX - 60, kTrayY - 60, kTrayX - 4, kTrayY - 4, kFace);
    Check(inside > 1000 && At(startup, kTrayX - 30, kTrayY - 40) == kDesktop,
          "the menu covers the desktop above the notification area");
    Check(CountWhere(shot, kTrayX - 100, kTrayY - 80, kTrayX - 4, kTrayY - 4, 0xFF000000) > 20,
          "the menu items have text");
}

void CheckLogin(const Image& shot) {
    CheckNotBlank(shot, "login");
    Check(At(shot, kLoginX + kFrame, kLoginY + kFrame) == kActiveCaption,
          "the login dialog's caption bar is active at its centred place");
    Check(At(shot, kMainX + kFrame, kMainY + kFrame) == kInactiveCaption,
          "the main window's caption bar turned inactive");
    const int clientX = kLoginX + kFrame;
    const int clientY = kLoginY + kFrame + kCaption;
    // The password edit at 11,17 (136 × 15 dialog units) is a white field.
    Check(CountWhere(shot, clientX + 20, clientY + 30, clientX + 200, clientY + 48, kWhite) > 2000,
          "the password field is drawn");
    Check(At(shot, clientX + 300, clientY + 120) == kFace, "the dialog's face colour");
}

} // namespace

int main(int argc, char** argv) {
    constexpr int kStartupOnly = 3;
    constexpr int kAllThree = 5;
    if (argc != kStartupOnly && argc != kAllThree) {
        std::fprintf(stderr, "usage: desktop_screenshot_check BITMAPS STARTUP.png [MENU.png "
                             "LOGIN.png]\n");
        return 2;
    }
    const std::string bitmaps = argv[1];
    auto startup = LoadPng(argv[2]);
    if (argc == kStartupOnly) {
        Check(startup.has_value(), "the screenshot is a PNG file");
        if (startup) {
            CheckStartup(*startup, bitmaps);
        }
        std::printf("%d failed\n", shots::g_failures);
        return shots::g_failures == 0 ? 0 : 1;
    }
    auto menu = LoadPng(argv[3]);
    auto login = LoadPng(argv[4]);
    Check(startup && menu && login, "the three screenshots are PNG files");
    if (startup && menu && login) {
        CheckStartup(*startup, bitmaps);
        CheckMenu(*menu, *startup);
        CheckLogin(*login);
    }
    std::printf("%d failed\n", shots::g_failures);
    return shots::g_failures == 0 ? 0 : 1;
}
