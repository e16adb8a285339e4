// The About box: the icon, the credits with the version, and OK.
#pragma once

#include "platform/cdialog.h"

class CAboutDlg : public CDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
