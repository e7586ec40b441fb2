// The classic look of the 9x/2000 desktop: its system colours and the sizes of the parts
// the window layer does not fix itself.
#pragma once

#include "platform/win32/driver.h"

#include <cstdint>

namespace frontend {

// 0xAARRGGBB.
using Color = std::uint32_t;

namespace theme {

constexpr Color kDesktop = 0xFF3A6EA5;
constexpr Color kFace = 0xFFD4D0C8;
constexpr Color kHighlight3d = 0xFFFFFFFF;
constexpr Color kLight3d = 0xFFD4D0C8;
constexpr Color kShadow3d = 0xFF808080;
constexpr Color kDarkShadow3d = 0xFF404040;
constexpr Color kWindow = 0xFFFFFFFF;
constexpr Color kText = 0xFF000000;
constexpr Color kGrayText = 0xFF808080;
constexpr Color kSelection = 0xFF0A246A;
constexpr Color kSelectionText = 0xFFFFFFFF;
constexpr Color kActiveCaptionLeft = 0xFF0A246A;
constexpr Color kActiveCaptionRight = 0xFFA6CAF0;
constexpr Color kInactiveCaptionLeft = 0xFF808080;
constexpr Color kInactiveCaptionRight = 0xFFC0C0C0;
constexpr Color kCaptionText = 0xFFFFFFFF;
constexpr Color kInactiveCaptionText = 0xFFD4D0C8;

// Text: the pixel size of the dialog font (8-point at 96 dots per inch) and the line
// height that the dialog base units assume.
constexpr int kFontPixels = 11;
constexpr int kLineHeight = 13;

// The small icon of a caption bar; the window layer places it and the caption buttons.
constexpr int kSmallIcon = win32::ScreenMetrics::kSmallIcon;

// Where a menu item's text starts and ends; the window layer places the items.
constexpr int kMenuTextLeft = win32::ScreenMetrics::kMenuTextLeft;
constexpr int kMenuTextRight = win32::ScreenMetrics::kMenuTextRight;

// The selection field of a drop-down list; its list is a window of its own.
constexpr int kComboFieldHeight = win32::ScreenMetrics::kComboFieldHeight;
constexpr int kComboButtonWidth = 16;

// The side panel beside the simulated screen.
constexpr int kPanelWidth = 240;
constexpr Color kPanelBack = 0xFF2B2F36;
constexpr Color kPanelCard = 0xFF383D46;
constexpr Color kPanelText = 0xFFE8EAED;
constexpr Color kPanelDim = 0xFFA0A6B0;
constexpr Color kPanelButton = 0xFF4A5260;
constexpr Color kPanelButtonHot = 0xFF5C6678;
constexpr Color kPanelButtonText = 0xFFFFFFFF;
constexpr Color kStateLocked = 0xFFE5A03A;
constexpr Color kStateUnlocked = 0xFF5CB85C;
constexpr Color kStateNone = 0xFF7FA7D9;
constexpr Color kStateOut = 0xFFD9534F;

} // namespace theme
} // namespace frontend
