// The main dialog: picks the three files, holds the settings and runs the
// Process command.
#pragma once

#include <QPoint>
#include <QSize>

#include "abrindo.h"
#include "csalvando.h"
#include "platform/cdialog.h"
#include "platform/win_defs.h"

class CAlignDlg : public CDialog {
    Q_OBJECT

public:
    explicit CAlignDlg(QWidget* parent = nullptr);

    // Where a minimized dialog draws its icon; each half is truncated toward
    // zero, also when the icon is larger than the client area.
    static QPoint IconOrigin(const QSize& client, const QSize& icon);

    CString m_pdistFile;
    CString m_outFile;
    CString m_inFile;
    abrindo m_openDlg;
    Csalvando m_saveDlg;
    CString m_status;
    int m_mode = 0;
    int m_asPercent = 0;
    int m_asSimilarity = 0;
    int m_decimals = 4;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSysCommand(unsigned nID, qintptr lParam) override;
    void OnPaint() override;
    QIcon OnQueryDragIcon() override;

private:
    void OnInFile();
    void OnOutFile();
    void OnPDistFile();
    void OnProcess();
    void OnHelpButton();
    // The chosen paths as the three buttons' tooltips.
    void ShowChosenFiles();

    HICON m_hIcon;
};
