#pragma once
// Every header of the layer, and the host services the windows call, for the
// windows.

#include "host/DesktopEntry.h"
#include "host/Launch.h"
#include "platform/Button3D.h"
#include "platform/Buttons.h"
#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/DragDrop.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/KeyEdit.h"
#include "platform/ProCtrls.h"
#include "platform/ShellApi.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TabNotBk.h"
