#include "align_dlg.h"

#include <QFile>
#include <QPushButton>

#include "about_dlg.h"
#include "platform/cmenu.h"
#include "platform/cpaintdc.h"
#include "platform/data_exchange.h"
#include "platform/resources.h"
#include "platform/winexec.h"
#include "resource.h"
#include "tavlo/tavlo.h"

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
    UpdateData(true);
    tavlo::ProcessSettings settings;
    settings.mode =
        m_mode == 1 ? tavlo::ConversionMode::NormalToPoint : tavlo::ConversionMode::PointToNormal;
    settings.asPercent = m_asPercent;
    settings.asSimilarity = m_asSimilarity;
    settings.decimalPlaces = m_decimals;
    const tavlo::ProcessResult run = tavlo::ProcessRun(
        QFile::encodeName(m_inFile).toStdString(), QFile::encodeName(m_outFile).toStdString(),
        QFile::encodeName(m_pdistFile).toStdString(), settings);
    m_status = QString::fromStdString(run.status);
    UpdateData(false);
}

void CAlignDlg::OnHelpButton() {
    WinExec(QStringLiteral("winhlp32.exe Tavlo.hlp"), SW_SHOWMAXIMIZED);
}
