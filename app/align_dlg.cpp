#include "align_dlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "about_dlg.h"
#include "platform/cmenu.h"
#include "platform/cpaintdc.h"
#include "platform/data_exchange.h"
#include "platform/resources.h"
#include "platform/winexec.h"
#include "resource.h"
#include "status_wording.h"

namespace {

// The first line of the success text, shown while a run lasts.
const QString kRunning = QStringLiteral("Processing...");

// Runs shorter than this end before a percentage would be worth reading.
constexpr int kShowProgressAfterMs = 1000;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

CAlignDlg::CAlignDlg(QWidget* parent)
    : CDialog(IDD_ALIGN_DIALOG, parent),
      m_openDlg(true, QString(), QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
      m_saveDlg(false, QString(), QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
      m_hIcon(LoadResIcon(IDR_MAINFRAME)) {
    const auto connectButton = [this](int id, void (CAlignDlg::*handler)()) {
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id))) {
            connect(button, &QPushButton::clicked, this, handler);
        }
    };
    connectButton(IDC_IN_FILE, &CAlignDlg::OnInFile);
    connectButton(IDC_OUT_FILE, &CAlignDlg::OnOutFile);
    connectButton(IDC_PDIST_FILE, &CAlignDlg::OnPDistFile);
    connectButton(IDC_PROCESS, &CAlignDlg::OnProcess);
    connectButton(IDC_HELP_BUTTON, &CAlignDlg::OnHelpButton);
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS))) {
        // Selectable, so that a message can be copied, but still no tab stop.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(label, &QLabel::customContextMenuRequested, this, &CAlignDlg::OnStatusMenu);
    }
}

CAlignDlg::~CAlignDlg() {
    if (m_run.joinable()) {
        m_run.join();
    }
    if (m_running) {
        QApplication::restoreOverrideCursor();
    }
}

QPoint CAlignDlg::IconOrigin(const QSize& client, const QSize& icon) {
    return {(client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2};
}

bool CAlignDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString aboutMenu = LoadResString(IDS_ABOUTBOX);
    if (!aboutMenu.isEmpty()) {
        CMenu* sysMenu = GetSystemMenu(false);
        sysMenu->AppendMenu(MF_SEPARATOR);
        sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
    }
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    ShowChosenFiles();
    return true;
}

void CAlignDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUS, m_status);
    DDX_Radio(pDX, IDC_POINT_TO_NORMAL, m_mode);
    DDX_Check(pDX, IDC_AS_PERCENT, m_asPercent);
    DDX_Check(pDX, IDC_AS_SIMILARITY, m_asSimilarity);
    DDX_Text(pDX, IDC_DECIMALS, m_decimals);
}

void CAlignDlg::OnSysCommand(unsigned nID, qintptr lParam) {
    if ((nID & SC_MASK) == IDM_ABOUTBOX) {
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
    const QSize icon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    const QPoint origin = IconOrigin(rect().size(), icon);
    dc.DrawIcon(origin.x(), origin.y(), m_hIcon);
}

QIcon CAlignDlg::OnQueryDragIcon() { return m_hIcon; }

void CAlignDlg::OnInFile() {
    m_openDlg.SetTitle(tr("Open alignment"));
    if (m_openDlg.DoModal() == IDOK) {
        UpdateData(true);
        m_inFile = m_openDlg.GetPathName();
        ShowChosenFiles();
    }
}

void CAlignDlg::OnOutFile() {
    m_saveDlg.SetTitle(tr("Save converted alignment"));
    if (m_saveDlg.DoModal() == IDOK) {
        UpdateData(true);
        m_outFile = m_saveDlg.GetPathName();
        ShowChosenFiles();
    }
}

void CAlignDlg::OnPDistFile() {
    m_saveDlg.SetTitle(tr("Save distance matrix"));
    if (m_saveDlg.DoModal() == IDOK) {
        UpdateData(true);
        m_pdistFile = m_saveDlg.GetPathName();
        ShowChosenFiles();
    }
}

void CAlignDlg::ShowChosenFiles() {
    const auto show = [this](int id, const CString& path) {
        if (QWidget* button = GetDlgItem(id)) {
            button->setToolTip(path.isEmpty() ? tr("No file chosen") : path);
        }
    };
    show(IDC_IN_FILE, m_inFile);
    show(IDC_OUT_FILE, m_outFile);
    show(IDC_PDIST_FILE, m_pdistFile);
}

void CAlignDlg::OnProcess() {
    if (m_running) {
        return;
    }
    UpdateData(true);
    tavlo::ProcessSettings settings;
    settings.mode =
        m_mode == 1 ? tavlo::ConversionMode::NormalToPoint : tavlo::ConversionMode::PointToNormal;
    settings.asPercent = m_asPercent;
    settings.asSimilarity = m_asSimilarity;
    settings.decimalPlaces = m_decimals;

    // One run at a time: until it ends the dialog takes no input, but it
    // repaints and shows how far the run has come.
    m_running = true;
    m_percent = -1;
    m_runClock.start();
    m_status = kRunning;
    m_statusInFull.clear();
    UpdateData(false);
    ShowStatusInFull();
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(kShowProgressAfterMs, this, &CAlignDlg::ShowRunning);

    tavlo::RunOptions options;
    options.progress = [this](int percent) {
        QMetaObject::invokeMethod(
            this, [this, percent] { OnRunProgress(percent); }, Qt::QueuedConnection);
    };
    m_run = std::thread([this, in = QFile::encodeName(m_inFile).toStdString(),
                         out = QFile::encodeName(m_outFile).toStdString(),
                         pdist = QFile::encodeName(m_pdistFile).toStdString(), settings,
                         options = std::move(options)] {
        tavlo::ProcessResult result = RunProcess(in, out, pdist, settings, options);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { OnRunFinished(result); },
            Qt::QueuedConnection);
    });
}

tavlo::ProcessResult CAlignDlg::RunProcess(const std::string& inFile, const std::string& outFile,
                                           const std::string& pdistFile,
                                           const tavlo::ProcessSettings& settings,
                                           const tavlo::RunOptions& options) {
    return tavlo::ProcessRun(inFile, outFile, pdistFile, settings, options);
}

void CAlignDlg::OnRunProgress(int percent) {
    m_percent = percent;
    if (m_runClock.elapsed() >= kShowProgressAfterMs) {
        ShowRunning();
    }
}

void CAlignDlg::ShowRunning() {
    if (!m_running) {
        return;
    }
    QString text = kRunning;
    if (m_percent >= 0 && m_runClock.elapsed() >= kShowProgressAfterMs) {
        text += QStringLiteral(" %1%").arg(m_percent);
    }
    if (m_closeWhenDone) {
        text += QLatin1Char('\n') + tr("Tavlo closes when the run ends.");
    }
    m_status = text;
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS))) {
        label->setText(text);
    }
}

void CAlignDlg::OnRunFinished(const tavlo::ProcessResult& result) {
    m_run.join();
    m_running = false;
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    const QString status = QString::fromStdString(result.status);
    const QWidget* label = GetDlgItem(IDC_STATUS);
    m_status = StatusLabelText(status, result.ok, {m_inFile, m_outFile, m_pdistFile}, label->font(),
                               label->size());
    // The label keeps the success text exact; warnings go with the full text.
    m_statusInFull = status;
    if (!result.warnings.empty()) {
        m_statusInFull += QLatin1Char('\n') + QString::fromStdString(result.warnings);
    }
    UpdateData(false);
    ShowStatusInFull();
    if (m_closeWhenDone) {
        CDialog::OnCancel();
    }
}

void CAlignDlg::ShowStatusInFull() {
    if (QWidget* label = GetDlgItem(IDC_STATUS)) {
        label->setToolTip(m_statusInFull);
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

bool CAlignDlg::eventFilter(QObject* watched, QEvent* event) {
    if (m_running && IsUserInput(event->type())) {
        for (const QObject* object = watched; object != nullptr; object = object->parent()) {
            if (object == this) {
                return true;
            }
        }
    }
    return CDialog::eventFilter(watched, event);
}

void CAlignDlg::OnStatusMenu(const QPoint& pos) {
    auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
    QMenu menu(label);
    menu.setObjectName(QStringLiteral("statusMenu"));
    QAction* copySelection = menu.addAction(tr("&Copy"));
    copySelection->setEnabled(label->hasSelectedText());
    QAction* copyAll = menu.addAction(tr("Copy &full message"));
    copyAll->setEnabled(!m_statusInFull.isEmpty() || !m_status.isEmpty());
    connect(copySelection, &QAction::triggered, label,
            [label] { QGuiApplication::clipboard()->setText(label->selectedText()); });
    connect(copyAll, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(m_statusInFull.isEmpty() ? m_status : m_statusInFull);
    });
    menu.exec(label->mapToGlobal(pos));
}

void CAlignDlg::OnHelpButton() {
    WinExec(QStringLiteral("winhlp32.exe Tavlo.hlp"), SW_SHOWMAXIMIZED);
}
