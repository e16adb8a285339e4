// The main dialog: picks the three files, holds the settings and runs the
// Process command.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QSize>
#include <thread>

#include "abrindo.h"
#include "csalvando.h"
#include "platform/cdialog.h"
#include "platform/win_defs.h"
#include "tavlo/tavlo.h"

class CAlignDlg : public CDialog {
    Q_OBJECT

public:
    explicit CAlignDlg(QWidget* parent = nullptr);
    ~CAlignDlg() override;
    CAlignDlg(const CAlignDlg&) = delete;
    CAlignDlg& operator=(const CAlignDlg&) = delete;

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
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The Process command's run, on a thread of its own: it touches no
    // control and tells its progress through the options.
    virtual tavlo::ProcessResult RunProcess(const std::string& inFile, const std::string& outFile,
                                            const std::string& pdistFile,
                                            const tavlo::ProcessSettings& settings,
                                            const tavlo::RunOptions& options);

private:
    void OnInFile();
    void OnOutFile();
    void OnPDistFile();
    void OnProcess();
    void OnHelpButton();
    // The chosen paths as the three buttons' tooltips.
    void ShowChosenFiles();
    void OnRunProgress(int percent);
    void OnRunFinished(const tavlo::ProcessResult& result);
    // The label while a run lasts: "Processing...", its progress once the
    // run has taken a while, and that the dialog closes when it ends.
    void ShowRunning();
    void ShowStatusInFull();
    void OnStatusMenu(const QPoint& pos);

    HICON m_hIcon;
    // The status text in full, with whole paths; the label may show it short.
    CString m_statusInFull;
    std::thread m_run;
    bool m_running = false;
    bool m_closeWhenDone = false;
    int m_percent = -1;
    QElapsedTimer m_runClock;
};
