// The application object: runs the main dialog and ends with it.
#pragma once

#include "platform/cwinapp.h"

class CAlignApp : public CWinApp {
public:
    CAlignApp() = default;

    bool InitInstance() override;
    bool OnCmdMsg(unsigned id) override;
};
