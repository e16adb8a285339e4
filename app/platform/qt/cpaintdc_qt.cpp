#include "cpaintdc.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "win_defs.h"

CPaintDC::CPaintDC(QWidget* window) : m_window(window), m_painter(window) {}

void CPaintDC::IconEraseBackground() {
    m_painter.fillRect(m_window->rect(), m_window->palette().window());
}

void CPaintDC::DrawIcon(int x, int y, const QIcon& icon) {
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    icon.paint(&m_painter, x, y, cx, cy);
}

int GetSystemMetrics(int index) {
    if (index == SM_CXICON || index == SM_CYICON) {
        return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    }
    return 0;
}
