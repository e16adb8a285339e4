// What stands behind a CDialog on this backend: its window, and the way in
// to the dialog's own handlers for the window and the menus.
#pragma once

#include <QList>
#include <QPointer>
#include <memory>

#include "dialog_window.h"
#include "platform/cdialog.h"
#include "platform/cmenu.h"

struct CDialog::Impl {
    Impl(CDialog& dialog, QWidget* parent);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    QPointer<DialogWindow> window;
    // Where other threads queue their tasks; set once, so it can be read
    // from any thread.
    DialogWindow* taskTarget = nullptr;
    std::unique_ptr<CMenu> systemMenu;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    int waitCursors = 0;
    // While the input is held: the controls it disabled, and where the
    // focus was before.
    bool holding = false;
    QList<QPointer<QWidget>> heldControls;
    QPointer<QWidget> focusBeforeHold;

    static BOOL InitDialog(CDialog& dialog) { return dialog.OnInitDialog(); }
    static void OK(CDialog& dialog) { dialog.OnOK(); }
    static void Cancel(CDialog& dialog) { dialog.OnCancel(); }
    static BOOL Command(CDialog& dialog, UINT id) { return dialog.OnCommand(id); }
    static void SysCommand(CDialog& dialog, UINT id) { dialog.OnSysCommand(id, 0); }
    static void Paint(CDialog& dialog) { dialog.OnPaint(); }
    static HICON QueryDragIcon(CDialog& dialog) { return dialog.OnQueryDragIcon(); }
    static void Timer(CDialog& dialog, UINT_PTR id) { dialog.OnTimer(id); }
    static BOOL ContextMenu(CDialog& dialog, int controlId, CPoint screenPos) {
        return dialog.OnContextMenu(controlId, screenPos);
    }
};
