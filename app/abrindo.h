// The chooser for the input alignment.
#pragma once

#include "platform/cfiledialog.h"

class abrindo : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
};
