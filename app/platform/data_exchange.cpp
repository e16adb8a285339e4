/*
 * Moves values between a dialog's controls and its variables. Each DDX function works in both
 * directions, chosen by m_bSaveAndValidate. The first failure marks the exchange as failed and the
 * DDX calls after it return at once, so the user gets one message and the focus goes to the entry
 * at fault. CDialog::UpdateData reads the same mark for its result.
 */
#include "data_exchange.h"

#include <cstdint>
#include <limits>
#include <string>

#include "cdialog.h"
#include "message_box.h"

namespace {

// Only this many characters of an edit box are looked at.
constexpr std::size_t kIntegerTextLimit = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first count characters of UTF-8 text, never cutting one in two.
CString FirstCharacters(const CString& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte letter counts once
        // and is kept whole.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
            ++end;
        }
    }
    return text.substr(0, end);
}

}  // namespace

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

// Must come before Fail, which moves the focus to the control noted here.
void CDataExchange::PrepareEditCtrl(int id) { m_lastEditId = id; }

void CDataExchange::Fail() {
    m_failed = true;
    if (m_lastEditId >= 0) {
        m_pDlgWnd->GotoDlgCtrl(m_lastEditId);
    }
}

bool ParseDialogInteger(const CString& fullText, int& value) {
    const CString text = FirstCharacters(fullText, kIntegerTextLimit);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // Noted before the sign is skipped; the check for zero below depends on it.
    const bool startsWithZero = i < text.size() && text[i] == '0';
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    // One more than the largest int, 2147483648, which is the magnitude of the smallest int.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Stops growing once past the limit, so 64 bits cannot overflow, while the remaining
        // digits are still consumed. "99999999999" stops at 9999999999 and is then clamped to
        // 2147483647.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[i] - '0');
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
    // A zero must begin with the digit itself: "0" and "000" are accepted, "-0" and "+0" are not.
    if (result == 0 && !startsWithZero) {
        return false;
    }
    value = static_cast<int>(result);
    return true;
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    if (pDX->Failed()) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = pDX->m_pDlgWnd->GetDlgItemText(id);
    } else {
        pDX->m_pDlgWnd->SetDlgItemText(id, value);
    }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) {
        return;
    }
    pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        pDX->m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
        return;
    }
    // Read into a local, so that value is unchanged when the entry is refused.
    int read = 0;
    if (!ParseDialogInteger(pDX->m_pDlgWnd->GetDlgItemText(id), read)) {
        AfxMessageBox(CDialog::tr("Please enter an integer."), MB_OK | MB_ICONWARNING);
        pDX->Fail();
        return;
    }
    value = read;
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) {
        return;
    }
    const std::vector<int> group = pDX->m_pDlgWnd->GetRadioGroup(id);
    if (pDX->m_bSaveAndValidate) {
        // The value is the checked button's position in its group, or -1 when none is checked.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (pDX->m_pDlgWnd->IsDlgButtonChecked(group[i]) == BST_CHECKED) {
                value = static_cast<int>(i);
            }
        }
        return;
    }
    // A value that matches no position, such as -1, clears the whole group.
    for (std::size_t i = 0; i < group.size(); ++i) {
        pDX->m_pDlgWnd->CheckDlgButton(group[i],
                                       static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(pDX->m_pDlgWnd->IsDlgButtonChecked(id));
        return;
    }
    // A check box has the states 0 to 2. Any other value becomes 0, in the caller's variable as
    // well, since value is a reference.
    if (value < 0 || value > 2) {
        value = 0;
    }
    pDX->m_pDlgWnd->CheckDlgButton(id, static_cast<UINT>(value));
}
