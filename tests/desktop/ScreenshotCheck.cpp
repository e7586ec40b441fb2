// Checks the desktop's screenshots against the layout of the main window, its pop-up menu
// and the login dialog: the pictures of res/bitmaps must sit where the window's layout
// puts them, and the windows and menus must be drawn where the window layer places them.
// With one screenshot, only the start-up screen is checked.
//   desktop_screenshot_check BITMAP_FOLDER STARTUP.png [MENU.png LOGIN.png]
//   desktop_screenshot_check --clicks BITMAP_FOLDER LOCKED.png UNLOCKED.png PICKED.png
//                            FOLDER.png
//   desktop_screenshot_check --nodisk BITMAP_FOLDER SHOT.png
#include "ScreenshotFiles.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using frontend::Color;
using frontend::Image;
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

// Ombi on a computer without a disk of the kind (the host machine here): the main window
// at its centred place, all three pictures disabled and no drive list.
void CheckNoDisk(const Image& shot, const std::string& bitmaps) {
    CheckNotBlank(shot, "no disk");
    Check(At(shot, kMainX + kFrame, kMainY + kFrame) == kActiveCaption,
          "the main window's caption bar is active at its centred place");
    for (const char* file :
         {"pclock_open_disabled.bmp", "format_disabled.bmp", "login_disabled.bmp"}) {
        const int x = std::string(file).starts_with("pclock")   ? 22
                      : std::string(file).starts_with("format") ? 112
                                                                : 219;
        auto picture = LoadBmp(bitmaps, file);
        Check(picture &&
                  ShowsPicture(shot, *picture, kClientX + x, kClientY + 108, 0, picture->height),
              std::string("disabled picture ") + file);
    }
    Check(At(shot, kClientX + kComboX, kClientY + kComboY) != kShadow,
          "no drive list without a disk");
}

// The windows of the other programs, where the shell opens them: the PC-lock tool's at
// 712,24 and the folder window at 24,24 (a 4-pixel sizing frame), 308 x 216.
constexpr int kToolX = 712;
constexpr int kToolY = 24;
constexpr int kFolderX = 24;
constexpr int kFolderY = 24;
constexpr int kFolderFrame = 4;
constexpr int kFolderWidth = 308;
constexpr int kFolderHeight = 216;

// The main window's client area shows this bitmap file at x, y.
bool ShowsBitmapAt(const Image& shot, const std::string& bitmaps, const std::string& file, int x,
                   int y) {
    auto picture = LoadBmp(bitmaps, file);
    return picture && ShowsPicture(shot, *picture, kClientX + x, kClientY + y, 0, picture->height);
}

// A picture button shows this image set: its normal picture, or its focus picture when it
// was the last one clicked.
bool ShowsButton(const Image& shot, const std::string& bitmaps, const std::string& set, int x,
                 int y) {
    return ShowsBitmapAt(shot, bitmaps, set + "_normal.bmp", x, y) ||
           ShowsBitmapAt(shot, bitmaps, set + "_focus.bmp", x, y);
}

// Pixels of text: dark in all three channels (smoothed glyphs are grey at their edges).
int CountDark(const Image& shot, int left, int top, int right, int bottom) {
    constexpr Color kChannel = 0xFF;
    constexpr Color kDarkLimit = 0x60;
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Color c = At(shot, x, y);
            n += ((c >> 16) & kChannel) < kDarkLimit && ((c >> 8) & kChannel) < kDarkLimit &&
                         (c & kChannel) < kDarkLimit
                     ? 1
                     : 0;
        }
    }
    return n;
}

// Screenshots of the desktop driven with the mouse: the PC-lock tool started (padlock
// closed), its Unlock pressed (open again), the drive list's second drive picked (no login
// there) and the login done (the drive's folder window open).
void CheckClicks(const std::string& bitmaps, const Image& locked, const Image& unlocked,
                 const Image& picked, const Image& folder) {
    CheckNotBlank(locked, "pc locked");
    Check(ShowsButton(locked, bitmaps, "pclock_closed", 22, 108),
          "the PC-lock tool's start closed the padlock");
    Check(At(locked, kToolX + kFrame + 2, kToolY + kFrame + 2) == kInactiveCaption &&
              At(locked, kMainX + kFrame, kMainY + kFrame) == kActiveCaption,
          "the PC-lock tool's window opened beside Ombi's, which stays active");
    Check(ShowsButton(unlocked, bitmaps, "pclock_open", 22, 108),
          "the tool's Unlock opened the padlock again");
    Check(ShowsBitmapAt(picked, bitmaps, "login_disabled.bmp", 219, 108),
          "the drive picked in the list offers no login");
    Check(ShowsButton(folder, bitmaps, "login", 219, 108),
          "the first drive picked again offers the login");
    Check(At(folder, kFolderX + kFolderFrame + 2, kFolderY + kFolderFrame + 2) == kInactiveCaption,
          "the folder window's caption bar at 24,24");
    const int clientTop = kFolderY + kFolderFrame + kCaption;
    Check(CountWhere(folder, kFolderX + kFolderFrame, clientTop,
                     kFolderX + kFolderWidth - kFolderFrame,
                     kFolderY + kFolderHeight - kFolderFrame, kWhite) > 40000,
          "the folder window's white list");
    Check(CountDark(folder, kFolderX + kFolderFrame, clientTop,
                    kFolderX + kFolderWidth - kFolderFrame, clientTop + 24) > 20,
          "the folder window lists a file");
    Check(At(folder, kMainX + kFrame, kMainY + kFrame) == kActiveCaption,
          "the login dialog closed and Ombi's window is active again");
}

} // namespace

int main(int argc, char** argv) {
    constexpr int kClicksArgs = 7;
    if (argc == kClicksArgs && std::string(argv[1]) == "--clicks") {
        const std::string bitmaps = argv[2];
        auto locked = LoadPng(argv[3]);
        auto unlocked = LoadPng(argv[4]);
        auto picked = LoadPng(argv[5]);
        auto folder = LoadPng(argv[6]);
        Check(locked && unlocked && picked && folder, "the four screenshots are PNG files");
        if (locked && unlocked && picked && folder) {
            CheckClicks(bitmaps, *locked, *unlocked, *picked, *folder);
        }
        std::printf("%d failed\n", shots::g_failures);
        return shots::g_failures == 0 ? 0 : 1;
    }
    constexpr int kNoDiskArgs = 4;
    if (argc == kNoDiskArgs && std::string(argv[1]) == "--nodisk") {
        auto shot = LoadPng(argv[3]);
        Check(shot.has_value(), "the screenshot is a PNG file");
        if (shot) {
            CheckNoDisk(*shot, argv[2]);
        }
        std::printf("%d failed\n", shots::g_failures);
        return shots::g_failures == 0 ? 0 : 1;
    }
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
