// Numbers of Ombi's resources, controls and commands, shared by ombi.rc and the program.

// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_OMBI_DIALOG 102
#define IDD_LOGIN 103
#define IDD_CHANGE_PASSWORD 104

// The program icon.
#define IDR_MAINFRAME 128

// Pictures of the main window: normal, selected, focus (hover) and disabled images.
#define IDB_PCLOCK_OPEN_NORMAL 130
#define IDB_PCLOCK_OPEN_SELECTED 131
#define IDB_PCLOCK_OPEN_FOCUS 132
#define IDB_PCLOCK_OPEN_DISABLED 133
#define IDB_FORMAT_SELECTED 134
#define IDB_FORMAT_DISABLED 135
#define IDB_FORMAT_FOCUS 136
#define IDB_FORMAT_NORMAL 137
#define IDB_LOGIN_NORMAL 138
#define IDB_LOGIN_SELECTED 139
#define IDB_LOGIN_FOCUS 140
#define IDB_LOGIN_DISABLED 141
#define IDB_BACKGROUND 142
#define IDB_PCLOCK_CLOSED_NORMAL 143
#define IDB_PCLOCK_CLOSED_SELECTED 144
#define IDB_PCLOCK_CLOSED_FOCUS 145
#define IDB_PCLOCK_CLOSED_DISABLED 146

// Pop-up menus of the notification-area icon.
#define IDR_TRAY_EXIT_ONLY 143
#define IDR_TRAY_NO_LOGIN 147
#define IDR_TRAY_FULL 1018

// Controls of the main window and the password dialogs.
#define IDC_BTN_PCLOCK 1000
#define IDC_BTN_FORMAT 1001
#define IDC_BTN_LOGIN 1002
#define IDC_DISK_COMBO 1005
#define IDC_PASSWORD 1006
#define IDC_NEW_PASSWORD 1007
#define IDC_CONFIRM_PASSWORD 1008
#define IDC_APPLY 1009
#define IDC_HINT 1010
#define IDC_NEW_PASSWORD_LABEL 1011
#define IDC_CONFIRM_PASSWORD_LABEL 1012
#define IDC_PASSWORD_LABEL 1013
#define IDC_CHANGE_PASSWORD 1014
#define IDC_HINT_LABEL 1022

// Commands.
#define ID_VISIT_WEB_SITE 1003
#define ID_TRAY_PCLOCK 1019
#define ID_TRAY_FORMAT 1020
#define ID_TRAY_LOGIN 1021

// Strings.
#define IDS_ABOUTBOX 101
#define IDS_PASSWORDS_DIFFER 61213
#define IDS_INCORRECT_PASSWORD 61214
#define IDS_NO_DISK 61215
#define IDS_INIT_FAILED 61216
#define IDS_TOO_MANY_ATTEMPTS 61224
#define IDS_PASSWORD 61238
#define IDS_PASSWORD_HINT 61239
#define IDS_NEW_PASSWORD 61240
#define IDS_CONFIRM_NEW_PASSWORD 61241
#define IDS_CHANGE 61242
#define IDS_CANCEL 61243
#define IDS_NOT_READY 61245
#define IDS_OK 61249
#define IDS_LOGIN_TITLE 61250
#define IDS_CHANGE_PASSWORD_TITLE 61251
#define IDS_PASSWORD_CHANGED 61252
// A password that holds double-byte characters, which a password block cannot carry whole.
#define IDS_PASSWORD_CHARACTERS 61253
// Another program (or another run of this one) is working on the disk.
#define IDS_DISK_IN_USE 61254
