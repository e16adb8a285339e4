/*
 * Builds the About box from the IDD_ABOUTBOX template; CDialog supplies the behaviour.
 */
#include "about_dlg.h"

#include "resource.h"

CAboutDlg::CAboutDlg(CDialog* parent) : CDialog(IDD_ABOUTBOX, parent) {}
