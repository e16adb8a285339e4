// The About box: the icon, the credits with the version, and OK.
#pragma once

#include "platform/cdialog.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CDialog* parent = nullptr);
};
