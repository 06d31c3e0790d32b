#pragma once
// Every header of the layer, for the windows.

#include "platform/Button3D.h"
#include "platform/Buttons.h"
#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/ProCtrls.h"
#include "platform/ShellApi.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TabNotBk.h"
#include "platform/WinExec.h"
