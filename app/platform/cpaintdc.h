// Painting a window during its paint event.
#pragma once

#include <QIcon>
#include <QPainter>

class QWidget;

class CPaintDC {
public:
    explicit CPaintDC(QWidget* window);

    // Fills the client area as the background behind a minimized icon.
    void IconEraseBackground();
    void DrawIcon(int x, int y, const QIcon& icon);

private:
    QWidget* m_window;
    QPainter m_painter;
};

// Only the icon sizes are asked for.
int GetSystemMetrics(int index);
