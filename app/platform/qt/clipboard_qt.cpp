/*
 * Replaces the system clipboard's content with the given text, or returns FALSE when Qt has no
 * clipboard.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "qt_text.h"

BOOL SetClipboardText(const CString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return FALSE;
    }
    clipboard->setText(ToQString(text));
    return TRUE;
}
