/*
 * Collects the input, output and distance matrix paths and the conversion settings, then runs the
 * conversion without freezing the dialog. OnProcess reads the controls, copies names and settings
 * into a worker thread, and holds input until the run ends. The worker changes no member itself:
 * progress, notices and the result come back through PostTask, so the dialog's state changes on
 * the dialog's thread. m_running is the state the handlers share. It is set before the worker
 * starts and cleared in OnRunFinished, and while it is set a close request is only remembered.
 */
#include "align_dlg.h"

#include <system_error>
#include <utility>

#include "about_dlg.h"
#include "platform/clipboard.h"
#include "platform/cmenu.h"
#include "platform/cpaintdc.h"
#include "platform/data_exchange.h"
#include "platform/resources.h"
#include "resource.h"
#include "status_wording.h"

namespace {

// The first line of the success text, shown while a run lasts.
constexpr const char* kRunning = "Processing...";

// Runs shorter than this end before a percentage would be worth reading.
constexpr std::chrono::milliseconds kShowProgressAfter{1000};
constexpr UINT_PTR kProgressTimer = 1;

// The status label's own menu.
constexpr UINT kCopySelection = 1;
// The ids start at 1 because a menu tracked with TPM_RETURNCMD gives 0 when it is dismissed
// without a choice.
constexpr UINT kCopyAll = 2;

}  // namespace

CAlignDlg::CAlignDlg(CDialog* parent)
    : CDialog(IDD_ALIGN_DIALOG, parent),
      m_openDlg(TRUE, CString(), CString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
      m_saveDlg(FALSE, CString(), CString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
      m_hIcon(LoadResIcon(IDR_MAINFRAME)) {}

// The worker's closure holds this, and destroying a std::thread that is still joinable terminates
// the program, so the run is waited for here.
CAlignDlg::~CAlignDlg() {
    if (m_run.joinable()) {
        m_run.join();
    }
    // Still set when OnRunFinished never ran, for example because its task was dropped after the
    // dialog ended; the wait cursor begun in OnProcess then has to be matched here.
    if (m_running) {
        EndWaitCursor();
    }
}

CPoint CAlignDlg::IconOrigin(CSize client, CSize icon) {
    // The added 1 rounds an odd gap up: client 101 and icon 32 give 70 / 2 = 35, where 69 / 2
    // would give 34. With client 20 and icon 32 the result is -11 / 2 = -5.
    return {(client.cx - icon.cx + 1) / 2, (client.cy - icon.cy + 1) / 2};
}

BOOL CAlignDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString aboutMenu = LoadResString(IDS_ABOUTBOX);
    if (!aboutMenu.empty()) {
        CMenu* sysMenu = GetSystemMenu(FALSE);
        sysMenu->AppendMenu(MF_SEPARATOR);
        sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // Selectable, so that a message can be copied, but still no tab stop.
    SetDlgItemSelectable(IDC_STATUS);
    ShowChosenFiles();
    return TRUE;
}

void CAlignDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUS, m_status);
    // The value is the index of the checked button within its group; OnProcess takes 1 as normal
    // to point and anything else as point to normal.
    DDX_Radio(pDX, IDC_POINT_TO_NORMAL, m_mode);
    DDX_Check(pDX, IDC_AS_PERCENT, m_asPercent);
    DDX_Check(pDX, IDC_AS_SIMILARITY, m_asSimilarity);
    DDX_Text(pDX, IDC_DECIMALS, m_decimals);
}

BOOL CAlignDlg::OnCommand(UINT id) {
    switch (id) {
        case IDC_IN_FILE:
            OnInFile();
            return TRUE;
        case IDC_OUT_FILE:
            OnOutFile();
            return TRUE;
        case IDC_PDIST_FILE:
            OnPDistFile();
            return TRUE;
        case IDC_PROCESS:
            OnProcess();
            return TRUE;
        case IDC_HELP_BUTTON:
            OnHelpButton();
            return TRUE;
        default:
            return CDialog::OnCommand(id);
    }
}

void CAlignDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & kSysCommandMask) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CAlignDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    dc.IconEraseBackground();
    const CSize icon{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    const CPoint origin = IconOrigin(GetClientRect().Size(), icon);
    dc.DrawIcon(origin.x, origin.y, m_hIcon);
}

HICON CAlignDlg::OnQueryDragIcon() { return m_hIcon; }

void CAlignDlg::OnInFile() {
    m_openDlg.SetTitle(tr("Open alignment"));
    TakeChosenName(m_openDlg, m_inFile);
}

void CAlignDlg::OnOutFile() {
    m_saveDlg.SetTitle(tr("Save converted alignment"));
    TakeChosenName(m_saveDlg, m_outFile);
}

void CAlignDlg::OnPDistFile() {
    // The title is set on each use because the output alignment and the distance matrix share this
    // chooser.
    m_saveDlg.SetTitle(tr("Save distance matrix"));
    TakeChosenName(m_saveDlg, m_pdistFile);
}

// Any answer other than IDOK and IDABORT, such as a cancelled chooser, leaves the earlier name and
// the status as they were.
void CAlignDlg::TakeChosenName(CFileDialog& chooser, CString& name) {
    const INT_PTR answer = chooser.DoModal();
    if (answer == IDOK) {
        UpdateData(TRUE);
        name = chooser.GetPathName();
        ShowChosenFiles();
    } else if (answer == IDABORT) {
        // A name the chooser could not hand over: Process must not go on
        // with the one chosen before.
        UpdateData(TRUE);
        name.clear();
        // Set only after UpdateData(TRUE), which reads the label back into m_status and would
        // overwrite the message. That read also keeps the user's current settings from being
        // replaced by older member values when UpdateData(FALSE) writes everything back.
        m_status =
            tr("Error: the chosen path is longer than the 32767 characters that Windows "
               "takes. No file name is set; please choose a shorter path.");
        m_statusInFull = m_status;
        UpdateData(FALSE);
        SetDlgItemToolTip(IDC_STATUS, m_statusInFull);
        ShowChosenFiles();
    }
}

void CAlignDlg::ShowChosenFiles() {
    const auto show = [this](int id, const CString& path) {
        SetDlgItemToolTip(id, path.empty() ? tr("No file chosen") : path);
    };
    show(IDC_IN_FILE, m_inFile);
    show(IDC_OUT_FILE, m_outFile);
    show(IDC_PDIST_FILE, m_pdistFile);
}

void CAlignDlg::OnProcess() {
    if (m_running) {
        return;
    }
    // A number that is no integer stops Process, as it stops Enter: the
    // typed text stays in the box, selected, rather than a run with the
    // number before it.
    if (!UpdateData(TRUE)) {
        return;
    }
    tavlo::ProcessSettings settings;
    settings.mode =
        m_mode == 1 ? tavlo::ConversionMode::NormalToPoint : tavlo::ConversionMode::PointToNormal;
    // A check box reads 1 when checked; a three-state one may read 2.
    settings.asPercent = m_asPercent != 0;
    settings.asSimilarity = m_asSimilarity != 0;
    settings.decimalPlaces = m_decimals;

    // One run at a time: until it ends the dialog takes no input, but it
    // repaints and shows how far the run has come.
    m_running = true;
    // -1 means that no percentage has been reported yet, and ShowRunning then leaves it out.
    m_percent = -1;
    m_waitingFor.clear();
    m_runStart = std::chrono::steady_clock::now();
    m_status = kRunning;
    m_statusInFull.clear();
    UpdateData(FALSE);
    SetDlgItemToolTip(IDC_STATUS, m_statusInFull);
    HoldInput(true);
    BeginWaitCursor();
    // Brings up the percentage at the one-second mark even if the last report came earlier and no
    // other follows for a while.
    SetTimer(kProgressTimer, static_cast<UINT>(kShowProgressAfter.count()));

    tavlo::RunOptions options;
    options.progress = [this](int percent) {
        PostTask([this, percent] { OnRunProgress(percent); });
    };
    options.notice = [this](const std::string& text) {
        // The text is captured by value because the task runs later, when the string behind the
        // reference may be gone.
        PostTask([this, text] {
            m_waitingFor = text;
            ShowRunning();
        });
    };
    try {
        m_run = std::thread(
            [this, in = m_inFile, out = m_outFile, pdist = m_pdistFile, settings, options] {
                tavlo::ProcessResult result = RunProcess(in, out, pdist, settings, options);
                PostTask([this, result = std::move(result)] { OnRunFinished(result); });
            });
    } catch (const std::system_error&) {
        // Where the system gives no further thread (a process limit), the
        // run still runs, holding the dialog until it ends.
        tavlo::ProcessResult result =
            RunProcess(m_inFile, m_outFile, m_pdistFile, settings, options);
        // The result is posted here too, so both paths end in OnRunFinished; m_run holds no thread
        // in this case, which is why that method checks joinable() first.
        PostTask([this, result = std::move(result)] { OnRunFinished(result); });
    }
}

tavlo::ProcessResult CAlignDlg::RunProcess(const std::string& inFile, const std::string& outFile,
                                           const std::string& pdistFile,
                                           const tavlo::ProcessSettings& settings,
                                           const tavlo::RunOptions& options) {
    return tavlo::ProcessRun(inFile, outFile, pdistFile, settings, options);
}

bool CAlignDlg::ShowsProgress() const {
    return std::chrono::steady_clock::now() - m_runStart >= kShowProgressAfter;
}

void CAlignDlg::OnTimer(UINT_PTR id) {
    if (id == kProgressTimer) {
        // Timers repeat until killed, and this one is needed once per run.
        KillTimer(kProgressTimer);
        ShowRunning();
    }
}

void CAlignDlg::OnRunProgress(int percent) {
    // Stored even while it is too early to show, so that the timer finds the latest value.
    m_percent = percent;
    if (ShowsProgress()) {
        ShowRunning();
    }
}

void CAlignDlg::ShowRunning() {
    // Keeps a late call from writing the running text over a finished run's result.
    if (!m_running) {
        return;
    }
    CString text = kRunning;
    // A run at 42 percent reads "Processing..." alone during its first second and "Processing...
    // 42%" after it.
    if (m_percent >= 0 && ShowsProgress()) {
        text += ' ' + std::to_string(m_percent) + '%';
    }
    if (!m_waitingFor.empty()) {
        text += '\n' + m_waitingFor;
    }
    if (m_closeWhenDone) {
        text += '\n' + tr("Tavlo closes when the run ends.");
    }
    m_status = text;
    // Writes the label alone; m_status is kept equal to it because the context menu copies from
    // that member during a run.
    SetDlgItemText(IDC_STATUS, text);
}

void CAlignDlg::OnRunFinished(const tavlo::ProcessResult& result) {
    if (m_run.joinable()) {
        // The wait is short, since posting this task is the last thing the worker does.
        m_run.join();
    }
    m_running = false;
    KillTimer(kProgressTimer);
    EndWaitCursor();
    HoldInput(false);
    // The label's wording depends on what fits in the control, so the measuring is passed in as a
    // callback; the full wording goes to the tooltip and the context menu.
    m_status = StatusLabelText(
        result, [this](const CString& text) { return DlgItemTextFits(IDC_STATUS, text); });
    m_statusInFull = StatusFullText(result);
    UpdateData(FALSE);
    SetDlgItemToolTip(IDC_STATUS, m_statusInFull);
    if (m_closeWhenDone) {
        // Calls the base class directly to carry out the close that OnCancel put off.
        CDialog::OnCancel();
    }
}

void CAlignDlg::OnCancel() {
    // The run cannot be stopped half way without leaving its files behind.
    if (m_running) {
        m_closeWhenDone = true;
        ShowRunning();
        return;
    }
    CDialog::OnCancel();
}

BOOL CAlignDlg::OnContextMenu(int controlId, CPoint screenPos) {
    if (controlId != IDC_STATUS) {
        return FALSE;
    }
    const CString selected = GetDlgItemSelectedText(IDC_STATUS);
    // m_statusInFull is empty during a run and before the first one, and the label's own text is
    // offered then.
    const CString& full = m_statusInFull.empty() ? m_status : m_statusInFull;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | (selected.empty() ? MF_GRAYED : MF_ENABLED), kCopySelection,
                    tr("&Copy"));
    menu.AppendMenu(MF_STRING | (full.empty() ? MF_GRAYED : MF_ENABLED), kCopyAll,
                    tr("Copy &full message"));
    switch (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screenPos.x, screenPos.y, this)) {
        case kCopySelection:
            SetClipboardText(selected);
            break;
        case kCopyAll:
            SetClipboardText(full);
            break;
        default:
            break;
    }
    return TRUE;
}

void CAlignDlg::OnHelpButton() { WinExec("winhlp32.exe Tavlo.hlp", SW_SHOWMAXIMIZED); }
