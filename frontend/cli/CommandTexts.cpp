/*
 * Holds the wording of the command line in three constant tables and turns a template into a
 * finished message. RunDiskCommand picks a table by the machine's language, and the command runner
 * keeps a reference to it for its whole run. Callers then put the values in with Filled, one mark
 * a call, nesting the calls where a text has several marks. The marks are the contract between
 * tables and callers: a mark that no caller fills is printed with its braces, and a value whose
 * mark is absent is dropped without an error.
 */
#include "frontend/cli/CommandTexts.h"

namespace frontend {

namespace {

// The strings are matched to the fields of CommandTexts by position alone, and as every field is a
// const char* the compiler cannot notice a swap. A new text goes at the same place in the struct
// and in all three tables; a table that is one short ends in a null pointer. Adjacent literals
// with no comma between them form one string, as in the sixth entry, wrongCount, so a lost comma
// shifts everything after it. Texts that start with "ombi: " are whole lines, while the other
// errors follow a prefix their caller prints.
const CommandTexts kEnglish = {
    "Unlocked {disk}.",
    "Locked {disk}.",
    "{disk} is unlocked already.",
    "{disk} is locked already.",
    "{disk} has no password: its area is open.",
    "wrong passwords: {count} (at {limit} the disk takes no password until it is plugged in "
    "again)",
    "No disk of the supported kind is attached.",
    "serial",
    "device",
    "drives",
    "mount point",
    "state",
    "wrong passwords",
    "hint",
    "unknown",
    "no password",
    "locked",
    "unlocked",
    " (no password is taken until the disk is plugged in again)",
    "password",
    "hint",
    "ombi: no password was given (the input ended)",
    "ombi: the terminal's echo could not be turned off, so no password is read",
    "ombi: a {what} cannot hold a NUL byte (Ctrl+@); nothing was sent",
    "ombi: the {what} holds characters that code page {code} of this machine cannot hold",
    "ombi: a {what} has at most {limit} characters",
    "ombi: a {what} has at most {limit} bytes of code page {code} (a double-byte character "
    "counts as 2)",
    "no disk of the supported kind at '{device}' (ombi disks lists them)",
    "{disk} has no password, so it cannot be locked (ombi passwd sets one)",
    "the disk kept its old password and hint",
    "stopped by signal {signal} ({name}) at the end of the disk's sequence; {what}",
    "{disk} stays locked",
    "{disk} is locked",
    "{disk} could not be locked: {why}",
    "{disk} was locked again",
    "{disk} could not be locked again: {why}",
    "the old password was not taken",
    "the password and hint were changed",
    "the disk was locked again",
    "the disk could not be locked again: {why}",
    ", ",
    " and ",
    "{disks} have serials that differ only in case, and Ombi cannot tell such disks apart: no "
    "command goes to any of them while they are plugged in together (plug in one at a time)",
    "{plugged} disks of the supported kind are plugged in, and Ombi handles {scanned} at a time: "
    "{disks} is left out (unplug another disk first)",
    "{plugged} disks of the supported kind are plugged in, and Ombi handles {scanned} at a time: "
    "{disks} are left out (unplug another disk first)",
    "{disks} was plugged in while a disk whose serial differs only in case was, and Ombi cannot "
    "find it by its serial until it is plugged in again: plug it in again",
    "that names {disks}; name one of them by its device",
    "{option} needs a value",
    "--password-fd and --password-file name one source, once",
    "--password-file needs a file name",
    "--password-fd takes the number of an open file descriptor",
    "unknown option '{option}' (see ombi {command} --help)",
    "which disk? usage: {usage}",
    "too many arguments; usage: {usage}\n(passwords are asked for, never given on the command "
    "line)",
    "{file}: cannot open: {why}",
    "--password-fd {fd} is not an open file descriptor",
    "the password source cannot be read as lines",
    "{file}: others can read or change this file; make it yours alone (chmod 600)",
};

// These bytes go to the output as they stand, without the code page conversion that resource
// strings get, so the file has to stay UTF-8. The signal text has no {name} mark, which makes the
// caller's Filled for it a no-op. leftOutOne and leftOutMany are equal because the sentence has no
// plural form, yet both must be present to keep the positions.
const CommandTexts kTraditionalChinese = {
    "已解鎖 {disk}。",
    "已鎖定 {disk}。",
    "{disk} 已經解鎖。",
    "{disk} 已經鎖定。",
    "{disk} 沒有密碼: 保護區是開放的。",
    "密碼錯誤次數: {count} (達 {limit} 次後, 隨身碟須重新拔插才會再接受密碼)",
    "沒有接上支援的隨身碟。",
    "序號",
    "裝置",
    "磁碟機",
    "掛載點",
    "狀態",
    "密碼錯誤次數",
    "提示",
    "不明",
    "沒有密碼",
    "已鎖定",
    "已解鎖",
    " (隨身碟須重新拔插才會再接受密碼)",
    "密碼",
    "提示",
    "ombi: 沒有輸入密碼 (輸入已結束)",
    "ombi: 無法關閉終端機的回顯, 因此不讀取密碼",
    "ombi: {what}不能含有 NUL 位元組 (Ctrl+@); 未送出任何資料",
    "ombi: {what}含有此電腦的字碼頁 {code} 無法表示的字元",
    "ombi: {what}最多 {limit} 個字元",
    "ombi: {what}最多 {limit} 個位元組 (字碼頁 {code}, 雙位元組字元算 2 個)",
    "'{device}' 沒有支援的隨身碟 (ombi disks 會列出它們)",
    "{disk} 沒有密碼, 因此無法鎖定 (可用 ombi passwd 設定密碼)",
    "隨身碟保留原來的密碼和提示",
    "在隨身碟的操作結束時被訊號 {signal} 中止; {what}",
    "{disk} 仍然鎖定",
    "{disk} 已鎖定",
    "{disk} 無法鎖定: {why}",
    "{disk} 已重新鎖定",
    "{disk} 無法重新鎖定: {why}",
    "舊密碼未被接受",
    "密碼和提示已變更",
    "隨身碟已重新鎖定",
    "隨身碟無法重新鎖定: {why}",
    "、",
    " 和 ",
    "{disks} 的序號只有大小寫不同, Ombi 無法分辨這些隨身碟: 它們同時插著時不會對任何一個下指令 "
    "(請一次只插一個)",
    "插著 {plugged} 個支援的隨身碟, Ombi 一次只處理 {scanned} 個: {disks} 未被處理 "
    "(請先拔掉另一個隨身碟)",
    "插著 {plugged} 個支援的隨身碟, Ombi 一次只處理 {scanned} 個: {disks} 未被處理 "
    "(請先拔掉另一個隨身碟)",
    "{disks} 插入時另有一個序號只有大小寫不同的隨身碟, 在重新插入之前 Ombi 無法依序號找到它: "
    "請重新插入",
    "這個名稱指向 {disks}; 請以裝置名稱指定其中一個",
    "{option} 需要一個值",
    "--password-fd 和 --password-file 只能指定一個來源, 且只能一次",
    "--password-file 需要一個檔案名稱",
    "--password-fd 需要一個已開啟的檔案描述元編號",
    "不明的選項 '{option}' (請見 ombi {command} --help)",
    "要哪個隨身碟? 用法: {usage}",
    "引數太多; 用法: {usage}\n(密碼會另外詢問, 不在命令列上輸入)",
    "{file}: 無法開啟: {why}",
    "--password-fd {fd} 不是已開啟的檔案描述元",
    "無法以逐行方式讀取密碼來源",
    "{file}: 其他使用者可以讀取或修改這個檔案; 請設為只有您能存取 (chmod 600)",
};

// Worded separately from the table above, not converted character by character: the disk, the code
// page and the file descriptor have different terms here. A change of meaning therefore has to be
// made by hand in both.
const CommandTexts kSimplifiedChinese = {
    "已解锁 {disk}。",
    "已锁定 {disk}。",
    "{disk} 已经解锁。",
    "{disk} 已经锁定。",
    "{disk} 没有密码: 保护区是开放的。",
    "密码错误次数: {count} (达 {limit} 次后, U盘须重新拔插才会再接受密码)",
    "没有接上支持的U盘。",
    "序列号",
    "设备",
    "驱动器",
    "挂载点",
    "状态",
    "密码错误次数",
    "提示",
    "未知",
    "没有密码",
    "已锁定",
    "已解锁",
    " (U盘须重新拔插才会再接受密码)",
    "密码",
    "提示",
    "ombi: 没有输入密码 (输入已结束)",
    "ombi: 无法关闭终端的回显, 因此不读取密码",
    "ombi: {what}不能含有 NUL 字节 (Ctrl+@); 未发送任何数据",
    "ombi: {what}含有本机代码页 {code} 无法表示的字符",
    "ombi: {what}最多 {limit} 个字符",
    "ombi: {what}最多 {limit} 个字节 (代码页 {code}, 双字节字符算 2 个)",
    "'{device}' 没有支持的U盘 (ombi disks 会列出它们)",
    "{disk} 没有密码, 因此无法锁定 (可用 ombi passwd 设置密码)",
    "U盘保留原来的密码和提示",
    "在U盘的操作结束时被信号 {signal} 中止; {what}",
    "{disk} 仍然锁定",
    "{disk} 已锁定",
    "{disk} 无法锁定: {why}",
    "{disk} 已重新锁定",
    "{disk} 无法重新锁定: {why}",
    "旧密码未被接受",
    "密码和提示已更改",
    "U盘已重新锁定",
    "U盘无法重新锁定: {why}",
    "、",
    " 和 ",
    "{disks} 的序列号只有大小写不同, Ombi 无法区分这些U盘: 它们同时插着时不会对任何一个发送命令 "
    "(请一次只插一个)",
    "插着 {plugged} 个支持的U盘, Ombi 一次只处理 {scanned} 个: {disks} 未被处理 "
    "(请先拔掉另一个U盘)",
    "插着 {plugged} 个支持的U盘, Ombi 一次只处理 {scanned} 个: {disks} 未被处理 "
    "(请先拔掉另一个U盘)",
    "{disks} 插入时另有一个序列号只有大小写不同的U盘, 在重新插入之前 Ombi 无法按序列号找到它: "
    "请重新插入",
    "这个名称指向 {disks}; 请以设备名称指定其中一个",
    "{option} 需要一个值",
    "--password-fd 和 --password-file 只能指定一个来源, 且只能一次",
    "--password-file 需要一个文件名",
    "--password-fd 需要一个已打开的文件描述符编号",
    "未知的选项 '{option}' (请见 ombi {command} --help)",
    "要哪个U盘? 用法: {usage}",
    "参数太多; 用法: {usage}\n(密码会另外询问, 不在命令行上输入)",
    "{file}: 无法打开: {why}",
    "--password-fd {fd} 不是已打开的文件描述符",
    "无法按行读取密码来源",
    "{file}: 其他用户可以读取或修改这个文件; 请设为只有您能访问 (chmod 600)",
};

} // namespace

// The reference is to a constant with static lifetime, so callers may keep it as long as they
// like.
const CommandTexts& CommandTextsFor(machine::Language language) {
    switch (language) {
    case machine::Language::ZhTw:
        return kTraditionalChinese;
    case machine::Language::ZhCn:
        return kSimplifiedChinese;
    case machine::Language::En:
        break;
    }
    // English is also the answer for a value outside the cases above. With no default label, a
    // compiler that checks enum switches can warn when a language is added without a case.
    return kEnglish;
}

// Works on its own copy of the text, so the table's string is never altered. The name is given
// without braces, and a text without the mark comes back unchanged.
std::string Filled(std::string text, std::string_view name, std::string_view value) {
    const std::string mark = "{" + std::string(name) + "}";
    // The search resumes behind the value just put in, so a value that contains its own mark is
    // not expanded again and the loop ends. This holds within one call only: an outer call
    // searches the whole result, inserted values included.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
        // With "Locked {disk}." and "/dev/sdb", the 6 characters at 7 become 8, and the next
        // search starts at 15, the full stop.
        text.replace(at, mark.size(), value);
    }
    return text;
}

} // namespace frontend
