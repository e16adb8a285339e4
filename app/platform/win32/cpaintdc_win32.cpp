/*
 * Holds a paint session open for the object's lifetime: the constructor begins it and the
 * destructor ends it. With a null dialog or window, or when BeginPaint fails, dc stays null and
 * drawing does nothing.
 */
#include "cpaintdc.h"

#include "cdialog.h"
#include "dialog_impl.h"

struct CPaintDC::Impl {
    HWND window = nullptr;
    PAINTSTRUCT paint{};
    HDC dc = nullptr;
};

CPaintDC::CPaintDC(CDialog* window) : m_impl(std::make_unique<Impl>()) {
    m_impl->window = window != nullptr ? window->GetImpl().window : nullptr;
    if (m_impl->window != nullptr) {
        m_impl->dc = BeginPaint(m_impl->window, &m_impl->paint);
    }
}

CPaintDC::~CPaintDC() {
    // EndPaint must match a BeginPaint that succeeded.
    if (m_impl->dc != nullptr) {
        EndPaint(m_impl->window, &m_impl->paint);
    }
}

void CPaintDC::IconEraseBackground() {
    if (m_impl->dc == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(m_impl->window, &client);
    FillRect(m_impl->dc, &client, GetSysColorBrush(COLOR_3DFACE));
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
    return m_impl->dc != nullptr && icon != nullptr ? ::DrawIcon(m_impl->dc, x, y, icon) : FALSE;
}
