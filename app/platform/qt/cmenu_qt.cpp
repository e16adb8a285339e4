#include "cmenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "win_defs.h"

CMenu::CMenu(QWidget* owner, CommandHandler handler)
    : QObject(owner), m_menu(new QMenu(owner)), m_handler(std::move(handler)) {
    m_menu->setObjectName(QStringLiteral("systemMenu"));
    AppendMenu(MF_STRING, SC_MOVE, tr("&Move"));
    AppendMenu(MF_STRING, SC_CLOSE, tr("&Close\tAlt+F4"));
}

bool CMenu::AppendMenu(unsigned flags, unsigned id, const QString& text) {
    if ((flags & MF_SEPARATOR) != 0) {
        m_menu->addSeparator();
        return true;
    }
    QAction* action = m_menu->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { m_handler(id); });
    return true;
}

void CMenu::TrackPopupMenu(const QPoint& globalPos) { m_menu->popup(globalPos); }
