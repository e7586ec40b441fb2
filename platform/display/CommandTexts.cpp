/*
 * Supplies the command line's sentences from constant tables chosen by language, and fills in
 * their placeholders. A caller picks a table, then passes a sentence through Filled once per
 * placeholder name, so the wrong-password text needs two calls. The tables are never changed,
 * since Filled works on its own copy.
 */
#include "platform/display/CommandTexts.h"

namespace display {

namespace {

// Entries are matched to fields by position, and all are plain strings, so a swapped pair would
// still compile.
const CommandTexts kEnglish = {
    "Unlocked {disk}.",
    "Locked {disk}.",
    "{disk} is unlocked already.",
    "{disk} is locked already.",
    "{disk} has no password: its area is open.",
    "wrong passwords: {count} (at {limit} the disk takes no password until it is plugged in "
    "again)",
    "No disk of the supported kind is attached.",
};

const CommandTexts kTraditionalChinese = {
    "已解鎖 {disk}。",
    "已鎖定 {disk}。",
    "{disk} 已經解鎖。",
    "{disk} 已經鎖定。",
    "{disk} 沒有密碼: 保護區是開放的。",
    "密碼錯誤次數: {count} (達 {limit} 次後, 隨身碟須重新拔插才會再接受密碼)",
    "沒有接上支援的隨身碟。",
};

const CommandTexts kSimplifiedChinese = {
    "已解锁 {disk}。",
    "已锁定 {disk}。",
    "{disk} 已经解锁。",
    "{disk} 已经锁定。",
    "{disk} 没有密码: 保护区是开放的。",
    "密码错误次数: {count} (达 {limit} 次后, U盘须重新拔插才会再接受密码)",
    "没有接上支持的U盘。",
};

} // namespace

const CommandTexts& CommandTextsFor(machine::Language language) {
    switch (language) {
    case machine::Language::ZhTw:
        return kTraditionalChinese;
    case machine::Language::ZhCn:
        return kSimplifiedChinese;
    case machine::Language::En:
        break;
    }
    return kEnglish;
}

std::string Filled(std::string text, std::string_view name, std::string_view value) {
    const std::string mark = "{" + std::string(name) + "}";
    // The search resumes behind the inserted value, so a value containing its own mark cannot loop
    // forever. With "E:" for disk, "Locked {disk}." matches at 7 and continues from 9.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

} // namespace display
