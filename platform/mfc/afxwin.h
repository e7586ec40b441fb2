// The class library, in one include: strings, windows, dialogs, controls, bitmap buttons,
// menus, drawing objects, data exchange, file status and the application object.
#pragma once

#include "platform/mfc/AfxControls.h"
#include "platform/mfc/AfxGdi.h"
#include "platform/mfc/AfxMsgMap.h"
#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/CBitmapButton.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/windows.h"
