// The application object: runs the main dialog and ends with it.
#pragma once

#include "platform/cwinapp.h"

class CAlignApp : public CWinApp {
public:
    CAlignApp() = default;

    BOOL InitInstance() override;
    BOOL OnCmdMsg(UINT id) override;
};
