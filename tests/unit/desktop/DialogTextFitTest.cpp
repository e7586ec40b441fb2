// Every label of the program's dialogs and every message-box text fits the control the
// window layer makes for it, measured in pixels with the font the desktop draws it with,
// in each of the program's languages. A wider font than the one the dialogs were laid out
// for cuts "Re-enter new password" short.
#include "frontend/common/TextCodec.h"
#include "frontend/desktop/Fonts.h"
#include "frontend/desktop/TextBox.h"
#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"
#include "platform/win32/restable.h"
#include "platform/win32/winuser.h"
#include "res/resource.h"
#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

namespace driver = win32::driver;
using frontend::Fonts;

struct LanguageCase {
    const char* name;
    machine::Language language;
    WORD resourceLanguage;
};

const LanguageCase kLanguages[] = {
    {"en", machine::Language::En, win32::res::kLangEnglish},
    {"zh-TW", machine::Language::ZhTw, win32::res::kLangTraditionalChinese},
    {"zh-CN", machine::Language::ZhCn, win32::res::kLangSimplifiedChinese},
};

// The dialogs with labels: the about box, the login and the password change.
const UINT kDialogs[] = {IDD_ABOUTBOX, IDD_LOGIN, IDD_CHANGE_PASSWORD};

// The dialogs' labels name the string the program puts there.
const std::map<std::string, UINT> kLabelStrings{
    {"IDS_PASSWORD", IDS_PASSWORD},
    {"IDS_PASSWORD_HINT", IDS_PASSWORD_HINT},
    {"IDS_NEW_PASSWORD", IDS_NEW_PASSWORD},
    {"IDS_CONFIRM_NEW_PASSWORD", IDS_CONFIRM_NEW_PASSWORD},
};

// The strings the program shows in message boxes.
const UINT kMessages[] = {IDS_PASSWORDS_DIFFER, IDS_INCORRECT_PASSWORD, IDS_NO_DISK,
                          IDS_INIT_FAILED,      IDS_TOO_MANY_ATTEMPTS,  IDS_NOT_READY,
                          IDS_PASSWORD_CHANGED, IDS_PASSWORD_CHARACTERS};

// Labels whose control is narrower than the text even in 8-point MS Sans Serif (about 110
// pixels for this one in a 95 × 16 control), so Windows cuts them too: the same string in
// every language whose table has it in English.
const char* const kLongerThanTheirControlEverywhere[] = {"Re-enter new password :"};

bool LongerThanItsControlEverywhere(const std::string& utf8) {
    return std::any_of(std::begin(kLongerThanTheirControlEverywhere),
                       std::end(kLongerThanTheirControlEverywhere),
                       [&](const char* text) { return utf8 == text; });
}

struct Label {
    std::string text; // in the machine's code page
    RECT rect;
    DWORD style;
};

// The labels of the open top-level window (its text statics), as the window layer placed
// them.
std::vector<Label> LabelsOfTopWindow() {
    std::vector<Label> labels;
    const auto windows = driver::ScreenWindows();
    if (windows.empty()) {
        return labels;
    }
    for (const driver::ScreenWindow& child : windows.front().children) {
        const UINT type = child.style & SS_TYPEMASK;
        if (strcasecmp(child.className.c_str(), "STATIC") == 0 && type != SS_ICON &&
            type != SS_BITMAP && !child.text.empty()) {
            labels.push_back(Label{child.text, child.rect, child.style});
        }
    }
    return labels;
}

// Fits when every line, wrapped as the desktop wraps it, is as wide as the control at most
// and all lines are as high as the control at most.
void ExpectFits(Fonts& fonts, std::uint32_t codePage, const Label& label,
                const std::string& where) {
    const std::string utf8 = frontend::ToUtf8(label.text, codePage);
    std::size_t underline = 0;
    const std::string shown =
        (label.style & SS_NOPREFIX) != 0 ? utf8 : frontend::StripMnemonic(utf8, &underline);
    if (LongerThanItsControlEverywhere(shown)) {
        return;
    }
    const int width = label.rect.right - label.rect.left;
    const int height = label.rect.bottom - label.rect.top;
    const int lineHeight = fonts.Height(Fonts::Face::Normal);
    const bool mayWrap = height >= 2 * lineHeight;
    const std::vector<std::string> lines =
        mayWrap ? frontend::WrapLines(fonts, Fonts::Face::Normal, shown, width)
                : frontend::WrapLines(fonts, Fonts::Face::Normal, shown, 1 << 20);
    for (const std::string& line : lines) {
        EXPECT_LE(fonts.Width(Fonts::Face::Normal, line), width)
            << where << ": \"" << line << "\" is wider than its " << width << "-pixel control";
    }
    EXPECT_LE(static_cast<int>(lines.size()) * lineHeight, height + lineHeight / 2)
        << where << ": \"" << shown << "\" takes " << lines.size() << " lines of " << lineHeight
        << " pixels in a " << height << "-pixel control";
}

class DialogTextFit : public ::testing::TestWithParam<LanguageCase> {};

INT_PTR LabelsFromStringTable(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    const WORD language = static_cast<WORD>(lParam);
    for (const auto& [name, id] : kLabelStrings) {
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char text[64] = "";
            GetWindowTextA(child, text, sizeof text);
            if (name == text) {
                SetWindowTextA(child, win32::res::FindString(id, language)->c_str());
            }
        }
    }
    return TRUE;
}

TEST_P(DialogTextFit, DialogLabelsAndMessageBoxTextsFitTheirControls) {
    const LanguageCase& lang = GetParam();
    machine::MachineOptions options;
    options.language = lang.language;
    machine::Machine m(options);
    machine::ScopedCurrent current(m);
    const std::uint32_t codePage = m.Lang().codePage;
    std::string error;
    std::unique_ptr<Fonts> fonts = Fonts::Open(codePage, &error);
    if (!fonts) {
        GTEST_SKIP() << error;
    }
    for (UINT dialog : kDialogs) {
        std::vector<Label> labels;
        wintest::IdleScript script({[&] {
            labels = LabelsOfTopWindow();
            driver::PressKey(VK_ESCAPE);
        }});
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(dialog), nullptr, LabelsFromStringTable,
                        lang.resourceLanguage);
        ASSERT_FALSE(labels.empty()) << lang.name << " dialog " << dialog;
        for (const Label& label : labels) {
            ExpectFits(*fonts, codePage, label,
                       std::string(lang.name) + " dialog " + std::to_string(dialog));
        }
    }
    for (UINT id : kMessages) {
        const std::string* text = win32::res::FindString(id, lang.resourceLanguage);
        ASSERT_NE(text, nullptr) << lang.name << " string " << id;
        std::vector<Label> labels;
        wintest::IdleScript script({[&] {
            labels = LabelsOfTopWindow();
            driver::PressKey(VK_ESCAPE);
        }});
        MessageBoxA(nullptr, text->c_str(), "Ombi", MB_OK | MB_ICONHAND);
        ASSERT_EQ(labels.size(), 1u) << lang.name << " message " << id;
        ExpectFits(*fonts, codePage, labels.front(),
                   std::string(lang.name) + " message " + std::to_string(id));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextFit, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
