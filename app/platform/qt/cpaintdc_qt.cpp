/*
 * Paints into a dialog's window with a QPainter that opens with the CPaintDC and closes with it,
 * so the object belongs inside the window's paint event and must not outlast it. DrawIcon takes
 * its size from GetSystemMetrics, so callers that position an icon by those metrics agree with
 * what is drawn.
 */
#include "platform/cpaintdc.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QStyle>

#include "platform/cdialog.h"
#include "qt_icon.h"
#include "qt_window.h"

struct CPaintDC::Impl {
    explicit Impl(QWidget* widget) : window(widget), painter(widget) {}
    QWidget* window;
    QPainter painter;
};

CPaintDC::CPaintDC(CDialog* window) : m_impl(std::make_unique<Impl>(QtWindowOf(*window))) {}

CPaintDC::~CPaintDC() = default;

void CPaintDC::IconEraseBackground() {
    m_impl->painter.fillRect(m_impl->window->rect(), m_impl->window->palette().window());
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (icon == nullptr) {
        return FALSE;
    }
    QtIcon(icon).paint(&m_impl->painter, x, y, GetSystemMetrics(SM_CXICON),
                       GetSystemMetrics(SM_CYICON));
    return TRUE;
}

int GetSystemMetrics(int index) {
    if (index == SM_CXICON || index == SM_CYICON) {
        return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    }
    return 0;
}
