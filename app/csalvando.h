// The chooser shared by the output alignment and the distance matrix file.
#pragma once

#include "platform/cfiledialog.h"

class Csalvando : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
};
