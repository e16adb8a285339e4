/*
 * Turns a dialog template into a Qt window and passes what happens there to the owning CDialog.
 * The constructor builds the controls once; the first setVisible(true) then runs the owner's
 * InitDialog, centres the window if the template asks for it and places the focus before anything
 * shows. Clicks, keys, timers, paints and context menus arrive as Qt events or signals and leave
 * as CDialog::Impl calls. Detach makes the owner pointer null, so the handlers test it before use.
 * End closes the window and makes the next show initialise again.
 */
#include "dialog_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTimerEvent>

#include "cdialog_impl.h"
#include "classic_metrics.h"
#include "dialog_template.h"
#include "dialog_units.h"
#include "platform/cwinapp.h"
#include "platform/resources.h"
#include "qt_icon.h"

namespace {

const char* const kStartsGroup = "templateGroup";

// The template text is itself the translation key; without a translation, translate returns it
// unchanged.
QString TemplateText(const QString& text) {
    return QCoreApplication::translate("DialogTemplate", text.toUtf8().constData());
}

// The parent owns the returned widget. LeftText leaves the switch and becomes the plain label at
// the end, so a new kind without a case of its own would also come out as a label.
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
            // An icon control's text holds the decimal resource number, so "128" loads icon 128.
            // Text that is no number gives 0, and an unknown icon gives an empty pixmap.
            label->setPixmap(QtIcon(LoadResIcon(control.text.toUInt())).pixmap(size, size));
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
            // ClickFocus lacks the TabFocus bit, so such a control is skipped by Tab and by the
            // first-focus search in setVisible.
            return control.HasStyle(QStringLiteral("tabstop")) ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

CPoint ToCPoint(const QPoint& point) { return {point.x(), point.y()}; }

}  // namespace

// Only the template's address is kept, so the template must outlive the window. A null template
// gives an empty window that setVisible does not centre.
DialogWindow::DialogWindow(CDialog& owner, const DialogTemplate* dialogTemplate, QWidget* parent)
    : QDialog(parent), m_owner(&owner), m_template(dialogTemplate) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    if (m_template != nullptr) {
        BuildControls(*m_template);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &DialogWindow::OnHelpKey);
    // Window managers often take Alt+Space for their own menu; Shift+F10 and
    // the context-menu key reach the system menu there too.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* menuKey = new QShortcut(keys, this);
        connect(menuKey, &QShortcut::activated, this,
                [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    }
}

void DialogWindow::BuildControls(const DialogTemplate& dialogTemplate) {
    setObjectName(dialogTemplate.name);
    setWindowTitle(TemplateText(dialogTemplate.caption));
    // The same font is set on the window and measured for the base units, so that control
    // rectangles scale with the text they hold.
    QFont font(dialogTemplate.fontName, dialogTemplate.pointSize);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    const DialogBaseUnits baseUnits = BaseUnitsFor(font);
    setFixedSize(
        MapDialogRect(QRect(0, 0, dialogTemplate.cx, dialogTemplate.cy), baseUnits).size());

    QWidget* previousControl = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, this);
        widget->setObjectName(control.name);
        widget->setGeometry(
            MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), baseUnits));
        widget->setFocusPolicy(FocusPolicyFor(control));
        // Controls without an ID stay out of the lookup but still count in the template order. Of
        // two controls with the same ID, Control finds the later one.
        if (control.id >= 0) {
            m_controls.insert(control.id, widget);
        }
        widget->setProperty(kStartsGroup, control.HasStyle(QStringLiteral("group")));
        // The dialog is asked first for a control's context menu.
        widget->installEventFilter(this);
        m_templateOrder << widget;
        // Every control takes its template place in the focus chain; its
        // focus policy decides whether Tab stops at it.
        if (previousControl != nullptr) {
            setTabOrder(previousControl, widget);
        }
        previousControl = widget;
        if (auto* radio = qobject_cast<QRadioButton*>(widget);
            radio != nullptr && !control.HasStyle(QStringLiteral("tabstop"))) {
            // Of a radio group, the checked button is the tab stop, in the
            // group's place in the tab order.
            connect(radio, &QRadioButton::toggled, radio, [radio](bool checked) {
                // Checking another button in the group fires toggled twice: the old one drops to
                // ClickFocus and the new one gains StrongFocus, so Tab keeps a single stop.
                // Buttons with a tabstop style of their own keep StrongFocus.
                radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            });
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // Copied because the lambda outlives the loop variable; a button without an ID passes
            // -1, which OnButton ignores.
            const int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
        }
    }
    // Earlier controls lie above later ones, so a group box drawn after its
    // buttons never covers them.
    for (qsizetype i = m_templateOrder.size() - 1; i >= 0; --i) {
        m_templateOrder.at(i)->raise();
    }
}

int DialogWindow::ControlId(const QWidget* widget) const {
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        if (it.value() == widget) {
            return it.key();
        }
    }
    return -1;
}

bool DialogWindow::StartsGroup(const QWidget* control) {
    return control->property(kStartsGroup).toBool();
}

void DialogWindow::OnButton(int id) {
    if (m_owner == nullptr) {
        return;
    }
    if (id == IDOK) {
        CDialog::Impl::OK(*m_owner);
    } else if (id == IDCANCEL) {
        CDialog::Impl::Cancel(*m_owner);
    } else if (id >= 0) {
        CDialog::Impl::Command(*m_owner, static_cast<UINT>(id));
    }
}

// The flags change before done, which hides the window and emits signals, so code run from there
// already sees HasEnded. Clearing m_initialised makes the next show run InitDialog again.
void DialogWindow::End(int result) {
    m_initialised = false;
    m_ended = true;
    done(result);
}

void DialogWindow::setVisible(bool visible) {
    const bool centred = m_template != nullptr && m_template->HasStyle(QStringLiteral("center"));
    if (visible) {
        m_ended = false;
    }
    if (visible && !m_initialised && m_owner != nullptr) {
        // Set before the call, so that a show from within InitDialog does not start it a second
        // time.
        m_initialised = true;
        const bool platformSetsFocus = CDialog::Impl::InitDialog(*m_owner) != FALSE;
        if (centred && m_owner != nullptr) {
            m_owner->CenterWindow();
        }
        // A TRUE answer leaves the focus to the window: the first control in template order that
        // Tab can reach gets it. On FALSE the focus stays where the handler put it.
        if (platformSetsFocus) {
            for (QWidget* widget : std::as_const(m_templateOrder)) {
                if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
                    widget->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    }
    // Compared after the show: if a title bar turns 300x200 into 300x228, the earlier centring was
    // off by half the difference and is repeated.
    const QSize before = frameGeometry().size();
    QDialog::setVisible(visible);
    // The frame is known only once the window is shown.
    if (visible && centred && m_owner != nullptr && frameGeometry().size() != before) {
        m_owner->CenterWindow();
    }
}

// The base accept is not called, so the window stays open unless the owner's handler ends it.
void DialogWindow::accept() {
    if (m_owner != nullptr) {
        CDialog::Impl::OK(*m_owner);
    }
}

void DialogWindow::reject() {
    if (m_owner != nullptr) {
        CDialog::Impl::Cancel(*m_owner);
    }
}

void DialogWindow::paintEvent(QPaintEvent* /*event*/) {
    if (m_owner != nullptr) {
        CDialog::Impl::Paint(*m_owner);
    }
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The context-menu key on a control without a menu of its own.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    // Only the free area: no control, or a control that takes no input.
    const QWidget* child = childAt(event->pos());
    if (child == nullptr && m_owner != nullptr &&
        CDialog::Impl::ContextMenu(*m_owner, -1, ToCPoint(event->globalPos())) != FALSE) {
        event->accept();
        return;
    }
    if (child == nullptr || child->focusPolicy() == Qt::NoFocus) {
        ShowSystemMenu(event->globalPos());
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

// Runs before the control sees the event. True stops it there; otherwise the control may show its
// own menu, and if it ignores the event, Qt passes it up to contextMenuEvent.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && m_owner != nullptr) {
        if (auto* control = qobject_cast<QWidget*>(watched); control != nullptr) {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            const int id = ControlId(control);
            if (id >= 0 &&
                CDialog::Impl::ContextMenu(*m_owner, id, ToCPoint(request->globalPos())) != FALSE) {
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_owner != nullptr) {
        if (HICON icon = CDialog::Impl::QueryDragIcon(*m_owner); icon != nullptr) {
            setWindowIcon(QtIcon(icon));
        }
    }
    QDialog::changeEvent(event);
}

void DialogWindow::StartDialogTimer(UINT_PTR id, UINT elapseMs) {
    // Starting a running ID again replaces its timer; without this the old Qt timer would go on
    // firing with no entry to kill it by.
    KillDialogTimer(id);
    // Never early: the dialog may count on the time having passed.
    m_timers.insert(id, startTimer(static_cast<int>(elapseMs), Qt::PreciseTimer));
}

void DialogWindow::KillDialogTimer(UINT_PTR id) {
    if (const auto found = m_timers.constFind(id); found != m_timers.cend()) {
        killTimer(found.value());
        m_timers.erase(found);
    }
}

// Translates Qt's timer number back to the dialog's ID: with 1 stored as Qt timer 7, an event for
// 7 calls Timer with 1.
void DialogWindow::timerEvent(QTimerEvent* event) {
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it.value() == event->timerId()) {
            if (m_owner != nullptr) {
                CDialog::Impl::Timer(*m_owner, it.key());
            }
            // Leaves the loop at once, since the handler may have started or killed timers and so
            // changed the hash being walked.
            return;
        }
    }
    QDialog::timerEvent(event);
}

void DialogWindow::ShowSystemMenu(const QPoint& globalPos) {
    if (m_owner != nullptr) {
        m_owner->GetSystemMenu(FALSE)->TrackPopupMenu(TPM_LEFTALIGN, globalPos.x(), globalPos.y(),
                                                      m_owner);
    }
}

void DialogWindow::OnHelpKey() {
    if (CWinApp* app = AfxGetApp()) {
        app->OnCmdMsg(ID_HELP);
    }
}
