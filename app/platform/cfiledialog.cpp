/*
 * Stores the chooser's settings; fileName is what GetPathName returns until a choice replaces it.
 */
#include "cfiledialog.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const CString& defExt, const CString& fileName,
                         DWORD flags, const CString& filter, CDialog* parentWnd)
    : m_openFileDialog(openFileDialog),
      m_defExt(defExt),
      m_fileName(fileName),
      m_flags(flags),
      m_filter(filter),
      m_parentWnd(parentWnd) {}
