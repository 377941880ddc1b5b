#pragma once
// The designer's open dialog: the program's open dialog (a file that must exist, a history list, an
// initial folder), under the name the designer's forms know it by.

#include "platform/vcl/FileDialogs.h"

namespace qrd
{

class TOpenDialog : public vcl::TOpenDialog
{
public:
    using vcl::TOpenDialog::TOpenDialog;
};

} // namespace qrd
