// The main dialog: picks the three files, holds the settings and runs the
// Process command.
#pragma once

#include <chrono>
#include <thread>

#include "abrindo.h"
#include "csalvando.h"
#include "platform/cdialog.h"
#include "platform/win_defs.h"
#include "tavlo/tavlo.h"

class CAlignDlg : public CDialog {
public:
    explicit CAlignDlg(CDialog* parent = nullptr);
    ~CAlignDlg() override;
    CAlignDlg(const CAlignDlg&) = delete;
    CAlignDlg& operator=(const CAlignDlg&) = delete;

    // Where a minimized dialog draws its icon; each half is truncated toward
    // zero, also when the icon is larger than the client area.
    static CPoint IconOrigin(CSize client, CSize icon);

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
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(UINT id) override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HICON OnQueryDragIcon() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnContextMenu(int controlId, CPoint screenPos) override;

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
    // Shows a chooser and sets name to the path chosen in it.
    void TakeChosenName(CFileDialog& chooser, CString& name);
    // The chosen paths as the three buttons' tooltips.
    void ShowChosenFiles();
    void OnRunProgress(int percent);
    void OnRunFinished(const tavlo::ProcessResult& result);
    // The label while a run lasts: "Processing...", its progress once the
    // run has taken a while, what it waits for, and that the dialog closes
    // when it ends.
    void ShowRunning();
    [[nodiscard]] bool ShowsProgress() const;

    HICON m_hIcon;
    // The status text in full, with whole paths; the label may show it short.
    CString m_statusInFull;
    std::thread m_run;
    bool m_running = false;
    bool m_closeWhenDone = false;
    int m_percent = -1;
    CString m_waitingFor;  // the engine's notice while the run waits
    std::chrono::steady_clock::time_point m_runStart;
};
