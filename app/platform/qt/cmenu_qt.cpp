/*
 * Builds menus on QMenu and delivers the chosen id in one of two ways. Items of a system menu are
 * connected to their dialog as they are appended, so that menu can be shown without waiting. A
 * popup menu runs modally in TrackPopupMenu, which returns the id or passes it to the owner's
 * command handler.
 */
#include <QAction>
#include <QMenu>
#include <QPoint>

#include "cdialog_impl.h"
#include "cmenu_impl.h"
#include "qt_text.h"

CMenu::CMenu() : m_impl(std::make_unique<Impl>()) {}

CMenu::~CMenu() = default;

BOOL CMenu::CreatePopupMenu() {
    if (m_impl->menu != nullptr) {
        return FALSE;
    }
    m_impl->menu = new QMenu;
    m_impl->menu->setObjectName(QStringLiteral("popupMenu"));
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const CString& text) {
    QMenu* menu = m_impl->menu.data();
    if (menu == nullptr) {
        return FALSE;
    }
    if ((flags & MF_SEPARATOR) != 0) {
        menu->addSeparator();
        return TRUE;
    }
    QAction* action = menu->addAction(ToQString(text));
    action->setData(static_cast<qulonglong>(id));
    action->setEnabled((flags & MF_GRAYED) == 0);
    if (CDialog* owner = m_impl->systemOwner) {
        // The menu is the connection's context, so the connection ends with it.
        QObject::connect(action, &QAction::triggered, menu,
                         [owner, id] { CDialog::Impl::SysCommand(*owner, static_cast<UINT>(id)); });
    }
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CDialog* owner) {
    QMenu* menu = m_impl->menu.data();
    if (menu == nullptr) {
        return FALSE;
    }
    // The system menu stays open beside the dialog and gives its commands
    // as they are chosen.
    if (m_impl->systemOwner != nullptr) {
        menu->popup(QPoint(x, y));
        return TRUE;
    }
    // An item may be chosen by other means than a click, and the menu's own
    // answer knows only clicks.
    UINT command = 0;
    const QMetaObject::Connection chosen =
        QObject::connect(menu, &QMenu::triggered, menu, [&command](const QAction* action) {
            command = static_cast<UINT>(action->data().toULongLong());
        });
    menu->exec(QPoint(x, y));
    // The handler writes to a local variable by reference, so it must be gone before this function
    // returns.
    QObject::disconnect(chosen);
    if ((flags & TPM_RETURNCMD) != 0) {
        // Zero means that nothing was chosen, so an item with id 0 cannot be told from a dismissed
        // menu.
        return static_cast<BOOL>(command);
    }
    if (command != 0 && owner != nullptr) {
        CDialog::Impl::Command(*owner, command);
    }
    return TRUE;
}
