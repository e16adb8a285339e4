/*
 * Implements CDialog over a Qt window. Calls that name a control look it up by its template id,
 * find out by cast which Qt widget it is, and act on that kind; a missing window or control makes
 * them do nothing or give an empty answer. The window is built together with the dialog object and
 * held through a guarded pointer, because a Qt parent may delete it first. Wait cursors, held
 * controls and the system menu are state shared through Impl, whose destructor settles what is
 * still open.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <utility>

#include "cdialog_impl.h"
#include "cmenu_impl.h"
#include "dialog_template.h"
#include "platform/centring.h"
#include "qt_icon.h"
#include "qt_text.h"
#include "qt_window.h"

namespace {

// Labels and group boxes take no input, and the status label tells how a
// run goes, so holding the input leaves them as they are.
bool TakesInput(const QWidget* control) {
    // A control counts as taking input unless it is one of these two kinds, so HoldInput also
    // covers widget kinds added to the templates later.
    return qobject_cast<const QLabel*>(control) == nullptr &&
           qobject_cast<const QGroupBox*>(control) == nullptr;
}

// True when text, wrapped at word boundaries as a label wraps it, fits room.
bool FitsLabel(const QString& text, const QFont& font, const QSize& room) {
    const QFontMetrics metrics(font);
    // A line breaks only between words, so no word may be wider than a line.
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    // The check is needed because WordWrap leaves an overlong word whole and lets it run past the
    // edge.
    for (const QString& word : text.split(kBlanks, Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > room.width()) {
            return false;
        }
    }
    int lines = 0;
    // QTextLayout lays out one paragraph at a time and does not break at a newline, so the text is
    // split here and the lines are added up.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            if (line.naturalTextWidth() > room.width()) {
                layout.endLayout();
                return false;
            }
            ++lines;
        }
        layout.endLayout();
    }
    // The height counts full line spacings: three lines at 15 pixels need a room 45 pixels high,
    // and 44 is refused.
    return lines * metrics.lineSpacing() <= room.height();
}

// Changes this button alone. While exclusiveness is off, checking it does not clear its siblings,
// so a caller that wants one choice clears the others itself, as CheckRadioButton does.
void SetRadioChecked(QRadioButton* radio, bool checked) {
    // Exclusive buttons cannot all be cleared one by one.
    const bool exclusive = radio->autoExclusive();
    radio->setAutoExclusive(false);
    radio->setChecked(checked);
    radio->setAutoExclusive(exclusive);
}

}  // namespace

// The template id is read from a dialog whose own constructor is still running, so it has to be
// set before m_impl is made. An unknown id leaves the window with a null template, which DoModal
// later refuses. taskTarget copies the window pointer and relies on window being declared first in
// Impl.
CDialog::Impl::Impl(CDialog& dialog, QWidget* parent)
    : window(new DialogWindow(dialog, FindDialogTemplate(static_cast<int>(dialog.GetTemplateId())),
                              parent)),
      taskTarget(window.data()) {}

// The window may already be gone with its Qt parent; the guarded pointer is then null and the
// final delete does nothing.
CDialog::Impl::~Impl() {
    if (window != nullptr) {
        window->Detach();
    }
    // Override cursors form a stack for the whole application, so each one this dialog pushed and
    // did not take back is popped here; otherwise the wait cursor would outlive the dialog.
    while (waitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursors;
    }
    // The QMenu is a child of the window and goes first, which takes it off the window's list of
    // children before the window is deleted.
    systemMenu.reset();
    delete window.data();
}

// Null once the window has been deleted, for instance together with its parent's window.
QDialog* QtWindowOf(const CDialog& dialog) { return dialog.GetImpl().window.data(); }

QMenu* QtMenuOf(const CMenu& menu) { return menu.GetImpl().menu.data(); }

// The parent's window becomes the Qt parent of this one, so it deletes this window if it goes
// first.
CDialog::CDialog(UINT templateId, CDialog* parent)
    : m_templateId(templateId),
      m_parent(parent),
      m_impl(std::make_unique<Impl>(*this, parent != nullptr ? QtWindowOf(*parent) : nullptr)) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    DialogWindow* window = m_impl->window.data();
    // Without a window or a template there is nothing to show, and -1 tells this apart from a
    // dialog that ran.
    if (window == nullptr || window->Template() == nullptr) {
        return -1;
    }
    return window->exec();
}

void CDialog::EndDialog(int result) {
    if (DialogWindow* window = m_impl->window.data()) {
        window->End(result);
    }
}

namespace {

QWidget* ControlOf(const CDialog& dialog, int id) {
    const DialogWindow* window = dialog.GetImpl().window.data();
    return window != nullptr ? window->Control(id) : nullptr;
}

}  // namespace

// Qt has no text property common to these widgets, so the kinds are tried in turn. The text comes
// back as it was set: the ampersand that marks a button's shortcut letter is still in it.
CString CDialog::GetDlgItemText(int id) const {
    QWidget* control = ControlOf(*this, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return FromQString(edit->text());
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return FromQString(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return FromQString(button->text());
    }
    if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        return FromQString(frame->title());
    }
    return {};
}

void CDialog::SetDlgItemText(int id, const CString& text) {
    QWidget* control = ControlOf(*this, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(ToQString(text));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(ToQString(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(ToQString(text));
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        frame->setTitle(ToQString(text));
    }
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    QWidget* control = ControlOf(*this, id);
    // Check boxes are handled before other buttons because isChecked also answers true for the
    // partly checked state, which would lose BST_INDETERMINATE.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        switch (box->checkState()) {
            case Qt::Checked:
                return BST_CHECKED;
            case Qt::PartiallyChecked:
                return BST_INDETERMINATE;
            case Qt::Unchecked:
                break;
        }
        return BST_UNCHECKED;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    }
    return BST_UNCHECKED;
}

void CDialog::CheckDlgButton(int id, UINT check) {
    QWidget* control = ControlOf(*this, id);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        if (check == BST_INDETERMINATE) {
            // The third state stays available afterwards: a later call with checked or unchecked
            // does not turn it off again.
            box->setTristate(true);
        }
        box->setCheckState(check == BST_CHECKED ? Qt::Checked
                                                : (check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                              : Qt::Unchecked));
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        SetRadioChecked(radio, check == BST_CHECKED);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Qt ignores this on a button that is not checkable, such as an ordinary push button.
        button->setChecked(check == BST_CHECKED);
    }
}

// Both ends of the range are included, and ids in it that are not radio buttons are skipped. With
// 10 to 12 and checkId 11, buttons 10 and 12 are cleared and 11 is checked; a checkId outside the
// range clears them all.
void CDialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) {
        if (auto* radio = qobject_cast<QRadioButton*>(ControlOf(*this, id))) {
            SetRadioChecked(radio, id == checkId);
        }
    }
}

// Collects from the given control onward, not from the start of its group, so the caller passes
// the group's first button. In the order radio 10, radio 11, edit 12, radio 13, then a control
// that starts a group, id 10 gives 10, 11, 13 and id 11 gives 11, 13.
std::vector<int> CDialog::GetRadioGroup(int id) const {
    std::vector<int> group;
    const DialogWindow* window = m_impl->window.data();
    if (window == nullptr) {
        return group;
    }
    const QList<QWidget*>& order = window->TemplateOrder();
    const qsizetype first = order.indexOf(window->Control(id));
    if (first < 0) {
        return group;
    }
    for (qsizetype i = first; i < order.size(); ++i) {
        // The first control is exempt because it usually starts the group itself and would end the
        // walk at once.
        if (i > first && DialogWindow::StartsGroup(order.at(i))) {
            break;
        }
        if (qobject_cast<QRadioButton*>(order.at(i)) != nullptr) {
            group.push_back(window->ControlId(order.at(i)));
        }
    }
    return group;
}

void CDialog::GotoDlgCtrl(int id) {
    QWidget* control = ControlOf(*this, id);
    if (control == nullptr) {
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text lets the user type straight over it.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    }
}

void CDialog::SetDlgItemToolTip(int id, const CString& text) {
    if (QWidget* control = ControlOf(*this, id)) {
        control->setToolTip(ToQString(text));
    }
}

void CDialog::SetDlgItemSelectable(int id) {
    if (auto* label = qobject_cast<QLabel*>(ControlOf(*this, id))) {
        // Selecting with the mouse only keeps the label out of the tab order.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
}

CString CDialog::GetDlgItemSelectedText(int id) const {
    if (auto* label = qobject_cast<QLabel*>(ControlOf(*this, id))) {
        return FromQString(label->selectedText());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(ControlOf(*this, id))) {
        return FromQString(edit->selectedText());
    }
    return {};
}

// Measures with the control's present font and full size, so the answer holds only until either
// changes. A missing control counts as not fitting.
bool CDialog::DlgItemTextFits(int id, const CString& text) const {
    const QWidget* control = ControlOf(*this, id);
    return control != nullptr && FitsLabel(ToQString(text), control->font(), control->size());
}

// The menu is built on first use and kept, so items that the dialog appends remain. Reverting
// replaces it, which destroys the old CMenu and leaves pointers from earlier calls dangling.
CMenu* CDialog::GetSystemMenu(BOOL revert) {
    DialogWindow* window = m_impl->window.data();
    if (revert || m_impl->systemMenu == nullptr) {
        m_impl->systemMenu = std::make_unique<CMenu>();
        CMenu::Impl& menu = m_impl->systemMenu->GetImpl();
        menu.menu = new QMenu(window);
        menu.menu->setObjectName(QStringLiteral("systemMenu"));
        // The owner has to be set before the items are appended, because AppendMenu connects an
        // item to the dialog only when it finds one.
        menu.systemOwner = this;
        m_impl->systemMenu->AppendMenu(MF_STRING, SC_MOVE, tr("&Move"));
        m_impl->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, tr("&Close\tAlt+F4"));
    }
    return m_impl->systemMenu.get();
}

void CDialog::SetIcon(HICON icon, BOOL bigIcon) {
    (bigIcon ? m_impl->bigIcon : m_impl->smallIcon) = icon;
    // The set is rebuilt from both handles each time, so that setting one icon does not drop the
    // other.
    QIcon windowIconSet;
    for (HICON part : {m_impl->bigIcon, m_impl->smallIcon}) {
        const QIcon partIcon = QtIcon(part);
        for (const QSize& size : partIcon.availableSizes()) {
            windowIconSet.addPixmap(partIcon.pixmap(size));
        }
    }
    if (QWidget* window = m_impl->window.data()) {
        window->setWindowIcon(windowIconSet);
    }
}

BOOL CDialog::IsIconic() const {
    const QWidget* window = m_impl->window.data();
    return window != nullptr && window->isMinimized() ? TRUE : FALSE;
}

CRect CDialog::GetClientRect() const {
    const QWidget* window = m_impl->window.data();
    return window != nullptr ? CRect{0, 0, window->width(), window->height()} : CRect{};
}

void CDialog::CenterWindow() {
    QWidget* window = m_impl->window.data();
    if (window == nullptr) {
        return;
    }
    QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    // With an owner the dialog is centred over it on the owner's screen, otherwise in the primary
    // screen's work area.
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const auto rect = [](const QRect& r) {
        // The far edges are computed because QRect::right is one less than left plus width: left
        // 100 and width 50 give 150 here, where right would say 149.
        return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    const CRect workArea = rect(screen->availableGeometry());
    const CRect area = owner != nullptr ? rect(owner->frameGeometry()) : workArea;
    // Before the window is shown its frame may not be known yet; taking the larger extent in each
    // direction never yields less than the window itself.
    const QSize frame = window->frameGeometry().size().expandedTo(window->size());
    const CPoint origin = CentredOrigin(area, workArea, {frame.width(), frame.height()});
    window->move(origin.x, origin.y);
}

void CDialog::SetTimer(UINT_PTR id, UINT elapseMs) {
    if (DialogWindow* window = m_impl->window.data()) {
        window->StartDialogTimer(id, elapseMs);
    }
}

void CDialog::KillTimer(UINT_PTR id) {
    if (DialogWindow* window = m_impl->window.data()) {
        window->KillDialogTimer(id);
    }
}

void CDialog::BeginWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The count is this dialog's own share of the application's cursor stack, so that
    // EndWaitCursor cannot pop a cursor somebody else pushed. A surplus EndWaitCursor is ignored.
    ++m_impl->waitCursors;
}

void CDialog::EndWaitCursor() {
    if (m_impl->waitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --m_impl->waitCursors;
    }
}

// Holds are not counted: a second hold changes nothing, and a single release ends it.
void CDialog::HoldInput(bool hold) {
    Impl& impl = *m_impl;
    DialogWindow* window = impl.window.data();
    if (hold == impl.holding || window == nullptr) {
        return;
    }
    impl.holding = hold;
    if (hold) {
        // The focus is noted before the loop, since disabling the focused control moves the focus
        // elsewhere.
        impl.focusBeforeHold = QApplication::focusWidget();
        for (QWidget* control : window->TemplateOrder()) {
            // Controls that are already disabled are not recorded, so the release leaves them
            // disabled. One that the dialog disables during the hold is in the list and is enabled
            // again by the release.
            if (TakesInput(control) && control->isEnabled()) {
                control->setEnabled(false);
                impl.heldControls << control;
            }
        }
        // The dialog takes the focus, so that Escape still reaches it.
        window->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (const QPointer<QWidget>& control : std::as_const(impl.heldControls)) {
        if (control != nullptr) {
            control->setEnabled(true);
        }
    }
    impl.heldControls.clear();
    // Comes after the controls are enabled, because a disabled widget cannot take the focus. The
    // focus may have been in another window when the hold began, and it is not pulled back there.
    if (impl.focusBeforeHold != nullptr && window->isAncestorOf(impl.focusBeforeHold)) {
        impl.focusBeforeHold->setFocus(Qt::OtherFocusReason);
    }
    impl.focusBeforeHold = nullptr;
}

// May be called from any thread, provided the window still exists at that moment. The task runs
// later on the window's thread, even when it is posted from that same thread.
void CDialog::PostTask(std::function<void()> task) {
    // A window that is gone takes its queued calls with it.
    DialogWindow* target = m_impl->taskTarget;
    QMetaObject::invokeMethod(
        target,
        [target, task = std::move(task)] {
            // Tested when the task runs rather than when it is posted, so tasks still waiting when
            // the dialog ends are dropped.
            if (!target->HasEnded()) {
                task();
            }
        },
        Qt::QueuedConnection);
}

// Every string is looked up in the one context CDialog, whichever dialog asks; without a
// translation the source text comes back.
CString CDialog::tr(const char* sourceText) {
    return FromQString(QCoreApplication::translate("CDialog", sourceText));
}

void CDialog::OnSysCommand(UINT nID, LPARAM /*lParam*/) {
    QWidget* window = m_impl->window.data();
    if (window == nullptr) {
        return;
    }
    switch (nID & kSysCommandMask) {
        case SC_CLOSE:
            // Goes through Qt's close event, as the title bar's button does, instead of ending the
            // dialog directly.
            window->close();
            break;
        case SC_MOVE:
            // The native handle is null until the window has been created on screen.
            if (QWindow* handle = window->windowHandle()) {
                handle->startSystemMove();
            }
            break;
        default:
            break;
    }
}

void CDialog::OnPaint() {}

// Null when neither icon has been set.
HICON CDialog::OnQueryDragIcon() {
    return m_impl->bigIcon != nullptr ? m_impl->bigIcon : m_impl->smallIcon;
}
