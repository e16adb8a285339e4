#include "cdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "classic_metrics.h"
#include "cmenu.h"
#include "cwinapp.h"
#include "data_exchange.h"
#include "dialog_units.h"
#include "resources.h"
#include "win_defs.h"

namespace {

QString TemplateText(const QString& text) {
    return QCoreApplication::translate("DialogTemplate", text.toUtf8().constData());
}

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
    const QString text = TemplateText(control.text);
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(true);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::AutoRadioButton: {
            auto* radio = new QRadioButton(text, parent);
            radio->setStyle(ClassicControlStyle());
            return radio;
        }
        case ControlKind::AutoCheckBox: {
            auto* box = new QCheckBox(text, parent);
            box->setStyle(ClassicControlStyle());
            return box;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::EditText: {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(control.HasStyle(QStringLiteral("border")));
            return edit;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            const int size = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
            label->setPixmap(LoadResIcon(control.text.toInt()).pixmap(size, size));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::LeftText:
            break;
    }
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

Qt::FocusPolicy FocusPolicyFor(const ControlTemplate& control) {
    switch (control.kind) {
        case ControlKind::LeftText:
        case ControlKind::GroupBox:
        case ControlKind::Icon:
            return Qt::NoFocus;
        default:
            return control.HasStyle(QStringLiteral("tabstop")) ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

}  // namespace

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    m_template = FindDialogTemplate(templateId);
    if (m_template != nullptr) {
        BuildControls(*m_template);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CDialog::OnHelpKey);
    // Window managers often take Alt+Space for their own menu; Shift+F10 and
    // the context-menu key reach the system menu there too.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* menuKey = new QShortcut(keys, this);
        connect(menuKey, &QShortcut::activated, this,
                [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    }
}

CDialog::~CDialog() = default;

void CDialog::BuildControls(const DialogTemplate& dialogTemplate) {
    setObjectName(dialogTemplate.name);
    setWindowTitle(TemplateText(dialogTemplate.caption));
    QFont font(dialogTemplate.fontName, dialogTemplate.pointSize);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    const DialogBaseUnits baseUnits = BaseUnitsFor(font);
    setFixedSize(
        MapDialogRect(QRect(0, 0, dialogTemplate.cx, dialogTemplate.cy), baseUnits).size());

    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, this);
        widget->setObjectName(control.name);
        widget->setGeometry(
            MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), baseUnits));
        widget->setFocusPolicy(FocusPolicyFor(control));
        if (control.id >= 0) {
            m_controls.insert(control.id, widget);
        }
        widget->setProperty("templateGroup", control.HasStyle(QStringLiteral("group")));
        m_templateOrder << widget;
        if (control.HasStyle(QStringLiteral("tabstop"))) {
            if (previousTabStop != nullptr) {
                setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            if (control.id == IDOK) {
                connect(button, &QPushButton::clicked, this, &CDialog::OnOK);
            } else if (control.id == IDCANCEL) {
                connect(button, &QPushButton::clicked, this, &CDialog::OnCancel);
            }
        }
    }
    // Earlier controls lie above later ones, so a group box drawn after its
    // buttons never covers them.
    for (qsizetype i = m_templateOrder.size() - 1; i >= 0; --i) {
        m_templateOrder.at(i)->raise();
    }
}

int CDialog::DoModal() { return exec(); }

void CDialog::EndDialog(int result) {
    m_initialised = false;
    done(result);
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.Failed();
}

QWidget* CDialog::GetDlgItem(int id) const { return m_controls.value(id, nullptr); }

QList<QWidget*> CDialog::GroupOf(int id) const {
    QList<QWidget*> group;
    const qsizetype first = m_templateOrder.indexOf(GetDlgItem(id));
    if (first < 0) {
        return group;
    }
    group << m_templateOrder.at(first);
    for (qsizetype i = first + 1; i < m_templateOrder.size(); ++i) {
        if (m_templateOrder.at(i)->property("templateGroup").toBool()) {
            break;
        }
        group << m_templateOrder.at(i);
    }
    return group;
}

CMenu* CDialog::GetSystemMenu(bool revert) {
    if (revert || m_sysMenu == nullptr) {
        delete m_sysMenu;
        m_sysMenu = new CMenu(this, [this](unsigned id) { OnSysCommand(id, 0); });
    }
    return m_sysMenu;
}

void CDialog::SetIcon(const QIcon& icon, bool bigIcon) {
    (bigIcon ? m_bigIcon : m_smallIcon) = icon;
    QIcon windowIconSet;
    for (const QIcon* part : {&m_bigIcon, &m_smallIcon}) {
        for (const QSize& size : part->availableSizes()) {
            windowIconSet.addPixmap(part->pixmap(size));
        }
    }
    setWindowIcon(windowIconSet);
}

void CDialog::CenterWindow() {
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect workArea = screen->availableGeometry();
    const QRect area = owner != nullptr ? owner->frameGeometry() : workArea;
    const QSize frame = frameGeometry().size().expandedTo(size());
    int x = area.x() + (area.width() - frame.width()) / 2;
    int y = area.y() + (area.height() - frame.height()) / 2;
    x = std::max(workArea.left(), std::min(x, workArea.right() + 1 - frame.width()));
    y = std::max(workArea.top(), std::min(y, workArea.bottom() + 1 - frame.height()));
    move(x, y);
}

void CDialog::setVisible(bool visible) {
    if (visible && !m_initialised) {
        m_initialised = true;
        const bool platformSetsFocus = OnInitDialog();
        if (m_template != nullptr && m_template->HasStyle(QStringLiteral("center"))) {
            CenterWindow();
        }
        if (platformSetsFocus) {
            for (QWidget* widget : std::as_const(m_templateOrder)) {
                if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
                    widget->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    }
    const QSize before = frameGeometry().size();
    QDialog::setVisible(visible);
    // The frame is known only once the window is shown.
    if (visible && m_template != nullptr && m_template->HasStyle(QStringLiteral("center")) &&
        frameGeometry().size() != before) {
        CenterWindow();
    }
}

void CDialog::accept() { OnOK(); }

void CDialog::reject() { OnCancel(); }

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

void CDialog::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnSysCommand(unsigned nID, qintptr /*lParam*/) {
    switch (nID & SC_MASK) {
        case SC_CLOSE:
            close();
            break;
        case SC_MOVE:
            if (QWindow* window = windowHandle()) {
                window->startSystemMove();
            }
            break;
        default:
            break;
    }
}

void CDialog::OnPaint() {}

QIcon CDialog::OnQueryDragIcon() { return windowIcon(); }

void CDialog::paintEvent(QPaintEvent* /*event*/) { OnPaint(); }

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The context-menu key on a control without a menu of its own.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    // Only the free area: no control, or a control that takes no input.
    const QWidget* child = childAt(event->pos());
    if (child == nullptr || child->focusPolicy() == Qt::NoFocus) {
        ShowSystemMenu(event->globalPos());
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

void CDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && IsIconic()) {
        const QIcon icon = OnQueryDragIcon();
        if (!icon.isNull()) {
            setWindowIcon(icon);
        }
    }
    QDialog::changeEvent(event);
}

void CDialog::ShowSystemMenu(const QPoint& globalPos) {
    GetSystemMenu(false)->TrackPopupMenu(globalPos);
}

void CDialog::OnHelpKey() {
    if (CWinApp* app = AfxGetApp()) {
        app->OnCmdMsg(ID_HELP);
    }
}
