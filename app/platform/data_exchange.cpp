#include "data_exchange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdint>
#include <limits>

#include "cdialog.h"
#include "message_box.h"
#include "win_defs.h"

namespace {

// Only this many characters of an edit box are looked at.
constexpr qsizetype kIntegerTextLimit = 31;

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString ControlText(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    return control != nullptr ? control->windowTitle() : QString();
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    }
}

}  // namespace

CDataExchange::CDataExchange(CDialog* dialog, bool saveAndValidate)
    : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

void CDataExchange::PrepareEditCtrl(int id) { m_lastEditId = id; }

void CDataExchange::Fail() {
    m_failed = true;
    if (auto* edit = qobject_cast<QLineEdit*>(m_pDlgWnd->GetDlgItem(m_lastEditId))) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

bool ParseDialogInteger(const QString& fullText, int& value) {
    const QString text = fullText.left(kIntegerTextLimit);
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    const bool startsWithZero = i < text.size() && text[i] == u'0';
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        }
        ++i;
    }
    if (i == firstDigit) {
        return false;
    }
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    if (i != text.size()) {
        return false;
    }
    std::int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max()) {
        result = std::numeric_limits<int>::max();
    } else if (result < std::numeric_limits<int>::min()) {
        result = std::numeric_limits<int>::min();
    }
    if (result == 0 && !startsWithZero) {
        return false;
    }
    value = static_cast<int>(result);
    return true;
}

void DDX_Text(CDataExchange* pDX, int id, QString& value) {
    if (pDX->Failed()) {
        return;
    }
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (pDX->m_bSaveAndValidate) {
        value = ControlText(control);
    } else {
        SetControlText(control, value);
    }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) {
        return;
    }
    pDX->PrepareEditCtrl(id);
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!pDX->m_bSaveAndValidate) {
        SetControlText(control, QString::number(value));
        return;
    }
    int read = 0;
    if (!ParseDialogInteger(ControlText(control), read)) {
        AfxMessageBox(QCoreApplication::translate("CDataExchange", "Please enter an integer."),
                      MB_OK | MB_ICONWARNING);
        pDX->Fail();
        return;
    }
    value = read;
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) {
        return;
    }
    const QList<QWidget*> group = pDX->m_pDlgWnd->GroupOf(id);
    int index = 0;
    int checked = -1;
    for (QWidget* control : group) {
        auto* radio = qobject_cast<QRadioButton*>(control);
        if (radio == nullptr) {
            continue;
        }
        if (pDX->m_bSaveAndValidate) {
            if (radio->isChecked()) {
                checked = index;
            }
        } else {
            // Exclusive buttons cannot all be cleared one by one.
            const bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(false);
            radio->setChecked(index == value);
            radio->setAutoExclusive(exclusive);
        }
        ++index;
    }
    if (pDX->m_bSaveAndValidate) {
        value = checked;
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) {
        return;
    }
    auto* box = qobject_cast<QCheckBox*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (box == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = box->checkState() == Qt::Checked ? 1 : (box->checkState() == Qt::Unchecked ? 0 : 2);
        return;
    }
    if (value < 0 || value > 2) {
        value = 0;
    }
    if (value == 2) {
        box->setTristate(true);
    }
    box->setCheckState(value == 1 ? Qt::Checked
                                  : (value == 2 ? Qt::PartiallyChecked : Qt::Unchecked));
}
